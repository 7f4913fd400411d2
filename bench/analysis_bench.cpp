// A learning search re-profiles every candidate render in full (analysis, envelope, three
// spectra, partials), and a budget of 144 means about 200 such comparisons of up to 1.75 s of
// audio, so one comparison must stay well under a tenth of a second. The "realtime" counters are
// seconds of work per second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/perceptual_comparison.h"
#include "analysis/reference_analysis.h"
#include "learn/patch_randomiser.h"

namespace {

using vantorel::analysis::Analyzer;
using vantorel::analysis::PerceptualComparator;
using vantorel::learn::PatchRandomizer;

constexpr double kRate = 48000.0;
constexpr double kSeconds = 1.75;

// A decaying, slightly inharmonic pluck: the kind of recording the search is taught with.
std::vector<float> Pluck(double frequency) {
  std::vector<float> x(static_cast<std::size_t>(kRate * kSeconds));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (int h = 1; h <= 12; ++h) {
      v += std::sin(2.0 * std::numbers::pi * frequency * h * (1.0 + 0.0004 * h * h) * t) / h;
    }
    x[i] = static_cast<float>(0.3 * std::exp(-3.0 * t) * v);
  }
  return x;
}

void SetRealtime(benchmark::State& state) {
  state.counters["realtime"] = benchmark::Counter(
      kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnalyzeRecording(benchmark::State& state) {
  const std::vector<float> x = Pluck(220.0);
  for (auto _ : state) benchmark::DoNotOptimize(Analyzer{}.Analyze(x, kRate, {}));
  SetRealtime(state);
}
BENCHMARK(BM_AnalyzeRecording)->Unit(benchmark::kMillisecond);

void BM_ProfileRecording(benchmark::State& state) {
  const std::vector<float> x = Pluck(220.0);
  for (auto _ : state) benchmark::DoNotOptimize(PerceptualComparator{}.Profile(x, kRate, {}));
  SetRealtime(state);
}
BENCHMARK(BM_ProfileRecording)->Unit(benchmark::kMillisecond);

void BM_CompareCandidate(benchmark::State& state) {
  const auto reference = PerceptualComparator{}.Profile(Pluck(220.0), kRate, {});
  const std::vector<float> candidate = Pluck(233.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PerceptualComparator{}.Compare(reference, candidate, {}));
  }
  SetRealtime(state);
}
BENCHMARK(BM_CompareCandidate)->Unit(benchmark::kMillisecond);

void BM_GeneratePatch(benchmark::State& state) {
  std::uint64_t seed = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        PatchRandomizer{}.Generate(seed++, vantorel::dsp::Architecture::Hybrid));
  }
}
BENCHMARK(BM_GeneratePatch)->Unit(benchmark::kMicrosecond);

void BM_ExplorePatch(benchmark::State& state) {
  const auto patch = PatchRandomizer{}.Generate(7, vantorel::dsp::Architecture::Hybrid);
  std::uint64_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PatchRandomizer{}.Explore(patch, seed++, 0.3f));
}
BENCHMARK(BM_ExplorePatch)->Unit(benchmark::kMicrosecond);

void BM_MutatePatch(benchmark::State& state) {
  const auto patch = PatchRandomizer{}.Generate(7, vantorel::dsp::Architecture::Hybrid);
  std::uint64_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PatchRandomizer{}.Mutate(patch, seed++, 0.22f));
}
BENCHMARK(BM_MutatePatch)->Unit(benchmark::kMicrosecond);

}  // namespace
