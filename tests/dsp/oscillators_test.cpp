#include "dsp/oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/decimator.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kPi;

// Amplitude of the component at `hz` in a signal that holds a whole number of its periods.
double Amplitude(const std::vector<float>& x, double hz, double rate) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double angle = 2.0 * kPi * hz * static_cast<double>(n) / rate;
    re += x[n] * std::cos(angle);
    im += x[n] * std::sin(angle);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

enum class Shape { Saw, Square };

// Renders at 2x oversampling and decimates to the base rate as a voice does.
std::vector<float> RenderAt2x(Shape shape, double hz, double base_rate, std::size_t count) {
  BandlimitedOscillator osc;
  osc.Prepare(2.0 * base_rate);
  osc.Reset(0.0);
  osc.SetFrequency(hz);
  osc.SetPulseWidth(0.5f);
  FrameDecimator<2> decimator;
  decimator.Prepare(2);
  const std::size_t settle = 64;
  std::vector<float> out;
  for (std::size_t n = 0; n < count + settle; ++n) {
    float pair[2][2] = {};
    for (int sub = 0; sub < 2; ++sub) {
      pair[0][sub] = shape == Shape::Saw ? osc.Saw() : osc.Pulse();
      osc.Advance();
    }
    decimator.Reserve(2);
    decimator.PushRun(pair, 2);
    FrameDecimator<2>::Lanes lanes[2];
    decimator.Output(lanes, 2);
    decimator.Advance(1);
    if (n >= settle) out.push_back(lanes[0][0]);
  }
  return out;
}

TEST(BandlimitedOscillator, SawAt440HzHasItsFundamentalThereAndAliasesBelowMinus65Db) {
  constexpr double kRate = 48000.0;
  // 440 Hz and every alias of it lie on multiples of 40 Hz; 4800 samples hold 4 whole periods.
  const std::vector<float> x = RenderAt2x(Shape::Saw, 440.0, kRate, 4800);
  const double fundamental = Amplitude(x, 440.0, kRate);
  EXPECT_NEAR(fundamental, 2.0 / kPi, 0.02);  // a saw's first harmonic: 2 / pi
  double worst_alias = 0.0;
  for (int bin = 1; bin * 40.0 < 20000.0; ++bin) {
    const double hz = bin * 40.0;
    const double a = Amplitude(x, hz, kRate);
    if (bin % 11 == 0) {
      // A harmonic: the saw's spectrum falls as 1/k (within 5 % up to 10 kHz; above, the step
      // correction and the decimator roll it off gently).
      const double k = hz / 440.0;
      if (hz < 10000.0) {
        EXPECT_NEAR(a * k / fundamental, 1.0, 0.05) << hz;
      }
    } else {
      worst_alias = std::max(worst_alias, a);
    }
    EXPECT_LE(a, fundamental * 1.0001) << hz;
  }
  EXPECT_LT(Db(worst_alias / fundamental), -65.0);
}

TEST(BandlimitedOscillator, SquareAtHalfWidthHasOnlyOddHarmonics) {
  const std::vector<float> x = RenderAt2x(Shape::Square, 440.0, 48000.0, 4800);
  const double fundamental = Amplitude(x, 440.0, 48000.0);
  EXPECT_NEAR(fundamental, 4.0 / kPi, 0.03);
  EXPECT_NEAR(Amplitude(x, 1320.0, 48000.0) / fundamental, 1.0 / 3.0, 0.02);
  EXPECT_LT(Db(Amplitude(x, 880.0, 48000.0) / fundamental), -60.0);
  EXPECT_LT(Db(Amplitude(x, 1760.0, 48000.0) / fundamental), -60.0);
}

TEST(BandlimitedOscillator, SineIsAPureToneAtTheSetFrequency) {
  BandlimitedOscillator osc;
  osc.Prepare(48000.0);
  osc.Reset(0.25);
  osc.SetFrequency(1000.0);
  std::vector<float> x;
  for (int n = 0; n < 4800; ++n) {
    x.push_back(osc.Sine());
    osc.Advance();
  }
  EXPECT_FLOAT_EQ(x[0], 1.0f);  // starts at the given phase
  EXPECT_NEAR(Amplitude(x, 1000.0, 48000.0), 1.0, 1e-4);
  EXPECT_LT(Amplitude(x, 2000.0, 48000.0), 1e-4);
}

TEST(BandlimitedOscillator, SineAndPhaseFollowTheLibraryThroughManyCycles) {
  BandlimitedOscillator osc;
  osc.Prepare(96000.0);
  osc.Reset(0.1);
  osc.SetFrequency(4567.89);
  double phase = 0.1;
  for (int n = 0; n < 20000; ++n) {
    ASSERT_NEAR(osc.Sine(), std::sin(6.283185307179586 * osc.phase), 1.2e-7) << n;
    osc.Advance();
    phase += osc.increment;
    phase -= std::floor(phase);
    ASSERT_EQ(osc.phase, phase) << n;
  }
}

TEST(BandlimitedOscillator, FrequencyAndPulseWidthAreHeldInRange) {
  BandlimitedOscillator osc;
  osc.Prepare(48000.0);
  osc.SetFrequency(40000.0);
  EXPECT_DOUBLE_EQ(osc.increment, 0.49);
  osc.SetFrequency(-100.0);
  EXPECT_DOUBLE_EQ(osc.increment, 0.0);
  osc.SetFrequency(std::nan(""));
  EXPECT_DOUBLE_EQ(osc.increment, 0.0);
  osc.SetPulseWidth(0.01f);
  EXPECT_FLOAT_EQ(osc.pulse_width, 0.03f);
  osc.SetPulseWidth(1.5f);
  EXPECT_FLOAT_EQ(osc.pulse_width, 0.97f);
  osc.Prepare(0.0);
  EXPECT_DOUBLE_EQ(osc.sample_rate, 1.0);
  osc.Reset(-0.25);
  EXPECT_DOUBLE_EQ(osc.phase, 0.75);
  osc.Reset(-1e-20);  // would round up to exactly one cycle
  EXPECT_LT(osc.phase, 1.0);
}

TEST(BandlimitedOscillator, PolyBlepCorrectsOnlyNearTheStep) {
  EXPECT_FLOAT_EQ(BandlimitedOscillator::PolyBlep(0.0, 0.01), -1.0f);
  EXPECT_FLOAT_EQ(BandlimitedOscillator::PolyBlep(0.005, 0.01), -0.25f);
  EXPECT_FLOAT_EQ(BandlimitedOscillator::PolyBlep(0.995, 0.01), 0.25f);
  EXPECT_FLOAT_EQ(BandlimitedOscillator::PolyBlep(0.5, 0.01), 0.0f);
  EXPECT_FLOAT_EQ(BandlimitedOscillator::PolyBlep(0.0, 0.0), 0.0f);
}

struct TriangleRange {
  float lowest;
  float highest;
  double mean;
};

TriangleRange MeasureTriangle(float width, double hz, double rate, int skip, int count) {
  BandlimitedOscillator osc;
  osc.Prepare(rate);
  osc.Reset(0.0);
  osc.SetFrequency(hz);
  osc.SetPulseWidth(width);
  TriangleRange range{10.0f, -10.0f, 0.0};
  for (int n = 0; n < skip + count; ++n) {
    const float t = osc.Triangle(osc.Pulse());
    osc.Advance();
    if (n < skip) continue;
    range.lowest = std::min(range.lowest, t);
    range.highest = std::max(range.highest, t);
    range.mean += t;
  }
  range.mean /= count;
  return range;
}

TEST(BandlimitedOscillator, TriangleSpansMinusOneToOneFromItsFirstCycle) {
  // 96000 / 240 Hz: 400 samples per cycle; the first cycle already sits centred.
  const TriangleRange first = MeasureTriangle(0.5f, 240.0, 96000.0, 0, 400);
  EXPECT_NEAR(first.lowest, -1.0f, 0.02f);
  EXPECT_NEAR(first.highest, 1.0f, 0.02f);
  EXPECT_NEAR(first.mean, 0.0, 0.02);
}

TEST(BandlimitedOscillator, NarrowPulseIntegratesToAnUnclippedRamp) {
  // Width 0.25 gives a ramp of 8 w (1 - w) = 1.5 from peak to peak, centred on 0; it must not run
  // into the +-1.1 rails, even at a low pitch where the integrator sees long flat stretches.
  for (const double hz : {55.0, 440.0}) {
    SCOPED_TRACE(hz);
    const TriangleRange r = MeasureTriangle(0.25f, hz, 96000.0, 20000, 96000);
    EXPECT_NEAR(r.highest - r.lowest, 1.5f, 0.05f);
    EXPECT_GT(r.lowest, -1.0f);
    EXPECT_LT(r.highest, 1.0f);
    EXPECT_NEAR(r.mean, 0.0, 0.05);
  }
}

// Frequencies per sample for the run tests: a held pitch, or a sweep that runs into the top clamp
// and passes through a NaN and a negative frequency (both silence).
std::vector<double> Frequencies(bool sweep, std::size_t count) {
  std::vector<double> hz(count, 440.0);
  if (!sweep) return hz;
  for (std::size_t n = 0; n < count; ++n) hz[n] = 30.0 * std::pow(1.002, static_cast<double>(n));
  hz[count / 3] = std::nan("");
  hz[count / 2] = -200.0;
  return hz;
}

// Runs of `chunk` samples must give what the per-sample reads give, bit for bit, and leave the
// same phase, increment and integrator.
TEST(BandlimitedOscillator, MixRunsGiveThePerSampleReads) {
  struct Case {
    const char* name;
    BandlimitedOscillator::Mix mix;
    float width;
  };
  const Case cases[] = {
      {"mostly saw", {0.08f, 0.86f, 0.06f, 0.0f}, 0.5f},
      {"sine and triangle", {0.4f, 0.1f, 0.0f, 0.3f}, 0.5f},
      {"every shape, narrow pulse", {0.25f, 0.25f, 0.25f, 0.25f}, 0.23f},
      {"triangle alone", {0.0f, 0.0f, 0.0f, 1.0f}, 0.7f},
      {"nothing heard", {0.0f, 0.0f, 0.0f, 0.0f}, 0.5f},
  };
  constexpr std::size_t kCount = 5000;  // the sweep reaches the 0.49 clamp near the end
  for (const Case& c : cases) {
    for (const bool sweep : {false, true}) {
      const std::vector<double> hz = Frequencies(sweep, kCount);
      for (const std::size_t chunk :
           {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{37}}) {
        SCOPED_TRACE(std::string(c.name) + (sweep ? ", sweep" : ", held") + ", chunks of " +
                     std::to_string(chunk));
        BandlimitedOscillator run;
        run.Prepare(96000.0);
        run.Reset(0.3);
        run.SetPulseWidth(c.width);
        run.SetFrequency(hz[0]);
        BandlimitedOscillator plain = run;
        std::vector<float> out(kCount);
        for (std::size_t start = 0; start < kCount; start += chunk) {
          const std::size_t n = std::min(chunk, kCount - start);
          run.MixRun(c.mix, sweep ? hz.data() + start : nullptr, n, out.data() + start);
        }
        std::size_t mismatches = 0;
        for (std::size_t r = 0; r < kCount; ++r) {
          if (sweep) plain.SetFrequency(hz[r]);
          const float s = c.mix.sine != 0.0f ? c.mix.sine * plain.Sine() : 0.0f;
          const float w = c.mix.saw != 0.0f ? c.mix.saw * plain.Saw() : 0.0f;
          const float pulse = plain.Pulse();
          const float t = plain.Triangle(pulse);
          const float expected = s + w + c.mix.square * pulse + c.mix.triangle * t;
          plain.Advance();
          if (!(out[r] == expected) && mismatches++ < 5) {
            ADD_FAILURE() << "sample " << r << ": " << out[r] << " != " << expected;
          }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(run.phase, plain.phase);
        EXPECT_EQ(run.increment, plain.increment);
        EXPECT_EQ(run.integrator, plain.integrator);
      }
    }
  }
}

// At a held pitch the runs may take a block's phases without stepping them one by one; they must
// still land on every phase the per-sample steps give, bit for bit: across the binade edges (0.5,
// 0.25, ...), through the wrap, from phase 0, and with increments that fall exactly halfway between
// two representable steps (where rounding to even makes the steps alternate).
TEST(BandlimitedOscillator, HeldPitchRunsLandOnEveryPhaseOfTheSteps) {
  struct Case {
    const char* name;
    double phase;
    double increment;  // the oscillator runs at rate 1, so this is its frequency too
  };
  const Case cases[] = {
      {"upper half, halfway increment", 0.6, 0x1p-10 + 0x1p-54},
      {"second quarter, halfway increment", 0.3, 0x1p-10 + 0x1p-55},
      {"odd halfway increment", 0.75, 3 * 0x1p-54},
      {"across 0.5", 0.5 - 0.003, 0.001},
      {"up from a tiny phase", 1e-5, 0.001},
      {"from phase 0", 0.0, 0.0123},
      {"through the wrap", 0.999, 0.0007},
      {"stopped", 0.42, 0.0},
      {"highest pitch", 0.1, 0.49},
  };
  constexpr std::size_t kCount = 3000;
  const BandlimitedOscillator::Mix every_shape{0.25f, 0.25f, 0.25f, 0.25f};
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{16}, std::size_t{37}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      BandlimitedOscillator mixed;
      mixed.Prepare(1.0);
      mixed.Reset(c.phase);
      mixed.SetPulseWidth(0.5f);
      mixed.SetFrequency(c.increment);
      BandlimitedOscillator silent = mixed;
      BandlimitedOscillator plain = mixed;
      std::vector<float> out(kCount);
      std::vector<float> zeros(kCount);
      std::size_t mismatches = 0;
      for (std::size_t start = 0; start < kCount; start += chunk) {
        const std::size_t n = std::min(chunk, kCount - start);
        mixed.MixRun(every_shape, nullptr, n, out.data() + start);
        silent.ShapeRun(BandlimitedOscillator::Shape::Silent, nullptr, n, zeros.data() + start);
        for (std::size_t r = start; r < start + n; ++r) {
          const float s = 0.25f * plain.Sine();
          const float w = 0.25f * plain.Saw();
          const float pulse = plain.Pulse();
          const float expected = s + w + 0.25f * pulse + 0.25f * plain.Triangle(pulse);
          plain.Advance();
          if (!(out[r] == expected) && mismatches++ < 5) {
            ADD_FAILURE() << "sample " << r << ": " << out[r] << " != " << expected;
          }
        }
        if (mixed.phase != plain.phase || silent.phase != plain.phase) {
          ADD_FAILURE() << "after sample " << start + n << ": " << mixed.phase << ", "
                        << silent.phase << " != " << plain.phase;
          break;
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

// The oscillator keeps its phase and increment in 0..1, where a step takes at most one cycle off;
// a negative phase or an increment above 1 written into it still steps as Advance steps it.
TEST(BandlimitedOscillator, RunsStepAPhaseOutsideTheCycleAsAdvanceDoes) {
  struct Case {
    const char* name;
    double phase;
    double increment;
  };
  const Case cases[] = {
      {"negative phase", -0.25, 0.01},
      {"increment above 1", 0.3, 1.25},
  };
  constexpr std::size_t kCount = 64;
  const BandlimitedOscillator::Mix every_shape{0.25f, 0.25f, 0.25f, 0.25f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandlimitedOscillator mixed;
    mixed.Prepare(1.0);
    mixed.phase = c.phase;
    mixed.increment = c.increment;
    BandlimitedOscillator silent = mixed;
    BandlimitedOscillator plain = mixed;
    std::vector<float> out(kCount);
    std::vector<float> zeros(kCount);
    for (std::size_t start = 0; start < kCount; start += 16) {
      mixed.MixRun(every_shape, nullptr, 16, out.data() + start);
      silent.ShapeRun(BandlimitedOscillator::Shape::Silent, nullptr, 16, zeros.data() + start);
      for (std::size_t r = start; r < start + 16; ++r) {
        const float s = 0.25f * plain.Sine();
        const float w = 0.25f * plain.Saw();
        const float pulse = plain.Pulse();
        const float expected = s + w + 0.25f * pulse + 0.25f * plain.Triangle(pulse);
        plain.Advance();
        EXPECT_EQ(out[r], expected) << "sample " << r;
      }
      EXPECT_EQ(mixed.phase, plain.phase);
      EXPECT_EQ(silent.phase, plain.phase);
    }
  }
}

// A stopped oscillator's triangle leaks away and is then held at exactly 0 rather than decaying
// through the subnormals; runs must do so on the same sample as the per-sample reads.
TEST(BandlimitedOscillator, StoppedTriangleFallsToExactlyZeroInRunsAsInReads) {
  constexpr std::size_t kCount = 100000;  // 0.2 x 0.9995^n passes 1e-20 near n = 84000
  const BandlimitedOscillator::Mix triangle_alone{0.0f, 0.0f, 0.0f, 1.0f};
  for (const std::size_t chunk : {std::size_t{16}, std::size_t{37}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    BandlimitedOscillator run;
    run.Prepare(96000.0);
    run.Reset(0.3);
    run.SetPulseWidth(0.5f);
    run.SetFrequency(0.0);
    BandlimitedOscillator plain = run;
    std::vector<float> out(kCount);
    for (std::size_t start = 0; start < kCount; start += chunk) {
      run.MixRun(triangle_alone, nullptr, std::min(chunk, kCount - start), out.data() + start);
    }
    std::size_t mismatches = 0;
    std::size_t first_zero = kCount;
    for (std::size_t r = 0; r < kCount; ++r) {
      const float expected = plain.Triangle(plain.Pulse());
      plain.Advance();
      if (!(out[r] == expected) && mismatches++ < 5) {
        ADD_FAILURE() << "sample " << r << ": " << out[r] << " != " << expected;
      }
      if (out[r] == 0.0f && first_zero == kCount) first_zero = r;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(out[0], 0.1f);
    EXPECT_GT(first_zero, 80000u);
    EXPECT_LT(first_zero, 90000u);
    EXPECT_EQ(out[kCount - 1], 0.0f);
    EXPECT_EQ(run.integrator, 0.0f);
    EXPECT_EQ(plain.integrator, 0.0f);
  }
}

TEST(BandlimitedOscillator, ShapeRunsGiveThePerSampleReads) {
  using Shape = BandlimitedOscillator::Shape;
  const Shape shapes[] = {Shape::Saw, Shape::Pulse, Shape::Triangle, Shape::Sine, Shape::Silent};
  constexpr std::size_t kCount = 5000;
  for (const Shape shape : shapes) {
    for (const bool sweep : {false, true}) {
      const std::vector<double> hz = Frequencies(sweep, kCount);
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{16}, std::size_t{37}}) {
        SCOPED_TRACE("shape " + std::to_string(static_cast<int>(shape)) +
                     (sweep ? ", sweep" : ", held") + ", chunks of " + std::to_string(chunk));
        BandlimitedOscillator run;
        run.Prepare(96000.0);
        run.Reset(0.8);
        run.SetPulseWidth(0.35f);
        run.SetFrequency(hz[0]);
        BandlimitedOscillator plain = run;
        std::vector<float> out(kCount);
        for (std::size_t start = 0; start < kCount; start += chunk) {
          const std::size_t n = std::min(chunk, kCount - start);
          run.ShapeRun(shape, sweep ? hz.data() + start : nullptr, n, out.data() + start);
        }
        std::size_t mismatches = 0;
        for (std::size_t r = 0; r < kCount; ++r) {
          if (sweep) plain.SetFrequency(hz[r]);
          float expected = 0.0f;
          switch (shape) {
            case Shape::Saw:
              expected = plain.Saw();
              break;
            case Shape::Pulse:
              expected = plain.Pulse();
              break;
            case Shape::Triangle:
              expected = plain.Triangle();
              break;
            case Shape::Sine:
              expected = plain.Sine();
              break;
            case Shape::Silent:
              break;
          }
          plain.Advance();
          if (!(out[r] == expected) && mismatches++ < 5) {
            ADD_FAILURE() << "sample " << r << ": " << out[r] << " != " << expected;
          }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(run.phase, plain.phase);
        EXPECT_EQ(run.integrator, plain.integrator);
        EXPECT_EQ(run.integrator_primed, plain.integrator_primed);
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::dsp
