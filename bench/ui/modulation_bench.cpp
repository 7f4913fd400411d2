// What a frame of the modulation editors costs: the matrix with all 24 routes and live marks,
// painted whole with the framework's software renderer, at its usual size and at the window's
// largest.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/modulation/modulation_matrix.h"

namespace {

using namespace vantorel;

dsp::Patch FullMatrix() {
  dsp::Patch patch;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s) {
    dsp::ModRoute& route = patch.mod.route[s];
    route.enabled = s % 7 != 3;
    route.bypassed = !route.enabled;
    route.source = static_cast<dsp::ModSourceKind>(s % 9);
    route.destination = static_cast<dsp::ControlId>(9 + s % 12);
    route.depth = -0.9f + 0.075f * static_cast<float>(s);
    route.random_locked = s % 5 == 0;
  }
  return patch;
}

void BM_PaintModulationMatrixLive(benchmark::State& state) {
  desktop::ModulationMatrix matrix;
  matrix.setLookAndFeel(&desktop::SharedLookAndFeel());
  matrix.setSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const dsp::Patch patch = FullMatrix();
  matrix.SetPatch(patch);
  matrix.SelectRoute(matrix.Rows().front());
  dsp::ControlFeedback feedback;
  feedback.voice_sounding = true;
  juce::Image image(juce::Image::ARGB, matrix.getWidth(), matrix.getHeight(), true,
                    juce::SoftwareImageType());
  float phase = 0.0f;
  for (auto _ : state) {
    // Each frame brings a new snapshot whose live values moved, as the window's timer does.
    phase += 0.01f;
    for (std::size_t c = 0; c < dsp::kControlCount; ++c) feedback.live[c] = phase;
    matrix.SetFeedback(&feedback);
    juce::Graphics g(image);
    matrix.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
  matrix.setLookAndFeel(nullptr);
}
BENCHMARK(BM_PaintModulationMatrixLive)
    ->Args({900, 620})
    ->Args({2400, 1600})
    ->Unit(benchmark::kMillisecond);

}  // namespace
