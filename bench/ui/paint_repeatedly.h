// The paint loop the UI benchmarks share: one whole repaint of a component (children included)
// per iteration into a software image of its size.
#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::bench {

inline void PaintRepeatedly(benchmark::State& state, juce::Component& component) {
  juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                    juce::SoftwareImageType());
  for (auto _ : state) {
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
}

}  // namespace vantorel::bench
