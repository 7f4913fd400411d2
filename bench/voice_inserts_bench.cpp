// The voice's insert stage: the drive's normalised saturation over chunks of 16 sub-samples of a
// pair, as the main filter's drive and every source's drive run it.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/voice.h"
#include "dsp/xorshift32.h"

namespace {

using namespace vantorel::dsp;

constexpr std::size_t kChunkLength = 16;

// Argument: the chunk's length (16, or a shorter piece before a modulation update). The cost does
// not depend on the values, so the chunks are drawn once and run again and again.
void BM_SaturationRun(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kChunks = 64;
  Saturation drive;
  std::vector<float> left(kChunks * kChunkLength);
  std::vector<float> right(kChunks * kChunkLength);
  XorShift32 random{11};
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = random.Bipolar();
    right[i] = random.Bipolar();
  }
  std::size_t chunk = 0;
  for (auto _ : state) {
    float* const chunk_left = left.data() + chunk * kChunkLength;
    float* const chunk_right = right.data() + chunk * kChunkLength;
    drive.ProcessRun(chunk_left, chunk_right, length, 0.3f);
    benchmark::DoNotOptimize(chunk_left);
    benchmark::DoNotOptimize(chunk_right);
    benchmark::ClobberMemory();
    chunk = (chunk + 1) % kChunks;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(BM_SaturationRun)->ArgName("length")->Arg(16)->Arg(11);

}  // namespace
