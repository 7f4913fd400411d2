/*
 * Plays scripted runs of updates through the VisualPerformance governor and checks both when
 * Update reports a change and the reduced flag after each run. Each update passes tick seconds,
 * average load, peak load and a paint time in milliseconds. In automatic mode, pressure builds
 * from high load or slow painting and turns reduction on; a long calm turns it off again. Stalls,
 * invalid ticks, stale paint samples and mode changes each have their own rules. The smaller tests
 * inspect the governor's timers and its smoothed paint time directly.
 */
#include "desktop/foundation/visual_performance.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantorel::desktop {
namespace {

// One update per frame at 30 frames per second.
constexpr double kTick = 1.0 / 30.0;
using test::kNaN;

// `count` identical updates; each expects `changed` only on the last one and never before.
struct Run {
  int count;
  double dt;
  float average;
  float peak;
  double paint;
  bool changed_on_last;
  bool reduced_after;
};

struct Script {
  const char* what;
  int mode;
  std::vector<Run> runs;
};

// Checks that Update returns true only on the last update of a run marked changed_on_last, and
// checks reduced after each run.
void Play(VisualPerformance& governor, const Script& script) {
  for (size_t r = 0; r < script.runs.size(); ++r) {
    const Run& run = script.runs[r];
    for (int i = 0; i < run.count; ++i) {
      SCOPED_TRACE(testing::Message() << "run " << r << " update " << i + 1);
      const bool last = i + 1 == run.count;
      EXPECT_EQ(governor.Update(run.dt, run.average, run.peak, run.paint),
                last && run.changed_on_last);
    }
    SCOPED_TRACE(testing::Message() << "after run " << r);
    EXPECT_EQ(governor.reduced, run.reduced_after);
  }
}

TEST(VisualPerformance, FollowsLoadAndPaintTimeThroughItsStates) {
  // Worked numbers for the scripts: six 0.25 s ticks make the 1.5 s that triggers reduction, and
  // 120 calm ticks make 30 s. For the drain, 1.25 s of pressure minus 2 × 2 × 0.25 s leaves 0.25
  // s. A 2 s tick counts as a stall that drops gathered pressure, and a 1.5 s tick drops gathered
  // calm.
  const Script scripts[] = {
      {"quiet load never reduces", kVisualAutomatic, {{300, kTick, 0.2f, 0.3f, 0.0, false, false}}},
      {"sustained average load reduces after 1.5 seconds",
       kVisualAutomatic,
       {{5, 0.25, 0.8f, 0.8f, 0.0, false, false}, {1, 0.25, 0.8f, 0.8f, 0.0, true, true}}},
      {"a peak load alone is pressure",
       kVisualAutomatic,
       {{6, 0.25, 0.1f, 0.95f, 0.0, true, true}}},
      {"30 calm seconds restore, not 29.75",
       kVisualAutomatic,
       {{6, 0.25, 0.9f, 0.9f, 0.0, true, true},
        {119, 0.25, 0.1f, 0.1f, 0.0, false, true},
        {1, 0.25, 0.1f, 0.1f, 0.0, true, false}}},
      {"a load spike during the calm starts it over",
       kVisualAutomatic,
       {{6, 0.25, 0.9f, 0.9f, 0.0, true, true},
        {100, 0.25, 0.1f, 0.1f, 0.0, false, true},
        {1, 0.25, 0.5f, 0.1f, 0.0, false, true},
        {119, 0.25, 0.1f, 0.1f, 0.0, false, true},
        {1, 0.25, 0.1f, 0.1f, 0.0, true, false}}},
      {"pressure drains twice as fast as it builds",
       kVisualAutomatic,
       {{5, 0.25, 0.9f, 0.9f, 0.0, false, false},  // 1.25 s of pressure
        {2, 0.25, 0.1f, 0.1f, 0.0, false, false},  // drained to 0.25 s
        {4, 0.25, 0.9f, 0.9f, 0.0, false, false},  // 1.25 s again
        {1, 0.25, 0.9f, 0.9f, 0.0, true, true}}},
      {"long ticks count as a quarter second",
       kVisualAutomatic,
       {{5, 0.9, 0.9f, 0.9f, 0.0, false, false}, {1, 0.9, 0.9f, 0.9f, 0.0, true, true}}},
      {"a stall drops the pressure gathered so far",
       kVisualAutomatic,
       {{5, 0.25, 0.9f, 0.9f, 0.0, false, false},
        {1, 2.0, 0.9f, 0.9f, 0.0, false, false},
        {5, 0.25, 0.9f, 0.9f, 0.0, false, false},
        {1, 0.25, 0.9f, 0.9f, 0.0, true, true}}},
      {"a stall drops the calm gathered so far",
       kVisualAutomatic,
       {{6, 0.25, 0.9f, 0.9f, 0.0, true, true},
        {100, 0.25, 0.1f, 0.1f, 0.0, false, true},
        {1, 1.5, 0.1f, 0.1f, 0.0, false, true},
        {119, 0.25, 0.1f, 0.1f, 0.0, false, true},
        {1, 0.25, 0.1f, 0.1f, 0.0, true, false}}},
      {"ticks that are not a positive finite time change nothing",
       kVisualAutomatic,
       {{5, 0.25, 0.9f, 0.9f, 0.0, false, false},
        {3, 0.0, 0.9f, 0.9f, 0.0, false, false},
        {3, -1.0, 0.9f, 0.9f, 0.0, false, false},
        {3, kNaN, 0.9f, 0.9f, 0.0, false, false},
        {1, 0.25, 0.9f, 0.9f, 0.0, true, true}}},
      {"slow painting reduces; restoring waits for painting below 9 ms",
       kVisualAutomatic,
       {{5, 0.25, 0.1f, 0.1f, 20.0, false, false},
        {1, 0.25, 0.1f, 0.1f, 20.0, true, true},
        // Low load but painting still slow: calm never starts.
        {200, 0.25, 0.1f, 0.1f, 20.0, false, true},
        // Fast painting brings the smoothed time down: the first sample re-seeds it at 20
        // after the reduction cleared it, then it falls below 9 ms after four 5 ms samples.
        {1, 0.25, 0.1f, 0.1f, 5.0, false, true},
        {123, 0.25, 0.1f, 0.1f, 5.0, false, true},
        {1, 0.25, 0.1f, 0.1f, 5.0, true, false}}},
      {"a paint time goes stale after half a second without samples",
       kVisualAutomatic,
       {{1, 0.25, 0.1f, 0.1f, 20.0, false, false},  // 0.25 s pressure, sample fresh
        {1, 0.25, 0.1f, 0.1f, 0.0, false, false},   // 0.25 s old: still slow, 0.5 s
        {1, 0.25, 0.1f, 0.1f, 0.0, false, false},   // 0.5 s old: stale, drains to 0
        {5, 0.25, 0.1f, 0.1f, 0.0, false, false}}},
      {"full mode never reduces", kVisualFull, {{400, 0.25, 1.0f, 1.0f, 50.0, false, false}}},
      {"reduced mode always is", kVisualReduced, {{400, 0.25, 0.0f, 0.0f, 1.0, false, true}}},
  };
  // Each script gets a fresh governor, so no timer carries over between scripts.
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.what);
    VisualPerformance governor;
    governor.SetMode(static_cast<VisualMode>(script.mode));
    Play(governor, script);
  }
}

// At 30 updates per second, 1.5 s is 45 ticks; tick 46 is also allowed, since summed thirds can
// land just short. A peak of 0.5 alone adds no pressure.
TEST(VisualPerformance, AverageLoadOfPointEightReducesOnAboutTheFortyFifthTick) {
  VisualPerformance governor;
  int first = 0;
  for (int tick = 1; tick <= 60 && first == 0; ++tick) {
    if (governor.Update(kTick, 0.8f, 0.5f, 0.0)) first = tick;
  }
  EXPECT_GE(first, 45);
  EXPECT_LE(first, 46);
  EXPECT_TRUE(governor.reduced);
  EXPECT_FALSE(governor.reducedForPaint);
}

TEST(VisualPerformance, AReductionForPaintingIsRemembered) {
  // Six 0.25 s ticks of 30 ms painting give the 1.5 s that reduces even under low load.
  VisualPerformance governor;
  for (int i = 0; i < 6; ++i) governor.Update(0.25, 0.1f, 0.1f, 30.0);
  EXPECT_TRUE(governor.reduced);
  EXPECT_TRUE(governor.reducedForPaint);
  // The reduction clears the smoothed paint time and marks the last sample as a full second old.
  EXPECT_EQ(governor.paintMilliseconds, 0.0);
  EXPECT_EQ(governor.secondsSincePaint, 1.0);
}

TEST(VisualPerformance, SmoothsPaintTimesAFifthAtATime) {
  VisualPerformance governor;
  // The first sample is taken as it is; the next moves a fifth of the way, 10 + (20 - 10) / 5 =
  // 12.
  governor.Update(kTick, 0.0f, 0.0f, 10.0);
  EXPECT_DOUBLE_EQ(governor.paintMilliseconds, 10.0);
  EXPECT_EQ(governor.secondsSincePaint, 0.0);
  governor.Update(kTick, 0.0f, 0.0f, 20.0);
  EXPECT_DOUBLE_EQ(governor.paintMilliseconds, 12.0);
  governor.Update(kTick, 0.0f, 0.0f, kNaN);  // no sample: the smoothed time stays
  EXPECT_DOUBLE_EQ(governor.paintMilliseconds, 12.0);
  // With no sample, the sample's age grows by one tick.
  EXPECT_DOUBLE_EQ(governor.secondsSincePaint, kTick);
}

TEST(VisualPerformance, SetModeRestartsTimersOnlyOnAChange) {
  VisualPerformance governor;
  governor.Update(0.25, 0.9f, 0.9f, 15.0);
  ASSERT_GT(governor.pressureSeconds, 0.0);
  // Setting the mode already in force keeps the gathered pressure and paint time.
  governor.SetMode(kVisualAutomatic);
  EXPECT_GT(governor.pressureSeconds, 0.0);
  EXPECT_DOUBLE_EQ(governor.paintMilliseconds, 15.0);

  // Setting a different mode clears every timer and the paint flag.
  governor.SetMode(kVisualReduced);
  EXPECT_TRUE(governor.reduced);
  EXPECT_EQ(governor.pressureSeconds, 0.0);
  EXPECT_EQ(governor.calmSeconds, 0.0);
  EXPECT_EQ(governor.paintMilliseconds, 0.0);
  EXPECT_EQ(governor.secondsSincePaint, 1.0);
  EXPECT_FALSE(governor.reducedForPaint);

  governor.SetMode(kVisualFull);
  EXPECT_FALSE(governor.reduced);
  // Going back to automatic starts unreduced, with the timers just cleared.
  governor.SetMode(kVisualAutomatic);
  EXPECT_FALSE(governor.reduced);
  EXPECT_EQ(governor.mode, kVisualAutomatic);
}

}  // namespace
}  // namespace vantorel::desktop
