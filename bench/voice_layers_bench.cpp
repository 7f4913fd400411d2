// Cost of the hybrid voice's wavetable and additive layers as the starting sound plays them: 8
// notes of it with one layer heard (the other sources switched off) and no effects, so the layer
// is most of what is measured. "voice_realtime" is one note's cost as a fraction of real time.
#include <benchmark/benchmark.h>

#include <iterator>

#include "bench_support.h"
#include "dsp/patch.h"

namespace {

using vantorel::dsp::Patch;

constexpr int kNotes = 8;

// The mix slots of the additive and the wavetable source.
constexpr std::size_t kAdditiveSource = 2;
constexpr std::size_t kWavetableSource = 4;

void RenderLayer(benchmark::State& state, std::size_t source) {
  Patch p = vantorel::bench::StartingSound();
  for (std::size_t s = 0; s < std::size(p.mix.engine); ++s) p.mix.engine[s].enabled = s == source;
  p.fx.chorus_mix = 0.0f;
  p.fx.delay_mix = 0.0f;
  p.fx.reverb_mix = 0.0f;
  vantorel::bench::EngineRig rig(p);
  rig.HoldNotes(kNotes, 52, 0.8f);
  // The held notes are the steady cost: let the attacks settle first.
  rig.RenderSeconds(1.0);
  rig.MeasureHeldNotes(state, kNotes);
}

// The wavetable layer: table "Glass" with its morph position swept by the sound's LFO route.
void BM_LayerWavetableStartingSound(benchmark::State& state) {
  RenderLayer(state, kWavetableSource);
}
// The additive layer: 24 stretched partials with shimmer.
void BM_LayerAdditiveStartingSound(benchmark::State& state) {
  RenderLayer(state, kAdditiveSource);
}

BENCHMARK(BM_LayerWavetableStartingSound);
BENCHMARK(BM_LayerAdditiveStartingSound);

}  // namespace
