#include "dsp/voice_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vantorel::dsp {
namespace {

TEST(VoiceMath, SineOfCyclesMatchesTheLibrarySine) {
  double worst = 0.0;
  double worst_period = 0.0;
  for (int i = -20000; i <= 20000; ++i) {
    const double phase = i * 0.0000731;  // within one cycle of 0, off any grid
    worst = std::max(worst, std::fabs(SineOfCycles(phase) - std::sin(6.283185307179586 * phase)));
    worst_period =
        std::max(worst_period, std::fabs(SineOfCycles(phase + 7.0) - SineOfCycles(phase)));
  }
  EXPECT_LT(worst, 2e-15);
  EXPECT_LT(worst_period, 1e-14);
  EXPECT_EQ(SineOfCycles(0.0), 0.0);
  EXPECT_NEAR(SineOfCycles(0.25), 1.0, 1e-16);
  EXPECT_NEAR(SineOfCycles(0.75), -1.0, 1e-16);
}

// The float sine of the FM operators: a phase folded in double, the quarter wave in float, and
// every lane exactly its scalar twin.
TEST(VoiceMath, FloatSineOfFoldedCyclesStaysWithinTwoTenMillionths) {
  constexpr std::size_t kLanes = DoubleLanes::size();
  double worst = 0.0;
  for (int i = -30000; i <= 30000; i += static_cast<int>(kLanes)) {
    double cycles[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) cycles[l] = (i + static_cast<int>(l)) * 0.0001373;
    float folded[kLanes];
    FoldedQuarterCycles(DoubleLanes(cycles, std::experimental::element_aligned), folded);
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float q = FoldedQuarterCycles(cycles[l]);
      ASSERT_EQ(folded[l], q);
      ASSERT_LE(std::fabs(q), 0.25f);
      const float s = FloatSineOfQuarterCycle(q);
      ASSERT_EQ(FloatSineOfQuarterCycle(FloatLanes(q))[0], s);
      worst = std::max(worst, std::fabs(s - std::sin(6.283185307179586 * cycles[l])));
    }
  }
  EXPECT_LT(worst, 2e-7);
  // Near a zero of the sine the fold keeps the small value instead of rounding it to 0 (to the
  // precision the double phase itself has there).
  const struct {
    double cycles;
    double sine;
  } zeros[] = {{1e-12, 6.283185307179586e-12},
               {0.5 + 1e-12, -6.283185307179586e-12},
               {-3.5 - 2e-13, 1.2566370614359172e-12},
               {0.0, 0.0}};
  for (const auto& z : zeros) {
    const float s = FloatSineOfQuarterCycle(FoldedQuarterCycles(z.cycles));
    EXPECT_NEAR(s, z.sine, 1e-2 * std::fabs(z.sine)) << z.cycles;
    EXPECT_EQ(s == 0.0f, z.sine == 0.0);
  }
}

// The fold by the parity of the nearest half cycle lands on the same quarter-wave value as
// folding by compare: q = x within a quarter cycle of the nearest whole cycle, else the half
// cycle (signed as x) minus x. Only the sign of a zero may differ.
TEST(VoiceMath, FoldedQuarterCyclesEqualsFoldingByCompare) {
  const auto by_compare = [](double cycles) {
    const double x = cycles - std::nearbyint(cycles);  // -0.5..0.5, halves to even
    return static_cast<float>(std::fabs(x) > 0.25 ? std::copysign(0.5, x) - x : x);
  };
  std::vector<double> cycles;
  // Quarter and half cycles and their neighbours, where the two folds switch sides.
  for (int i = -40; i <= 40; ++i) {
    const double at = i * 0.25;
    cycles.push_back(at);
    cycles.push_back(std::nextafter(at, -100.0));
    cycles.push_back(std::nextafter(at, 100.0));
  }
  for (int i = 0; i < 20000; ++i) cycles.push_back((i - 10000) * 0.0007919 + 1e-9 * i);
  for (const double tiny : {1e-300, -1e-300, 4.9e-324, 1e-20, -3e-17}) cycles.push_back(tiny);
  constexpr std::size_t kLanes = DoubleLanes::size();
  while (cycles.size() % kLanes != 0) cycles.push_back(0.125);
  for (std::size_t i = 0; i < cycles.size(); i += kLanes) {
    float folded[kLanes];
    FoldedQuarterCycles(DoubleLanes(cycles.data() + i, std::experimental::element_aligned), folded);
    for (std::size_t l = 0; l < kLanes; ++l) {
      const double c = cycles[i + l];
      const float expected = by_compare(c);
      const float q = FoldedQuarterCycles(c);
      ASSERT_EQ(q, expected) << c;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(folded[l]), std::bit_cast<std::uint32_t>(q)) << c;
      if (expected != 0.0f) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(q), std::bit_cast<std::uint32_t>(expected)) << c;
      }
    }
  }
}

TEST(VoiceMath, UnitPhaseShortcutsAgreeWithTheGeneralForms) {
  for (int i = 0; i < 1000; ++i) {
    const double phase = i * 0.000999;
    const double increment = 0.4749 * (i % 7) / 6.0;
    EXPECT_EQ(SineOfUnitPhase(phase), SineOfCycles(phase));
    EXPECT_EQ(AdvanceUnitPhase(phase, increment), WrapPhase(phase + increment));
  }
}

TEST(VoiceMath, AdvancedWrappedPhaseMatchesWrappingEveryStep) {
  const float below_one = std::nextafter(1.0f, 0.0f);
  const struct {
    float phase;
    float increment;
  } cases[] = {{0.0f, 0.0f},
               {0.3f, 1.0e-4f},
               {below_one, 1.0e-7f},
               {below_one, below_one},
               {0.5f, 0.5f},
               {0.999f, 0.37f},
               {1.0e-30f, 3.0e-8f},
               // Outside [0, 1): the general wrap.
               {1.0f, 0.25f},
               {-0.25f, 0.1f},
               {0.2f, 1.5f},
               {0.2f, -0.01f},
               {std::numeric_limits<float>::quiet_NaN(), 0.1f},
               {0.2f, std::numeric_limits<float>::infinity()}};
  for (const auto& c : cases) {
    for (std::size_t steps : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{4000}}) {
      float expected = c.phase;
      for (std::size_t r = 0; r < steps; ++r) expected = WrapPhase(expected + c.increment);
      std::array<float, 1> phases = {c.phase};
      const float increments[1] = {c.increment};
      AdvanceWrappedPhases(phases, increments, steps);
      const float got = phases[0];
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << c.phase << " + " << c.increment << " x" << steps;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
            << c.phase << " + " << c.increment << " x" << steps;
      }
    }
  }
}

TEST(VoiceMath, PhasesAdvancedSideBySideMatchEachAdvancedAlone) {
  const float below_one = std::nextafter(1.0f, 0.0f);
  const struct {
    std::array<float, 2> phases;
    float increments[2];
  } cases[] = {{{0.0f, 0.5f}, {1.0e-4f, 3.0e-3f}},
               {{below_one, 0.25f}, {below_one, 0.0f}},
               // One phase or increment outside [0, 1) sends both through the general wrap.
               {{0.3f, 1.0f}, {0.01f, 0.02f}},
               {{0.3f, 0.4f}, {0.01f, -0.02f}},
               {{std::numeric_limits<float>::quiet_NaN(), 0.4f}, {0.01f, 0.02f}}};
  for (const auto& c : cases) {
    for (std::size_t steps : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{3000}}) {
      std::array<float, 2> got = c.phases;
      AdvanceWrappedPhases(got, c.increments, steps);
      for (std::size_t i = 0; i < 2; ++i) {
        float expected = c.phases[i];
        for (std::size_t r = 0; r < steps; ++r) expected = WrapPhase(expected + c.increments[i]);
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(got[i])) << i << " x" << steps;
        } else {
          EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(expected))
              << c.phases[i] << " + " << c.increments[i] << " x" << steps;
        }
      }
    }
  }
}

TEST(VoiceMath, SineOfUnitPhaseInLanesGivesTheScalarValues) {
  namespace stdx = std::experimental;
  // Quarter and half cycles (where the fold changes side), a hair either side of them, and a
  // spread of ordinary phases.
  std::vector<double> phases = {0.0,
                                0.25,
                                0.5,
                                0.75,
                                1.0 - 1e-16,
                                std::nextafter(0.25, 0.0),
                                std::nextafter(0.25, 1.0),
                                std::nextafter(0.5, 0.0),
                                std::nextafter(0.5, 1.0),
                                std::nextafter(0.75, 1.0)};
  for (int i = 0; i < 999; ++i) phases.push_back(i * 0.0010007);
  if (phases.size() % DoubleLanes::size() != 0) phases.push_back(0.125);
  for (std::size_t i = 0; i < phases.size(); i += DoubleLanes::size()) {
    const DoubleLanes lanes =
        SineOfUnitPhase(DoubleLanes(phases.data() + i, stdx::element_aligned));
    for (std::size_t l = 0; l < DoubleLanes::size(); ++l) {
      const double scalar = SineOfUnitPhase(phases[i + l]);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(lanes[l])),
                std::bit_cast<std::uint64_t>(scalar))
          << phases[i + l];
    }
  }
}

TEST(VoiceMath, TanhIsAsExactAsTheFloatLibrary) {
  for (float x : {1e-30f, 1e-8f, 0.0009f, 0.0011f, 0.1f, 0.5f, 1.0f, 3.0f, 9.0f, 30.0f, 1e30f}) {
    SCOPED_TRACE(x);
    const double exact = std::tanh(static_cast<double>(x));
    EXPECT_NEAR(Tanh(x), exact, std::fabs(exact) * 1.2e-7);
    EXPECT_EQ(Tanh(-x), -Tanh(x));
  }
  EXPECT_TRUE(std::isnan(Tanh(std::numeric_limits<float>::quiet_NaN())));
}

// The saturations' shaper: the norm folded into the coefficients instead of a second division.
// Across the whole input range, at every drive the saturations use, it stays within 4e-7 of the
// exact tanh(d x) / tanh(d), and a lane gives exactly the scalar value.
TEST(VoiceMath, NormalisedTanhTermsGiveTheDrivenTanhOverItsNorm) {
  for (float drive : {1.0f, 1.5f, 3.0f, 4.3f, 6.0f, 8.7f, 11.0f}) {
    SCOPED_TRACE(drive);
    const float norm = Tanh(drive);
    float terms[11];
    NormalisedTanhTerms(norm, terms);
    double worst = 0.0;
    for (int i = -150000; i <= 150000; ++i) {
      const float x = static_cast<float>(i) * 1.0e-5f;
      const float driven = drive * x;
      const float shaped = RationalTanh(driven, terms);
      const double exact = std::tanh(static_cast<double>(driven)) / std::tanh(double{drive});
      worst = std::max(worst, std::fabs(shaped - exact));
      const float clamped = std::clamp(driven, -7.99881172180175781f, 7.99881172180175781f);
      ASSERT_EQ(TanhRatio(FloatLanes(clamped), terms)[0], shaped) << x;
    }
    EXPECT_LT(worst, 4e-7);
    EXPECT_EQ(RationalTanh(-30.0f, terms), -RationalTanh(30.0f, terms));
  }
}

TEST(VoiceMath, ExpSmallMatchesTheLibraryToTheLastBits) {
  for (int i = -4000; i <= 4000; ++i) {
    const double y = i * 0.0100003;  // -40..40, off any grid
    const double exact = std::exp(y);
    ASSERT_NEAR(ExpSmall(y), exact, exact * 4.5e-16) << y;
  }
  EXPECT_EQ(ExpSmall(0.0), 1.0);
}

TEST(VoiceMath, CosineOfUnitPhaseIsTheSineAQuarterOn) {
  for (int i = 0; i < 1000; ++i) {
    const double phase = i * 0.000999;
    EXPECT_NEAR(CosineOfUnitPhase(phase), std::cos(6.283185307179586 * phase), 3e-15);
  }
}

TEST(VoiceMath, Exp2CacheRepeatsTheLibraryValue) {
  Exp2Cache cache;
  for (float x : {0.0f, 0.0f, 1.5f, 1.5f, -3.25f, 0.0f}) EXPECT_EQ(cache(x), std::exp2(x));
  EXPECT_TRUE(std::isnan(cache(std::numeric_limits<float>::quiet_NaN())));
}

TEST(VoiceMath, ClampFiniteReplacesNaN) {
  EXPECT_EQ(ClampFinite(std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0f, 0.25f), 0.25f);
  EXPECT_EQ(ClampFinite(std::numeric_limits<float>::infinity(), -1.0f, 1.0f, 0.25f), 1.0f);
  EXPECT_EQ(ClampFinite(-3.0f, -1.0f, 1.0f, 0.25f), -1.0f);
}

TEST(VoiceMath, WrapPhaseKeepsPhasesInOneCycle) {
  EXPECT_EQ(WrapPhase(1.25), 0.25);
  EXPECT_EQ(WrapPhase(-0.25), 0.75);
  EXPECT_EQ(WrapPhase(-1e-20), 0.0) << "a tiny negative phase must not round up to 1";
  EXPECT_EQ(WrapPhase(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(WrapPhase(2.5f), 0.5f);
}

}  // namespace
}  // namespace vantorel::dsp
