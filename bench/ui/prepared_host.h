#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "desktop/foundation/preferences_directory.h"
#include "plugin/plugin_processor.h"

namespace vantorel::bench {

// A prepared processor, with the preferences folder pointed at an empty temporary one, so an
// editor benchmark neither reads nor writes the musician's own files.
struct PreparedHost {
  PreparedHost()
      : preferences(juce::File::createTempFile("vantorel-bench-prefs")),
        preferencesOverride(preferences),
        processor(std::make_unique<plugin::Processor>()) {
    processor->setPlayConfigDetails(0, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);
  }
  ~PreparedHost() {
    processor->releaseResources();
    preferences.deleteRecursively();
  }
  PreparedHost(const PreparedHost&) = delete;
  PreparedHost& operator=(const PreparedHost&) = delete;

  juce::File preferences;
  desktop::ScopedPreferencesDirectoryOverride preferencesOverride;
  std::unique_ptr<plugin::Processor> processor;
};

}  // namespace vantorel::bench
