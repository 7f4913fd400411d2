/*
 * Checks the chord-pad text format in both directions. ParseKeyboardChord reads typed note names
 * into a KeyboardChord, or returns one error message, a stop position and an empty chord.
 * KeyboardNoteName and KeyboardChordText print notes, and SanitizeChordKeyboard repairs a whole
 * ChordKeyboard bank. Notes are numbered with C-1 at 0, C4 at 60 and G9 at 127. The round-trip
 * tests tie the printer to the parser, so changing either spelling must keep every printed name
 * readable.
 */
#include "dsp/keyboard_chords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantorel::dsp {
namespace {

// Copies only the first count notes, so slots past the count play no part in comparisons.
std::vector<int> Notes(const KeyboardChord& chord) {
  return std::vector<int>(chord.note.begin(), chord.note.begin() + chord.count);
}

TEST(KeyboardChordText, ReadsWhatAMusicianTypes) {
  struct Case {
    const char* text;
    std::vector<int> notes;
  };
  // Accidentals may cross an octave line: B#3 is B3 (59) plus one, giving 60, and Cb4 is C4 (60)
  // minus one, giving 59. In "C-1-E3" the first dash belongs to the octave and the second one
  // separates.
  const Case cases[] = {
      {"C3 E3 G3", {48, 52, 55}},
      {"c3,e3-g3", {48, 52, 55}},
      {"  C3   E3  ", {48, 52}},
      {"C-1", {0}},
      {"G9", {127}},
      {"C-1, F#3 - Eb4", {0, 54, 63}},
      {"C-1-E3", {0, 52}},
      {"Bb2\tF#4\nAb-1", {46, 66, 8}},
      {"B#3", {60}},
      {"Cb4", {59}},
      {"E3 C3", {52, 48}},  // the order given, not sorted
      {"C4,\tE4 ,G4 -B4", {60, 64, 67, 71}},
      {"C1 D1 E1 F1 G1 A1 B1 C2", {24, 26, 28, 29, 31, 33, 35, 36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyboardChordParse parse = ParseKeyboardChord(c.text);
    EXPECT_EQ(parse.error, "");
    EXPECT_TRUE(parse.ok());
    EXPECT_EQ(Notes(parse.chord), c.notes);
    // Slots past the count must read zero, so a parsed chord equals one built with braces.
    for (std::size_t k = parse.chord.count; k < kChordNoteCount; ++k) {
      EXPECT_EQ(parse.chord.note[k], 0);
    }
  }
}

TEST(KeyboardChordText, RejectsWhatAMusicianMightType) {
  struct Case {
    std::string text;
    const char* message;
  };
  // The 161-space text gets the length message rather than the empty one, so the length check
  // wins; kMaxChordTextBytes is 160. "CB3" fails because only a lowercase b reads as a flat.
  const Case cases[] = {
      {std::string(161, ' '), "Use up to eight notes, each with an octave."},
      {"C3 " + std::string(158, ' '), "Use up to eight notes, each with an octave."},
      {"C1 D1 E1 F1 G1 A1 B1 C2 D2", "A pad holds at most eight notes."},
      {"H3", "Expected a note such as C3, F#3 or Eb4."},
      {"C3,,E3", "Expected a note such as C3, F#3 or Eb4."},
      {"C3 -1", "Expected a note such as C3, F#3 or Eb4."},
      {",C3", "Expected a note such as C3, F#3 or Eb4."},
      {"#3", "Expected a note such as C3, F#3 or Eb4."},
      {"C", "Every note needs an octave: C3 G3 Eb4."},
      {"CB3", "Every note needs an octave: C3 G3 Eb4."},
      {"C##3", "Every note needs an octave: C3 G3 Eb4."},
      {"C#", "Every note needs an octave: C3 G3 Eb4."},
      {"C-", "Every note needs an octave: C3 G3 Eb4."},
      {"C- 1", "Every note needs an octave: C3 G3 Eb4."},
      {"C3 E", "Every note needs an octave: C3 G3 Eb4."},
      {"G#9", "Notes must be between C-1 and G9."},
      {"Cb-1", "Notes must be between C-1 and G9."},
      {"C10", "Notes must be between C-1 and G9."},
      {"C-2", "Notes must be between C-1 and G9."},
      {"C#3 Db3", "The same pitch appears twice."},
      {"E#3 F3", "The same pitch appears twice."},
      {"C3 C3", "The same pitch appears twice."},
      {"C3E3", "Separate notes with spaces, commas or dashes."},
      {"C3;E3", "Separate notes with spaces, commas or dashes."},
      {"C3b", "Separate notes with spaces, commas or dashes."},
      {"C3,", "Enter a note after the separator."},
      {"C3 - ", "Enter a note after the separator."},
      {"C3 ,\t", "Enter a note after the separator."},
      {"", "Enter at least one note."},
      {"   ", "Enter at least one note."},
      {" \t\r\n\v\f", "Enter at least one note."},
  };
  // G#9 would be 128 and Cb-1 would be -1, so both fall outside 0..127. Duplicates are found by
  // pitch number, so C#3 and Db3, both 49, clash.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyboardChordParse parse = ParseKeyboardChord(c.text);
    EXPECT_EQ(parse.error, c.message);
    EXPECT_FALSE(parse.ok());
    EXPECT_EQ(parse.chord, KeyboardChord{});  // never a partly filled chord
  }
}

// The limit is inclusive: exactly 160 bytes parse, while 161 fail above.
TEST(KeyboardChordText, ReadsTextsOfExactlyTheLimit) {
  std::string text = "C3" + std::string(158, ' ');
  ASSERT_EQ(text.size(), kMaxChordTextBytes);
  EXPECT_EQ(Notes(ParseKeyboardChord(text).chord), std::vector<int>{48});
}

// position is the byte offset where reading stopped: index 2 is the E that follows C3 without a
// separator, and index 3 is the H after the space.
TEST(KeyboardChordText, ReportsWhereReadingStopped) {
  EXPECT_EQ(ParseKeyboardChord("C3E3").position, 2u);
  EXPECT_EQ(ParseKeyboardChord("C3 H3").position, 3u);
}

// Input is clamped to 0..127, and the octave is note / 12 - 1, so 61 gives C#4. Black keys are
// spelled C#, Eb, F#, Ab and Bb.
TEST(KeyboardNoteName, NamesEveryNoteWithItsOctave) {
  EXPECT_EQ(KeyboardNoteName(0), "C-1");
  EXPECT_EQ(KeyboardNoteName(-5), "C-1");
  EXPECT_EQ(KeyboardNoteName(11), "B-1");
  EXPECT_EQ(KeyboardNoteName(12), "C0");
  EXPECT_EQ(KeyboardNoteName(60), "C4");
  EXPECT_EQ(KeyboardNoteName(61), "C#4");
  EXPECT_EQ(KeyboardNoteName(63), "Eb4");
  EXPECT_EQ(KeyboardNoteName(66), "F#4");
  EXPECT_EQ(KeyboardNoteName(68), "Ab4");
  EXPECT_EQ(KeyboardNoteName(70), "Bb4");
  EXPECT_EQ(KeyboardNoteName(127), "G9");
  EXPECT_EQ(KeyboardNoteName(200), "G9");
}

// Notes are printed in stored order, without sorting, and clamped like KeyboardNoteName.
TEST(KeyboardChordText, PrintsThePadInStoredOrder) {
  EXPECT_EQ(KeyboardChordText(KeyboardChord{}), "");
  EXPECT_EQ(KeyboardChordText(KeyboardChord{{60, 64, 67}, 3}), "C4 E4 G4");
  EXPECT_EQ(KeyboardChordText(KeyboardChord{{67, 60}, 2}), "G4 C4");
  EXPECT_EQ(KeyboardChordText(KeyboardChord{{200, 0}, 2}), "G9 C-1");
  // A count past the pad prints the eight notes it has.
  EXPECT_EQ(KeyboardChordText(KeyboardChord{{0, 1, 2, 3, 4, 5, 6, 7}, 20}),
            "C-1 C#-1 D-1 Eb-1 E-1 F-1 F#-1 G-1");
}

TEST(KeyboardChordText, EveryNoteNameReadsBack) {
  for (int note = 0; note <= 127; ++note) {
    const KeyboardChordParse parse = ParseKeyboardChord(KeyboardNoteName(note));
    ASSERT_EQ(parse.error, "") << note;
    EXPECT_EQ(Notes(parse.chord), std::vector<int>{note});
  }
}

TEST(KeyboardChordText, PrintedPadsReadBackUnchanged) {
  // Full pads of distinct notes across the range, including both ends.
  for (int start = 0; start < 128; ++start) {
    KeyboardChord chord;
    chord.count = 8;
    for (int k = 0; k < 8; ++k) chord.note[k] = static_cast<std::uint8_t>((start + 37 * k) % 128);
    const KeyboardChordParse parse = ParseKeyboardChord(KeyboardChordText(chord));
    ASSERT_EQ(parse.error, "") << start;
    EXPECT_EQ(parse.chord, chord);
  }
  // The factory pads of a new patch.
  for (const KeyboardChord& chord : ChordKeyboard{}.chord) {
    EXPECT_EQ(ParseKeyboardChord(KeyboardChordText(chord)).chord, chord);
  }
}

// Notes are clamped to 127, the count is capped at eight, and later repeats of a clamped pitch are
// dropped. Pad 0 runs 200→127, 127 repeated, 60, 60 repeated, 61, 0, then 0 twice repeated,
// leaving {127, 60, 61, 0}. Pad 1's 9s lie past count 4, so they are ignored.
TEST(SanitizeChordKeyboard, KeepsTheFirstOfEachClampedNote) {
  ChordKeyboard bank;
  bank.chord[0] = KeyboardChord{{200, 127, 60, 60, 61, 0, 0, 0}, 12};
  bank.chord[1] = KeyboardChord{{64, 60, 64, 67, 9, 9, 9, 9}, 4};
  bank.chord[2] = KeyboardChord{{0, 0, 5, 0, 0, 0, 0, 0}, 2};
  bank.chord[3] = KeyboardChord{{1, 2, 3, 4, 5, 6, 7, 8}, 0};
  SanitizeChordKeyboard(bank);
  EXPECT_EQ(bank.chord[0], (KeyboardChord{{127, 60, 61, 0}, 4}));
  EXPECT_EQ(bank.chord[1], (KeyboardChord{{64, 60, 67}, 3}));
  EXPECT_EQ(bank.chord[2], (KeyboardChord{{0}, 1}));
  EXPECT_EQ(bank.chord[3], KeyboardChord{});
}

// A label filling all kChordLabelBytes with no terminator gets one in its last byte; terminated
// labels and the enabled flag are untouched.
TEST(SanitizeChordKeyboard, TerminatesLabelsAndLeavesTheRestAlone) {
  ChordKeyboard bank;
  bank.enabled = true;
  std::memset(bank.label[2], 'x', kChordLabelBytes);
  std::strcpy(bank.label[5], "Dm7");
  const ChordKeyboard before = bank;
  SanitizeChordKeyboard(bank);
  EXPECT_TRUE(bank.enabled);
  EXPECT_EQ(std::strlen(bank.label[2]), kChordLabelBytes - 1);
  EXPECT_STREQ(bank.label[5], "Dm7");
  EXPECT_EQ(bank.chord, before.chord);  // the factory pads are already clean

  // Sanitizing twice must give the same bank as sanitizing once.
  ChordKeyboard again = bank;
  SanitizeChordKeyboard(again);
  EXPECT_EQ(again, bank);
}

}  // namespace
}  // namespace vantorel::dsp
