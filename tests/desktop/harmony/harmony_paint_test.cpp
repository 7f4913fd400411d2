/*
 * Checks that CachedLayer runs its draw callback again whenever the key or the size differs from
 * the previous paint, and skips it when both repeat. It also checks that the layer's pixels reach
 * the target and that Fold gives the same result for the same input.
 */
#include "desktop/harmony/harmony_paint.h"

#include <gtest/gtest.h>

namespace vantorel::desktop::harmony_paint {
namespace {

TEST(CachedLayer, RedrawsOnlyWhenItsKeyOrSizeChanges) {
  CachedLayer layer;
  int draws = 0;
  juce::Image target(juce::Image::ARGB, 300, 200, true);
  const auto paint = [&](int w, int h, std::uint64_t key, juce::Rectangle<int> opaque) {
    juce::Graphics g(target);
    layer.Paint(
        g, w, h, key,
        [&](juce::Graphics& l) {
          ++draws;
          l.fillAll(juce::Colours::red);
        },
        opaque);
  };
  paint(300, 200, 1, {10, 10, 280, 180});
  // The same size and key as the call above, so the cached layer is reused and draws stays at 1.
  paint(300, 200, 1, {10, 10, 280, 180});
  EXPECT_EQ(draws, 1);
  paint(300, 200, 2, {10, 10, 280, 180});
  EXPECT_EQ(draws, 2);
  // Only the width changes from the previous call (300 to 200), and that alone forces a redraw.
  paint(200, 200, 2, {10, 10, 180, 180});
  EXPECT_EQ(draws, 3);
  // Clearing the target first means the pixel checks below can only see what this last paint put
  // there.
  target.clear(target.getBounds());
  paint(200, 200, 2, {});
  EXPECT_EQ(draws, 4);
  // Both the copied interior and the blended border land on the target.
  EXPECT_EQ(target.getPixelAt(100, 100), juce::Colours::red);
  EXPECT_EQ(target.getPixelAt(0, 0), juce::Colours::red);
  // The layer is 200 wide, so x = 250 lies outside it and must stay transparent after the clear.
  EXPECT_EQ(target.getPixelAt(250, 100).getAlpha(), 0);  // outside the 200-wide layer
  EXPECT_EQ(Fold(kKeySeed, 1), Fold(kKeySeed, 1));
  EXPECT_NE(Fold(kKeySeed, 1), Fold(kKeySeed, 2));
}

}  // namespace
}  // namespace vantorel::desktop::harmony_paint
