// The performance board arranges its racks on every resize and every preferred-height query;
// a full board must arrange well within one frame of a live window resize.
#include <benchmark/benchmark.h>

#include "desktop/layout/rack_arrangement.h"
#include "desktop/layout/sample_rack_board.h"

namespace {

using vantorel::desktop::ArrangeRack;
using vantorel::desktop::RackArrangementInput;

void BM_ArrangeFullBoard(benchmark::State& state) {
  const RackArrangementInput input = vantorel::desktop::sample::MainBoard();
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ArrangeRack(input, width));
}
BENCHMARK(BM_ArrangeFullBoard)
    ->ArgName("width")
    ->Arg(760)
    ->Arg(1240)
    ->Arg(1900)
    ->Unit(benchmark::kMicrosecond);

// A board the user has resized takes the flow rows instead of the recipes.
void BM_ArrangeCustomisedBoard(benchmark::State& state) {
  RackArrangementInput input = vantorel::desktop::sample::MainBoard();
  for (auto& module : input.modules) {
    module.sectionSize = vantorel::desktop::PerformanceSize{300, 0};
  }
  for (auto _ : state) benchmark::DoNotOptimize(ArrangeRack(input, 1240));
}
BENCHMARK(BM_ArrangeCustomisedBoard)->Unit(benchmark::kMicrosecond);

// A window resize drags through many widths in a row.
void BM_ArrangeResizeSweep(benchmark::State& state) {
  const RackArrangementInput input = vantorel::desktop::sample::MainBoard();
  for (auto _ : state) {
    for (int width = 1200; width < 1300; ++width)
      benchmark::DoNotOptimize(ArrangeRack(input, width));
  }
}
BENCHMARK(BM_ArrangeResizeSweep)->Unit(benchmark::kMillisecond);

}  // namespace
