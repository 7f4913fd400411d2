// The FM operators on their own: one held FM voice per operator layout, without the engine's
// effects. The starting sound's three operators in a chain (3 -> 2 -> 1, one already silent by
// its envelope) and the default layout (2 -> 1 and a silent third), both without feedback, one
// with feedback on a modulator, which runs a sub-sample at a time, and one with feedback on the
// carrier and its modulator too, as the factory's gritty sounds have it, and the default layout
// under a swinging pitch wheel, whose pitch never holds still over a chunk.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace {

using namespace vantorel::dsp;
using vantorel::bench::HeldVoice;

void RenderHeldFmVoice(benchmark::State& state, const Patch& patch, bool bending = false) {
  Patch p = patch;
  p.architecture = Architecture::Fm;
  SanitizePatch(p);
  HeldVoice<Architecture::Fm> held(p);
  held.Settle();
  float bend = 1.0f;
  vantorel::bench::MeasureHeldVoice(state, held, [&] {
    if (bending) {
      // The pitch wheel swings every block, so the pitch glides all the time.
      bend = -bend;
      held.voice().SetExpression({bend, 0.0f, 0.0f, 0.0f});
    }
  });
}

void BM_VoiceFmStartingSoundOperators(benchmark::State& state) {
  RenderHeldFmVoice(state, vantorel::bench::StartingSound());
}
void BM_VoiceFmDefaultOperators(benchmark::State& state) {
  RenderHeldFmVoice(state, Patch{});
}
void BM_VoiceFmWithFeedback(benchmark::State& state) {
  Patch p;
  p.fm.op[1].feedback = 0.4f;
  RenderHeldFmVoice(state, p);
}

void BM_VoiceFmWithChainedFeedback(benchmark::State& state) {
  Patch p;
  p.fm.op[0].feedback = 1.2f;
  p.fm.op[1].feedback = 0.5f;
  RenderHeldFmVoice(state, p);
}

void BM_VoiceFmBending(benchmark::State& state) {
  RenderHeldFmVoice(state, Patch{}, true);
}

BENCHMARK(BM_VoiceFmStartingSoundOperators);
BENCHMARK(BM_VoiceFmDefaultOperators);
BENCHMARK(BM_VoiceFmWithFeedback);
BENCHMARK(BM_VoiceFmWithChainedFeedback);
BENCHMARK(BM_VoiceFmBending);

}  // namespace
