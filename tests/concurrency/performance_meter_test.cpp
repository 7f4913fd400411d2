#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <latch>
#include <thread>

#include "desktop/host/audio_feedback.h"

namespace vantorel::desktop {
namespace {

constexpr double kSampleRate = 48'000.0;
constexpr int kFirstBlock = 5'000;  // over 0.1 s at this rate, so every block publishes
constexpr int kResetBlock = 4'096;
constexpr int kBlocks = 20'000;

// Block i's load cycles through 0.1 .. 1.3, so some blocks overrun their budget.
double LoadOf(int block) {
  return static_cast<double>(block % 13 + 1) / 10.0;
}
// Loads above 1 come from the last three of every 13 blocks.
std::uint64_t OverrunsUpTo(int block) {
  const int blocks = block + 1;
  return static_cast<std::uint64_t>(blocks / 13 * 3 + std::max(blocks % 13 - 10, 0));
}

// The audio thread records blocks whose every published field follows from the block's number
// (carried in the block size), while the editor reads: a record mixing two publications shows.
TEST(PerformanceMeterUnderThreads, AReaderGetsOneWholePublicationOrNoneAndFinallyTheLast) {
  PerformanceMeter meter;
  meter.Reset(kResetBlock);
  std::atomic<bool> audioDone{false};
  std::latch start(2);

  std::jthread audio([&] {
    start.arrive_and_wait();
    for (int block = 0; block < kBlocks; ++block) {
      const int samples = kFirstBlock + block;
      const double budget = samples / kSampleRate;
      meter.Record(budget * LoadOf(block), samples, kSampleRate, block);
    }
    audioDone.store(true, std::memory_order_release);
  });

  start.arrive_and_wait();
  std::uint64_t mixed = 0;
  std::uint64_t wentBack = 0;
  std::uint64_t whole = 0;
  int newest = -1;
  for (;;) {
    const bool done = audioDone.load(std::memory_order_acquire);
    const PerformanceStats stats = meter.Read(kSampleRate, 0, 1.0);
    if (stats.blockSize == 0) {
      if (done) break;  // a read can only find a publication in progress while one runs
      continue;
    }
    int block = -1;
    bool consistent = false;
    if (stats.blockSize == kResetBlock) {
      consistent = stats.averageLoad == 0.0f && stats.peakLoad == 0.0f && stats.overruns == 0;
    } else {
      block = stats.blockSize - kFirstBlock;
      consistent = block >= 0 && block < kBlocks && stats.averageLoad == stats.peakLoad &&
                   std::abs(stats.averageLoad - LoadOf(block)) < 1e-6 &&
                   stats.overruns == OverrunsUpTo(block) && stats.callbackAlive;
    }
    if (!consistent) ++mixed;
    if (block < newest) ++wentBack;
    newest = std::max(newest, block);
    ++whole;
    if (done) break;
  }

  EXPECT_EQ(mixed, 0u);
  EXPECT_EQ(wentBack, 0u);
  EXPECT_GE(whole, 1u);
  EXPECT_EQ(newest, kBlocks - 1) << "the last publication must reach the reader";
}

}  // namespace
}  // namespace vantorel::desktop
