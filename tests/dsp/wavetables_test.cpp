#include "dsp/wavetables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::dsp {
namespace {

constexpr double kPi = 3.14159265358979323846;
using Bank = WavetableBank;

// Amplitude of harmonic k in one stored cycle.
double Harmonic(const float* cycle, int k) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t n = 0; n < Bank::kCycle; ++n) {
    const double angle = 2.0 * kPi * k * static_cast<double>(n) / Bank::kCycle;
    re += cycle[n] * std::cos(angle);
    im += cycle[n] * std::sin(angle);
  }
  return 2.0 * std::hypot(re, im) / Bank::kCycle;
}

TEST(WavetableTableName, NamesTheTablesInOrderAndClampsToTheLast) {
  const char* names[] = {"Basic", "Hollow", "Vocal", "Metallic", "Folded", "Bell",
                         "Glass", "Reed",   "Brass", "Organ",    "Sync",   "Digital"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(i)), names[i]);
  }
  EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(12)), "Digital");
  EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(200)), "Digital");
}

TEST(WavetableBank, BasicMorphsFromAPureSineToABandLimitedSaw) {
  const Bank& bank = Bank::Shared();
  const float* sine = bank.Level(0, 0, 0);
  for (std::size_t n = 0; n < Bank::kCycle; n += 7) {
    ASSERT_NEAR(sine[n], 0.9 * std::sin(2.0 * kPi * n / Bank::kCycle), 1e-6) << n;
  }
  const float* saw = bank.Level(0, 16, 0);
  float peak = 0.0f;
  for (std::size_t n = 0; n < Bank::kCycle; ++n) peak = std::max(peak, std::fabs(saw[n]));
  EXPECT_NEAR(peak, 0.9f, 1e-6f);
  const double first = Harmonic(saw, 1);
  for (const int k : {2, 3, 10, 128}) EXPECT_NEAR(Harmonic(saw, k) * k / first, 1.0, 1e-4) << k;
  EXPECT_LT(Harmonic(saw, 129), 1e-6);
}

TEST(WavetableBank, EachLevelHoldsOnlyItsHarmonics) {
  const Bank& bank = Bank::Shared();
  for (std::size_t level = 0; level < Bank::kLevels; ++level) {
    SCOPED_TRACE(level);
    const int top = 128 >> level;
    const float* cycle = bank.Level(0, 16, level);
    EXPECT_GT(Harmonic(cycle, top), 0.9 / 256);
    EXPECT_LT(Harmonic(cycle, top + 1), 1e-6);
  }
}

TEST(WavetableBank, NoFrameExceeds0Point9AndGuardsRepeatTheFirstSample) {
  const Bank& bank = Bank::Shared();
  for (std::size_t t = 0; t < Bank::kTables; ++t) {
    for (std::size_t f = 0; f < Bank::kFrames; ++f) {
      float peak = 0.0f;
      for (std::size_t l = 0; l < Bank::kLevels; ++l) {
        const float* cycle = bank.Level(t, f, l);
        ASSERT_EQ(cycle[Bank::kCycle], cycle[0]);
        for (std::size_t n = 0; n < Bank::kCycle; ++n) {
          ASSERT_TRUE(std::isfinite(cycle[n]));
          peak = std::max(peak, std::fabs(cycle[n]));
        }
      }
      EXPECT_LE(peak, 0.9f + 1e-6f) << t << "/" << f;
      EXPECT_GT(peak, 0.1f) << t << "/" << f;
    }
  }
}

TEST(WavetableBank, TablesDifferInCharacter) {
  const Bank& bank = Bank::Shared();
  // Hollow keeps even harmonics faint; Organ stresses the octaves 2, 4, 8 over their neighbours.
  const float* hollow = bank.Level(1, 8, 0);
  EXPECT_LT(Harmonic(hollow, 2), 0.1 * Harmonic(hollow, 3));
  const float* organ = bank.Level(9, 16, 0);
  EXPECT_GT(Harmonic(organ, 4), 10.0 * Harmonic(organ, 3));
  EXPECT_GT(Harmonic(organ, 8), 10.0 * Harmonic(organ, 7));
}

TEST(WavetableBank, PositionsOutsideTheRangePlayTheEndFrames) {
  const Bank& bank = Bank::Shared();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const double phase : {0.1, 0.37, 0.8}) {
    SCOPED_TRACE(phase);
    const auto index = static_cast<std::size_t>(phase * Bank::kCycle);
    EXPECT_EQ(bank.SampleValue(3, 1.3f, static_cast<double>(index) / Bank::kCycle, 0.0f),
              bank.Level(3, 16, 0)[index]);
    for (const float low : {-0.2f, nan}) {
      EXPECT_EQ(bank.SampleValue(3, low, static_cast<double>(index) / Bank::kCycle, 0.0f),
                bank.Level(3, 0, 0)[index]);
    }
  }
  // A phase a hair below 0 wraps to the start rather than past the guard sample.
  EXPECT_TRUE(std::isfinite(bank.SampleValue(3, 0.5f, -1e-20, 3.0f)));
  EXPECT_EQ(bank.SampleValue(20, 0.5f, 0.25, 0.0f), bank.SampleValue(11, 0.5f, 0.25, 0.0f));
}

TEST(SampleWavetablePreview, ReadsAllHarmonicsAndTakesAnyPhase) {
  EXPECT_NEAR(SampleWavetablePreview(WavetableTable::Basic, 0.0f, 0.25), 0.9f, 1e-6f);
  EXPECT_NEAR(SampleWavetablePreview(WavetableTable::Basic, 0.0f, 1.25), 0.9f, 1e-6f);
  EXPECT_EQ(SampleWavetablePreview(WavetableTable::Basic, 0.0f, std::nan("")),
            SampleWavetablePreview(WavetableTable::Basic, 0.0f, 0.0));
}

WavetableOscillator Prepared(double rate, double output_rate, WavetableTable table) {
  WavetableOscillator osc;
  osc.Prepare(rate, output_rate);
  osc.Reset(table, 0.5f);
  return osc;
}

TEST(WavetableOscillator, PicksTheLevelThatKeepsHarmonicsBelowTheOutputBand) {
  struct Case {
    float hz;
    float lowest;
    float highest;
  };
  const Case cases[] = {{50.0f, 0.0f, 0.0f}, {100.0f, 0.24f, 0.25f}, {10000.0f, 6.0f, 7.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    WavetableOscillator osc = Prepared(96000.0, 48000.0, WavetableTable::Basic);
    osc.Next(WavetableTable::Basic, 0.5f, c.hz);
    EXPECT_GE(osc.level, c.lowest);
    EXPECT_LE(osc.level, c.highest);
  }
  WavetableOscillator osc = Prepared(96000.0, 48000.0, WavetableTable::Basic);
  float loudest = 0.0f;
  for (int n = 0; n < 200; ++n) {
    loudest = std::max(loudest, std::fabs(osc.Next(WavetableTable::Basic, 0.5f, 21600.0f)));
  }
  EXPECT_EQ(loudest, 0.0f);
}

TEST(WavetableOscillator, PlaysAtTheRequestedPitch) {
  // Basic at position 0 is a sine: count upward zero crossings over one second.
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Basic);
  osc.Reset(WavetableTable::Basic, 0.0f);
  int crossings = 0;
  float last = 0.0f;
  for (int n = 0; n < 48000; ++n) {
    const float x = osc.Next(WavetableTable::Basic, 0.0f, 220.0f);
    if (n > 0 && last < 0.0f && x >= 0.0f) ++crossings;
    last = x;
  }
  EXPECT_NEAR(crossings, 220, 1);
}

TEST(WavetableOscillator, TableChangeCrossfadesOverAbout5Ms) {
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Basic);
  for (int n = 0; n < 240; ++n) osc.Next(WavetableTable::Bell, 0.5f, 110.0f);
  // A 5 ms one-pole: 1 - 1/e of the way after 5 ms.
  EXPECT_NEAR(osc.weights[5], 1.0f - std::exp(-1.0f), 0.01f);
  EXPECT_NEAR(osc.weights[0] + osc.weights[5], 1.0f, 1e-5f);
  // Switching back continues from the weights as they stand.
  const float bell = osc.weights[5];
  osc.Next(WavetableTable::Basic, 0.5f, 110.0f);
  EXPECT_LT(osc.weights[5], bell);
  EXPECT_GT(osc.weights[5], 0.6f * bell);
  for (int n = 0; n < 48000; ++n) osc.Next(WavetableTable::Basic, 0.5f, 110.0f);
  EXPECT_EQ(osc.weights[5], 0.0f);
  EXPECT_NEAR(osc.weights[0], 1.0f, 1e-4f);
}

TEST(WavetableOscillator, NonFiniteFrequencyIsSilentAndChangesNothing) {
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Glass);
  osc.Next(WavetableTable::Glass, 0.5f, 300.0f);
  const double phase = osc.phase;
  EXPECT_EQ(osc.Next(WavetableTable::Glass, 0.9f, std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(osc.Next(WavetableTable::Glass, 0.9f, std::nanf("")), 0.0f);
  EXPECT_EQ(osc.phase, phase);
  EXPECT_EQ(osc.position, 0.5f);
  // A negative pitch runs backwards through the cycle and stays in range.
  for (int n = 0; n < 1000; ++n) {
    ASSERT_TRUE(std::isfinite(osc.Next(WavetableTable::Glass, 0.5f, -300.0f)));
    ASSERT_GE(osc.phase, 0.0);
    ASSERT_LT(osc.phase, 1.0);
  }
}

}  // namespace
}  // namespace vantorel::dsp
