// What a repaint of each shared control costs at the size a panel typically gives it, painted
// whole (children included) with the framework's software renderer, in the current theme.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/foundation/character_control.h"
#include "desktop/foundation/elastic_control.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/level_meter.h"
#include "desktop/foundation/source_sculpture.h"
#include "desktop/foundation/wave_blend_control.h"
#include "paint_repeatedly.h"

namespace {

using namespace vantorel;
using vantorel::bench::PaintRepeatedly;

void BM_PaintEnvelopeControl(benchmark::State& state) {
  desktop::EnvelopeControl control(
      {dsp::ControlId{85}, dsp::ControlId{86}, dsp::ControlId{87}, dsp::ControlId{88}});
  control.setSize(360, 220);
  PaintRepeatedly(state, control);
}
BENCHMARK(BM_PaintEnvelopeControl);

void BM_PaintFilterControl(benchmark::State& state) {
  desktop::FilterControl control(dsp::ControlId{89}, dsp::ControlId{90});
  control.setSize(300, 200);
  PaintRepeatedly(state, control);
}
BENCHMARK(BM_PaintFilterControl);

void BM_PaintWaveBlendControl(benchmark::State& state) {
  desktop::WaveBlendControl control;
  control.setSize(360, 300);
  PaintRepeatedly(state, control);
}
BENCHMARK(BM_PaintWaveBlendControl);

void BM_PaintCharacterControl(benchmark::State& state) {
  desktop::CharacterControl control;
  control.setSize(300, 200);
  PaintRepeatedly(state, control);
}
BENCHMARK(BM_PaintCharacterControl);

// Presentation 0 precision, 1 dial, 2 the sculpted body (its texture cached after the first).
void BM_PaintElasticControl(benchmark::State& state) {
  desktop::visual_v2::ElasticControl control(ui::ElasticRole::kCutoff);
  control.presentation = static_cast<int>(state.range(0));
  control.setRange(0.0, 1.0);
  control.setValue(0.4, juce::dontSendNotification);
  control.setSize(state.range(0) == 2 ? 220 : 200, state.range(0) == 2 ? 120 : 40);
  PaintRepeatedly(state, control);
}
BENCHMARK(BM_PaintElasticControl)->Arg(0)->Arg(1)->Arg(2);

void BM_PaintLevelMeter(benchmark::State& state) {
  desktop::visual_v2::LevelMeter meter;
  meter.SetLevels(-6.0f, -12.0f, -3.0f);
  meter.caption = "Peak -3.0 dBFS";
  meter.setSize(80, 180);
  PaintRepeatedly(state, meter);
}
BENCHMARK(BM_PaintLevelMeter);

// A frame of the sculpture at rest for each source family (its bodies come from their images).
void BM_PaintSourceSculpture(benchmark::State& state) {
  desktop::visual_v2::SourceSculpture sculpture;
  sculpture.SetPatch(dsp::Patch(), static_cast<std::size_t>(state.range(0)));
  sculpture.setSize(760, 420);
  PaintRepeatedly(state, sculpture);
}
BENCHMARK(BM_PaintSourceSculpture)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
