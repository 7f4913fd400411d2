/*
 * Tests the seeded variation draws: the bounded step helpers, envelope mutation, Explore (a move
 * whose size grows with a radius) and Mutate (a few changes to settings that are heard). Each test
 * builds a patch, sometimes with locks, tempo syncs or routes set, runs the randomizer with a
 * fixed seed, and compares the result with the input or with a second identical call. The helpers
 * count changed controls and build patches where tempo divisions pin all but one control. A golden
 * fixture pins the exact patch lines each seed changes.
 */
#include "learn/explore_mutate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "learn/golden_patches.h"
#include "learn/patch_randomiser.h"

namespace vantorel::learn {
namespace {

using dsp::Architecture;
using dsp::ControlId;
using dsp::Patch;

// Mutate resolves release stages even when it changes nothing, so expected patches go through the
// same resolution before being compared.
Patch Resolved(Patch p) {
  dsp::ResolveReleaseStages(p);
  return p;
}

// The number of controls whose stored value differs.
int ChangedControls(const Patch& a, const Patch& b) {
  int changed = 0;
  for (int id = 0; id < dsp::kControlCount; ++id) {
    // Raw stored values are compared, so a change of any size counts once per control. Route
    // depths and engine amounts are not controls, so callers count them separately.
    if (dsp::ReadControl(a, ControlId(id)) != dsp::ReadControl(b, ControlId(id))) ++changed;
  }
  return changed;
}

// A patch in which only `free_control` may be mutated: every other control follows a tempo
// division, which mutation never touches.
Patch OnlyFreeControl(int free_control) {
  Patch p;
  // A 1 in every tempo entry marks every control as synced. Passing -1 keeps them all synced,
  // leaving no free control.
  p.tempo.control.fill(1);
  if (free_control >= 0) p.tempo.control[static_cast<std::size_t>(free_control)] = 0;
  return p;
}

TEST(LinearAndLogStep, StayWithinTheirBounds) {
  Random random(3);
  for (int i = 0; i < 5000; ++i) {
    const float linear = LinearStep(random, 0.9f, 0.5f, 0.0f, 1.0f);
    ASSERT_GE(linear, 0.0f);
    ASSERT_LE(linear, 1.0f);
    const float logarithmic = LogStep(random, 30.0f, 1.0f, 20.0f, 24000.0f);
    ASSERT_GE(logarithmic, 20.0f);
    ASSERT_LE(logarithmic, 24000.0f);
  }
  // A fresh generator with the same seed, so these checks do not depend on how many draws the loop
  // above used.
  Random zero_width(3);
  // A zero-width step only clamps: a start of 7.0 above the maximum 2.0 comes back as 2.0.
  EXPECT_EQ(LinearStep(zero_width, 7.0f, 0.0f, 0.0f, 2.0f), 2.0f);
  EXPECT_EQ(LogStep(zero_width, 0.0f, 0.0f, 0.5f, 4.0f), 0.5f);
  // A NaN start falls to the lower bound of -1.0 rather than spreading NaN into the patch.
  EXPECT_EQ(LinearStep(zero_width, std::nanf(""), 0.3f, -1.0f, 1.0f), -1.0f);
}

TEST(MutateEnvelope, KeepsEveryStageInsideTheExplorationRange) {
  Random random(11);
  dsp::EnvelopeParams e;
  for (int i = 0; i < 500; ++i) {
    MutateEnvelope(random, e, 1.0f);
    ASSERT_GE(e.attack, 0.0003f);
    ASSERT_LE(e.attack, 4.0f);
    ASSERT_GE(e.decay, 0.001f);
    ASSERT_LE(e.decay, 6.0f);
    ASSERT_GE(e.sustain, 0.0f);
    ASSERT_LE(e.sustain, 1.0f);
    ASSERT_GE(e.release, 0.001f);
    ASSERT_LE(e.release, 8.0f);
    // The attack curve stays within -1 to 1 on every one of the 500 chained mutations.
    ASSERT_LE(std::abs(e.attack_curve), 1.0f);
  }
}

TEST(Explore, RadiusZeroOnlyClampsIntoTheExplorationBounds) {
  Patch input;
  input.env.attack = 6.0f;
  input.filter.cutoff = 24000.0f;
  input.mod.route[0].enabled = true;
  input.mod.route[0].depth = 0.7f;
  const Patch result = PatchRandomizer{}.Explore(input, 19, 0.0f);
  // At radius 0 nothing moves, but values are clamped into the exploration range: attack 6.0
  // becomes 4.0, and cutoff 24000 becomes 21000, which is narrower than the 24000 bound used in
  // the LogStep test.
  EXPECT_EQ(result.env.attack, 4.0f);
  EXPECT_EQ(result.filter.cutoff, 21000.0f);
  EXPECT_EQ(result.mod.route, input.mod.route);
  EXPECT_EQ(result.route, input.route);
  EXPECT_FLOAT_EQ(result.gain, input.gain);
  EXPECT_EQ(result.osc, input.osc);
  EXPECT_EQ(result.fm, input.fm);
  // A new patch's source envelopes are gates faster than the exploration floor.
  EXPECT_FLOAT_EQ(result.mix.engine[0].amp_env.attack, 0.0003f);
}

TEST(Explore, RadiusOutsideZeroToOneIsClamped) {
  const PatchRandomizer randomizer;
  const Patch input = randomizer.Generate(4, Architecture::Hybrid);
  // Radius 7.5 behaves as 1.0, and -2.0 or NaN behave as 0.0. The same seed 8 is used on both
  // sides, so the whole patches must match.
  EXPECT_EQ(randomizer.Explore(input, 8, 7.5f), randomizer.Explore(input, 8, 1.0f));
  EXPECT_EQ(randomizer.Explore(input, 8, -2.0f), randomizer.Explore(input, 8, 0.0f));
  EXPECT_EQ(randomizer.Explore(input, 8, std::nanf("")), randomizer.Explore(input, 8, 0.0f));
}

TEST(Explore, IsReproducibleAndMovesFurtherWithALargerRadius) {
  const PatchRandomizer randomizer;
  for (Architecture architecture : {Architecture::Subtractive, Architecture::Fm,
                                    Architecture::Additive, Architecture::Hybrid}) {
    SCOPED_TRACE(static_cast<int>(architecture));
    const Patch input = randomizer.Generate(21, architecture);
    EXPECT_EQ(randomizer.Explore(input, 5, 0.4f), randomizer.Explore(input, 5, 0.4f));
    double near = 0.0;
    double far = 0.0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const Patch small = randomizer.Explore(input, seed, 0.05f);
      const Patch large = randomizer.Explore(input, seed, 1.0f);
      for (int id = 0; id < dsp::kControlCount; ++id) {
        const ControlId c = ControlId(id);
        // Distances are taken on the normalized scale, so every control weighs alike whatever its
        // units. They are summed over all controls and 20 seeds.
        const float start = dsp::ControlToNormalized(c, dsp::ReadControl(input, c));
        near += std::abs(dsp::ControlToNormalized(c, dsp::ReadControl(small, c)) - start);
        far += std::abs(dsp::ControlToNormalized(c, dsp::ReadControl(large, c)) - start);
      }
    }
    EXPECT_GT(near, 0.0);
    // Radius 1.0 is 20 times 0.05, but only 4 times the movement is required, which leaves room
    // for steps cut short at the bounds.
    EXPECT_GT(far, 4.0 * near);
  }
}

TEST(Explore, KeepsRandomLockedControlsSectionsAndRoutes) {
  const PatchRandomizer randomizer;
  Patch input = randomizer.Generate(12, Architecture::Subtractive);
  input.lock.control[9] = true;   // CUTOFF
  input.lock.control[73] = true;  // SUB LEVEL
  // Locking source 0 must freeze the whole oscillator section.
  input.lock.source[0] = true;    // oscillators 2-8
  input.mod.route[0].random_locked = true;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    const Patch result = randomizer.Explore(input, seed, 1.0f);
    EXPECT_EQ(result.filter.cutoff, input.filter.cutoff);
    EXPECT_EQ(result.mix.engine[0].level, input.mix.engine[0].level);
    EXPECT_EQ(result.osc, input.osc);
    EXPECT_EQ(result.mod.route[0], input.mod.route[0]);
    EXPECT_EQ(result.lock, input.lock);
    // Resonance is unlocked, so it must move for every seed at radius 1. This shows the locks are
    // selective and do not freeze the whole patch.
    EXPECT_NE(result.filter.resonance, input.filter.resonance);
  }
  Patch whole = input;
  whole.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::WholeSound)] = true;
  // A whole-sound panel lock makes Explore return the input exactly.
  EXPECT_EQ(randomizer.Explore(whole, 3, 1.0f), whole);
}

TEST(Mutate, NonPositiveOrNonFiniteAmountReturnsTheInputWithResolvedReleaseStages) {
  Patch input;
  input.filter.cutoff = 1234.0f;
  // Infinity is refused like zero, negative and NaN amounts.
  for (float amount : {0.0f, -0.3f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    SCOPED_TRACE(amount);
    const Patch result = PatchRandomizer{}.Mutate(input, 1, amount);
    EXPECT_EQ(result, Resolved(input));
    EXPECT_TRUE(result.release_stages_resolved);
  }
}

TEST(Mutate, ChangesThreeToFiveSettingsThatMatter) {
  const PatchRandomizer randomizer;
  Patch input = Resolved(randomizer.Generate(40, Architecture::Subtractive));
  input.route = {};  // no typed route lets another engine be heard
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    const Patch result = randomizer.Mutate(input, seed, 0.22f);
    EXPECT_EQ(result, randomizer.Mutate(input, seed, 0.22f));
    // Modulation depths and engine route amounts count as changed settings next to the controls.
    int changed = ChangedControls(input, result);
    for (std::size_t slot = 0; slot < input.mod.route.size(); ++slot) {
      if (result.mod.route[slot].depth != input.mod.route[slot].depth) ++changed;
    }
    for (std::size_t slot = 0; slot < input.route.engine.size(); ++slot) {
      if (result.route.engine[slot].amount != input.route.engine[slot].amount) ++changed;
    }
    // With amount 0.22, each of the 30 seeds must change between 3 and 5 settings.
    EXPECT_GE(changed, 3);
    EXPECT_LE(changed, 5);
    // The FM engine is not heard in a subtractive patch without routes from it.
    EXPECT_TRUE(result.fm == input.fm);
  }
}

TEST(Mutate, LeavesAPatchWhoseEveryCandidateIsLockedOrSyncedUnchanged) {
  const PatchRandomizer randomizer;
  Patch locked = Resolved(randomizer.Generate(6, Architecture::Hybrid));
  // Every control locked plus the motion lock leaves Mutate no candidate at all.
  locked.lock.control.fill(true);
  locked.lock.motion = true;
  EXPECT_EQ(randomizer.Mutate(locked, 2, 0.5f), locked);

  const Patch synced = Resolved(OnlyFreeControl(-1));
  EXPECT_EQ(randomizer.Mutate(synced, 2, 0.5f), synced);
}

TEST(Mutate, NeverMovesATempoSyncedOrLockedControl) {
  const PatchRandomizer randomizer;
  const Patch only_cutoff = Resolved(OnlyFreeControl(9));
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const Patch result = randomizer.Mutate(only_cutoff, seed, 0.22f);
    // The cutoff is the only free control, so exactly one control changes, and it must be the
    // cutoff.
    EXPECT_EQ(ChangedControls(only_cutoff, result), 1);
    EXPECT_NE(result.filter.cutoff, only_cutoff.filter.cutoff);
  }
  Patch locked = only_cutoff;
  locked.lock.control[9] = true;
  EXPECT_EQ(randomizer.Mutate(locked, 1, 0.22f), locked);
}

TEST(Mutate, StepsAControlAtTheTopOfItsRangeDownwards) {
  Patch input = Resolved(OnlyFreeControl(10));  // RESONANCE
  // Resonance is set to its maximum, where an upward step would be clamped back. Each seed must
  // still move it downwards at amount 1.0.
  input.filter.resonance = dsp::DescriptorFor(ControlId{10})->maximum;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const Patch result = PatchRandomizer{}.Mutate(input, seed, 1.0f);
    EXPECT_LT(result.filter.resonance, input.filter.resonance) << seed;
  }
}

TEST(Mutate, MovesOnlyTheRouteAmountsOfUnlockedActiveRoutes) {
  Patch input = Resolved(OnlyFreeControl(-1));
  input.mod.route[2].enabled = true;
  input.mod.route[2].depth = 0.5f;
  input.mod.route[3].enabled = true;
  input.mod.route[3].random_locked = true;
  // All controls are synced, so only route 2 can change. Route 3 is enabled but random-locked and
  // must stay as it was.
  const Patch result = PatchRandomizer{}.Mutate(input, 4, 0.22f);
  EXPECT_NE(result.mod.route[2].depth, 0.5f);
  EXPECT_EQ(result.mod.route[3], input.mod.route[3]);

  Patch motion_locked = input;
  motion_locked.lock.motion = true;
  // The motion lock also freezes the depth of an unlocked active route.
  EXPECT_EQ(PatchRandomizer{}.Mutate(motion_locked, 4, 0.22f), motion_locked);
}

// Explore and mutate promise the same variation for the same seed: a draw taken in another
// order, or a step of another size, changes these texts.
TEST(ExploreAndMutate, SeedsGiveTheirGoldenVariations) {
  const PatchRandomizer randomizer;
  const Architecture architectures[] = {Architecture::Subtractive, Architecture::Fm,
                                        Architecture::Additive, Architecture::Hybrid};
  const char* names[] = {"subtractive", "fm", "additive", "hybrid"};
  std::vector<testing::GoldenCase> cases;
  for (std::size_t a = 0; a < std::size(architectures); ++a) {
    // Each architecture starts from its own generated patch, seeded 11 to 14, so the four families
    // differ.
    const Patch start = randomizer.Generate(11 + a, architectures[a]);
    for (const std::uint64_t seed : {5ull, 77777ull}) {
      const std::string suffix = std::string(names[a]) + " " + std::to_string(seed);
      cases.emplace_back("explore 0.35 " + suffix,
                         testing::ChangedLines(start, randomizer.Explore(start, seed, 0.35f)));
      cases.emplace_back("mutate 0.5 " + suffix,
                         testing::ChangedLines(start, randomizer.Mutate(start, seed, 0.5f)));
    }
  }
  // Fails unless every title is present and the fixture has exactly as many sections as there are
  // cases. Setting VANTOREL_UPDATE_GOLDEN rewrites the file instead and skips the test.
  testing::ExpectGolden("explore_mutate_golden.txt", cases);
}

}  // namespace
}  // namespace vantorel::learn
