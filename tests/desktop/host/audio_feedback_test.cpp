/*
 * Drives each feedback helper of the audio host directly with hand-picked numbers: the velocity
 * byte shown for a key, the folding of signal peaks gathered over several blocks, the scope ring's
 * thinning and copying, and when the performance meter publishes its load and liveness. No audio
 * device or thread is involved, so every expected value can be worked out by hand from the inputs.
 */
#include "desktop/host/audio_feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantorel::desktop {
namespace {

TEST(VelocityByte, RoundsToTheNearestStepAndNeverShowsAHeldKeyAsUp) {
  struct Case {
    float velocity;
    std::uint8_t byte;
  };
  // Each velocity maps to round(v * 127) held to 1..127, so 0.5 gives 63.5 and rounds to 64, 2.0
  // clamps to 127, and 0, negatives and NaN all give 1, never a 0 that would read as a released
  // key.
  const Case cases[] = {
      {0.0f, 1},   {1.0f / 127.0f, 1}, {0.5f, 64}, {100.0f / 127.0f, 100},
      {1.0f, 127}, {2.0f, 127},        {-1.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.velocity);
    EXPECT_EQ(VelocityByte(c.velocity), c.byte);
  }
}

TEST(FoldSignalPeaks, KeepsEachLevelsMaximumAndAnyClip) {
  dsp::SignalPeaks into;
  into.sources = {0.5f, 0.0f, 0.2f, 0.0f, 0.9f};
  into.left = 0.3f;
  dsp::SignalPeaks from;
  from.sources = {0.1f, 0.7f, 0.2f, 0.0f, 0.4f};
  from.right = 0.6f;
  from.clipped = true;
  FoldSignalPeaks(into, from);
  // Each source and side keeps the larger of the two values, so source 1 takes 0.7 from `from` and
  // source 4 keeps 0.9 from `into`.
  EXPECT_EQ(into.sources, (std::array<float, 5>{0.5f, 0.7f, 0.2f, 0.0f, 0.9f}));
  EXPECT_EQ(into.left, 0.3f);
  EXPECT_EQ(into.right, 0.6f);
  EXPECT_TRUE(into.clipped);
  // Folding in a default set of peaks must not clear the clip flag, so a clip stays reported once
  // any block has clipped.
  FoldSignalPeaks(into, dsp::SignalPeaks{});
  EXPECT_TRUE(into.clipped);
}

TEST(ScopeRing, KeepsEveryFourthSampleAndCopiesTheNewestOldestFirst) {
  ScopeRing scope;
  // 2400 pushes keep 600 samples; the copy's 512 newest are kept samples 89 to 600 counting from
  // 1, since 600 - 512 = 88 are skipped.
  for (int i = 1; i <= 4 * 600; ++i) scope.Push(float(i), float(-i));
  std::vector<float> left(1000, 7.0f);
  std::vector<float> right(1000, 7.0f);
  scope.CopyStereo(left, right);
  // The kept samples are 4, 8, ..., 2400; the newest 512 start at 4 * 89.
  for (std::size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(left[i], float(4 * (89 + i))) << i;
    ASSERT_EQ(right[i], -float(4 * (89 + i))) << i;
  }
  // Slots past the 512 the ring can give are cleared rather than left at the 7.0 they held, so
  // each stereo pair sums to zero.
  for (std::size_t i = 512; i < 1000; ++i) ASSERT_EQ(left[i] + right[i], 0.0f) << i;
  EXPECT_EQ(right[999], 0.0f);

  std::vector<float> mono(3, 7.0f);
  // Push 2401 is not a fourth sample, so nothing is kept and the newest three kept values stay
  // 2392, 2396 and 2400.
  scope.Push(1.0f, 1.0f);
  scope.CopyMono(mono);
  EXPECT_EQ(mono, (std::vector<float>{0.0f, 0.0f, 0.0f})) << "2392, 2396 and 2400 average to 0";
  std::vector<float> small(2, 7.0f);
  std::vector<float> none;
  // The spans differ in size and one is empty, so the copy writes nothing and `small` keeps its
  // 7.0 values.
  scope.CopyStereo(small, none);
  EXPECT_EQ(small, (std::vector<float>{7.0f, 7.0f})) << "nothing copied into an empty span pair";
}

TEST(PerformanceMeter, PublishesOnceATenthOfASecondOfAudioHasPassed) {
  PerformanceMeter meter;
  meter.Reset(256);
  const double rate = 1000.0;
  const double ticks = 1000.0;
  // Before any block is recorded, Read reports the size passed to Reset and does not call the
  // callback alive.
  EXPECT_EQ(meter.Read(rate, 0, ticks).blockSize, 256);
  EXPECT_FALSE(meter.Read(rate, 0, ticks).callbackAlive);

  // Blocks of 25 samples (0.025 s): the fourth one completes the tenth of a second.
  meter.Record(0.0125, 25, rate, 10);
  meter.Record(0.0125, 25, rate, 20);
  meter.Record(0.05, 25, rate, 30);
  EXPECT_FALSE(meter.Read(rate, 30, ticks).callbackAlive);
  meter.Record(0.0125, 25, rate, 40);
  const PerformanceStats stats = meter.Read(rate, 40, ticks);
  EXPECT_TRUE(stats.callbackAlive);
  // Four blocks took 0.0875 s in all for 0.1 s of audio, giving 0.875; the 2.0 block sets the peak
  // and is the single overrun, its load being above 1.
  EXPECT_FLOAT_EQ(stats.averageLoad, 0.875f);
  EXPECT_FLOAT_EQ(stats.peakLoad, 2.0f);
  EXPECT_EQ(stats.overruns, 1u);
  EXPECT_EQ(stats.blockSize, 25);

  // With 1000 ticks a second, 500 ticks after the last block is exactly half a second and still
  // counts as alive.
  EXPECT_TRUE(meter.Read(rate, 40 + 500, ticks).callbackAlive);
  EXPECT_FALSE(meter.Read(rate, 40 + 501, ticks).callbackAlive) << "stale after half a second";
  // MarkNotAlive overrides the clock, so even a read at the tick of the last block reports not
  // alive.
  meter.MarkNotAlive();
  EXPECT_FALSE(meter.Read(rate, 40, ticks).callbackAlive);
}

}  // namespace
}  // namespace vantorel::desktop
