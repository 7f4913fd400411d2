/*
 * Tests EnvelopeControl, which shows the four stages of an envelope from a dsp::Patch as draggable
 * points over a graph, with four value fields below it. It also checks the shared
 * performance::EnvelopePoints and DragEnvelope helpers that the control must agree with. The
 * fixture seeds a patch with known attack, decay, sustain and release values and records every
 * patch reported through onChange. It turns a point index into widget pixels through graphArea, so
 * presses land on the handles. The tests cover layout, the stages each handle writes, how a press
 * picks the nearest point, menu requests, release-off captions, and patches pushed in during a
 * drag.
 */
#include "desktop/foundation/envelope_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop {
namespace {

using control_test::ComponentTest;
using control_test::kControlClick;
using control_test::kRight;
using control_test::OnlyChanged;

// The subtractive amp envelope: attack, decay, sustain, release.
constexpr std::array<dsp::ControlId, 4> kSubAmp = {dsp::ControlId{85}, dsp::ControlId{86},
                                                   dsp::ControlId{87}, dsp::ControlId{88}};
// An FM operator's envelope, whose release is no release stage of its own.
constexpr std::array<dsp::ControlId, 4> kOperator = {dsp::ControlId{26}, dsp::ControlId{27},
                                                     dsp::ControlId{28}, dsp::ControlId{29}};

float Normalized(const dsp::Patch& patch, dsp::ControlId id) {
  // Turns the stored value into its 0 to 1 position through the control's own mapping, so the
  // comparisons do not depend on each control's units.
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

class EnvelopeControlTest : public ComponentTest {
 protected:
  void SetUp() override {
    dsp::Patch patch;
    dsp::WriteControl(patch, kSubAmp[0], 0.05f);
    dsp::WriteControl(patch, kSubAmp[1], 0.4f);
    dsp::WriteControl(patch, kSubAmp[2], 0.5f);
    dsp::WriteControl(patch, kSubAmp[3], 0.8f);
    // The patch is set before onChange is attached, so seeding it is never counted as an edit.
    control.SetPatch(patch);
    control.setSize(360, 220);
    control.onChange = [this](const dsp::Patch& p) {
      ++changes;
      reported = p;
    };
  }

  juce::Point<float> Pixel(int point) const {
    const auto p = control.Points()[static_cast<std::size_t>(point)];
    const auto& area = control.graphArea;
    // Points are fractions of graphArea, with y measured downwards; for example, a point at (0.5,
    // 0.25) in an area at (10, 20) sized 300 by 100 lands at (160, 45).
    return {area.getX() + area.getWidth() * p.x, area.getY() + area.getHeight() * p.y};
  }

  EnvelopeControl control{kSubAmp};
  int changes = 0;
  dsp::Patch reported;
};

TEST_F(EnvelopeControlTest, LaysOutFourFieldsUnderTheGraph) {
  ASSERT_EQ(control.values.size(), 4u);
  EXPECT_EQ(control.values[0]->caption, "ATTACK");
  EXPECT_EQ(control.values[3]->caption, "RELEASE");
  for (const auto& field : control.values) EXPECT_EQ(field->getY(), control.values[0]->getY());
  EXPECT_GT(control.graphArea.getHeight(), 100.0f);
  EXPECT_LT(control.graphArea.getBottom(), static_cast<float>(control.values[0]->getY()));
  // The control publishes its minimum layout height as a component property.
  EXPECT_EQ(static_cast<int>(control.getProperties()["layoutMinHeight"]), 175);
}

TEST_F(EnvelopeControlTest, DraggingDUpwardsChangesDecayAndRaisesSustain) {
  const dsp::Patch before = control.patch;
  const juce::Point<float> d = Pixel(1);
  // Moves D 12 pixels right and 30 pixels up; up raises sustain, and right changes decay.
  control_test::DragFromTo(control, d, d.translated(12.0f, -30.0f));
  EXPECT_EQ(changes, 2);  // the press and the one move
  EXPECT_GT(Normalized(reported, kSubAmp[1]), Normalized(before, kSubAmp[1]));
  // Sustain is compared as a raw value, so moving up must increase the stored number itself.
  EXPECT_GT(dsp::ReadControl(reported, kSubAmp[2]), dsp::ReadControl(before, kSubAmp[2]));
  EXPECT_TRUE(OnlyChanged(before, reported, {kSubAmp[1], kSubAmp[2]}));
  EXPECT_FALSE(control.dragging);
}

TEST_F(EnvelopeControlTest, DraggingSSidewaysChangesNothing) {
  const dsp::Patch before = control.patch;
  const juce::Point<float> s = Pixel(2);
  control_test::Press(control, s);
  // The press has already reported a patch once; every later report must equal it.
  const dsp::Patch pressed = reported;
  control_test::Drag(control, s, s.translated(25.0f, 0.0f));
  control_test::Drag(control, s, s.translated(-25.0f, 0.0f));
  EXPECT_EQ(control.dragPoint, 2);
  // Each sideways move still reports (press + 2 moves = 3), but S has no horizontal stage, so no
  // value differs.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(reported == pressed);
  EXPECT_TRUE(OnlyChanged(before, reported, {kSubAmp[2]}));
  EXPECT_NEAR(dsp::ReadControl(reported, kSubAmp[2]), 0.5f, 0.01f);
}

TEST_F(EnvelopeControlTest, TheAttackBandSpansItsWholeRange) {
  const auto* attack = dsp::DescriptorFor(kSubAmp[0]);
  const juce::Point<float> a = Pixel(0);
  const auto& area = control.graphArea;
  // Dragging A to the graph's left edge must reach the attack minimum.
  control_test::DragFromTo(control, a, {area.getX(), a.y});
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, kSubAmp[0]), attack->minimum);
  // Starts again from the new A pixel; at 27% of the width attack already reads its maximum, so
  // its band ends at or before that point.
  control_test::DragFromTo(control, Pixel(0), {area.getX() + 0.27f * area.getWidth(), a.y});
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, kSubAmp[0]), attack->maximum);
}

TEST_F(EnvelopeControlTest, APressHalfWayBetweenTwoPointsPicksTheEarlier) {
  // D and S share their height, so a press on that line half-way between them is exactly as far
  // from both. Pick a decay whose pixel leaves that middle representable as it stands.
  dsp::Patch patch = control.patch;
  bool found = false;
  juce::Point<float> middle;
  // Steps decay by 0.01 until the midpoint's x survives the round trip through float exactly and D
  // and S share the same y.
  for (int i = 0; i < 100 && !found; ++i) {
    dsp::WriteControl(patch, kSubAmp[1], 0.05f + 0.01f * static_cast<float>(i));
    control.SetPatch(patch);
    const juce::Point<float> d = Pixel(1);
    const juce::Point<float> s = Pixel(2);
    const double exact = (static_cast<double>(d.x) + static_cast<double>(s.x)) / 2.0;
    middle = {static_cast<float>(exact), d.y};
    found = static_cast<double>(middle.x) == exact && d.y == s.y;
  }
  ASSERT_TRUE(found);
  // A right press selects a point without dragging; on an exact tie the earlier point, D, wins.
  control_test::Press(control, middle, kRight);
  EXPECT_EQ(control.dragPoint, 1);
  // Half a pixel closer to S tips the choice to S.
  control_test::Press(control, middle.translated(0.5f, 0.0f), kRight);
  EXPECT_EQ(control.dragPoint, 2);
}

TEST_F(EnvelopeControlTest, APressJustOutsideTheGraphStillPicksAPoint) {
  const auto& area = control.graphArea;
  // 7 pixels outside the graph still grabs a point and reports once; 9 pixels outside grabs
  // nothing. The reach therefore ends between 7 and 9 pixels.
  control_test::Press(control, {area.getX() - 7.0f, area.getCentreY()});
  EXPECT_TRUE(control.dragging);
  EXPECT_EQ(changes, 1);
  control_test::Release(control, {}, {});
  control_test::Press(control, {area.getX() - 9.0f, area.getCentreY()});
  EXPECT_FALSE(control.dragging);
  EXPECT_EQ(changes, 1);
}

TEST_F(EnvelopeControlTest, ARightClickNearRAsksForTheReleaseOptions) {
  dsp::ControlId asked = dsp::kNoControl;
  juce::Component* field = nullptr;
  control.onControlMenu = [&](dsp::ControlId id, juce::Component* c) {
    asked = id;
    field = c;
  };
  const dsp::Patch before = control.patch;
  // A right press a few pixels from R asks for the release control's menu and passes the release
  // field as the anchor.
  control_test::Press(control, Pixel(3).translated(-3.0f, -2.0f), kRight);
  EXPECT_EQ(asked, kSubAmp[3]);
  EXPECT_EQ(field, control.values[3].get());
  // A control-click on A asks for attack. Neither press reports, drags or edits the patch.
  control_test::Press(control, Pixel(0), kControlClick);
  EXPECT_EQ(asked, kSubAmp[0]);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(control.dragging);
  EXPECT_TRUE(control.patch == before);
}

TEST_F(EnvelopeControlTest, ADisabledReleaseStageReadsReleaseOff) {
  dsp::Patch patch = control.patch;
  // Resolves the release flags first so that the toggle below acts on a prepared patch.
  dsp::ResolveReleaseStages(patch);
  patch.release_enabled[1] = false;  // the subtractive amp envelope's
  control.SetPatch(patch);
  // With the release stage off, both the caption and the tooltip switch to their release-off text;
  // switching it back on restores both.
  EXPECT_EQ(control.values[3]->caption, kReleaseOffCaption);
  EXPECT_EQ(control.values[3]->getTooltip(), kReleaseOffTooltip);
  patch.release_enabled[1] = true;
  control.SetPatch(patch);
  EXPECT_EQ(control.values[3]->caption, kReleaseCaption);
  EXPECT_EQ(control.values[3]->getTooltip(), kReleaseOnTooltip);
}

TEST_F(EnvelopeControlTest, AnOperatorEnvelopeKeepsItsReleaseCaption) {
  EnvelopeControl op(kOperator);
  dsp::Patch patch;
  dsp::ResolveReleaseStages(patch);
  // Every release flag is off, yet the operator envelope keeps the normal caption.
  patch.release_enabled.fill(false);
  op.SetPatch(patch);
  EXPECT_EQ(op.values[3]->caption, kReleaseCaption);
}

TEST_F(EnvelopeControlTest, APatchPushedDuringADragDoesNotTakeTheHandleAway) {
  const juce::Point<float> d = Pixel(1);
  control_test::Press(control, d);
  ASSERT_EQ(changes, 1);
  // The owner echoes an older patch back while the musician is still dragging.
  dsp::Patch stale = control.patch;
  dsp::WriteControl(stale, kSubAmp[2], 0.1f);
  // The stale patch must not report, end the drag or change which handle is held.
  control.SetPatch(stale);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(control.dragging);
  EXPECT_EQ(control.dragPoint, 1);
  const juce::Point<float> to = d.translated(0.0f, -20.0f);
  control_test::Drag(control, d, to);
  EXPECT_EQ(changes, 2);
  // Sustain follows the pointer's height (1 minus its relative y), not the stale 0.1.
  EXPECT_NEAR(dsp::ReadControl(reported, kSubAmp[2]),
              dsp::ControlFromNormalized(kSubAmp[2], 1.0f - control.Relative(to).y), 1e-6f);
}

TEST_F(EnvelopeControlTest, TheFieldsFollowADrag) {
  control_test::DragFromTo(control, Pixel(3), Pixel(3).translated(-20.0f, 0.0f));
  // The release field shows the same value the drag reported.
  EXPECT_FLOAT_EQ(static_cast<float>(control.values[3]->getValue()),
                  dsp::ReadControl(reported, kSubAmp[3]));
}

TEST_F(EnvelopeControlTest, TheGateOffLabelStaysClearOfTheSustainHandle) {
  struct Case {
    float sustain;
    int width;
    bool beside;  // the handle rises into the label's row
  };
  // Each case gives a sustain, a width, and whether the handle rises into the label's row; full
  // sustain is tried from narrow to very wide.
  const Case cases[] = {{0.5f, 360, false}, {0.0f, 360, false}, {1.0f, 360, true},
                        {0.97f, 360, true}, {1.0f, 190, true},  {1.0f, 1400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sustain << " at " << c.width);
    dsp::Patch patch = control.patch;
    dsp::WriteControl(patch, kSubAmp[2], c.sustain);
    control.SetPatch(patch);
    control.setSize(c.width, 220);
    const auto label = control.GateOffLabel();
    const juce::Point<float> handle = Pixel(2);
    // Grips reach at most 8 pixels around their point.
    const auto grip = juce::Rectangle<float>(16.0f, 16.0f).withCentre(handle);
    // The label must never overlap the S grip, and it must stay 56 wide, in the header caption row
    // and inside the widget.
    EXPECT_FALSE(label.area.intersects(grip));
    EXPECT_FLOAT_EQ(label.area.getWidth(), 56.0f);
    EXPECT_FLOAT_EQ(label.area.getY(), static_cast<float>(control.headerCaptionArea.getY()));
    EXPECT_GE(label.area.getX(), 0.0f);
    EXPECT_LE(label.area.getRight(), static_cast<float>(control.getWidth()));
    if (c.beside) {
      EXPECT_NE(label.justification, juce::Justification(juce::Justification::centred));
    } else {
      EXPECT_EQ(label.justification, juce::Justification(juce::Justification::centred));
      // When the handle stays below the label row, the label is centred exactly over the handle.
      EXPECT_FLOAT_EQ(label.area.getCentreX(), handle.x);
    }
  }
}

TEST(EnvelopePoints, ASourceIndexPastTheTablesReadsTheWavetableSource) {
  juce::ScopedJuceInitialiser_GUI juce;
  dsp::Patch patch;
  dsp::WriteControl(patch, dsp::ControlId{208}, 0.3f);   // wavetable amp attack
  dsp::WriteControl(patch, dsp::ControlId{210}, 0.25f);  // its sustain
  const auto wavetable = performance::EnvelopePoints(patch, 4, false);
  // Any source index past the known envelopes, including 1000, reads the same points as source 4.
  for (const std::size_t source : {5u, 6u, 1000u}) {
    SCOPED_TRACE(source);
    const auto points = performance::EnvelopePoints(patch, source, false);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(points[i], wavetable[i]);
  }
  // Points are drawn downwards, so a sustain of 0.25 sits at y = 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(wavetable[2].y, 0.75f);
}

TEST(EnvelopePoints, TheControlDrawsTheSamePointsAsTheSharedHelper) {
  juce::ScopedJuceInitialiser_GUI juce;
  paint_probe::ScopedThemeChanges themes;
  dsp::Patch patch;
  dsp::WriteControl(patch, dsp::ControlId{102}, 0.2f);  // FM filter envelope attack
  dsp::WriteControl(patch, dsp::ControlId{104}, 0.6f);  // its sustain
  EnvelopeControl filter(
      {dsp::ControlId{102}, dsp::ControlId{103}, dsp::ControlId{104}, dsp::ControlId{105}});
  filter.SetPatch(patch);
  const auto expected = performance::EnvelopePoints(patch, 1, true);
  const auto shown = filter.Points();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(shown[i], expected[i]);
  // A sustain of 0.6 is drawn at 1 - 0.6 = 0.4.
  EXPECT_NEAR(shown[2].y, 0.4f, 1e-6f);
}

TEST(EnvelopeDrag, EachHandleWritesItsStagesOfTheChosenEnvelope) {
  struct Case {
    std::size_t source;
    bool filter;
    int handle;
    std::vector<int> written;
  };
  // Each case lists a source, the filter flag, a handle and the control ids expected to change.
  // The decay handle writes two ids, and an unknown handle, an unknown source or a source past the
  // range writes none.
  const std::vector<Case> cases = {
      {0, false, 0, {85}}, {0, false, 1, {86, 87}}, {1, false, 2, {98}}, {2, false, 3, {110}},
      {4, true, 0, {214}}, {0, true, 1, {92, 93}},  {1, true, 3, {105}}, {0, false, 4, {}},
      {0, true, -1, {}},   {3, false, 0, {}},       {7, true, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << (c.filter ? " filter " : " amp ") << c.handle);
    const dsp::Patch before = control_test::SanitizedPatch();
    dsp::Patch patch = before;
    // Every case drags its handle to the same point, (0.9, 0.25).
    performance::DragEnvelope(patch, c.source, c.filter, c.handle, {0.9f, 0.25f});
    std::vector<int> changed;
    // Compares every control in the patch, so a stray write to any other id also fails the case.
    for (int id = 0; id < dsp::kControlCount; ++id)
      if (dsp::ReadControl(patch, static_cast<dsp::ControlId>(id)) !=
          dsp::ReadControl(before, static_cast<dsp::ControlId>(id)))
        changed.push_back(id);
    EXPECT_EQ(changed, c.written);
  }
}

TEST(EnvelopeDrag, PositionsMapOntoTheStageBands) {
  dsp::Patch patch = control_test::SanitizedPatch();
  const auto position = [&patch](int id) {
    return dsp::ControlToNormalized(static_cast<dsp::ControlId>(id),
                                    dsp::ReadControl(patch, static_cast<dsp::ControlId>(id)));
  };
  // The attack handle at x 0.15 puts attack at the middle of its range.
  performance::DragEnvelope(patch, 0, false, 0, {0.15f, 0.0f});
  EXPECT_NEAR(position(85), 0.5f, 1e-4f);
  // The decay handle at (0.41, 0.3) sets decay to its midpoint and sustain to 1 - 0.3 = 0.7.
  performance::DragEnvelope(patch, 0, false, 1, {0.41f, 0.3f});
  EXPECT_NEAR(position(86), 0.5f, 1e-4f);
  EXPECT_NEAR(position(87), 0.7f, 1e-4f);
  // Release clamps: an x far past the graph gives 1, and an x before its band gives 0.
  performance::DragEnvelope(patch, 0, false, 3, {2.0f, 0.0f});
  EXPECT_NEAR(position(88), 1.0f, 1e-6f);
  performance::DragEnvelope(patch, 0, false, 3, {0.1f, 0.0f});
  EXPECT_NEAR(position(88), 0.0f, 1e-6f);
  // The schematic and its inverse agree: a point dragged onto itself stays put.
  const auto points = performance::EnvelopePoints(patch, 0, false);
  dsp::Patch again = patch;
  // Dragging D onto its own schematic point must leave decay unchanged, which shows that
  // EnvelopePoints and DragEnvelope invert each other.
  performance::DragEnvelope(again, 0, false, 1, {points[1].x, points[1].y});
  EXPECT_NEAR(
      position(86),
      dsp::ControlToNormalized(dsp::ControlId{86}, dsp::ReadControl(again, dsp::ControlId{86})),
      1e-4f);
}

}  // namespace
}  // namespace vantorel::desktop
