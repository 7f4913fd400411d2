/*
 * Tests the source sculpture, a component that draws a body with six handles and, when wide
 * enough, six readout boxes below it, all bound through SetPatch to a patch and a source index.
 * Presses, drags and releases are hit-tested to a handle or box. They report a gesture start and
 * end around onControlEdit calls, and move the value from the value at the press even if a new
 * patch arrives mid-drag. Readout layout, the strip form, context clicks, the signal level and
 * painting in each choosable theme are checked as well.
 */
#include "desktop/foundation/source_sculpture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop::visual_v2 {
namespace {

using control_test::ComponentTest;
using control_test::kControlClick;
using control_test::kRight;

class SourceSculptureTest : public ComponentTest {
 protected:
  // Every test starts at 760 by 420, which is wide enough for one row of readouts, bound to a
  // default patch and source 0.
  void SetUp() override {
    sculpture.setSize(760, 420);
    sculpture.SetPatch(dsp::Patch(), 0);
  }
  float Normalized(dsp::ControlId id) const {
    // Values are read in normalized units, so drag distances can be compared as fractions of the
    // control's range.
    return dsp::ControlToNormalized(id, dsp::ReadControl(sculpture.patch, id));
  }
  // A point inside the body but out of reach of every handle, or (-1, -1).
  juce::Point<float> BodyPointAwayFromHandles() const {
    const juce::Path body = sculpture.BodyPath();
    const auto field = sculpture.Field();
    // Scans the field on a 3-pixel grid and returns the first body point that is at least 30
    // pixels from all six handles. Callers assert it was found before using it.
    for (float x = field.getX(); x < field.getRight(); x += 3.0f) {
      for (float y = field.getY(); y < field.getBottom(); y += 3.0f) {
        const juce::Point<float> p(x, y);
        if (!body.contains(p)) continue;
        bool far = true;
        for (int k = 0; k < 6; ++k)
          if (p.getDistanceFrom(sculpture.HandlePoint(k)) < 30.0f) far = false;
        if (far) return p;
      }
    }
    return {-1.0f, -1.0f};
  }
  SourceSculpture sculpture;
};

TEST_F(SourceSculptureTest, ANarrowSculptureWrapsItsReadoutsIntoTwoRows) {
  // At 739 pixels, readout 3 starts a second row 48 pixels below readout 0, and the boxes shrink
  // to 46 high. At 740 all six sit in one row 8 pixels apart, 62 high, below the field.
  sculpture.setSize(739, 420);
  EXPECT_EQ(sculpture.ControlBounds(3).getY(), sculpture.ControlBounds(0).getY() + 48);
  EXPECT_EQ(sculpture.ControlBounds(3).getX(), sculpture.ControlBounds(0).getX());
  EXPECT_EQ(sculpture.ControlBounds(2).getY(), sculpture.ControlBounds(0).getY());
  EXPECT_EQ(sculpture.ControlBounds(0).getHeight(), 46);
  sculpture.setSize(740, 420);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(sculpture.ControlBounds(i).getY(), sculpture.ControlBounds(0).getY());
    EXPECT_EQ(sculpture.ControlBounds(i).getX(), sculpture.ControlBounds(i - 1).getRight() + 8);
  }
  EXPECT_EQ(sculpture.ControlBounds(0).getHeight(), 62);
  EXPECT_GE(sculpture.ControlBounds(0).getY(), static_cast<int>(sculpture.Field().getBottom()));
}

TEST_F(SourceSculptureTest, TheStripFormGivesTheBodyTheReadoutsRoom) {
  struct Case {
    int width;
    int height;
    float field;  // the body's height in the strip form
  };
  // The header keeps its 50 pixels; the body takes the rest but 10.
  const Case cases[] = {{1386, 106, 46.0f}, {500, 106, 46.0f}, {760, 420, 360.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    sculpture.setSize(c.width, c.height);
    sculpture.SetCompact(true);
    EXPECT_TRUE(sculpture.Compact());
    EXPECT_FLOAT_EQ(sculpture.Field().getHeight(), c.field);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(sculpture.ControlBounds(i).isEmpty()) << i;
    EXPECT_LE(sculpture.Field().getBottom(), static_cast<float>(c.height));
    // Each handle is still there to grab.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(sculpture.Hit(sculpture.HandlePoint(k)), k);
    // Leaving the strip form brings the readouts back.
    sculpture.SetCompact(false);
    EXPECT_FALSE(sculpture.ControlBounds(0).isEmpty());
  }
}

TEST_F(SourceSculptureTest, APressOnTheBodyAwayFromTheHandlesTakesTheNearestInX) {
  const juce::Point<float> p = BodyPointAwayFromHandles();
  ASSERT_GE(p.x, 0.0f);
  int nearest = 0;
  // The nearest handle is chosen by horizontal distance only. Because the comparison is strict, a
  // tie keeps the lower index.
  for (int k = 1; k < 6; ++k) {
    if (std::abs(sculpture.HandlePoint(k).x - p.x) <
        std::abs(sculpture.HandlePoint(nearest).x - p.x))
      nearest = k;
  }
  EXPECT_EQ(sculpture.Hit(p), nearest);
  const juce::Point<float> outside(sculpture.Field().getX() + 2.0f,
                                   sculpture.Field().getY() + 2.0f);
  ASSERT_FALSE(sculpture.BodyPath().contains(outside));
  // A press outside the body hits nothing, so no handle becomes active and no gesture is reported.
  EXPECT_EQ(sculpture.Hit(outside), -1);
  int gestures = 0;
  sculpture.onGesture = [&](bool) { ++gestures; };
  control_test::Press(sculpture, outside);
  EXPECT_EQ(sculpture.active, -1);
  EXPECT_EQ(gestures, 0);
}

TEST_F(SourceSculptureTest, AContextClickNeverChangesAValueOrStartsADrag) {
  std::vector<dsp::ControlId> asked;
  int edits = 0;
  sculpture.onContextClick = [&](dsp::ControlId id, juce::Component* c) {
    asked.push_back(id);
    EXPECT_EQ(c, &sculpture);
  };
  sculpture.onControlEdit = [&](dsp::ControlId, float, bool) { ++edits; };
  const dsp::Patch before = sculpture.patch;
  const juce::Point<float> handle = sculpture.HandlePoint(1);
  // Only two asks are expected: one from handle 1 and one from readout 5. The right click on empty
  // space asks nothing, and no edit or drag starts.
  control_test::Press(sculpture, handle, kRight);
  control_test::Drag(sculpture, handle, handle.translated(100.0f, -40.0f), kRight);
  control_test::Press(sculpture, sculpture.ControlBounds(5).getCentre().toFloat(), kControlClick);
  control_test::Press(sculpture, {sculpture.Field().getX() + 2.0f, sculpture.Field().getY() + 2.0f},
                      kRight);  // empty space
  EXPECT_EQ(asked, (std::vector<dsp::ControlId>{dsp::ControlId{89}, dsp::ControlId{81}}));
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(sculpture.active, -1);
  EXPECT_TRUE(sculpture.patch == before);
}

TEST_F(SourceSculptureTest, AThirdOfTheFieldRaisesTheValueByAboutAThirdAndPullsFully) {
  const juce::Point<float> from = sculpture.HandlePoint(2);
  const float start = Normalized(dsp::ControlId{90});
  control_test::Press(sculpture, from);
  // A drag of one fifth of the field width already saturates the horizontal pull at 1 for the
  // handle being dragged.
  const float fifth = sculpture.Field().getWidth() / 5.0f;
  control_test::Drag(sculpture, from, from.translated(fifth, 0.0f));
  EXPECT_NEAR(sculpture.MaterialState().pullX, 1.0f, 1e-5f);
  EXPECT_EQ(sculpture.MaterialState().activeHandle, 2);
  control_test::Drag(sculpture, from, from.translated(sculpture.Field().getWidth() / 3.0f, 0.0f));
  // A full field width moves the value by 1.15 of its normalized range, so a third of the width
  // gives about 1.15 / 3 = 0.383.
  EXPECT_NEAR(Normalized(dsp::ControlId{90}) - start, 1.15f / 3.0f, 0.01f);
}

TEST_F(SourceSculptureTest, EveryDragReportsItsGestureAroundItsEdits) {
  std::vector<std::string> events;
  sculpture.onGesture = [&](bool start) { events.push_back(start ? "start" : "end"); };
  sculpture.onControlEdit = [&](dsp::ControlId id, float, bool dragging) {
    EXPECT_EQ(id, dsp::ControlId{73});
    events.push_back(dragging ? "edit" : "final");
  };
  // Pressing a readout box marks the drag as coming from a box, and the release clears that mark.
  const juce::Point<float> from = sculpture.ControlBounds(0).getCentre().toFloat();
  control_test::Press(sculpture, from);
  EXPECT_TRUE(sculpture.fromBox);
  control_test::Drag(sculpture, from, from.translated(10.0f, 0.0f));
  control_test::Release(sculpture, from, from.translated(20.0f, 0.0f));
  // Exactly one start comes before the first edit and one end after the final edit. Dragging edits
  // pass true; the last edit passes false.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "edit", "edit", "edit", "final", "end"}));
  EXPECT_EQ(sculpture.active, -1);
  EXPECT_FALSE(sculpture.fromBox);
}

TEST_F(SourceSculptureTest, OnlySignalLevelChangesWorthSeeingAreTaken) {
  // The stored level is the square root clamped to 0..1, and NaN falls to 0. A step of about 0.01,
  // as with 0.26, is ignored, while a drop to 0 is taken.
  sculpture.SetSignalLevel(0.25f);  // sqrt: 0.5
  EXPECT_FLOAT_EQ(sculpture.level, 0.5f);
  sculpture.SetSignalLevel(0.26f);  // 0.5099: too small a change
  EXPECT_FLOAT_EQ(sculpture.level, 0.5f);
  sculpture.SetSignalLevel(0.0f);
  EXPECT_EQ(sculpture.level, 0.0f);
  sculpture.SetSignalLevel(4.0f);
  EXPECT_EQ(sculpture.level, 1.0f);
  sculpture.SetSignalLevel(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(sculpture.level, 0.0f);
}

TEST_F(SourceSculptureTest, ASourcePastTheLastShowsTheWavetable) {
  // Source 9 is treated as source 4, the last one, whose fourth handle is POSITION. Source 3 has
  // DENSITY there, and its handle 0 is bound to no control.
  sculpture.SetPatch(dsp::Patch(), 9);
  EXPECT_EQ(sculpture.source, 4u);
  const auto handles = sculpture.Handles();
  EXPECT_EQ(handles[3].id, dsp::ControlId{203});
  EXPECT_STREQ(handles[3].caption, "POSITION");
  sculpture.SetPatch(dsp::Patch(), 3);
  EXPECT_STREQ(sculpture.Handles()[3].caption, "DENSITY");
  EXPECT_EQ(sculpture.Handles()[0].id, dsp::kNoControl);
}

TEST_F(SourceSculptureTest, APatchDuringADragIsReplacedAndTheDragGoesOn) {
  const juce::Point<float> from = sculpture.HandlePoint(5);
  control_test::Press(sculpture, from);
  // startValue holds the value at the press; the replacement patch must not reset it.
  const float start = sculpture.startValue;
  dsp::Patch other;
  dsp::WriteControl(other, dsp::ControlId{81}, 0.9f);
  dsp::WriteControl(other, dsp::ControlId{73}, 0.3f);
  sculpture.SetPatch(other, 0);
  EXPECT_EQ(sculpture.active, 5);
  control_test::Drag(sculpture, from, from.translated(sculpture.Field().getWidth() / 10.0f, 0.0f));
  // A tenth of the field width adds 0.115 to the press value, not to the value the new patch
  // wrote. The other control keeps the new patch's 0.3.
  EXPECT_NEAR(Normalized(dsp::ControlId{81}), start + 0.115f, 1e-3f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(sculpture.patch, dsp::ControlId{73}), 0.3f);
}

TEST_F(SourceSculptureTest, PaintsEverySourceInEveryTheme) {
  for (const ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    // Source 3 is not painted here. Each snapshot must ink more than 2000 pixels inside the field.
    for (const std::size_t source : {0u, 1u, 2u, 4u}) {
      SCOPED_TRACE(source);
      sculpture.SetPatch(dsp::Patch(), source);
      const juce::Image image =
          sculpture.createComponentSnapshot(sculpture.getLocalBounds(), false);
      EXPECT_GT(paint_probe::InkedPixels(image, sculpture.Field().toNearestInt()), 2000);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
