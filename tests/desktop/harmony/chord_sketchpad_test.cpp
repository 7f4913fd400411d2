/*
 * Exercises the chord sketchpad panel through its public controls and methods. Each action on the
 * eight-pad bank should either report one bank change followed by a focus return, or leave the
 * bank alone and only update the status label. The fixture builds a patch with three known pads
 * and installs callbacks that append every owner-visible event to a vector. The clipboard is
 * routed through a string member, so tests read their results from events, last and clipboard.
 * Presets go to a temporary preferences folder that the override redirects to and the destructor
 * deletes. Layout and motion planning are checked as free functions, without a component.
 */
#include "desktop/harmony/chord_sketchpad.h"

#include <gtest/gtest.h>

#include "desktop/harmony/harmony_test_support.h"
#include "dsp/keyboard_chords.h"

#include <string>
#include <vector>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/harmony/chord_preset.h"
#include "desktop/harmony/chord_progressions.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "io/patch_file.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using harmony_test::Chord;
using harmony_test::Text;

namespace text = chord_sketchpad_text;

// A sketchpad over a known bank, a temporary preferences folder and an in-memory clipboard;
// every event the owner would see is recorded in order.
class ChordSketchpadTest : public control_test::ComponentTest {
 protected:
  // Members are initialised in declaration order, and preferences is declared before
  // preferencesOverride, so the temporary file already exists when the override is built from it.
  ChordSketchpadTest()
      : preferences(juce::File::createTempFile("vantorel-sketch-prefs")),
        preferencesOverride(preferences) {}
  // Deletes the folder and every preset written into it, so progressions saved by one test never
  // appear in another test's ReloadProgressions list.
  ~ChordSketchpadTest() override { preferences.deleteRecursively(); }

  void SetUp() override {
    dsp::Patch patch;
    auto& bank = patch.performance.keyboard;
    bank.enabled = true;
    // Empty every pad first so that only pads 0, 1 and 2 hold notes. Pad 1 gets no name, so it
    // later shows the numbered default CHORD 2.
    for (auto& chord : bank.chord) chord = {};
    bank.chord[0] = Chord({48, 52, 55});  // C3 E3 G3
    harmony::SetName(bank, 0, "C");
    bank.chord[1] = Chord({50, 53, 57});
    // C3 G3 Bb3 Eb4 named Cm7; the move, copy, preset and motion tests reuse this voicing.
    bank.chord[2] = Chord({48, 55, 58, 63});
    harmony::SetName(bank, 2, "Cm7");
    pad = std::make_unique<ChordSketchpad>();
    pad->setSize(1000, 900);
    pad->SetPatch(patch);
    // Each bank edit records its undo label behind a "bank:" prefix and keeps the submitted bank
    // in last for comparison.
    pad->onBankChange = [this](const dsp::ChordKeyboard& bank, const juce::String& label) {
      events.push_back("bank:" + label.toStdString());
      last = bank;
    };
    pad->onFocusReturn = [this] { events.push_back("focus"); };
    pad->onPadKey = [this](std::size_t index, bool down) {
      events.push_back("pad:" + std::to_string(index) + (down ? " down" : " up"));
    };
    // Reads and writes go to the clipboard member rather than a system clipboard, so tests can
    // seed and inspect the text directly.
    pad->writeClipboard = [this](const juce::String& value) { clipboard = value; };
    pad->readClipboard = [this] { return clipboard; };
  }

  // The one edit an action made, by its undo label; empty when it made none or more than one.
  std::string Edit() const {
    // The bank event must come first and the focus return second. Any other count or order yields
    // an empty string, which no expected undo label equals.
    if (events.size() != 2 || events[1] != "focus" || !last.enabled) return {};
    // Drops the five-character "bank:" prefix, so "bank:Invert chord up" gives "Invert chord up".
    return events[0].substr(5);
  }

  juce::String Status() const { return pad->statusLabel.getText(); }
  // Scope id 2 makes invert and transpose act on all pads and id 1 on the selected pad only. The
  // selection is set without notification so it causes no event.
  void Scope(bool all) { pad->scopeBox.setSelectedId(all ? 2 : 1, juce::dontSendNotification); }

  juce::File preferences;
  ScopedPreferencesDirectoryOverride preferencesOverride;
  std::unique_ptr<ChordSketchpad> pad;
  std::vector<std::string> events;
  dsp::ChordKeyboard last;
  juce::String clipboard;
};

// Combo ids are one-based while the tables are zero-based. So voicing id 3 shows
// kVoicingDescriptions[2], and quality id 6 has the tooltip of kQualityDefinitions[5].
TEST_F(ChordSketchpadTest, StartsWithItsDefaultsAndGuidance) {
  EXPECT_EQ(pad->statusLabel.getText(), text::kStartStatus);
  EXPECT_EQ(pad->progressionBox.getSelectedId(), 1);
  EXPECT_EQ(pad->voicingBox.getSelectedId(), 3);
  EXPECT_EQ(pad->qualityBox.getSelectedId(), 6);
  EXPECT_EQ(pad->registerBox.getSelectedId(), 2);
  EXPECT_TRUE(pad->smoothToggle.getToggleState());
  EXPECT_EQ(pad->guidanceLabel.getText(),
            juce::String(std::string(harmony::kVoicingDescriptions[2])));
  EXPECT_EQ(pad->qualityBox.getTooltip(),
            juce::String(std::string(harmony::kQualityDefinitions[5].description)));
  // A quality change sent synchronously rewrites the guidance label from that quality's
  // description; id 2 reads index 1.
  pad->qualityBox.setSelectedId(2, juce::sendNotificationSync);
  EXPECT_EQ(pad->guidanceLabel.getText(),
            juce::String(std::string(harmony::kQualityDefinitions[1].description)));
  EXPECT_EQ(pad->getComponentID(), "chord-sketchpad");
  EXPECT_FALSE(pad->getWantsKeyboardFocus());
  EXPECT_FALSE(pad->useButton.getWantsKeyboardFocus());
  // Both editors start on pad 0, the selection after SetPatch.
  EXPECT_EQ(pad->nameEditor.getText(), "C");
  EXPECT_EQ(pad->notesEditor.getText(), "C3 E3 G3");
}

TEST_F(ChordSketchpadTest, ListsBuiltInAndSavedProgressionsWithTheSaveCommand) {
  const auto& list = harmony::Progressions();
  // The list holds every built-in progression and then the save command as the last item.
  EXPECT_EQ(pad->progressionBox.getNumItems(), static_cast<int>(list.size()) + 1);
  EXPECT_EQ(pad->progressionBox.getItemId(pad->progressionBox.getNumItems() - 1),
            kSaveProgressionId);
  UserPresets::Write(text::kProgressionsKind, "Alpha", ChordPreset::Encode(pad->bank));
  UserPresets::Write(text::kProgressionsKind, "Beta", ChordPreset::Encode(pad->bank));
  // Saved progressions are inserted before the save command, with ids from 100 in listing order:
  // Alpha gets 100 and Beta 101. Two saves grow the count by two.
  pad->ReloadProgressions();
  const int n = pad->progressionBox.getNumItems();
  ASSERT_EQ(n, static_cast<int>(list.size()) + 3);
  EXPECT_EQ(pad->progressionBox.getItemId(n - 3), 100);
  EXPECT_EQ(pad->progressionBox.getItemText(n - 3), "Alpha");
  EXPECT_EQ(pad->progressionBox.getItemId(n - 2), 101);
}

TEST_F(ChordSketchpadTest, UseBuildsTheChosenProgressionWithoutTheFixedBass) {
  // Ids are one above the pitch class here: key id 3 is D (2) and bass id 6 is E (4).
  pad->keyBox.setSelectedId(3, juce::dontSendNotification);   // Key D
  pad->bassBox.setSelectedId(6, juce::dontSendNotification);  // Bass E
  pad->Use();
  EXPECT_EQ(Edit(), text::kBuildProgression);
  // Progression id 1 is index 0, and key D is 2. Voicing id 3 is Open, smoothing is on and
  // register id 2 is base 48. The bass stays -1 because the fixed bass is not passed to
  // progressions.
  const auto expected =
      harmony::BuildProgression(0, 2, harmony::Voicing::Open, true, {0, -1, 0}, 48);
  EXPECT_EQ(last, expected);
  EXPECT_EQ(Status(), juce::String(std::string(harmony::Progressions()[0].description)));
  // Every pad gets a motion mark. Pad 2's mark starts from the Cm7 voicing it held before the
  // build.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(pad->motionShown[i]);
  EXPECT_EQ(pad->motionFrom[2], Chord({48, 55, 58, 63}));

  events.clear();
  // Id 0 means no progression is selected, so Use submits nothing.
  pad->progressionBox.setSelectedId(0, juce::dontSendNotification);
  pad->Use();
  EXPECT_TRUE(events.empty());
}

TEST_F(ChordSketchpadTest, SavedProgressionsRestoreTheirExactVoicings) {
  dsp::ChordKeyboard saved = pad->bank;
  // An unusual voicing and name that only an exact restore of the saved bank could reproduce.
  saved.chord[7] = Chord({40, 47, 56});
  harmony::SetName(saved, 7, "odd one");
  UserPresets::Write(text::kProgressionsKind, "Mine", ChordPreset::Encode(saved));
  pad->ReloadProgressions();
  // The only saved progression takes the first saved id, 100.
  pad->progressionBox.setSelectedId(100, juce::dontSendNotification);
  pad->Use();
  EXPECT_EQ(Edit(), text::kLoadProgressionPreset);
  EXPECT_EQ(last.chord[7], saved.chord[7]);
  EXPECT_EQ(harmony::Label(last, 7), "odd one");
  EXPECT_EQ(Status(), text::kPresetRestored);

  // A preset that went bad meanwhile: its message, and nothing else.
  pad->progressionFiles[0].replaceWithText("garbage");
  events.clear();
  pad->Use();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Status(), "This preset belongs to a different section or has an unsupported format");
}

TEST_F(ChordSketchpadTest, SavingAProgressionSelectsItAndSaysSo) {
  // The name is trimmed before saving, and the new entry becomes the selection with id 100.
  pad->SaveProgressionAs("  Night drive  ", ChordPreset::Encode(pad->bank));
  EXPECT_EQ(Status(), juce::String(text::kPresetSaved) + "Night drive");
  EXPECT_EQ(pad->progressionBox.getSelectedId(), 100);
  EXPECT_EQ(pad->progressionBox.getText(), "Night drive");
}

TEST_F(ChordSketchpadTest, VoiceBuildsTheSelectedPadAndLeadsFromThePreviousOne) {
  // Root id 1 is C, quality id 1 is major, register id 3 is base 60 and voicing id 1 is Close. Pad
  // 0 therefore becomes 60 64 67, C4 E4 G4, named C.
  pad->rootBox.setSelectedId(1, juce::dontSendNotification);
  pad->qualityBox.setSelectedId(1, juce::dontSendNotification);
  pad->registerBox.setSelectedId(3, juce::dontSendNotification);
  pad->voicingBox.setSelectedId(1, juce::dontSendNotification);
  pad->Select(0);
  pad->Voice();
  EXPECT_EQ(Edit(), text::kVoiceChord);
  EXPECT_EQ(last.chord[0], harmony::Make(60, 0, harmony::Voicing::Close, {}));
  EXPECT_EQ(harmony::Label(last, 0), "C");
  // The status reads VOICED, then the symbol, then the note names, separated by " / ".
  EXPECT_EQ(Status(), "VOICED / C / C4 E4 G4");

  events.clear();
  pad->Select(1);
  pad->rootBox.setSelectedId(8, juce::dontSendNotification);  // G
  pad->Voice();
  const auto plain = harmony::Make(67, 0, harmony::Voicing::Close, {});
  // Pad 1 is voice-led from pad 0: the plain G triad is passed through VoiceLead keeping its bass,
  // and octave shifts are not the only moves allowed.
  EXPECT_EQ(last.chord[1], harmony::VoiceLead(plain, last.chord[0], true, false));

  events.clear();
  // With bass id 6 the symbol gains /E and the lowest note has pitch class 4.
  pad->bassBox.setSelectedId(6, juce::dontSendNotification);  // a fixed E bass
  pad->Voice();
  EXPECT_EQ(harmony::Label(last, 1), "G/E");
  EXPECT_EQ(last.chord[1].note[0] % 12, 4);
}

TEST_F(ChordSketchpadTest, ApplyStoresTypedNotesAndTrimmedName) {
  pad->Select(1);
  pad->nameEditor.setText("  Dm  ");
  // The typed accidentals use non-ASCII bytes. After applying, both the stored chord and the
  // editor show the plain spelling Eb4 G4 Bb4.
  pad->notesEditor.setText(
      juce::String::fromUTF8("E\xE2\x99\xAD"
                             "4 G4 B\xE2\x99\xAD"
                             "4"));
  pad->ApplyNotes();
  EXPECT_EQ(Edit(), text::kEditNotes);
  EXPECT_EQ(Text(last.chord[1]), "Eb4 G4 Bb4");
  EXPECT_EQ(harmony::Label(last, 1), "Dm");
  EXPECT_EQ(pad->notesEditor.getText(), "Eb4 G4 Bb4");

  events.clear();
  // An empty name clears the label, so Name falls back to the numbered default, CHORD 2 for index
  // 1.
  pad->nameEditor.setText("");
  pad->notesEditor.setText("C3");
  pad->ApplyNotes();
  EXPECT_EQ(harmony::Name(last, 1), "CHORD 2");

  events.clear();
  // Empty notes are refused: no edit, the chord-empty message, and the field stays empty.
  pad->notesEditor.setText("");
  pad->ApplyNotes();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Status(), juce::String(std::string(dsp::kChordEmpty)));
  EXPECT_EQ(pad->notesEditor.getText(), "");
}

TEST_F(ChordSketchpadTest, MovingSwapsPadsLabelsAndMotionMarks) {
  pad->Select(0);
  // Left is disabled on the first pad and right on the last, so Move never leaves the range 0 to
  // 7.
  EXPECT_FALSE(pad->leftButton.isEnabled());
  pad->Select(7);
  EXPECT_FALSE(pad->rightButton.isEnabled());
  // Seeds a motion mark on pad 2 so the move can be seen to carry it.
  pad->RememberMotion(2, Chord({40}), Chord({48, 55, 58, 63}));
  pad->Select(2);
  // Swaps pad 2 with the empty pad 3. The notes, label and motion mark travel together, and the
  // selection follows to 3.
  pad->Move(1);
  EXPECT_EQ(Edit(), text::kReorder);
  EXPECT_EQ(pad->selected, 3u);
  EXPECT_EQ(harmony::Label(last, 3), "Cm7");
  EXPECT_EQ(Text(last.chord[3]), "C3 G3 Bb3 Eb4");
  EXPECT_EQ(last.chord[2].count, 0);
  EXPECT_TRUE(pad->motionShown[3]);
  EXPECT_FALSE(pad->motionShown[2]);
  EXPECT_EQ(pad->nameEditor.getText(), "Cm7");
  EXPECT_TRUE(pad->leftButton.isEnabled());
}

TEST_F(ChordSketchpadTest, InvertRelabelsSymbolsAndReportsTheLimit) {
  pad->Select(0);
  // Inverting up lifts the lowest note an octave: 48 52 55 becomes 52 55 60 (E3 G3 C4). The label
  // is respelled with an E bass, and the old voicing becomes pad 0's motion origin.
  pad->Invert(1);
  EXPECT_EQ(Edit(), "Invert chord up");
  EXPECT_EQ(Text(last.chord[0]), "E3 G3 C4");
  EXPECT_EQ(harmony::Label(last, 0), "C/E");
  EXPECT_EQ(pad->motionFrom[0], Chord({48, 52, 55}));

  // All pads: the pads that can move move, in one edit.
  dsp::ChordKeyboard bank = pad->bank;
  // The low note of 120 127 cannot rise an octave inside MIDI. With all pads in scope that pad
  // stays as it was while the others move, still as one edit.
  bank.chord[5] = Chord({120, 127});
  pad->SetBank(bank);
  Scope(true);
  events.clear();
  pad->Invert(1);
  EXPECT_EQ(Edit(), "Invert all up");
  EXPECT_EQ(last.chord[5], bank.chord[5]);
  EXPECT_NE(last.chord[1], bank.chord[1]);

  // No pad can move: the limit, no edit.
  for (auto& chord : bank.chord) chord = {};
  bank.chord[4] = Chord({120, 127});
  pad->SetBank(bank);
  events.clear();
  pad->Invert(1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Status(), text::kInversionLimit);
}

TEST_F(ChordSketchpadTest, TransposeMovesSymbolsAndStopsAtTheMidiRange) {
  dsp::ChordKeyboard bank = pad->bank;
  // A slash symbol moves with the notes: Ab/C down a semitone reads G/B.
  harmony::SetName(bank, 1, "Ab/C");
  pad->SetBank(bank);
  pad->Select(1);
  pad->TransposeBy(-1);
  EXPECT_EQ(Edit(), "Transpose chord down");
  EXPECT_EQ(harmony::Label(last, 1), "G/B");
  events.clear();
  // An octave leaves the symbol unchanged. D3 F3 A3 (50 53 57) down one and then up twelve is 61
  // 64 68, C#4 E4 Ab4.
  pad->TransposeBy(12);
  EXPECT_EQ(Edit(), "Raise chord an octave");
  EXPECT_EQ(harmony::Label(last, 1), "G/B");
  EXPECT_EQ(Text(last.chord[1]), "C#4 E4 Ab4");

  bank = pad->bank;
  // Pad 6 at 100 127 cannot rise. With all pads in scope the whole transpose is refused, and both
  // the bank and the motion marks stay exactly as they were.
  bank.chord[6] = Chord({100, 127});
  harmony::SetName(bank, 6, "top");
  pad->SetBank(bank);
  const auto marks = pad->motionShown;
  Scope(true);
  events.clear();
  pad->TransposeBy(1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Status(), text::kTransposeLimit);
  EXPECT_EQ(pad->bank, bank);
  EXPECT_EQ(pad->motionShown, marks);
  // Down an octave every pad fits. A label that is not a chord symbol, such as "top", is kept as
  // written.
  pad->TransposeBy(-12);
  EXPECT_EQ(Edit(), "Lower all an octave");
  EXPECT_EQ(harmony::Label(last, 6), "top");
}

TEST_F(ChordSketchpadTest, ClearPadSubmitsEvenForAnEmptyPad) {
  pad->Select(0);
  // Clearing empties the notes, and Name then reports REST. The pad keeps a motion mark from its
  // former notes.
  pad->ClearPad();
  EXPECT_EQ(Edit(), text::kClearChord);
  EXPECT_EQ(last.chord[0].count, 0);
  EXPECT_EQ(harmony::Name(last, 0), "REST");
  EXPECT_TRUE(pad->motionShown[0]);
  events.clear();
  pad->Select(4);
  // An already empty pad still submits the clear edit, but it gets no mark because there were no
  // earlier notes to draw.
  pad->ClearPad();
  EXPECT_EQ(Edit(), text::kClearChord);
  EXPECT_FALSE(pad->motionShown[4]);
}

TEST_F(ChordSketchpadTest, CopyAndPasteGoThroughTheClipboardText) {
  pad->Select(2);
  pad->Copy();
  // The copied text has three lines: the VANTOREL CHORD header, the pad name and the notes.
  EXPECT_EQ(clipboard, "VANTOREL CHORD\nCm7\nC3 G3 Bb3 Eb4");
  EXPECT_EQ(Status(), text::kCopied);
  pad->Select(5);
  pad->Paste();
  EXPECT_EQ(Edit(), text::kPasteChord);
  EXPECT_EQ(Text(last.chord[5]), "C3 G3 Bb3 Eb4");
  EXPECT_EQ(harmony::Label(last, 5), "Cm7");

  pad->Select(1);
  pad->Copy();
  // An unnamed pad copies its numbered default name.
  EXPECT_EQ(clipboard, "VANTOREL CHORD\nCHORD 2\nD3 F3 A3");

  events.clear();
  // Plain notes without the header still paste, with an empty label.
  clipboard = "C3 E3 G3";
  pad->Select(2);
  pad->Paste();
  EXPECT_EQ(harmony::Label(last, 2), "");

  events.clear();
  // A header without a notes line pastes nothing and leaves the bank unchanged.
  clipboard = "VANTOREL CHORD\nonly";
  const auto before = pad->bank;
  pad->Paste();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pad->bank, before);

  // This single note with a non-ASCII accidental produces no edit, and it replaces the copied
  // message in the status.
  clipboard = juce::String::fromUTF8(
      "E\xE2\x99\xAD"
      "4");
  pad->Paste();
  EXPECT_TRUE(events.empty());
  EXPECT_NE(Status(), text::kCopied);
}

TEST_F(ChordSketchpadTest, ChordPresetsCarryOnePadToAnother) {
  pad->Select(2);
  juce::String data;
  {
    // A single-chord preset: pad 0 holds pad 2's notes and the raw label bytes, and the other
    // seven pads are empty.
    dsp::ChordKeyboard single;
    for (auto& chord : single.chord) chord = {};
    single.chord[0] = pad->bank.chord[2];
    std::memcpy(single.label[0], pad->bank.label[2], dsp::kChordLabelBytes);
    data = ChordPreset::Encode(single);
  }
  pad->SaveChordPresetAs("Minor seven", data);
  EXPECT_EQ(Status(), juce::String(text::kPresetSaved) + "Minor seven");
  const auto files = UserPresets::List(text::kChordsKind);
  ASSERT_EQ(files.size(), 1);
  const auto stored = ChordPreset::Decode(UserPresets::Read(files[0], text::kChordsKind));
  EXPECT_EQ(Text(stored.chord[0]), "C3 G3 Bb3 Eb4");
  for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(stored.chord[i].count, 0);

  events.clear();
  pad->Select(1);
  // Id 100 picks files[0] and writes only into the selected pad 1, leaving pad 0 as it was.
  pad->ChoosePreset(100, files);
  EXPECT_EQ(Edit(), text::kLoadChordPreset);
  EXPECT_EQ(Text(last.chord[1]), "C3 G3 Bb3 Eb4");
  EXPECT_EQ(harmony::Label(last, 1), "Cm7");
  EXPECT_EQ(Text(last.chord[0]), "C3 E3 G3");

  // A corrupted preset is read again when it is chosen and yields no edit.
  files[0].replaceWithText("not a preset");
  events.clear();
  pad->ChoosePreset(100, files);
  EXPECT_TRUE(events.empty());
}

TEST_F(ChordSketchpadTest, PresetNamesBecomeOneLegalFileInTheKindsFolder) {
  const juce::String data = ChordPreset::Encode(pad->bank);
  // Names with parent references, separators and reserved characters must each still produce
  // exactly one file, directly in the folder for its kind.
  pad->SaveChordPresetAs("../../Up/and:away?", data);
  pad->SaveProgressionAs("  a/b\\c  ", data);
  const auto chords = UserPresets::List(text::kChordsKind);
  const auto progressions = UserPresets::List(text::kProgressionsKind);
  ASSERT_EQ(chords.size(), 1);
  ASSERT_EQ(progressions.size(), 1);
  EXPECT_EQ(chords[0].getParentDirectory(), UserPresets::Folder(text::kChordsKind));
  EXPECT_EQ(progressions[0].getParentDirectory(), UserPresets::Folder(text::kProgressionsKind));
  EXPECT_TRUE(UserPresets::Folder(text::kChordsKind).isAChildOf(preferences));
  EXPECT_FALSE(chords[0].getFileName().containsAnyOf("/\\:?"));
  // Encoding, saving, reading and decoding round-trip the bank unchanged.
  EXPECT_EQ(ChordPreset::Decode(UserPresets::Read(chords[0], text::kChordsKind)), pad->bank);
}

TEST_F(ChordSketchpadTest, ImportsOneOrAllChordsFromAPatchFile) {
  const juce::File folder = preferences.getChildFile("patches");
  folder.createDirectory();
  const juce::File bad = folder.getChildFile("bad.vantorel");
  bad.replaceWithText("not a patch");
  // A file that is not a patch yields no value and a status that starts with the import error
  // prefix and adds detail after it.
  EXPECT_FALSE(pad->ReadImport(bad).has_value());
  EXPECT_TRUE(Status().startsWith(text::kImportError));
  EXPECT_GT(Status().length(), juce::String(text::kImportError).length());

  io::PatchDocument document;
  document.name = "Source";
  auto& other = document.patch.performance.keyboard;
  other.enabled = true;
  harmony::SetName(other, 4, "Far");
  other.chord[4] = Chord({30, 40, 50});
  const juce::File good = folder.getChildFile("good.vantorel");
  io::PatchFile::Write(good.getFullPathName().toStdString(), document);
  const auto read = pad->ReadImport(good);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->patch.performance.keyboard.chord[4], other.chord[4]);
  // Nine items: id 1 replaces all eight pads, then one item per pad. Items[5] is pad 4 with id 14,
  // showing its name and the notes 30 40 50 (F#1 E2 D3).
  const auto items = ImportMenuItems(read->patch.performance.keyboard);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0].first, 1);
  EXPECT_EQ(items[0].second, "Replace all eight chords");
  EXPECT_EQ(items[5].first, 14);
  EXPECT_EQ(items[5].second, "G / Far / F#1 E2 D3");

  pad->Select(1);
  // Id 14 copies source pad 4 into the selected pad 1 only.
  pad->ChooseImport(14, other);
  EXPECT_EQ(Edit(), text::kImportChord);
  EXPECT_EQ(Text(last.chord[1]), "F#1 E2 D3");
  EXPECT_EQ(harmony::Label(last, 1), "Far");
  EXPECT_EQ(Text(last.chord[0]), "C3 E3 G3");

  events.clear();
  // Id 1 copies all eight source pads.
  pad->ChooseImport(1, other);
  EXPECT_EQ(Edit(), text::kImportProgression);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(last.chord[i], other.chord[i]);
  events.clear();
  // Id 0, a dismissed menu, does nothing.
  pad->ChooseImport(0, other);
  EXPECT_TRUE(events.empty());
}

TEST_F(ChordSketchpadTest, CardsAuditionWithAPlainPressOnly) {
  auto& card = *pad->cards[3];
  const auto right = synthetic::MouseAt(card, card.getLocalBounds().getCentre().toFloat(),
                                        juce::ModifierKeys::rightButtonModifier);
  // A right-button press selects the card but neither sounds it nor returns focus.
  card.mouseDown(right);
  card.mouseUp(right);
  EXPECT_EQ(pad->selected, 3u);
  EXPECT_TRUE(events.empty());
  const auto left = synthetic::MouseAtCentre(*pad->cards[1]);
  pad->cards[1]->mouseDown(left);
  pad->cards[1]->mouseUp(left);
  // A left press sends pad down, focus and pad up in that order. The second mouseUp adds nothing
  // because the pad is already released.
  pad->cards[1]->mouseUp(left);
  EXPECT_EQ(events, (std::vector<std::string>{"pad:1 down", "focus", "pad:1 up"}));
}

TEST_F(ChordSketchpadTest, PlayStyleItemsMapToStyles) {
  std::vector<harmony::PlayStyle> styles;
  pad->onPlayStyle = [&](harmony::PlayStyle style) { styles.push_back(style); };
  // Play style id 3 maps to StrumDown and id 1 maps to Block, each reported through onPlayStyle.
  pad->playStyleBox.setSelectedId(3, juce::sendNotificationSync);
  pad->playStyleBox.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(styles, (std::vector<harmony::PlayStyle>{harmony::PlayStyle::StrumDown,
                                                     harmony::PlayStyle::Block}));
}

TEST_F(ChordSketchpadTest, EditShowsAndHidesTheEditingArea) {
  const int closedHeight = pad->content.getHeight();
  EXPECT_FALSE(pad->rootBox.isVisible());
  // The edit button toggles the editing controls, its caption and the content height, and a second
  // click restores the closed height.
  pad->editButton.onClick();
  EXPECT_EQ(pad->editButton.getButtonText(), "LESS");
  EXPECT_TRUE(pad->rootBox.isVisible());
  EXPECT_GT(pad->content.getHeight(), closedHeight);
  pad->editButton.onClick();
  EXPECT_EQ(pad->editButton.getButtonText(), "EDIT");
  EXPECT_EQ(pad->content.getHeight(), closedHeight);
}

TEST_F(ChordSketchpadTest, SetBankFollowsTheSelectedPadWhenNotTyping) {
  dsp::ChordKeyboard bank = pad->bank;
  // With no editor focused, SetBank refreshes the notes field from the selected pad and reports no
  // event.
  bank.chord[0] = Chord({60});
  pad->SetBank(bank);
  EXPECT_EQ(pad->notesEditor.getText(), "C4");
  EXPECT_TRUE(events.empty());
}

TEST_F(ChordSketchpadTest, DisplayTypingKeepsTheFieldsWhenTheBankChanges) {
  // Needs a real display and pumped messages so the name editor can hold keyboard focus. While it
  // does, SetBank stores the bank but keeps what was typed in both fields.
  test::PrepareBareDisplay();
  pad->editButton.onClick();
  pad->addToDesktop(0);
  pad->setVisible(true);
  test::PumpMessages(100);
  pad->nameEditor.grabKeyboardFocus();
  test::PumpMessages(100);
  ASSERT_TRUE(pad->nameEditor.hasKeyboardFocus(true));
  pad->nameEditor.setText("typing");
  dsp::ChordKeyboard bank = pad->bank;
  bank.chord[0] = Chord({60});
  pad->SetBank(bank);
  EXPECT_EQ(pad->nameEditor.getText(), "typing");
  EXPECT_EQ(pad->notesEditor.getText(), "C3 E3 G3");
  EXPECT_EQ(pad->bank, bank);
  pad->removeFromDesktop();
}

TEST_F(ChordSketchpadTest, DisplayTheSaveCommandAsksForANameAndCancellingSavesNothing) {
  test::PrepareBareDisplay();
  pad->addToDesktop(0);
  pad->setVisible(true);
  test::PumpMessages(50);
  // Choosing the save command resets the selection to 0 and opens a name prompt after the message
  // loop runs, prefilled with the default progression name.
  pad->progressionBox.setSelectedId(kSaveProgressionId, juce::sendNotificationSync);
  EXPECT_EQ(pad->progressionBox.getSelectedId(), 0);
  test::PumpMessages(100);
  auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
  auto* prompt = dynamic_cast<juce::AlertWindow*>(modal);
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(prompt->getTextEditor("name"), nullptr);
  EXPECT_EQ(prompt->getTextEditor("name")->getText(), text::kDefaultProgressionName);
  // Dismissing with result 0 saves nothing and leaves the start status.
  prompt->exitModalState(0);
  test::PumpMessages(100);
  EXPECT_TRUE(UserPresets::List(text::kProgressionsKind).isEmpty());
  EXPECT_EQ(Status(), text::kStartStatus);
  pad->Use();  // no progression chosen: nothing
  EXPECT_TRUE(events.empty());
  pad->removeFromDesktop();
}

TEST(ChordSketchpadLayout, BreakpointsOfCardsRowsAndHeader) {
  // Cards switch from two to four columns between widths 523 and 524. With two columns card 7 sits
  // on the fourth row, at 6 plus three rows of 82 pixels.
  EXPECT_EQ(LayoutChordSketchpadContent(523, false).columns, 2);
  EXPECT_EQ(LayoutChordSketchpadContent(524, false).columns, 4);
  EXPECT_EQ(LayoutChordSketchpadContent(523, false).cards[7].getY(), 6 + 3 * 82);
  const auto narrow = LayoutChordSketchpadContent(743, false);
  // Below width 744 the use button wraps under the progression box.
  EXPECT_GT(narrow.use.getY(), narrow.progression.getY());
  const auto wide = LayoutChordSketchpadContent(744, false);
  EXPECT_EQ(wide.use.getY(), wide.progression.getY());
  // The header's presets row drops by 30 when the width is below 784, here 783.
  EXPECT_EQ(LayoutChordSketchpadHeader(759 + 24, 600).presets.getY(), 12 + 30 + 1);
  EXPECT_EQ(LayoutChordSketchpadHeader(760 + 24, 600).presets.getY(), 12 + 1);
  const auto closed = LayoutChordSketchpadContent(900, false);
  const auto open = LayoutChordSketchpadContent(900, true);
  // Closed, the content ends 32 pixels below the stop control's top minus one; the open editor
  // adds height.
  EXPECT_EQ(closed.size.getHeight(), closed.stop.getY() - 1 + 32);
  EXPECT_GT(open.size.getHeight(), closed.size.getHeight());
}

TEST(ChordSketchpadLayout, EveryWidthKeepsControlsInsideTheContent) {
  // Sweeps widths 0 to 2400 in steps of 13 in both states. No control may have negative width or
  // pass the content's bottom, and at narrow widths controls may reach 224.
  for (int c = 0; c <= 2400; c += 13) {
    for (const bool expanded : {false, true}) {
      SCOPED_TRACE(c);
      const auto l = LayoutChordSketchpadContent(c, expanded);
      const juce::Rectangle<int> all[] = {l.progression, l.key,  l.use,   l.import,
                                          l.playStyle,   l.stop, l.status};
      for (const auto& r : all) {
        EXPECT_GE(r.getWidth(), 0);
        EXPECT_LE(r.getRight(), std::max(c, 224));
        EXPECT_LE(r.getBottom(), l.size.getHeight());
      }
      for (const auto& card : l.cards) EXPECT_LE(card.getRight(), l.size.getWidth());
    }
    const auto header = LayoutChordSketchpadHeader(c, 700);
    // The close button keeps a 12-pixel right margin, and the viewport never gets negative height.
    EXPECT_LE(header.close.getRight(), std::max(c - 12, 12));
    EXPECT_GE(header.viewport.getHeight(), 0);
  }
}

TEST(ChordMotion, ArrowsFollowMovedVoices) {
  struct Case {
    const char* what;
    std::vector<int> now, before;
    bool shown;
    bool motion;
    std::vector<std::pair<int, int>> arrows;
  };
  const Case cases[] = {
      {"semitone up", {49, 53, 56}, {48, 52, 55}, true, true, {{48, 49}, {52, 53}, {55, 56}}},
      {"inversion moves only the root", {52, 55, 60}, {48, 52, 55}, true, true, {{48, 60}}},
      {"cleared: old dots, no arrows", {}, {48, 52, 55}, true, true, {}},
      {"never touched", {48, 52, 55}, {}, false, false, {}},
      {"empty stays empty", {}, {}, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto marks = PlanMotion(Chord(c.now), Chord(c.before), c.shown);
    EXPECT_EQ(marks.motion, c.motion);
    EXPECT_EQ(marks.arrows, c.arrows);
  }
  // low is the lowest drawn pitch: 36 for notes 60 64 and 28 for notes 30 64.
  EXPECT_EQ(PlanMotion(Chord({60, 64}), {}, false).low, 36);
  EXPECT_EQ(PlanMotion(Chord({30, 64}), {}, false).low, 28);
}

}  // namespace
}  // namespace vantorel::desktop
