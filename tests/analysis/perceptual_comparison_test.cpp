/*
 * Tests the comparator that profiles a reference recording once and then scores candidates against
 * that profile. The scores come term by term: pitch, envelope, onset, spectral at three
 * resolutions, spectral motion and partials, plus a total. ProfileOf and Distance wrap this
 * two-step use, Profile then Compare, with an empty stop token. The static helpers Spectrum,
 * Partials, Envelope and Onset are checked on their own for shapes, ranges and empty or too-short
 * input. Every stage must throw OperationCancelled once a stop is requested.
 */
#include "analysis/perceptual_comparison.h"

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

// Builds a fresh comparator for each call, so nothing carries over between cases.
ReferenceProfile ProfileOf(const std::vector<float>& x) {
  return PerceptualComparator{}.Profile(x, kRate, {});
}

PerceptualDistance Distance(const std::vector<float>& reference,
                            const std::vector<float>& candidate) {
  return PerceptualComparator{}.Compare(ProfileOf(reference), candidate, {});
}

// The 256-sample sine is shorter than the 1024- and 4096-sample spectrum frames, so its
// self-distance must be exactly zero even where some resolutions have no frames.
TEST(PerceptualComparator, ARecordingIsAtDistanceZeroFromItself) {
  const std::vector<std::vector<float>> recordings = {Sine(440.0, kRate, 48000),
                                                      PluckedTone(196.0, kRate, 36000, 0.01, 0.15),
                                                      Noise(20000), Sine(700.0, kRate, 256)};
  for (const auto& x : recordings) {
    SCOPED_TRACE(x.size());
    EXPECT_EQ(Distance(x, x), PerceptualDistance{});
  }
}

// 466.16 Hz is one semitone above 440. The octave and the white noise must both lie further away
// than that.
TEST(PerceptualComparator, DistanceGrowsWithTheDifference) {
  const std::vector<float> reference = Sine(440.0, kRate, 48000);
  const double semitone = Distance(reference, Sine(466.16, kRate, 48000)).total;
  const double octave = Distance(reference, Sine(880.0, kRate, 48000)).total;
  const double noise = Distance(reference, Noise(48000)).total;
  EXPECT_GT(semitone, 0.1);
  EXPECT_GT(octave, semitone);
  EXPECT_GT(noise, semitone);
}

// exp2(2 / 12) puts the candidate near 493.9 Hz, two semitones up. Two semitones at 0.5 each,
// times a weight near its full 1.0, gives the expected 1.0.
TEST(PerceptualComparator, PitchTermIsHalfAUnitPerSemitoneForASureReference) {
  const PerceptualDistance d =
      Distance(Sine(440.0, kRate, 48000), Sine(440.0 * std::exp2(2.0 / 12.0), kRate, 48000));
  // Two semitones, weighted by 0.45 + 0.35 confidence + 0.2 stability, both near 1.
  EXPECT_NEAR(d.pitch, 1.0, 0.02);
}

// The missing pitch costs exactly 1.0. The envelope term compares log levels down to silence's
// floor of -5, and it goes past 1.
TEST(PerceptualComparator, SilentCandidateMissesTheReferencePitch) {
  const PerceptualDistance d = Distance(Sine(330.0, kRate, 24000), std::vector<float>(24000, 0.0f));
  EXPECT_EQ(d.pitch, 1.0);
  EXPECT_GT(d.envelope, 1.0);
}

// Empty input scores 1.0 on envelope, onset and spectral but 0 on spectral motion and partials, so
// the terms do not all default the same way.
TEST(PerceptualComparator, EmptyCandidateHasNoEnvelopeAndNoSpectrum) {
  const PerceptualDistance d = Distance(Sine(330.0, kRate, 24000), {});
  EXPECT_EQ(d.envelope, 1.0);
  EXPECT_EQ(d.onset, 1.0);
  EXPECT_EQ(d.spectral, 1.0);
  EXPECT_EQ(d.spectral_motion, 0.0);
  EXPECT_EQ(d.partials, 0.0);
}

// The pitch term depends on the reference. Noise has no pitch, so even a clear sine candidate adds
// nothing.
TEST(PerceptualComparator, UnpitchedReferenceNeverContributesAPitchTerm) {
  EXPECT_EQ(Distance(Noise(48000), Sine(440.0, kRate, 48000)).pitch, 0.0);
}

TEST(PerceptualComparator, CandidateOfAnotherLengthIsComparedThroughTheAlignment) {
  const std::vector<float> reference = Sine(440.0, kRate, 48000);
  // 12000 samples is a quarter of the reference, yet the total must still be finite.
  const PerceptualDistance shorter = Distance(reference, Sine(440.0, kRate, 12000));
  EXPECT_TRUE(std::isfinite(shorter.total));
  // The same steady tone at a quarter of the length looks alike frame by frame.
  EXPECT_LT(shorter.spectral, 0.05);
  EXPECT_LT(shorter.pitch, 0.01);
}

TEST(PerceptualComparator, ProfileHoldsThreeResolutionsAndTheHarmonicTrack) {
  const ReferenceProfile p = ProfileOf(Sine(440.0, kRate, 24000));
  EXPECT_EQ(p.sample_rate, kRate);
  ASSERT_EQ(p.spectra.size(), 3u);
  const std::size_t bands[] = {48, 64, 72};
  // Each resolution advances by a quarter of its frame and counts only whole frames; for example,
  // (24000 − 256) / 64 + 1 = 372 frames at the finest and (24000 − 4096) / 1024 + 1 = 20 at the
  // coarsest.
  const std::size_t frames[] = {(24000 - 256) / 64 + 1, (24000 - 1024) / 256 + 1,
                                (24000 - 4096) / 1024 + 1};
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(p.spectra[j].bands, bands[j]);
    EXPECT_EQ(p.spectra[j].frames, frames[j]);
    EXPECT_EQ(p.spectra[j].values.size(), frames[j] * bands[j]);
  }
  EXPECT_EQ(p.partials.bands, 24u);
  // Partial frames are 2048 samples with a 512-sample hop: 21952 / 512 rounds down to 42, plus 1
  // gives 43.
  EXPECT_EQ(p.partials.frames, (24000u - 2048u) / 512u + 1u);
  // 5 ms hop at 48 kHz.
  EXPECT_EQ(p.envelope.size(), 100u);
  // Onset is derived from the envelope, as the envelope test below shows, so it has one value per
  // envelope frame: 24000 / 240 = 100.
  EXPECT_EQ(p.onset.size(), 100u);
}

// Half noise and half digital silence, so the frames include both a full spectrum and an all-zero
// one.
TEST(PerceptualComparator, SpectralLevelsStayBetweenMinusOneAndZero) {
  std::vector<float> x = Noise(8000);
  x.resize(16000, 0.0f);  // the later frames are digital silence
  const SpectralSignature s = PerceptualComparator::Spectrum(x, kRate, 1024, 64, {});
  ASSERT_GT(s.frames, 2u);
  // Each level is relative to its frame's loudest band and lies in -1..0.
  for (float v : s.values) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 0.0f);
  }
  // In a silent frame every band equals the floored frame maximum.
  for (std::size_t band = 0; band < s.bands; ++band) {
    EXPECT_EQ(s.values[(s.frames - 1) * s.bands + band], 0.0f);
  }
}

// Each case has one dimension too small: no samples, an 8-sample frame, zero bands, a 20 Hz
// fundamental, or a 32-sample partial frame. Each must give zero frames and no values rather than
// fail.
TEST(PerceptualComparator, ShortOrUnusableInputsGiveSignaturesWithoutFrames) {
  const std::vector<float> tone = Sine(440.0, kRate, 2000);
  struct Case {
    const char* name;
    SpectralSignature signature;
  };
  const Case cases[] = {
      {"no samples", PerceptualComparator::Spectrum({}, kRate, 256, 48, {})},
      {"tiny frame", PerceptualComparator::Spectrum(tone, kRate, 8, 48, {})},
      {"no bands", PerceptualComparator::Spectrum(tone, kRate, 256, 0, {})},
      {"no fundamental", PerceptualComparator::Partials(tone, kRate, 20.0, 2048, 24, {})},
      {"tiny partial frame", PerceptualComparator::Partials(tone, kRate, 440.0, 32, 24, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.signature.frames, 0u);
    EXPECT_TRUE(c.signature.values.empty());
  }
}

TEST(PerceptualComparator, PartialsOfASawFallAwayFromTheFundamental) {
  // 187.5 Hz puts every harmonic on a bin centre of the 2048-sample frame.
  constexpr double kFundamental = 187.5;
  // At 48 kHz a 2048-sample bin is 23.4375 Hz wide, so 187.5 Hz is bin 8 and harmonic h is bin 8h.
  // Thirty harmonics at amplitude 1/h, scaled by 0.3, make a band-limited saw.
  std::vector<float> saw(8192);
  for (std::size_t i = 0; i < saw.size(); ++i) {
    double v = 0.0;
    for (int h = 1; h <= 30; ++h) {
      v +=
          std::sin(2.0 * 3.141592653589793 * kFundamental * h * static_cast<double>(i) / kRate) / h;
    }
    saw[i] = static_cast<float>(0.3 * v);
  }
  const SpectralSignature s =
      PerceptualComparator::Partials(saw, kRate, kFundamental, 2048, 24, {});
  ASSERT_GT(s.frames, 0u);
  // Partial levels are relative to the first partial, which reads 0.
  EXPECT_EQ(s.values[0], 0.0f);
  // The fourth partial of a saw lies 12 dB below the first.
  EXPECT_NEAR(s.values[3] * 72.0f, -12.04f, 0.5f);
}

// 2400 samples of silence then 2400 at 0.5 give 20 envelope frames of 240 samples. The first frame
// is log10 of the 1e-5 floor, -5, and the last is log10(0.5 + 1e-5).
TEST(PerceptualComparator, EnvelopeIsTheLogLevelAndOnsetItsNormalisedRise) {
  std::vector<float> x(4800, 0.0f);
  std::fill(x.begin() + 2400, x.end(), 0.5f);
  const std::vector<float> e = PerceptualComparator::Envelope(x, kRate, {});
  ASSERT_EQ(e.size(), 20u);
  EXPECT_NEAR(e.front(), -5.0f, 1e-4f);
  EXPECT_NEAR(e.back(), std::log10(0.5 + 1e-5), 1e-5);
  const std::vector<float> o = PerceptualComparator::Onset(e);
  // Onset starts at 0, never goes negative and peaks at exactly 1, so the single step up from
  // silence becomes the normalised maximum.
  EXPECT_EQ(o.front(), 0.0f);
  float largest = 0.0f;
  for (float v : o) {
    EXPECT_GE(v, 0.0f);
    largest = std::max(largest, v);
  }
  EXPECT_EQ(largest, 1.0f);
  EXPECT_TRUE(PerceptualComparator::Onset({}).empty());
}

TEST(PerceptualComparator, StopRequestRaisesTheCancellationError) {
  std::stop_source source;
  source.request_stop();
  const std::vector<float> x = Sine(440.0, kRate, 4800);
  // The reference is profiled with the default token, so Compare is tested against a valid
  // profile.
  const ReferenceProfile reference = ProfileOf(x);
  // Profile must throw even for empty input, so an empty recording is no way around the stop
  // check.
  EXPECT_THROW(PerceptualComparator{}.Profile({}, kRate, source.get_token()),
               core::OperationCancelled);
  EXPECT_THROW(PerceptualComparator{}.Compare(reference, x, source.get_token()),
               core::OperationCancelled);
  EXPECT_THROW(PerceptualComparator::Spectrum(x, kRate, 256, 48, source.get_token()),
               core::OperationCancelled);
}

}  // namespace
}  // namespace vantorel::analysis
