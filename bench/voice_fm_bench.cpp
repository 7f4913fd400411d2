// The FM operators on their own: one held FM voice per operator layout, without the engine's
// effects. The starting sound's three operators in a chain (3 -> 2 -> 1, one already silent by
// its envelope) and the default layout (2 -> 1 and a silent third), both without feedback, one
// with feedback on a modulator, which runs a sub-sample at a time, and one with feedback on the
// carrier and its modulator too, as the factory's gritty sounds have it, and the default layout
// under a swinging pitch wheel, whose pitch never holds still over a chunk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/voice.h"
#include "io/patch_file.h"

namespace {

using namespace vantorel::dsp;

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;

void RenderHeldFmVoice(benchmark::State& state, const Patch& patch, bool bending = false) {
  Patch p = patch;
  p.architecture = Architecture::Fm;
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
      voice->RenderRun<Architecture::Fm>(p, controllers, rhythm, engine_values, frames, at);
      done += frames;
    }
  };
  // Past the attacks and decays: the held note's steady cost.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kRate) / kBlock; ++i) render_block();
  float bend = 1.0f;
  for (auto _ : state) {
    if (bending) {
      // The pitch wheel swings every block, so the pitch glides all the time.
      bend = -bend;
      voice->SetExpression({bend, 0.0f, 0.0f, 0.0f});
    }
    render_block();
    benchmark::DoNotOptimize(buffers.data());
    benchmark::ClobberMemory();
  }
  if (!voice->Active()) state.SkipWithError("the voice stopped sounding");
  state.counters["voice_realtime"] = benchmark::Counter(
      static_cast<double>(kBlock) / kRate,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VoiceFmStartingSoundOperators(benchmark::State& state) {
  const Patch p = vantorel::io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                                "resources/factory/Glass-morph.vantorel")
                      .patch;
  RenderHeldFmVoice(state, p);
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
