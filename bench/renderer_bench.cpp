// What one candidate costs the learning search: an offline render of a 2 s note, per
// architecture and quality, with the engine built and torn down each time as the search does.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/renderer.h"

namespace {

using vantorel::dsp::Architecture;
using vantorel::dsp::Patch;
using vantorel::dsp::Quality;

constexpr double kRate = 48000.0;
constexpr double kSeconds = 2.0;

void RenderNote(benchmark::State& state, Architecture architecture) {
  Patch p;
  p.architecture = architecture;
  p.quality = static_cast<Quality>(state.range(0));
  vantorel::dsp::SanitizePatch(p);
  const vantorel::dsp::Renderer renderer;
  for (auto _ : state) {
    std::vector<float> samples = renderer.Render(p, kRate, kSeconds, -1.0, {});
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["realtime"] = benchmark::Counter(
      kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RenderSubtractive2s(benchmark::State& state) {
  RenderNote(state, Architecture::Subtractive);
}
void BM_RenderFm2s(benchmark::State& state) {
  RenderNote(state, Architecture::Fm);
}
void BM_RenderAdditive2s(benchmark::State& state) {
  RenderNote(state, Architecture::Additive);
}
void BM_RenderHybrid2s(benchmark::State& state) {
  RenderNote(state, Architecture::Hybrid);
}

// The argument is the patch's quality: 0, 1 and 2 for 1x, 2x and 4x oversampling.
BENCHMARK(BM_RenderSubtractive2s)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFm2s)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAdditive2s)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHybrid2s)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
