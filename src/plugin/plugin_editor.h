#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel::plugin {

class Processor;

// The plug-in's editor window. Until the main window exists it shows the framework's generic
// editor of the host parameters.
class Editor : public juce::AudioProcessorEditor {
 public:
  explicit Editor(Processor& processor);
  ~Editor() override;

  void resized() override;
  void paint(juce::Graphics& g) override;

 private:
  juce::GenericAudioProcessorEditor generic_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

}  // namespace vantorel::plugin
