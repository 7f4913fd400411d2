#include "desktop/window/main_component_widgets.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/synthetic_events.h"
#include "desktop/window/hosted_window_test.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);
// A left click with the control key held: a context click on every platform, not only on the
// one whose framework reads it so.
const juce::ModifierKeys kCtrlLeft(juce::ModifierKeys::leftButtonModifier |
                                   juce::ModifierKeys::ctrlModifier);

class WindowWidgetsTest : public test::HostedWindowTest {
 protected:
  void Press(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods) {
    const juce::MouseEvent down = synthetic::MouseAt(target, at, mods);
    target.mouseDown(down);
    target.mouseUp(down.withNewPosition(at));
  }
  bool KeyDown(int note) const { return host.processor->Audio().keyboardState.isNoteOn(1, note); }
  // The keyboard finds the key under the pointer only in a window on screen.
  PerformanceKeyboard& ShowKeyboardOnDisplay() {
    test::PrepareBareDisplay();
    window->setSize(1280, 800);
    window->addToDesktop(0);
    window->setVisible(true);
    test::Click(window->KeysButton());
    return window->Keyboard();
  }
};

// The context menus of A, B and the rail are real pop-up menus, which need a display.
TEST_F(WindowWidgetsTest, DisplayAContextClickOnTheMorphStripOpensItsMenuAndRecallsNothing) {
  test::PrepareBareDisplay();
  window->setSize(1280, 800);
  window->addToDesktop(0);
  window->setVisible(true);
  // A holds the sound before the roll, B the roll.
  test::Click(window->RandomButton());
  ASSERT_NE(window->Session().current.a, window->Session().current.b);

  struct Case {
    const char* name;
    juce::Component* target;
    juce::ModifierKeys mods;
  };
  VantorelSlider& rail = window->MorphSlider();
  const Case cases[] = {
      {"ctrl-click on A", &window->MorphButton(false), kCtrlLeft},
      {"right click on A", &window->MorphButton(false), kRight},
      {"ctrl-click on B", &window->MorphButton(true), kCtrlLeft},
      {"ctrl-click on the rail", &rail, kCtrlLeft},
      {"right click on the rail", &rail, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rail sits at B, so a recall of A would be heard.
    rail.setValue(1.0, juce::sendNotificationSync);
    window->CommitUndoCapture();
    const dsp::Patch before = window->Patch();
    ASSERT_EQ(before, window->Session().current.b);
    const std::size_t steps = window->Session().undo.entries.size();
    // The rail's left end would recall A if the press reached the slider.
    const juce::Point<float> at = c.target == &rail
                                      ? juce::Point<float>(2.0f, rail.getHeight() / 2.0f)
                                      : c.target->getLocalBounds().getCentre().toFloat();
    Press(*c.target, at, c.mods);
    window->CommitUndoCapture();
    test::PumpMessages(50);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "the context callback opens a menu";
    test::PumpMessages(50);
    EXPECT_EQ(rail.getValue(), 1.0);
    EXPECT_EQ(window->Patch(), before);
    EXPECT_EQ(window->Session().undo.entries.size(), steps);
  }

  // A plain click on A still recalls A.
  Press(window->MorphButton(false),
        window->MorphButton(false).getLocalBounds().getCentre().toFloat(), kLeft);
  test::PumpMessages(50);
  EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
  EXPECT_EQ(rail.getValue(), 0.0);
  EXPECT_EQ(window->Patch(), window->Session().current.a);
}

// The keyboard finds the key under the pointer only in a window on screen.
TEST_F(WindowWidgetsTest, DisplayOnlyAPlainClickOnAKeyPlaysIt) {
  PerformanceKeyboard& keys = ShowKeyboardOnDisplay();
  ASSERT_TRUE(keys.isVisible());
  const juce::Point<float> at = keys.getRectangleForKey(60).getCentre();
  ASSERT_EQ(keys.getNoteAndVelocityAtPosition(at).note, 60);
  struct Case {
    const char* name;
    juce::ModifierKeys mods;
    bool latch;
    bool plays;
  };
  const Case cases[] = {
      {"ctrl-click", kCtrlLeft, false, false}, {"ctrl-click, latch on", kCtrlLeft, true, false},
      {"right click", kRight, false, false},   {"right click, latch on", kRight, true, false},
      {"plain click", kLeft, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.latch = c.latch;
    bool asked = false;
    keys.onNoteClick = [&asked](int) {
      asked = true;
      return false;
    };
    keys.mouseDown(synthetic::MouseAt(keys, at, c.mods));
    EXPECT_EQ(KeyDown(60), c.plays);
    EXPECT_EQ(asked, c.plays) << "only a key press that may play is offered to the callback";
    keys.mouseUp(synthetic::MouseAt(keys, at, {}));
    EXPECT_FALSE(KeyDown(60));
  }
}

// Every note the keyboard starts, however briefly, as the audio side receives it.
struct NoteOnRecorder : juce::MidiKeyboardState::Listener {
  void handleNoteOn(juce::MidiKeyboardState*, int, int note, float) override {
    notes.push_back(note);
  }
  void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}
  std::vector<int> notes;
};

// A context press that moves, by a shaking pixel or across the keys, stays silent to its release;
// the keyboard finds the key under the pointer only in a window on screen.
TEST_F(WindowWidgetsTest, DisplayAContextDragAcrossTheKeysSoundsNothing) {
  PerformanceKeyboard& keys = ShowKeyboardOnDisplay();
  ASSERT_TRUE(keys.isVisible());
  NoteOnRecorder recorder;
  juce::MidiKeyboardState& state = host.processor->Audio().keyboardState;
  state.addListener(&recorder);

  const std::vector<int> swept = {60, 61, 62, 63, 64, 65, 66, 67};
  for (const int note : swept) {
    const juce::Point<float> centre = keys.getRectangleForKey(note).getCentre();
    ASSERT_EQ(keys.getNoteAndVelocityAtPosition(centre).note, note);
  }
  struct Case {
    const char* name;
    juce::ModifierKeys press;
    juce::ModifierKeys moves;
    bool latch;
    bool plays;
  };
  const Case cases[] = {
      {"right button", kRight, kRight, false, false},
      {"right button, latch on", kRight, kRight, true, false},
      {"ctrl + left", kCtrlLeft, kCtrlLeft, false, false},
      {"ctrl + left, latch on", kCtrlLeft, kCtrlLeft, true, false},
      {"ctrl + left, ctrl let go on the way", kCtrlLeft, kLeft, false, false},
      {"plain press", kLeft, kLeft, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.latch = c.latch;
    int asked = 0;
    keys.onNoteClick = [&asked](int) {
      ++asked;
      return false;
    };
    recorder.notes.clear();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time pressed = juce::Time::getCurrentTime();
    const juce::Point<float> down = keys.getRectangleForKey(swept.front()).getCentre();
    auto event = [&](juce::Point<float> at, juce::ModifierKeys mods, bool dragged) {
      return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                              0.0f, 0.0f, &keys, &keys, pressed, down, pressed, 1, dragged);
    };
    keys.mouseDown(event(down, c.press, false));
    keys.mouseDrag(event(down.translated(2.0f, 0.0f), c.moves, true));
    std::vector<int> heldDuringSweep;
    for (const int note : swept) {
      keys.mouseDrag(event(keys.getRectangleForKey(note).getCentre(), c.moves, true));
      for (int n = 0; n < 128; ++n)
        if (state.isNoteOn(1, n)) heldDuringSweep.push_back(n);
    }
    keys.mouseUp(event(keys.getRectangleForKey(swept.back()).getCentre(), {}, true));
    EXPECT_EQ(recorder.notes, c.plays ? swept : std::vector<int>{});
    EXPECT_EQ(heldDuringSweep, c.plays ? swept : std::vector<int>{});
    EXPECT_EQ(asked, c.plays ? 1 : 0) << "only a press that may play is offered to the callback";
    for (int n = 0; n < 128; ++n) EXPECT_FALSE(state.isNoteOn(1, n)) << n;
  }
  state.removeListener(&recorder);
}

}  // namespace
}  // namespace vantorel::desktop
