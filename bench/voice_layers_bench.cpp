// Cost of the hybrid voice's wavetable and additive layers as the starting sound plays them: 8
// notes of it with one layer heard (the other sources switched off) and no effects, so the layer
// is most of what is measured. "voice_realtime" is one note's cost as a fraction of real time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "io/patch_file.h"

namespace {

using vantorel::dsp::InstrumentEngine;
using vantorel::dsp::Patch;
using vantorel::dsp::Quality;

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;
constexpr int kNotes = 8;

// The mix slots of the additive and the wavetable source.
constexpr std::size_t kAdditiveSource = 2;
constexpr std::size_t kWavetableSource = 4;

void RenderLayer(benchmark::State& state, std::size_t source) {
  Patch p = vantorel::io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                          "resources/factory/Glass-morph.vantorel")
                .patch;
  for (std::size_t s = 0; s < std::size(p.mix.engine); ++s) p.mix.engine[s].enabled = s == source;
  p.fx.chorus_mix = 0.0f;
  p.fx.delay_mix = 0.0f;
  p.fx.reverb_mix = 0.0f;
  auto engine = std::make_unique<InstrumentEngine>();
  engine->Prepare(kRate, kBlock, Quality::Oversampling2x);
  engine->SetPatch(p);
  for (int v = 0; v < kNotes; ++v) engine->NoteOn(static_cast<std::uint8_t>(52 + 3 * v), 0.8f);
  std::vector<float> left(kBlock);
  std::vector<float> right(kBlock);
  // The held notes are the steady cost: let the attacks settle first.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kRate) / kBlock; ++i) {
    engine->Process({{left.data(), kBlock}, {right.data(), kBlock}});
  }
  for (auto _ : state) {
    engine->Process({{left.data(), kBlock}, {right.data(), kBlock}});
    benchmark::ClobberMemory();
  }
  if (engine->ActiveVoiceCount() != kNotes) state.SkipWithError("notes stopped sounding");
  state.counters["voice_realtime"] = benchmark::Counter(
      static_cast<double>(kBlock) / kRate * kNotes,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
