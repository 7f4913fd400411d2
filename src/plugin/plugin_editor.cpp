#include "plugin/plugin_editor.h"

#include "plugin/plugin_processor.h"

namespace vantorel::plugin {

namespace {
constexpr int kMinimumWidth = 1280;
constexpr int kMinimumHeight = 800;
constexpr int kMaximumWidth = 2400;
constexpr int kMaximumHeight = 1600;
}  // namespace

Editor::Editor(Processor& processor) : juce::AudioProcessorEditor(processor), generic_(processor) {
  addAndMakeVisible(generic_);
  setResizable(true, true);
  setResizeLimits(kMinimumWidth, kMinimumHeight, kMaximumWidth, kMaximumHeight);
  setSize(kMinimumWidth, kMinimumHeight);
}

Editor::~Editor() = default;

void Editor::resized() {
  generic_.setBounds(getLocalBounds());
}

void Editor::paint(juce::Graphics& g) {
  g.fillAll(juce::Colours::black);
}

}  // namespace vantorel::plugin
