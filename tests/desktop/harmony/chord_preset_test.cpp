/*
 * Tests ChordPreset's XML form of a chord bank and the chord_clipboard text form of one pad.
 * Encode writes a Chords root holding a Pad per pad, each carrying a label and notes. Decode reads
 * that back or throws std::runtime_error, whose message is either ChordPreset::kInvalid for a
 * wrong shape or the note parser's own message. DecodeError and Pads turn outcomes into strings
 * and build preset texts, so cases can be written as tables. Further tests bound decoding time on
 * damaged text, trim labels, and route a bank through UserPresets on disk.
 */
#include "desktop/harmony/chord_preset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "desktop/browser/user_presets.h"
#include "desktop/ends_in_time.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/harmony/chord_theory.h"
#include "desktop/hostile_xml.h"
#include "dsp/keyboard_chords.h"

namespace vantorel::desktop {
namespace {

std::string DecodeError(const juce::String& text) {
  // Returns the exception's message, or "decoded" when Decode succeeds, so one EXPECT_EQ covers
  // both outcomes.
  try {
    ChordPreset::Decode(text);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "decoded";
}

// Builds a root holding count copies of the pad element, by default one with an empty label and no
// notes.
juce::String Pads(int count, const juce::String& pad = "<Pad label=\"\" notes=\"\"/>") {
  juce::String text = "<Chords>";
  for (int i = 0; i < count; ++i) text << pad;
  return text + "</Chords>";
}

TEST(ChordPreset, RoundTripsEveryPadWithLabelsAndNotes) {
  dsp::ChordKeyboard bank;
  bank.enabled = false;
  harmony::SetName(bank, 0, "Cm9");
  harmony::SetName(bank, 3, "Ré mineur \xE2\x99\xAD");  // non-ASCII label
  bank.chord[5] = dsp::KeyboardChord{};
  bank.chord[6] = dsp::KeyboardChord{{72, 60, 67}, 3};  // stored order is kept
  const auto decoded = ChordPreset::Decode(ChordPreset::Encode(bank));
  // The enabled flag is not stored, since each pad has only its two attributes, and a decoded bank
  // comes back enabled.
  EXPECT_TRUE(decoded.enabled);
  for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad) {
    SCOPED_TRACE(pad);
    EXPECT_EQ(decoded.chord[pad], bank.chord[pad]);
    EXPECT_EQ(harmony::Label(decoded, pad), harmony::Label(bank, pad));
  }
}

TEST(ChordPreset, EncodesEightPadsWithTwoAttributes) {
  dsp::ChordKeyboard bank;
  for (auto& chord : bank.chord) chord = {};
  const juce::String text = ChordPreset::Encode(bank);
  EXPECT_TRUE(text.startsWith("<?xml"));
  const auto root = juce::XmlDocument::parse(text);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getTagName(), "Chords");
  ASSERT_EQ(root->getNumChildElements(), 8);
  for (const auto* pad : root->getChildIterator()) {
    EXPECT_EQ(pad->getTagName(), "Pad");
    // Each pad has exactly two attributes, label first, even when both are empty.
    EXPECT_EQ(pad->getNumAttributes(), 2);
    EXPECT_EQ(pad->getAttributeName(0), "label");
    EXPECT_EQ(pad->getStringAttribute("notes"), "");
  }
}

TEST(ChordPreset, ReadsPadsWithoutAttributesAndIgnoresOthers) {
  // Two hand-written pads followed by six from Pads(6), with its opening tag removed, make the
  // eight required.
  const auto bank =
      ChordPreset::Decode("<Chords><Pad/><Pad notes=\"C3 E3 G3\" label=\"Triad\" colour=\"red\"/>" +
                          Pads(6).fromFirstOccurrenceOf("<Chords>", false, false));
  EXPECT_EQ(bank.chord[0].count, 0);
  EXPECT_EQ(harmony::Label(bank, 0), "");
  // Attribute order does not matter, and the unknown colour attribute is ignored.
  EXPECT_EQ(dsp::KeyboardChordText(bank.chord[1]), "C3 E3 G3");
  EXPECT_EQ(harmony::Label(bank, 1), "Triad");
}

TEST(ChordPreset, RefusesMalformedTextsWithTheirMessages) {
  struct Case {
    juce::String text;
    std::string message;
  };
  // Wrong pad counts, a wrong root name or a foreign child are refused as kInvalid. Notes that
  // fail to parse are refused with the note parser's message.
  const Case cases[] = {
      {"", ChordPreset::kInvalid},
      {"not xml", ChordPreset::kInvalid},
      {Pads(7), ChordPreset::kInvalid},
      {Pads(9), ChordPreset::kInvalid},
      {Pads(8).replace("Chords", "Chord"), ChordPreset::kInvalid},
      {Pads(7).replace("</Chords>", "<Other/></Chords>"), ChordPreset::kInvalid},
      {Pads(8, "<Pad notes=\"   \"/>"), std::string(dsp::kChordEmpty)},
      {Pads(8, "<Pad notes=\"C3 C3\"/>"), std::string(dsp::kChordRepeatedPitch)},
      {Pads(8, "<Pad notes=\"H3\"/>"), std::string(dsp::kChordExpectedNote)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeError(c.text), c.message);
  }
}

// Texts from a shared or damaged preset: each is refused with the preset's own message, before
// the framework's parser could loop on it for ever, read past its end, or read a tree cut short.
TEST(ChordPreset, RefusesDamagedTextsInTime) {
  // full.size() - 9 cuts off the closing "</Chords>", which is 9 characters long, so other text
  // can be spliced in before it.
  const std::string full = Pads(8).toStdString();
  // Holds the six default pads without the root's tags, ready to be wrapped into a text with other
  // pads.
  const std::string six = Pads(6)
                              .fromFirstOccurrenceOf("<Chords>", false, false)
                              .upToLastOccurrenceOf("</Chords>", false, false)
                              .toStdString();
  const std::string cases[] = {
      "<Chords><?\?>x",
      full.substr(0, full.size() - 9) + "<?p?>x</Chords>",
      "<Chords>\xf4",
      full + "\xf4",
      full.substr(0, full.size() - 9) + "< </Chords>",
      // The stray '<' ends the first pad's child and the pad with it; the unknown entity in the
      // last pad clears the parser's error, which alone would refuse the text.
      "<Chords><Pad><x>< </x>" + six + "<Pad label=\"&a-b;\"/></Chords>",
      test::kByteOrderMarkInAName,
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    // Each decode must finish within EndsInTime and be refused with kInvalid, rather than with a
    // parser message or a bank.
    EXPECT_TRUE(test::EndsInTime([text] {
      return DecodeError(juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))) ==
             ChordPreset::kInvalid;
    }));
  }
}

TEST(ChordPreset, CutsLongLabelsAtWholeCharacters) {
  // The label is thirty 'a's, a multi-byte character, then more letters. A 31-byte cut would split
  // that character, so the whole character is dropped and 30 bytes remain.
  const std::string label = std::string(30, 'a') + "\xC3\xA9" + "bcdef";
  const auto bank = ChordPreset::Decode(
      Pads(8, "<Pad label=\"" + juce::String::fromUTF8(label.c_str()) + "\"/>"));
  EXPECT_EQ(harmony::Label(bank, 7), std::string(30, 'a'));
  const auto plain = ChordPreset::Decode(
      Pads(8, "<Pad label=\"" + juce::String::repeatedString("z", 40) + "\"/>"));
  // A plain ASCII label is cut at 31 bytes.
  EXPECT_EQ(harmony::Label(plain, 0), std::string(31, 'z'));
}

TEST(ChordPreset, LeavesControlCharactersOutOfLabelsSoTheyReadBackTheSame) {
  dsp::ChordKeyboard bank;
  harmony::SetName(bank, 2,
                   "Cm\x06"
                   "9\x0b");
  const auto decoded = ChordPreset::Decode(ChordPreset::Encode(bank));
  // Control characters are left out, and a second round trip gives the same bank.
  EXPECT_EQ(harmony::Label(decoded, 2), "Cm9");
  EXPECT_EQ(ChordPreset::Decode(ChordPreset::Encode(decoded)), decoded);
}

// A bank saved the way the chord views save it, as a user preset of its kind, reads back as the
// same bank whatever its labels hold; control characters, which a label never keeps, are left out
// rather than making the whole preset unreadable.
TEST(ChordPreset, ABankSavedAsAPresetReadsBackTheSame) {
  const juce::File preferences = juce::File::createTempFile("vantorel-chord-presets");
  // Points the preferences directory at a temporary file so the preset is written there; the file
  // is removed at the end.
  const ScopedPreferencesDirectoryOverride redirect(preferences);
  dsp::ChordKeyboard bank;
  harmony::SetName(bank, 0, "<&>\"' ]]> --");
  harmony::SetName(bank, 1, "R\xc3\xa9 \xe2\x99\xad \xf0\x9f\x8e\xb9");
  harmony::SetName(bank, 2, "  two  blanks  ");
  harmony::SetName(bank, 3, "tab\tand\x01");
  harmony::SetName(bank, 4, "not held \xef\xbf\xbf");
  bank.chord[5] = dsp::KeyboardChord{};
  bank.chord[6] = dsp::KeyboardChord{{127, 0, 64}, 3};
  const juce::File saved =
      UserPresets::Write(user_presets_text::kChordsKind, "bank", ChordPreset::Encode(bank));
  const dsp::ChordKeyboard read =
      ChordPreset::Decode(UserPresets::Read(saved, user_presets_text::kChordsKind));
  // The expected bank differs from the saved one only where a preset cannot keep a value: enabled
  // comes back true, and the tab, the control character and the last character of label 4 are left
  // out.
  dsp::ChordKeyboard expected = bank;
  expected.enabled = true;
  harmony::SetName(expected, 3, "taband");
  harmony::SetName(expected, 4, "not held ");
  EXPECT_EQ(read, expected);
  preferences.deleteRecursively();
}

TEST(ChordClipboard, WritesThreeLinesAndReadsThemBack) {
  dsp::ChordKeyboard bank;
  harmony::SetName(bank, 0, "Cm7");
  bank.chord[0] = dsp::KeyboardChord{{48, 55, 58, 63}, 4};
  bank.chord[4] = {};
  // Pad 2 has no label, so its name line is CHORD 3, numbering pads from one.
  EXPECT_EQ(chord_clipboard::Text(bank, 0), "VANTOREL CHORD\nCm7\nC3 G3 Bb3 Eb4");
  EXPECT_EQ(chord_clipboard::Text(bank, 2), "VANTOREL CHORD\nCHORD 3\nAb2 Eb3 C4");
  // An empty pad writes REST and an empty notes line.
  EXPECT_EQ(chord_clipboard::Text(bank, 4), "VANTOREL CHORD\nREST\n");

  const auto paste = chord_clipboard::Read(chord_clipboard::Text(bank, 0));
  ASSERT_EQ(paste.kind, chord_clipboard::Paste::Kind::Chord);
  EXPECT_EQ(paste.name, "Cm7");
  EXPECT_EQ(paste.chord, bank.chord[0]);
}

TEST(ChordClipboard, ReadsForeignTextsAsBareChords) {
  using Kind = chord_clipboard::Paste::Kind;
  struct Case {
    const char* text;
    Kind kind;
    const char* name;
    const char* notes;
    std::string_view message;
  };
  // Text without the header is read as notes alone, whatever line breaks it uses. With the header,
  // a lone carriage return also ends a line and lines after the notes are ignored. A header with
  // only a name gives Nothing, and notes that fail to parse refuse the paste with the parser's
  // message.
  const Case cases[] = {
      {"C3 E3 G3", Kind::Chord, "", "C3 E3 G3", ""},
      {"C3\nE3\r\nG3", Kind::Chord, "", "C3 E3 G3", ""},
      {"VANTOREL CHORD\r\nX\r\nC3 E3", Kind::Refused, "", "", dsp::kChordExpectedNote},
      {"VANTOREL CHORD\nPad\rD3 F3\nextra", Kind::Chord, "Pad", "D3 F3", ""},
      {"VANTOREL CHORD\nonly a name", Kind::Nothing, "", "", ""},
      {"VANTOREL CHORD\n\n", Kind::Refused, "", "", dsp::kChordEmpty},
      {"E\xE2\x99\xAD"
       "4",
       Kind::Refused, "", "", dsp::kChordMissingOctave},
      {"", Kind::Refused, "", "", dsp::kChordEmpty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto paste = chord_clipboard::Read(c.text);
    EXPECT_EQ(paste.kind, c.kind);
    // Name and notes are checked only for accepted chords, and the message only for refused ones.
    if (c.kind == Kind::Chord) {
      EXPECT_EQ(paste.name, c.name);
      EXPECT_EQ(dsp::KeyboardChordText(paste.chord), c.notes);
    }
    if (c.kind == Kind::Refused) {
      EXPECT_EQ(paste.message, c.message);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
