/*
 * Tests the command helpers the main window uses: seeded randomise and mutate, the morph and
 * variation menu contents and messages, the pair and sound-only documents, and the performance
 * sequencer's bars, pages, steps, captions and arp-capture texts. Each test calls the helpers
 * directly on plain patches, sessions or captures, with no window, so results depend only on the
 * inputs and the seed. The expected strings and menu ids pin the exact texts the window shows and
 * the item ids its handlers act on.
 */
#include "desktop/window/main_component_commands.h"

#include <gtest/gtest.h>

#include "dsp/control_changes.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop::commands {
namespace {

TEST(RandomizeCommands, TheFirstSeedSpellsTheInstrumentsName) {
  std::string bytes;
  // The 64-bit seed's bytes are read from most to least significant (shift 56 down to 0 in steps
  // of 8), so its big-endian bytes must equal the eight expected characters.
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((kFirstVariationSeed >> shift) & 0xff));
  EXPECT_EQ(bytes, "VANTOREL");
}

TEST(RandomizeCommands, ConsecutiveSeedsGiveDifferentSoundsWithAGainInRange) {
  const learn::PatchRandomizer randomizer;
  dsp::Patch current;
  // Seeds run over the 39 values after the first seed. Each result becomes current for the next
  // call, so every step must differ from the step before it.
  for (std::uint64_t seed = kFirstVariationSeed + 1; seed < kFirstVariationSeed + 40; ++seed) {
    const dsp::Patch sound = RandomizedSound(randomizer, current, seed, false);
    EXPECT_GE(sound.gain, kRandomGainLow) << seed;
    EXPECT_LE(sound.gain, kRandomGainHigh) << seed;
    EXPECT_NE(sound, current) << seed;
    // Randomising is deterministic: the same randomizer, current patch and seed must give an
    // identical patch.
    EXPECT_EQ(sound, RandomizedSound(randomizer, current, seed, false)) << "same seed, same sound";
    current = sound;
  }
}

TEST(RandomizeCommands, PerformanceChordPadsAndRhythmSurviveLockedOrNot) {
  const learn::PatchRandomizer randomizer;
  dsp::Patch current;
  current.performance.keyboard.enabled = true;
  // Keyboard chords, an enabled step, bars, bpm and one rhythm module with a set rate form a
  // performance that neither randomise mode may change.
  current.performance.keyboard.chord[2].note[0] = 41;
  current.performance.bars = 4;
  current.performance.step[17].enabled = true;
  current.performance.bpm = 93.0f;
  // A negative return from AddRhythmModule would mean no module was added, so modules[0] below
  // would not exist.
  ASSERT_GE(dsp::AddRhythmModule(current.rhythm, true), 0);
  current.rhythm.modules[0].rate = 7;
  for (const bool classic : {false, true}) {
    const dsp::Patch sound = RandomizedSound(randomizer, current, 12345, classic);
    EXPECT_EQ(sound.performance, current.performance);
    EXPECT_EQ(sound.rhythm, current.rhythm);
  }
}

TEST(RandomizeCommands, TheClassicViewOpensTheMainFilterAndMovesItToTheSubtractiveLayer) {
  const learn::PatchRandomizer randomizer;
  const dsp::Patch current;
  const std::uint64_t seed = kFirstVariationSeed + 3;
  // Both calls use the same seed, so the classic result's layer filter can be compared with the
  // filter that the plain result randomised.
  const dsp::Patch plain = RandomizedSound(randomizer, current, seed, false);
  const dsp::Patch classic = RandomizedSound(randomizer, current, seed, true);

  // In classic mode the main filter is left fully open and neutral, and the randomised cutoff,
  // resonance, env and drive move to layer 0 as a ladder filter instead.
  EXPECT_FLOAT_EQ(classic.filter.cutoff, 24000.0f);
  EXPECT_FLOAT_EQ(classic.filter.resonance, 0.0f);
  EXPECT_FLOAT_EQ(classic.filter.drive, 0.0f);
  EXPECT_FLOAT_EQ(classic.filter.keytrack, 0.0f);
  EXPECT_FLOAT_EQ(classic.filter.env, 0.0f);
  const dsp::EngineMix& layer = classic.mix.engine[0];
  EXPECT_EQ(layer.filter_model, dsp::FilterModel::Ladder);
  EXPECT_FLOAT_EQ(layer.filter_cutoff, plain.filter.cutoff);
  EXPECT_FLOAT_EQ(layer.filter_resonance, plain.filter.resonance);
  EXPECT_FLOAT_EQ(layer.filter_amount, plain.filter.env);
  EXPECT_FLOAT_EQ(layer.drive, plain.filter.drive);

  // Classic oscillator levels are kept in bands: osc1 between 0.5 and 0.8, osc2 between 0.2 and
  // 0.5, osc2 fine within plus or minus 12, and the osc2 wave index at 3 or below.
  EXPECT_GE(classic.classic.osc1Level, 0.5f);
  EXPECT_LE(classic.classic.osc1Level, 0.8f);
  EXPECT_GE(classic.classic.osc2Level, 0.2f);
  EXPECT_LE(classic.classic.osc2Level, 0.5f);
  EXPECT_GE(classic.classic.osc2Fine, -12.0f);
  EXPECT_LE(classic.classic.osc2Fine, 12.0f);
  EXPECT_LE(static_cast<int>(classic.classic.osc2_wave), 3);
}

TEST(RandomizeCommands, LockedControlsKeepTheirValues) {
  const learn::PatchRandomizer randomizer;
  dsp::Patch current;
  current.filter.cutoff = 777.0f;
  // A locked control keeps its value through randomising; cutoff at 777 must come back unchanged.
  current.lock.control[dsp::kControlCutoff] = true;
  const dsp::Patch sound = RandomizedSound(randomizer, current, 99, false);
  EXPECT_FLOAT_EQ(sound.filter.cutoff, 777.0f);
}

TEST(RandomizeCommands, MutatingAWhollyLockedSoundChangesNoControl) {
  const learn::PatchRandomizer randomizer;
  dsp::Patch current;
  // Locking the whole-sound panel makes MutatedSound change no control, and zero changes from the
  // user's controls read NO UNLOCKED CHANGES.
  current.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::WholeSound)] = true;
  const dsp::Patch sound = MutatedSound(randomizer, current, 5);
  EXPECT_TRUE(dsp::ChangedControls(current, sound).ids.empty());
  EXPECT_EQ(RevealStatus(0, true), "NO UNLOCKED CHANGES");
}

TEST(RandomizeCommands, RevealStatusNamesWhereTheChangesAre) {
  // The bool picks the prefix: true names the user's controls and false a variation, followed by
  // the count and the A and B legend.
  EXPECT_EQ(RevealStatus(7, true), "YOUR CONTROLS / 7 CHANGED / A = BEFORE, B = RESULT");
  EXPECT_EQ(RevealStatus(1, false), "VARIATION / 1 CHANGED / A = BEFORE, B = RESULT");
}

TEST(MorphCommands, TheModulateItemOnlyForAControl) {
  // An entry with id 0 and empty text marks a separator. Ids are not in display order: the load
  // items 7 and 8 come before swap (3).
  const std::vector<MenuEntry> plain = MorphMenuEntries(false);
  const std::vector<MenuEntry> expected = {
      {1, "Store current sound in A"},
      {2, "Store current sound in B"},
      {7, "Load patch into A..."},
      {8, "Load patch into B..."},
      {0, ""},
      {3, "Swap A and B"},
      {0, ""},
      {4, "Save A/B pair as a new sound..."},
      {6, "Spawn current blend as a new sound..."},
  };
  EXPECT_EQ(plain, expected);
  // With a control, the same list gains a separator and the modulate item (id 5) at the end.
  std::vector<MenuEntry> withControl = expected;
  withControl.push_back({0, ""});
  withControl.push_back({5, "Modulate this control..."});
  EXPECT_EQ(MorphMenuEntries(true), withControl);
}

TEST(MorphCommands, EndpointChoiceNamesTheDocumentAndTheEndpoint) {
  EXPECT_EQ(EndpointChoiceMessage("Glass pair", false),
            "Glass pair contains A and B. Which sound should be loaded into A?");
  EXPECT_EQ(EndpointChoiceMessage("x", true),
            "x contains A and B. Which sound should be loaded into B?");
}

// The pair document takes the session's patch, name and tags plus both endpoints and the morph
// position. The sound-only document puts the current patch (gain 0.2) in both A and B at position
// 0.
TEST(MorphCommands, PairAndSoundOnlyDocuments) {
  plugin::Session session;
  session.patch.gain = 0.2f;
  session.a.gain = 0.1f;
  session.b.gain = 0.3f;
  session.morph = 0.25f;
  session.name = "BLEND";
  session.tags = {"pad"};
  const io::PatchDocument pair = design::PairDocument(session);
  EXPECT_EQ(pair.name, "BLEND");
  EXPECT_EQ(pair.tags, session.tags);
  EXPECT_FLOAT_EQ(pair.patch.gain, 0.2f);
  ASSERT_NE(pair.snapshots, nullptr);
  EXPECT_FLOAT_EQ(pair.snapshots->a.gain, 0.1f);
  EXPECT_FLOAT_EQ(pair.snapshots->b.gain, 0.3f);
  EXPECT_FLOAT_EQ(pair.snapshots->position, 0.25f);

  const io::PatchDocument single = SoundOnlyDocument(session);
  ASSERT_NE(single.snapshots, nullptr);
  EXPECT_FLOAT_EQ(single.snapshots->a.gain, 0.2f);
  EXPECT_FLOAT_EQ(single.snapshots->b.gain, 0.2f);
  EXPECT_FLOAT_EQ(single.snapshots->position, 0.0f);
}

TEST(VariationCommands, MenuNeedsAParsedVariation) {
  // Without a parsed variation only the pair save (id 4) is offered. With one, eight entries are
  // listed, checked here at positions 0, 3 and 7.
  EXPECT_EQ(VariationMenuEntries(false),
            (std::vector<MenuEntry>{{4, "Save A/B pair as a new sound..."}}));
  const std::vector<MenuEntry> parsed = VariationMenuEntries(true);
  ASSERT_EQ(parsed.size(), 8u);
  EXPECT_EQ(parsed[0], (MenuEntry{1, "Set this variation as A"}));
  EXPECT_EQ(parsed[3], (MenuEntry{3, "Save this variation as a new sound..."}));
  EXPECT_EQ(parsed[7], (MenuEntry{6, "Modulate this sound's filter..."}));
}

TEST(VariationCommands, RecallStatusUpperCasesTheLabel) {
  // The label is upper-cased after the variation number and a slash, so sound edit becomes SOUND
  // EDIT.
  EXPECT_EQ(VariationRecallStatus(12, "Mutate"), "VARIATION 12 / MUTATE");
  EXPECT_EQ(VariationRecallStatus(3, "sound edit"), "VARIATION 3 / SOUND EDIT");
}

// ---- performance -----------------------------------------------------------------------------

TEST(PerformanceCommands, EngineIndexPerInspectorSurface) {
  using S = dsp::ControlSurface;
  // Each performance surface maps to its engine layer index; Hybrid and Envelope share index 0
  // with PerfSub.
  const std::pair<S, std::size_t> cases[] = {{S::PerfFm, 1},        {S::PerfAdd, 2},
                                             {S::PerfWavetable, 4}, {S::PerfSub, 0},
                                             {S::Hybrid, 0},        {S::Envelope, 0}};
  for (const auto& [surface, index] : cases)
    EXPECT_EQ(PerformanceEngineIndex(surface), index) << static_cast<int>(surface);
}

TEST(PerformanceCommands, BarsCycleAndThePageFollows) {
  dsp::Patch patch;
  patch.performance.sequence_length = 12;
  patch.performance.sequence_rate = 2;
  patch.performance.sequence_long_first = true;
  // Starting from the patch's default bars, five calls give 2, 4, 8, 1, 2. Cycling also clears the
  // sequence length and the long-first flag and sets the rate to 4.
  const int expected[] = {2, 4, 8, 1, 2};
  for (int bars : expected) {
    CycleSequenceBars(patch, 0);
    EXPECT_EQ(patch.performance.bars, bars);
  }
  EXPECT_EQ(patch.performance.sequence_length, 0);
  EXPECT_EQ(patch.performance.sequence_rate, 4);
  EXPECT_FALSE(patch.performance.sequence_long_first);

  patch.performance.bars = 8;
  // The call returns the page clamped to the new bar count, so page 5 of 1 bar becomes 0.
  EXPECT_EQ(CycleSequenceBars(patch, 5), 0);  // 8 bars to 1: page 5 becomes 0
  patch.performance.bars = 3;                 // an odd stored value goes on to 8
  // Page 2 fits within 8 bars and is returned unchanged.
  EXPECT_EQ(CycleSequenceBars(patch, 2), 2);
  EXPECT_EQ(patch.performance.bars, 8);
}

TEST(PerformanceCommands, PagesStayWithinTheBars) {
  struct Case {
    int page, bars, clamped;
  };
  // Pages clamp into 0 to bars - 1: -1 becomes 0, page 2 of 2 bars becomes 1, and 9 of 8 becomes
  // 7.
  const Case cases[] = {{-1, 4, 0}, {2, 2, 1}, {1, 2, 1}, {5, 1, 0}, {3, 8, 3}, {9, 8, 7}};
  for (const Case& c : cases) EXPECT_EQ(ClampSequencePage(c.page, c.bars), c.clamped);
}

TEST(PerformanceCommands, StepButtonsOfAPage) {
  dsp::Patch patch;
  // The step index is page * 16 + button: page 2 button 3 is step 35, and page 7 button 15 is step
  // 127, the highest accepted.
  ASSERT_TRUE(SetSequenceStep(patch, 2, 3, true));
  EXPECT_TRUE(patch.performance.step[35].enabled);
  EXPECT_TRUE(SequenceStepShown(patch, 2, 3));
  EXPECT_FALSE(SequenceStepShown(patch, 0, 3));
  EXPECT_TRUE(SetSequenceStep(patch, 7, 15, true));
  EXPECT_TRUE(patch.performance.step[127].enabled);
  const dsp::Patch before = patch;
  // Page 8 and button 16 are out of range: both calls return false and leave the patch exactly as
  // it was.
  EXPECT_FALSE(SetSequenceStep(patch, 8, 0, true));
  EXPECT_FALSE(SetSequenceStep(patch, 0, 16, true));
  EXPECT_EQ(patch, before);
  EXPECT_FALSE(SequenceStepShown(patch, 8, 0));
  EXPECT_TRUE(HasSequenceSteps(patch));
  // A default patch has no enabled steps.
  EXPECT_FALSE(HasSequenceSteps(dsp::Patch{}));
}

TEST(PerformanceCommands, BarsCaptionAndFilterTypeIds) {
  dsp::Patch patch;
  patch.performance.bars = 2;
  EXPECT_EQ(BarsCaption(patch), "2 BAR");
  // A non-zero sequence length replaces the bars caption with a step count.
  patch.performance.sequence_length = 12;
  EXPECT_EQ(BarsCaption(patch), "12 STEPS");

  patch.filter.mode = dsp::FilterMode::Notch;
  patch.mix.engine[1].filter_model = dsp::FilterModel::Ladder;
  patch.mix.engine[2].filter_mode = dsp::FilterMode::HighPass;
  patch.mix.engine[4].filter_mode = static_cast<dsp::FilterMode>(7);
  using S = dsp::ControlSurface;
  // Subtractive and Hybrid read the main filter (Notch gives 4). Each Perf surface reads its
  // engine layer: the ladder model on layer 1 gives 5, high-pass on layer 2 gives 3, and layer 4's
  // out-of-range mode gives the same 1 as the untouched layer 0.
  EXPECT_EQ(FilterTypeId(patch, S::Subtractive), 4);
  EXPECT_EQ(FilterTypeId(patch, S::Hybrid), 4);
  EXPECT_EQ(FilterTypeId(patch, S::PerfFm), 5);
  EXPECT_EQ(FilterTypeId(patch, S::PerfAdd), 3);
  EXPECT_EQ(FilterTypeId(patch, S::PerfWavetable), 1);
  EXPECT_EQ(FilterTypeId(patch, S::PerfSub), 1);
}

TEST(PerformanceCommands, ConversionTextsSayWhatTheCaptureLeftOut) {
  struct Case {
    std::uint64_t count, cycle;
    bool random, truncated;
    const char* text;
  };
  // Random adds the frozen-results part. Truncation reads as phrase heard so far when fewer steps
  // than the cycle were caught (10 of 24), and as latest 128 when the capture is full.
  const Case cases[] = {
      {16, 16, false, false, "CAPTURED 16 PLAYED STEPS / ARP CONTROL OUTPUTS KEPT"},
      {16, 16, true, false,
       "CAPTURED 16 PLAYED STEPS / RANDOM RESULTS FROZEN / ARP CONTROL OUTPUTS KEPT"},
      {10, 24, false, true,
       "CAPTURED 10 PLAYED STEPS / PHRASE HEARD SO FAR / ARP CONTROL OUTPUTS KEPT"},
      {128, 128, false, true,
       "CAPTURED 128 PLAYED STEPS / LATEST 128 STEPS / ARP CONTROL OUTPUTS KEPT"},
  };
  for (const Case& c : cases) {
    dsp::ArpCapture capture;
    capture.count = c.count;
    capture.cycle_length = c.cycle;
    capture.random = c.random;
    capture.truncated = c.truncated;
    // The module id is the number the captured name shows, here ARP 3.
    capture.module_id = 3;
    EXPECT_EQ(ConversionStatus(capture), c.text);
    EXPECT_EQ(CapturedHeader(capture),
              "Captured " + juce::String(static_cast<int>(c.count)) + " steps");
    EXPECT_EQ(CapturedName(capture), "ARP 3 / CAPTURED");
  }
}

}  // namespace
}  // namespace vantorel::desktop::commands
