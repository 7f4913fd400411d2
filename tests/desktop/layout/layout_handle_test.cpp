/*
 * Drives a LayoutHandle with a simulated drag and paints it into an image. The checks cover: one
 * begin and one end callback; one onDrag with the offset from the press point, (30 - 4, -6 - 4) =
 * (26, -10); the corner-resize cursor; and a grip drawn near the bottom-right corner.
 */
#include "desktop/layout/layout_handle.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"

namespace vantorel::desktop {
namespace {

TEST(LayoutHandle, ReportsTheDragOffsetAndPaintsItsGripInTheCorner) {
  juce::ScopedJuceInitialiser_GUI juce;
  LayoutHandle handle;
  handle.setSize(16, 16);
  std::vector<juce::Point<int>> offsets;
  int begins = 0;
  int ends = 0;
  handle.onBegin = [&begins] { ++begins; };
  handle.onDrag = [&offsets](juce::Point<int> offset) { offsets.push_back(offset); };
  handle.onEnd = [&ends] { ++ends; };
  control_test::DragFromTo(handle, {4.0f, 4.0f}, {30.0f, -6.0f});
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  ASSERT_EQ(offsets.size(), 1u);
  EXPECT_EQ(offsets[0], juce::Point<int>(26, -10));
  EXPECT_EQ(handle.getMouseCursor(),
            juce::MouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor));

  juce::Image image(juce::Image::ARGB, 16, 16, true);
  {
    juce::Graphics g(image);
    handle.paint(g);
  }
  // The grip lines cross the corner's diagonal; the opposite corner stays clear.
  EXPECT_GT(image.getPixelAt(12, 12).getAlpha(), 0);
  EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
  const juce::Colour grip = image.getPixelAt(12, 12);
  // The painted grip must be bluer than it is red.
  EXPECT_GT(grip.getBlue(), grip.getRed());
}

}  // namespace
}  // namespace vantorel::desktop
