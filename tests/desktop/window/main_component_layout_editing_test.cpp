// Layout editing over a window full of controls, on a display where every question the window
// asks the display server is a round trip: the timer's ticks stay short, so clicks and keys get
// through, and DONE or Escape end the editing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/window/window_commands_support.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

// What ADD ALL CONTROLS pins on the main board of a new window.
constexpr std::size_t kEveryControl = 142;
// The timer runs 30 times a second; a tick that takes half its period leaves the other half to
// the musician's clicks and keys.
constexpr double kTickBudgetMs = 1000.0 / 30.0 / 2.0;

class LayoutEditingDisplayTest : public test::WindowCommandsTest {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    test::PrepareBareDisplay();
  }
  void TearDown() override {
    if (window != nullptr && window->isOnDesktop()) window->removeFromDesktop();
  }

  // A new window on the display with Your Controls open and every control pinned there, and the
  // source editor open over it when asked.
  MainComponent& OpenWithEveryControl(bool sourceEditor) {
    if (window != nullptr && window->isOnDesktop()) window->removeFromDesktop();
    window.reset();
    auto& w = Open();
    w.setSize(1600, 1000);
    w.addToDesktop(0);
    w.setVisible(true);
    test::PumpMessages(50);
    PerformanceWorkspace& workspace = w.Workspace();
    test::Click(workspace.yourControlsButton);
    test::Click(workspace.addAllButton);
    if (sourceEditor) test::Click(workspace.shellTabs[0]);
    Tick(3);
    return w;
  }

  // The mean cost of one timer tick, in milliseconds.
  double TickMilliseconds(int ticks = 10) {
    const double start = juce::Time::getMillisecondCounterHiRes();
    Tick(ticks);
    return (juce::Time::getMillisecondCounterHiRes() - start) / ticks;
  }

  // A left click at a point of the window, delivered as the display delivers it, so the window's
  // own hit testing finds the component under the pointer.
  void ClickAt(juce::Point<int> at) {
    juce::ComponentPeer* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto time = juce::Time::currentTimeMillis();
    const auto send = [&](juce::ModifierKeys mods, juce::int64 when) {
      peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, when);
    };
    send(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), time);
    send({}, time + 40);
  }
};

TEST_F(LayoutEditingDisplayTest, DoneAndEscapeEndLayoutEditingOverEveryControl) {
  struct Case {
    const char* name;
    bool sourceEditor;
    bool escape;  // else a click on DONE
  };
  const Case cases[] = {
      {"Your Controls, DONE", false, false},
      {"the source editor over Your Controls, DONE", true, false},
      {"Your Controls, Escape", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainComponent& w = OpenWithEveryControl(c.sourceEditor);
    PerformanceWorkspace& workspace = w.Workspace();
    ASSERT_TRUE(workspace.Navigation().State().yourControls);
    ASSERT_EQ(workspace.Navigation().State().editorOpen, c.sourceEditor);
    ASSERT_EQ(w.Board().Controls().size(), kEveryControl);

    w.SetLayoutEditing(true);
    ASSERT_TRUE(w.LayoutEditing());
    Tick(3);
    EXPECT_LT(TickMilliseconds(), kTickBudgetMs) << "with nothing arranged yet";

    // One control moved: from now on the walk applies a stored arrangement on every tick.
    ElementLayoutEditor& editor = w.LayoutEditor();
    juce::Component* dial = nullptr;
    for (const auto& control : w.Board().Controls()) {
      if (control->dial.isShowing()) {
        dial = &control->dial;
        break;
      }
    }
    ASSERT_NE(dial, nullptr);
    editor.Adjust(*dial, dial->getBounds().translated(6, 4));
    ASSERT_FALSE(editor.adjustments.empty());
    Tick(3);
    EXPECT_LT(TickMilliseconds(), kTickBudgetMs) << "with an arrangement stored";

    if (c.escape) {
      EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    } else {
      ASSERT_TRUE(editor.doneButton.isShowing());
      ClickAt(w.getLocalPoint(&editor.doneButton, editor.doneButton.getLocalBounds().getCentre()));
    }
    EXPECT_FALSE(w.LayoutEditing());
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(w.StatusText(), "LAYOUT LOCKED");
    // The arrangement stays, and the ticks that keep imposing it stay short.
    EXPECT_FALSE(editor.adjustments.empty());
    EXPECT_LT(TickMilliseconds(), kTickBudgetMs) << "after editing, with the arrangement kept";
  }
}

}  // namespace
}  // namespace vantorel::desktop
