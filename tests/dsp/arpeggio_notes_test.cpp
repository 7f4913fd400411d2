/*
 * Tests of how MotionClock turns held keys into arpeggio notes. OrderedNote gives the note for a
 * step count under each note order and octave range. RepeatChord yields a whole chord per step,
 * climbing by octaves. RootNote picks the root from the chord pad, the latest key or the sequence
 * root. Holding builds a clock from held keys and an optional chord root, and Arpeggio collects
 * the first notes of a module's order.
 */
#include "dsp/arpeggio_notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/motion_clock.h"

namespace vantorel::dsp {
namespace {

// A clock holding the given keys, listed in ascending note order as the audio host does.
MotionClock Holding(std::vector<HeldRhythmNote> held, int chord_root = -1) {
  MotionClock clock;
  clock.SetHeldNotes(held, chord_root);
  return clock;
}

std::vector<int> Arpeggio(const MotionClock& clock, const RhythmModule& module, int steps) {
  std::vector<int> notes;
  for (int c = 0; c < steps; ++c) notes.push_back(clock.OrderedNote(module, c));
  return notes;
}

TEST(ArpeggioNotes, NoteOrdersWalkTheHeldKeys) {
  struct Case {
    NoteDirection direction;
    std::uint8_t octaves;
    std::vector<int> notes;
  };
  // 60, 64 and 67 pressed in the order 67, 60, 64.
  const Case cases[] = {
      {NoteDirection::Up, 2, {60, 64, 67, 72, 76, 79, 60, 64}},
      {NoteDirection::Down, 2, {79, 76, 72, 67, 64, 60, 79, 76}},
      {NoteDirection::UpDown, 2, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
      {NoteDirection::AsPlayed, 2, {67, 60, 64, 79, 72, 76, 67, 60}},
      {NoteDirection::UpDown, 1, {60, 64, 67, 64, 60, 64, 67}},
      {static_cast<NoteDirection>(9), 1, {60, 64, 67, 60}},
  };
  // With 2 octaves the ladder is the three keys and then each raised by 12 (72 76 79). UpDown
  // turns at both ends without repeating them, so its period is 10, or 4 in one octave. The
  // unknown direction 9 walks upward like Up.
  const MotionClock clock = Holding({{60, 2}, {64, 3}, {67, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.direction) << ", " << int{c.octaves} << " octaves");
    RhythmModule module;
    module.note_direction = c.direction;
    module.octaves = c.octaves;
    EXPECT_EQ(Arpeggio(clock, module, static_cast<int>(c.notes.size())), c.notes);
  }
}

TEST(ArpeggioNotes, OneHeldNoteInOneOctaveRepeatsInEveryDirection) {
  const MotionClock clock = Holding({{57, 4}});
  // One held note in one octave gives a ladder of length 1, so directions 0 to 4 all repeat 57.
  for (int direction = 0; direction <= 4; ++direction) {
    RhythmModule module;
    module.note_direction = static_cast<NoteDirection>(direction);
    EXPECT_EQ(Arpeggio(clock, module, 4), (std::vector<int>{57, 57, 57, 57})) << direction;
  }
}

TEST(ArpeggioNotes, OctavesAboveMidiRangeStopAtTheTopNote) {
  const MotionClock clock = Holding({{120, 1}});
  RhythmModule module;
  module.octaves = 2;
  // 120 + 12 = 132 is above 127, so the upper octave plays 127 instead.
  EXPECT_EQ(Arpeggio(clock, module, 4), (std::vector<int>{120, 127, 120, 127}));
}

TEST(ArpeggioNotes, RandomNotesRepeatPerModuleId) {
  const MotionClock clock = Holding({{48, 1}, {55, 2}, {60, 3}, {63, 4}});
  RhythmModule first;
  first.note_direction = NoteDirection::Random;
  first.octaves = 3;
  first.id = 11;
  RhythmModule twin = first;
  RhythmModule other = first;
  other.id = 12;
  // Random notes depend only on the step count and the module id: the twin with the same id
  // matches and id 12 differs. The ladder is 4 keys × 3 octaves, indexed by SplitMix64Mix(c + 127
  // × (id + 123)) mod 12.
  const std::vector<int> notes = Arpeggio(clock, first, 48);
  EXPECT_EQ(Arpeggio(clock, twin, 48), notes);
  EXPECT_NE(Arpeggio(clock, other, 48), notes);
  const int ladder[] = {48, 55, 60, 63};
  for (std::uint64_t c = 0; c < 48; ++c) {
    const std::uint64_t x = SplitMix64Mix(c + 127 * (11 + 123)) % 12;
    // x mod 4 picks the key and x / 4 the octave, so x = 9 gives 55 + 24 = 79.
    EXPECT_EQ(notes[c], ladder[x % 4] + 12 * static_cast<int>(x / 4)) << c;
  }
}

TEST(ArpeggioNotes, ChordRepeatClimbsAnOctavePerStepAndLeavesOutNotesAboveRange) {
  struct Case {
    std::vector<HeldRhythmNote> held;
    std::uint8_t octaves;
    std::vector<std::vector<int>> steps;
  };
  // Each step lifts the whole chord one more octave and wraps after octaves steps: 100/110, then
  // 112/122, then only 124 because 134 exceeds 127, then 100/110 again. With octaves 0 the chord
  // repeats unshifted, and with no keys every step is empty.
  const Case cases[] = {
      {{{100, 1}, {110, 2}}, 3, {{100, 110}, {112, 122}, {124}, {100, 110}}},
      {{{60, 2}, {64, 1}}, 0, {{60, 64}, {60, 64}}},
      {{}, 2, {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held.size());
    const MotionClock clock = Holding(c.held);
    RhythmModule module;
    module.note_direction = NoteDirection::ChordRepeat;
    module.octaves = c.octaves;
    for (std::size_t step = 0; step < c.steps.size(); ++step) {
      MotionClock::StepNotes result;
      clock.RepeatChord(module, step, result);
      EXPECT_EQ(std::vector<int>(result.note.begin(), result.note.begin() + result.count),
                c.steps[step])
          << "step " << step;
    }
  }
}

TEST(ArpeggioNotes, ChordRepeatAppendsAfterNotesAlreadyInTheResult) {
  const MotionClock clock = Holding({{40, 1}, {43, 2}});
  RhythmModule module;
  MotionClock::StepNotes result;
  result.note[0] = 90;
  result.count = 1;
  // RepeatChord appends after result.count instead of overwriting, so the 90 already in the result
  // stays at index 0.
  clock.RepeatChord(module, 0, result);
  EXPECT_EQ(result.count, 3u);
  EXPECT_EQ(result.note[0], 90);
  EXPECT_EQ(result.note[1], 40);
  EXPECT_EQ(result.note[2], 43);
}

TEST(ArpeggioNotes, RootIsTheChordPadThenTheLatestKeyThenTheSequenceRoot) {
  struct Case {
    std::vector<HeldRhythmNote> held;
    int chord_root;
    int root;
  };
  // A chord root wins while keys are held. Otherwise the key with the highest order wins (9 beats
  // 5, giving 48). With no keys the chord root is ignored and the sequence root is used: 60 on a
  // default clock, 45 once it is set.
  const Case cases[] = {
      {{{48, 9}, {60, 5}}, -1, 48},
      {{{48, 9}, {60, 5}}, 63, 63},
      {{{48, 7}, {60, 7}}, -1, 48},  // of equal orders the earlier entry wins
      {{}, -1, 60},
      {{}, 63, 60},  // a chord root without held notes counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(Holding(c.held, c.chord_root).RootNote(), c.root);
  }
  MotionClock clock;
  clock.performance.sequence_root = 45;
  EXPECT_EQ(clock.RootNote(), 45);
}

}  // namespace
}  // namespace vantorel::dsp
