/*
 * Drives the chord keyboard through the main window against a real audio host: pads pressed with
 * the mouse, computer keys with and without latch, sketchpad edits and their undo, card auditions,
 * a host restoring its own project during an undo, cleared notes, and the Tools sketchpad turning
 * chord playing on. Each test opens the window through the fixture, acts on it, and then checks
 * what the processor's audio state reports. Every query of a note first advances the host by one
 * block, so checks that come later in a test see later audio.
 */
#include <gtest/gtest.h>

#include <set>

#include "desktop/harmony/chord_theory.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"
#include "dsp/keyboard_chords.h"
#include "plugin/bare_display.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {
namespace {

class HarmonyWindowTest : public test::WindowCommandsTest {
 protected:
  // Loads a patch document with chord playing enabled and no file behind it, so the pads and chord
  // keys are active from the start.
  MainComponent& OpenWithPads() {
    auto& w = Open();
    io::PatchDocument document;
    document.name = "PADS";
    document.patch.performance.keyboard.enabled = true;
    EXPECT_TRUE(w.LoadPatchDocument(document, juce::File()));
    return w;
  }
  // Whether the audio host sounds the note after one more block.
  bool Sounding(int note) {
    // One block is rendered first, so a note held or released just before the query has reached
    // the audio.
    host.Block();
    // The note mask packs 64 notes per word: note 72 reads word 1, bit 8; note 60 reads word 0,
    // bit 60.
    const auto word = host.processor->Audio().noteMask[static_cast<std::size_t>(note / 64)].load();
    return ((word >> (note % 64)) & 1u) != 0;
  }
  // Gives a released chord up to 400 blocks to fall silent and returns false if it still sounds
  // after that.
  bool Released(int note) {
    for (int block = 0; block < 400; ++block)
      if (!Sounding(note)) return true;
    return false;
  }
};

TEST_F(HarmonyWindowTest, APadHeldWithTheMouseSoundsItsChordInTheAudioHost) {
  auto& w = OpenWithPads();
  const auto& chord = w.Patch().performance.keyboard.chord[2];
  // A chord of at least two notes makes the loop below check more than a single note.
  ASSERT_GT(chord.count, 1);
  auto& pad = *w.ChordKeys().pads[2];
  const auto press = synthetic::MouseAtCentre(pad);
  pad.mouseDown(press);
  // Each check renders one more block, so the later notes are checked after more blocks have run.
  for (std::size_t i = 0; i < chord.count; ++i) EXPECT_TRUE(Sounding(chord.note[i])) << i;
  pad.mouseUp(press);
  EXPECT_TRUE(Released(chord.note[0]));
}

TEST_F(HarmonyWindowTest, DisplayComputerKeysGoThroughTheChordKeyboardWithLatch) {
  test::PrepareBareDisplay();
  auto& w = OpenWithPads();
  w.addToDesktop(0);
  w.setVisible(true);
  w.grabKeyboardFocus();
  // The display server hands over the focus only when its messages are pumped; without it
  // HoldsKeys would be false.
  test::PumpMessages(200);
  ASSERT_TRUE(w.HoldsKeys());
  test::Click(w.LatchButton());
  ASSERT_TRUE(w.ChordKeys().latch);
  std::set<int> down;
  // Key state comes from the set rather than the real keyboard, so the test decides which keys are
  // down.
  w.keyDownQuery = [&](int code) { return down.count(code) != 0; };
  // Key 'S' plays pad 1, the second key in the chord-pad key order.
  const auto& chord = w.Patch().performance.keyboard.chord[1];
  down = {'S'};
  w.keyStateChanged(true);
  down.clear();
  w.keyStateChanged(false);
  // Latched: the chord keeps sounding after the key went up.
  EXPECT_EQ(w.ChordKeys().padState.active, 1);
  EXPECT_TRUE(Sounding(chord.note[0]));
  // Escape stops it.
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_EQ(w.ChordKeys().sounding.count, 0);
  EXPECT_TRUE(Released(chord.note[0]));
  w.removeFromDesktop();
}

TEST_F(HarmonyWindowTest, TheChordsButtonOpensTheChordKeyboard) {
  auto& w = Open();
  w.setSize(1600, 1000);
  ASSERT_FALSE(w.Patch().performance.keyboard.enabled);
  test::Click(w.ChordsButton());
  EXPECT_TRUE(w.Patch().performance.keyboard.enabled);
  EXPECT_TRUE(w.ChordKeys().isVisible() || w.SketchpadShown());
  EXPECT_TRUE(w.ChordKeys().bank.enabled);
}

TEST_F(HarmonyWindowTest, SketchpadEditsAreUndoableAndComeBackToBothViews) {
  auto& w = OpenWithPads();
  // Committing before the edit makes the transpose its own undo step instead of merging it with
  // the load.
  w.CommitUndoCapture();
  const auto before = w.Patch().performance.keyboard;
  auto& sketchpad = w.Sketchpad();
  sketchpad.Select(3);
  sketchpad.TransposeBy(1);
  const auto& after = w.Patch().performance.keyboard;
  EXPECT_NE(after.chord[3], before.chord[3]);
  EXPECT_EQ(after.chord[3].note[0], before.chord[3].note[0] + 1);
  // The sketchpad and the chord keys both hold a bank equal to the patch's bank after the edit.
  EXPECT_EQ(sketchpad.bank, after);
  EXPECT_EQ(w.ChordKeys().bank, after);
  // Commits the transpose so the shortcut below undoes exactly that step.
  w.CommitUndoCapture();
  EXPECT_TRUE(w.keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
  EXPECT_EQ(w.Patch().performance.keyboard.chord[3], before.chord[3]);
  EXPECT_EQ(sketchpad.bank.chord[3], before.chord[3]);
}

TEST_F(HarmonyWindowTest, AuditioningACardSoundsThroughTheChordKeyboard) {
  auto& w = OpenWithPads();
  auto& card = *w.Sketchpad().cards[4];
  const auto press = synthetic::MouseAtCentre(card);
  card.mouseDown(press);
  const auto& chord = w.Patch().performance.keyboard.chord[4];
  // While the card is held, the chord keyboard sounds that card's chord; releasing it empties the
  // sounding set.
  EXPECT_EQ(w.ChordKeys().sounding, chord);
  EXPECT_TRUE(Sounding(chord.note[0]));
  card.mouseUp(press);
  EXPECT_EQ(w.ChordKeys().sounding.count, 0);
}

// A host that restores a project of its own the moment an edit reaches one of its parameters.
struct ProjectRestoringHost : juce::AudioProcessorListener {
  ProjectRestoringHost(plugin::Processor& p, std::string text)
      : processor(p), project(std::move(text)) {}
  void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {
    // Restores only once; restoring state may change parameters again, and without the flag each
    // change would restore once more.
    if (restored) return;
    restored = true;
    processor.setStateInformation(project.data(), static_cast<int>(project.size()));
  }
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
  plugin::Processor& processor;
  std::string project;
  bool restored = false;
};

TEST_F(HarmonyWindowTest, AnUndoAcrossAHostProjectRestoreStopsLatchedChordPads) {
  auto& w = OpenWithPads();
  test::Click(w.LatchButton());
  w.CommitUndoCapture();
  ASSERT_TRUE(w.ChordKeys().latch);
  const dsp::KeyboardChord chord = w.Patch().performance.keyboard.chord[2];
  auto& pad = *w.ChordKeys().pads[2];
  const auto press = synthetic::MouseAtCentre(pad);
  pad.mouseDown(press);
  pad.mouseUp(press);
  ASSERT_TRUE(Sounding(chord.note[0]));

  // A knob edit to take back while the chord rings.
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  // Takes the first shown inspector slot that holds cutoff; the test asserts below that one was
  // found.
  int slot = -1;
  for (int i = 0; i < kInspectorSlotCount && slot < 0; ++i)
    if (w.Slot(i).shown && w.Slot(i).control == dsp::kControlCutoff) slot = i;
  ASSERT_GE(slot, 0);
  // A synchronous notification makes the knob edit reach the processor before the capture is
  // committed.
  w.Slot(slot).slider.setValue(700.0, juce::sendNotificationSync);
  w.CommitUndoCapture();
  ASSERT_TRUE(Sounding(chord.note[0]));

  // The project the host restores keeps the same chord pads: nothing but the undo may stop them.
  plugin::Session project = host.processor->GetHostedSnapshot().session;
  project.name = "HOST PROJECT";
  ProjectRestoringHost restoring(*host.processor, plugin::SerializeSession(project));
  host.processor->addListener(&restoring);
  // The undo's parameter change reaches the listener, which restores the host project in the
  // middle of the undo.
  w.UndoEdit(false);
  host.processor->removeListener(&restoring);

  ASSERT_TRUE(restoring.restored);
  // The host project wins: its name shows, the status does not report the undo, and the latched
  // chord is stopped.
  EXPECT_EQ(w.PatchName(), "HOST PROJECT");
  EXPECT_FALSE(w.StatusText().startsWith("UNDO / ")) << w.StatusText();
  EXPECT_EQ(w.ChordKeys().sounding.count, 0);
  EXPECT_EQ(w.ChordKeys().padState.active, -1);
  EXPECT_TRUE(Released(chord.note[0]));
}

TEST_F(HarmonyWindowTest, ClearedHeldNotesStopTheChordKeyboard) {
  auto& w = OpenWithPads();
  w.ChordKeys().SetLatch(true);
  w.ChordKeys().KeyState(0, true);
  w.ChordKeys().KeyState(0, false);
  ASSERT_GT(w.ChordKeys().sounding.count, 0);
  // Raising the clear counter is the audio side's signal that held notes were cleared; the window
  // acts on it at its next tick.
  host.processor->Audio().clearCounter.fetch_add(1);
  Tick();
  EXPECT_EQ(w.ChordKeys().sounding.count, 0);
  EXPECT_EQ(w.ChordKeys().padState.active, -1);
}

TEST_F(HarmonyWindowTest, TheSketchpadFromToolsTurnsChordPlayingOnAsOneUndoStep) {
  auto& w = Open();
  w.setSize(1600, 1000);
  w.CommitUndoCapture();
  ASSERT_FALSE(w.Patch().performance.keyboard.enabled);
  // "KEYS +" shows that the keyboard deck is closed before the Tools choice.
  ASSERT_EQ(w.KeysButton().getButtonText(), "KEYS +");
  w.HandleToolsChoice(tools::kChordSketchpad);
  EXPECT_TRUE(w.SketchpadShown());
  EXPECT_TRUE(host.processor->GetHostedSnapshot().session.patch.performance.keyboard.enabled);
  EXPECT_TRUE(w.ChordKeys().bank.enabled);
  EXPECT_TRUE(w.ChordsButton().getToggleState());
  // On the Perform screen the deck opens to show the pads.
  EXPECT_EQ(w.KeysButton().getButtonText(), "KEYS -");
  w.CommitUndoCapture();
  const auto& undo = w.Session().undo;
  ASSERT_FALSE(undo.entries.empty());
  // Enabling chord playing from Tools is one undo entry, so a single undo turns it off again.
  EXPECT_EQ(undo.entries[undo.cursor].label, "Enable chord keyboard");
  w.UndoEdit(false);
  EXPECT_FALSE(host.processor->GetHostedSnapshot().session.patch.performance.keyboard.enabled);
}

TEST_F(HarmonyWindowTest, TheSketchpadFromTheDesignViewLeavesTheKeyboardDeckAsItWas) {
  auto& w = Open();
  w.setSize(1600, 1000);
  // Leaves the Perform screen, where opening the sketchpad would also open the deck.
  w.DesignButton().onClick();
  ASSERT_EQ(w.KeysButton().getButtonText(), "KEYS +");
  w.HandleToolsChoice(tools::kChordSketchpad);
  EXPECT_TRUE(w.SketchpadShown());
  EXPECT_TRUE(host.processor->GetHostedSnapshot().session.patch.performance.keyboard.enabled);
  EXPECT_EQ(w.KeysButton().getButtonText(), "KEYS +");
}

TEST_F(HarmonyWindowTest, DisplayAfterToolsChordSketchpadTheComputerKeysPlayChords) {
  test::PrepareBareDisplay();
  auto& w = Open();
  w.setSize(1600, 1000);
  w.addToDesktop(0);
  w.setVisible(true);
  w.HandleToolsChoice(tools::kChordSketchpad);
  w.grabKeyboardFocus();
  test::PumpMessages(200);
  ASSERT_TRUE(w.HoldsKeys());
  std::set<int> down;
  w.keyDownQuery = [&](int code) { return down.count(code) != 0; };
  // Keys for pads 0 to 7, in the order the chord-pad key map uses.
  const char keys[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K'};
  for (std::size_t pad = 0; pad < 8; ++pad) {
    SCOPED_TRACE(pad);
    const auto chord = w.Patch().performance.keyboard.chord[pad];
    // Pads of fewer than two notes are skipped, since the test is about chords sounding together.
    if (chord.count < 2) continue;
    down = {keys[pad]};
    w.keyStateChanged(true);
    for (std::size_t i = 0; i < chord.count; ++i) EXPECT_TRUE(Sounding(chord.note[i])) << i;
    down.clear();
    w.keyStateChanged(false);
    EXPECT_TRUE(Released(chord.note[0]));
  }
  w.removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
