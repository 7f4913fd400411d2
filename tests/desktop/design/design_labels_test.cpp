/*
 * Checks how node labels on the design canvas are placed and how their source names are shortened.
 * PlaceLabel is first driven with a table of node and canvas positions. It is then swept over a
 * grid to prove that the label plate never leaves the canvas or covers its node. FitSources and
 * AbbreviateSources are checked against string widths measured with the same font. The last test
 * paints a real DesignSoundCanvas at many pan positions and reads back its cached nodes, label
 * bounds and hit results.
 */
#include "desktop/design/design_labels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_sound_canvas.h"
#include "desktop/design/design_test_support.h"

namespace vantorel::desktop {
namespace {

// Labels must sit below this y; a placed label starts one pixel under it, at 24, which leaves room
// for the plate's one-pixel top border.
constexpr float kTopLimit = 23.0f;
constexpr float kWidth = 150.0f;
// Wide enough that no source text ever needs shortening.
constexpr float kFullWidth = 10000.0f;

TEST(DesignLabels, PlacementKeepsItsPlaceAndShiftsInAtEachEdge) {
  struct Case {
    const char* what;
    juce::Point<float> node;
    juce::Point<float> canvas;
    float left;
    float top;
  };
  // Expected values trace the usual placement: a node at (100, 150) gives left 113 and top 114,
  // which is 13 px right of the node and 36 px above it. A 150 px label in a 400 px canvas pins at
  // 244 on the right, 6 px from the edge, and at 6 on the left. At the top it stops at 24, and at
  // the bottom it rises to 266, 34 px above the 300 px edge. In the top-right corner it goes below
  // the node instead, to 52 for a node at y 40, unless the canvas is too short for that.
  const Case cases[] = {
      {"middle", {100.0f, 150.0f}, {400.0f, 300.0f}, 113.0f, 114.0f},
      {"fractional position rounds down", {100.7f, 150.9f}, {400.0f, 300.0f}, 113.0f, 114.0f},
      {"left of the canvas", {-20.0f, 150.0f}, {400.0f, 300.0f}, 6.0f, 114.0f},
      {"just inside the left pin", {-7.0f, 150.0f}, {400.0f, 300.0f}, 6.0f, 114.0f},
      {"right edge", {390.0f, 150.0f}, {400.0f, 300.0f}, 244.0f, 114.0f},
      {"canvas narrower than label + 13", {100.0f, 150.0f}, {162.0f, 300.0f}, 6.0f, 114.0f},
      {"top edge, beside the node", {100.0f, 40.0f}, {400.0f, 300.0f}, 113.0f, 24.0f},
      {"top edge, fractional position", {100.6f, 40.0f}, {400.0f, 300.0f}, 113.0f, 24.0f},
      {"at the ruler", {100.0f, 23.5f}, {400.0f, 300.0f}, 113.0f, 24.0f},
      {"just enough room above", {100.0f, 60.0f}, {400.0f, 300.0f}, 113.0f, 24.0f},
      {"top right corner goes below", {390.0f, 40.0f}, {400.0f, 300.0f}, 244.0f, 52.0f},
      {"top right, no room below", {390.0f, 40.0f}, {400.0f, 60.0f}, 244.0f, 24.0f},
      {"below the bottom", {100.0f, 320.0f}, {400.0f, 300.0f}, 113.0f, 266.0f},
      {"canvas too short: top wins", {100.0f, 30.0f}, {400.0f, 40.0f}, 113.0f, 24.0f},
  };
  for (const Case& c : cases) {
    const juce::Rectangle<float> label = design::PlaceLabel(c.node, kWidth, c.canvas, kTopLimit);
    EXPECT_EQ(label.getX(), c.left) << c.what;
    EXPECT_EQ(label.getY(), c.top) << c.what;
    EXPECT_EQ(label.getWidth(), kWidth) << c.what;
    // Placement moves the label only; its size is always the requested width and kLabelHeight.
    EXPECT_EQ(label.getHeight(), design::kLabelHeight) << c.what;
  }
}

TEST(DesignLabels, EveryPaintedNodesPlateStaysInsideAndOffTheDot) {
  const juce::Point<float> canvas(420.0f, 260.0f);
  for (float y = kTopLimit; y <= canvas.y; y += 3.5f) {
    for (float x = 8.0f; x <= canvas.x - 18.0f; x += 7.0f) {
      const juce::Rectangle<float> label = design::PlaceLabel({x, y}, kWidth, canvas, kTopLimit);
      // The plate is the label grown by 3 px on each side and 1 px above, with its own fixed
      // height, and it is the plate that must stay inside the canvas.
      const juce::Rectangle<float> plate(label.getX() - 3.0f, label.getY() - 1.0f,
                                         label.getWidth() + 6.0f, design::kLabelPlateHeight);
      EXPECT_GE(plate.getY(), kTopLimit) << x << "," << y;
      EXPECT_LE(plate.getBottom(), canvas.y) << x << "," << y;
      EXPECT_GE(plate.getX(), 0.0f) << x << "," << y;
      EXPECT_LE(plate.getRight(), canvas.x) << x << "," << y;
      // The node's own point must not fall under its plate, or the label would hide the dot.
      EXPECT_FALSE(plate.contains(x, y)) << x << "," << y;
    }
  }
}

TEST(DesignLabels, SourceNamesShortenOnlyWhenTheyDoNotFit) {
  struct Case {
    const char* sources;
    const char* shortened;
  };
  const Case cases[] = {
      {"", ""},
      {"FM", "FM"},
      {"Subtractive", "Sub"},
      {"Subtractive + Wavetable", "Sub + WT"},
      {"Subtractive + FM + Additive + Wavetable", "Sub + FM + Add + WT"},
      {"Noise + Additive", "Noise + Add"},
  };
  const juce::Font font = design::Font(11.0f, false);
  for (const Case& c : cases) {
    // Abbreviation alone shortens every known name and keeps unknown ones such as Noise, and the
    // empty string, as they are; with ample width FitSources returns the text unchanged.
    EXPECT_EQ(design::AbbreviateSources(c.sources), juce::String(c.shortened)) << c.sources;
    EXPECT_EQ(design::FitSources(c.sources, font, kFullWidth), juce::String(c.sources))
        << c.sources;
  }
  const char* all = "Subtractive + FM + Additive + Wavetable";
  // Widths come from the same font, so each threshold is exact: the full text fits at its own
  // width and fails one pixel narrower.
  const float full = font.getStringWidthFloat(all);
  EXPECT_EQ(design::FitSources(all, font, full), juce::String(all));
  EXPECT_EQ(design::FitSources(all, font, full - 1.0f), juce::String("Sub + FM + Add + WT"));
  const float spaced = font.getStringWidthFloat("Sub + FM + Add + WT");
  EXPECT_EQ(design::FitSources(all, font, spaced), juce::String("Sub + FM + Add + WT"));
  // Fitting tries three forms in order: full, spaced abbreviation, then abbreviation joined by a
  // bare plus. The last form is returned even when it still does not fit, as at 20 px.
  EXPECT_EQ(design::FitSources(all, font, spaced - 1.0f), juce::String("Sub+FM+Add+WT"));
  EXPECT_EQ(design::FitSources(all, font, 20.0f), juce::String("Sub+FM+Add+WT"));
  // The second argument replaces the spaced separator.
  EXPECT_EQ(design::AbbreviateSources("Noise + Additive", "+"), juce::String("Noise+Add"));
}

// A history whose every variation sounds all four sources.
DesignHistory FourSourceHistory(int variations) {
  // Every node shares the same four-source preview, so each label carries the longest source list.
  DesignHistory history;
  const DesignHistory::Preview preview = design::Preview(test::Hybrid(1.0f, 1.0f, 1.0f, 1.0f));
  history.Reset("root", preview);
  // Alternates the final Append flag between odd and even variations.
  for (int i = 1; i <= variations; ++i)
    history.Append(test::Numbered("s", i), "Randomize", preview, i % 2 == 0);
  return history;
}

TEST(DesignLabels, CanvasShiftsTopLabelsInAndShortensSourceNames) {
  const DesignHistory history = FourSourceHistory(9);
  ASSERT_EQ(history.nodes.front().preview.sources, "Subtractive + FM + Additive + Wavetable");
  DesignSoundCanvas canvas;
  canvas.setBounds(0, 0, 900, 260);
  canvas.SetHistory(history);
  const auto w = static_cast<float>(canvas.getWidth());
  const auto h = static_cast<float>(canvas.getHeight());
  const juce::Font font = design::Font(11.0f, false);
  int shifted = 0;
  int labelled = 0;
  // Scroll the rows past the top edge so that some nodes come to sit just under the ruler.
  for (float pan = 0.0f; pan <= 1.0f; pan += 0.05f) {
    // Zoom stays at 1 and horizontal pan at 0 while vertical pan steps from 0 to 1; each step
    // repaints, so the cached nodes and label rectangles reflect that view.
    canvas.SetView(1.0f, 0.0f, pan);
    juce::Image image(juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g(image);
    canvas.paint(g);
    for (const DesignSoundCanvas::CachedNode& node : canvas.CachedNodes()) {
      const juce::Point<float> at = node.position;
      // Only nodes inside the same area that the placement sweep covers are checked.
      if (at.x < 8.0f || at.x > w - 18.0f || at.y < 23.0f || at.y > h) continue;
      const juce::Rectangle<float> label = canvas.LabelBounds(node.id);
      ASSERT_FALSE(label.isEmpty());
      ++labelled;
      // These mirror the plate bounds: one pixel above the label must stay under the ruler, and
      // the label plus 34 px must fit in the canvas.
      EXPECT_GE(label.getY() - 1.0f, 23.0f) << pan;
      EXPECT_LE(label.getY() + 34.0f, h) << pan;
      // The usual spot is 36 px above the node's rounded-down y; a label lower than that has been
      // moved in from the top edge.
      if (std::floor(at.y) - 36.0f < label.getY()) {
        ++shifted;
        // The shifted label still answers a click.
        EXPECT_EQ(canvas.Hit({label.getRight() - 2.0f, label.getY() + 2.0f}), node.id) << pan;
      }
      // A cached node shows its full list only if it fits the label width, and otherwise shows the
      // spaced abbreviation.
      const bool fits = font.getStringWidthFloat(node.preview.sources) <= label.getWidth();
      EXPECT_EQ(node.sourcesText,
                fits ? juce::String(node.preview.sources) : juce::String("Sub + FM + Add + WT"));
    }
  }
  // Guards against a vacuous sweep: several nodes must be labelled and at least one must be
  // shifted.
  EXPECT_GT(labelled, 3);
  EXPECT_GT(shifted, 0);
  ASSERT_FALSE(canvas.CachedNodes().empty());
  // The four-source name is wider than the label, so the shortening branch was exercised.
  EXPECT_GT(font.getStringWidthFloat(history.nodes.front().preview.sources),
            canvas.LabelBounds(history.nodes.front().id).getWidth());
}

}  // namespace
}  // namespace vantorel::desktop
