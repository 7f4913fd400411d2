#include "desktop/foundation/level_meter.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop::visual_v2 {
namespace {

using control_test::ComponentTest;

TEST(LevelMeterScale, IsLinearInDecibelsFromMinusSixtyToZero) {
  struct Case {
    float db;
    float position;
  };
  const Case cases[] = {{-90.0f, 0.0f}, {-60.0f, 0.0f}, {-30.0f, 0.5f},
                        {-6.0f, 0.9f},  {0.0f, 1.0f},   {6.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_FLOAT_EQ(LevelMeter::Normalized(c.db), c.position);
  }
}

class LevelMeterTest : public ComponentTest {
 protected:
  juce::Image Snapshot() { return meter.createComponentSnapshot(meter.getLocalBounds(), false); }
  // The first column from the left with any ink on the row.
  static int FirstInkedColumn(const juce::Image& image, int row) {
    for (int x = 0; x < image.getWidth(); ++x)
      if (image.getPixelAt(x, row).getAlpha() > 0) return x;
    return -1;
  }
  // Columns of the row covered by more than a faint edge.
  static int SolidColumns(const juce::Image& image, int row, int from, int to) {
    int count = 0;
    for (int x = from; x < to; ++x)
      if (image.getPixelAt(x, row).getAlpha() > 128) ++count;
    return count;
  }
  LevelMeter meter;
};

TEST_F(LevelMeterTest, AScaleAppearsFromSeventyOnePixelsAndMovesTheBarsLeft) {
  meter.SetLevels(-12.0f, -12.0f, -6.0f);
  meter.setSize(70, 200);
  const int narrowBars = FirstInkedColumn(Snapshot(), 190);
  EXPECT_EQ(paint_probe::InkedPixels(Snapshot(), {50, 0, 20, 200}), 0);
  meter.setSize(71, 200);
  const juce::Image wide = Snapshot();
  EXPECT_LT(FirstInkedColumn(wide, 190), narrowBars);
  EXPECT_GT(paint_probe::InkedPixels(wide, {43, 0, 28, 200}), 20);  // the scale's labels
}

TEST_F(LevelMeterTest, BarsNeverGrowWiderThanTwelvePixels) {
  meter.SetLevels(0.0f, 0.0f, 0.0f);
  meter.stereo = false;
  meter.setSize(60, 120);
  EXPECT_EQ(SolidColumns(Snapshot(), 60, 0, 60), 12);
  meter.stereo = true;
  meter.setSize(20, 120);  // 16 wide for two bars and their gap
  const juce::Image narrow = Snapshot();
  EXPECT_LE(SolidColumns(narrow, 60, 0, 10), 6);
  EXPECT_GE(SolidColumns(narrow, 60, 0, 10), 4);
  EXPECT_LE(SolidColumns(narrow, 60, 10, 20), 6);
}

TEST_F(LevelMeterTest, AQuietLevelIsDrawnWithoutTheAccent) {
  meter.stereo = false;
  meter.setSize(40, 1204);  // 1200 pixels of bar: 20 per decibel
  const auto blueness = [this] {
    const juce::Colour c = Snapshot().getPixelAt(20, 1201);
    return static_cast<int>(c.getBlue()) - static_cast<int>(c.getRed());
  };
  meter.SetLevels(-59.5f, -60.0f, -60.0f);
  const int quiet = blueness();
  meter.SetLevels(-59.0f, -60.0f, -60.0f);
  EXPECT_GT(blueness(), quiet + 60);
}

TEST_F(LevelMeterTest, ALevelAboveZeroFillsTheBarToTheTop) {
  meter.stereo = false;
  meter.setSize(40, 104);
  meter.SetLevels(3.0f, 3.0f, 3.0f);
  const juce::Image full = Snapshot();
  const juce::Colour top = full.getPixelAt(20, 4);
  EXPECT_GT(static_cast<int>(top.getBlue()) - static_cast<int>(top.getRed()), 60);
}

TEST_F(LevelMeterTest, ALowCaptionTakesTheWholeMeter) {
  meter.SetLevels(0.0f, 0.0f, 0.0f);
  meter.caption = " ";  // a caption without a visible glyph
  meter.setSize(100, 16);
  EXPECT_EQ(paint_probe::InkedPixels(Snapshot()), 0);
  meter.setSize(100, 40);
  EXPECT_GT(paint_probe::InkedPixels(Snapshot()), 0);
}

TEST_F(LevelMeterTest, TheCompactBarKeepsItsThicknessAndNeedsALength) {
  meter.horizontal = true;
  meter.SetLevels(-60.0f, -60.0f, -70.0f);
  meter.setSize(200, 10);  // 0.22 of 10 would be 2.2 pixels
  const juce::Image thin = Snapshot();
  int rows = 0;
  for (int y = 0; y < 10; ++y)
    if (thin.getPixelAt(100, y).getAlpha() > 0) ++rows;
  EXPECT_GE(rows, 4);
  meter.setSize(11, 20);  // 7 pixels long
  EXPECT_EQ(paint_probe::InkedPixels(Snapshot()), 0);
}

TEST_F(LevelMeterTest, ItShowsExactlyTheLastLevelsGiven) {
  meter.SetLevels(-6.0f, -20.0f, -3.0f);
  EXPECT_EQ(meter.left, -6.0f);
  EXPECT_EQ(meter.right, -20.0f);
  EXPECT_EQ(meter.peak, -3.0f);
  for (const ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    meter.setSize(80, 160);
    EXPECT_GT(paint_probe::InkedPixels(Snapshot()), 500);
  }
}

// The "0" label sits at the very top of the bars: centred on that height half of it would fall
// outside the meter.
TEST(LevelMeterScaleLabels, StayWholeInsideTheMeterAndApart) {
  const float levels[] = {0.0f, -12.0f, -24.0f, -48.0f};
  for (const float height : {60.0f, 120.0f, 240.0f, 600.0f}) {
    SCOPED_TRACE(height);
    const juce::Rectangle<float> area(0.0f, 0.0f, 80.0f, height);
    const float top = 2.0f;
    const float bottom = top + height - 4.0f;
    juce::Rectangle<float> previous;
    for (const float level : levels) {
      SCOPED_TRACE(level);
      const juce::Rectangle<float> box = LevelMeterScaleLabelBox(area, 28.0f, top, bottom, level);
      EXPECT_TRUE(area.contains(box));
      EXPECT_EQ(box.getHeight(), 12.0f);
      EXPECT_EQ(box.getX(), 52.0f);
      if (level != 0.0f) {
        // Away from the edge a label stays centred on its level.
        EXPECT_FLOAT_EQ(box.getCentreY(), bottom - (bottom - top) * LevelMeter::Normalized(level));
        if (height >= 120.0f) {
          EXPECT_FALSE(box.intersects(previous));
        }
      }
      previous = box;
    }
  }
}

TEST_F(LevelMeterTest, TheTopLabelIsNotCutByTheEdge) {
  meter.SetLevels(-60.0f, -60.0f, -60.0f);
  for (const ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    meter.setSize(100, 200);
    const juce::Image image = Snapshot();
    // The scale column holds only labels; its first inked row must lie below the top edge, or
    // the "0" was drawn partly outside.
    int firstRow = -1;
    for (int y = 0; y < 40 && firstRow < 0; ++y)
      if (paint_probe::InkedPixels(image, {72, y, 28, 1}) > 0) firstRow = y;
    EXPECT_GT(firstRow, 0);
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
