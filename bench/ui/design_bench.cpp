// What binding the DICE and LOCK strips costs: every owner rebinds its strip on each published
// edit, so a knob turn refreshes every strip of the editor, and each refresh asks its roll
// whether it may run. Also one modulation roll, the most involved of the panel dice.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "desktop/design/modulation_dice.h"
#include "desktop/design/panel_actions_rules.h"
#include "desktop/design/panel_random.h"

namespace {

using namespace vantorel;

constexpr int kPanelCount = 23;

dsp::Patch BusyPatch() {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  patch.hybrid = {0.4f, 0.3f, 0.2f, 0.1f};
  patch.fx.chorus_mix = 0.2f;
  patch.fx.delay_mix = 0.2f;
  patch.fx.reverb_mix = 0.3f;
  for (std::size_t i = 0; i < 12; ++i) {
    patch.mod.route[i].enabled = true;
    patch.mod.route[i].destination = static_cast<dsp::ControlId>(89 + i);
  }
  return patch;
}

// One strip per random panel, rebound to a new patch copy as the window does after an edit.
void BM_RefreshEveryPanelStrip(benchmark::State& state) {
  const juce::ScopedJuceInitialiser_GUI gui;
  const dsp::Patch patch = BusyPatch();
  std::array<std::unique_ptr<desktop::PanelActions>, kPanelCount> strips;
  for (auto& strip : strips)
    strip = std::make_unique<desktop::PanelActions>(desktop::kPanelActionsRules);
  for (auto _ : state) {
    for (int p = 0; p < kPanelCount; ++p)
      strips[static_cast<std::size_t>(p)]->SetPatch(patch, static_cast<dsp::RandomPanel>(p));
  }
}
BENCHMARK(BM_RefreshEveryPanelStrip)->Unit(benchmark::kMicrosecond);

void BM_RollMatrix(benchmark::State& state) {
  const dsp::Patch patch = BusyPatch();
  std::uint64_t seed = 1;
  for (auto _ : state) {
    dsp::Patch rolled = patch;
    desktop::modulation_dice::RollMatrix(rolled, seed++);
    benchmark::DoNotOptimize(rolled.mod.route[0].depth);
  }
}
BENCHMARK(BM_RollMatrix)->Unit(benchmark::kMicrosecond);

void BM_RollChorusPanel(benchmark::State& state) {
  const dsp::Patch patch = BusyPatch();
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const dsp::Patch rolled =
        desktop::panel_random::Randomize(patch, dsp::RandomPanel::Chorus, seed++);
    benchmark::DoNotOptimize(rolled.fx.chorus_depth);
  }
}
BENCHMARK(BM_RollChorusPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
