/*
 * Checks the relative-macro rules: the default target each control gets, how RelativeValue moves a
 * control's value through each present macro in turn, how ApplyRelativeMacros writes those values
 * into a patch, and how CreateRelativeMacro and SanitizeRelativeMacros fill and repair macros.
 * WithMacro builds a patch with one present macro aimed at a single control, and most cases read
 * the result through RelativeValue. The expected numbers follow two rules. An offset target adds
 * amount times depth, so for gain 0.5 × 0.5 lifts 0.5 to 0.75. A scale target multiplies by two to
 * the power of amount times depth, and both results are clamped to the control's range.
 */
#include "dsp/relative_macros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/control_access.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kNaN;

// A patch whose macro 0 (or another) moves one control.
Patch WithMacro(std::size_t m, float amount, RelativeTarget target) {
  // Every target slot except slot 0 is set to kEmptyRelativeTarget, so only one control moves. The
  // amount is stored exactly as given, which lets TargetLimits check the clamping that happens
  // when the value is read.
  Patch patch;
  patch.macro[m].present = true;
  patch.macro[m].amount = amount;
  patch.macro[m].target.fill(kEmptyRelativeTarget);
  patch.macro[m].target[0] = target;
  return patch;
}

TEST(RelativeMacros, DefaultTargetsFollowTheControlScale) {
  EXPECT_EQ(DefaultRelativeTarget(kControlCutoff),
            (RelativeTarget{kControlCutoff, RelativeMode::scale, 3.0f}));
  EXPECT_EQ(DefaultRelativeTarget(ControlId(18)),  // a ratio
            (RelativeTarget{ControlId(18), RelativeMode::scale, 3.0f}));
  EXPECT_EQ(DefaultRelativeTarget(kControlGain),
            (RelativeTarget{kControlGain, RelativeMode::offset, 0.5f}));
  EXPECT_EQ(DefaultRelativeTarget(kControlMacro1), kEmptyRelativeTarget);
  EXPECT_EQ(DefaultRelativeTarget(ControlId(63)), kEmptyRelativeTarget);
  EXPECT_EQ(RelativeTarget{}, kEmptyRelativeTarget);
  EXPECT_FALSE(CanMapRelative(kControlMacro8));
  EXPECT_TRUE(CanMapRelative(kControlBright));
  EXPECT_FALSE(CanMapRelative(kNoControl));
}

TEST(RelativeMacros, LabelsShowModeAndDirection) {
  EXPECT_EQ(RelativeModeLabel(RelativeMode::scale), "SCALE / OCT");
  EXPECT_EQ(RelativeModeLabel(RelativeMode::offset), "OFFSET / %");
  // Only the sign of the amount decides the direction label: a positive amount reads as up and a
  // negative one as down.
  EXPECT_EQ(RelativeDirectionLabel(0.5f), "UP / +");
  EXPECT_EQ(RelativeDirectionLabel(-0.5f), "DOWN / -");
}

TEST(RelativeValue, OffsetScaleAndIntegerTargets) {
  // Offset: 0.5 + 0.5 × 0.5 = 0.75.
  EXPECT_FLOAT_EQ(RelativeValue(WithMacro(0, 0.5f, {kControlGain, RelativeMode::offset, 0.5f}),
                                kControlGain, 0.5f),
                  0.75f);
  // Scale: 1000 Hz times 2^(0.5 × 3) = 2^1.5, about 2828 Hz.
  EXPECT_FLOAT_EQ(RelativeValue(WithMacro(0, 0.5f, {kControlCutoff, RelativeMode::scale, 3.0f}),
                                kControlCutoff, 1000.0f),
                  1000.0f * std::exp2(1.5f));
  // Partials is a whole-number control, so its result is compared exactly against 22 rather than
  // approximately.
  EXPECT_EQ(RelativeValue(WithMacro(0, 0.5f, {kControlPartials, RelativeMode::offset, 0.5f}),
                          kControlPartials, 10.0f),
            22.0f);
}

TEST(RelativeValue, MacrosActOneAfterAnother) {
  Patch patch = WithMacro(0, 1.0f, {kControlGain, RelativeMode::offset, 0.25f});
  patch.macro[1] = WithMacro(1, -1.0f, {kControlGain, RelativeMode::scale, 1.0f}).macro[1];
  // Macro 0 first adds 1 × 0.25 to give 0.75, then macro 1 halves that with 2^(−1 × 1) to give
  // 0.375. The reverse order would give 0.25 + 0.25 = 0.5, so this value fixes the order as macro
  // index order.
  EXPECT_FLOAT_EQ(RelativeValue(patch, kControlGain, 0.5f), 0.375f);
}

TEST(RelativeValue, TargetLimits) {
  // A depth of 20 acts as 8, an amount of 3 as 1: 100 Hz up eight octaves is past the range.
  EXPECT_EQ(RelativeValue(WithMacro(0, 3.0f, {kControlCutoff, RelativeMode::scale, 20.0f}),
                          kControlCutoff, 100.0f),
            24000.0f);
  // An explicit depth of 8 at full amount gives 100 × 2^8 = 25600 Hz, which is clamped to the same
  // 24000 as the clamped case above.
  EXPECT_EQ(RelativeValue(WithMacro(0, 1.0f, {kControlCutoff, RelativeMode::scale, 8.0f}),
                          kControlCutoff, 100.0f),
            24000.0f);
  // An offset of −1 × 8 pushes gain far below its floor, and the value stops at 0.
  EXPECT_EQ(RelativeValue(WithMacro(0, -1.0f, {kControlGain, RelativeMode::offset, 8.0f}),
                          kControlGain, 0.5f),
            0.0f);
  // A NaN amount leaves the value untouched instead of turning it into NaN.
  EXPECT_EQ(RelativeValue(WithMacro(0, kNaN, {kControlGain, RelativeMode::offset, 0.5f}),
                          kControlGain, 0.5f),
            0.5f);
  // A macro marked absent contributes nothing even though its targets are filled in.
  Patch absent = WithMacro(0, 1.0f, {kControlGain, RelativeMode::offset, 0.5f});
  absent.macro[0].present = false;
  EXPECT_EQ(RelativeValue(absent, kControlGain, 0.5f), 0.5f);
  // A macro control is never moved, so its value passes through unchanged.
  EXPECT_EQ(RelativeValue(absent, kControlMacro1, 0.3f), 0.3f);
}

TEST(ApplyRelativeMacros, WritesTheMovedValuesButLeavesTheMacros) {
  Patch patch = WithMacro(0, 0.5f, {kControlGain, RelativeMode::offset, 0.5f});
  patch.gain = 0.5f;
  const auto macros = patch.macro;
  // Gain goes from 0.5 to 0.75, and the macro array still compares equal afterwards, so amounts
  // and targets are not used up.
  ApplyRelativeMacros(patch);
  EXPECT_FLOAT_EQ(patch.gain, 0.75f);
  EXPECT_EQ(patch.macro, macros);
  ApplyRelativeMacros(patch);  // a working copy only: twice moves twice
  // The second call starts from 0.75 and adds another 0.25.
  EXPECT_FLOAT_EQ(patch.gain, 1.0f);
}

TEST(CreateRelativeMacro, MapsTheSelectionWithDefaultTargets) {
  Patch patch;
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xC3\xA9";  // 60 bytes of two-byte characters
  const std::vector<ControlId> ids = {kControlCutoff, kControlGain, ControlId(14),
                                      kControlPartials};
  // The function returns the index of the macro it filled, which is 0 on a fresh patch.
  ASSERT_EQ(CreateRelativeMacro(patch, ids, name), 0);
  const RelativeMacro& m = patch.macro[0];
  EXPECT_TRUE(m.present);
  // A new macro starts at amount 0, so creating it moves nothing until its amount is changed.
  EXPECT_EQ(m.amount, 0.0f);
  // Each target takes DefaultRelativeTarget of its control in selection order. Slot 4, after the
  // four chosen controls, stays empty.
  EXPECT_EQ(m.target[0], (RelativeTarget{kControlCutoff, RelativeMode::scale, 3.0f}));
  EXPECT_EQ(m.target[1], (RelativeTarget{kControlGain, RelativeMode::offset, 0.5f}));
  EXPECT_EQ(m.target[2], (RelativeTarget{ControlId(14), RelativeMode::scale, 3.0f}));
  EXPECT_EQ(m.target[3], (RelativeTarget{kControlPartials, RelativeMode::offset, 0.5f}));
  EXPECT_EQ(m.target[4], kEmptyRelativeTarget);
  // The 60-byte name is cut to 46 bytes. That is an even count, so it holds 23 whole two-byte
  // characters and no character is split.
  EXPECT_EQ(std::string(m.name).size(), 46u);
}

TEST(CreateRelativeMacro, RefusesWhatCannotBeMapped) {
  const Patch fresh;
  // Each bad id comes after a good one. The patch must still equal a fresh one, so a refusal
  // writes nothing, not even the part that could be mapped.
  for (int bad : {177, 63, 300}) {
    SCOPED_TRACE(bad);
    Patch patch;
    const std::vector<ControlId> ids = {kControlCutoff, ControlId(bad)};
    EXPECT_EQ(CreateRelativeMacro(patch, ids, "M"), -1);
    EXPECT_EQ(patch, fresh);
  }
  Patch patch;
  // An empty selection is refused.
  EXPECT_EQ(CreateRelativeMacro(patch, {}, "M"), -1);
  const std::vector<ControlId> many(33, kControlGain);
  // Thirty-three ids are refused even though all of them name the same control.
  EXPECT_EQ(CreateRelativeMacro(patch, many, "M"), -1);
  // With every macro present there is no free slot, so the call returns −1 and leaves the patch
  // unchanged.
  for (RelativeMacro& m : patch.macro) m.present = true;
  const Patch full = patch;
  const std::vector<ControlId> one = {kControlGain};
  EXPECT_EQ(CreateRelativeMacro(patch, one, "M"), -1);
  EXPECT_EQ(patch, full);
}

TEST(CreateRelativeMacro, TakesTheFirstFreeMacroAndMapsRepeatsOnce) {
  Patch patch;
  patch.macro[0].present = true;
  patch.macro[2].present = true;
  const std::vector<ControlId> ids = {kControlCutoff, kControlCutoff, ControlId(10)};
  // Slots 0 and 2 are taken, so slot 1 is the first free one and its index is returned.
  ASSERT_EQ(CreateRelativeMacro(patch, ids, "FILTER"), 1);
  EXPECT_STREQ(patch.macro[1].name, "FILTER");
  // The repeated cutoff fills only one target. ControlId(10) follows in slot 1 and slot 2 stays
  // empty.
  EXPECT_EQ(patch.macro[1].target[0].control, kControlCutoff);
  EXPECT_EQ(patch.macro[1].target[1].control, ControlId(10));
  EXPECT_EQ(patch.macro[1].target[2], kEmptyRelativeTarget);
}

TEST(SanitizeRelativeMacros, EmptiesRepeatsAndUnknownTargets) {
  Patch patch;
  RelativeMacro& m = patch.macro[3];
  // The name buffer is filled to its last byte with no terminator.
  m.name[kMacroNameBytes - 1] = 'x';
  m.amount = kNaN;
  m.target[0] = {kControlGain, RelativeMode{5}, 20.0f};
  m.target[1] = {kControlGain, RelativeMode::scale, 1.0f};
  m.target[2] = {kControlMacro1, RelativeMode::offset, 1.0f};
  m.target[3] = {ControlId(63), RelativeMode::offset, 1.0f};
  m.target[4] = {kControlCutoff, RelativeMode::scale, kNaN};
  patch.macro[4].amount = -3.0f;
  SanitizeRelativeMacros(patch);
  // Sanitizing writes a terminator into the last name byte.
  EXPECT_EQ(m.name[kMacroNameBytes - 1], '\0');
  // A NaN amount becomes 0.
  EXPECT_EQ(m.amount, 0.0f);
  // The unknown mode 5 becomes offset, and depth 20 is clamped to 8, the same depth limit
  // RelativeValue applies.
  EXPECT_EQ(m.target[0], (RelativeTarget{kControlGain, RelativeMode::offset, 8.0f}));
  // This second gain target is emptied even though its mode differs, so the first target for a
  // control wins.
  EXPECT_EQ(m.target[1], kEmptyRelativeTarget);
  // Targets on a macro control or on ControlId(63) are emptied.
  EXPECT_EQ(m.target[2], kEmptyRelativeTarget);
  EXPECT_EQ(m.target[3], kEmptyRelativeTarget);
  // A NaN depth becomes 0 and the target itself is kept.
  EXPECT_EQ(m.target[4], (RelativeTarget{kControlCutoff, RelativeMode::scale, 0.0f}));
  // An amount of −3 is clamped to −1 on a macro that has no targets at all.
  EXPECT_EQ(patch.macro[4].amount, -1.0f);
}

}  // namespace
}  // namespace vantorel::dsp
