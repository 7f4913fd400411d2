/*
 * Exercises ChordKeyboardView as a player of a chord bank. Pad presses from KeyState or the mouse
 * choose what sounds, play styles either block the notes or strum them over timed steps, latch
 * holds chords, and the note editor parses and stores typed chords. The fixture loads two chords
 * into an enabled bank and records each chord sent to onChord as note text, with an empty string
 * meaning silence; it also counts requests to return focus. Strum tests advance time with
 * test::PumpMessages by whole multiples of kStrumStepMs plus a margin, and a free test checks
 * LayoutChordKeyboard's rectangles across many widths.
 */
#include "desktop/harmony/chord_keyboard_view.h"

#include <gtest/gtest.h>

#include "desktop/harmony/harmony_test_support.h"
#include "dsp/keyboard_chords.h"

#include <string>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::desktop {
namespace {

using harmony_test::Chord;
using harmony_test::Text;

class ChordKeyboardViewTest : public control_test::ComponentTest {
 protected:
  void SetUp() override {
    bank.enabled = true;
    // MIDI 48 reads as C3 in this note text, so 60 later reads as C4.
    bank.chord[0] = Chord({48, 52, 55, 59});  // C3 E3 G3 B3
    bank.chord[1] = Chord({50, 53, 57});      // D3 F3 A3
    view.setSize(900, 160);
    view.onChord = [this](const dsp::KeyboardChord& chord) { sent.push_back(Text(chord)); };
    view.onFocusReturn = [this] { ++focusReturns; };
    view.SetBank(bank);
    // SetBank may already have sent something; clearing leaves each test with only its own sends.
    sent.clear();
  }

  // Declared before the view: its destructor still hands the owner the silence.
  dsp::ChordKeyboard bank;
  // Holds the note text of each chord handed to onChord, in order; an empty entry is silence.
  std::vector<std::string> sent;
  int focusReturns = 0;
  ChordKeyboardView view;
};

TEST_F(ChordKeyboardViewTest, BlockWithoutLatchSoundsTheNewestHeldPad) {
  view.KeyState(0, true);
  view.KeyState(1, true);
  view.KeyState(1, false);
  view.KeyState(0, false);
  // Releasing pad 1 while pad 0 is still held falls back to pad 0's chord; releasing the last pad
  // sends silence.
  EXPECT_EQ(sent, (std::vector<std::string>{"C3 E3 G3 B3", "D3 F3 A3", "C3 E3 G3 B3", ""}));
  EXPECT_EQ(view.editPad, 1u);  // the note editor followed the last pressed pad
}

TEST_F(ChordKeyboardViewTest, LatchKeepsTheChordAndTheSamePadStopsIt) {
  view.SetLatch(true);
  EXPECT_EQ(view.hintLabel.getText(), chord_keyboard_text::kLatchHint);
  view.KeyState(0, true);
  view.KeyState(0, false);
  // With latch on, releasing the pad sends nothing, so the chord keeps sounding.
  EXPECT_EQ(sent, (std::vector<std::string>{"C3 E3 G3 B3"}));
  view.SetLatch(false);  // no pad down: the latched chord stops
  EXPECT_EQ(sent.back(), "");
  EXPECT_EQ(view.hintLabel.getText(), chord_keyboard_text::kPlayHint);
  view.SetLatch(true);
  view.KeyState(1, true);
  view.KeyState(1, false);
  // Under latch, pressing the pad that is already sounding stops it instead of restarting it.
  view.KeyState(1, true);
  EXPECT_EQ(sent.back(), "");
}

TEST_F(ChordKeyboardViewTest, StrumUpAddsOneNoteEveryStepFromSilence) {
  view.SetPlayStyle(harmony::PlayStyle::StrumUp);
  view.KeyState(0, true);
  EXPECT_EQ(sent, (std::vector<std::string>{"C3"}));  // silence was already sounding
  EXPECT_EQ(view.strumPad, 0);
  // Three steps plus 80 ms of margin let the three remaining notes arrive, one per step.
  test::PumpMessages(3 * kStrumStepMs + 80);
  EXPECT_EQ(sent, (std::vector<std::string>{"C3", "C3 E3", "C3 E3 G3", "C3 E3 G3 B3"}));
  EXPECT_TRUE(view.Lit(0));
  view.KeyState(0, false);
  EXPECT_EQ(sent.back(), "");
  // Release ends the strum: silence is sent and strumPad returns to -1.
  EXPECT_EQ(view.strumPad, -1);
}

TEST_F(ChordKeyboardViewTest, StrumDownStartsFromTheLastStoredNote) {
  view.SetPlayStyle(harmony::PlayStyle::StrumDown);
  view.KeyState(0, true);
  // Strum down starts from the chord's last stored note and adds the note before it at each step.
  EXPECT_EQ(sent, (std::vector<std::string>{"B3"}));
  test::PumpMessages(kStrumStepMs + 30);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[1], "G3 B3");
}

TEST_F(ChordKeyboardViewTest, StrumWithLatchRestartsFromSilenceAndStopsOnTheSamePad) {
  view.SetPlayStyle(harmony::PlayStyle::StrumUp);
  view.SetLatch(true);
  view.KeyState(0, true);
  view.KeyState(0, false);
  // Four steps plus margin: with latch holding the released pad, the strum runs to all four notes.
  test::PumpMessages(4 * kStrumStepMs + 60);
  EXPECT_EQ(sent.back(), "C3 E3 G3 B3");
  sent.clear();
  view.KeyState(1, true);
  // A new strum that starts from sound first sends silence, unlike the first strum above, which
  // began from silence and sent none.
  EXPECT_EQ(sent, (std::vector<std::string>{"", "D3"}));
  view.KeyState(1, false);
  view.KeyState(1, true);
  EXPECT_EQ(sent.back(), "");
  EXPECT_EQ(view.strumPad, -1);
}

TEST_F(ChordKeyboardViewTest, PlayStyleChangesStopAndReportOnlyRealChanges) {
  std::vector<harmony::PlayStyle> styles;
  view.onPlayStyle = [&](harmony::PlayStyle style) { styles.push_back(style); };
  view.KeyState(0, true);
  view.SetPlayStyle(static_cast<harmony::PlayStyle>(7));  // counts as Block: no change
  EXPECT_TRUE(styles.empty());
  EXPECT_EQ(sent.back(), "C3 E3 G3 B3");
  view.SetPlayStyle(harmony::PlayStyle::StrumDown);
  EXPECT_EQ(styles, (std::vector<harmony::PlayStyle>{harmony::PlayStyle::StrumDown}));
  // A real style change stops the sounding chord and moves the combo box to id 3.
  EXPECT_EQ(sent.back(), "");
  EXPECT_EQ(view.playStyleBox.getSelectedId(), 3);
  // Choosing id 1 in the box itself reports Block through onPlayStyle.
  view.playStyleBox.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(styles.back(), harmony::PlayStyle::Block);
}

TEST_F(ChordKeyboardViewTest, ApplyStoresTypedNotesWithFlatSignsAndClearsTheLabel) {
  int banks = 0;
  dsp::ChordKeyboard reported;
  view.onBankChange = [&](const dsp::ChordKeyboard& b) {
    ++banks;
    reported = b;
  };
  harmony::SetName(bank, 0, "Cmaj7");
  view.SetBank(bank);
  view.Select(0, false);
  // Notes typed with a flat sign are expected back with a plain b.
  view.notesEditor.setText(
      juce::String::fromUTF8("C3 E\xE2\x99\xAD"
                             "3 G3"));
  // A valid Apply reports the bank once, drops the pad's label, rewrites the editor in the stored
  // spelling and returns focus.
  view.Apply();
  EXPECT_EQ(banks, 1);
  EXPECT_EQ(Text(reported.chord[0]), "C3 Eb3 G3");
  EXPECT_EQ(harmony::Label(reported, 0), "");
  EXPECT_EQ(view.notesEditor.getText(), "C3 Eb3 G3");
  EXPECT_EQ(focusReturns, 1);

  view.notesEditor.setText("C3 X3");
  // A text that does not parse is not reported: the hint shows the parser's message and the stored
  // chord stays.
  view.Apply();
  EXPECT_EQ(banks, 1);
  EXPECT_EQ(view.hintLabel.getText(), juce::String(std::string(dsp::kChordExpectedNote)));
  EXPECT_EQ(Text(view.bank.chord[0]), "C3 Eb3 G3");
}

TEST_F(ChordKeyboardViewTest, SetBankSendsOnlyWhatChanges) {
  view.KeyState(0, true);
  sent.clear();
  // Setting an identical bank while pad 0 sounds sends nothing.
  view.SetBank(bank);
  EXPECT_TRUE(sent.empty());
  dsp::ChordKeyboard edited = bank;
  edited.chord[0] = Chord({60, 64});
  view.SetBank(edited);  // the sounding pad's new chord sounds at once
  EXPECT_EQ(sent, (std::vector<std::string>{"C4 E4"}));
  edited.enabled = false;
  view.SetBank(edited);
  EXPECT_EQ(sent.back(), "");
  sent.clear();
  view.KeyState(0, true);  // a disabled bank plays nothing
  EXPECT_TRUE(sent.empty());
}

TEST_F(ChordKeyboardViewTest, PadsPlayWithTheMouseAndCtrlClickOpensTheEditor) {
  auto& pad = *view.pads[1];
  const auto press = synthetic::MouseAtCentre(pad);
  // A mouse press plays the pad and also asks for focus back.
  pad.mouseDown(press);
  EXPECT_EQ(sent, (std::vector<std::string>{"D3 F3 A3"}));
  EXPECT_EQ(focusReturns, 1);
  pad.mouseUp(press);
  EXPECT_EQ(sent.back(), "");

  sent.clear();
  const auto ctrl =
      synthetic::MouseAt(*view.pads[0], view.pads[0]->getLocalBounds().getCentre().toFloat(),
                         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                            juce::ModifierKeys::ctrlModifier));
  // A Ctrl left-click opens the note editor on that pad instead of playing it, and hides the
  // sketch button.
  view.pads[0]->mouseDown(ctrl);
  view.pads[0]->mouseUp(ctrl);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(view.editorOpen);
  EXPECT_EQ(view.editPad, 0u);
  EXPECT_TRUE(view.notesEditor.isVisible());
  EXPECT_FALSE(view.sketchButton.isVisible());
}

TEST_F(ChordKeyboardViewTest, DestroyingASoundingViewHandsOverSilence) {
  std::vector<std::string> heard;
  {
    ChordKeyboardView other;
    other.onChord = [&](const dsp::KeyboardChord& chord) { heard.push_back(Text(chord)); };
    other.SetBank(bank);
    other.KeyState(1, true);
  }
  // The destructor sends silence after the sounding chord.
  EXPECT_EQ(heard, (std::vector<std::string>{"D3 F3 A3", ""}));
}

TEST(ChordKeyboardLayout, PadsFillTheWidthAboveTheBottomRow) {
  // Widths run from 0 to 2400 in steps of 37, each checked with the editor shut and open.
  for (int width = 0; width <= 2400; width += 37) {
    for (const bool open : {false, true}) {
      SCOPED_TRACE(width);
      const auto l = LayoutChordKeyboard(width, 150, open);
      EXPECT_EQ(l.pads[0].getX(), 0);
      // From 56 pixels up, the eighth pad ends at the right edge. Below that width the loop only
      // checks that pads are in order and never negative in width.
      if (width >= 8 * 6 + 8) {
        EXPECT_EQ(l.pads[7].getRight(), width);
      }
      for (std::size_t i = 1; i < l.pads.size(); ++i)
        EXPECT_GE(l.pads[i].getX(), l.pads[i - 1].getRight());
      for (const auto& pad : l.pads) {
        EXPECT_GE(pad.getWidth(), 0);
        // Every pad is 150 − 36 − 6 = 108 high, whatever the width.
        EXPECT_EQ(pad.getHeight(), 150 - 36 - 6);
      }
      EXPECT_LE(l.actions.getRight(), width);
      // The action row's centre sits 18 above the bottom, at 132.
      EXPECT_EQ(l.actions.getY() + l.actions.getHeight() / 2, 150 - 18);
    }
  }
  const auto wide = LayoutChordKeyboard(1000, 150, false);
  EXPECT_EQ(wide.stop.getWidth(), 64);
  EXPECT_EQ(wide.playStyle.getWidth(), 96);
  EXPECT_EQ(wide.sketch.getX(), 76);
  EXPECT_EQ(wide.hint.getX(), 156);
  // With the editor open, apply sits 4 left of the play-style box and the notes field sits 4 left
  // of apply.
  const auto open = LayoutChordKeyboard(1000, 150, true);
  EXPECT_EQ(open.editPad.getWidth(), 78);
  EXPECT_EQ(open.apply.getRight(), open.playStyle.getX() - 4);
  EXPECT_EQ(open.notes.getRight(), open.apply.getX() - 4);
}

}  // namespace
}  // namespace vantorel::desktop
