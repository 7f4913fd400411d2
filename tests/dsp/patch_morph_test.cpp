/*
 * Tests MorphPatches, which builds a patch between two endpoints at a position t. At t of zero or
 * below, and at any non-finite t, it returns the first endpoint untouched and unsanitised. At one
 * or above it returns the second. Between them, continuous values blend linearly or in octaves,
 * and discrete choices switch to the second endpoint from t = 0.5. Modulation routes and rhythm
 * modules blend only when their other fields match, and non-finite endpoint values never reach the
 * result.
 */
#include "dsp/patch_morph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "dsp/patch_sanitize.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kInf;
using test::kNaN;

// Two sanitised endpoints that differ in continuous values and in discrete choices.
struct Endpoints {
  Patch a;
  Patch b;
  Endpoints() {
    a.filter.cutoff = 100.0f;
    b.filter.cutoff = 10000.0f;
    a.gain = 0.2f;
    b.gain = 0.6f;
    a.architecture = Architecture::Fm;
    b.architecture = Architecture::Additive;
    a.filter.mode = FilterMode::BandPass;
    b.filter.mode = FilterMode::Notch;
    a.fx.chorus_enabled = true;
    b.fx.chorus_enabled = false;
    a.tempo.control[147] = 0;
    b.tempo.control[147] = 17;
    // Sanitising also turns b's tempo division on control 147 into a synced delay time, which the
    // discrete-choice test expects to survive the morph.
    SanitizePatch(a);
    SanitizePatch(b);
  }
};

TEST(MorphPatches, EndpointsAreExactCopies) {
  Endpoints e;
  e.a.env.attack = kNaN;  // copies are not sanitised
  const Patch at_zero = MorphPatches(e.a, e.b, 0.0f);
  // memcmp is used instead of == because the NaN attack never compares equal to itself; equal
  // bytes show the copy is exact.
  EXPECT_EQ(std::memcmp(&e.a.env, &at_zero.env, sizeof e.a.env), 0);
  // Even +infinity falls back to the first endpoint rather than the second, so only a finite t of
  // at least one selects b.
  for (float t : {kNaN, -0.5f, kInf, -kInf}) {
    SCOPED_TRACE(t);
    const Patch out = MorphPatches(e.a, e.b, t);
    EXPECT_TRUE(std::isnan(out.env.attack));
    EXPECT_FALSE(out.release_stages_resolved);  // not resolved either
  }
  // A t of one or more gives the second endpoint, equal to b field for field.
  EXPECT_EQ(MorphPatches(e.a, e.b, 1.0f), e.b);
  EXPECT_EQ(MorphPatches(e.a, e.b, 1.5f), e.b);
}

TEST(MorphPatches, ContinuousValuesBlendLinearlyOrInOctaves) {
  Endpoints e;
  const Patch quarter = MorphPatches(e.a, e.b, 0.25f);
  // Cutoff blends in octaves: 100 * (10000 / 100)^0.25 = 100 * 3.1623 = 316.23, and at 0.5 it
  // gives the geometric mean, 1000. Gain blends linearly: 0.2 + 0.25 * 0.4 = 0.3.
  EXPECT_NEAR(quarter.filter.cutoff, 316.23f, 0.01f);
  EXPECT_FLOAT_EQ(quarter.gain, 0.3f);
  const Patch middle = MorphPatches(e.a, e.b, 0.5f);
  EXPECT_NEAR(middle.filter.cutoff, 1000.0f, 0.01f);
  EXPECT_FLOAT_EQ(middle.gain, 0.4f);
}

TEST(MorphPatches, DiscreteChoicesComeFromTheNearerEndpoint) {
  Endpoints e;
  const Patch before = MorphPatches(e.a, e.b, 0.49f);
  EXPECT_EQ(before.architecture, Architecture::Fm);
  EXPECT_EQ(before.filter.mode, FilterMode::BandPass);
  EXPECT_TRUE(before.fx.chorus_enabled);
  EXPECT_EQ(before.tempo.control[147], 0);
  // The switch point is inclusive: at exactly 0.5 every discrete field already comes from b.
  const Patch after = MorphPatches(e.a, e.b, 0.5f);
  EXPECT_EQ(after.architecture, Architecture::Additive);
  EXPECT_EQ(after.filter.mode, FilterMode::Notch);
  EXPECT_FALSE(after.fx.chorus_enabled);
  EXPECT_EQ(after.tempo.control[147], 17);
  EXPECT_EQ(after.fx.delay_time, 0.5f);  // the synced value, after sanitising
}

TEST(MorphPatches, CountsRoundHalvesAwayFromZero) {
  Patch a;
  Patch b;
  a.add.partials = 18;
  b.add.partials = 16;
  // 18 + 0.25 * (16 - 18) = 17.5 rounds away from zero to 18; at 0.75 the value 16.5 rounds to 17.
  EXPECT_EQ(MorphPatches(a, b, 0.25f).add.partials, 18u);
  EXPECT_EQ(MorphPatches(a, b, 0.75f).add.partials, 17u);
}

TEST(MorphPatches, ModulationRoutesBlendOnlyWhenTheyAgree) {
  Patch a;
  Patch b;
  for (Patch* p : {&a, &b}) {
    p->mod.route[0].enabled = true;
    p->mod.route[0].destination = kControlGain;
  }
  a.mod.route[0].depth = 0.2f;
  b.mod.route[0].depth = 0.6f;
  EXPECT_FLOAT_EQ(MorphPatches(a, b, 0.25f).mod.route[0].depth, 0.3f);
  // A differing cc makes the routes disagree, so depth is no longer blended but taken whole from
  // the nearer endpoint.
  b.mod.route[0].cc = 7;
  EXPECT_EQ(MorphPatches(a, b, 0.25f).mod.route[0].depth, 0.2f);
  EXPECT_EQ(MorphPatches(a, b, 0.75f).mod.route[0].depth, 0.6f);
  b.mod.route[0].cc = a.mod.route[0].cc;
  b.mod.route[0].expression.text[200] = 'x';  // every byte of the text is compared
  EXPECT_EQ(MorphPatches(a, b, 0.25f).mod.route[0].depth, 0.2f);
}

TEST(MorphPatches, RhythmModulesFollowTheNearerEndpoint) {
  Patch a;
  Patch b;
  a.rhythm.modules[0].present = true;
  a.rhythm.modules[0].id = 1;
  EXPECT_TRUE(MorphPatches(a, b, 0.3f).rhythm.modules[0].present);
  // At 0.5 the empty slot of b wins, the same switch point used for discrete choices.
  EXPECT_FALSE(MorphPatches(a, b, 0.5f).rhythm.modules[0].present);
  b.rhythm.modules[0] = a.rhythm.modules[0];
  a.rhythm.modules[0].gate = 0.2f;
  b.rhythm.modules[0].gate = 0.6f;
  EXPECT_FLOAT_EQ(MorphPatches(a, b, 0.25f).rhythm.modules[0].gate, 0.3f);
  // Differing ids stop the gate blend even though every other field matches.
  b.rhythm.modules[0].id = 2;
  EXPECT_EQ(MorphPatches(a, b, 0.25f).rhythm.modules[0].gate, 0.2f);
}

TEST(MorphPatches, ReleaseStagesAreThoseOfTheNearerEndpoint) {
  Patch a;
  Patch b;
  b.mix.engine[0].amp_env.release = 1.0f;  // no longer a gate
  const Patch near_a = MorphPatches(a, b, 0.4f);
  EXPECT_TRUE(near_a.release_stages_resolved);
  // Stage 1 follows engine 0's amplitude envelope. a's envelope is still the default gate, so near
  // a the stage stays off, and near b it turns on.
  EXPECT_FALSE(near_a.release_enabled[1]);
  EXPECT_TRUE(MorphPatches(a, b, 0.6f).release_enabled[1]);
}

TEST(MorphPatches, NonFiniteEndpointsGiveAFinitePatch) {
  auto a = std::make_unique<Patch>();
  auto b = std::make_unique<Patch>();
  b->gain = kNaN;
  b->filter.cutoff = kInf;
  const Patch out = MorphPatches(*a, *b, 0.5f);
  // b's NaN gain comes out as the new-patch gain rather than a blend, and the infinite cutoff ends
  // up finite.
  EXPECT_EQ(out.gain, Patch{}.gain);
  EXPECT_TRUE(std::isfinite(out.filter.cutoff));
}

}  // namespace
}  // namespace vantorel::dsp
