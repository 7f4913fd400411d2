// Per-sample cost of the voices' signal primitives and of the whole effect chain at 48 kHz.
// Each iteration renders one block; items are samples, so items_per_second / 48000 is the number
// of such streams one core could run in real time.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/decimator.h"
#include "dsp/envelope.h"
#include "dsp/filters.h"
#include "dsp/oscillators.h"
#include "dsp/stereo_effects.h"
#include "dsp/wavetables.h"
#include "dsp/xorshift32.h"

namespace {

using namespace vantorel::dsp;

constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

enum Wave { kSine, kSaw, kPulse, kTriangle };

void BM_BandlimitedOscillator(benchmark::State& state) {
  const auto wave = static_cast<Wave>(state.range(0));
  BandlimitedOscillator osc;
  osc.Prepare(kRate);
  osc.Reset(0.0);
  osc.SetPulseWidth(0.4f);
  float sum = 0.0f;
  for (auto _ : state) {
    for (int n = 0; n < kBlock; ++n) {
      osc.SetFrequency(220.0 + n * 0.01);
      switch (wave) {
        case kSine:
          sum += osc.Sine();
          break;
        case kSaw:
          sum += osc.Saw();
          break;
        case kPulse:
          sum += osc.Pulse();
          break;
        case kTriangle:
          sum += osc.Triangle();
          break;
      }
      osc.Advance();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BandlimitedOscillator)->ArgName("sine0_saw1_pulse2_tri3")->DenseRange(0, 3);

void BM_WavetableOscillator(benchmark::State& state) {
  WavetableOscillator osc;
  osc.Prepare(kRate, kRate);
  osc.Reset(WavetableTable::Vocal, 0.3f);
  // Argument 1 switches tables every block, so every sample runs a crossfade (the worst case).
  const bool switching = state.range(0) != 0;
  int block = 0;
  float sum = 0.0f;
  for (auto _ : state) {
    const auto table = switching && (block++ % 2) ? WavetableTable::Bell : WavetableTable::Vocal;
    for (int n = 0; n < kBlock; ++n) sum += osc.Next(table, 0.3f + n * 1e-4f, 220.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_WavetableOscillator)->ArgName("switching")->Arg(0)->Arg(1);

void BM_CurvedAdsr(benchmark::State& state) {
  CurvedAdsr env;
  env.Prepare(kRate);
  env.SetParameters({0.01f, 0.2f, 0.5f, 0.1f, -0.4f, -0.6f, -0.6f});
  env.Reset();
  float sum = 0.0f;
  for (auto _ : state) {
    env.NoteOn();  // attack and decay: the curved segments, not the flat sustain
    for (int n = 0; n < kBlock; ++n) sum += env.Next();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CurvedAdsr);

// Filter types 0..4 (low, band, high, notch, ladder); the cutoff moves every 4th sample as a
// voice's modulated filter does.
void BM_SelectableFilter(benchmark::State& state) {
  const auto type = static_cast<FilterType>(state.range(0));
  SelectableFilter filter;
  filter.Prepare(kRate);
  filter.Reset(FilterModelFor(type), FilterModeFor(type));
  XorShift32 random{1};
  float sum = 0.0f;
  for (auto _ : state) {
    for (int n = 0; n < kBlock; ++n) {
      if (n % 4 == 0) {
        filter.Set(800.0f + static_cast<float>(n), 0.5f, 0.3f, FilterModelFor(type),
                   FilterModeFor(type), nullptr);
      }
      sum += filter.Process(random.Bipolar());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SelectableFilter)->ArgName("type")->DenseRange(0, 4);

void BM_DcBlocker(benchmark::State& state) {
  DcBlocker blocker;
  blocker.Prepare(kRate, 5.0);
  XorShift32 random{1};
  float sum = 0.0f;
  for (auto _ : state) {
    for (int n = 0; n < kBlock; ++n) sum += blocker.Process(random.Bipolar());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DcBlocker);

// A voice's decimation stage per base-rate output sample: the dry pair and four sends pushed a
// chunk of 16 sub-samples at a time and read a lane group of base samples at a time; the reverb
// pair equals the delay pair (the default), so four channels are summed.
void BM_FrameDecimator(benchmark::State& state) {
  const auto factor = static_cast<std::uint32_t>(state.range(0));
  constexpr std::size_t kChunk = 16;
  using Frames = FrameDecimator<6>;
  auto decimator = std::make_unique<Frames>();
  decimator->Prepare(factor);
  XorShift32 random{1};
  float chunk[6][kChunk];
  float sum = 0.0f;
  for (auto _ : state) {
    for (int n = 0; n < kBlock * static_cast<int>(factor); n += kChunk) {
      for (std::size_t r = 0; r < kChunk; ++r) {
        chunk[0][r] = random.Bipolar();
        chunk[1][r] = random.Bipolar();
        chunk[2][r] = chunk[4][r] = 0.3f * chunk[0][r];
        chunk[3][r] = chunk[5][r] = 0.3f * chunk[1][r];
      }
      decimator->Reserve(kChunk);
      decimator->PushRun(chunk, kChunk);
      while (decimator->Pending() >= Frames::kLanes) {
        Frames::Lanes out[6];
        decimator->Output(out, 4);
        decimator->Advance(Frames::kLanes);
        sum += out[0][0] + out[3][Frames::kLanes - 1];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FrameDecimator)->ArgName("factor")->Arg(2)->Arg(4);

// The effect chain's settings for both chain benchmarks: the defaults, or every effect and output
// stage working.
EffectsParams ChainSettings(bool all_on) {
  EffectsParams p;
  if (all_on) {
    p.tone = 0.3f;
    p.saturation = 0.4f;
    p.chorus_mix = 0.4f;
    p.delay_mix = 0.3f;
    p.reverb_mix = 0.3f;
    p.warmth = 0.5f;
    p.postTone = 0.2f;
    p.brightness = 8000.0f;
    p.stereoWidth = 1.3f;
  }
  return p;
}

// The whole chain over runs of 64 pairs, as the engine calls it after each segment of voices.
// Argument 0: default settings (saturation and the switches on, mixes 0); 1: every effect and
// output stage working.
void BM_StereoEffectsRun(benchmark::State& state) {
  auto fx = std::make_unique<StereoEffects>();
  fx->Prepare(kRate, kBlock);
  const EffectsParams p = ChainSettings(state.range(0) != 0);
  constexpr int kRun = 64;
  XorShift32 random{1};
  float sum = 0.0f;
  float left[kRun];
  float right[kRun];
  float sends[4][kRun];
  const float* const send_runs[4] = {sends[0], sends[1], sends[2], sends[3]};
  for (auto _ : state) {
    for (int n = 0; n < kBlock; n += kRun) {
      for (int j = 0; j < kRun; ++j) {
        left[j] = 0.3f * random.Bipolar();
        right[j] = 0.3f * random.Bipolar();
        sends[0][j] = sends[2][j] = 0.2f * left[j];
        sends[1][j] = sends[3][j] = 0.2f * right[j];
      }
      fx->ProcessRun(left, right, send_runs, kRun, p);
      for (int j = 0; j < kRun; ++j) sum += left[j] + right[j];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StereoEffectsRun)->ArgName("all_on")->Arg(0)->Arg(1);

}  // namespace
