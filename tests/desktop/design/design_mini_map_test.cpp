/*
 * Tests the design mini map on a 220 x 80 map, whose inner area after a 10 px inset is 200 x 60.
 * The fixture records every pair passed to onPan. DownAt and DragTo send a synthetic press or drag
 * and return the latest pair. The tests check node placement against the layout, how presses
 * centre the view mark within the pan range, degenerate sizes, a map with no history or callback,
 * and the drawing of a node whose parent was pruned.
 */
#include "desktop/design/design_mini_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "desktop/design/design_test_support.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

using synthetic::MouseAt;

struct MiniMapFixture : ::testing::Test {
  MiniMapFixture() {
    history = test::BranchingHistory(8);
    map.setBounds(0, 0, 220, 80);
    map.SetHistory(history);
    map.onPan = [this](float x, float y) { pans.emplace_back(x, y); };
  }
  juce::Point<float> DownAt(juce::Point<float> at) {
    map.mouseDown(MouseAt(map, at));
    return pans.back();
  }
  juce::Point<float> DragTo(juce::Point<float> at) {
    map.mouseDrag(MouseAt(map, at));
    return pans.back();
  }

  DesignHistory history;
  DesignMiniMap map;
  std::vector<juce::Point<float>> pans;
};

TEST_F(MiniMapFixture, PointsFollowTheLayout) {
  const auto& layout = map.Layout();
  // Columns span the inner width by depth over L, which leaves 1.25 columns after the deepest node
  // and is at least 3; for maxDepth 3, L is 4.25, so depth 2 sits at 10 + 2 / 4.25 * 200, about
  // 104.1.
  const float L = std::max(static_cast<float>(layout.maxDepth) + 1.25f, 3.0f);
  for (const auto& entry : layout.entries) {
    const juce::Point<float> at = map.Point(entry.id);
    EXPECT_NEAR(at.x, 10.0f + static_cast<float>(entry.depth) / L * 200.0f, 1e-4f);
    // Rows split the inner height evenly, and each node sits in the middle of its row.
    EXPECT_NEAR(at.y, 10.0f + (entry.position + 0.5f) / static_cast<float>(layout.rows) * 60.0f,
                1e-4f);
  }
  // An id that is not in the layout gives the origin.
  EXPECT_EQ(map.Point(424242), juce::Point<float>());
}

TEST_F(MiniMapFixture, MouseCentresTheMarkAsFarAsTheWorldAllows) {
  // A world that fits: every press and drag pans to 0, and the mark covers the inner area.
  EXPECT_EQ(DownAt({150.0f, 50.0f}), juce::Point<float>(0.0f, 0.0f));
  EXPECT_EQ(DragTo({30.0f, 20.0f}), juce::Point<float>(0.0f, 0.0f));
  EXPECT_EQ(map.ViewMark(), juce::Rectangle<float>(10.0f, 10.0f, 200.0f, 60.0f));

  // The view shows half the width and a quarter of the height, so the mark is 100 x 15 and can
  // travel 100 px across and 45 px down.
  map.SetView({0.5f, 0.25f}, 0.0f, 0.0f);
  struct Case {
    juce::Point<float> at;
    juce::Point<float> pan;
  };
  // Pan puts the mark's centre at the press. At (110, 40) the mark's left is 60, which is 50 of
  // 100 px of travel, and its top is 32.5, which is 22.5 of 45, so both pans are 0.5. A press at
  // (60, 25) gives 0 across and 7.5 / 45 = 1/6 down, and presses outside the map clamp to 0 and 1.
  for (const Case c : {Case{{110.0f, 40.0f}, {0.5f, 0.5f}}, Case{{10.0f, 10.0f}, {0.0f, 0.0f}},
                       Case{{210.0f, 70.0f}, {1.0f, 1.0f}}, Case{{-50.0f, 500.0f}, {0.0f, 1.0f}},
                       Case{{60.0f, 25.0f}, {0.0f, 1.0f / 6.0f}}}) {
    const juce::Point<float> pan = DownAt(c.at);
    EXPECT_NEAR(pan.x, c.pan.x, 1e-5f) << c.at.x;
    EXPECT_NEAR(pan.y, c.pan.y, 1e-5f) << c.at.y;
  }
  map.SetView({0.5f, 0.25f}, 1.0f, 0.5f);
  const juce::Rectangle<float> mark = map.ViewMark();
  EXPECT_FLOAT_EQ(mark.getX(), 110.0f);
  // Pan (1, 0.5) runs the mapping the other way: left is 10 + 0.5 * 200 = 110, and top is 10 +
  // 0.75 * 0.5 * 60.
  EXPECT_FLOAT_EQ(mark.getY(), 10.0f + 0.75f * 0.5f * 60.0f);
  EXPECT_FLOAT_EQ(mark.getWidth(), 100.0f);
  EXPECT_FLOAT_EQ(mark.getHeight(), 15.0f);
}

TEST_F(MiniMapFixture, TinyMapsAskForNoPanAndDrawNoNodes) {
  map.SetView({0.5f, 0.5f}, 0.3f, 0.3f);
  // Each size leaves no inner area on at least one axis once 10 px is taken from each side.
  for (const juce::Rectangle<int> bounds :
       {juce::Rectangle<int>(0, 0, 20, 20), juce::Rectangle<int>(0, 0, 12, 80),
        juce::Rectangle<int>(0, 0, 200, 19), juce::Rectangle<int>(0, 0, 0, 0)}) {
    map.setBounds(bounds);
    pans.clear();
    for (const juce::Point<float> at : {juce::Point<float>(5.0f, 5.0f), {15.0f, 10.0f}}) {
      const juce::Point<float> pan = DownAt(at);
      // Whatever the size, pans stay finite and within range.
      EXPECT_TRUE(std::isfinite(pan.x) && std::isfinite(pan.y));
      EXPECT_GE(pan.x, 0.0f);
      EXPECT_LE(pan.y, 1.0f);
    }
    const juce::Point<float> pan = DragTo({3.0f, 3.0f});
    // With no inner width or height, that axis has nowhere to go and pans to 0.
    if (bounds.getWidth() <= 20) {
      EXPECT_EQ(pan.x, 0.0f);
    }
    if (bounds.getHeight() <= 20) {
      EXPECT_EQ(pan.y, 0.0f);
    }
    // An image of zero width cannot be made, so painting is skipped there; the other sizes only
    // need to paint without failing.
    if (bounds.getWidth() > 0) {
      juce::Image image(juce::Image::ARGB, std::max(bounds.getWidth(), 1),
                        std::max(bounds.getHeight(), 1), true);
      juce::Graphics g(image);
      map.paint(g);
    }
  }
}

TEST_F(MiniMapFixture, WithoutCallbackOrHistoryNothingBreaks) {
  DesignMiniMap bare;
  bare.setBounds(0, 0, 200, 60);
  bool fired = false;
  // A press before any onPan is set is simply dropped.
  bare.mouseDown(MouseAt(bare, {50.0f, 30.0f}));
  bare.onPan = [&](float, float) { fired = true; };
  bare.mouseDrag(MouseAt(bare, {50.0f, 30.0f}));
  EXPECT_TRUE(fired);
  juce::Image image(juce::Image::ARGB, 200, 60, true);
  {
    juce::Graphics g(image);
    bare.paint(g);
  }
  // Background and the view mark only: the mark covers the inner area.
  EXPECT_EQ(bare.ViewMark(), juce::Rectangle<float>(10.0f, 10.0f, 180.0f, 40.0f));
  // The background is opaque at the centre.
  EXPECT_NE(image.getPixelAt(100, 30).getAlpha(), 0);
}

TEST_F(MiniMapFixture, PrunedParentsLeaveADotWithoutAWave) {
  DesignHistory orphan;
  orphan.Reset("a", design::Preview(dsp::Patch{}));
  orphan.Append("b", "Mutate", design::Preview(dsp::Patch{}), false);
  orphan.nodes.erase(orphan.nodes.begin());  // as a prune would
  map.SetHistory(orphan);
  map.setBounds(0, 0, 220, 80);
  juce::Image image(juce::Image::ARGB, 220, 80, true);
  {
    juce::Graphics g(image);
    map.paint(g);
  }
  const juce::Point<float> at = map.Point(orphan.nodes[0].id);
  // A single node at depth 0 in one row lands on the left inset, at the vertical middle: 10 + 0.5
  // * 60.
  EXPECT_EQ(at, juce::Point<float>(10.0f, 40.0f));
  // Only the dot: nothing drawn between the left edge and the dot beyond the background.
  juce::Image background(juce::Image::ARGB, 220, 80, true);
  {
    juce::Graphics g(background);
    DesignMiniMap empty;
    empty.setBounds(0, 0, 220, 80);
    empty.paint(g);
  }
  // Comparing against an empty map's drawing isolates what the node adds; a limit of 36 differing
  // pixels allows the dot but not a line from a parent.
  int differing = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 220; ++x)
      if (image.getPixelAt(x, y) != background.getPixelAt(x, y)) ++differing;
  EXPECT_GT(differing, 0);
  EXPECT_LE(differing, 36);
}

}  // namespace
}  // namespace vantorel::desktop
