// What the look and feel costs per widget painted at its usual size, in the current theme.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "desktop/foundation/vantorel_look_and_feel.h"

namespace {

using vantorel::desktop::SharedLookAndFeel;

// Installs the shared look and feel, then paints the whole component, children included, into a
// software ARGB image. The image takes the component's size, so callers must size the component
// first. The look and feel is cleared afterwards so the component no longer refers to it.
void PaintRepeatedly(benchmark::State& state, juce::Component& component) {
  component.setLookAndFeel(&SharedLookAndFeel());
  juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                    juce::SoftwareImageType());
  for (auto _ : state) {
    // A fresh Graphics each iteration gives every repaint the same starting context state.
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    // Touching the pixel data keeps the painting from being treated as unused work.
    benchmark::DoNotOptimize(image.getPixelData());
  }
  component.setLookAndFeel(nullptr);
}

void BM_PaintButton(benchmark::State& state) {
  juce::TextButton button("Apply");
  button.setSize(96, 32);
  PaintRepeatedly(state, button);
}
BENCHMARK(BM_PaintButton);

void BM_PaintRackKnobWithLiveModulation(benchmark::State& state) {
  juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
  // These properties mark the knob as a rack knob with modulation assigned, so painting takes
  // whatever path the look and feel picks for them. The target of 0.8 sits away from the value of
  // 0.4.
  knob.getProperties().set(vantorel::desktop::kRackKnobProperty, true);
  knob.getProperties().set("modAssigned", true);
  knob.getProperties().set("modFeedbackAvailable", true);
  knob.getProperties().set("modTarget", 0.8);
  // The range is set before the value, so 0.4 is placed within 0 to 1.
  knob.setRange(0.0, 1.0);
  // dontSendNotification sets the value without notifying any listeners.
  knob.setValue(0.4, juce::dontSendNotification);
  knob.setSize(84, 76);
  PaintRepeatedly(state, knob);
}
BENCHMARK(BM_PaintRackKnobWithLiveModulation);

void BM_PaintLinearSlider(benchmark::State& state) {
  juce::Slider line(juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
  line.setRange(-1.0, 1.0);
  line.setValue(0.3, juce::dontSendNotification);
  line.setSize(140, 44);
  PaintRepeatedly(state, line);
}
BENCHMARK(BM_PaintLinearSlider);

void BM_PaintComboBox(benchmark::State& state) {
  juce::ComboBox combo;
  combo.addItem("Graphite", 1);
  // Selecting the item makes the box show its text rather than an empty field.
  combo.setSelectedId(1, juce::dontSendNotification);
  combo.setSize(150, 30);
  PaintRepeatedly(state, combo);
}
BENCHMARK(BM_PaintComboBox);

}  // namespace
