/*
 * Checks the rhythm bank rules. AddRhythmModule fills the first free module with defaults and the
 * next id. SanitizeRhythm makes ids unique within 1 to kRhythmIdMax and clamps the fields of
 * present modules, while absent modules only lose non-finite values. Sanitized takes the bank by
 * value and returns the cleaned copy, so a case can compare before and after or apply it twice to
 * check idempotence. HasNoteArp asks whether any present, enabled module plays notes.
 */
#include "dsp/rhythm_rules.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vantorel::dsp {
namespace {

using test::kInf;
using test::kNaN;

RhythmModule Present(std::uint32_t id) {
  // The module keeps every default except presence and the given id.
  RhythmModule m;
  m.present = true;
  m.id = id;
  return m;
}

RhythmParams Sanitized(RhythmParams bank) {
  SanitizeRhythm(bank);
  return bank;
}

TEST(AddRhythmModule, FillsTheFirstFreeModuleWithTheNextId) {
  RhythmParams bank;
  EXPECT_EQ(AddRhythmModule(bank, true), 0);
  EXPECT_EQ(bank.modules[0].id, 1u);
  EXPECT_EQ(AddRhythmModule(bank, true), 1);
  EXPECT_EQ(bank.modules[1].id, 2u);

  RhythmParams gaps;
  gaps.modules[0] = Present(7);
  gaps.modules[2] = Present(3);
  EXPECT_EQ(AddRhythmModule(gaps, false), 1);
  // With ids 7 and 3 present the new id is 8, one past the largest id, while the slot chosen is
  // the gap at index 1.
  EXPECT_EQ(gaps.modules[1].id, 8u);
}

TEST(AddRhythmModule, NewModulesHoldTheDefaults) {
  RhythmParams bank;
  // Stale values in a free slot are overwritten by the defaults, not kept.
  bank.modules[0].length = 99;
  bank.modules[0].random_locked = true;
  ASSERT_EQ(AddRhythmModule(bank, true), 0);
  ASSERT_EQ(AddRhythmModule(bank, false), 1);
  const RhythmModule& note = bank.modules[0];
  EXPECT_TRUE(note.present);
  EXPECT_TRUE(note.enabled);
  EXPECT_TRUE(note.notes);
  EXPECT_FALSE(note.random_locked);
  EXPECT_EQ(note.length, 16);
  EXPECT_EQ(note.rate, 4);
  EXPECT_EQ(note.level, 0.82f);
  EXPECT_EQ(note.gate, 0.72f);
  EXPECT_EQ(note.smooth, 0.003f);
  EXPECT_EQ(note.step[63], (RhythmStep{true, 1.0f}));
  EXPECT_EQ(note.route[3], (RhythmRoute{false, kControlCutoff, RhythmRouteMode::Add, 0.5f}));
  // The bool argument sets whether the module plays notes. A module added with false gets level
  // 1.0 instead of 0.82.
  EXPECT_FALSE(bank.modules[1].notes);
  EXPECT_EQ(bank.modules[1].level, 1.0f);
}

TEST(AddRhythmModule, AFullBankIsLeftUnchanged) {
  RhythmParams bank;
  for (std::uint32_t i = 0; i < kRhythmModuleCount; ++i) bank.modules[i] = Present(i + 1);
  const RhythmParams before = bank;
  // A full bank returns −1 and the bank compares equal to the copy taken before the call.
  EXPECT_EQ(AddRhythmModule(bank, true), -1);
  EXPECT_EQ(bank, before);
}

TEST(AddRhythmModule, TheNextIdMayPassTheRangeUntilSanitised) {
  RhythmParams bank;
  bank.modules[0] = Present(kRhythmIdMax);
  ASSERT_EQ(AddRhythmModule(bank, true), 1);
  // AddRhythmModule does not wrap, so one past kRhythmIdMax is stored as it is.
  EXPECT_EQ(bank.modules[1].id, kRhythmIdMax + 1);
  SanitizeRhythm(bank);
  // Sanitizing replaces the out-of-range id, here with 2.
  EXPECT_EQ(bank.modules[1].id, 2u);
}

TEST(SanitizeRhythm, MakesIdsUnique) {
  RhythmParams bank;
  bank.modules[0] = Present(5);
  bank.modules[1] = Present(5);
  // A repeated 5 moves up to the next free id, 6.
  EXPECT_EQ(Sanitized(bank).modules[1].id, 6u);
  bank.modules[1] = Present(6);
  bank.modules[2] = Present(5);
  // With 5 and 6 taken, the second 5 climbs to 7.
  EXPECT_EQ(Sanitized(bank).modules[2].id, 7u);
  bank.modules[3] = Present(0);
  // An id of 0 is outside the range and becomes 4 here, not the lowest free id 1. The id 2000000
  // gets the same 4.
  EXPECT_EQ(Sanitized(bank).modules[3].id, 4u);
  bank.modules[3] = Present(2000000);
  EXPECT_EQ(Sanitized(bank).modules[3].id, 4u);
}

TEST(SanitizeRhythm, IdsWrapToOneInsteadOfLeavingTheRange) {
  RhythmParams bank;
  bank.modules[0] = Present(kRhythmIdMax);
  bank.modules[1] = Present(kRhythmIdMax);
  bank.modules[2] = Present(1);
  bank.modules[3] = Present(kRhythmIdMax);
  const RhythmParams once = Sanitized(bank);
  // The first holder of kRhythmIdMax keeps it.
  EXPECT_EQ(once.modules[0].id, kRhythmIdMax);
  EXPECT_EQ(once.modules[1].id, 1u);  // past the largest id the search starts again at 1
  EXPECT_EQ(once.modules[2].id, 2u);  // its 1 is now taken by an earlier module
  EXPECT_EQ(once.modules[3].id, 3u);
  // A second pass changes nothing.
  EXPECT_EQ(Sanitized(once), once);
}

TEST(SanitizeRhythm, IsIdempotentWhateverTheIds) {
  RhythmParams bank;
  for (std::uint32_t i = 0; i < kRhythmModuleCount; ++i) {
    // When i is a multiple of 3 the id alternates between kRhythmIdMax and kRhythmIdMax − 1, which
    // gives repeats. Every other i gets an id past the range.
    bank.modules[i] = Present(i % 3 == 0 ? kRhythmIdMax - i % 2 : kRhythmIdMax + i);
  }
  const RhythmParams once = Sanitized(bank);
  for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
    // Whatever the input, every id must end up in 1 to kRhythmIdMax and no two may match.
    EXPECT_GE(once.modules[i].id, 1u);
    EXPECT_LE(once.modules[i].id, kRhythmIdMax);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(once.modules[i].id, once.modules[j].id);
  }
  EXPECT_EQ(Sanitized(once), once);
}

TEST(SanitizeRhythm, ClampsTheFieldsOfPresentModules) {
  RhythmParams bank;
  RhythmModule& m = bank.modules[0];
  m = Present(1);
  m.rate = 3;
  m.length = 0;
  m.octaves = 0;
  m.pattern_direction = PatternDirection{4};
  m.note_direction = NoteDirection{6};
  m.gate = kNaN;
  m.level = 7.0f;
  m.swing = 0.6f;
  m.smooth = kInf;
  m.step[0].value = kNaN;
  m.step[1].value = -3.0f;
  m.route[0] = {true, ControlId(63), RhythmRouteMode::Add, -0.5f};
  m.route[1] = {true, ControlId(300), RhythmRouteMode::Multiply, -0.5f};
  m.route[2] = {true, kControlGain, RhythmRouteMode{5}, kNaN};
  m.route[3] = {true, kControlGain, RhythmRouteMode::Add, -0.5f};
  const RhythmModule out = Sanitized(bank).modules[0];
  // Rate 3 becomes 4, and below, rate 8 stays 8. Length 0 rises to 1, and below, 200 drops to 64.
  // Octaves 0 rises to 1.
  EXPECT_EQ(out.rate, 4);
  EXPECT_EQ(out.length, 1);
  EXPECT_EQ(out.octaves, 1);
  // Unknown direction values fall back to Forward and Up.
  EXPECT_EQ(out.pattern_direction, PatternDirection::Forward);
  EXPECT_EQ(out.note_direction, NoteDirection::Up);
  // A NaN gate and an infinite smooth fall back to their defaults of 0.72 and 0.003 instead of
  // being clamped. Level 7 clamps to 1 and swing 0.6 clamps to 0.49.
  EXPECT_EQ(out.gate, 0.72f);
  EXPECT_EQ(out.level, 1.0f);
  EXPECT_EQ(out.swing, 0.49f);
  EXPECT_EQ(out.smooth, 0.003f);
  // A NaN step value becomes 1, but −3 is clamped to 0.
  EXPECT_EQ(out.step[0].value, 1.0f);
  EXPECT_EQ(out.step[1].value, 0.0f);
  // A route to ControlId(63) is disabled and reset to cutoff, with its depth kept. The Multiply
  // route to ControlId(300) is disabled too, and its −0.5 depth becomes 0.
  EXPECT_EQ(out.route[0], (RhythmRoute{false, kControlCutoff, RhythmRouteMode::Add, -0.5f}));
  EXPECT_EQ(out.route[1], (RhythmRoute{false, kControlCutoff, RhythmRouteMode::Multiply, 0.0f}));
  // Unknown mode 5 becomes Add and the NaN depth takes the default 0.5, with the route left
  // enabled.
  EXPECT_EQ(out.route[2], (RhythmRoute{true, kControlGain, RhythmRouteMode::Add, 0.5f}));
  // An Add route to gain keeps its negative depth, unlike the Multiply route above.
  EXPECT_EQ(out.route[3].depth, -0.5f);

  bank.modules[0].rate = 8;
  bank.modules[0].length = 200;
  bank.modules[0].gate = 0.01f;
  const RhythmModule again = Sanitized(bank).modules[0];
  EXPECT_EQ(again.rate, 8);
  EXPECT_EQ(again.length, 64);
  // Gate 0.01 is raised to the 0.05 floor.
  EXPECT_EQ(again.gate, 0.05f);
}

TEST(SanitizeRhythm, AbsentModulesKeepTheirValuesButNoNaN) {
  RhythmParams bank;
  RhythmModule& m = bank.modules[4];
  m.id = 2000000;
  m.length = 200;
  m.level = 9.0f;
  m.gate = kNaN;
  m.step[5].value = -kInf;
  m.route[0].destination = ControlId(300);
  m.route[0].depth = kNaN;
  const RhythmModule out = Sanitized(bank).modules[4];
  // An absent module keeps its out-of-range id, length, level and destination. Each non-finite
  // value takes its default: a NaN gate becomes 0.72, a −infinity step becomes 1.0 and a NaN depth
  // becomes 0.5.
  EXPECT_EQ(out.id, 2000000u);
  EXPECT_EQ(out.length, 200);
  EXPECT_EQ(out.level, 9.0f);
  EXPECT_EQ(out.gate, 0.72f);
  EXPECT_EQ(out.step[5].value, 1.0f);
  EXPECT_EQ(out.route[0].destination, 300);
  EXPECT_EQ(out.route[0].depth, 0.5f);
}

TEST(HasNoteArp, NeedsAPresentEnabledNoteModule) {
  RhythmParams bank;
  EXPECT_FALSE(HasNoteArp(bank));
  bank.modules[2] = Present(1);
  bank.modules[2].enabled = false;
  // Slot 2 plays notes but is disabled, and slot 3 is enabled but does not play notes. One module
  // must meet all three conditions at once.
  EXPECT_FALSE(HasNoteArp(bank));
  bank.modules[3] = Present(2);
  bank.modules[3].notes = false;
  EXPECT_FALSE(HasNoteArp(bank));
  bank.modules[2].enabled = true;
  // Enabling slot 2 is enough, since its notes flag is still at the default.
  EXPECT_TRUE(HasNoteArp(bank));
}

}  // namespace
}  // namespace vantorel::dsp
