/*
 * Tests ApplyPerceptualForce, which moves a patch along one of eight named directions by a signed
 * amount and then sanitises it. SanitizedPatch builds a clean starting patch for one architecture.
 * Applied runs the force on a copy, so each check compares against an untouched baseline. The
 * tests pin the exact numbers each force writes for each architecture, and check that Dark,
 * Focused and Dry equal Bright, Wide and Deep with the amount negated. They also check that
 * amounts beyond 1 act as 1, that zero or NaN leaves the patch unchanged, and that unknown forces
 * only sanitise.
 */
#include "dsp/perceptual_forces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

using F = PerceptualForce;

// Sanitising first puts every field in range, so each force's change is measured from a valid
// patch.
Patch SanitizedPatch(Architecture architecture) {
  Patch patch;
  patch.architecture = architecture;
  SanitizePatch(patch);
  return patch;
}

// Takes the patch by value, so the caller's copy stays the baseline for comparisons.
Patch Applied(Patch patch, PerceptualForce force, float amount) {
  ApplyPerceptualForce(patch, force, amount);
  return patch;
}

TEST(PerceptualForce, NamesItsEightSectors) {
  const char* names[] = {"BRIGHT", "WILD", "WIDE", "DEEP", "DARK", "CLEAN", "FOCUSED", "DRY"};
  for (int force = 0; force < 8; ++force) EXPECT_EQ(ToString(F(force)), names[force]);
  // A force value past the eight names gives an empty string.
  EXPECT_EQ(ToString(F(8)), "");
}

TEST(ApplyPerceptualForce, BrightOpensTheSubtractiveFilter) {
  Patch patch = SanitizedPatch(Architecture::Subtractive);
  patch.filter.cutoff = 1000.0f;
  // Bright at full scale multiplies cutoff by 2^2.5, so 1000 × 5.657 ≈ 5656.854. An amount of 5
  // gives the same result, so the amount saturates at 1. Dark, or Bright at −1, divides by the
  // same factor: 1000 / 5.657 ≈ 176.777.
  EXPECT_NEAR(Applied(patch, F::Bright, 1.0f).filter.cutoff, 5656.854f, 0.01f);
  EXPECT_NEAR(Applied(patch, F::Bright, 5.0f).filter.cutoff, 5656.854f, 0.01f);
  EXPECT_NEAR(Applied(patch, F::Dark, 1.0f).filter.cutoff, 176.777f, 0.001f);
  EXPECT_NEAR(Applied(patch, F::Bright, -1.0f).filter.cutoff, 176.777f, 0.001f);
  patch.filter.cutoff = 20000.0f;
  // 20000 × 5.657 would pass the limit, so the cutoff is clamped to 24000 Hz.
  EXPECT_EQ(Applied(patch, F::Bright, 1.0f).filter.cutoff, 24000.0f);
}

TEST(ApplyPerceptualForce, BrightAddsPartialsRoundedAwayFromZero) {
  Patch patch = SanitizedPatch(Architecture::Additive);
  patch.add.partials = 18;
  EXPECT_EQ(Applied(patch, F::Bright, 0.5f).add.partials, 25u);
  EXPECT_EQ(Applied(patch, F::Bright, 0.25f).add.partials, 22u);  // 3.5 rounds to 4
  EXPECT_EQ(Applied(patch, F::Dark, 0.25f).add.partials, 14u);
  EXPECT_EQ(Applied(patch, F::Bright, 1.0f).add.partials, 32u);
  patch.add.partials = 3;
  // 3 − 14 is clamped up to one partial. In the same way, 40 + 14 = 54 below is clamped down to
  // 48.
  EXPECT_EQ(Applied(patch, F::Dark, 1.0f).add.partials, 1u);
  patch.add.partials = 40;
  EXPECT_EQ(Applied(patch, F::Bright, 1.0f).add.partials, 48u);
  // Full Bright also lowers the additive slope by 0.55, from 1.15.
  EXPECT_FLOAT_EQ(Applied(patch, F::Bright, 1.0f).add.slope, 1.15f - 0.55f);
}

// On FM, Bright adds 2 to matrix cell 1 and 0.35 to the level of op[1], and leaves the filter
// cutoff alone. Dark subtracts the same amounts, and cell 1 bottoms out at 0.
TEST(ApplyPerceptualForce, BrightDrivesTheSecondFmOperatorHarder) {
  const Patch patch = SanitizedPatch(Architecture::Fm);
  const Patch bright = Applied(patch, F::Bright, 1.0f);
  EXPECT_FLOAT_EQ(bright.fm.matrix[1], patch.fm.matrix[1] + 2.0f);
  EXPECT_FLOAT_EQ(bright.fm.op[1].level, patch.fm.op[1].level + 0.35f);
  EXPECT_EQ(bright.filter.cutoff, patch.filter.cutoff);
  const Patch dark = Applied(patch, F::Dark, 1.0f);
  EXPECT_EQ(dark.fm.matrix[1], 0.0f);
  EXPECT_FLOAT_EQ(dark.fm.op[1].level, patch.fm.op[1].level - 0.35f);
}

TEST(ApplyPerceptualForce, WildRoughensEachArchitecture) {
  const Patch subtractive = SanitizedPatch(Architecture::Subtractive);
  const Patch wild = Applied(subtractive, F::Wild, 0.5f);
  EXPECT_FLOAT_EQ(wild.filter.drive, subtractive.filter.drive + 0.19f);
  EXPECT_FLOAT_EQ(wild.osc.drift_cents, subtractive.osc.drift_cents + 3.5f);

  const Patch fm = SanitizedPatch(Architecture::Fm);
  const Patch wild_fm = Applied(fm, F::Wild, 1.0f);
  EXPECT_FLOAT_EQ(wild_fm.fm.matrix[1], fm.fm.matrix[1] + 3.2f);
  EXPECT_FLOAT_EQ(wild_fm.fm.matrix[6], fm.fm.matrix[6] + 1.8f);
  EXPECT_FLOAT_EQ(wild_fm.fm.op[2].feedback, fm.fm.op[2].feedback + 1.2f);

  const Patch additive = SanitizedPatch(Architecture::Additive);
  const Patch wild_add = Applied(additive, F::Wild, 1.0f);
  EXPECT_FLOAT_EQ(wild_add.add.stretch, 1.4f);
  EXPECT_FLOAT_EQ(wild_add.add.shimmer, 0.55f);
}

// In each architecture, Clean equals Wild at −1 except that fx saturation is lowered from 0.5 to
// 0.25. The raised fields set below give Wild at −1 room to move down.
TEST(ApplyPerceptualForce, CleanUndoesWildAndLowersSaturation) {
  for (Architecture architecture : {Architecture::Subtractive, Architecture::Fm,
                                    Architecture::Additive, Architecture::Hybrid}) {
    SCOPED_TRACE(static_cast<int>(architecture));
    Patch patch = SanitizedPatch(architecture);
    patch.fx.saturation = 0.5f;
    patch.filter.drive = 0.6f;
    patch.osc.drift_cents = 10.0f;
    patch.add.shimmer = 0.7f;
    patch.fm.op[2].feedback = 3.0f;
    Patch expected = Applied(patch, F::Wild, -1.0f);
    expected.fx.saturation = 0.25f;
    EXPECT_EQ(Applied(patch, F::Clean, 1.0f), expected);
  }
}

// Widening raises the unison voice count from 1 to 3 at 0.5. Narrowing leaves 1 as it is. Full
// widening leaves a count of 5 as 5. Detune moves 4 cents per 0.5 in either direction, and width
// moves 0.225 per 0.5, capped at 1.
TEST(ApplyPerceptualForce, WideAddsUnisonVoicesOnlyWhenWidening) {
  Patch patch = SanitizedPatch(Architecture::Subtractive);
  patch.unison.voices = 1;
  const Patch wide = Applied(patch, F::Wide, 0.5f);
  EXPECT_EQ(wide.unison.voices, 3u);
  EXPECT_FLOAT_EQ(wide.unison.detune, patch.unison.detune + 4.0f);
  EXPECT_FLOAT_EQ(wide.unison.width, std::min(1.0f, patch.unison.width + 0.225f));
  const Patch narrow = Applied(patch, F::Wide, -0.5f);
  EXPECT_EQ(narrow.unison.voices, 1u);
  EXPECT_FLOAT_EQ(narrow.unison.detune, patch.unison.detune - 4.0f);
  patch.unison.voices = 5;
  EXPECT_EQ(Applied(patch, F::Wide, 1.0f).unison.voices, 5u);
}

// From the sanitised FM defaults, Deep sets reverb mix to 0.42 and delay mix to 0.12 and
// multiplies reverb decay by 2^1.2. Dry at full then zeroes both mixes and brings the decay back
// to the start, within float rounding.
TEST(ApplyPerceptualForce, DeepAddsSpace) {
  const Patch patch = SanitizedPatch(Architecture::Fm);
  const Patch deep = Applied(patch, F::Deep, 1.0f);
  EXPECT_FLOAT_EQ(deep.fx.reverb_mix, 0.42f);
  EXPECT_FLOAT_EQ(deep.fx.reverb_decay, patch.fx.reverb_decay * std::exp2(1.2f));
  EXPECT_FLOAT_EQ(deep.fx.delay_mix, 0.12f);
  const Patch dry = Applied(deep, F::Dry, 1.0f);
  EXPECT_EQ(dry.fx.reverb_mix, 0.0f);
  EXPECT_NEAR(dry.fx.reverb_decay, patch.fx.reverb_decay, 1e-5f);
  EXPECT_EQ(dry.fx.delay_mix, 0.0f);
}

// The negation rule is checked in all four architectures and for a small, a full and a negative
// amount.
TEST(ApplyPerceptualForce, OppositeForcesAreTheSameForceNegated) {
  for (Architecture architecture : {Architecture::Subtractive, Architecture::Fm,
                                    Architecture::Additive, Architecture::Hybrid}) {
    const Patch patch = SanitizedPatch(architecture);
    for (float amount : {1.0f, 0.3f, -0.6f}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(architecture) << " " << amount);
      EXPECT_EQ(Applied(patch, F::Dark, amount), Applied(patch, F::Bright, -amount));
      EXPECT_EQ(Applied(patch, F::Focused, amount), Applied(patch, F::Wide, -amount));
      EXPECT_EQ(Applied(patch, F::Dry, amount), Applied(patch, F::Deep, -amount));
    }
  }
  const Patch patch = SanitizedPatch(Architecture::Subtractive);
  // Also, Focused at −1 lands exactly where Wide at +1 does.
  EXPECT_EQ(Applied(patch, F::Focused, -1.0f), Applied(patch, F::Wide, 1.0f));
}

// Each force moves its fields in its direction and its opposite the other way.
TEST(ApplyPerceptualForce, ForcesPullTheirFieldsInOppositeDirections) {
  // Each case names a field, an architecture that exposes it, the force expected to raise it and
  // the one expected to lower it; read turns the field into a float. Slope is the one field that
  // Dark raises.
  struct Case {
    const char* field;
    Architecture architecture;
    F toward;
    F away;
    float (*read)(const Patch&);
  };
  const Case cases[] = {
      {"cutoff", Architecture::Hybrid, F::Bright, F::Dark,
       [](const Patch& p) { return p.filter.cutoff; }},
      {"fm level", Architecture::Fm, F::Bright, F::Dark,
       [](const Patch& p) { return p.fm.op[1].level; }},
      {"partials", Architecture::Additive, F::Bright, F::Dark,
       [](const Patch& p) { return static_cast<float>(p.add.partials); }},
      {"slope", Architecture::Additive, F::Dark, F::Bright,
       [](const Patch& p) { return p.add.slope; }},
      {"drive", Architecture::Subtractive, F::Wild, F::Clean,
       [](const Patch& p) { return p.filter.drive; }},
      {"stretch", Architecture::Additive, F::Wild, F::Clean,
       [](const Patch& p) { return p.add.stretch; }},
      {"feedback", Architecture::Fm, F::Wild, F::Clean,
       [](const Patch& p) { return p.fm.op[2].feedback; }},
      {"detune", Architecture::Fm, F::Wide, F::Focused,
       [](const Patch& p) { return p.unison.detune; }},
      {"width", Architecture::Additive, F::Wide, F::Focused,
       [](const Patch& p) { return p.unison.width; }},
      {"reverb decay", Architecture::Subtractive, F::Deep, F::Dry,
       [](const Patch& p) { return p.fx.reverb_decay; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Patch patch = SanitizedPatch(c.architecture);
    // Start mid-range so both directions have room.
    patch.filter.drive = 0.5f;
    // These mid-range values keep both directions clear of their clamps, so each force can move
    // its field.
    patch.add.stretch = 1.0f;
    patch.add.shimmer = 0.5f;
    patch.fm.op[2].feedback = 3.0f;
    patch.unison.width = 0.5f;
    // Both forces are applied at 0.4 to the same start. The strict comparisons catch a force that
    // leaves its field unchanged or clamps it straight back.
    const float start = c.read(patch);
    EXPECT_GT(c.read(Applied(patch, c.toward, 0.4f)), start);
    EXPECT_LT(c.read(Applied(patch, c.away, 0.4f)), start);
  }
}

// A force value outside the eight still runs the sanitise step. The retired architecture and the
// 90000 Hz cutoff therefore come out exactly as SanitizePatch alone leaves them, for either sign
// of amount.
TEST(ApplyPerceptualForce, UnknownForcesOnlySanitise) {
  Patch patch;
  patch.architecture = Architecture::Retired;
  patch.filter.cutoff = 90000.0f;
  Patch expected = patch;
  SanitizePatch(expected);
  EXPECT_EQ(Applied(patch, F(9), 1.0f), expected);
  EXPECT_EQ(Applied(patch, F(255), -1.0f), expected);
}

// Sanitising the result a second time changes nothing, so the force's output is already sanitised.
// The retired architecture comes out as Hybrid, and the bpm of 999 is brought back into range
// along the way.
TEST(ApplyPerceptualForce, AlwaysLeavesASanitisedPatch) {
  Patch patch;
  patch.architecture = Architecture::Retired;
  patch.performance.bpm = 999.0f;
  const Patch nudged = Applied(patch, F::Deep, 0.2f);
  Patch again = nudged;
  SanitizePatch(again);
  EXPECT_EQ(again, nudged);
  EXPECT_EQ(nudged.architecture, Architecture::Hybrid);
}

// For each of the eight forces, an amount of zero or NaN returns the sanitised patch exactly as it
// was, so no NaN reaches any field.
TEST(ApplyPerceptualForce, AZeroOrNaNAmountMovesNothing) {
  const Patch patch = SanitizedPatch(Architecture::Subtractive);
  for (int force = 0; force < 8; ++force) {
    SCOPED_TRACE(force);
    EXPECT_EQ(Applied(patch, F(force), 0.0f), patch);
    EXPECT_EQ(Applied(patch, F(force), std::numeric_limits<float>::quiet_NaN()), patch);
  }
}

}  // namespace
}  // namespace vantorel::dsp
