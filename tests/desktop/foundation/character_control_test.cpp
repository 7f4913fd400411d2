/*
 * CharacterControl is driven only through its public members. SetPatch pushes a patch in, SketchAt
 * samples the drawn wave, and synthetic presses and drags on graphArea move the handle. Each edit
 * comes back through onChange. The fixture sizes the control, starts it from a sanitised default
 * patch and records every report, so each test can count reports and compare the last one with the
 * patch it began from.
 */
#include "desktop/foundation/character_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop {
namespace {

using control_test::ComponentTest;
using control_test::kRight;
using control_test::OnlyChanged;

class CharacterControlTest : public ComponentTest {
 protected:
  void SetUp() override {
    control.setSize(300, 200);
    control.SetPatch(control_test::SanitizedPatch());
    // Counts each report and keeps the last patch; tests compare `changes` with the number of
    // edits a gesture is expected to make.
    control.onChange = [this](const dsp::Patch& p) {
      ++changes;
      reported = p;
    };
  }
  // Writes the three graph controls into a fresh sanitised patch, so each call starts from the
  // defaults rather than from what the previous Show left.
  void Show(float tone, float warmth, float drive) {
    dsp::Patch patch = control_test::SanitizedPatch();
    dsp::WriteControl(patch, CharacterControl::kTone, tone);
    dsp::WriteControl(patch, CharacterControl::kWarmth, warmth);
    dsp::WriteControl(patch, CharacterControl::kDrive, drive);
    control.SetPatch(patch);
  }
  CharacterControl control;
  int changes = 0;
  dsp::Patch reported;
};

TEST_F(CharacterControlTest, AtRestTheSketchIsTwoCyclesReachingItsFullHeight) {
  Show(-1.0f, 0.0f, 0.0f);
  EXPECT_NEAR(control.SketchAt(0.125f), 1.0f, 1e-6f);  // the first crest
  EXPECT_NEAR(control.SketchAt(0.375f), -1.0f, 1e-6f);
  EXPECT_NEAR(control.SketchAt(0.625f), 1.0f, 1e-5f);  // the second cycle
  // At x = 0.0625, two cycles put the phase at 4π·0.0625 = π/4. Dividing tanh of the sine by
  // tanh(1) is what brings the crests at 0.125 and 0.625 to exactly 1.
  EXPECT_NEAR(control.SketchAt(0.0625f), std::tanh(std::sin(0.25f * 3.14159265f)) / std::tanh(1.0f),
              1e-5f);
}

TEST_F(CharacterControlTest, DriveSquaresTheWaveOffWithoutRaisingItsPeaks) {
  Show(-1.0f, 0.0f, 0.0f);
  // Sampled on the rise before the crest, where a harder drive lifts the wave; the crest itself
  // must stay at 1.
  const float soft = control.SketchAt(0.03f);
  Show(-1.0f, 0.0f, 1.0f);
  EXPECT_NEAR(control.SketchAt(0.125f), 1.0f, 1e-6f);
  EXPECT_GT(control.SketchAt(0.03f), soft + 0.1f);
}

TEST_F(CharacterControlTest, TheCornersSetToneAndWarmthToTheirEnds) {
  const dsp::Patch before = control.patch;
  const auto& area = control.graphArea;
  // The targets lie 4 pixels beyond the graph's corners, so tone and warmth must stop at their
  // range ends rather than run past them.
  control_test::DragFromTo(control, area.getCentre(), area.getTopRight().translated(4.0f, -4.0f));
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, CharacterControl::kTone), 1.0f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, CharacterControl::kWarmth), 1.0f);
  EXPECT_TRUE(OnlyChanged(before, reported, {CharacterControl::kTone, CharacterControl::kWarmth}));
  control_test::DragFromTo(control, area.getCentre(), area.getBottomLeft().translated(-4.0f, 4.0f));
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, CharacterControl::kTone), -1.0f);
  // The bottom-left end is tone -1 but warmth 0: warmth's range starts at 0, while tone's is
  // symmetric.
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, CharacterControl::kWarmth), 0.0f);
  // Two gestures, two reports each; drive, which the graph does not reach, stays as it was.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(dsp::ReadControl(reported, CharacterControl::kDrive),
            dsp::ReadControl(before, CharacterControl::kDrive));
}

TEST_F(CharacterControlTest, ARightClickAsksForTheToneOptionsWherever) {
  dsp::ControlId asked = dsp::kNoControl;
  juce::Component* field = nullptr;
  control.onControlMenu = [&](dsp::ControlId id, juce::Component* c) {
    asked = id;
    field = c;
  };
  // Pressed near the bottom-right corner, away from the centre, to show that a right click asks
  // for the tone options wherever it lands and edits nothing.
  control_test::Press(control, control.graphArea.getBottomRight().translated(-3.0f, -3.0f), kRight);
  EXPECT_EQ(asked, CharacterControl::kTone);
  EXPECT_EQ(field, control.values[0].get());
  EXPECT_EQ(changes, 0);
}

TEST_F(CharacterControlTest, TheDriveFieldIsTheOnlyWayToTheDrive) {
  ASSERT_EQ(control.values.size(), 3u);
  EXPECT_EQ(control.values[2]->controlId, CharacterControl::kDrive);
  // A synchronous notification makes the field report within this call.
  control.values[2]->setValue(0.8, juce::sendNotificationSync);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, CharacterControl::kDrive), 0.8f);
}

TEST_F(CharacterControlTest, APatchPushedDuringADragDoesNotMoveTheHandleAway) {
  const auto& area = control.graphArea;
  const juce::Point<float> from = area.getCentre();
  control_test::Press(control, from);
  dsp::Patch stale = control.patch;
  dsp::WriteControl(stale, CharacterControl::kTone, -0.9f);
  // Pushed while the button is held down. The next drag must still place the handle at the
  // pointer, not where the pushed tone would put it.
  control.SetPatch(stale);
  const juce::Point<float> to = from.translated(20.0f, 10.0f);
  control_test::Drag(control, from, to);
  EXPECT_EQ(changes, 2);
  EXPECT_NEAR(control.HandlePoint().x, to.x, 1e-3f);
  EXPECT_NEAR(control.HandlePoint().y, to.y, 1e-3f);
}

}  // namespace
}  // namespace vantorel::desktop
