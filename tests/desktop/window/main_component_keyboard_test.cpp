#include "desktop/window/main_component_keyboard.h"

#include <gtest/gtest.h>

#include <set>

#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

TEST(ComputerKeyMaps, KeysAndTheirOrder) {
  struct Case {
    bool chordPads;
    int index;
    int code;
  };
  const Case cases[] = {{false, 0, 'A'}, {false, 1, 'W'}, {false, 16, ';'}, {false, 17, 0},
                        {true, 0, 'A'},  {true, 7, 'K'},  {true, 8, 0},     {false, -1, 0}};
  for (const auto& c : cases) EXPECT_EQ(ComputerKeyCode(c.chordPads, c.index), c.code);
  EXPECT_TRUE(IsComputerKey(false, 'w'));
  EXPECT_TRUE(IsComputerKey(false, ';'));
  EXPECT_FALSE(IsComputerKey(true, 'W'));
  EXPECT_TRUE(IsComputerKey(true, 'k'));
  EXPECT_FALSE(IsComputerKey(false, 'Z'));
  EXPECT_FALSE(IsComputerKey(false, 0));
}

TEST(DroppedFiles, TheFirstUsablePathWins) {
  using Kind = DroppedFile::Kind;
  struct Case {
    juce::StringArray paths;
    Kind kind;
    const char* file;
  };
  const Case cases[] = {
      {{"/t/a.txt", "/t/b.wav", "/t/c.vantorel"}, Kind::Wave, "/t/b.wav"},
      {{"/t/a.VANTOREL-LAYOUT", "/t/b.wav"}, Kind::Layout, "/t/a.VANTOREL-LAYOUT"},
      {{"/t/a.Vantorel"}, Kind::Patch, "/t/a.Vantorel"},
      {{"/t/a.txt", "/t/b.wave"}, Kind::None, ""},
      {{}, Kind::None, ""},
  };
  for (const auto& c : cases) {
    const DroppedFile dropped = ChooseDroppedFile(c.paths);
    EXPECT_EQ(dropped.kind, c.kind) << c.paths.joinIntoString(" ");
    if (c.kind != Kind::None) {
      EXPECT_EQ(dropped.file.getFullPathName(), c.file);
    }
    EXPECT_EQ(AcceptsDroppedFiles(c.paths), c.kind != Kind::None);
  }
}

// Opens the window on a display with the focus, so the computer keys reach it as they would.
class KeyboardWindowTest : public WindowCommandsTest {
 protected:
  MainComponent& OpenFocused() {
    test::PrepareBareDisplay();
    auto& w = Open();
    w.addToDesktop(0);
    w.setVisible(true);
    w.grabKeyboardFocus();
    // The display server hands the window its focus in its own time; a test that moves the focus
    // before then sees it jump back to the window.
    test::PumpMessagesUntil([&w] { return w.getPeer() != nullptr && w.getPeer()->isFocused(); });
    test::PumpMessages(200);
    w.keyDownQuery = [this](int code) { return down.count(code) != 0; };
    return w;
  }
  bool Sounding(int note) {
    host.Block();
    const auto word = host.processor->Audio().noteMask[static_cast<std::size_t>(note / 64)].load();
    return ((word >> (note % 64)) & 1u) != 0;
  }

  std::set<int> down;
};

TEST_F(KeyboardWindowTest, DisplayComputerKeysPlayNotesInTheEngine) {
  auto& w = OpenFocused();
  ASSERT_TRUE(w.HoldsKeys());
  down = {'A', ';'};
  EXPECT_TRUE(w.keyStateChanged(true));
  EXPECT_TRUE(Sounding(48));
  EXPECT_TRUE(Sounding(64));
  EXPECT_FALSE(w.keyStateChanged(true));  // nothing changed since

  down = {';'};
  EXPECT_TRUE(w.keyStateChanged(false));
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(';')));
  EXPECT_FALSE(w.keyPressed(juce::KeyPress('Z')));
  down.clear();
  w.keyStateChanged(false);
  bool released = false;
  for (int block = 0; block < 400 && !released; ++block) released = !Sounding(64);
  EXPECT_TRUE(released);
  w.removeFromDesktop();
}

TEST_F(KeyboardWindowTest, DisplaySwitchingToChordPadsReleasesHeldNotes) {
  auto& w = OpenFocused();
  ASSERT_TRUE(w.HoldsKeys());
  down = {'A'};
  w.keyStateChanged(true);
  EXPECT_TRUE(w.keyStateChanged(true) == false);
  EXPECT_TRUE(host.processor->Audio().keyboardState.isNoteOn(1, 48));

  // The CHORDS switch is a field of the sound; the next look at the keys sees it.
  io::PatchDocument document;
  document.name = "PADS";
  document.patch.performance.keyboard.enabled = true;
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  w.keyStateChanged(true);
  EXPECT_FALSE(host.processor->Audio().keyboardState.isNoteOn(1, 48));
  // Key A now plays chord pad 0, whose notes reach the audio host as one chord.
  Sounding(0);
  const auto& pad = w.Patch().performance.keyboard.chord[0];
  ASSERT_GT(pad.count, 0);
  EXPECT_TRUE(Sounding(pad.note[0]));
  EXPECT_FALSE(w.keyPressed(juce::KeyPress('W')));
  w.removeFromDesktop();
}

TEST_F(KeyboardWindowTest, DisplayTypingInATextFieldPlaysNothingAndLeavesUndoAlone) {
  auto& w = OpenFocused();
  juce::TextEditor field;
  w.addAndMakeVisible(field);
  field.setBounds(10, 10, 100, 24);
  test::PumpMessages(50);
  field.grabKeyboardFocus();
  ASSERT_TRUE(field.hasKeyboardFocus(true));
  ASSERT_FALSE(w.HoldsKeys());
  down = {'A'};
  EXPECT_FALSE(w.keyStateChanged(true));
  EXPECT_FALSE(host.processor->Audio().keyboardState.isNoteOn(1, 48));
  const auto cursor = w.Session().undo.cursor;
  EXPECT_FALSE(w.keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
  EXPECT_EQ(w.Session().undo.cursor, cursor);
  w.removeChildComponent(&field);
  w.removeFromDesktop();
}

// A context click opens a menu on the control it lands on; only a plain single click hands the
// keyboard focus back to the window.
TEST_F(KeyboardWindowTest, DisplayOnlyAPlainSingleClickReturnsTheFocusToTheWindow) {
  auto& w = OpenFocused();
  juce::Component control;
  control.setWantsKeyboardFocus(true);
  w.addAndMakeVisible(control);
  control.setBounds(10, 10, 100, 24);
  struct Case {
    const char* name;
    int mods;
    int clicks;
    bool returns;
  };
  const int left = juce::ModifierKeys::leftButtonModifier;
  const Case cases[] = {
      {"ctrl-click", left | juce::ModifierKeys::ctrlModifier, 1, false},
      {"right click", juce::ModifierKeys::rightButtonModifier, 1, false},
      {"double click", left, 2, false},
      {"plain click", left, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Focus changes still queued from opening the window may move it once more; the control must
    // hold it through a quiet spell before the click.
    bool held = false;
    for (int attempt = 0; attempt < 10 && !held; ++attempt) {
      control.grabKeyboardFocus();
      test::PumpMessagesUntil([&] { return control.hasKeyboardFocus(false); });
      test::PumpMessages(150);
      held = control.hasKeyboardFocus(false);
    }
    ASSERT_TRUE(held);
    w.mouseDown(synthetic::MouseAt(control, {20.0f, 12.0f}, juce::ModifierKeys(c.mods), c.clicks));
    if (c.returns)
      test::PumpMessagesUntil([&] { return w.hasKeyboardFocus(false); });
    else
      test::PumpMessages(100);
    EXPECT_EQ(w.hasKeyboardFocus(false), c.returns);
    EXPECT_EQ(control.hasKeyboardFocus(false), !c.returns);
  }
  w.removeChildComponent(&control);
  w.removeFromDesktop();
}

TEST_F(KeyboardWindowTest, DisplaySpaceRunsTheStepSequenceWhileTheSequencerShows) {
  auto& w = OpenFocused();
  ASSERT_TRUE(w.HoldsKeys());
  auto& audio = host.processor->Audio();
  const auto running = [&audio] { return audio.sequenceRunning.load() != 0; };
  const juce::KeyPress space(juce::KeyPress::spaceKey);

  // Elsewhere space is left alone.
  EXPECT_FALSE(w.keyPressed(space));
  EXPECT_FALSE(running());

  w.Workspace().ToggleSequence();
  ASSERT_TRUE(w.Workspace().designOverlay.isVisible());
  EXPECT_TRUE(w.keyPressed(space));
  EXPECT_TRUE(running());
  EXPECT_EQ(w.Patch().performance.mode, dsp::PerformanceMode::Sequence);
  EXPECT_TRUE(w.Workspace().sequenceCanvas.Running());
  EXPECT_EQ(w.Workspace().sequenceCanvas.playButton.getButtonText(), "STOP");
  // The published patch reaches the audio, which keeps the loop running and walks its steps.
  for (int block = 0; block < 40; ++block) host.Block();
  EXPECT_TRUE(running());
  w.timerCallback();
  EXPECT_GE(w.Workspace().sequenceCanvas.Playhead(), 0);

  EXPECT_TRUE(w.keyPressed(space));
  EXPECT_FALSE(running());
  EXPECT_EQ(w.Patch().performance.mode, dsp::PerformanceMode::Off);
  EXPECT_FALSE(w.Workspace().sequenceCanvas.Running());

  // KEY TRIGGER leaves the sequencer waiting for held keys, with the loop stopped.
  w.keyPressed(space);
  ASSERT_TRUE(running());
  w.Workspace().sequenceCanvas.keyTriggerButton.onClick();
  EXPECT_FALSE(running());
  EXPECT_EQ(w.Patch().performance.mode, dsp::PerformanceMode::Sequence);
  EXPECT_TRUE(w.Workspace().sequenceCanvas.keyTriggerButton.getToggleState());

  // Escape closes the sequencer, which gives space back to the window's other uses.
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(w.Workspace().designOverlay.isVisible());
  test::PumpMessages(50);
  ASSERT_TRUE(w.HoldsKeys());
  EXPECT_FALSE(w.keyPressed(space));
  EXPECT_FALSE(running());
  w.removeFromDesktop();
}

TEST_F(WindowCommandsTest, UndoAndRedoShortcuts) {
  auto& w = Open();
  io::PatchDocument document;
  document.name = "ONE";
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  w.CommitUndoCapture();
  document.name = "TWO";
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  w.CommitUndoCapture();
  const auto command = juce::ModifierKeys::commandModifier;
  const auto shift = juce::ModifierKeys::shiftModifier;
  EXPECT_TRUE(w.keyPressed(juce::KeyPress('z', command, 0)));
  EXPECT_EQ(w.PatchName(), "ONE");
  EXPECT_TRUE(w.keyPressed(juce::KeyPress('Z', command | shift, 0)));
  EXPECT_EQ(w.PatchName(), "TWO");
  EXPECT_TRUE(w.keyPressed(juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0)));
  EXPECT_EQ(w.PatchName(), "ONE");
  EXPECT_TRUE(w.keyPressed(juce::KeyPress('y', command, 0)));
  EXPECT_EQ(w.PatchName(), "TWO");
}

TEST_F(WindowCommandsTest, EscapeLeavesTheLearnPageAndCancelsItsJob) {
  auto& w = Open();
  const juce::File wav = File("take.wav");
  wav.replaceWithText("not really a wave");
  w.SetLearnBudget(8);
  w.filesDropped({wav.getFullPathName()}, 0, 0);
  ASSERT_TRUE(w.LearnMode());
  ASSERT_TRUE(w.LearnBusy());
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(w.LearnMode());
  EXPECT_FALSE(w.LearnBusy());
  EXPECT_TRUE(w.LearnText().isEmpty());
}

}  // namespace
}  // namespace vantorel::desktop
