// What a frame of the engine panels costs at the editor's largest size (budget 12 ms), and what
// one meter tick of the mixer costs.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/panels/classic_view.h"
#include "desktop/panels/fm_compact_rack.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/source_mixer_panel.h"
#include "dsp/patch_sanitize.h"

namespace {

using namespace vantorel;

dsp::Patch Hybrid() {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  dsp::SanitizePatch(patch);
  return patch;
}

juce::Component* FindById(juce::Component& parent, const juce::String& id) {
  for (juce::Component* child : parent.getChildren()) {
    if (child->getComponentID() == id) return child;
    if (juce::Component* found = FindById(*child, id)) return found;
  }
  return nullptr;
}

void PaintLargest(benchmark::State& state, juce::Component& view) {
  view.setSize(2400, 1600);
  juce::Image image(juce::Image::ARGB, 2400, 1600, true, juce::SoftwareImageType());
  for (auto _ : state) {
    juce::Graphics g(image);
    view.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
}

void BM_PaintSourceMixerLargest(benchmark::State& state) {
  desktop::SourceMixerPanel panel("", false);
  panel.SetPatch(Hybrid());
  panel.StripFor(1)->details.onClick();
  PaintLargest(state, panel);
}
BENCHMARK(BM_PaintSourceMixerLargest)->Unit(benchmark::kMillisecond);

void BM_PaintClassicViewLargest(benchmark::State& state) {
  desktop::ClassicView view;
  view.SetPatch(Hybrid());
  view.patchBayToggle.onClick();
  PaintLargest(state, view);
}
BENCHMARK(BM_PaintClassicViewLargest)->Unit(benchmark::kMillisecond);

void BM_PaintRoutingDeckLargest(benchmark::State& state) {
  desktop::RoutingDeck deck;
  dsp::Patch patch = Hybrid();
  for (std::size_t slot = 0; slot < dsp::kEngineRouteCount; ++slot) {
    patch.route.engine[slot].enabled = true;
    patch.route.engine[slot].source = dsp::EngineSignalSource::Velocity;
  }
  deck.SetPatch(patch);
  PaintLargest(state, deck);
}
BENCHMARK(BM_PaintRoutingDeckLargest)->Unit(benchmark::kMillisecond);

// The compact FM rack at its busiest: every operator envelope open and the free-routing matrix
// shown, on a host of the editor's largest size.
void BM_PaintFmCompactRackLargest(benchmark::State& state) {
  juce::Component host;
  desktop::FmCompactRack rack(host);
  rack.SetPatch(Hybrid());
  rack.SetVisible(true);
  for (juce::Component* card : rack.Cards())
    for (const int n : {1, 2, 3, 4})
      if (auto* button =
              dynamic_cast<juce::Button*>(FindById(*card, "fm-op-envelope-" + juce::String(n))))
        button->onClick();
  host.setSize(2400, 1600);
  rack.BuildLayout(host.getLocalBounds().reduced(14), false);
  if (rack.PreferredHeight(0) != 1211) state.SkipWithError("the rack is not at its busiest");
  PaintLargest(state, host);
}
BENCHMARK(BM_PaintFmCompactRackLargest)->Unit(benchmark::kMillisecond);

// The main window's timer hands the mixer new peaks thirty times a second.
void BM_MixerMeterTick(benchmark::State& state) {
  desktop::SourceMixerPanel panel("", false);
  panel.setSize(1400, 520);
  panel.SetPatch(Hybrid());
  dsp::SignalPeaks peaks;
  double now = 0.0;
  for (auto _ : state) {
    now += 1.0 / 30.0;
    peaks.sources[0] = 0.25f + 0.2f * static_cast<float>(std::sin(now));
    peaks.left = peaks.right = peaks.sources[0];
    panel.SetSignalPeaks(peaks, now);
  }
}
BENCHMARK(BM_MixerMeterTick)->Unit(benchmark::kMicrosecond);

// A frame while the window is being resized: every size is new, so the panel's cached housing is
// painted and cut again.
void BM_PaintSourceMixerWhileResizing(benchmark::State& state) {
  desktop::SourceMixerPanel panel("", false);
  panel.SetPatch(Hybrid());
  juce::Image image(juce::Image::ARGB, 2400, 1600, true, juce::SoftwareImageType());
  int step = 0;
  for (auto _ : state) {
    panel.setSize(2400 - (step++ % 2) * 8, 1600);
    juce::Graphics g(image);
    panel.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
}
BENCHMARK(BM_PaintSourceMixerWhileResizing)->Unit(benchmark::kMillisecond);

}  // namespace
