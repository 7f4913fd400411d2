/*
 * Checks the curved ADSR envelope: segment lengths in samples at several rates, straight and bent
 * attacks, one-sample stages, retriggering, sustain beyond 0..1, parameters that wait for the next
 * stage and non-finite settings. Tests drive NoteOn, Next and NoteOff on an envelope from Make and
 * read its public stage, level, length and elapsed fields directly. The run tests require NextRun
 * to match Next bit for bit, and the CurvePower tests bound the approximate power against
 * std::pow.
 */
#include "dsp/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel::dsp {
namespace {

using Stage = CurvedAdsr::Stage;

// Times are in seconds and the third value is the sustain level. The three trailing curve values
// are zero, which StraightAttackRisesLinearly shows gives linear segments.
EnvelopeParams Straight(float attack, float decay, float sustain, float release) {
  return {attack, decay, sustain, release, 0.0f, 0.0f, 0.0f};
}

// Prepares at the given rate, sets the parameters and resets, in that order; every test starts
// from this idle envelope.
CurvedAdsr Make(double rate, const EnvelopeParams& params) {
  CurvedAdsr env;
  env.Prepare(rate);
  env.SetParameters(params);
  env.Reset();
  return env;
}

// Each segment reaches its target on exactly its own sample count, rounded to the nearest sample:
// 25 ms at 44.1 kHz is 1102.5 and gives 1103, while the float 5 ms gives 220.49999 and so 220.
TEST(CurvedAdsr, SegmentsLastTheirTimeInSamplesAtEveryRate) {
  struct Case {
    double rate;
    std::uint64_t attack;   // 10 ms
    std::uint64_t decay;    // 25 ms
    std::uint64_t release;  // 5 ms (5e-3f is a hair below: 220.49999 at 44.1 kHz)
  };
  const Case cases[] = {{44100.0, 441, 1103, 220},
                        {48000.0, 480, 1200, 240},
                        {96000.0, 960, 2400, 480},
                        {192000.0, 1920, 4800, 960}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CurvedAdsr env = Make(c.rate, Straight(0.01f, 0.025f, 0.5f, 0.005f));
    env.NoteOn();
    for (std::uint64_t n = 1; n < c.attack; ++n) ASSERT_LT(env.Next(), 1.0f) << n;
    EXPECT_EQ(env.Next(), 1.0f);
    EXPECT_EQ(env.stage, Stage::Decay);
    for (std::uint64_t n = 1; n < c.decay; ++n) ASSERT_GT(env.Next(), 0.5f) << n;
    EXPECT_EQ(env.Next(), 0.5f);
    EXPECT_EQ(env.stage, Stage::Sustain);
    EXPECT_EQ(env.Next(), 0.5f);
    env.NoteOff();
    for (std::uint64_t n = 1; n < c.release; ++n) ASSERT_GT(env.Next(), 0.0f) << n;
    EXPECT_EQ(env.Next(), 0.0f);
    EXPECT_FALSE(env.Active());
  }
}

TEST(CurvedAdsr, StraightAttackRisesLinearly) {
  // At 1000 Hz the 0.1 s attack lasts 100 samples, so 50 steps of a straight attack land exactly
  // halfway.
  CurvedAdsr env = Make(1000.0, Straight(0.1f, 0.1f, 1.0f, 0.1f));
  env.NoteOn();
  for (int n = 1; n <= 50; ++n) env.Next();
  EXPECT_FLOAT_EQ(env.level, 0.5f);
}

TEST(CurvedAdsr, CurvesShapeTheSegmentMidpoint) {
  struct Case {
    float curve;
    float midpoint;
  };
  // Level at half the attack: 0.5 ^ 2^(2.5 c).
  const Case cases[] = {{-1.0f, 0.8847f}, {0.0f, 0.5f}, {1.0f, 0.01977f}, {4.0f, 0.01977f}};
  // A curve of 4 gives the same midpoint as 1, so curves beyond 1 act as 1; a curve of -1 bows the
  // rise above the straight line, to 0.5 ^ 2^-2.5, about 0.8847.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    EnvelopeParams p = Straight(0.1f, 0.1f, 1.0f, 0.1f);
    p.attack_curve = c.curve;
    CurvedAdsr env = Make(1000.0, p);
    env.NoteOn();
    for (int n = 1; n <= 50; ++n) env.Next();
    EXPECT_NEAR(env.level, c.midpoint, 1e-4f);
  }
}

TEST(CurvedAdsr, ZeroTimesLastOneSample) {
  // With every time zero, each stage still takes one sample: the first step gives 1, the second
  // the sustain, and one step of release gives 0.
  CurvedAdsr env = Make(48000.0, Straight(0.0f, 0.0f, 0.3f, 0.0f));
  env.NoteOn();
  EXPECT_EQ(env.Next(), 1.0f);
  EXPECT_EQ(env.stage, Stage::Decay);
  EXPECT_EQ(env.Next(), 0.3f);
  EXPECT_EQ(env.stage, Stage::Sustain);
  env.NoteOff();
  EXPECT_EQ(env.Next(), 0.0f);
  EXPECT_EQ(env.stage, Stage::Idle);
}

TEST(CurvedAdsr, RetriggerDuringReleaseRisesFromTheCurrentLevelOverTheFullAttack) {
  CurvedAdsr env = Make(1000.0, Straight(0.0f, 0.0f, 1.0f, 0.1f));
  env.NoteOn();
  env.Next();
  env.Next();
  env.NoteOff();
  // Zero attack and decay reach the sustain of 1 in two steps; 40 of the 100 release samples then
  // take the level down linearly from 1 to 0.6.
  for (int n = 0; n < 40; ++n) env.Next();
  ASSERT_NEAR(env.level, 0.6f, 1e-6f);
  EnvelopeParams p = Straight(0.02f, 0.0f, 1.0f, 0.1f);
  env.SetParameters(p);
  // The 20 ms attack set during the release applies to this new stage: it starts from 0.6 rather
  // than 0 and still lasts all 20 samples, so each step rises by 0.02.
  env.NoteOn();
  EXPECT_NEAR(env.Next(), 0.62f, 1e-6f);  // 0.6 + 0.4 / 20
  for (int n = 2; n < 20; ++n) ASSERT_LT(env.Next(), 1.0f);
  EXPECT_EQ(env.Next(), 1.0f);
}

TEST(CurvedAdsr, SustainOutsideZeroToOneEndsTheDecayAtTheLimit) {
  for (const float sustain : {1.7f, -0.4f}) {
    SCOPED_TRACE(sustain);
    // At 1000 Hz the attack lasts one sample and the decay ten, so 20 steps reach the sustain
    // stage, where the level rests at 1 or 0 rather than the asked 1.7 or -0.4.
    CurvedAdsr env = Make(1000.0, Straight(0.001f, 0.01f, sustain, 0.01f));
    env.NoteOn();
    for (int n = 0; n < 20; ++n) env.Next();
    EXPECT_EQ(env.stage, Stage::Sustain);
    EXPECT_EQ(env.level, sustain > 1.0f ? 1.0f : 0.0f);
  }
}

TEST(CurvedAdsr, NewParametersWaitForTheNextStage) {
  CurvedAdsr env = Make(1000.0, Straight(0.1f, 0.0f, 0.5f, 0.1f));
  env.NoteOn();
  for (int n = 0; n < 10; ++n) env.Next();
  env.SetParameters(Straight(0.0f, 0.0f, 0.8f, 0.1f));
  EXPECT_EQ(env.length, 100u);  // the running attack keeps its length
  // The attack still ends at sample 100 on its old length, and the zero decay then reaches the new
  // sustain 0.8 in one step.
  for (int n = 10; n < 100; ++n) env.Next();
  EXPECT_EQ(env.stage, Stage::Decay);
  EXPECT_EQ(env.Next(), 0.8f);
}

TEST(CurvedAdsr, NoteOffWhileIdleDoesNothing) {
  CurvedAdsr env = Make(48000.0, Straight(0.01f, 0.01f, 0.5f, 0.01f));
  env.NoteOff();
  EXPECT_FALSE(env.Active());
  EXPECT_EQ(env.Next(), 0.0f);
}

TEST(CurvedAdsr, NonFiniteSettingsStayFiniteAndEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN times and sustain with infinite curves; DurationSamples turns NaN into one sample and
  // infinity into a finite count of at least one.
  CurvedAdsr env = Make(48000.0, {nan, nan, nan, nan, nan, inf, -inf});
  EXPECT_EQ(env.DurationSamples(nan), 1u);
  EXPECT_GE(env.DurationSamples(inf), 1u);
  env.NoteOn();
  for (int n = 0; n < 10; ++n) ASSERT_TRUE(std::isfinite(env.Next()));
  env.NoteOff();
  for (int n = 0; n < 10; ++n) ASSERT_TRUE(std::isfinite(env.Next()));
  EXPECT_FALSE(env.Active());
}

// A run of values must be the values of single steps, bit for bit, whatever the run lengths and
// wherever a stage ends inside a run.
TEST(CurvedAdsr, RunsGiveExactlyTheValuesOfSingleSteps) {
  struct Case {
    const char* name;
    EnvelopeParams params;
  };
  // At 48 kHz these times last tens of samples (0.0004 s is 19.2, so 19), so stages end inside
  // runs of 3, 7, 16 and 20 as well as on their edges.
  const Case cases[] = {
      {"curved", {0.0004f, 0.0009f, 0.4f, 0.0007f, -0.35f, -0.55f, 0.8f}},
      {"straight", Straight(0.0003f, 0.0002f, 0.6f, 0.0005f)},
      {"zero times", Straight(0.0f, 0.0f, 0.3f, 0.0f)},
      {"sustain above one", {0.0002f, 0.0004f, 1.7f, 0.0003f, 1.0f, -1.0f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs of 20 cross a whole vector of positions and leave a part of one.
    for (const bool approximate : {false, true}) {
      for (const std::size_t run :
           {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{16}, std::size_t{20}}) {
        SCOPED_TRACE(run);
        SCOPED_TRACE(approximate);
        CurvedAdsr single = Make(48000.0, c.params);
        CurvedAdsr runs = Make(48000.0, c.params);
        single.approximate_curve = approximate;
        runs.approximate_curve = approximate;
        single.NoteOn();
        runs.NoteOn();
        std::size_t steps = 0;
        // Held for 100 steps, released, and retriggered during the release.
        const auto play = [&](std::size_t until) {
          while (steps < until) {
            const std::size_t n = std::min(run, until - steps);
            float values[20];
            bool active[20];
            runs.NextRun(values, active, n);
            for (std::size_t i = 0; i < n; ++i) {
              ASSERT_EQ(values[i], single.Next()) << "step " << steps + i;
              ASSERT_EQ(active[i], single.Active()) << "step " << steps + i;
            }
            // After each run the level and stage must match too, so the next run or a NoteOff
            // starts from the same state.
            ASSERT_EQ(runs.level, single.level);
            ASSERT_EQ(runs.stage, single.stage);
            steps += n;
          }
        };
        play(100);
        single.NoteOff();
        runs.NoteOff();
        // Fifteen steps of release, then a retrigger mid-release at step 115, a new release at 140
        // and 60 more steps to finish it.
        play(115);
        single.NoteOn();
        runs.NoteOn();
        play(140);
        single.NoteOff();
        runs.NoteOff();
        play(200);
        // The longest release here is 0.0007 s, about 34 samples, so 60 steps end every case.
        EXPECT_FALSE(runs.Active());
      }
    }
  }
}

// Past 2^24 samples into a segment the positions are converted one by one; a run that crosses
// that count still gives the values of single steps.
TEST(CurvedAdsr, RunsGiveTheValuesOfSingleStepsDeepIntoALongSegment) {
  for (const bool approximate : {false, true}) {
    SCOPED_TRACE(approximate);
    const EnvelopeParams params = {0.001f, 400.0f, 0.2f, 0.1f, 0.0f, -0.55f, 0.0f};
    CurvedAdsr single = Make(48000.0, params);
    single.approximate_curve = approximate;
    single.level = 1.0f;  // as at the end of the attack
    single.Enter(Stage::Decay);
    // 400 s at 48 kHz is 19,200,000 samples, well beyond 2^24 = 16,777,216.
    ASSERT_GT(single.length, (std::uint64_t{1} << 24) + 100);
    // Starting 37 samples short of 2^24, the third run of 16 crosses that count after its fifth
    // sample.
    single.elapsed = (std::uint64_t{1} << 24) - 37;
    CurvedAdsr runs = single;
    for (int block = 0; block < 10; ++block) {
      float values[16];
      runs.NextRun(values, nullptr, 16);
      for (int i = 0; i < 16; ++i) ASSERT_EQ(values[i], single.Next()) << block << " " << i;
    }
    EXPECT_EQ(runs.elapsed, single.elapsed);
    // 160 samples later the level is still well inside the decay, between the peak 1 and the
    // sustain 0.2.
    EXPECT_LT(runs.level, 1.0f);
    EXPECT_GT(runs.level, 0.2f);
  }
}

// The approximate power stays within two float steps at full scale of the exact one, over every
// curve and over segments from a few samples to minutes, and reaches 1 exactly at the end.
TEST(CurvePower, StaysWithinTwoFloatStepsOfTheExactPower) {
  for (const float curve : {-1.0f, -0.55f, -0.35f, -0.1f, 0.2f, 0.45f, 0.8f, 1.0f}) {
    SCOPED_TRACE(curve);
    const float exponent = std::exp2(2.5f * curve);
    for (const int length : {3, 480, 134400, 20000000}) {
      SCOPED_TRACE(length);
      const int stride = std::max(1, length / 100000);
      double worst = 0.0;
      for (int k = 1; k < length; k += stride) {
        const float x = static_cast<float>(k) / static_cast<float>(length);
        const double exact = std::pow(static_cast<double>(x), static_cast<double>(exponent));
        worst = std::max(worst, std::fabs(static_cast<double>(CurvePower(x, exponent)) - exact));
      }
      // Two float steps at 1 are 2 × 2^-23, about 2.38e-7, just below this bound.
      EXPECT_LT(worst, 2.5e-7);
    }
    EXPECT_EQ(CurvePower(1.0f, exponent), 1.0f);
  }
  // A power below 1e-37 is 0, not a wrapped exponent.
  EXPECT_EQ(CurvePower(1.0e-15f, 8.0f), 0.0f);
  // 1e-15 ^ 0.5 is about 3.2e-8, well inside the float range, so it must stay positive rather than
  // be cut to 0.
  EXPECT_GT(CurvePower(1.0e-15f, 0.5f), 0.0f);
}

// An approximate curve follows the exact one through a whole note, stage by stage.
TEST(CurvedAdsr, ApproximateCurveFollowsTheExactOne) {
  // At 96 kHz the attack is 960 samples, the decay 19200 and the release 14400; 2000 blocks of 16
  // cover attack, decay and some sustain, and 2000 more finish the release.
  const EnvelopeParams params = {0.01f, 0.2f, 0.4f, 0.15f, -0.35f, 0.6f, -1.0f};
  CurvedAdsr exact = Make(96000.0, params);
  CurvedAdsr approximate = Make(96000.0, params);
  approximate.approximate_curve = true;
  exact.NoteOn();
  approximate.NoteOn();
  double worst = 0.0;
  bool curved = false;
  float values[16];
  float references[16];
  for (int block = 0; block < 4000; ++block) {
    if (block == 2000) {
      exact.NoteOff();
      approximate.NoteOff();
    }
    exact.NextRun(references, nullptr, 16);
    approximate.NextRun(values, nullptr, 16);
    for (int i = 0; i < 16; ++i) {
      worst = std::max(worst, static_cast<double>(std::fabs(values[i] - references[i])));
      curved = curved || values[i] != references[i];
    }
    ASSERT_EQ(approximate.stage, exact.stage);
  }
  EXPECT_LT(worst, 2.5e-7);
  EXPECT_TRUE(curved);  // the approximate path did run
  EXPECT_FALSE(approximate.Active());
}

}  // namespace
}  // namespace vantorel::dsp
