// One voice's render of a held note, without the engine's effects: the cost of the voice's own
// stages (control pass, sources, inserts, decimation) per architecture, at the plug-in's 2x.
// "voice_realtime" is the voice's work as a fraction of real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/voice.h"

namespace {

using namespace vantorel::dsp;

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;

template <Architecture A>
void RenderHeldVoice(benchmark::State& state, bool wavetable_layer) {
  Patch p;
  p.architecture = A;
  if (wavetable_layer) p.hybrid.wavetable = 0.4f;
  SanitizePatch(p);
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 2);
  voice->Start(60, 261.6f, 0.8f, p, 1, 1, 1, {});
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  std::vector<float> buffers(6 * kBlock, 0.0f);
  const VoiceOutput out{buffers.data(),
                        buffers.data() + kBlock,
                        {buffers.data() + 2 * kBlock, buffers.data() + 3 * kBlock,
                         buffers.data() + 4 * kBlock, buffers.data() + 5 * kBlock}};
  const auto render_block = [&] {
    for (std::size_t done = 0; done < kBlock;) {
      const std::size_t frames = voice->RunLength(kBlock - done);
      const VoiceOutput at{
          out.left + done,
          out.right + done,
          {out.send[0] + done, out.send[1] + done, out.send[2] + done, out.send[3] + done}};
      voice->RenderRun<A>(p, controllers, rhythm, engine_values, frames, at);
      done += frames;
    }
  };
  // Past the attack and decay: the held note's steady cost.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kRate) / kBlock; ++i) render_block();
  for (auto _ : state) {
    render_block();
    benchmark::DoNotOptimize(buffers.data());
    benchmark::ClobberMemory();
  }
  if (!voice->Active()) state.SkipWithError("the voice stopped sounding");
  state.counters["voice_realtime"] = benchmark::Counter(
      static_cast<double>(kBlock) / kRate,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
