/*
 * Tests the per-component randomizer's rules on dsp::Patch values: which lists of controls count
 * as meaningful, which controls may be rolled, how locks are toggled, and how one control is
 * varied. Randomize, ToggleLock and LocalVariation return new patches or values and never change
 * their input, so each test compares a result with the patch it started from. SeedForDraw turns a
 * chosen draw into a seed, so exact steps and the reflection at a range's ends can be checked
 * without searching seeds. Explored is checked against a fixed table of control indices.
 */
#include "desktop/design/component_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop::component_random {
namespace {

using dsp::ControlId;

constexpr ControlId kGain = static_cast<ControlId>(0);
constexpr ControlId kCutoff = static_cast<ControlId>(9);
constexpr ControlId kUnison = static_cast<ControlId>(137);
constexpr ControlId kChorus = static_cast<ControlId>(143);
constexpr ControlId kDelay = static_cast<ControlId>(146);
constexpr ControlId kMacro1 = static_cast<ControlId>(177);

// Scans every control index for those the dsp module marks retired; the first test needs at least
// one.
std::vector<ControlId> RetiredControls() {
  std::vector<ControlId> ids;
  for (int id = 0; id < dsp::kControlCount; ++id)
    if (dsp::IsRetiredControl(static_cast<ControlId>(id)))
      ids.push_back(static_cast<ControlId>(id));
  return ids;
}

// The seed whose draw for `id` is exactly `top24` (the top 24 bits of the mixed hash), found by
// running the mixing function backwards, so a test can ask for a chosen step.
std::uint64_t SeedForDraw(ControlId id, std::uint64_t top24) {
  const auto inverse = [](std::uint64_t odd) {
    // Starting from the odd multiplier itself is already correct in the low 3 bits, since any odd
    // number squared is 1 mod 8. Each step doubles the correct bits, so six steps give 192, which
    // covers all 64.
    std::uint64_t x = odd;  // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
  };
  const auto unshift = [](std::uint64_t y, int shift) {
    std::uint64_t x = y;
    // Inverts x ^ (x >> shift) by refilling the high bits first; 64 / shift + 1 rounds are enough
    // to settle every bit.
    for (int i = 0; i < 64 / shift + 1; ++i) x = y ^ (x >> shift);
    return x;
  };
  // Only the top 24 bits are chosen; the low 40 are left zero because any value there gives the
  // same draw.
  std::uint64_t z = top24 << 40;
  z *= inverse(0x94D049BB133111EBull);
  z = unshift(z, 27);
  z *= inverse(0xBF58476D1CE4E5B9ull);
  z = unshift(z, 30);
  // Undoing the per-control offset last makes the seed specific to this id: another control with
  // the same seed draws something else.
  return z - (static_cast<std::uint64_t>(id) + 1u) * 0x9E3779B97F4A7C15ull;
}

TEST(ComponentRandom, ListsWithoutRangedControlsAreNotMeaningfulAndNeverChange) {
  const auto retired = RetiredControls();
  ASSERT_FALSE(retired.empty());
  const dsp::Patch patch;
  // A list of only retired controls has nothing to roll, so it counts as empty: Randomize and
  // ToggleLock return the patch unchanged, and AllLocked is false rather than true for having
  // nothing unlocked.
  EXPECT_FALSE(Meaningful(retired));
  EXPECT_FALSE(Meaningful({}));
  EXPECT_EQ(Randomize(patch, retired, 7), patch);
  EXPECT_EQ(Randomize(patch, {}, 7), patch);
  EXPECT_FALSE(AllLocked(patch, retired));
  EXPECT_EQ(ToggleLock(patch, retired), patch);
}

TEST(ComponentRandom, LockedAndTempoSyncedControlsAreMeaningfulButNotEligible) {
  dsp::Patch patch;
  patch.lock.control[kGain] = true;
  // Any nonzero tempo entry marks the control as synced, which removes it from rolling.
  patch.tempo.control[kDelay + 1] = 5;  // TIME follows the host tempo
  const std::vector<ControlId> list = {kGain, static_cast<ControlId>(kDelay + 1)};
  // Meaningful depends only on the ids in the list, while Eligible also reads the patch's locks
  // and tempo state.
  EXPECT_TRUE(Meaningful(list));
  EXPECT_FALSE(Eligible(patch, kGain));
  EXPECT_FALSE(Eligible(patch, list[1]));
  EXPECT_EQ(Randomize(patch, list, 99), patch);
}

TEST(ComponentRandom, AMacroIsRolledOnlyWhenItExistsAndMovesNothingLocked) {
  dsp::Patch patch;
  EXPECT_FALSE(Eligible(patch, kMacro1)) << "absent macro";
  patch.macro[0].present = true;
  patch.macro[0].target[3].control = kCutoff;
  // A present macro with a target is eligible; once one of its targets is locked it is not, even
  // though its own lock stays clear.
  EXPECT_TRUE(Eligible(patch, kMacro1));
  patch.lock.control[kCutoff] = true;
  EXPECT_FALSE(Eligible(patch, kMacro1)) << "a target is locked";
  EXPECT_FALSE(dsp::IsRandomLocked(patch, kMacro1)) << "its own lock stays clear";
}

TEST(ComponentRandom, ToggleLockKeepsPanelLocksAndTogglesOwnBytesAsAWhole) {
  // A control of the effects panel, held by the panel's lock, beside one the panel does not own.
  ControlId panel_owned = dsp::kNoControl;
  // Takes whichever of the two controls the Effects panel owns.
  for (ControlId id : {kChorus, kDelay})
    if (dsp::PanelOwnsControl(dsp::RandomPanel::Effects, id)) panel_owned = id;
  ASSERT_NE(panel_owned, dsp::kNoControl);
  ASSERT_FALSE(dsp::PanelOwnsControl(dsp::RandomPanel::Effects, kUnison));

  dsp::Patch patch;
  patch.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::Effects)] = true;
  const std::vector<ControlId> list = {panel_owned, kUnison};
  ASSERT_FALSE(AllLocked(patch, list));

  // Locking adds per-control locks only where none holds yet, so the panel-owned control gets no
  // lock of its own.
  const dsp::Patch locked = ToggleLock(patch, list);
  EXPECT_TRUE(locked.lock.control[kUnison]);
  EXPECT_FALSE(locked.lock.control[panel_owned]) << "already locked through its panel";
  EXPECT_TRUE(AllLocked(locked, list));

  // Unlocking clears only the locks ToggleLock set itself, and the panel lock keeps the panel's
  // control locked.
  const dsp::Patch unlocked = ToggleLock(locked, list);
  EXPECT_FALSE(unlocked.lock.control[kUnison]);
  EXPECT_TRUE(dsp::IsRandomLocked(unlocked, panel_owned)) << "the panel lock stays";
  EXPECT_FALSE(AllLocked(unlocked, list));
}

TEST(ComponentRandom, AnIntegerControlThatWouldNotMoveStepsOneUnitInsideItsRange) {
  for (const float start : {1.0f, 4.0f, 8.0f}) {
    dsp::Patch patch;
    dsp::WriteControlUnchecked(patch, kUnison, start);
    // For 300 seeds at the bottom, middle and top of the 1 to 8 range, the result always moves and
    // stays a whole number within the range.
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
      const float value = detail::LocalVariation(patch, kUnison, seed);
      SCOPED_TRACE(testing::Message() << "start " << start << " seed " << seed);
      EXPECT_NE(value, start);
      EXPECT_EQ(value, std::round(value));
      EXPECT_GE(value, 1.0f);
      EXPECT_LE(value, 8.0f);
    }
  }
  // A draw just below zero rounds back to the start and so steps down; at the minimum, up.
  const std::uint64_t small_negative = (1u << 23) - 1u;
  dsp::Patch patch;
  dsp::WriteControlUnchecked(patch, kUnison, 4.0f);
  EXPECT_EQ(detail::LocalVariation(patch, kUnison, SeedForDraw(kUnison, small_negative)), 3.0f);
  dsp::WriteControlUnchecked(patch, kUnison, 1.0f);
  EXPECT_EQ(detail::LocalVariation(patch, kUnison, SeedForDraw(kUnison, small_negative)), 2.0f);
}

TEST(ComponentRandom, ALocalStepReflectsAtTheEndsOfTheRange) {
  struct Case {
    float position;
    // For example, 1 << 22 gives 2^22 / 2^23 − 1 = −0.5.
    std::uint64_t top24;  // draw = top24 / 2^23 - 1
    float expected;
  };
  const Case cases[] = {
      {0.05f, 1u << 22, 0.04f},                 // draw -0.5: 0.05 - 0.09 reflects to 0.04
      {0.95f, (1u << 23) + (1u << 22), 0.96f},  // draw +0.5: 0.95 + 0.09 reflects to 0.96
      {0.5f, 1u << 23, 0.5f},                   // draw 0 keeps a continuous control
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    dsp::Patch patch;
    // Positions are set and read in normalized form, so the expected values are independent of the
    // control's units.
    dsp::WriteControlUnchecked(patch, kChorus, dsp::ControlFromNormalized(kChorus, c.position));
    const float value = detail::LocalVariation(patch, kChorus, SeedForDraw(kChorus, c.top24));
    EXPECT_NEAR(dsp::ControlToNormalized(kChorus, value), c.expected, 1e-5f);
  }
}

TEST(ComponentRandom, RandomizeIsRepeatableChangesSomethingAndLeavesTheRestAlone) {
  dsp::Patch patch;
  patch.lock.control[kCutoff] = true;
  const std::vector<ControlId> list = {kGain, kCutoff, kUnison, kChorus, kDelay};
  // The same seed gives the same patch, and each seed from 1 to 39 changes at least one control.
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    const dsp::Patch result = Randomize(patch, list, seed);
    EXPECT_EQ(result, Randomize(patch, list, seed));
    EXPECT_NE(result, patch);
    EXPECT_EQ(dsp::ReadControl(result, kCutoff), dsp::ReadControl(patch, kCutoff)) << "locked";
    for (const auto id : list) {
      const auto* descriptor = dsp::DescriptorFor(id);
      const float value = dsp::ReadControl(result, id);
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_GE(value, descriptor->minimum);
      EXPECT_LE(value, descriptor->maximum);
    }
    // Nothing outside the list moves.
    dsp::Patch outside = result;
    // Writing the original values back over the listed controls must recreate the starting patch
    // exactly.
    for (const auto id : list) dsp::WriteControlUnchecked(outside, id, dsp::ReadControl(patch, id));
    EXPECT_EQ(outside, patch);
  }
}

TEST(ComponentRandom, OnlyTheSoundShapingControlsFollowTheExploration) {
  struct Case {
    int id;
    bool explored;
  };
  // Spot checks on both sides of several boundaries between explored and unexplored indices.
  const Case cases[] = {{0, true},    {1, false},   {7, true},    {8, false},   {12, false},
                        {13, true},   {62, true},   {63, false},  {69, true},   {135, true},
                        {136, false}, {140, false}, {142, true},  {145, false}, {148, true},
                        {150, false}, {152, true},  {153, false}, {225, false}};
  for (const auto& c : cases)
    EXPECT_EQ(detail::Explored(static_cast<ControlId>(c.id)), c.explored) << c.id;
}

}  // namespace
}  // namespace vantorel::desktop::component_random
