/*
 * Drives an ElasticControl through synthetic presses, drags and releases from the shared
 * control-test support, then checks the state it exposes. SetUp gives every test a 0 to 1 range, a
 * starting value of 0.5 with no text box, and a 200 by 40 size, so drags start from the middle.
 * The tests read the pull and press values from Interaction, and also dragPoint, hovered and
 * pressed. They check the gesture, value and context-click callbacks, how ShapeBounds clears the
 * value box, and how many pixels each presentation inks under every theme.
 */
#include "desktop/foundation/elastic_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop::visual_v2 {
namespace {

using control_test::ComponentTest;
using control_test::kControlClick;
using control_test::kRight;

class ElasticControlTest : public ComponentTest {
 protected:
  void SetUp() override {
    control.setRange(0.0, 1.0);
    // Setting the start value without a notification keeps onValueChange silent, so each test's
    // event lists and counters start empty.
    control.setValue(0.5, juce::dontSendNotification);
    control.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    control.setSize(200, 40);
  }
  ElasticControl control{ui::ElasticRole::kCutoff};
};

TEST_F(ElasticControlTest, TheBodyRestsOnceTheDragIsOver) {
  const juce::Point<float> from(100.0f, 20.0f);
  // The end point lies right of and above the press, so both pulls must come out positive; pullY
  // grows as the pointer moves up.
  const juce::Point<float> to(160.0f, 5.0f);
  control_test::Press(control, from);
  control_test::Drag(control, from, to);
  EXPECT_GT(control.Interaction().pullX, 0.0f);
  EXPECT_GT(control.Interaction().pullY, 0.0f);
  // Release must return both pulls and the press to zero, even though dragPoint keeps the last
  // position.
  control_test::Release(control, from, to);
  const ui::Interaction rest = control.Interaction();
  EXPECT_EQ(rest.pullX, 0.0f);
  EXPECT_EQ(rest.pullY, 0.0f);
  EXPECT_EQ(rest.press, 0.0f);
  // Where the drag ended is still remembered; it must not pull a body that is not held.
  EXPECT_EQ(control.dragPoint, to);
}

TEST_F(ElasticControlTest, ADragOfAThirdOfTheWidthPullsAllTheWay) {
  const float width = control.ShapeBounds().getWidth();
  const juce::Point<float> from(20.0f, 20.0f);
  control_test::Press(control, from);
  // Moving width / 3.2 already saturates pullX at 1. Half that distance gives 0.5, so the pull
  // rises linearly until it clamps, and a full width to the left clamps it at -1.
  control_test::Drag(control, from, from.translated(width / 3.2f, 0.0f));
  EXPECT_FLOAT_EQ(control.Interaction().pullX, 1.0f);
  control_test::Drag(control, from, from.translated(width / 6.4f, 0.0f));
  EXPECT_NEAR(control.Interaction().pullX, 0.5f, 1e-5f);
  control_test::Drag(control, from, from.translated(-width, 0.0f));
  EXPECT_FLOAT_EQ(control.Interaction().pullX, -1.0f);
}

TEST_F(ElasticControlTest, AContextClickNeverMovesTheValue) {
  // Runs both context-click forms: the right button and the control-click modifier.
  for (const juce::ModifierKeys mods : {kRight, kControlClick}) {
    int contextClicks = 0;
    int gestures = 0;
    control.onGesture = [&](bool) { ++gestures; };
    // The first pass has no context callback; the value must still stay at 0.5 through the press,
    // the drag and the release.
    control.onContextClick = nullptr;
    const juce::Point<float> from(100.0f, 20.0f);
    control_test::Press(control, from, mods);  // without a callback: still no change
    control_test::Drag(control, from, from.translated(80.0f, 0.0f), mods);
    control_test::Release(control, from, from.translated(80.0f, 0.0f));
    EXPECT_EQ(control.getValue(), 0.5);
    control.onContextClick = [&] { ++contextClicks; };
    // With a callback set, one press must call it exactly once and must start no gesture or press
    // state, even though a drag follows.
    control_test::Press(control, from, mods);
    control_test::Drag(control, from, from.translated(80.0f, 0.0f), mods);
    EXPECT_EQ(contextClicks, 1);
    EXPECT_EQ(gestures, 0);
    EXPECT_FALSE(control.pressed);
    EXPECT_EQ(control.getValue(), 0.5);
  }
}

TEST_F(ElasticControlTest, EachDragReportsOneGesturePairAroundTheValueChanges) {
  std::vector<std::string> events;
  // Records start, value and end in the order they arrive, so the check below can confirm that
  // every value change sits inside one gesture pair.
  control.onGesture = [&](bool start) { events.push_back(start ? "start" : "end"); };
  control.onValueChange = [&] { events.push_back("value"); };
  const juce::Point<float> from(100.0f, 20.0f);
  control_test::Press(control, from);
  control_test::Drag(control, from, from.translated(30.0f, 0.0f));
  control_test::Drag(control, from, from.translated(60.0f, 0.0f));
  control_test::Release(control, from, from.translated(60.0f, 0.0f));
  // At least a start, one value change and an end must arrive.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "start");
  EXPECT_EQ(events.back(), "end");
  EXPECT_EQ(std::count(events.begin(), events.end(), "start"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 1);
  // Dragging 60 pixels to the right must raise the value above 0.5.
  EXPECT_GT(control.getValue(), 0.5);
}

TEST_F(ElasticControlTest, LeavingDuringADragKeepsTheHoverUntilRelease) {
  const juce::Point<float> from(100.0f, 20.0f);
  control.mouseEnter(synthetic::MouseAt(control, from));
  control_test::Press(control, from);
  // Leaving while the button is held must not clear hovered; hover is settled only on release.
  control.mouseExit(synthetic::MouseAt(control, {300.0f, 20.0f}));
  EXPECT_TRUE(control.hovered);
  // Released outside the control, so both hovered and pressed go false.
  control_test::Release(control, from, {300.0f, 20.0f});
  EXPECT_FALSE(control.hovered);
  EXPECT_FALSE(control.pressed);

  control_test::Press(control, from);
  // A press and release at the same point inside the control restores hovered.
  control_test::Release(control, from, from);
  EXPECT_TRUE(control.hovered);  // released over the control
}

TEST_F(ElasticControlTest, TheShapeStopsShortOfTheValueBox) {
  control.setTextBoxStyle(juce::Slider::TextBoxRight, false, 78, 22);
  control.setSize(200, 40);
  const juce::Component* box = control.getChildComponent(0);
  ASSERT_NE(box, nullptr);
  // With the box on the right, the shape ends 4 pixels before the box's left edge.
  EXPECT_FLOAT_EQ(control.ShapeBounds().getRight(), static_cast<float>(box->getX()) - 4.0f);

  control.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 78, 16);
  control.setSize(120, 80);
  box = control.getChildComponent(0);
  // With the box below, the shape ends 2 pixels above the box and starts 2 pixels in from the
  // left.
  EXPECT_FLOAT_EQ(control.ShapeBounds().getBottom(), static_cast<float>(box->getY()) - 2.0f);
  EXPECT_FLOAT_EQ(control.ShapeBounds().getX(), 2.0f);

  // A box below that takes more than half a short slider starts above its middle; the shape
  // still ends above it.
  control.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 82, 21);
  control.setSize(200, 38);
  box = control.getChildComponent(0);
  // 38 - 21 = 17: the box fills the bottom 21 pixels and starts above the slider's middle at 19;
  // the shape still ends 2 pixels above it, at 15.
  ASSERT_EQ(box->getY(), 17);
  EXPECT_FLOAT_EQ(control.ShapeBounds().getBottom(), 15.0f);
  EXPECT_LT(control.ShapeBounds().getCentreY() + 4.0f, static_cast<float>(box->getY()));
}

TEST_F(ElasticControlTest, APresentationTooSmallPaintsNothing) {
  struct Case {
    int presentation;
    int width;
    int height;
  };
  const Case cases[] = {{0, 12, 10}, {1, 19, 40}};  // bounds 8 wide, 15 wide
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presentation);
    control.presentation = c.presentation;
    control.setSize(c.width, c.height);
    const juce::Image image = control.createComponentSnapshot(control.getLocalBounds(), false);
    // Bounds this small must ink no pixels at all, for presentation 0 and for presentation 1.
    EXPECT_EQ(paint_probe::InkedPixels(image), 0);
  }
  control.presentation = 0;
  control.setSize(40, 40);
  const juce::Image image = control.createComponentSnapshot(control.getLocalBounds(), false);
  // The same presentation at 40 by 40 does paint, so the zero counts above come from size and not
  // from the presentation itself.
  EXPECT_GT(paint_probe::InkedPixels(image), 0);
}

TEST_F(ElasticControlTest, EveryPresentationPaintsInEveryTheme) {
  control.setSize(160, 60);
  for (const ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    for (const int presentation : {0, 1, 2}) {
      SCOPED_TRACE(presentation);
      control.presentation = presentation;
      const juce::Image image = control.createComponentSnapshot(control.getLocalBounds(), false);
      // Each theme and presentation must ink more than 200 pixels at 160 by 60.
      EXPECT_GT(paint_probe::InkedPixels(image), 200);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
