// The voice's filter stage: the coefficient's tangent, settled filters run over a chunk one by one
// or side by side in lanes, and a whole engine whose filter envelopes keep moving (notes
// retriggered), where every source filter is set every sub-sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/filters.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/voice_math.h"
#include "dsp/xorshift32.h"

namespace {

using namespace vantorel::dsp;

constexpr double kRate = 96000.0;
constexpr int kBlock = 1024;

// 0: tanf, as the filters computed it before; 1: TanOfFilterAngle.
void BM_FilterTangent(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
  std::vector<float> angles(kBlock);
  for (int n = 0; n < kBlock; ++n) {
    angles[n] = 1.49f * static_cast<float>(n) / kBlock;
  }
  float sum = 0.0f;
  for (auto _ : state) {
    for (const float angle : angles) sum += fast ? TanOfFilterAngle(angle) : std::tan(angle);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FilterTangent)->ArgName("fast")->Arg(0)->Arg(1);

// `channels` settled low-pass filters over chunks of 16 samples: 0 runs them one by one
// (ProcessRun), 1 side by side in lanes (ProcessSideBySide). With `ladder`, ladders (resonance
// 0.6, drive 0.3), as a voice's mono sources with ladder filters run them; items are channel
// samples.
void BM_SettledFilters(benchmark::State& state) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  const bool lanes = state.range(1) != 0;
  const FilterModel model = state.range(2) != 0 ? FilterModel::Ladder : FilterModel::StateVariable;
  const float resonance = model == FilterModel::Ladder ? 0.6f : 0.3f;
  const float drive = model == FilterModel::Ladder ? 0.3f : 0.0f;
  constexpr std::size_t kChunkLength = 16;
  std::vector<SelectableFilter> filters(channels);
  std::vector<std::vector<float>> samples(channels, std::vector<float>(kChunkLength));
  std::vector<SelectableFilter*> filter_pointers;
  std::vector<float*> sample_pointers;
  for (std::size_t i = 0; i < channels; ++i) {
    filters[i].Prepare(kRate);
    filters[i].Reset(model, FilterMode::LowPass);
    filters[i].Set(2000.0f + 500.0f * static_cast<float>(i), resonance, drive, model,
                   FilterMode::LowPass, nullptr);
    filter_pointers.push_back(&filters[i]);
    sample_pointers.push_back(samples[i].data());
  }
  XorShift32 random{7};
  for (auto _ : state) {
    for (auto& channel : samples) {
      for (float& x : channel) x = random.Bipolar();
    }
    if (lanes) {
      SelectableFilter::ProcessSideBySide(filter_pointers.data(), sample_pointers.data(), channels,
                                          kChunkLength);
    } else {
      for (std::size_t i = 0; i < channels; ++i) {
        filters[i].ProcessRun(samples[i].data(), kChunkLength);
      }
    }
    benchmark::DoNotOptimize(samples.front().front());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(channels * kChunkLength));
}
BENCHMARK(BM_SettledFilters)
    ->ArgNames({"channels", "lanes", "ladder"})
    ->ArgsProduct({{1, 3, 5}, {0, 1}, {0}})
    ->ArgsProduct({{2, 4, 8}, {0, 1}, {1}});

// A voice's lanes as the hybrid sounds fill them: four mono source filters, the main pair, the
// stereo source's pair fed by the main pair sample by sample, one more mono filter and an empty
// lane; chunks of 16 samples.
void BM_SettledFiltersCascade(benchmark::State& state) {
  constexpr std::size_t kChannels = 7;
  constexpr std::size_t kVector = FloatLanes::size();
  constexpr std::size_t kChunkLength = 16;
  SelectableFilter filters[kChannels];
  float samples[kChannels][kChunkLength];
  SelectableFilter* filter_pointers[kChannels];
  float* sample_pointers[kChannels];
  int feed[kChannels];
  for (std::size_t i = 0; i < kChannels; ++i) {
    filters[i].Prepare(kRate);
    filters[i].Reset(FilterModel::StateVariable, FilterMode::LowPass);
    filters[i].Set(2000.0f + 500.0f * static_cast<float>(i), 0.3f, 0.0f, FilterModel::StateVariable,
                   FilterMode::LowPass, nullptr);
    filter_pointers[i] = &filters[i];
    const bool fed = i >= kVector && i < kVector + 2;
    feed[i] = fed ? static_cast<int>(i - kVector) : -1;
    sample_pointers[i] = samples[fed ? i - kVector : i];
  }
  // The input is made ahead, so the loop times the filters and a copy.
  constexpr std::size_t kChunks = 64;
  std::vector<float> noise(kChunks * kChannels * kChunkLength);
  XorShift32 random{7};
  for (float& x : noise) x = random.Bipolar();
  std::size_t chunk = 0;
  for (auto _ : state) {
    std::copy_n(&noise[chunk * kChannels * kChunkLength], kChannels * kChunkLength, &samples[0][0]);
    chunk = (chunk + 1) % kChunks;
    SelectableFilter::ProcessSideBySide(filter_pointers, sample_pointers, kChannels, kChunkLength,
                                        feed);
    benchmark::DoNotOptimize(samples[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kChannels * kChunkLength));
}
BENCHMARK(BM_SettledFiltersCascade);

// A stereo pair of low-pass filters set at 3 kHz, with a decaying cutoff sweep and noise made
// ahead over kChunks chunks of 16, so the loops time the filters and a copy.
struct SweptPair {
  static constexpr std::size_t kChunkLength = 16;
  static constexpr std::size_t kChunks = 64;
  SelectableFilter filters[2];
  std::vector<float> cutoff = std::vector<float>(kChunks * kChunkLength);
  std::vector<float> noise = std::vector<float>(kChunks * 2 * kChunkLength);

  SweptPair() {
    for (SelectableFilter& f : filters) {
      f.Prepare(kRate);
      f.Reset(FilterModel::StateVariable, FilterMode::LowPass);
      f.Set(3000.0f, 0.3f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr);
    }
    for (std::size_t r = 0; r < cutoff.size(); ++r) {
      cutoff[r] = 300.0f + 9000.0f * std::exp2(-0.01f * static_cast<float>(r));
    }
    XorShift32 random{7};
    for (float& x : noise) x = random.Bipolar();
  }
};

// The updates of a chunk of SweptPair::kChunkLength set every 4th sample, as the voice sets its
// main pair, with a held resonance and drive.
struct EveryFourthUpdate {
  static constexpr std::size_t kEvery = 4;
  static constexpr std::size_t kCount = SweptPair::kChunkLength / kEvery;
  std::size_t at[kCount];
  float resonances[kCount];
  float drives[kCount];

  EveryFourthUpdate(float resonance, float drive) {
    for (std::size_t i = 0; i < kCount; ++i) {
      at[i] = i * kEvery;
      resonances[i] = resonance;
      drives[i] = drive;
    }
  }
};

// A filter (1 channel) or a stereo pair (2) whose cutoff moves every sample, as under a moving
// filter envelope, over chunks of 16 samples: SetAndProcessRun.
void BM_MovingCutoffFilters(benchmark::State& state) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kChunkLength = SweptPair::kChunkLength;
  constexpr std::size_t kChunks = SweptPair::kChunks;
  SweptPair swept;
  SelectableFilter(&filters)[2] = swept.filters;
  const std::vector<float>& cutoff = swept.cutoff;
  const std::vector<float>& noise = swept.noise;
  float samples[2][kChunkLength];
  std::size_t chunk = 0;
  for (auto _ : state) {
    std::copy_n(&noise[chunk * 2 * kChunkLength], 2 * kChunkLength, &samples[0][0]);
    SelectableFilter::SetAndProcessRun(filters[0], channels == 2 ? &filters[1] : nullptr,
                                       &cutoff[chunk * kChunkLength], 0.3f, 0.0f,
                                       FilterModel::StateVariable, FilterMode::LowPass, samples[0],
                                       samples[1], kChunkLength);
    chunk = (chunk + 1) % kChunks;
    benchmark::DoNotOptimize(samples[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(channels * kChunkLength));
}
BENCHMARK(BM_MovingCutoffFilters)->ArgName("channels")->Arg(1)->Arg(2);

// The main filter's stereo pair under a moving cutoff, set every 4th sample of chunks of 16:
// 0 sets and processes sample by sample (Set, Process), 1 runs each chunk with its updates
// (SetAtAndProcessRun).
void BM_UpdatedFilterPair(benchmark::State& state) {
  const bool run = state.range(0) != 0;
  constexpr std::size_t kChunkLength = SweptPair::kChunkLength;
  constexpr std::size_t kChunks = SweptPair::kChunks;
  constexpr std::size_t kEvery = EveryFourthUpdate::kEvery;
  SweptPair swept;
  SelectableFilter(&filters)[2] = swept.filters;
  const std::vector<float>& cutoff = swept.cutoff;
  const std::vector<float>& noise = swept.noise;
  constexpr std::size_t kUpdates = EveryFourthUpdate::kCount;
  const EveryFourthUpdate updates(0.3f, 0.05f);
  const std::size_t(&at)[kUpdates] = updates.at;
  const float(&resonances)[kUpdates] = updates.resonances;
  const float(&drives)[kUpdates] = updates.drives;
  float samples[2][kChunkLength];
  std::size_t chunk = 0;
  for (auto _ : state) {
    std::copy_n(&noise[chunk * 2 * kChunkLength], 2 * kChunkLength, &samples[0][0]);
    const float* chunk_cutoff = &cutoff[chunk * kChunkLength];
    if (run) {
      float cutoffs[kUpdates];
      for (std::size_t i = 0; i < kUpdates; ++i) cutoffs[i] = chunk_cutoff[at[i]];
      SelectableFilter::SetAtAndProcessRun(
          filters[0], &filters[1], at, cutoffs, resonances, drives, kUpdates,
          FilterModel::StateVariable, FilterMode::LowPass, samples[0], samples[1], kChunkLength);
    } else {
      for (std::size_t r = 0; r < kChunkLength; ++r) {
        if (r % kEvery == 0 &&
            filters[0].Set(chunk_cutoff[r], 0.3f, 0.05f, FilterModel::StateVariable,
                           FilterMode::LowPass, nullptr)) {
          filters[1].Set(chunk_cutoff[r], 0.3f, 0.05f, FilterModel::StateVariable,
                         FilterMode::LowPass, &filters[0]);
        }
        samples[0][r] = filters[0].Process(samples[0][r]);
        samples[1][r] = filters[1].Process(samples[1][r]);
      }
    }
    chunk = (chunk + 1) % kChunks;
    benchmark::DoNotOptimize(samples[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * kChunkLength));
}
BENCHMARK(BM_UpdatedFilterPair)->ArgName("run")->Arg(0)->Arg(1);

// The ladder as a voice runs it: a stereo pair of ladders (resonance 0.6, drive 0.3) over chunks
// of 16 samples of noise, either held at one cutoff (0: ProcessPairRun) or under a moving cutoff
// set every 4th sample (1: SetAtAndProcessRun). Items are channel samples, so the time per item
// is the ladder's cost per channel.
void BM_LadderFilter(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  constexpr std::size_t kChunkLength = SweptPair::kChunkLength;
  constexpr std::size_t kChunks = SweptPair::kChunks;
  constexpr std::size_t kUpdates = EveryFourthUpdate::kCount;
  SweptPair swept;
  SelectableFilter(&filters)[2] = swept.filters;
  for (SelectableFilter& f : filters) {
    f.Reset(FilterModel::Ladder, FilterMode::LowPass);
    f.Set(3000.0f, 0.6f, 0.3f, FilterModel::Ladder, FilterMode::LowPass, nullptr);
  }
  const EveryFourthUpdate updates(0.6f, 0.3f);
  const std::size_t(&at)[kUpdates] = updates.at;
  float samples[2][kChunkLength];
  std::size_t chunk = 0;
  for (auto _ : state) {
    std::copy_n(&swept.noise[chunk * 2 * kChunkLength], 2 * kChunkLength, &samples[0][0]);
    if (moving) {
      float cutoffs[kUpdates];
      for (std::size_t i = 0; i < kUpdates; ++i) {
        cutoffs[i] = swept.cutoff[chunk * kChunkLength + at[i]];
      }
      SelectableFilter::SetAtAndProcessRun(
          filters[0], &filters[1], at, cutoffs, updates.resonances, updates.drives, kUpdates,
          FilterModel::Ladder, FilterMode::LowPass, samples[0], samples[1], kChunkLength);
    } else {
      SelectableFilter::ProcessPairRun(filters[0], filters[1], samples[0], samples[1],
                                       kChunkLength);
    }
    chunk = (chunk + 1) % kChunks;
    benchmark::DoNotOptimize(samples[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * kChunkLength));
}
BENCHMARK(BM_LadderFilter)->ArgName("moving")->Arg(0)->Arg(1);

// The main ladder pairs of several voices stepped together (ProcessPairRuns), as the engine
// steps the voices that render a whole segment: `pairs` stereo pairs over chunks of 16 samples
// of noise under moving cutoffs set every 4th sample, each pair at its own phase. Items are
// channel samples, so the time per item is the ladder's cost per channel, comparable with
// BM_LadderFilter.
void BM_LadderPairRuns(benchmark::State& state) {
  const auto pairs = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kChunkLength = SweptPair::kChunkLength;
  constexpr std::size_t kChunks = SweptPair::kChunks;
  constexpr std::size_t kUpdates = EveryFourthUpdate::kCount;
  constexpr std::size_t kMostPairs = 16;
  std::vector<SweptPair> swept(pairs);
  for (SweptPair& pair : swept) {
    for (SelectableFilter& f : pair.filters) {
      f.Reset(FilterModel::Ladder, FilterMode::LowPass);
      f.Set(3000.0f, 0.6f, 0.3f, FilterModel::Ladder, FilterMode::LowPass, nullptr);
    }
  }
  const EveryFourthUpdate updates(0.6f, 0.3f);
  float samples[kMostPairs][2][kChunkLength];
  float cutoffs[kMostPairs][kUpdates];
  SelectableFilter::PairRun runs[kMostPairs];
  std::size_t chunk = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::size_t from = (chunk + 5 * i) % kChunks;
      std::copy_n(&swept[i].noise[from * 2 * kChunkLength], 2 * kChunkLength, &samples[i][0][0]);
      for (std::size_t u = 0; u < kUpdates; ++u) {
        cutoffs[i][u] = swept[i].cutoff[from * kChunkLength + updates.at[u]];
      }
      runs[i] = {&swept[i].filters[0], &swept[i].filters[1], updates.at,    cutoffs[i],
                 updates.resonances,   updates.drives,       kUpdates,      FilterModel::Ladder,
                 FilterMode::LowPass,  samples[i][0],        samples[i][1], kChunkLength};
    }
    SelectableFilter::ProcessPairRuns(runs, pairs);
    chunk = (chunk + 1) % kChunks;
    benchmark::DoNotOptimize(samples[0][0][0]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs * 2 * kChunkLength));
}
BENCHMARK(BM_LadderPairRuns)->ArgName("pairs")->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(16);

// 16 hybrid voices with the wavetable layer, every note restarted every 250 ms, so the source
// filter envelopes (attack 2 ms, decay 240 ms) keep the cutoffs moving.
void BM_EngineRetriggeredHybrid16Voices(benchmark::State& state) {
  constexpr double kEngineRate = 48000.0;
  constexpr std::size_t kEngineBlock = 256;
  constexpr int kVoices = 16;
  Patch p;
  p.architecture = Architecture::Hybrid;
  p.performance.voice_limit = kVoices;
  p.hybrid.wavetable = 0.4f;
  SanitizePatch(p);
  auto engine = std::make_unique<InstrumentEngine>();
  engine->Prepare(kEngineRate, kEngineBlock, Quality::Oversampling2x);
  engine->SetPatch(p);
  std::vector<float> left(kEngineBlock);
  std::vector<float> right(kEngineBlock);
  const std::size_t blocks_per_note = static_cast<std::size_t>(0.25 * kEngineRate) / kEngineBlock;
  std::size_t block = 0;
  for (auto _ : state) {
    if (block++ % blocks_per_note == 0) {
      for (int v = 0; v < kVoices; ++v) {
        const auto note = static_cast<std::uint8_t>(40 + 3 * v);
        engine->NoteOff(note);
        engine->NoteOn(note, 0.8f);
      }
    }
    engine->Process({{left.data(), kEngineBlock}, {right.data(), kEngineBlock}});
    benchmark::ClobberMemory();
  }
  const double voice_seconds_per_block = static_cast<double>(kEngineBlock) / kEngineRate * kVoices;
  state.counters["voice_realtime"] =
      benchmark::Counter(voice_seconds_per_block, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineRetriggeredHybrid16Voices);

}  // namespace
