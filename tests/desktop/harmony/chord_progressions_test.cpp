/*
 * Checks the built-in chord progressions and BuildProgression, which turns one of them into an
 * enabled eight-pad bank in a chosen key, voicing and base note, with optional voice leading and
 * an options list. kWritten holds each progression's expected chord symbols in C, in list order.
 * The tests compare the built labels with those symbols and parse the labels back for all twelve
 * keys. They also check how out-of-range arguments are clamped, how voice leading chains from pad
 * to pad, and how the options change the bass and its label.
 */
#include "desktop/harmony/chord_progressions.h"

#include <gtest/gtest.h>

#include "desktop/harmony/harmony_test_support.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::desktop::harmony {
namespace {

using harmony_test::Notes;

// Splits the text on whitespace, so a symbol like Am(add9) stays one word.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Every built-in progression as its chords read in the key of C.
struct Written {
  const char* name;
  const char* chords;
};
// Must keep the same order and names as Progressions(), which the second test checks index by
// index.
constexpr Written kWritten[] = {
    {"Major ii-V-I", "Dm9 G13 Cmaj9 Am9 Dm9 G9 Cmaj9 C6"},
    {"Minor ii-V-i", "Dm7b5 G7b9 Cm9 Cm6 Dm7b5 G7b9 Cm9 Cm6"},
    {"Soul turnaround", "Cmaj9 Am9 Dm9 G13 Cmaj9 Am9 Dm9 G9"},
    {"Dream pop", "Am9 Fmaj9 Cmaj9 G7sus4 Am9 Fmaj9 Cmaj9 G7sus4"},
    {"Dorian space", "Cm9 F13 Cm9 F9 Cm9 F13 Cm9 F7sus4"},
    {"Circle journey", "Cmaj9 Bm7b5 E7b9 Am9 Dm9 G13 Cmaj9 G9"},
    {"Blues colors", "C9 F9 C13 C9 F9 F13 C9 G7b9"},
    {"Cinematic minor", "Cm9 Abmaj9 Ebmaj9 Bb9 Cm9 Abmaj9 Ebmaj9 Bb7sus4"},
    {"Four-chord lift", "C G Am F Dm Em F G"},
    {"Pop circle", "C Am F G Em Am Dm G"},
    {"Major walk", "C Em F G Am F Dm G"},
    {"Minor pop return", "Cm Ab Eb Bb Fm Cm Ab G7"},
    {"Minor cadence", "Cm Fm G7 Cm Ab Dm7b5 G7b9 Cm6"},
    {"Folk lift", "C F C G Am Dm F G"},
    {"Power motion", "C5 Bb5 F5 C5 Eb5 Ab5 F5 G5"},
    {"Bright add-nine", "Cadd9 Gadd9 Am(add9) Fadd9 Dm(add9) Em7 Fadd9 Gsus4"},
    {"Major-six drift", "C6 Am7 Dm9 G13 C6/9 Em9 A7 Dm11"},
    {"Gospel plagal", "Cmaj9 Fmaj9 Fm6 Cmaj9 Am9 Dm11 G13 C6/9"},
    {"Soul backdoor", "Cmaj9 Em7 Fmaj9 Bb13 Cmaj9 Am9 Dm9 G13"},
    {"Neo-soul detour", "Dm11 G13 Cmaj9 Am9 Dm11 Db13 Cmaj9 A7alt"},
    {"Gospel passing", "Cmaj9 Dbdim7 Dm9 G13 Em7 A7b9 Dm9 G13"},
    {"Minor soul circle", "Cm9 Fm9 Bb13 Ebmaj9 Abmaj9 Dm7b5 G7b9 Cm6/9"},
    {"Major turnaround", "Cmaj7 A7 Dm7 G7 Em7 A7b9 Dm9 G13"},
    {"Minor turnaround", "Cm(maj7) Am7b5 Dm7b5 G7b9 Cm6 Fm9 Dm7b5 G7alt"},
    {"Dominant bridge", "E7 A7 D7 G7 Em9 A7#9 Dm9 G7alt"},
    {"Tritone return", "Dm9 Db13 Cmaj9 A7b9 Dm11 Db7#11 C6/9 G7alt"},
    {"Secondary dominants", "Cmaj9 E7 Am9 A7 Dm9 D7 G13 C6/9"},
    {"Chromatic ii-V pairs", "Dm9 G13 Dbm9 Gb13 Cm9 F13 Bm9 E13"},
    {"Diminished connectors", "C6 Dbdim7 Dm7 Ebdim7 Em7 A7b9 Dm9 G13"},
    {"Minor-major tension", "Cm(maj7) Cm9 Cm6 Cm(maj7) Fm9 Dm7b5 G7b9 Cm(maj7)"},
    {"Dorian journey", "Cm9 F13 Dm7 Cm11 Bbmaj9 F9 Cm6/9 Cm9"},
    {"Lydian light", "Cmaj7#11 Dadd9 Cmaj9 Gmaj9 Bm7 Dadd9 Cmaj7#11 Cmaj9"},
    {"Mixolydian road", "C9 Bbadd9 F6 C13 Dm7 Bb Fadd9 C9"},
    {"Aeolian landscape", "Cm9 Abmaj9 Fm9 Bb9 Ebmaj9 Abmaj9 Fm11 Cm9"},
    {"Phrygian shadow", "Cm Dbmaj7 Cm Bbm7 Abmaj7 Dbmaj7 Gdim Cm"},
    {"Locrian study", "Cm7b5 Dbmaj7 Ebm7 Cm7b5 Fm7 Gbmaj7 Bbm7 Cm7b5"},
    {"Minor descent", "Cm9 Bb Abmaj9 G7b9 Fm9 Ebmaj9 Dm7b5 G7alt"},
    {"Chromatic mediants", "Cmaj9 Emaj9 Abmaj9 Cmaj7 Fm9 Dbmaj9 G7sus4 G7b9"},
    {"Rising major-nine planes", "Cmaj9 Dbmaj9 Dmaj9 Ebmaj9 Emaj9 Fmaj9 Gbmaj9 Gmaj9"},
    {"Minor-third orbit", "Cm9 Ebm9 Gbm9 Am9 Cm(maj7) Ebm(maj7) Gbm(maj7) G7alt"},
    {"Major-minor mirror", "Cmaj9 Cm9 Abmaj9 Fm9 Dbmaj9 G7b9 Cm(maj7) Cmaj9"},
    {"Suspended ascent", "Csus2 Dsus2 Esus2 Gbsus2 Absus2 Bbsus2 Gsus4 Cadd9"},
    {"Suspension release", "Cadd9 Fmaj9 Dm11 G9sus4 G13 Cmaj9 Am11 Fmaj7#11"},
    {"Floating fourths", "Cm11 F9sus4 Bbm11 Eb9sus4 Abmaj7#11 Dbmaj9 G9sus4 Cmaj9"},
    {"Open major colours", "C6/9 Em9 Fmaj7#11 Dm11 Am9 Bbmaj7#11 G9sus4 Cmaj9"},
    {"Minor air", "Cm(add9) Abmaj9 Fm11 Bb9sus4 Ebmaj9 Dbmaj7 G7sus4 Cm6/9"},
    {"Blues turnaround sketch", "C9 F9 C13 A7#9 Dm9 G13 C6 G7#9"},
    {"Gospel rise and release", "C6 Dbdim7 Dm9 Db7#11 Cmaj9 Fmaj9 Fm6 C6/9"},
    {"Andalusian colour", "Cm9 Bbmaj7 Abmaj9 G7b9 Fm9 Ebmaj7 Dm7b5 G7alt"},
    {"Axis lift", "Cadd9 Gadd9 Am(add9) Fadd9 Fmaj7 Cmaj9 Gsus4 Am9"},
    {"Sensitive cycle", "Am9 G7sus4 Fmaj9 G9 Dm9 G13 Cmaj9 Am7"},
    {"Royal road", "Fmaj9 G9 Em7 Am9 Dm9 G13 Cmaj9 G7sus4"},
    {"Modal interchange sketch", "Cmaj9 Bbadd9 Abmaj7 Bb9 Fm9 Abmaj9 G7b9 C6/9"},
    {"Ballad climb", "Cmaj7 Em7 Fmaj9 Fm6 Am9 Dm9 G13 Cmaj9"},
};

TEST(ChordProgressions, ListsFiftyFourProgressionsInNineCategories) {
  const auto& list = Progressions();
  // The nine category counts below add up to 8 + 8 + 6 + 8 + 6 + 6 + 4 + 2 + 6 = 54. The second
  // call must return the same object, not a rebuilt list.
  ASSERT_EQ(list.size(), 54u);
  EXPECT_EQ(&list, &Progressions());
  struct Category {
    const char* name;
    std::size_t count;
  };
  const Category categories[] = {
      {"Original collection", 8},
      {"Familiar & pop", 8},
      {"Soul & R&B", 6},
      {"Jazz", 8},
      {"Modal", 6},
      {"Cinematic", 6},
      {"Ambient & suspended", 4},
      {"Blues & gospel", 2},
      {"Songwriter turns", 6},
  };
  std::size_t row = 0;
  for (const auto& category : categories)
    for (std::size_t i = 0; i < category.count; ++i, ++row) {
      EXPECT_EQ(list[row].category, category.name) << row;
      EXPECT_FALSE(list[row].description.empty());
    }
  EXPECT_EQ(row, list.size());
}

TEST(ChordProgressions, EveryProgressionInEveryKeyReadsBackFromItsSymbols) {
  const auto& list = Progressions();
  ASSERT_EQ(std::size(kWritten), list.size());
  for (std::size_t p = 0; p < list.size(); ++p) {
    SCOPED_TRACE(kWritten[p].name);
    EXPECT_EQ(list[p].name, kWritten[p].name);
    const auto written = Words(kWritten[p].chords);
    ASSERT_EQ(written.size(), 8u);
    for (int key = 0; key < 12; ++key) {
      // Every key uses close voicing, no voice leading, empty options and base note 48.
      const auto bank = BuildProgression(p, key, Voicing::Close, false, {}, 48);
      for (std::size_t i = 0; i < 8; ++i) {
        const std::string label = Label(bank, i);
        if (key == 0) {
          EXPECT_EQ(label, written[i]);
        }
        // Each label must parse back to the step's quality, a root moved by the key modulo 12, and
        // no separate bass. For key 5 and a step root of 9, the root is 14 % 12 = 2.
        const auto parsed = ParsedSymbol(label);
        ASSERT_TRUE(parsed.has_value()) << label;
        EXPECT_EQ(parsed->quality, list[p].steps[i].quality);
        EXPECT_EQ(parsed->root, (key + list[p].steps[i].root) % 12);
        EXPECT_EQ(parsed->bass, -1);
        // Every pad must also hold at least one note.
        EXPECT_GT(bank.chord[i].count, 0) << label;
      }
    }
  }
}

TEST(ChordProgressions, BuildsMajorTwoFiveOneInD) {
  // Key 2 moves the C symbols up a whole tone: Dm9 becomes Em9 and G13 becomes A13.
  const auto bank = BuildProgression(0, 2, Voicing::Close, false, {}, 48);
  EXPECT_TRUE(bank.enabled);
  const char* labels[] = {"Em9", "A13", "Dmaj9", "Bm9", "Em9", "A9", "Dmaj9", "D6"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Label(bank, i), labels[i]);
  // The first chord starts at 52, the E that lies 4 semitones above base 48.
  EXPECT_EQ(Notes(bank.chord[0]), (std::vector<int>{52, 54, 55, 59, 62}));
}

TEST(ChordProgressions, ClampsBaseNoteKeyAndIndex) {
  // Base notes are held to the range 0 through 116, so -5 builds as 0 and 120 builds as 116.
  EXPECT_EQ(BuildProgression(3, 0, Voicing::Close, false, {}, -5),
            BuildProgression(3, 0, Voicing::Close, false, {}, 0));
  EXPECT_EQ(BuildProgression(3, 0, Voicing::Close, false, {}, 120),
            BuildProgression(3, 0, Voicing::Close, false, {}, 116));
  // Keys wrap modulo 12, so 14 builds as 2 and -1 builds as 11.
  EXPECT_EQ(BuildProgression(5, 14, Voicing::Drop2, true, {}, 48),
            BuildProgression(5, 2, Voicing::Drop2, true, {}, 48));
  EXPECT_EQ(BuildProgression(5, -1, Voicing::Drop2, true, {}, 48),
            BuildProgression(5, 11, Voicing::Drop2, true, {}, 48));
  // An index past the end builds the last progression, 53, whose first chord is Cmaj7.
  const auto last = BuildProgression(54, 0, Voicing::Close, false, {}, 48);
  EXPECT_EQ(last, BuildProgression(53, 0, Voicing::Close, false, {}, 48));
  EXPECT_EQ(last, BuildProgression(1000, 0, Voicing::Close, false, {}, 48));
  EXPECT_EQ(Label(last, 0), "Cmaj7");
}

TEST(ChordProgressions, VoiceLeadingKeepsEachBassAndLeadsFromThePreviousPad) {
  const auto plain = BuildProgression(2, 0, Voicing::Close, false, {}, 48);
  const auto led = BuildProgression(2, 0, Voicing::Close, true, {}, 48);
  // The first pad has nothing to lead from and stays as built.
  EXPECT_EQ(led.chord[0], plain.chord[0]);
  bool moved = false;
  for (std::size_t i = 1; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(led.chord[i].note[0], plain.chord[i].note[0]);
    // Each pad is led from the previous led pad, not the plain one, so changes carry along the
    // bank, while the bass note[0] stays put.
    EXPECT_EQ(led.chord[i], VoiceLead(plain.chord[i], led.chord[i - 1], true, false));
    moved = moved || led.chord[i] != plain.chord[i];
    // Rotations and octave shifts keep the chord's pitch classes.
    std::set<int> classes, ledClasses;
    for (const int note : Notes(plain.chord[i])) classes.insert(note % 12);
    for (const int note : Notes(led.chord[i])) ledClasses.insert(note % 12);
    EXPECT_EQ(ledClasses, classes);
  }
  // Without at least one changed pad, the checks above could pass with voice leading doing
  // nothing.
  EXPECT_TRUE(moved);
}

TEST(ChordProgressions, InversionLabelsCarryTheInvertedBass) {
  // Progression 8 starts on C; the options {1, -1, 0} give E G C, 52 55 60, labelled C/E.
  const auto bank = BuildProgression(8, 0, Voicing::Close, false, {1, -1, 0}, 48);
  EXPECT_EQ(Notes(bank.chord[0]), (std::vector<int>{52, 55, 60}));
  EXPECT_EQ(Label(bank, 0), "C/E");
  const auto slash = BuildProgression(8, 0, Voicing::Close, false, {0, 7, 0}, 48);
  // With {0, 7, 0} the first pad reads C/G, while the G chord that follows stays plain G.
  EXPECT_EQ(Label(slash, 0), "C/G");
  EXPECT_EQ(Label(slash, 1), "G");
}

}  // namespace
}  // namespace vantorel::desktop::harmony
