/*
 * Drives WaveBlendControl through its layout, mouse editing, menu request, rack presentation and
 * waveform sampling. The fixture sizes the control, loads a sanitized patch and records every
 * patch sent through onChange, so a test can count reports and inspect the last one. Tests read
 * the layout rectangles the control computes on setSize and address lanes through InLane. The
 * checks show that lane i edits ControlId{i + 2}.
 */
#include "desktop/foundation/wave_blend_control.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop {
namespace {

using control_test::ComponentTest;
using control_test::kRight;
using control_test::OnlyChanged;

constexpr dsp::ControlId kPulse = dsp::ControlId{7};

class WaveBlendControlTest : public ComponentTest {
 protected:
  void SetUp() override {
    control.setSize(360, 279);  // a graph area 200 high
    control.SetPatch(control_test::SanitizedPatch());
    // Each report bumps the count and keeps a copy of the patch, so changes == 0 also proves that
    // nothing was sent.
    control.onChange = [this](const dsp::Patch& p) {
      ++changes;
      reported = p;
    };
  }
  // Returns a point at the given fraction of a lane's width, on its vertical centre. The drag
  // tests rely on the written weight equalling that fraction, such as 0.7 for InLane(1, 0.7f).
  juce::Point<float> InLane(int lane, float fraction) const {
    const auto& r = control.lanes[static_cast<std::size_t>(lane)];
    return {r.getX() + fraction * r.getWidth(), r.getCentreY()};
  }
  WaveBlendControl control;
  int changes = 0;
  dsp::Patch reported;
};

TEST_F(WaveBlendControlTest, TheSketchAndLanesShareTheGraph) {
  struct Case {
    int height;
    float sketch;
    float lane;
  };
  // The graph is the height less 79, so 100 and 200 high. The expected lane heights equal the
  // graph less the sketch and a 5 gap, split over five rows: (100 − 28 − 5) / 5 = 13.4 and (200 −
  // 42 − 5) / 5 = 30.6.
  const Case cases[] = {{179, 28.0f, 13.4f}, {279, 42.0f, 30.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    control.setSize(360, c.height);
    ASSERT_FLOAT_EQ(control.graphArea.getHeight(), static_cast<float>(c.height - 79));
    EXPECT_FLOAT_EQ(control.sketchArea.getHeight(), c.sketch);
    EXPECT_NEAR(control.lanes[0].getHeight(), c.lane, 1e-4f);
    EXPECT_FLOAT_EQ(control.laneRows[0].getY(), control.sketchArea.getBottom() + 5.0f);
    // Lane rows start at the graph's left edge, while the lanes themselves start 58 to the right.
    // That leaves the name column, which the press test shows does not edit.
    EXPECT_FLOAT_EQ(control.lanes[2].getX(), control.graphArea.getX() + 58.0f);
  }
}

TEST_F(WaveBlendControlTest, DraggingTheSawLaneWritesOnlyTheSawWeight) {
  const dsp::Patch before = control.patch;
  control_test::DragFromTo(control, InLane(1, 0.2f), InLane(1, 0.7f));
  // One report on the press and one on the move.
  EXPECT_EQ(changes, 2);
  EXPECT_NEAR(dsp::ReadControl(reported, dsp::ControlId{3}), 0.7f, 1e-4f);
  // OnlyChanged guards that dragging one lane leaves every other control of the patch as it was.
  EXPECT_TRUE(OnlyChanged(before, reported, {dsp::ControlId{3}}));
}

TEST_F(WaveBlendControlTest, APressBesideALaneGrabsItButTheNameColumnDoesNot) {
  // A press four pixels left of lane 4 still grabs it and writes the lowest weight, 0, to
  // ControlId{6}.
  control_test::Press(control, InLane(4, 0.0f).translated(-4.0f, 0.0f));
  EXPECT_TRUE(control.dragging);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, dsp::ControlId{6}), 0.0f);
  control_test::Release(control, {}, {});

  // Ten pixels into row 2 lies in the name column: the row is remembered in dragLane, but no drag
  // starts and nothing is reported.
  control_test::Press(control,
                      {control.laneRows[2].getX() + 10.0f, control.laneRows[2].getCentreY()});
  EXPECT_FALSE(control.dragging);
  EXPECT_EQ(control.dragLane, 2);
  EXPECT_EQ(changes, 1);
}

TEST_F(WaveBlendControlTest, ARightClickOnALaneAsksForItsWave) {
  dsp::ControlId asked = dsp::kNoControl;
  juce::Component* field = nullptr;
  control.onControlMenu = [&](dsp::ControlId id, juce::Component* c) {
    asked = id;
    field = c;
  };
  control_test::Press(control, InLane(3, 0.5f), kRight);
  EXPECT_EQ(asked, dsp::ControlId{5});
  // The callback also receives the component that shows that control, so a menu can be placed
  // against it.
  EXPECT_EQ(field, control.ControlView(dsp::ControlId{5}));
  EXPECT_EQ(changes, 0);
}

TEST_F(WaveBlendControlTest, InRackPresentationTheGraphIsOnlyTheSketch) {
  control.SetRackPresentation(true);
  EXPECT_EQ(control.sketchArea, control.graphArea);
  // With every lane empty no press can land in one, so the centre press below starts no drag.
  for (const auto& lane : control.lanes) EXPECT_TRUE(lane.isEmpty());
  control_test::Press(control, control.graphArea.getCentre());
  EXPECT_FALSE(control.dragging);
  EXPECT_EQ(changes, 0);
}

TEST_F(WaveBlendControlTest, TheSquareFollowsThePulseWidth) {
  dsp::Patch patch;
  dsp::WriteControlUnchecked(patch, kPulse, 0.5f);
  control.SetPatch(patch);
  // Shape 2 at pulse 0.5 is high before half the cycle and low after it; 1.25 wraps to 0.25 and
  // reads high again.
  EXPECT_EQ(control.GetShape(2, 0.49f), 1.0f);
  EXPECT_EQ(control.GetShape(2, 0.51f), -1.0f);
  EXPECT_EQ(control.GetShape(2, 1.25f), 1.0f);  // the next cycle
  dsp::WriteControlUnchecked(patch, kPulse, 0.01f);
  control.SetPatch(patch);
  EXPECT_EQ(control.GetShape(2, 0.015f), 1.0f);  // held to 0.02
  EXPECT_EQ(control.GetShape(2, 0.025f), -1.0f);
}

TEST_F(WaveBlendControlTest, SilentWeightsDrawAFlatSketch) {
  dsp::Patch patch;
  for (const dsp::ControlId id : WaveBlendControl::kControls)
    dsp::WriteControlUnchecked(patch, id, 0.0f);
  control.SetPatch(patch);
  // With every weight at zero, every sampled phase gives a flat zero.
  for (float p = 0.0f; p < 1.0f; p += 0.01f) EXPECT_EQ(control.BlendAt(p), 0.0f);
  dsp::WriteControlUnchecked(patch, dsp::ControlId{2}, 1.0f);
  control.SetPatch(patch);
  // With only ControlId{2} at full weight, the expected value at a quarter cycle is tanh(1), not
  // 1.
  EXPECT_NEAR(control.BlendAt(0.25f), std::tanh(1.0f), 1e-6f);
}

TEST_F(WaveBlendControlTest, APatchPushedDuringADragKeepsTheLane) {
  control_test::Press(control, InLane(0, 0.3f));
  dsp::Patch stale = control.patch;
  dsp::WriteControlUnchecked(stale, dsp::ControlId{2}, 0.9f);
  // SetPatch during a drag does not report, even though it changes ControlId{2}, the lane being
  // dragged.
  control.SetPatch(stale);
  EXPECT_EQ(changes, 1);
  control_test::Drag(control, InLane(0, 0.3f), InLane(0, 0.4f));
  EXPECT_EQ(changes, 2);
  // The drag writes 0.4 over the pushed 0.9, and the grabbed lane stays lane 0.
  EXPECT_NEAR(dsp::ReadControl(reported, dsp::ControlId{2}), 0.4f, 1e-4f);
  EXPECT_EQ(control.dragLane, 0);
}

}  // namespace
}  // namespace vantorel::desktop
