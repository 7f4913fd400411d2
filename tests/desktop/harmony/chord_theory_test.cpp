/*
 * Checks the chord theory functions as pure calculations on MIDI note numbers. It covers the
 * quality table, voicing construction through Make and its options, the chord_detail building
 * blocks, tone weights, thinning and thickening, transposition, inversion, voice leading, symbol
 * spelling and parsing, and pad names in a bank. Most tests are tables of cases, with SCOPED_TRACE
 * naming the failing row. Chord builds a chord from a list, and Notes turns one back into a vector
 * for comparison. Operations that fail are expected to return false and leave their input
 * unchanged.
 */
#include "desktop/harmony/chord_theory.h"

#include <gtest/gtest.h>

#include "desktop/harmony/harmony_test_support.h"

#include <string>
#include <vector>

namespace vantorel::desktop::harmony {
namespace {

using harmony_test::Chord;
using harmony_test::Notes;

// Indices into the quality table; other tests use raw indices such as 17 for 13 and 56 for 7alt.
constexpr Quality kMajor = 0;
constexpr Quality kMaj7 = 2;

// Every row's intervals start at 0 and strictly rise, and kQualities mirrors the row names.
// Quality 17 stacked on 60 gives 60 64 70 74 81.
TEST(ChordTheory, QualityTableHoldsSixtyFourAuthoredRows) {
  ASSERT_EQ(kQualityDefinitions.size(), 64u);
  for (std::size_t q = 0; q < kQualityCount; ++q) {
    SCOPED_TRACE(kQualityDefinitions[q].name);
    const auto intervals = kQualityDefinitions[q].Intervals();
    ASSERT_GE(intervals.size(), 1u);
    EXPECT_EQ(intervals[0], 0);
    for (std::size_t i = 1; i < intervals.size(); ++i) EXPECT_GT(intervals[i], intervals[i - 1]);
    EXPECT_EQ(kQualities[q], kQualityDefinitions[q].name);
    EXPECT_FALSE(kQualityDefinitions[q].description.empty());
  }
  EXPECT_EQ(kQualityDefinitions[17].symbol, "13");
  EXPECT_EQ(Notes(Make(60, 17, Voicing::Stacked, {})), (std::vector<int>{60, 64, 70, 74, 81}));
  EXPECT_EQ(kQualityDefinitions[56].symbol, "7alt");
  EXPECT_EQ(kQualityDefinitions[63].name, "Quintal / fifths");
  EXPECT_EQ(kVoicingCaptions[13], "Stacked / extended intervals");
}

TEST(ChordTheory, VoicesMajorSeventhInEveryVoicing) {
  struct Case {
    Voicing voicing;
    std::vector<int> notes;
  };
  // From the close voicing 60 64 67 71, Drop2 lowers the second voice from the top (67) to 55 and
  // Drop3 lowers the third (64) to 52. Drop24 lowers both 67 and 60.
  const Case cases[] = {
      {Voicing::Close, {60, 64, 67, 71}},
      {Voicing::Shell, {60, 64, 71}},
      {Voicing::Open, {48, 64, 67, 71}},
      {Voicing::Drop2, {55, 60, 64, 71}},
      {Voicing::RootlessA, {64, 67, 71}},
      {Voicing::Drop3, {52, 60, 67, 71}},
      {Voicing::Drop24, {48, 55, 64, 71}},
      {Voicing::Spread, {60, 67, 76, 83}},
      {Voicing::OctaveBass, {48, 60, 64, 67, 71}},
      {Voicing::RootlessB, {71, 76, 79}},
      {Voicing::GuideTones, {64, 71}},
      {Voicing::WideRootless, {64, 71, 79}},
      {Voicing::UpperStructure, {64, 67, 71}},
      {Voicing::Stacked, {60, 64, 67, 71}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kVoicingCaptions[static_cast<std::size_t>(c.voicing)]);
    EXPECT_EQ(Notes(Make(60, kMaj7, c.voicing, {})), c.notes);
  }
}

TEST(ChordTheory, MakeAppliesOptionsAndRefusesWhatCannotBeBuilt) {
  struct Case {
    const char* what;
    int root;
    Quality quality;
    Voicing voicing;
    VoicingOptions options;
    std::vector<int> notes;
  };
  // Options are inversion, slash bass and voice count. Inversion 1 lifts the root to give 64 67
  // 72. Inversion 9 is capped at two for a triad, giving 67 72 76.
  const Case cases[] = {
      {"first inversion", 60, kMajor, Voicing::Close, {1, -1, 0}, {64, 67, 72}},
      {"inversion capped at size - 1", 60, kMajor, Voicing::Close, {9, -1, 0}, {67, 72, 76}},
      {"slash bass G", 60, kMajor, Voicing::Close, {0, 7, 0}, {55, 60, 64, 67}},
      {"slash bass of the root's class is no slash",
       60,
       kMajor,
       Voicing::Close,
       {0, 72, 0},
       {60, 64, 67}},
      {"root 127 folds down", 127, 63, Voicing::Stacked, {}, {91, 98, 105, 112, 119}},
      {"power chord rootless keeps the fifth", 60, 18, Voicing::RootlessA, {}, {67}},
      {"power chord guide tones keep the fifth", 60, 18, Voicing::GuideTones, {}, {67}},
      {"shell of 13 is root third seventh", 60, 17, Voicing::Shell, {}, {60, 64, 70}},
      {"shell of 7alt keeps its alterations",
       60,
       56,
       Voicing::Shell,
       {},
       {60, 64, 66, 68, 70, 73, 75}},
      {"octave bass m13 with a slash drops the doubled root",
       60,
       39,
       Voicing::OctaveBass,
       {0, 2, 0},
       {38, 48, 62, 63, 65, 67, 69, 70}},
      {"octave bass 7alt with a slash drops the upper root",
       60,
       56,
       Voicing::OctaveBass,
       {0, 2, 0},
       {38, 48, 61, 63, 64, 66, 68, 70}},
      {"five voices thicken", 60, kMajor, Voicing::Close, {0, -1, 5}, {60, 64, 67, 72, 76}},
      {"root out of range", 128, kMajor, Voicing::Close, {}, {}},
      {"negative root", -1, kMajor, Voicing::Close, {}, {}},
      {"quality out of range", 60, 64, Voicing::Close, {}, {}},
      {"voicing out of range", 60, kMajor, static_cast<Voicing>(14), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notes(Make(c.root, c.quality, c.voicing, c.options)), c.notes);
  }
}

TEST(ChordTheory, EveryMadeChordIsAscendingWithoutRepeats) {
  // Five roots, every quality and every voicing with three option sets. Each result must be
  // strictly ascending, hold at most eight notes and stay at or below 127.
  for (int root : {0, 36, 60, 100, 127})
    for (std::size_t q = 0; q < kQualityCount; ++q)
      for (int v = 0; v < static_cast<int>(kVoicingCount); ++v)
        for (const VoicingOptions options :
             {VoicingOptions{}, VoicingOptions{2, 5, 0}, VoicingOptions{1, -1, 4}}) {
          const auto chord = Make(root, static_cast<Quality>(q), static_cast<Voicing>(v), options);
          ASSERT_LE(chord.count, 8);
          for (std::size_t i = 1; i < chord.count; ++i)
            ASSERT_LT(chord.note[i - 1], chord.note[i]) << root << " " << q << " " << v;
          for (std::size_t i = 0; i < chord.count; ++i) ASSERT_LE(chord.note[i], 127);
        }
}

TEST(ChordTheory, BuildingBlocksFollowTheirRules) {
  using namespace chord_detail;
  // Closed folds intervals into one octave and sorts them: 14 becomes 2 and 21 becomes 9.
  EXPECT_EQ(Closed(std::vector<int>{0, 4, 7, 14, 21}), (Tones{0, 2, 4, 7, 9}));
  // Third falls back to the fifth and then to the root, as the three cases show.
  EXPECT_EQ(Third(std::vector<int>{0, 5, 7}), 5);
  EXPECT_EQ(Third(std::vector<int>{0, 7}), 7);
  EXPECT_EQ(Third(std::vector<int>{0}), 0);
  EXPECT_EQ(Seventh(std::vector<int>{0, 3, 6, 9}), 9);
  // Seventh returns -1 when the chord has none, and it picks 11 over 10 when both are present.
  EXPECT_EQ(Seventh(std::vector<int>{0, 4, 7}), -1);
  EXPECT_EQ(Seventh(std::vector<int>{0, 4, 10, 11}), 11);
  EXPECT_EQ(Shell(std::vector<int>{0, 4, 7, 14}, false), (Tones{4, 7, 14}));
  // LeadFrom starts at the given tone and lifts the tones below it an octave: 4 7 11 from 11 gives
  // 11 16 19.
  EXPECT_EQ(LeadFrom({4, 7, 11}, 11), (Tones{11, 16, 19}));
  Tones doubled{48, 60, 64, 72};
  // Of the three Cs in 48 60 64 72, only 72 is dropped.
  RemoveDuplicatePitch(doubled);
  EXPECT_EQ(doubled, (Tones{48, 60, 64}));
  Tones distinct{60, 64, 67};
  RemoveDuplicatePitch(distinct);
  EXPECT_EQ(distinct, (Tones{60, 64, 67}));
  Tones low{-5, 2};
  // FitMidi shifts the chord by octaves into range: -5 2 becomes 7 14. A span wider than the
  // range, or an empty chord, returns false.
  EXPECT_TRUE(FitMidi(low));
  EXPECT_EQ(low, (Tones{7, 14}));
  Tones wide{0, 128};
  EXPECT_FALSE(FitMidi(wide));
  Tones none;
  EXPECT_FALSE(FitMidi(none));
}

TEST(ChordTheory, TonePriorityWeighsDefiningTonesHighest) {
  struct Case {
    int note;
    Quality quality;
    int weight;
  };
  // The root weighs 100 in any octave (48 as well as 60), the major third 92 and the fifth 48. An
  // out-of-range quality gives 0.
  const Case cases[] = {
      {60, kMajor, 100}, {64, kMajor, 92}, {67, kMajor, 48}, {65, 23, 68}, {65, 9, 90},
      {62, 21, 72},      {62, 8, 92},      {70, 4, 88},      {69, 12, 88}, {69, 15, 64},
      {61, 14, 84},      {66, 32, 84},     {68, 20, 84},     {60, 64, 0},  {48, kMajor, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(TonePriority(c.note, 60, c.quality), c.weight);
  }
}

TEST(ChordTheory, LimitVoicesThinsAndThickens) {
  // Thickening to five adds 72 and 76 above the triad, while a target of 1 still keeps two notes.
  EXPECT_EQ(Notes(LimitVoices(Chord({60, 64, 67}), 5, 60, kMajor)),
            (std::vector<int>{60, 64, 67, 72, 76}));
  EXPECT_EQ(Notes(LimitVoices(Chord({60, 64, 67}), 1, 60, kMajor)), (std::vector<int>{60, 64}));
  // A doubled pitch class goes before any chord tone: the upper C of 48 60 64 67.
  EXPECT_EQ(Notes(LimitVoices(Chord({48, 60, 64, 67}), 3, 60, kMajor)),
            (std::vector<int>{48, 64, 67}));
  // Near the top the doubling goes down instead.
  EXPECT_EQ(Notes(LimitVoices(Chord({120, 124, 127}), 4, 120, kMajor)),
            (std::vector<int>{108, 120, 124, 127}));
  // A target of 0 leaves the chord as it is, an empty chord stays empty, and 12 is capped at eight
  // notes.
  EXPECT_EQ(Notes(LimitVoices(Chord({60, 64, 67}), 0, 60, kMajor)), (std::vector<int>{60, 64, 67}));
  EXPECT_EQ(LimitVoices(Chord({}), 4, 60, kMajor).count, 0);
  EXPECT_EQ(LimitVoices(Chord({60, 64, 67}), 12, 60, kMajor).count, 8);
}

TEST(ChordTheory, TransposeAndInvertKeepTheChordWhenTheyFail) {
  auto top = Chord({100, 120, 127});
  // Any note that would pass 127 refuses the whole transpose and leaves the chord unchanged. An
  // empty chord transposes successfully.
  EXPECT_FALSE(Transpose(top, 1));
  EXPECT_EQ(Notes(top), (std::vector<int>{100, 120, 127}));
  EXPECT_TRUE(Transpose(top, -12));
  EXPECT_EQ(Notes(top), (std::vector<int>{88, 108, 115}));
  auto empty = Chord({});
  EXPECT_TRUE(Transpose(empty, 5));

  auto octave = Chord({60, 72});
  EXPECT_TRUE(Invert(octave, 1));
  // Up one moves the lowest note an octave, so 60 72 becomes 72 84.
  EXPECT_EQ(Notes(octave), (std::vector<int>{72, 84}));
  auto high = Chord({110, 120, 127});
  EXPECT_FALSE(Invert(high, 1));
  EXPECT_EQ(Notes(high), (std::vector<int>{110, 120, 127}));
  auto triad = Chord({60, 64, 67});
  // Down one brings the top note an octave under the bass: 67 becomes 55.
  EXPECT_TRUE(Invert(triad, -1));
  EXPECT_EQ(Notes(triad), (std::vector<int>{55, 60, 64}));
  EXPECT_TRUE(Invert(triad, 3));
  EXPECT_EQ(Notes(triad), (std::vector<int>{60, 64, 67}));
  auto bottom = Chord({2, 7});
  // Failure cases keep the chord: the low note 2 cannot fall an octave, and zero steps or an empty
  // chord return false.
  EXPECT_FALSE(Invert(bottom, -1));
  EXPECT_FALSE(Invert(triad, 0));
  EXPECT_FALSE(Invert(empty, 1));
}

TEST(ChordTheory, VoiceLeadMovesLeastAndKeepsTheBassWhenAsked) {
  // G major 55 59 62 after C major 60 64 67: keeping the bass, the upper voices take the
  // rotation nearest the previous chord.
  const auto led = VoiceLead(Chord({55, 59, 62}), Chord({60, 64, 67}), true, false);
  // G 55 stays as the bass, and 59 62 become 62 71, the rotation closest to 64 67.
  EXPECT_EQ(Notes(led), (std::vector<int>{55, 62, 71}));
  // Without the bass, octave shifts only: an octave-high copy comes back down.
  EXPECT_EQ(Notes(VoiceLead(Chord({72, 76, 79}), Chord({60, 64, 67}), false, true)),
            (std::vector<int>{60, 64, 67}));
  // Nothing cheaper than the chord itself: unchanged.
  EXPECT_EQ(Notes(VoiceLead(Chord({60, 64, 67}), Chord({60, 64, 67}), false, false)),
            (std::vector<int>{60, 64, 67}));
  // Fewer than two notes on either side: unchanged.
  EXPECT_EQ(Notes(VoiceLead(Chord({72}), Chord({60, 64}), false, false)), (std::vector<int>{72}));
  EXPECT_EQ(Notes(VoiceLead(Chord({72, 76}), Chord({60}), false, false)),
            (std::vector<int>{72, 76}));
}

TEST(ChordTheory, SpellsAndReadsChordSymbols) {
  // The root is taken by pitch class, so 66 spells Gb, and -1 means no bass. A bass equal to the
  // root omits the slash, and an out-of-range quality spells nothing.
  EXPECT_EQ(Symbol(2, 11, -1), "Dm7b5");
  EXPECT_EQ(Symbol(8, kMajor, -1), "Ab");
  EXPECT_EQ(Symbol(0, kMajor, 7), "C/G");
  EXPECT_EQ(Symbol(66, kMajor, 66), "Gb");
  EXPECT_EQ(Symbol(0, 64, -1), "");

  struct Case {
    const char* text;
    bool ok;
    ParsedChord chord;
  };
  const Case cases[] = {
      {"Bb13", true, {10, 17, -1}},
      {"Ebm(maj7)/D", true, {3, 13, 2}},
      {"G7alt", true, {7, 56, -1}},
      {"Cm7", true, {0, 3, -1}},
      {"C", true, {0, 0, -1}},
      {"C/E", true, {0, 0, 4}},
      {"F#6/9", true, {6, 26, -1}},
      {"Cb", true, {11, 0, -1}},
      {"B#m", true, {0, 1, -1}},
      {"Dbm7b5/Ab", true, {1, 11, 8}},
      {"c", false, {}},
      {"H7", false, {}},
      {"C/", false, {}},
      {"C/Ex", false, {}},
      {"", false, {}},
      {"Cmaj8", false, {}},
      {"C/e", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParsedSymbol(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*parsed, c.chord);
    }
  }
  // Round trip: every quality on every root, with and without a bass a major third up, parses back
  // to the same root and bass and spells identically.
  for (std::size_t q = 0; q < kQualityCount; ++q)
    for (int root = 0; root < 12; ++root)
      for (int bass : {-1, (root + 4) % 12}) {
        const auto parsed = ParsedSymbol(Symbol(root, static_cast<Quality>(q), bass));
        ASSERT_TRUE(parsed.has_value()) << Symbol(root, static_cast<Quality>(q), bass);
        EXPECT_EQ(parsed->root, root);
        EXPECT_EQ(parsed->bass, bass);
        EXPECT_EQ(Symbol(parsed->root, parsed->quality, parsed->bass),
                  Symbol(root, static_cast<Quality>(q), bass));
      }
}

TEST(ChordTheory, NamesPitchClasses) {
  // Only an uppercase letter with at most one sharp or flat names a pitch class. Cb wraps to 11
  // and B# to 0.
  EXPECT_EQ(NamedPitchClass("A"), 9);
  EXPECT_EQ(NamedPitchClass("F#"), 6);
  EXPECT_EQ(NamedPitchClass("Cb"), 11);
  EXPECT_EQ(NamedPitchClass("B#"), 0);
  EXPECT_FALSE(NamedPitchClass("").has_value());
  EXPECT_FALSE(NamedPitchClass("Cx").has_value());
  EXPECT_FALSE(NamedPitchClass("C##").has_value());
  EXPECT_FALSE(NamedPitchClass("a").has_value());
}

TEST(ChordTheory, SetNameKeepsWholeCharactersWithinThirtyOneBytes) {
  dsp::ChordKeyboard bank;
  // 30 ASCII bytes then a two-byte character whose second byte would be the 32nd.
  const std::string text = std::string(30, 'x') + "\xC3\xA9" + "tail";
  SetName(bank, 2, text);
  EXPECT_EQ(Label(bank, 2), std::string(30, 'x'));
  // The terminator sits at byte 30, right after the kept text, so no partial character remains.
  EXPECT_EQ(bank.label[2][30], 0);
  SetName(bank, 2, std::string(40, 'y'));
  // Forty ASCII bytes are cut to 31, leaving the last of the 32 bytes for the terminator.
  EXPECT_EQ(Label(bank, 2), std::string(31, 'y'));
  SetName(bank, 3, "Cm9");
  EXPECT_EQ(Label(bank, 3), "Cm9");
  // Index 8 is past the eight pads and is ignored.
  SetName(bank, 8, "ignored");
  SetName(bank, 3, "");
  EXPECT_EQ(Label(bank, 3), "");
}

TEST(ChordTheory, NamesPadsByLabelNumberOrRest) {
  dsp::ChordKeyboard bank;
  SetName(bank, 0, "Cm9");
  bank.chord[3] = Chord({});
  // A label wins, an unnamed pad is numbered from one, an empty chord is REST, and index 8 has no
  // name.
  EXPECT_EQ(Name(bank, 0), "Cm9");
  EXPECT_EQ(Name(bank, 2), "CHORD 3");
  EXPECT_EQ(Name(bank, 3), "REST");
  EXPECT_EQ(Name(bank, 8), "");
}

TEST(ChordTheory, FromNotesSortsDropsRepeatsAndOutOfRange) {
  // Notes are sorted, the repeated 60 is dropped, and -3 and 130 are discarded as out of range.
  // Ten notes keep only eight.
  EXPECT_EQ(Notes(FromNotes(std::vector<int>{67, 60, 64, 60, -3, 130})),
            (std::vector<int>{60, 64, 67}));
  EXPECT_EQ(FromNotes(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).count, 8);
  EXPECT_EQ(FromNotes(std::vector<int>{}).count, 0);
}

}  // namespace
}  // namespace vantorel::desktop::harmony
