#include "learn/learner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "analysis/test_signals.h"
#include "core/operation_cancelled.h"
#include "dsp/patch_sanitize.h"
#include "dsp/renderer.h"
#include "io/wav_file.h"
#include "learn/patch_randomiser.h"
#include "test_numbers.h"

namespace vantorel::learn {
namespace {

using analysis::Features;
using dsp::Architecture;
using dsp::Patch;

using test::kRate;

Candidate At(double distance) {
  Candidate c;
  c.comparison.total = distance;
  return c;
}

TEST(InsertElite, KeepsTheFiveClosestCandidatesInOrder) {
  std::vector<Candidate> elite;
  elite.reserve(kEliteCapacity);
  for (double distance : {0.5, 0.2, 0.9, 0.1, 0.3, 0.7, 0.05}) InsertElite(elite, At(distance));
  ASSERT_EQ(elite.size(), 5u);
  const double expected[] = {0.05, 0.1, 0.2, 0.3, 0.5};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(elite[i].comparison.total, expected[i]);
}

TEST(Complexity, GrowsWithWhatThePatchUses) {
  struct Case {
    const char* name;
    Architecture architecture;
    double expected;
  };
  // A new patch: sine, saw and square above 0.04; FM cells "2 → 1" and "3 → 2"; 18 partials;
  // three hybrid weights.
  const Case cases[] = {
      {"subtractive", Architecture::Subtractive, 1.18},
      {"fm", Architecture::Fm, 1.40},
      {"additive", Architecture::Additive, 1.288},
      {"retired", Architecture::Retired, 0.0},
      {"hybrid", Architecture::Hybrid, 2.10},
      {"unknown", static_cast<Architecture>(9), 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p;
    p.architecture = c.architecture;
    EXPECT_NEAR(Complexity(p), c.expected, 1e-6);
  }
  Patch ladder;
  ladder.filter.model = dsp::FilterModel::Ladder;
  EXPECT_NEAR(Complexity(ladder), 1.26, 1e-6);
}

TEST(SeedPatch, SilenceGivesAPlainStartingSound) {
  const Patch p = SeedPatch(Features{}, Architecture::Fm);
  EXPECT_EQ(p.architecture, Architecture::Fm);
  EXPECT_EQ(p.quality, dsp::Quality::Oversampling4x);
  EXPECT_EQ(p.fundamental_hz, 220.0f);
  EXPECT_EQ(p.gain, 0.045f);
  EXPECT_EQ(p.env.attack, 0.008f);
  EXPECT_EQ(p.env.decay, 0.28f);
  EXPECT_EQ(p.env.sustain, 0.9f);
  EXPECT_EQ(p.env.release, 0.18f);
  EXPECT_EQ(p.filter.cutoff, 5200.0f);
  EXPECT_EQ(p.filter.drive, 0.0f);
  EXPECT_EQ(p.osc.saw, 0.92f);
  EXPECT_EQ(p.osc.triangle, 0.15f);
  EXPECT_EQ(p.fm.matrix[1], 0.25f);
  EXPECT_EQ(p.fm.matrix[6], 0.0f);
  EXPECT_EQ(p.add.partials, 5u);
  EXPECT_EQ(p.add.slope, 2.45f);
  const std::array<bool, dsp::kReleaseStageCount> stages = {true,  false, false,
                                                            false, false, false};
  EXPECT_EQ(p.release_enabled, stages);
  EXPECT_TRUE(p.release_stages_resolved);
  EXPECT_EQ(p.fm.op[1].env.decay, 0.28f * 0.65f);
}

TEST(SeedPatch, InharmonicStruckSoundGetsMetallicRatiosAndAShortEnvelope) {
  Features f;
  f.fundamental_hz = 330.0;
  f.inharmonicity = 0.5;
  f.percussiveness = 0.7;
  f.spectral_rolloff_hz = 4000.0;
  f.spectral_peak_count = 12.0;
  f.spectral_slope = -9.0;
  const Patch p = SeedPatch(f, Architecture::Hybrid);
  EXPECT_EQ(p.fundamental_hz, 330.0f);
  EXPECT_EQ(p.fm.op[1].ratio, 2.71f);
  EXPECT_EQ(p.fm.op[2].ratio, 4.13f);
  EXPECT_EQ(p.env.decay, 0.11f);
  EXPECT_EQ(p.env.release, 0.12f);
  EXPECT_FLOAT_EQ(p.fm.matrix[1], 0.25f + 4.0f + 0.84f);
  EXPECT_FLOAT_EQ(p.filter.cutoff, 4600.0f);
  EXPECT_EQ(p.add.partials, 16u);  // 1.35 x 12 truncated
  EXPECT_FLOAT_EQ(p.add.slope, 1.2f);
}

// The seed is the search's first candidate and may win it outright (a close seed is hard to beat
// with many settings moved at once), so it must come back as editable as an explored candidate.
TEST(SeedPatch, IsSanitisedForEveryFamily) {
  Features f;
  f.fundamental_hz = 330.0;
  f.rms = 0.1;
  f.harmonicity = 0.8;
  f.spectral_rolloff_hz = 2000.0;
  for (Architecture a : {Architecture::Subtractive, Architecture::Fm, Architecture::Additive,
                         Architecture::Hybrid}) {
    SCOPED_TRACE(static_cast<int>(a));
    const Patch seed = SeedPatch(f, a);
    Patch sanitised = seed;
    dsp::SanitizePatch(sanitised);
    EXPECT_EQ(sanitised, seed);
  }
}

TEST(SearchPitches, AddsOctavesOnlyForAnUncertainPitch) {
  struct Case {
    double fundamental;
    double confidence;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {0.0, 0.9, {220.0f}},
      {0.0, 0.3, {220.0f, 110.0f, 440.0f}},
      {60.0, 0.3, {60.0f, 120.0f}},
      {1500.0, 0.3, {1500.0f, 750.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fundamental);
    Features f;
    f.fundamental_hz = c.fundamental;
    f.pitch_confidence = c.confidence;
    f.pitch_stability = 1.0;
    f.voiced_ratio = 1.0;
    EXPECT_EQ(SearchPitches(f), c.expected);
  }
}

TEST(SplitBudget, GivesTheBestRankedFamiliesTheMostSteps) {
  struct Case {
    std::size_t budget;
    std::size_t hypotheses;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {144, 4, {56, 45, 37, 31}},
      {0, 4, {9, 7, 6, 6}},
      {144, 6, {37, 30, 24, 21, 18, 18}},
      {3, 1, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    EXPECT_EQ(SplitBudget(c.budget, c.hypotheses), c.expected);
  }
}

TEST(Learner, EmptyInputOrAnUnusableRateLearnsNothing) {
  const std::vector<float> tone = analysis::testing::Sine(440.0, kRate, 4800);
  struct Case {
    std::span<const float> samples;
    double rate;
  };
  const Case cases[] = {{{}, kRate}, {tone, 1.0}};
  for (const Case& c : cases) {
    const LearnResult result = Learner{}.Learn(c.samples, c.rate, 144, {});
    EXPECT_EQ(result.loss, std::numeric_limits<double>::infinity());
    EXPECT_EQ(result.renders, 0u);
    EXPECT_EQ(result.patch, Patch{});
    EXPECT_TRUE(result.hypotheses.empty());
  }
}

TEST(Learner, RefusesRatesTheEffectsCannotFollow) {
  for (const double rate : {4000.0, 7999.0, 768001.0, 3072000.0}) {
    SCOPED_TRACE(rate);
    const std::vector<float> tone = analysis::testing::Sine(440.0, rate, 4800);
    try {
      Learner{}.Learn(tone, rate, 144, {});
      ADD_FAILURE() << "learned at an unusable rate";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), io::kWavSampleRateMessage);
    }
  }
}

TEST(Learner, StopRequestedBeforehandRaisesTheCancellationError) {
  std::stop_source source;
  source.request_stop();
  EXPECT_THROW(Learner{}.Learn({}, kRate, 144, source.get_token()), core::OperationCancelled);
}

TEST(Learner, StopDuringTheSearchRaisesTheCancellationError) {
  const std::vector<float> tone = analysis::testing::Sine(330.0, kRate, 24000);
  std::stop_source source;
  std::jthread stopper([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.request_stop();
  });
  EXPECT_THROW(Learner{}.Learn(tone, kRate, 100000, source.get_token()), core::OperationCancelled);
}

// The smallest search: a short steady tone, the minimum of 6 steps per family.
TEST(Learner, SmallSearchReturnsAnEditablePatchOfARankedFamily) {
  const std::vector<float> tone = analysis::testing::Sine(440.0, kRate, 6000);
  const LearnResult result = Learner{}.Learn(tone, kRate, 0, {});

  EXPECT_EQ(result.hypotheses, analysis::ArchitectureRanker{}.Rank(result.reference_features));
  ASSERT_EQ(result.hypotheses.size(), 4u);
  EXPECT_TRUE(std::isfinite(result.loss));
  EXPECT_EQ(result.loss, result.comparison.total);
  EXPECT_EQ(result.patch.quality, dsp::Quality::Oversampling4x);
  bool ranked = false;
  for (const auto& h : result.hypotheses)
    ranked = ranked || h.architecture == result.patch.architecture;
  EXPECT_TRUE(ranked);

  // Every task renders 3 candidates per pitch, its steps and 6 refinements.
  const std::size_t pitches = SearchPitches(result.reference_features).size();
  std::uint64_t expected_renders = 0;
  for (std::size_t steps : SplitBudget(0, 4)) expected_renders += 3 * pitches + steps + 6;
  EXPECT_EQ(result.renders, expected_renders);

  EXPECT_GT(result.learned_features.rms, 0.0);
  // The learned sound is no further from the tone than the family's untouched seed patch.
  const auto profile = analysis::PerceptualComparator{}.Profile(tone, kRate, {});
  const std::vector<float> seed_render = dsp::Renderer{}.Render(
      SeedPatch(result.reference_features, result.patch.architecture), kRate, 0.25, -1.0, {});
  EXPECT_LE(result.loss, analysis::PerceptualComparator{}.Compare(profile, seed_render, {}).total);
}

// A filtered saw pluck of the subtractive engine.
Patch SawPluck(float pitch) {
  Patch p;
  p.architecture = Architecture::Subtractive;
  p.fundamental_hz = pitch;
  p.osc.sine = 0.0f;
  p.osc.saw = 0.9f;
  p.osc.square = 0.0f;
  p.osc.triangle = 0.0f;
  p.osc.noise = 0.0f;
  p.filter.cutoff = 1500.0f;
  p.filter.resonance = 0.2f;
  p.env = {0.002f, 0.3f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f};
  dsp::SanitizePatch(p);
  return p;
}

// A hollow, odd-partial organ of the additive engine.
Patch OddOrgan(float pitch) {
  Patch p;
  p.architecture = Architecture::Additive;
  p.fundamental_hz = pitch;
  p.add.partials = 30;
  p.add.slope = 1.0f;
  p.add.odd_even = -0.8f;
  dsp::SanitizePatch(p);
  return p;
}

// Learns a recording the engine made of `reference` and checks that the learned patch sounds
// close to it: far closer than the family's untouched seed and than an unrelated sound, at the
// reference's pitch, and editable.
//
// The bounds come from measured searches with a margin for rounding changes in the engine. The
// learned sound is measured at 0.39-0.48 from these references, its seed at 0.74-0.83 and the
// unrelated patch at 3.3-3.7. Even the reference patch itself scores about 0.2 when played at the
// measured pitch: the analysis reads a pitch a few cents flat (its spectral pass sits on a
// quarter-semitone grid), and the onset term follows the level ripple of the held note, which
// moves with the exact pitch. The pitch bound allows for those few cents and for half the grid.
void ExpectLearnedCloseTo(const Patch& reference, double seconds, std::size_t budget,
                          double most_of_seed) {
  const std::vector<float> recording = dsp::Renderer{}.Render(reference, kRate, seconds, -1.0, {});
  const LearnResult result = Learner{}.Learn(recording, kRate, budget, {});
  ASSERT_TRUE(std::isfinite(result.loss));

  const analysis::PerceptualComparator comparator;
  const auto profile = comparator.Profile(recording, kRate, {});
  const auto distance = [&](const Patch& p) {
    return comparator.Compare(profile, dsp::Renderer{}.Render(p, kRate, seconds, -1.0, {}), {})
        .total;
  };
  Patch unrelated = PatchRandomizer{}.Generate(977, Architecture::Additive);
  unrelated.fundamental_hz = 1250.0f;

  const double learned = distance(result.patch);
  // The search's own score is the score of the returned patch.
  EXPECT_NEAR(learned, result.loss, 1e-9);
  EXPECT_LT(learned, 0.75);
  EXPECT_LT(learned,
            most_of_seed * distance(SeedPatch(result.reference_features, reference.architecture)));
  EXPECT_LT(learned, 0.25 * distance(unrelated));

  const auto cents = [&](double hz) { return 1200.0 * std::log2(hz / reference.fundamental_hz); };
  EXPECT_LT(std::abs(cents(result.patch.fundamental_hz)), 15.0);
  EXPECT_LT(std::abs(cents(result.learned_features.fundamental_hz)), 15.0);
  EXPECT_LT(result.comparison.pitch, 0.1);

  Patch sanitised = result.patch;
  dsp::SanitizePatch(sanitised);
  EXPECT_EQ(sanitised, result.patch);
}

// The smallest search (6 steps per family) on a short recording.
TEST(Learner, LearnsAnEngineMadePluckCloselyWithASmallBudget) {
  SCOPED_TRACE("saw pluck at 196 Hz");
  ExpectLearnedCloseTo(SawPluck(196.0f), 0.3, 0, 0.7);  // measured 0.41 against 0.83
}

TEST(Learner, SlowLearnsEngineMadeSoundsOfTwoFamiliesClosely) {
  {
    SCOPED_TRACE("saw pluck at 131 Hz");
    ExpectLearnedCloseTo(SawPluck(131.0f), 1.0, 64, 0.75);  // measured 0.39 against 0.80
  }
  {
    SCOPED_TRACE("odd organ at 294 Hz");
    ExpectLearnedCloseTo(OddOrgan(294.0f), 1.0, 64, 0.75);  // measured 0.48 against 0.81
  }
}

TEST(Learner, SlowFullBudgetSearchIsReproducibleAndFindsThePitch) {
  const std::vector<float> tone = analysis::testing::PluckedTone(262.0, kRate, 48000, 0.005, 0.3);
  const LearnResult first = Learner{}.Learn(tone, kRate, 144, {});
  const LearnResult second = Learner{}.Learn(tone, kRate, 144, {});
  EXPECT_EQ(first.patch, second.patch);
  EXPECT_EQ(first.loss, second.loss);
  EXPECT_EQ(first.renders, second.renders);
  EXPECT_NEAR(first.patch.fundamental_hz, 262.0f, 262.0f * 0.03f);
  EXPECT_LT(first.comparison.pitch, 0.2);
}

}  // namespace
}  // namespace vantorel::learn
