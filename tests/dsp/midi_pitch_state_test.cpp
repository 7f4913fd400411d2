/*
 * Checks MidiPitchState. BendSemitones scales the 14-bit wheel around its centre of 8192 onto
 * semitones plus cents / 100. Controller follows MIDI registered parameters: only pitch bend
 * sensitivity, selected with controllers 101 and 100 at 0, lets data entry on 6 and 38 change that
 * range.
 */
#include "dsp/midi_pitch_state.h"

#include <gtest/gtest.h>

namespace vantorel::dsp {
namespace {

// 16383 is only 8191 steps above centre, yet it must reach exactly +2.0, which a plain /8192 would
// miss. Downward, 4096 gives (4096 - 8192) / 8192 × 2 = -1.
TEST(MidiPitchState, WheelEndsReachExactlyTheBendRange) {
  struct Case {
    std::int32_t bend;
    std::int32_t semitones;
    std::int32_t cents;
    float expected;
  };
  const Case cases[] = {
      {0, 2, 0, -2.0f},    {16383, 2, 0, 2.0f},     {8192, 2, 0, 0.0f},
      {0, 12, 50, -12.5f}, {16383, 96, 99, 96.99f}, {4096, 2, 0, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bend);
    MidiPitchState state;
    state.bend = c.bend;
    state.semitones = c.semitones;
    state.cents = c.cents;
    EXPECT_FLOAT_EQ(state.BendSemitones(), c.expected);
  }
}

TEST(MidiPitchState, DataEntryChangesTheRangeOnlyWhileBendSensitivityIsSelected) {
  struct Step {
    int controller;
    int value;
    bool changed;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::int32_t semitones;
    std::int32_t cents;
  };
  // Controller returns true only when the range changed. It clamps to 96 and 99 from the defaults
  // of 2 and 0, and controller 99 cancels the selection.
  const Case cases[] = {
      {"select and enter",
       {{101, 0, false}, {100, 0, false}, {6, 12, true}, {38, 30, true}},
       12,
       30},
      {"other parameter", {{101, 127, false}, {100, 0, false}, {6, 12, false}}, 2, 0},
      {"nothing selected", {{6, 12, false}}, 2, 0},
      {"non-registered deselects",
       {{101, 0, false}, {100, 0, false}, {99, 1, false}, {6, 7, false}},
       2,
       0},
      {"limits", {{101, 0, false}, {100, 0, false}, {6, 127, true}, {38, 127, true}}, 96, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiPitchState state;
    for (const Step& step : c.steps)
      EXPECT_EQ(state.Controller(step.controller, step.value), step.changed);
    EXPECT_EQ(state.semitones, c.semitones);
    EXPECT_EQ(state.cents, c.cents);
  }
}

}  // namespace
}  // namespace vantorel::dsp
