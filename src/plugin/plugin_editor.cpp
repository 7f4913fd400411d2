/*
 * Builds the plug-in's editor window, which embeds the main window component, opens at the size
 * stored in the hosted session snapshot within the fixed resize limits, and keeps that component
 * filling its bounds.
 */
#include "plugin/plugin_editor.h"

#include <algorithm>

#include "plugin/plugin_processor.h"

namespace vantorel::plugin {

// A stored width of 960, which session text accepts, opens at 1280, and a width of 3000 opens at
// 2400.
juce::Rectangle<int> EditorOpeningSize(int storedWidth, int storedHeight) {
  return {std::clamp(storedWidth, kEditorMinimumWidth, kEditorMaximumWidth),
          std::clamp(storedHeight, kEditorMinimumHeight, kEditorMaximumHeight)};
}

Editor::Editor(Processor& processor)
    : juce::AudioProcessorEditor(processor), window_(&processor.Audio(), &processor) {
  addAndMakeVisible(window_);
  setResizable(true, true);
  setResizeLimits(kEditorMinimumWidth, kEditorMinimumHeight, kEditorMaximumWidth,
                  kEditorMaximumHeight);
  const desktop::HostedSnapshot snapshot = processor.GetHostedSnapshot();
  const auto size = EditorOpeningSize(snapshot.session.width, snapshot.session.height);
  setSize(size.getWidth(), size.getHeight());
}

Editor::~Editor() = default;

void Editor::resized() {
  window_.setBounds(getLocalBounds());
}

}  // namespace vantorel::plugin
