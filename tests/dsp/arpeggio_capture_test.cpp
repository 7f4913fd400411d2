/*
 * Tests of arpeggio capture in MotionClock and its conversion to a step sequence. The clock
 * records each step an arpeggiator module sounds. CaptureArp reports the cycle after which pattern
 * and held notes line up again, together with the recorded steps, and ApplyArpCapture writes such
 * a capture into a patch's sequence. The helpers build a present module with id 5 and a clock
 * holding ascending keys from 48, and fire steps after a fresh Align. One test drives a whole
 * patch through MotionClockDriver to compare captured, played and replayed notes sample by sample.
 */
#include "dsp/arpeggio_capture.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/motion_clock.h"
#include "dsp/motion_clock_driver.h"

namespace vantorel::dsp {
namespace {

using clock_testing::KeyEvent;
using clock_testing::MotionClockDriver;
using clock_testing::NoteLogEntry;

RhythmModule Arpeggiator(std::uint8_t length) {
  RhythmModule module;
  module.present = true;
  module.id = 5;
  module.length = length;
  return module;
}

std::vector<HeldRhythmNote> Keys(int count) {
  std::vector<HeldRhythmNote> keys;
  for (int k = 0; k < count; ++k) {
    // Key k is note 48 + k with order k + 1, so the held notes ascend and the lowest was pressed
    // first.
    keys.push_back({static_cast<std::uint8_t>(48 + k), static_cast<std::uint64_t>(k + 1)});
  }
  return keys;
}

// A clock whose module 0 is `module`, holding the lowest `held` keys of Keys.
MotionClock Holding(const RhythmModule& module, int held) {
  MotionClock clock;
  RhythmParams rhythm;
  rhythm.modules[0] = module;
  clock.Configure(PerformanceParams{}, rhythm);
  // A chord root of -1 means no chord pad is held.
  clock.SetHeldNotes(Keys(held), -1);
  return clock;
}

// Fires `steps` steps of module 0 from a fresh alignment.
void Fire(MotionClock& clock, int steps) {
  clock.Align(0);
  for (int s = 0; s < steps; ++s) clock.Trigger(0);
}

TEST(ArpeggioCapture, CycleIsWherePatternAndNotesMeetAgain) {
  struct Case {
    const char* name;
    RhythmModule module;
    int held;
    std::uint64_t cycle;
    bool random;
    bool truncated;
  };
  std::vector<Case> cases;
  // 16 steps and 3 notes first meet again after lcm(16, 3) = 48 steps.
  cases.push_back({"16 steps over 3 notes", Arpeggiator(16), 3, 48, false, false});
  {
    RhythmModule m = Arpeggiator(16);
    m.step[3].enabled = false;
    m.swing = 0.1f;
    // With one step disabled, each 16-step pass sounds 15 notes, a multiple of 3, so the notes
    // line up again after a single pass.
    cases.push_back({"15 sounding steps with swing", m, 3, 16, false, false});
  }
  {
    RhythmModule m = Arpeggiator(3);
    m.swing = 0.2f;
    // A 3-step cycle over one note is odd. With swing it doubles to 6, so it spans whole swing
    // pairs.
    cases.push_back({"odd cycle with swing doubles", m, 1, 6, false, false});
  }
  {
    RhythmModule m = Arpeggiator(16);
    m.pattern_direction = PatternDirection::Random;
    // With a random order, the cycle is just the pattern length (16 here, 10 below) and random is
    // set.
    cases.push_back({"random pattern", m, 3, 16, true, false});
  }
  {
    RhythmModule m = Arpeggiator(10);
    m.note_direction = NoteDirection::Random;
    cases.push_back({"random notes", m, 3, 10, true, false});
  }
  {
    RhythmModule m = Arpeggiator(4);
    m.pattern_direction = PatternDirection::Bounce;
    // A bounce over 4 steps sweeps 6 steps. Two sweeps advance 12 notes, a multiple of 4.
    cases.push_back({"bounce over 4 steps", m, 4, 12, false, false});
    // The resting end step comes once per sweep of 6: 5 sounding steps over 4 notes.
    m.step[0].enabled = false;
    // With 5 notes per sweep it takes 4 sweeps (20 notes) to reach a multiple of 4, which is 24
    // steps.
    cases.push_back({"bounce with a resting end step", m, 4, 24, false, false});
  }
  {
    RhythmModule m = Arpeggiator(16);
    m.note_direction = NoteDirection::UpDown;
    // Up and down over 3 notes in one octave repeats every 4 notes (60 64 67 64), and 4 divides
    // 16.
    cases.push_back({"up and down over 3 notes", m, 3, 16, false, false});
  }
  {
    RhythmModule m = Arpeggiator(25);
    m.octaves = 4;
    // 25 steps over 2 notes in 4 octaves (8 ladder notes) line up again after 200 steps. That is
    // more than the 128 steps a capture holds, so the cycle is cut to 128 and truncated is set.
    cases.push_back({"a cycle of 200 steps", m, 2, 128, false, true});
  }
  {
    RhythmModule m = Arpeggiator(16);
    m.level = 0.0f;
    // With level 0 nothing sounds, and the cycle falls back to the pattern length.
    cases.push_back({"nothing sounding", m, 3, 16, false, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionClock clock = Holding(c.module, c.held);
    // 130 fired steps exceed every expected cycle, up to the 128-step cap, so count equals
    // cycle_length in each row.
    Fire(clock, 130);
    const ArpCapture capture = clock.CaptureArp(0);
    EXPECT_EQ(capture.cycle_length, c.cycle);
    EXPECT_EQ(capture.count, c.cycle);
    EXPECT_EQ(capture.random, c.random);
    EXPECT_EQ(capture.truncated, c.truncated);
    EXPECT_EQ(capture.module_id, 5u);
  }
}

TEST(ArpeggioCapture, APartlyHeardCycleCapturesWhatWasPlayed) {
  // 32 steps over 3 notes give a 96-step cycle, but only 50 steps are fired, so the capture holds
  // those 50.
  MotionClock clock = Holding(Arpeggiator(32), 3);
  Fire(clock, 50);
  const ArpCapture capture = clock.CaptureArp(0);
  EXPECT_EQ(capture.cycle_length, 96u);
  EXPECT_EQ(capture.count, 50u);
  EXPECT_EQ(capture.step[0].note, 48);
  EXPECT_EQ(capture.step[49].note, 49);  // step 49 plays note 49 mod 3 = 1 of the ladder
}

TEST(ArpeggioCapture, LevelsBecomeVelocitiesAndRestsStayRests) {
  struct Case {
    RhythmNoteEvent event;
    CapturedStep step;
  };
  // Velocity is level × 127 rounded, but never below 1 for a sounding step: 0.5 gives 63.5 and
  // then 64, 0.82 gives 104, 0.001 gives 1. A rest stores note and velocity 0 whatever its level.
  const Case cases[] = {
      {{0, true, 62, 0.5f}, {true, 62, 64}},  {{0, true, 62, 0.001f}, {true, 62, 1}},
      {{0, true, 62, 1.0f}, {true, 62, 127}}, {{0, true, 62, 0.82f}, {true, 62, 104}},
      {{0, false, 62, 0.9f}, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.level);
    MotionClock clock = Holding(Arpeggiator(1), 1);
    // RecordArpStep writes straight into module 0's recorder, so step 0 holds this one event
    // without firing the clock.
    clock.RecordArpStep(0, c.event);
    EXPECT_EQ(clock.CaptureArp(0).step[0], c.step);
  }
}

TEST(ArpeggioCapture, PlayedPatternBecomesASequenceThatReplaysIt) {
  Patch patch;
  patch.rhythm.modules[0] = Arpeggiator(16);
  patch.rhythm.modules[0].gate = 0.5f;
  patch.rhythm.modules[0].step[5].enabled = false;
  // 15 sounding steps over 3 notes: the cycle is 16 steps.
  MotionClockDriver player(48000.0, patch);
  const KeyEvent keys[] = {{0, 67}, {0, 60}, {0, 64}};
  // At 6000 samples per step, this runs up to the onset of step 39. Steps 24 to 39 then form the
  // last whole 16-step cycle, which the heard notes are compared with.
  player.Run(39 * 6000 + 1, 512, keys);

  const ArpCapture capture = player.clock.CaptureArp(0);
  ASSERT_EQ(capture.count, 16u);
  EXPECT_EQ(capture.root, 64);  // the key pressed last
  EXPECT_FALSE(capture.long_first);
  std::vector<CapturedStep> heard;
  // A step with no note-on at its exact sample stays a default rest, matching how the capture
  // stores the disabled step.
  for (std::int64_t step = 24; step < 40; ++step) {
    CapturedStep played{};
    for (const NoteLogEntry& on : player.Ons()) {
      if (on.sample == step * 6000) played = {true, on.note, 104};
    }
    heard.push_back(played);
  }
  EXPECT_EQ(std::vector<CapturedStep>(capture.step.begin(), capture.step.begin() + 16), heard);

  Patch converted = patch;
  ASSERT_TRUE(ApplyArpCapture(converted, 0, capture));
  const PerformanceParams& sequence = converted.performance;
  EXPECT_EQ(sequence.mode, PerformanceMode::Sequence);
  EXPECT_EQ(sequence.sequence_length, 16);
  EXPECT_EQ(sequence.sequence_rate, 4);
  EXPECT_EQ(sequence.sequence_root, 64);
  EXPECT_EQ(sequence.bars, 1);
  EXPECT_EQ(sequence.gate, 0.5f);
  // The arpeggiator's notes flag is turned off once its pattern has become the sequence.
  EXPECT_FALSE(converted.rhythm.modules[0].notes);

  // Free-running, the sequence plays what the arpeggiator played, on the same grid.
  MotionClockDriver replay(48000.0, converted);
  replay.sequence_running = true;
  // Started free-running from sample 0, the sequence plays on the same 6000-sample grid.
  // Velocities are scaled back to 0–127 by rounding so they compare with the heard steps.
  replay.Run(15 * 6000 + 1, 512, {});
  std::vector<CapturedStep> replayed;
  for (std::int64_t step = 0; step < 16; ++step) {
    CapturedStep played{};
    for (const NoteLogEntry& on : replay.Ons()) {
      if (on.sample == step * 6000) {
        played = {true, on.note, static_cast<std::uint8_t>(on.velocity * 127.0f + 0.5f)};
      }
    }
    replayed.push_back(played);
  }
  EXPECT_EQ(replayed, heard);
}

TEST(ArpeggioCapture, StartingOnTheOddStepOfAPairStartsLong) {
  RhythmModule module = Arpeggiator(3);
  module.swing = 0.2f;
  MotionClock clock = Holding(module, 1);
  // Of the 7 steps fired, the last 6 start at odd step 1, so the captured cycle starts long. One
  // more trigger moves its start to step 2, which is even.
  Fire(clock, 7);  // steps 0 to 6; the cycle of 6 starts at step 1
  EXPECT_TRUE(clock.CaptureArp(0).long_first);
  clock.Trigger(0);
  EXPECT_FALSE(clock.CaptureArp(0).long_first);
}

TEST(ArpeggioCapture, CaptureWritesTheSequenceTheModuleNeeds) {
  struct Case {
    std::uint64_t count;
    std::uint8_t bars;
  };
  // bars is the smallest power of two whose 16-step bars hold the count: 17 and 20 give 2, 33
  // gives 4, 128 gives 8.
  const Case cases[] = {{1, 1}, {16, 1}, {17, 2}, {20, 2}, {33, 4}, {128, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Patch patch;
    patch.rhythm.modules[3] = Arpeggiator(16);
    patch.performance.step[127] = {true, 9, 9};
    ArpCapture capture;
    capture.module_id = 5;
    capture.count = c.count;
    capture.root = 60;
    capture.rate = 8;
    capture.gate = 0.3f;
    capture.swing = 0.1f;
    capture.long_first = true;
    capture.step[0] = {true, 55, 90};
    ASSERT_TRUE(ApplyArpCapture(patch, 3, capture));
    const PerformanceParams& p = patch.performance;
    // Notes are stored relative to the root, so 55 - 60 = -5. An empty captured step becomes a
    // rest at offset 0 - 60 with velocity 0.
    EXPECT_EQ(p.step[0], (SequenceStep{true, -5, 90}));
    if (c.count > 1) {
      EXPECT_EQ(p.step[1], (SequenceStep{false, -60, 0})) << "a rest";
    }
    if (c.count < 128) {
      // Steps past the count are reset to {false, 0, 100}, which erases the marker placed in step
      // 127.
      EXPECT_EQ(p.step[127], (SequenceStep{false, 0, 100}));
    }
    EXPECT_EQ(p.sequence_length, c.count % 256);
    EXPECT_EQ(p.bars, c.bars);
    EXPECT_EQ(p.sequence_rate, 8);
    EXPECT_EQ(p.sequence_root, 60);
    EXPECT_TRUE(p.sequence_long_first);
    EXPECT_EQ(p.gate, 0.3f);
    EXPECT_EQ(p.swing, 0.1f);
    EXPECT_EQ(p.mode, PerformanceMode::Sequence);
  }
}

TEST(ArpeggioCapture, CaptureThatDoesNotFitLeavesThePatchAlone) {
  struct Case {
    const char* name;
    std::uint64_t module;
    void (*spoil)(Patch&, ArpCapture&);
  };
  // Each row breaks one condition, and ApplyArpCapture must then return false without touching the
  // patch. The conditions are: at least one sounding step within count (step 2 is the only one); a
  // module id matching the capture's 5; a note order other than ChordRepeat; notes on; a present
  // module; a count from 1 to 128; and a valid module index (not 32).
  const Case cases[] = {
      {"only rests", 0,
       [](Patch&, ArpCapture& x) {
         x.step[2] = {false, 0, 0};
       }},
      {"module id changed", 0, [](Patch& p, ArpCapture&) { p.rhythm.modules[0].id = 6; }},
      {"chord repeat", 0,
       [](Patch& p, ArpCapture&) {
         p.rhythm.modules[0].note_direction = NoteDirection::ChordRepeat;
       }},
      {"notes off", 0, [](Patch& p, ArpCapture&) { p.rhythm.modules[0].notes = false; }},
      {"module absent", 0, [](Patch& p, ArpCapture&) { p.rhythm.modules[0].present = false; }},
      {"nothing captured", 0, [](Patch&, ArpCapture& x) { x.count = 0; }},
      {"too many steps", 0, [](Patch&, ArpCapture& x) { x.count = 129; }},
      {"no such module", 32, [](Patch&, ArpCapture&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch patch;
    patch.rhythm.modules[0] = Arpeggiator(16);
    ArpCapture capture;
    capture.module_id = 5;
    capture.count = 4;
    capture.step[2] = {true, 61, 100};
    c.spoil(patch, capture);
    const Patch before = patch;
    EXPECT_FALSE(ApplyArpCapture(patch, c.module, capture));
    // The whole patch is compared, not just the sequence, so a partial write would also fail.
    EXPECT_TRUE(patch == before);
  }
}

TEST(ArpeggioCapture, NoCaptureOfChordRepeatsOrUnknownModules) {
  MotionClock clock;
  RhythmParams rhythm;
  rhythm.modules[0] = Arpeggiator(4);
  rhythm.modules[0].note_direction = NoteDirection::ChordRepeat;
  rhythm.modules[1] = Arpeggiator(4);
  clock.Configure(PerformanceParams{}, rhythm);
  clock.SetHeldNotes(Keys(2), -1);
  Fire(clock, 8);
  // Fire triggers only module 0, and as a ChordRepeat module it records nothing. Module 1 is a
  // valid arpeggiator that never fired, so its capture has count 0, and index 32 gives an empty
  // capture.
  EXPECT_EQ(clock.recorders[0].filled, 0u) << "chord repeats are not recorded";
  EXPECT_EQ(clock.CaptureArp(0), ArpCapture{});
  EXPECT_EQ(clock.CaptureArp(32), ArpCapture{});
  EXPECT_EQ(clock.CaptureArp(1).count, 0u) << "module 1 never fired";
}

TEST(ArpeggioCapture, RecordingStartsAgainWhenWhatPlaysChanges) {
  struct Case {
    const char* name;
    void (*change)(MotionClock&, RhythmParams&);
    bool emptied;
    bool restarted;
  };
  // After five recorded steps, changing a step value, the gate, the rate, the held keys or the
  // chord pad empties the recorder. Only the rate also sets the clock's restart flag. Smoothing
  // leaves the recording alone, and releasing all keys keeps the five steps.
  const Case cases[] = {
      {"a step value", [](MotionClock&, RhythmParams& r) { r.modules[0].step[2].value = 0.5f; },
       true, false},
      {"the gate", [](MotionClock&, RhythmParams& r) { r.modules[0].gate = 0.4f; }, true, false},
      {"the rate", [](MotionClock&, RhythmParams& r) { r.modules[0].rate = 2; }, true, true},
      {"the smoothing", [](MotionClock&, RhythmParams& r) { r.modules[0].smooth = 0.05f; }, false,
       false},
      {"another held key", [](MotionClock& c, RhythmParams&) { c.SetHeldNotes(Keys(3), -1); }, true,
       false},
      {"all keys released", [](MotionClock& c, RhythmParams&) { c.SetHeldNotes({}, -1); }, false,
       false},
      {"a chord pad", [](MotionClock& c, RhythmParams&) { c.SetHeldNotes(Keys(2), 48); }, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionClock clock = Holding(Arpeggiator(16), 2);
    Fire(clock, 5);
    // Clearing restart first lets the row show whether Configure set it again.
    clock.clocks[0].restart = false;
    RhythmParams rhythm = clock.rhythm;
    c.change(clock, rhythm);
    // In the held-key rows the rhythm is unchanged, so a kept recording shows that Configure with
    // equal parameters does not empty it.
    clock.Configure(PerformanceParams{}, rhythm);
    EXPECT_EQ(clock.recorders[0].filled, c.emptied ? 0u : 5u);
    EXPECT_EQ(clock.clocks[0].restart, c.restarted);
  }
}

}  // namespace
}  // namespace vantorel::dsp
