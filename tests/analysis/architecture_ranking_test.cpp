/*
 * Checks the ranker that turns a Features record into scored hypotheses, one per synthesis family,
 * each with its reasons. It checks the order and the softmax shares for silence and for an
 * inharmonic struck sound, and the top two places for a harmonic tone. It also checks the fixed
 * reasons each family carries, and that out-of-range or NaN features still give finite shares that
 * sum to one. ExpectRanking compares a whole ranking entry by entry, so one call fixes both the
 * order and every share.
 */
#include "analysis/architecture_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantorel::analysis {
namespace {

using dsp::Architecture;

// The family expected at one place of the ranking, and its share written to three decimals.
struct Expected {
  Architecture architecture;
  double share;
};

// The length is asserted first so the loop never indexes past the ranking. The 0.0005 tolerance is
// half a unit in the third decimal, matching how the expected shares are written.
void ExpectRanking(const std::vector<ArchitectureHypothesis>& ranking,
                   const std::vector<Expected>& expected) {
  ASSERT_EQ(ranking.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Tags each failure with its place in the ranking.
    SCOPED_TRACE(i);
    EXPECT_EQ(ranking[i].architecture, expected[i].architecture);
    EXPECT_NEAR(ranking[i].score, expected[i].share, 0.0005);
  }
}

// Temperature 1/3 multiplies each raw score by 3 before exponentiating: exp(3 × 0.42) ≈ 3.53 over
// a total of about 8.59 gives the leading share 0.411, and exp(3 × 0.24) ≈ 2.05 gives Additive's
// 0.239.
TEST(ArchitectureRanker, SilencePrefersSubtractiveThenAdditive) {
  // Raw scores 0.42, 0.16, 0.24, 0.11 through a softmax at temperature 1/3.
  ExpectRanking(ArchitectureRanker{}.Rank(Features{}), {{Architecture::Subtractive, 0.411},
                                                        {Architecture::Additive, 0.239},
                                                        {Architecture::Fm, 0.188},
                                                        {Architecture::Hybrid, 0.162}});
}

// Full inharmonicity, percussiveness and transient strength, with a dense peak count, must lift FM
// above half the total share.
TEST(ArchitectureRanker, InharmonicStruckSoundPrefersFm) {
  Features f;
  f.inharmonicity = 1.0;
  f.percussiveness = 1.0;
  f.transient_strength = 1.0;
  f.spectral_peak_count = 23.0;
  ExpectRanking(ArchitectureRanker{}.Rank(f), {{Architecture::Fm, 0.561},
                                               {Architecture::Subtractive, 0.169},
                                               {Architecture::Additive, 0.141},
                                               {Architecture::Hybrid, 0.129}});
}

// Only the first two places are checked, so the order of Fm and Hybrid and all the shares for this
// tone are left free.
TEST(ArchitectureRanker, StableHarmonicToneFavoursThePartialFamilies) {
  Features f;
  f.pitch_confidence = 0.98;
  f.pitch_stability = 1.0;
  f.voiced_ratio = 1.0;
  f.harmonicity = 0.95;
  f.spectral_slope = -6.0;
  f.spectral_peak_count = 15.0;
  const auto ranking = ArchitectureRanker{}.Rank(f);
  ASSERT_EQ(ranking.size(), 4u);
  EXPECT_EQ(ranking[0].architecture, Architecture::Additive);
  EXPECT_EQ(ranking[1].architecture, Architecture::Subtractive);
}

TEST(ArchitectureRanker, EveryFamilyCarriesItsThreeReasons) {
  const std::vector<std::pair<Architecture, std::vector<std::string>>> expected = {
      {Architecture::Subtractive,
       {"stable pitched material", "harmonic spectrum", "broad spectral shaping is plausible"}},
      {Architecture::Fm,
       {"pitch is trackable", "sideband/inharmonic structure",
        "good fit for evolving metallic or struck spectra"}},
      {Architecture::Additive,
       {"stable partial structure", "harmonic energy is explicit",
        "partial amplitudes can be fitted directly"}},
      {Architecture::Hybrid,
       {"evidence points to more than one synthesis family",
        "layered topology may fit both stable partials and moving texture",
        "hybrid search is worthwhile when one family leaves structured residuals"}},
  };
  // Silence is enough here because the reasons are looked up by family, not by place, so they must
  // hold whatever order the scores produce.
  for (const auto& hypothesis : ArchitectureRanker{}.Rank(Features{})) {
    bool found = false;
    for (const auto& [architecture, reasons] : expected) {
      if (architecture != hypothesis.architecture) continue;
      EXPECT_EQ(hypothesis.reasons, reasons);
      found = true;
    }
    // A family missing from the table fails and prints its enum value.
    EXPECT_TRUE(found) << static_cast<int>(hypothesis.architecture);
  }
}

// Each field is pushed far outside any plausible range, with NaN harmonicity among them. The
// ranker must still give shares in 0..1 and must never offer the Retired family.
TEST(ArchitectureRanker, FeaturesOutsideTheirRangeStillGiveSharesThatSumToOne) {
  Features f;
  f.spectral_flux = -3.0;
  f.spectral_peak_count = 500.0;
  f.spectral_slope = 1e9;
  f.harmonicity = std::nan("");
  f.pitch_confidence = 40.0;
  double sum = 0.0;
  for (const auto& hypothesis : ArchitectureRanker{}.Rank(f)) {
    EXPECT_TRUE(std::isfinite(hypothesis.score));
    EXPECT_GE(hypothesis.score, 0.0);
    EXPECT_LE(hypothesis.score, 1.0);
    EXPECT_NE(hypothesis.architecture, Architecture::Retired);
    sum += hypothesis.score;
  }
  // A sum within 1e-12 checks that the shares are normalised, not merely that each one lies in
  // range.
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

}  // namespace
}  // namespace vantorel::analysis
