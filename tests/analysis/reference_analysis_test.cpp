/*
 * Tests the analyzer that reduces a mono recording and its rate to a single Features record. The
 * record holds level, attack, temporal centre, zero crossings, pitch, harmonicity, spectral shape
 * and transient measures. Signals from test_signals.h have expected values that can be worked out
 * by hand. Silence, empty input, unusable rates and very short recordings check which fields must
 * stay at zero, and a requested stop must raise OperationCancelled even for empty input.
 */
#include "analysis/reference_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <vector>

#include "analysis/test_signals.h"
#include "core/operation_cancelled.h"
#include "test_numbers.h"

namespace vantorel::analysis {
namespace {

using testing::Noise;
using testing::PluckedTone;
using testing::Sine;

using test::kRate;

// The rate defaults to the shared test rate; other rates are passed only to check that they are
// rejected.
Features Analyze(const std::vector<float>& x, double rate = kRate) {
  return Analyzer{}.Analyze(x, rate, {});
}

// Lengths run from a single sample up to two seconds. The duration still follows n / rate, while
// the crest factor, peak over RMS, must come out 0 rather than from 0 / 0.
TEST(Analyzer, SilenceOfAnyLengthHasNoLevelAttackOrPitch) {
  for (std::size_t n : {1u, 300u, 4800u, 96000u}) {
    SCOPED_TRACE(n);
    const Features f = Analyze(std::vector<float>(n, 0.0f));
    EXPECT_DOUBLE_EQ(f.duration_seconds, static_cast<double>(n) / kRate);
    EXPECT_EQ(f.rms, 0.0);
    EXPECT_EQ(f.peak, 0.0);
    EXPECT_EQ(f.crest_factor, 0.0);
    EXPECT_EQ(f.attack_seconds, 0.0);
    EXPECT_EQ(f.voiced_ratio, 0.0);
    EXPECT_EQ(f.fundamental_hz, 0.0);
    EXPECT_EQ(f.zero_crossing_rate, 0.0);
  }
}

// A rate of 1 Hz or NaN must give the whole default record, not a partly filled one.
TEST(Analyzer, EmptyInputOrAnUnusableRateGivesTheZeroRecord) {
  EXPECT_EQ(Analyze({}), Features{});
  const std::vector<float> tone = Sine(440.0, kRate, 4800);
  EXPECT_EQ(Analyze(tone, 1.0), Features{});
  EXPECT_EQ(Analyze(tone, std::nan("")), Features{});
}

// At amplitude 0.5, the RMS is 0.5 / √2 ≈ 0.354 and the crest factor √2. Two zero crossings per
// cycle give 2 × 440 / 48000 ≈ 0.0183 per sample, and a constant level puts the temporal centroid
// at half the length.
TEST(Analyzer, PureSineHasItsPitchLevelAndANarrowSpectrum) {
  const Features f = Analyze(Sine(440.0, kRate, 96000, 0.5));
  EXPECT_DOUBLE_EQ(f.duration_seconds, 2.0);
  EXPECT_NEAR(f.rms, 0.5 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(f.peak, 0.5, 1e-4);
  EXPECT_NEAR(f.crest_factor, std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(f.zero_crossing_rate, 2.0 * 440.0 / kRate, 1e-4);
  EXPECT_NEAR(f.temporal_centroid, 0.5, 1e-3);
  EXPECT_NEAR(f.fundamental_hz, 440.0, 1.0);
  EXPECT_GT(f.pitch_confidence, 0.95);
  EXPECT_GT(f.pitch_stability, 0.99);
  EXPECT_EQ(f.voiced_ratio, 1.0);
  // Only the strongest bin of each harmonic counts: a Hann-windowed sine keeps about two
  // thirds of its energy there.
  EXPECT_GT(f.harmonicity, 0.6);
  EXPECT_LT(f.inharmonicity, 0.05);
  EXPECT_LT(f.spectral_flatness, 0.05);
  EXPECT_NEAR(f.spectral_centroid_hz, 440.0, 44.0);
  EXPECT_NEAR(f.spectral_rolloff_hz, 440.0, 12.0);
  EXPECT_LT(f.transient_strength, 0.05);
}

TEST(Analyzer, FindsThePitchOfSinesAcrossTheVoiceRange) {
  for (double frequency : {55.0, 110.0, 261.63, 1000.0, 1760.0}) {
    SCOPED_TRACE(frequency);
    const Features f = Analyze(Sine(frequency, kRate, 48000));
    // The error is measured in cents, 1200 log2 of the ratio, and 10 cents are allowed from 55 Hz
    // to 1760 Hz.
    EXPECT_NEAR(1200.0 * std::log2(f.fundamental_hz / frequency), 0.0, 10.0);
    EXPECT_EQ(f.voiced_ratio, 1.0);
  }
}

TEST(Analyzer, DecayingToneHasItsAttackTimeAndAnEarlyCentreOfEnergy) {
  // Linear rise over 50 ms: 10 % to 90 % of the peak takes 40 ms. Energy t^2 over the rise
  // (a / 3 with moment a^2 / 4) and exp(-2 (t - a) / 0.2) after it (0.1 with moment
  // 0.1 a + 0.01) puts the centre at 0.015625 / 0.116667 = 0.134 s of the 2 s.
  const Features f = Analyze(PluckedTone(220.0, kRate, 96000, 0.05, 0.2));
  EXPECT_NEAR(f.attack_seconds, 0.04, 0.003);
  // temporal_centroid is a fraction of the duration, hence 0.134 s divided by the 2 s length.
  EXPECT_NEAR(f.temporal_centroid, 0.134 / 2.0, 0.004);
  EXPECT_NEAR(f.fundamental_hz, 220.0, 2.0);
}

TEST(Analyzer, RepeatedStrikesAreMorePercussiveThanASteadyTone) {
  // A short pluck every 250 ms: every onset is a jump in the spectrum.
  const std::vector<float> pluck = PluckedTone(220.0, kRate, 12000, 0.001, 0.04);
  std::vector<float> strikes;
  for (int i = 0; i < 8; ++i) strikes.insert(strikes.end(), pluck.begin(), pluck.end());
  const Features struck = Analyze(strikes);
  const Features steady = Analyze(Sine(220.0, kRate, strikes.size()));
  // Going from 10 % to 90 % of a 1 ms linear rise takes 0.8 ms.
  EXPECT_NEAR(struck.attack_seconds, 0.0008, 0.0003);
  EXPECT_GT(struck.transient_strength, 0.5);
  EXPECT_LT(steady.transient_strength, 0.05);
  EXPECT_GT(struck.percussiveness, steady.percussiveness + 0.3);
}

TEST(Analyzer, NoiseIsFlatAndUnpitchedWhereAToneIsNot) {
  const Features noise = Analyze(Noise(96000));
  const Features tone = Analyze(Sine(330.0, kRate, 96000));
  EXPECT_GT(noise.spectral_flatness, 0.6);
  EXPECT_LT(tone.spectral_flatness, 0.05);
  EXPECT_EQ(noise.voiced_ratio, 0.0);
  EXPECT_EQ(noise.pitch_stability, 0.0);
  EXPECT_LT(noise.pitch_confidence, tone.pitch_confidence);
  EXPECT_GT(noise.spectral_centroid_hz, 8000.0);
  EXPECT_GT(noise.zero_crossing_rate, 0.4);
  EXPECT_LT(noise.harmonicity, tone.harmonicity);
}

TEST(Analyzer, ShortRecordingsLeaveTheStagesTheyCannotFillAtZero) {
  // Below 512 samples there are no pitch frames; the spectral search may still name a pitch.
  const Features too_short_for_pitch = Analyze(Sine(440.0, kRate, 511));
  EXPECT_EQ(too_short_for_pitch.voiced_ratio, 0.0);
  EXPECT_EQ(too_short_for_pitch.pitch_stability, 0.0);
  EXPECT_GT(too_short_for_pitch.spectral_centroid_hz, 0.0);

  // At exactly 512 samples one pitch frame fits, and it must be voiced.
  const Features one_pitch_frame = Analyze(Sine(440.0, kRate, 512));
  EXPECT_EQ(one_pitch_frame.voiced_ratio, 1.0);
  EXPECT_NEAR(one_pitch_frame.fundamental_hz, 440.0, 10.0);

  // 255 samples is one short of the 256-sample spectrum frame, so the spectral and transient
  // fields stay 0 while the level is still measured; 256 samples fill one frame.
  const Features too_short_for_spectrum = Analyze(Sine(440.0, kRate, 255));
  EXPECT_GT(too_short_for_spectrum.rms, 0.0);
  EXPECT_EQ(too_short_for_spectrum.spectral_centroid_hz, 0.0);
  EXPECT_EQ(too_short_for_spectrum.transient_strength, 0.0);
  EXPECT_EQ(too_short_for_spectrum.percussiveness, 0.0);
  EXPECT_GT(Analyze(Sine(440.0, kRate, 256)).spectral_centroid_hz, 0.0);
}

// Only sample 700 exceeds 10 % of the peak, so the 10 %-to-90 % rise starts and ends there. The
// peak is taken by magnitude, so -1.0 reads as 1.0.
TEST(Analyzer, LoudestSampleThatIsAlsoTheFirstLoudOneHasNoAttack) {
  std::vector<float> x(2000, 0.01f);
  x[700] = -1.0f;
  const Features f = Analyze(x);
  EXPECT_EQ(f.attack_seconds, 0.0);
  EXPECT_EQ(f.peak, 1.0);
}

// Alternating 0.0 and -0.0 differ only in the sign bit, not in value, so they must not count as
// crossings.
TEST(Analyzer, NegativeZeroIsNotASignChange) {
  std::vector<float> x(1000, 0.0f);
  for (std::size_t i = 0; i < x.size(); i += 2) x[i] = -0.0f;
  EXPECT_EQ(Analyze(x).zero_crossing_rate, 0.0);
}

TEST(Analyzer, StopRequestRaisesTheCancellationError) {
  std::stop_source source;
  source.request_stop();
  // Both empty and one-second input must throw, so empty input is no way around the stop check.
  for (std::size_t n : {0u, 48000u}) {
    SCOPED_TRACE(n);
    const std::vector<float> x = Sine(440.0, kRate, n);
    EXPECT_THROW(Analyzer{}.Analyze(x, kRate, source.get_token()), core::OperationCancelled);
  }
}

}  // namespace
}  // namespace vantorel::analysis
