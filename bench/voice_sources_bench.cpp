// Cost of the voice's oscillator sources as the voice runs them: chunks of 16 sub-samples at the
// 2x rate. Items are sub-samples, so items_per_second / 96000 is the number of such oscillators
// one core could run in real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench_support.h"
#include "dsp/oscillators.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/wavetables.h"

namespace {

using namespace vantorel::dsp;

constexpr double kRate = 96000.0;
constexpr std::size_t kChunkLength = 16;
constexpr std::size_t kSubSamples = 1024;

// The default patch's mix (mostly saw) and a sine-triangle blend with every shape but the square,
// in chunks of 16 or one sub-sample at a time (as the routed path runs them).
void BM_OscillatorMixRun(benchmark::State& state) {
  const bool blend = state.range(0) != 0;
  const auto chunk = static_cast<std::size_t>(state.range(1));
  const BandlimitedOscillator::Mix mix =
      blend ? BandlimitedOscillator::Mix{0.4f, 0.1f, 0.0f, 0.3f}
            : BandlimitedOscillator::Mix{0.08f, 0.86f, 0.06f, 0.0f};
  BandlimitedOscillator osc;
  osc.Prepare(kRate);
  osc.Reset(0.0);
  osc.SetPulseWidth(0.5f);
  osc.SetFrequency(220.0);
  float out[kChunkLength];
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSubSamples; done += chunk) {
      osc.MixRun(mix, nullptr, chunk, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSubSamples));
}
BENCHMARK(BM_OscillatorMixRun)->ArgNames({"saw0_blend1", "chunk"})->ArgsProduct({{0, 1}, {1, 16}});

// The subtractive source's pair as a voice runs it at a held pitch: the first oscillator's mix
// (the starting sound's blend) and the second one silent (only its phase steps, as at level 0) or
// heard as a saw, chunk by chunk. The notes spread over the keyboard, so the phases cross the
// shapes' edges at different rates.
void BM_OscillatorPairRun(benchmark::State& state) {
  const bool second_heard = state.range(0) != 0;
  constexpr std::size_t kNotes = 8;
  const BandlimitedOscillator::Mix mix{0.4f, 0.1f, 0.0f, 0.3f};
  const BandlimitedOscillator::Shape shape2 =
      second_heard ? BandlimitedOscillator::Shape::Saw : BandlimitedOscillator::Shape::Silent;
  BandlimitedOscillator first[kNotes];
  BandlimitedOscillator second[kNotes];
  for (std::size_t v = 0; v < kNotes; ++v) {
    const double hz = 82.0 * std::exp2(static_cast<double>(v) * 0.6);
    for (BandlimitedOscillator* osc : {&first[v], &second[v]}) {
      osc->Prepare(kRate);
      osc->Reset(0.1 * static_cast<double>(v));
      osc->SetPulseWidth(0.5f);
    }
    first[v].SetFrequency(hz);
    second[v].SetFrequency(hz * 1.005);
  }
  float out[kChunkLength];
  float other[kChunkLength];
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSubSamples; done += kChunkLength) {
      for (std::size_t v = 0; v < kNotes; ++v) {
        second[v].ShapeRun(shape2, nullptr, kChunkLength, other);
        first[v].MixRun(mix, nullptr, kChunkLength, out);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(other);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSubSamples * kNotes));
}
BENCHMARK(BM_OscillatorPairRun)->ArgName("second_heard")->Arg(0)->Arg(1);

// A held morph position, or one that steps every chunk as an LFO route moves it, in chunks of 16
// or one sub-sample at a time.
void BM_WavetableRun(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  const auto chunk = static_cast<std::size_t>(state.range(1));
  WavetableOscillator osc;
  osc.Prepare(kRate, kRate / 2.0);
  osc.Reset(WavetableTable::Glass, 0.4f);
  float frequency[kChunkLength];
  for (float& f : frequency) f = 220.0f;
  float out[kChunkLength];
  std::size_t step = 0;
  for (auto _ : state) {
    for (std::size_t done = 0; done < kSubSamples; done += chunk) {
      // The target moves every 16 sub-samples either way.
      const float position =
          moving ? 0.4f + 0.001f * static_cast<float>((step++ / (kChunkLength / chunk)) % 100)
                 : 0.4f;
      osc.Run(WavetableTable::Glass, position, frequency, chunk, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSubSamples));
}
BENCHMARK(BM_WavetableRun)->ArgNames({"held0_moving1", "chunk"})->ArgsProduct({{0, 1}, {1, 16}});

// 16 notes of the default patch as a subtractive sound with the second oscillator heard and a
// stack of unison pairs per note. "voice_realtime" is one note's cost as a fraction of real time.
void BM_EngineSubtractiveUnison(benchmark::State& state) {
  constexpr int kVoices = 16;
  Patch p;
  p.architecture = Architecture::Subtractive;
  p.performance.voice_limit = kVoices;
  p.unison.voices = static_cast<std::uint32_t>(state.range(0));
  p.classic.osc2Level = 0.5f;
  SanitizePatch(p);
  vantorel::bench::EngineRig rig(p);
  rig.HoldNotes(kVoices, 40, 0.8f);
  rig.RenderSeconds(1.0);
  rig.MeasureHeldNotes(state, kVoices);
}
BENCHMARK(BM_EngineSubtractiveUnison)->ArgName("unison")->Arg(1)->Arg(7);

}  // namespace
