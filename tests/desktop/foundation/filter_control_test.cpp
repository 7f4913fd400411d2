/*
 * Tests FilterControl, which edits a cutoff and an optional resonance control of a dsp::Patch
 * through a graph handle, with a filter type box in its title row. Watch hooks onChange so that
 * tests can count reported patches and keep the last one. The tests check the title-row layout
 * across widths and rack presentation, and the handle of a cutoff-only control. They also check
 * that a drag or a type choice switches a bypassed source filter on, that the bus box writes the
 * bus model and mode, and that SetPatch reports nothing. The rest cover right-click menus, the
 * grab margin outside the graph, and patches pushed in mid-drag.
 */
#include "desktop/foundation/filter_control.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

using control_test::ComponentTest;
using control_test::kRight;
using control_test::OnlyChanged;

constexpr dsp::ControlId kBusCutoff = dsp::ControlId{9};
constexpr dsp::ControlId kBusResonance = dsp::ControlId{10};
constexpr dsp::ControlId kSubCutoff = dsp::ControlId{89};
constexpr dsp::ControlId kSubResonance = dsp::ControlId{90};
constexpr dsp::ControlId kBright = dsp::ControlId{185};

class FilterControlTest : public ComponentTest {
 protected:
  // Tests attach this after SetPatch whenever only user edits should be counted.
  void Watch(FilterControl& control) {
    control.onChange = [this](const dsp::Patch& p) {
      ++changes;
      reported = p;
    };
  }
  int changes = 0;
  dsp::Patch reported;
};

TEST_F(FilterControlTest, TheTypeBoxTakesItsShareOfTheTitleRow) {
  struct Case {
    int width;
    int box;
    int header;
  };
  // Widths 150 and 192 both give a 76-pixel box, so the box has a minimum width; at every width
  // the header is 5 pixels wider than the box.
  const Case cases[] = {{300, 99, 104}, {150, 76, 81}, {192, 76, 81}, {240, 96, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    FilterControl control(kSubCutoff, kSubResonance);
    control.setSize(c.width, 200);
    EXPECT_EQ(control.typeBox.getWidth(), c.box);
    EXPECT_EQ(control.headerWidth, c.header);
    // The box is right-aligned with the title area.
    EXPECT_EQ(control.typeBox.getRight(), control.titleArea.getRight());
    EXPECT_TRUE(control.typeBox.isVisible());
  }
  // With no resonance control there is no type box and no header width, and only one value field.
  FilterControl output(kBright, dsp::kNoControl);
  output.setSize(300, 200);
  EXPECT_FALSE(output.typeBox.isVisible());
  EXPECT_EQ(output.headerWidth, 0);
  EXPECT_EQ(output.values.size(), 1u);
}

// Outside rack presentation the header captions have a row of their own under the title; the
// type box reaches lower than the title row and must not cover the right caption.
TEST_F(FilterControlTest, TheTypeBoxLeavesTheHeaderCaptionsClear) {
  for (const bool rack : {false, true}) {
    for (const int width : {150, 192, 240, 300, 520}) {
      SCOPED_TRACE(testing::Message() << "rack " << rack << ", width " << width);
      FilterControl control(kSubCutoff, kSubResonance);
      control.SetRackPresentation(rack);
      // Every width is tried both in and out of rack presentation.
      control.setSize(width, 220);
      const juce::Rectangle<int> box = control.typeBox.getBounds();
      // The caption row must never lie under the type box at any of these widths.
      EXPECT_FALSE(control.headerCaptionArea.intersects(box));
      EXPECT_GT(control.headerCaptionArea.getHeight(), 0);
      EXPECT_GE(control.graphArea.getY(),
                static_cast<float>(rack ? box.getBottom() : control.headerCaptionArea.getBottom()));
      EXPECT_GT(control.graphArea.getHeight(), 60.0f);
      // The graph keeps more than 60 pixels of height and ends above the bottom captions.
      EXPECT_LE(control.graphArea.getBottom(), static_cast<float>(control.captionArea.getY()));
    }
  }
}

// In a rack the header captions share the title row: they print after the title's text.
TEST_F(FilterControlTest, InARackTheHeaderCaptionsStartAfterTheTitle) {
  for (const int width : {240, 300, 520}) {
    SCOPED_TRACE(width);
    FilterControl control(kSubCutoff, kSubResonance);
    control.title = "FILTER";
    control.SetRackPresentation(true);
    control.setSize(width, 220);
    ASSERT_EQ(control.headerCaptionArea.getY(), control.titleArea.getY()) << "one shared row";
    // Measures the title with the 11.5-point bold font, so the drawn captions can be checked to
    // start after the title's text.
    const float titleWidth = musical::Font(11.5f, true).getStringWidthFloat(control.title);
    const juce::Rectangle<int> captions = control.HeaderCaptionsDrawn();
    EXPECT_GE(static_cast<float>(captions.getX()), control.titleArea.getX() + titleWidth);
    EXPECT_GT(captions.getWidth(), 40);
    // The shared row must still leave the captions clear of the type box and at least 40 pixels
    // wide.
    EXPECT_FALSE(captions.intersects(control.typeBox.getBounds()));
  }
  FilterControl plain(kSubCutoff, kSubResonance);
  plain.title = "FILTER";
  plain.setSize(300, 220);
  // Outside a rack the captions are drawn in their whole area.
  EXPECT_EQ(plain.HeaderCaptionsDrawn(), plain.headerCaptionArea) << "own row outside a rack";
}

TEST_F(FilterControlTest, TheFullyOpenOutputFilterIsAFlatGuide) {
  FilterControl output(kBright, dsp::kNoControl);
  output.setSize(300, 200);
  dsp::Patch patch;
  // Sets the cutoff to 24000.
  dsp::WriteControl(patch, kBright, 24000.0f);
  output.SetPatch(patch);
  const auto& area = output.graphArea;
  // The handle of the cutoff-only filter sits at the graph's right edge, 35% down from its top.
  EXPECT_FLOAT_EQ(output.HandlePoint().y, area.getY() + 0.35f * area.getHeight());
  EXPECT_FLOAT_EQ(output.HandlePoint().x, area.getRight());
}

TEST_F(FilterControlTest, DraggingABypassedSourceFilterSwitchesItOn) {
  FilterControl control(kSubCutoff, kSubResonance);
  control.setSize(300, 200);
  dsp::Patch patch = control_test::SanitizedPatch();
  // Bypasses the first engine's filter so the drag has to switch it on.
  patch.mix.engine[0].filter_enabled = false;
  control.SetPatch(patch);
  Watch(control);
  const auto& area = control.graphArea;
  const juce::Point<float> at(area.getX() + 0.25f * area.getWidth(),
                              area.getY() + 0.25f * area.getHeight());
  // The press and one move report twice; the drag switches the filter on.
  control_test::DragFromTo(control, at, at.translated(10.0f, 0.0f));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(reported.mix.engine[0].filter_enabled);
  // The press at 25% down sets resonance to 1 - 0.25 = 0.75 of its range.
  EXPECT_NEAR(dsp::ControlToNormalized(kSubResonance, dsp::ReadControl(reported, kSubResonance)),
              0.75f, 1e-4f);
  dsp::Patch touched = reported;
  // Clears the enable flag on a copy so that only the two controls are left to differ from the
  // starting patch.
  touched.mix.engine[0].filter_enabled = false;
  EXPECT_TRUE(OnlyChanged(patch, touched, {kSubCutoff, kSubResonance}));
}

TEST_F(FilterControlTest, TheBusTypeBoxWritesTheBusFilterModelAndMode) {
  FilterControl bus(kBusCutoff, kBusResonance);
  bus.setSize(300, 200);
  Watch(bus);
  // Choosing the box item synchronously reports one patch.
  bus.typeBox.setSelectedId(5, juce::sendNotificationSync);  // "LADDER 24"
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(reported.filter.model, dsp::FilterModel::Ladder);
  EXPECT_EQ(reported.filter.mode, dsp::FilterMode::LowPass);
  bus.typeBox.setSelectedId(4, juce::sendNotificationSync);  // "NOTCH"
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(reported.filter.model, dsp::FilterModel::StateVariable);
  EXPECT_EQ(reported.filter.mode, dsp::FilterMode::Notch);
  EXPECT_EQ(bus.GetFilterType(), dsp::FilterType::Notch);
  // The bus choice leaves every engine's mix settings at their defaults.
  EXPECT_EQ(reported.mix.engine, dsp::Patch().mix.engine);
}

TEST_F(FilterControlTest, ASourceTypeChoiceSwitchesThatSourceFilterOn) {
  FilterControl wavetable(dsp::ControlId{212}, dsp::ControlId{213});
  dsp::Patch patch;
  patch.mix.engine[4].filter_enabled = false;
  wavetable.SetPatch(patch);
  Watch(wavetable);
  // Choosing an item in the box of the controls 212/213 switches engine 4's filter on and sets its
  // mode, but leaves the bus filter untouched.
  wavetable.typeBox.setSelectedId(3, juce::sendNotificationSync);  // "HP 12"
  EXPECT_TRUE(reported.mix.engine[4].filter_enabled);
  EXPECT_EQ(reported.mix.engine[4].filter_mode, dsp::FilterMode::HighPass);
  EXPECT_EQ(reported.filter, patch.filter);
}

TEST_F(FilterControlTest, APatchShowsItsTypeWithoutReportingAnEdit) {
  FilterControl control(kSubCutoff, kSubResonance);
  Watch(control);
  dsp::Patch patch;
  patch.mix.engine[0].filter_model = dsp::FilterModel::Ladder;
  control.SetPatch(patch);
  // Flushes queued messages, so a change notification posted asynchronously by the box would have
  // been counted here.
  synthetic::DeliverPendingMessages();
  // The Ladder model shows as item 5 without reporting any edit.
  EXPECT_EQ(control.typeBox.getSelectedId(), 5);
  EXPECT_EQ(changes, 0);
}

TEST_F(FilterControlTest, ARightClickAnywhereNamesTheCutoff) {
  FilterControl control(kSubCutoff, kSubResonance);
  control.setSize(300, 200);
  Watch(control);
  dsp::ControlId asked = dsp::kNoControl;
  juce::Component* field = nullptr;
  control.onControlMenu = [&](dsp::ControlId id, juce::Component* c) {
    asked = id;
    field = c;
  };
  const auto& area = control.graphArea;
  // A right press near the graph's bottom-left corner still names the cutoff and passes the
  // cutoff's field as the anchor; it neither edits nor drags.
  control_test::Press(control, {area.getX() + 2.0f, area.getBottom() - 2.0f}, kRight);
  EXPECT_EQ(asked, kSubCutoff);
  EXPECT_EQ(field, control.ControlView(kSubCutoff));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(control.dragging);
}

TEST_F(FilterControlTest, APressJustOutsideTheGraphStartsADrag) {
  FilterControl control(kSubCutoff, kSubResonance);
  control.setSize(300, 200);
  Watch(control);
  const auto& area = control.graphArea;
  // 5 pixels right of the graph still starts a drag and clamps the cutoff to its maximum; 7 pixels
  // does not, so the reach ends between 5 and 7 pixels.
  control_test::Press(control, {area.getRight() + 5.0f, area.getCentreY()});
  EXPECT_TRUE(control.dragging);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, kSubCutoff), dsp::DescriptorFor(kSubCutoff)->maximum);
  control_test::Release(control, {}, {});
  control_test::Press(control, {area.getRight() + 7.0f, area.getCentreY()});
  EXPECT_FALSE(control.dragging);
  EXPECT_EQ(changes, 1);
}

TEST_F(FilterControlTest, APatchPushedDuringADragDoesNotFightThePointer) {
  FilterControl control(kBusCutoff, kBusResonance);
  control.setSize(300, 200);
  Watch(control);
  const auto& area = control.graphArea;
  const juce::Point<float> from(area.getX() + 0.5f * area.getWidth(), area.getCentreY());
  control_test::Press(control, from);
  dsp::Patch stale = control.patch;
  dsp::WriteControl(stale, kBusCutoff, 100.0f);
  // A cutoff of 100 arrives from outside mid-drag; it must not report or stop the drag.
  control.SetPatch(stale);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(control.dragging);
  const juce::Point<float> to = from.translated(30.0f, 0.0f);
  control_test::Drag(control, from, to);
  EXPECT_EQ(changes, 2);
  EXPECT_NEAR(dsp::ControlToNormalized(kBusCutoff, dsp::ReadControl(reported, kBusCutoff)),
              control.Relative(to).x, 1e-4f);
  EXPECT_NEAR(control.HandlePoint().x, to.x, 1e-3f);
}

}  // namespace
}  // namespace vantorel::desktop
