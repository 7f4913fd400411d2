// One voice's render of a held note, without the engine's effects: the cost of the voice's own
// stages (control pass, sources, inserts, decimation) per architecture, at the plug-in's 2x.
// "voice_realtime" is the voice's work as a fraction of real time.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace {

using namespace vantorel::dsp;
using vantorel::bench::HeldVoice;

template <Architecture A>
void RenderHeldVoice(benchmark::State& state, bool wavetable_layer) {
  Patch p;
  p.architecture = A;
  if (wavetable_layer) p.hybrid.wavetable = 0.4f;
  SanitizePatch(p);
  HeldVoice<A> held(p);
  held.Settle();
  vantorel::bench::MeasureHeldVoice(state, held);
}

void BM_VoiceSubtractive(benchmark::State& state) {
  RenderHeldVoice<Architecture::Subtractive>(state, false);
}
void BM_VoiceFm(benchmark::State& state) {
  RenderHeldVoice<Architecture::Fm>(state, false);
}
void BM_VoiceAdditive(benchmark::State& state) {
  RenderHeldVoice<Architecture::Additive>(state, false);
}
void BM_VoiceHybridWithWavetable(benchmark::State& state) {
  RenderHeldVoice<Architecture::Hybrid>(state, true);
}

BENCHMARK(BM_VoiceSubtractive);
BENCHMARK(BM_VoiceFm);
BENCHMARK(BM_VoiceAdditive);
BENCHMARK(BM_VoiceHybridWithWavetable);

}  // namespace
