/*
 * Tests MotionClock in two ways. Most tests play a Patch through MotionClockDriver: it runs a
 * given number of samples in blocks, applies timed KeyEvents and an optional host beat, and logs
 * each note on and off with its sample, note, velocity and clock index, plus a RhythmFrame per
 * sample. Those tests turn beat positions into samples with SampleOf and compare whole logs. The
 * other tests call Configure, Align, StepPosition, SetHostBeat, Trigger, Prepare and Reset on a
 * bare MotionClock and read its fields directly.
 */
#include "dsp/motion_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/motion_clock_driver.h"
#include "dsp/patch.h"

namespace vantorel::dsp {
namespace {

using clock_testing::KeyEvent;
using clock_testing::MotionClockDriver;
using clock_testing::NoteLogEntry;

// A patch whose module 0 arpeggiates the held keys.
Patch ArpPatch(std::uint8_t rate, float gate, float swing = 0.0f) {
  // Starts from a default Patch and sets up only module 0, with id 1; every other module and the
  // performance settings keep their defaults.
  Patch patch;
  RhythmModule& module = patch.rhythm.modules[0];
  module.present = true;
  module.id = 1;
  module.rate = rate;
  module.gate = gate;
  module.swing = swing;
  return patch;
}

// The first sample at or after a beat.
std::int64_t SampleOf(double beat, double sample_rate, double bpm) {
  // Beats become samples through 60 / bpm seconds per beat; ceil picks the first whole sample at
  // or after that point. The 1e-6 keeps a boundary that lands exactly on a sample from rounding up
  // to the next one. For example, 0.25 beats at 48000 Hz and 120 BPM gives 6000.0, and ceil(6000 -
  // 1e-6) is 6000.
  return static_cast<std::int64_t>(std::ceil(beat * 60.0 * sample_rate / bpm - 1e-6));
}

// Keeps log order, so one EXPECT_EQ compares both the timing and the count of events.
std::vector<std::int64_t> SamplesOf(const std::vector<NoteLogEntry>& entries) {
  std::vector<std::int64_t> samples;
  for (const NoteLogEntry& entry : entries) samples.push_back(entry.sample);
  return samples;
}

std::vector<int> NotesOf(const std::vector<NoteLogEntry>& entries) {
  std::vector<int> notes;
  for (const NoteLogEntry& entry : entries) notes.push_back(entry.note);
  return notes;
}

// A three-note chord, pressed out of order, must sound one note per step in ascending order, and
// each note must end halfway through its step because the gate is 0.5. This must hold exactly
// whatever the sample rate, tempo, rate, block size or press sample.
TEST(MotionClock, ArpeggioNotesStartAndEndOnTheirSamples) {
  struct Case {
    double sample_rate;
    float bpm;
    std::uint8_t rate;
    int block;
    std::int64_t press;  // the sample the chord is pressed on
  };
  // The block sizes do not divide the step lengths, and two presses fall mid-block. At 48000 Hz,
  // 120 BPM and rate 4, one step lasts 0.25 beats, which is 6000 samples.
  const Case cases[] = {
      {48000.0, 120.0f, 4, 512, 0}, {44100.0, 130.0f, 4, 441, 0}, {96000.0, 97.0f, 8, 1000, 777},
      {22050.0, 300.0f, 2, 64, 5},  {48000.0, 1.0f, 1, 4096, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sample_rate << " Hz, " << c.bpm << " BPM, rate "
                                      << int{c.rate} << ", press at " << c.press);
    Patch patch = ArpPatch(c.rate, 0.5f);
    patch.performance.bpm = c.bpm;
    MotionClockDriver driver(c.sample_rate, patch);
    // All three keys go down on the same sample, yet the expected notes run 60, 64, 67.
    const KeyEvent keys[] = {{c.press, 67}, {c.press, 60}, {c.press, 64}};
    // Stops one sample after step 12 begins, so the run logs 13 onsets (steps 0 to 12). In the
    // first case, 12 / 4 = 3 beats, which is 72000 samples, so total is 72001.
    const std::int64_t total = c.press + SampleOf(12.0 / c.rate, c.sample_rate, c.bpm) + 1;
    driver.Run(total, c.block, keys);

    std::vector<std::int64_t> on_samples, off_samples;
    std::vector<int> notes;
    // Onsets fall at k / rate beats and offs at (k + 0.5) / rate. The off of step 12 lies past
    // total and is left out, because the run ends before it.
    for (int k = 0; k <= 12; ++k) {
      on_samples.push_back(c.press +
                           SampleOf(k / static_cast<double>(c.rate), c.sample_rate, c.bpm));
      notes.push_back(std::array{60, 64, 67}[k % 3]);
      const std::int64_t off = c.press + SampleOf((k + 0.5) / c.rate, c.sample_rate, c.bpm);
      if (off < total) off_samples.push_back(off);
    }
    const std::vector<NoteLogEntry> ons = driver.Ons();
    EXPECT_EQ(SamplesOf(ons), on_samples);
    EXPECT_EQ(NotesOf(ons), notes);
    EXPECT_EQ(SamplesOf(driver.Offs()), off_samples);
    // Every arpeggio onset from this patch is expected to carry velocity 0.82.
    for (const NoteLogEntry& on : ons) EXPECT_FLOAT_EQ(on.velocity, 0.82f);
  }
}

TEST(MotionClock, SwingAndLongFirstSetTheLengthsOfEachPair) {
  struct Case {
    const char* name;
    bool sequence;
    bool long_first;
    std::vector<double> on_beats;
    std::vector<double> off_beats;
  };
  // Rate 4 and swing 0.25: the short step lasts 0.1875 beats and the long one 0.3125; the gate
  // of 0.5 ends each note halfway through its own step.
  const Case cases[] = {
      {"module", false, false, {0, 0.1875, 0.5, 0.6875}, {0.09375, 0.34375, 0.59375}},
      {"sequence", true, false, {0, 0.1875, 0.5, 0.6875}, {0.09375, 0.34375, 0.59375}},
      {"sequence, long first", true, true, {0, 0.3125, 0.5}, {0.15625, 0.40625, 0.65625}},
  };
  // At rate 4 each pair of steps spans 0.5 beats; swing scales the 0.25-beat step by (1 - swing)
  // and (1 + swing). Long-first swaps the two, so only three onsets fit in the 0.75 beats played.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch patch = ArpPatch(4, 0.5f, 0.25f);
    // Module 0 is switched off, so only the sequence clock plays. Every step is enabled with
    // offset 0, so each onset is the root note.
    if (c.sequence) {
      patch.rhythm.modules[0].present = false;
      PerformanceParams& performance = patch.performance;
      performance.mode = PerformanceMode::Sequence;
      performance.sequence_length = 4;
      performance.sequence_rate = 4;
      performance.swing = 0.25f;
      performance.gate = 0.5f;
      performance.sequence_long_first = c.long_first;
      for (int s = 0; s < 4; ++s) performance.step[s] = {true, 0, 100};
    }
    MotionClockDriver driver(48000.0, patch);
    const KeyEvent keys[] = {{0, 60}};
    // 0.75 beats at 120 BPM and 48000 Hz is 18000 samples, played in blocks of 256.
    driver.Run(SampleOf(0.75, 48000.0, 120.0), 256, keys);
    std::vector<std::int64_t> ons, offs;
    for (double b : c.on_beats) ons.push_back(SampleOf(b, 48000.0, 120.0));
    for (double b : c.off_beats) offs.push_back(SampleOf(b, 48000.0, 120.0));
    EXPECT_EQ(SamplesOf(driver.Ons()), ons);
    EXPECT_EQ(SamplesOf(driver.Offs()), offs);
  }
}

TEST(MotionClock, FreeRunningSequencePlaysAroundItsRootAndFollowsAHeldKey) {
  Patch patch;
  PerformanceParams& performance = patch.performance;
  performance.mode = PerformanceMode::Sequence;
  performance.sequence_length = 6;
  performance.sequence_rate = 2;
  performance.gate = 0.5f;
  performance.step[0] = {true, 0, 100};
  performance.step[1] = {true, 7, 127};
  performance.step[2] = {false, 5, 100};  // disabled: a rest
  performance.step[3] = {true, -12, 64};
  performance.step[4] = {true, 3, 0};  // velocity 0: a rest
  performance.step[5] = {true, 3, 1};
  MotionClockDriver driver(48000.0, patch);
  // The sequence is set running with no key held, so it plays around root 60. At rate 2 a step
  // lasts 12000 samples.
  driver.sequence_running = true;
  // One eighth is 12000 samples; the key goes down in the middle of step 7 (the second step of
  // the second cycle) and transposes from step 9 on without moving the grid.
  const KeyEvent keys[] = {{90000, 62}};
  // The six steps take 72000 samples, and two cycles are played. Steps 2 and 4 are rests, so cycle
  // one sounds at 0, 12000, 36000 and 60000. In cycle two the key (62) arrives at 90000, during
  // step 7, which still sounded 67 at 84000. Step 9 at 108000 gives 62 - 12 = 50, and step 11 at
  // 132000 gives 62 + 3 = 65. Step 12 would fall at 144000, which is outside the run.
  driver.Run(12 * 12000, 480, keys);

  const std::vector<NoteLogEntry> ons = driver.Ons();
  EXPECT_EQ(SamplesOf(ons),
            (std::vector<std::int64_t>{0, 12000, 36000, 60000, 72000, 84000, 108000, 132000}));
  EXPECT_EQ(NotesOf(ons), (std::vector<int>{60, 67, 48, 63, 60, 67, 50, 65}));
  // Step velocities are divided by 127. Four steps sound per cycle, which is why the index is
  // taken modulo 4.
  const float velocities[] = {100 / 127.0f, 1.0f, 64 / 127.0f, 1 / 127.0f};
  for (std::size_t k = 0; k < ons.size(); ++k) {
    EXPECT_FLOAT_EQ(ons[k].velocity, velocities[k % 4]);
    EXPECT_EQ(ons[k].clock, kSequenceClockIndex);
  }
  // With gate 0.5, the first note ends half a step (6000 samples) after sample 0.
  EXPECT_EQ(SamplesOf(driver.Offs()).front(), 6000);
}

TEST(MotionClock, StartingTheSequenceWithNothingHeldStartsItFromTheTop) {
  // Module 0 arpeggiates key 50 first. The sequence settings are only used once the mode changes
  // to Sequence at sample 20000.
  Patch patch = ArpPatch(4, 0.5f);
  patch.performance.sequence_length = 4;
  for (int s = 0; s < 4; ++s) patch.performance.step[s] = {true, static_cast<std::int8_t>(s), 100};
  MotionClockDriver driver(48000.0, patch);
  // An arpeggiated phrase leaves the beat in the middle of a step.
  const KeyEvent keys[] = {{0, 50}, {10000, 50, false}};
  driver.Run(20000, 500, keys);
  // The first run stopped at sample 20000, which is not on the 6000-sample grid (20000 / 6000 is
  // about 3.33 steps). The second run continues from there, and the sequence must start with its
  // step 0 at 20000, not at the next grid line.
  driver.patch.performance.mode = PerformanceMode::Sequence;
  driver.sequence_running = true;
  driver.Run(6001, 500, {});
  std::vector<NoteLogEntry> sequence;
  for (const NoteLogEntry& on : driver.Ons()) {
    // Only the sequence clock's notes are kept, so the earlier arpeggio notes drop out.
    if (on.clock == kSequenceClockIndex) sequence.push_back(on);
  }
  EXPECT_EQ(SamplesOf(sequence), (std::vector<std::int64_t>{20000, 26000}));
  // Key 50 was released before the sequence started, so steps 0 and 1 play around root 60.
  EXPECT_EQ(NotesOf(sequence), (std::vector<int>{60, 61}));
}

TEST(MotionClock, AHostPositionPutsAPhraseOnTheHostsGrid) {
  struct Case {
    double host_start;
    std::int64_t press;
    std::int64_t first_on;
    int first_playhead;
  };
  // 48 kHz at 120 BPM: a sixteenth is 6000 samples.
  const Case cases[] = {
      {0.0, 1000, 6000, 1},    // joins at the next sixteenth, not at the key press
      {10.1, 0, 3600, 9},      // beat 10.25 is step 41, position 9 of 16
      {0.0, 12000, 12000, 2},  // a press exactly on a step fires it at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_start);
    MotionClockDriver driver(48000.0, ArpPatch(4, 0.5f));
    const KeyEvent keys[] = {{c.press, 64}, {c.press, 60}};
    // The last argument is the host's beat at the start of the run. The run stops one sample after
    // the fourth onset.
    driver.Run(c.first_on + 18001, 512, keys, c.host_start);
    const std::vector<NoteLogEntry> ons = driver.Ons();
    ASSERT_EQ(ons.size(), 4u);
    EXPECT_EQ(SamplesOf(ons), (std::vector<std::int64_t>{c.first_on, c.first_on + 6000,
                                                         c.first_on + 12000, c.first_on + 18000}));
    EXPECT_EQ(NotesOf(ons), (std::vector<int>{60, 64, 60, 64}));
    // In the second case the next sixteenth after beat 10.1 is 10.25, which is 0.15 beats away:
    // 0.15 * 0.5 s * 48000 = 3600 samples. In the third case 12000 / 6000 puts the press on step
    // 2.
    EXPECT_EQ(driver.FrameAt(c.first_on).playhead[0], c.first_playhead);
  }
}

TEST(MotionClock, PhrasesRestartOnlyOnTheirFirstKey) {
  MotionClockDriver driver(48000.0, ArpPatch(4, 0.5f));
  // A second key in mid-phrase joins the running arpeggio; after all keys are up, a new phrase
  // starts from its first note at the new key press.
  const KeyEvent keys[] = {
      {0, 60}, {9000, 72}, {20000, 60, false}, {20000, 72, false}, {50000, 48}};
  // Key 72 arrives at 9000, during step 1. The phrase does not restart: step 2 at 12000 still
  // plays 60, and 72 first sounds at 18000. After both keys go up at 20000, key 48 starts a new
  // phrase at exactly 50000, off the old 6000-sample grid (50000 / 6000 is about 8.33), and steps
  // from there.
  driver.Run(62001, 512, keys);
  const std::vector<NoteLogEntry> ons = driver.Ons();
  EXPECT_EQ(SamplesOf(ons),
            (std::vector<std::int64_t>{0, 6000, 12000, 18000, 50000, 56000, 62000}));
  EXPECT_EQ(NotesOf(ons), (std::vector<int>{60, 60, 60, 72, 48, 48, 48}));
}

TEST(MotionClock, KeysDoNotRestartAFreeRunningSequence) {
  Patch patch = ArpPatch(4, 0.5f);
  patch.performance.mode = PerformanceMode::Sequence;
  patch.performance.sequence_length = 4;
  for (int s = 0; s < 4; ++s) patch.performance.step[s] = {true, static_cast<std::int8_t>(s), 100};
  MotionClockDriver driver(48000.0, patch);
  // With offsets 0 to 3 around root 60, steps 0 to 2 give 60, 61 and 62. Key 50 arrives at 15000,
  // inside step 2, and moves the root from step 3 on: 53, then 50 when the step wraps to step 0 at
  // 24000.
  driver.sequence_running = true;
  const KeyEvent keys[] = {{15000, 50}};
  driver.Run(24001, 512, keys);
  std::vector<int> sequence_notes;
  std::vector<std::int64_t> arp_samples;
  for (const NoteLogEntry& on : driver.Ons()) {
    if (on.clock == kSequenceClockIndex) sequence_notes.push_back(on.note);
    if (on.clock == 0) arp_samples.push_back(on.sample);
  }
  EXPECT_EQ(sequence_notes, (std::vector<int>{60, 61, 62, 53, 50}));
  // The arpeggiator joins the running grid instead of resetting the beat.
  EXPECT_EQ(arp_samples, (std::vector<std::int64_t>{18000, 24000}));
}

TEST(MotionClock, ChordRepeatPlaysTheHeldChordAndCutsItWhenTheChordChanges) {
  Patch patch = ArpPatch(4, 1.0f);
  // With gate 1.0, each chord lasts until the next step. With two octaves, the second step plays
  // the chord 12 semitones up: 72 and 79.
  patch.rhythm.modules[0].note_direction = NoteDirection::ChordRepeat;
  patch.rhythm.modules[0].octaves = 2;
  MotionClockDriver driver(48000.0, patch);
  // The key at 8000 changes the chord mid-step. The expected log shows 72 and 79 cut right away
  // with no new onset. The new chord 60, 64, 67 starts at the next step, 12000, back in the base
  // octave.
  const KeyEvent keys[] = {{0, 60}, {0, 67}, {8000, 64}};
  driver.Run(12001, 512, keys);
  const std::vector<NoteLogEntry>& log = driver.log;
  const std::vector<NoteLogEntry> expected = {
      {0, true, 60, 0.82f, 0},     {0, true, 67, 0.82f, 0},     {6000, false, 60, 0.0f, 0},
      {6000, false, 67, 0.0f, 0},  {6000, true, 72, 0.82f, 0},  {6000, true, 79, 0.82f, 0},
      {8000, false, 72, 0.0f, 0},  {8000, false, 79, 0.0f, 0},  {12000, true, 60, 0.82f, 0},
      {12000, true, 64, 0.82f, 0}, {12000, true, 67, 0.82f, 0},
  };
  // Entries read {sample, on, note, velocity, clock}; offs carry velocity 0.
  EXPECT_EQ(log, expected);
}

TEST(MotionClock, FrameCarriesTheStepValueDuringItsGate) {
  Patch patch = ArpPatch(4, 0.5f);
  RhythmModule& module = patch.rhythm.modules[0];
  // With notes off the module only drives the frame. Each step's value is scaled by level: step 1
  // reads 0.25 * 0.5 = 0.125, and step 0 reads 0.5 with its default value.
  module.notes = false;
  module.level = 0.5f;
  module.length = 2;
  module.step[1].value = 0.25f;
  MotionClockDriver driver(48000.0, patch);
  const KeyEvent keys[] = {{0, 60}, {30000, 60, false}};
  driver.Run(40000, 512, keys);
  struct Case {
    std::int64_t sample;
    float value;
    bool running;
    int playhead;
  };
  // With gate 0.5, the value holds for the first 3000 samples of each 6000-sample step and is 0
  // for the rest while running stays true. Length 2 makes the playhead alternate 0, 1, 0. After
  // the release at 30000, running is false and the playhead is -1.
  const Case cases[] = {
      {0, 0.5f, true, 0},       {2999, 0.5f, true, 0},    {3000, 0.0f, true, 0},
      {6000, 0.125f, true, 1},  {9000, 0.0f, true, 1},    {12000, 0.5f, true, 0},
      {30000, 0.0f, false, -1}, {39999, 0.0f, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const RhythmFrame& frame = driver.FrameAt(c.sample);
    EXPECT_FLOAT_EQ(frame.value[0], c.value);
    EXPECT_EQ(frame.running[0], c.running);
    EXPECT_EQ(frame.playhead[0], c.playhead);
  }
  EXPECT_TRUE(driver.Ons().empty());
}

TEST(MotionClock, DisablingAPlayingModuleReleasesItsNoteAndClearsItsOutputs) {
  MotionClockDriver driver(48000.0, ArpPatch(4, 1.0f));
  const KeyEvent keys[] = {{0, 60}};
  driver.Run(1024, 512, keys);
  // The module is disabled between runs while its note is still held. Its note-off must land on
  // the first sample of the next run, and the frame must return to its default value.
  driver.patch.rhythm.modules[0].enabled = false;
  driver.Run(1024, 512, {});
  ASSERT_EQ(driver.Offs().size(), 1u);
  EXPECT_EQ(driver.Offs()[0].sample, 1024);
  EXPECT_EQ(driver.FrameAt(1024), RhythmFrame{});
}

TEST(MotionClock, AlignFindsTheFirstStepBoundaryAtOrAfterTheBeat) {
  struct Case {
    double beat;
    double next_step;
    std::int64_t step;
  };
  // Rate 4, swing 0.2: the steps of a pair last 0.2 and 0.3 beats.
  const Case cases[] = {
      {0.0, 0.0, 0},         {0.1, 0.2, 1},        {0.21, 0.5, 2}, {0.5, 0.5, 2},
      {0.5 - 5e-11, 0.5, 2}, {0.5 + 1e-9, 0.7, 3}, {-0.1, 0.0, 0}, {-0.4, -0.3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beat);
    MotionClock clock;
    clock.Configure(PerformanceParams{}, ArpPatch(4, 0.5f, 0.2f).rhythm);
    clock.beat = c.beat;
    // Stale values are set so the test can check that Align resets the note count and clears the
    // pending gate end.
    clock.clocks[0].note_count = 7;
    clock.clocks[0].gate_off = 3.0;
    clock.Align(0);
    EXPECT_NEAR(clock.clocks[0].next_step, c.next_step, 1e-7);
    EXPECT_EQ(clock.clocks[0].step, c.step);
    EXPECT_EQ(clock.clocks[0].note_count, 0u);
    EXPECT_EQ(clock.clocks[0].gate_off, kNoBeat);
  }
}

TEST(MotionClock, PatternDirectionsWalkTheSteps) {
  struct Case {
    PatternDirection direction;
    std::uint8_t length;
    std::int64_t first_step;
    std::vector<std::size_t> positions;
  };
  const Case cases[] = {
      {PatternDirection::Forward, 1, 0, {0, 0, 0}},
      {PatternDirection::Bounce, 2, 0, {0, 1, 0, 1}},
      {PatternDirection::Bounce, 4, 0, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3}},
      {PatternDirection::Reverse, 4, 0, {3, 2, 1, 0, 3}},
      {PatternDirection::Forward, 4, -2, {2, 3, 0, 1}},
      {static_cast<PatternDirection>(9), 3, 0, {0, 1, 2, 0}},
      {PatternDirection::Forward, 200, 63, {63, 0, 1}},  // never past the 64 steps a module holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.direction) << " over " << int{c.length});
    MotionClock clock;
    RhythmParams rhythm;
    rhythm.modules[0].length = c.length;
    rhythm.modules[0].pattern_direction = c.direction;
    clock.Configure(PerformanceParams{}, rhythm);
    std::vector<std::size_t> walked;
    for (std::size_t k = 0; k < c.positions.size(); ++k) {
      walked.push_back(clock.StepPosition(0, c.first_step + static_cast<std::int64_t>(k)));
    }
    EXPECT_EQ(walked, c.positions);
  }
}

TEST(MotionClock, RandomPatternIsReproduciblePerModuleId) {
  MotionClock clock;
  RhythmParams rhythm;
  for (std::size_t m = 0; m < 3; ++m) {
    rhythm.modules[m].pattern_direction = PatternDirection::Random;
    // Modules 0 and 1 share id 7 and module 2 has id 8. The walk depends on the id, not on the
    // module's slot.
    rhythm.modules[m].id = m == 2 ? 8 : 7;
  }
  clock.Configure(PerformanceParams{}, rhythm);
  std::vector<std::size_t> walks[3];
  for (std::size_t m = 0; m < 3; ++m) {
    for (std::int64_t k = 0; k < 32; ++k) {
      const std::size_t pos = clock.StepPosition(m, k);
      ASSERT_LT(pos, 16u);
      walks[m].push_back(pos);
    }
  }
  EXPECT_EQ(walks[0], walks[1]);
  EXPECT_NE(walks[0], walks[2]);
  // Each position is SplitMix64Mix(step + 127 * id) modulo the default length of 16; for step 5
  // and id 7 the mixed input is 894.
  EXPECT_EQ(clock.StepPosition(0, 5), SplitMix64Mix(5 + 127 * 7) % 16);
}

TEST(MotionClock, SequenceLengthAndRateFollowTheSettings) {
  struct Case {
    std::uint8_t length;
    std::uint8_t bars;
    std::uint8_t rate;
    std::size_t steps;
    double grid_rate;
  };
  const Case cases[] = {
      {0, 0, 1, 16, 4.0},    {0, 9, 8, 128, 4.0}, {0, 2, 2, 32, 4.0}, {20, 1, 1, 20, 1.0},
      {200, 1, 8, 128, 8.0}, {5, 1, 3, 5, 4.0},   {1, 1, 2, 1, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.length} << " " << int{c.bars} << " " << int{c.rate});
    PerformanceParams performance;
    performance.sequence_length = c.length;
    performance.bars = c.bars;
    performance.sequence_rate = c.rate;
    MotionClock clock;
    clock.Configure(performance, RhythmParams{});
    EXPECT_EQ(SequenceLength(clock.performance), c.steps);
    EXPECT_EQ(clock.GridOf(kSequenceClockIndex).rate, c.grid_rate);
    EXPECT_EQ(clock.StepPosition(kSequenceClockIndex, static_cast<std::int64_t>(c.steps) + 1),
              c.steps < 2 ? 0u : 1u);
  }
}

TEST(MotionClock, SequenceStepsOffsetTheirNoteFromTheRootWithinMidiRange) {
  struct Case {
    std::int8_t offset;
    int note;
  };
  // No key is held, so the root is 60. Offsets that would leave the MIDI range are held to 0 and
  // 127. Velocity 127 gives level 1.
  const Case cases[] = {{-70, 0}, {100, 127}, {-5, 55}, {0, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.offset});
    PerformanceParams performance;
    performance.mode = PerformanceMode::Sequence;
    performance.step[0] = {true, c.offset, 127};
    MotionClock clock;
    clock.Configure(performance, RhythmParams{});
    const MotionClock::StepNotes notes = clock.Trigger(kSequenceClockIndex);
    ASSERT_EQ(notes.count, 1u);
    EXPECT_EQ(notes.note[0], c.note);
    EXPECT_EQ(notes.level, 1.0f);
  }
}

TEST(MotionClock, FollowsTheHostUnlessItJumps) {
  MotionClock clock;
  clock.Prepare(48000.0);
  clock.Configure(PerformanceParams{}, RhythmParams{});  // 120 BPM: 2.1 samples are 8.75e-5 beats
  auto clear = [&clock] {
    for (StepClock& step_clock : clock.clocks) step_clock.restart = step_clock.align = false;
  };
  auto all_restart = [&clock] {
    for (const StepClock& step_clock : clock.clocks) {
      if (!step_clock.restart || !step_clock.align) return false;
    }
    return true;
  };
  // The first position after Prepare restarts and re-aligns every clock.
  clear();
  clock.SetHostBeat(4.0);
  EXPECT_TRUE(all_restart()) << "the first usable position";
  EXPECT_TRUE(clock.host_beat_valid);
  clear();
  // 8e-5 beats is less than the 2.1-sample drift noted above, so the clock takes the host's beat
  // without restarting.
  clock.SetHostBeat(4.0 + 8e-5);
  EXPECT_FALSE(clock.clocks[0].restart) << "in step with the host";
  EXPECT_DOUBLE_EQ(clock.beat, 4.0 + 8e-5);
  clock.SetHostBeat(5.0 + 8e-5);
  EXPECT_TRUE(all_restart()) << "a jump of a beat";
  clear();
  // Huge, NaN or infinite positions mark the host beat invalid; they must leave the beat unchanged
  // and restart nothing.
  for (double bad : {2e9, -2e9, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    clock.host_beat_valid = true;
    clock.SetHostBeat(bad);
    EXPECT_FALSE(clock.host_beat_valid);
    EXPECT_DOUBLE_EQ(clock.beat, 5.0 + 8e-5);
  }
  EXPECT_FALSE(clock.clocks[0].restart);
}

TEST(MotionClock, ConfigureKeepsTheTempoUsable) {
  struct Case {
    float bpm;
    float used;
  };
  // Tempo is held to 1 to 1000 BPM; a NaN or infinite tempo falls back to 120.
  const Case cases[] = {{0.0f, 1.0f},
                        {5000.0f, 1000.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 120.0f},
                        {-std::numeric_limits<float>::infinity(), 120.0f},
                        {97.5f, 97.5f}};
  for (const Case& c : cases) {
    PerformanceParams performance;
    performance.bpm = c.bpm;
    MotionClock clock;
    clock.Configure(performance, RhythmParams{});
    EXPECT_EQ(clock.performance.bpm, c.used) << c.bpm;
  }
}

TEST(MotionClock, ConfigureRestartsOnlyTheStepClocksWhoseTimingChanged) {
  struct Case {
    const char* name;
    void (*change)(PerformanceParams&, RhythmModule&);
    bool module_restarts;
    bool sequence_restarts;
  };
  // Rate and octaves restart and re-align module 0, while step values and smoothing do not. Swing
  // and mode restart only the sequence clock. Tempo and the sequence step notes restart nothing.
  const Case cases[] = {
      {"rate", [](PerformanceParams&, RhythmModule& m) { m.rate = 8; }, true, false},
      {"octaves", [](PerformanceParams&, RhythmModule& m) { m.octaves = 2; }, true, false},
      {"step value", [](PerformanceParams&, RhythmModule& m) { m.step[3].value = 0.5f; }, false,
       false},
      {"smoothing", [](PerformanceParams&, RhythmModule& m) { m.smooth = 0.05f; }, false, false},
      {"sequence swing", [](PerformanceParams& p, RhythmModule&) { p.swing = 0.2f; }, false, true},
      {"mode", [](PerformanceParams& p, RhythmModule&) { p.mode = PerformanceMode::Sequence; },
       false, true},
      {"tempo", [](PerformanceParams& p, RhythmModule&) { p.bpm = 90.0f; }, false, false},
      {"sequence step", [](PerformanceParams& p, RhythmModule&) { p.step[0].note = 3; }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch patch = ArpPatch(4, 0.5f);
    MotionClock clock;
    clock.Configure(patch.performance, patch.rhythm);
    // All flags are cleared, so any flag found set afterwards was set by a later Configure.
    for (StepClock& step_clock : clock.clocks) step_clock.restart = step_clock.align = false;
    c.change(patch.performance, patch.rhythm.modules[0]);
    clock.Configure(patch.performance, patch.rhythm);
    // This second Configure must neither clear the flags set by the change nor set any others.
    // Module 1 is absent, so it is never expected to restart.
    clock.Configure(patch.performance, patch.rhythm);  // the same settings again change nothing
    EXPECT_EQ(clock.clocks[0].restart, c.module_restarts);
    EXPECT_EQ(clock.clocks[0].align, c.module_restarts);
    EXPECT_EQ(clock.clocks[kSequenceClockIndex].restart, c.sequence_restarts);
    EXPECT_FALSE(clock.clocks[1].restart);
  }
}

TEST(MotionClock, ANaNSettingDoesNotRestartTheClockOnEveryBlock) {
  Patch patch = ArpPatch(4, 0.5f);
  // A NaN never compares equal to itself. This checks that the second Configure, with the same
  // NaN, is not treated as a change, and that the grid reads the swing as 0.
  patch.rhythm.modules[0].swing = std::numeric_limits<float>::quiet_NaN();
  MotionClock clock;
  clock.Configure(patch.performance, patch.rhythm);
  clock.clocks[0].restart = false;
  clock.Configure(patch.performance, patch.rhythm);
  EXPECT_FALSE(clock.clocks[0].restart);
  EXPECT_EQ(clock.GridOf(0).swing, 0.0);
}

TEST(MotionClock, GridsOfSettingsOutsideTheirRangesStillPlay) {
  // Rate 0 becomes 4, swing 3 is held to 0.49, and an infinite gate becomes 0.72.
  Patch patch = ArpPatch(0, std::numeric_limits<float>::infinity(), 3.0f);
  MotionClock clock;
  clock.Configure(patch.performance, patch.rhythm);
  const StepGrid grid = clock.GridOf(0);
  EXPECT_EQ(grid.rate, 4.0);
  EXPECT_EQ(grid.swing, 0.49);
  EXPECT_EQ(grid.gate, 0.72);
}

TEST(MotionClock, HeldNotesAndArgumentsAreBroughtIntoRange) {
  MotionClock clock;
  // A sample rate of 0 is replaced by 1.
  clock.Prepare(0.0);
  EXPECT_EQ(clock.sample_rate, 1.0);
  std::vector<HeldRhythmNote> many(200);
  for (std::size_t k = 0; k < many.size(); ++k) {
    many[k] = {static_cast<std::uint8_t>(k), k + 1};
  }
  // At most 128 held notes are kept, the first ones in order. A root argument of 300 leaves no
  // chord root.
  clock.SetHeldNotes(many, 300);
  EXPECT_EQ(clock.held_count, 128u);
  EXPECT_EQ(clock.chord_root, -1);
  EXPECT_EQ(clock.held[127].note, 127);
  clock.SetHeldNotes({}, 60);
  EXPECT_EQ(clock.chord_root, -1) << "a chord root needs held notes";
  // kStepClockCount is one past the last clock: it triggers no notes and reads as disabled.
  EXPECT_EQ(clock.Trigger(kStepClockCount).count, 0u);
  EXPECT_FALSE(clock.Enabled(kStepClockCount));
}

TEST(MotionClock, ResetReturnsToRestAndPrepareAlsoEmptiesTheRecordings) {
  MotionClockDriver driver(48000.0, ArpPatch(4, 0.5f));
  const KeyEvent keys[] = {{0, 60}};
  driver.Run(20000, 512, keys);
  MotionClock& clock = driver.clock;
  ASSERT_GT(clock.recorders[0].filled, 0u);
  // Reset returns beat, held keys, frame and step timing to rest and flags each clock to restart
  // and re-align. It keeps the recordings, which only Prepare empties.
  clock.Reset();
  EXPECT_EQ(clock.beat, 0.0);
  EXPECT_EQ(clock.held_count, 0u);
  EXPECT_EQ(clock.frame, RhythmFrame{});
  EXPECT_TRUE(clock.clocks[0].restart && clock.clocks[0].align);
  EXPECT_EQ(clock.clocks[0].next_step, 0.0);
  EXPECT_GT(clock.recorders[0].filled, 0u);
  clock.Prepare(44100.0);
  EXPECT_EQ(clock.recorders[0].filled, 0u);
  EXPECT_EQ(clock.sample_rate, 44100.0);
}

}  // namespace
}  // namespace vantorel::dsp
