#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "desktop/window/main_component.h"

namespace vantorel::plugin {

class Processor;

inline constexpr int kEditorMinimumWidth = 1280;
inline constexpr int kEditorMinimumHeight = 800;
inline constexpr int kEditorMaximumWidth = 2400;
inline constexpr int kEditorMaximumHeight = 1600;

// The size the editor opens at: the session's stored size within the resize limits.
juce::Rectangle<int> EditorOpeningSize(int storedWidth, int storedHeight);

// The plug-in's editor window: hosts the main window, opens at the size the session stored and
// lets the host or the corner resizer change it within fixed limits.
class Editor : public juce::AudioProcessorEditor {
 public:
  explicit Editor(Processor& processor);
  ~Editor() override;

  void resized() override;

  desktop::MainComponent& Window() { return window_; }

 private:
  // Destroyed before the framework editor: its teardown stores the session while the editor
  // still stands.
  desktop::MainComponent window_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

}  // namespace vantorel::plugin
