#include "desktop/design/design_sound_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/design/design_test_support.h"
#include "desktop/foundation/paint_probe.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/text_stamps.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

using synthetic::MouseAt;

constexpr dsp::ControlId kSubtractiveCutoff = static_cast<dsp::ControlId>(89);
constexpr dsp::ControlId kSubtractiveResonance = static_cast<dsp::ControlId>(90);

float Normalised(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

struct CanvasFixture : ::testing::Test {
  CanvasFixture() {
    history = test::BranchingHistory(5);
    dsp::WriteControlUnchecked(patch, kSubtractiveCutoff,
                               dsp::ControlFromNormalized(kSubtractiveCutoff, 0.5f));
    dsp::WriteControlUnchecked(patch, kSubtractiveResonance,
                               dsp::ControlFromNormalized(kSubtractiveResonance, 0.5f));
    canvas.setBounds(0, 0, 900, 500);
    canvas.SetPatch(patch, 0);
    canvas.SetHistory(history);
    canvas.onSelect = [this](std::uint64_t id) { selected.push_back(id); };
    canvas.onShape = [this](const dsp::Patch& p) { shaped = p; };
    canvas.onView = [this](float x, float y) { view = juce::Point<float>(x, y); };
    canvas.onMenu = [this](std::uint64_t id, juce::Component* c) {
      menu = id;
      menuComponent = c;
    };
  }

  void Paint() {
    juce::Image image(juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g(image);
    canvas.paint(g);
  }

  DesignHistory history;
  dsp::Patch patch;
  DesignSoundCanvas canvas;
  std::vector<std::uint64_t> selected;
  std::optional<dsp::Patch> shaped;
  std::optional<juce::Point<float>> view;
  std::optional<std::uint64_t> menu;
  juce::Component* menuComponent = nullptr;
};

TEST_F(CanvasFixture, IdentityAndStartingView) {
  EXPECT_EQ(canvas.getComponentID(), "design-sound-canvas");
  EXPECT_EQ(canvas.getTooltip(), kDesignCanvasTooltip);
  EXPECT_FALSE(canvas.getWantsKeyboardFocus());
  EXPECT_EQ(canvas.Zoom(), 1.0f);
  EXPECT_EQ(canvas.PanX(), 0.0f);
  EXPECT_EQ(canvas.Layout().entries.size(), history.nodes.size());
}

TEST_F(CanvasFixture, GeometryFollowsLayoutAndView) {
  const juce::Rectangle<float> graph = canvas.GraphBounds();
  EXPECT_EQ(graph, juce::Rectangle<float>(34.0f, 36.0f, 832.0f, 426.0f));
  const auto& layout = canvas.Layout();
  const float L = std::max(static_cast<float>(layout.maxDepth) + 1.25f, 3.0f);
  const float W = std::max(832.0f, L * 180.0f);
  const float H = std::max(426.0f, static_cast<float>(layout.rows) * 88.0f);
  EXPECT_EQ(canvas.WorldSize(), juce::Point<float>(W, H));
  for (const auto& entry : layout.entries) {
    const juce::Point<float> at = canvas.NodePosition(entry.id);
    EXPECT_NEAR(at.x, 34.0f + static_cast<float>(entry.depth) / L * W, 1e-3f);
    EXPECT_NEAR(at.y, 36.0f + H * (entry.position + 0.5f) / static_cast<float>(layout.rows), 1e-3f);
  }
  EXPECT_EQ(canvas.NodePosition(987654), juce::Point<float>());

  canvas.SetView(2.0f, 1.0f, 0.5f);
  const juce::Point<float> world = canvas.WorldSize();
  const auto& root = layout.entries.front();
  const juce::Point<float> at = canvas.NodePosition(root.id);
  EXPECT_NEAR(at.x, 34.0f - (world.x - 832.0f), 1e-3f);
  EXPECT_NEAR(canvas.VisibleFraction().x, 832.0f / world.x, 1e-6f);
}

TEST_F(CanvasFixture, FitZoomNeedsTheGraphAreaNotTheCanvas) {
  DesignHistory single;
  single.Reset("only", design::Preview(dsp::Patch{}));
  canvas.SetHistory(single);
  struct Case {
    int w, h;
    bool fitsAtOne;
  };
  for (const Case c : {Case{608, 162, true}, Case{800, 400, true}, Case{540, 162, false},
                       Case{608, 88, false}, Case{607, 161, false}}) {
    canvas.setSize(c.w, c.h);
    const float zoom = canvas.FitZoom();
    if (c.fitsAtOne) {
      EXPECT_EQ(zoom, 1.0f) << c.w << "x" << c.h;
    } else {
      EXPECT_LT(zoom, 1.0f) << c.w << "x" << c.h;
    }
    EXPECT_GE(zoom, 0.02f);
  }
  canvas.setSize(68, 200);
  EXPECT_EQ(canvas.FitZoom(), 0.02f);
}

TEST_F(CanvasFixture, HitFindsNearbyNodesAndLabels) {
  const std::uint64_t id = history.nodes[1].id;
  const juce::Point<float> at = canvas.NodePosition(id);
  EXPECT_EQ(canvas.Hit(at), id);
  EXPECT_EQ(canvas.Hit(at.translated(0.0f, 14.0f)), id);
  // 15 px below: outside the circle and below the label plate.
  EXPECT_NE(canvas.Hit(at.translated(0.0f, 15.0f)), id);
  const juce::Rectangle<float> label = canvas.LabelBounds(id);
  ASSERT_FALSE(label.isEmpty());
  EXPECT_EQ(canvas.Hit({label.getRight() - 2.0f, label.getY() + 2.0f}), id);
  EXPECT_EQ(canvas.Hit({at.x, 20.0f}), 0u);
}

TEST_F(CanvasFixture, LabelsShrinkToTheCurrentNodeWhenGenerationsCrowd) {
  EXPECT_GE(canvas.GenerationSpacing(), 105.0f);
  const std::uint64_t other = history.nodes[1].id;
  EXPECT_EQ(canvas.LabelBounds(other).getWidth(),
            std::min(std::floor(canvas.GenerationSpacing()) - 30.0f, 170.0f));
  canvas.SetView(0.3f, 0.0f, 0.0f);
  canvas.setSize(300, 500);
  ASSERT_LT(canvas.GenerationSpacing(), 105.0f);
  EXPECT_TRUE(canvas.LabelBounds(other).isEmpty());
  EXPECT_EQ(canvas.LabelBounds(history.current).getWidth(), 150.0f);
  // Left of the canvas the label is pinned at 6 px; at the right edge it stays inside.
  EXPECT_EQ(canvas.LabelBoundsAt(history.current, {-20.0f, 100.0f}).getX(), 6.0f);
  EXPECT_EQ(canvas.LabelBoundsAt(history.current, {290.0f, 100.0f}).getRight(), 294.0f);
  EXPECT_EQ(canvas.LabelBoundsAt(history.current, {290.0f, 100.0f}).getY(), 64.0f);
}

TEST_F(CanvasFixture, ClickSelectsAndDragShapesTheFilter) {
  const std::uint64_t id = history.nodes[2].id;
  const juce::Point<float> at = canvas.NodePosition(id);
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  canvas.mouseDown(MouseAt(canvas, at, left));
  ASSERT_EQ(selected, std::vector<std::uint64_t>{id});
  canvas.mouseDrag(MouseAt(canvas, at.translated(2.0f, 0.0f), left));
  EXPECT_FALSE(shaped.has_value());

  struct Case {
    juce::ModifierKeys mods;
    float dx, dy;
    float cutoff, resonance;
  };
  const juce::ModifierKeys alt(juce::ModifierKeys::leftButtonModifier |
                               juce::ModifierKeys::altModifier);
  for (const Case c : {Case{left, 90.0f, 0.0f, 0.6f, 0.5f}, Case{left, -180.0f, 50.0f, 0.3f, 0.4f},
                       Case{alt, 90.0f, 0.0f, 0.52f, 0.5f}}) {
    shaped.reset();
    canvas.mouseDown(MouseAt(canvas, at, c.mods));
    canvas.mouseDrag(MouseAt(canvas, at.translated(c.dx, c.dy), c.mods));
    ASSERT_TRUE(shaped.has_value());
    EXPECT_NEAR(Normalised(*shaped, kSubtractiveCutoff), c.cutoff, 0.003f) << c.dx;
    EXPECT_NEAR(Normalised(*shaped, kSubtractiveResonance), c.resonance, 0.003f) << c.dy;
    canvas.mouseUp(MouseAt(canvas, at.translated(c.dx, c.dy), {}));
  }

  // A narrow canvas still divides the horizontal movement by 200.
  canvas.setSize(100, 500);
  canvas.SetView(1.0f, 0.0f, 0.0f);
  const juce::Point<float> root = canvas.NodePosition(history.nodes[0].id);
  shaped.reset();
  canvas.mouseDown(MouseAt(canvas, root, left));
  canvas.mouseDrag(MouseAt(canvas, root.translated(20.0f, 0.0f), left));
  ASSERT_TRUE(shaped.has_value());
  EXPECT_NEAR(Normalised(*shaped, kSubtractiveCutoff), 0.6f, 0.003f);
}

TEST_F(CanvasFixture, EmptySpacePansMenusAndWheel) {
  canvas.SetView(2.0f, 0.0f, 0.0f);
  const juce::Point<float> world = canvas.WorldSize();
  const float range = world.x - canvas.GraphBounds().getWidth();
  ASSERT_GT(range, 100.0f);
  const juce::Point<float> empty{canvas.GraphBounds().getRight() - 5.0f, 460.0f};
  ASSERT_EQ(canvas.Hit(empty), 0u);
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  canvas.mouseDown(MouseAt(canvas, empty, left));
  canvas.mouseDrag(MouseAt(canvas, empty.translated(-50.0f, 0.0f), left));
  ASSERT_TRUE(view.has_value());
  EXPECT_NEAR(view->x, 50.0f / range, 1e-5f);
  EXPECT_TRUE(selected.empty());
  canvas.mouseUp(MouseAt(canvas, empty, {}));

  // A click on the ruler hits nothing and pans too.
  view.reset();
  const juce::Point<float> ruler{canvas.NodePosition(history.nodes[0].id).x, 10.0f};
  canvas.mouseDown(MouseAt(canvas, ruler, left));
  canvas.mouseDrag(MouseAt(canvas, ruler.translated(10000.0f, 0.0f), left));
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->x, 0.0f);
  EXPECT_TRUE(selected.empty());

  const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
  canvas.mouseDown(MouseAt(canvas, empty, right));
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(*menu, 0u);
  EXPECT_EQ(menuComponent, &canvas);
  const std::uint64_t node = history.nodes[1].id;
  canvas.mouseDown(MouseAt(canvas, canvas.NodePosition(node), right));
  EXPECT_EQ(*menu, node);
  EXPECT_TRUE(selected.empty());
  // A left click with the control key held is a pop-up menu click as well, and pans nothing.
  menu.reset();
  view.reset();
  canvas.mouseDown(MouseAt(canvas, empty,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                              juce::ModifierKeys::ctrlModifier)));
  canvas.mouseDrag(MouseAt(canvas, empty.translated(40.0f, 0.0f), left));
  canvas.mouseUp(MouseAt(canvas, empty, {}));
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(*menu, 0u);
  EXPECT_FALSE(view.has_value());

  // Without vertical room, a vertical wheel turn pans horizontally; it never zooms.
  canvas.SetView(2.0f, 0.5f, 0.0f);
  ASSERT_LE(canvas.WorldSize().y - canvas.GraphBounds().getHeight(), 1.0f);
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = 0.25f;
  canvas.mouseWheelMove(MouseAt(canvas, empty, {}), wheel);
  EXPECT_NEAR(view->x, 0.5f - 240.0f * 0.25f / range, 1e-5f);
  EXPECT_EQ(view->y, 0.0f);
  EXPECT_EQ(canvas.Zoom(), 2.0f);
}

TEST_F(CanvasFixture, FocusSelectionScrollsTheCurrentNodeIntoView) {
  const juce::Rectangle<float> graph = canvas.GraphBounds();
  const design::GraphLayout::Entry* deepest = &canvas.Layout().entries.front();
  for (const auto& entry : canvas.Layout().entries)
    if (entry.depth > deepest->depth) deepest = &entry;
  history.current = deepest->id;
  canvas.SetView(3.0f, 0.0f, 0.0f);
  ASSERT_GT(canvas.NodePosition(deepest->id).x, graph.getRight());
  juce::Point<float> focus = canvas.FocusSelection();
  EXPECT_GT(focus.x, 0.0f);
  canvas.SetView(3.0f, focus.x, focus.y);
  EXPECT_NEAR(canvas.NodePosition(deepest->id).x,
              graph.getRight() - std::min(0.35f * graph.getWidth(), 180.0f), 0.05f);

  // From the far right, a node at depth 1 comes back to 20 px inside the left edge.
  const std::uint64_t near = history.nodes[1].id;
  history.current = near;
  canvas.SetView(3.0f, 1.0f, 0.0f);
  focus = canvas.FocusSelection();
  canvas.SetView(3.0f, focus.x, focus.y);
  EXPECT_NEAR(canvas.NodePosition(near).x, graph.getX() + 20.0f, 0.05f);

  // A world that fits gives pans of 0.
  canvas.SetView(0.5f, 0.7f, 0.7f);
  EXPECT_EQ(canvas.FocusSelection(), juce::Point<float>());
  DesignSoundCanvas bare;
  EXPECT_EQ(bare.FocusSelection(), juce::Point<float>());
}

TEST_F(CanvasFixture, GeometryIsCachedUntilTheHistoryOrViewChanges) {
  Paint();
  ASSERT_EQ(canvas.CachedNodes().size(), history.nodes.size());
  EXPECT_FALSE(canvas.HistoryChanged());
  int tails = 0;
  for (const auto& node : canvas.CachedNodes()) {
    EXPECT_EQ(node.hasEdge, node.parent != 0);
    EXPECT_EQ(node.edge.valid, node.hasEdge);
    tails += node.hasTail ? 1 : 0;
    // The current tail is drawn live, never cached.
    EXPECT_EQ(node.tail.valid, node.hasTail && node.id != history.current);
  }
  EXPECT_GE(tails, 2);
  history.nodes[1].notes = "warm";
  EXPECT_TRUE(canvas.HistoryChanged());
  EXPECT_FALSE(canvas.TopologyChanged());
  Paint();
  EXPECT_EQ(canvas.CachedNodes()[1].notes, "warm");
  history.Append("extra", "Mutate", design::Preview(dsp::Patch{}), true);
  EXPECT_TRUE(canvas.TopologyChanged());
  Paint();
  EXPECT_EQ(canvas.Layout().entries.size(), history.nodes.size());
}

TEST_F(CanvasFixture, WavesOutsideTheCanvasWaitUntilTheViewBringsThemIn) {
  history = test::BranchingHistory(30);
  canvas.SetHistory(history);
  canvas.SetView(2.5f, 0.0f, 0.0f);
  Paint();
  const auto find = [this](std::uint64_t id) -> const DesignSoundCanvas::CachedNode& {
    for (const auto& node : canvas.CachedNodes())
      if (node.id == id) return node;
    ADD_FAILURE() << "no cached node " << id;
    return canvas.CachedNodes().front();
  };
  const design::GraphLayout::Entry* deepest = &canvas.Layout().entries.front();
  for (const auto& entry : canvas.Layout().entries)
    if (entry.depth > deepest->depth) deepest = &entry;
  ASSERT_GT(canvas.NodePosition(deepest->id).x, 900.0f + 200.0f);
  EXPECT_TRUE(find(deepest->id).hasEdge);
  EXPECT_FALSE(find(deepest->id).edge.valid);
  history.current = deepest->id;
  const juce::Point<float> focus = canvas.FocusSelection();
  canvas.SetView(2.5f, focus.x, focus.y);
  Paint();
  ASSERT_TRUE(canvas.getLocalBounds().toFloat().contains(canvas.NodePosition(deepest->id)));
  EXPECT_TRUE(find(deepest->id).edge.valid);
}

TEST_F(CanvasFixture, ASingleNodeStretchesItsTailAndShowsTheHint) {
  DesignHistory single;
  single.Reset("only", design::Preview(dsp::Patch{}));
  single.current = 0;  // not current, so its tail is cached and measurable
  canvas.SetHistory(single);
  Paint();
  ASSERT_EQ(canvas.CachedNodes().size(), 1u);
  const auto& node = canvas.CachedNodes()[0];
  ASSERT_TRUE(node.hasTail);
  EXPECT_EQ(node.tailEnd.x, canvas.GraphBounds().getRight() - 18.0f);
  EXPECT_TRUE(node.tail.valid);
  // The tail amplitude is min(0.24 x graph height, 68): a full swing reaches beyond 27 px.
  EXPECT_GT(node.tail.wave.getBounds().getHeight(), 2.0f * 27.0f * 0.3f);
}

TEST_F(CanvasFixture, ScopePaintTimeAndShortCanvases) {
  const std::vector<float> left = {1.0f, 0.5f};
  const std::vector<float> right = {0.0f, 0.5f, 1.0f};
  canvas.SetScope(left, right);
  EXPECT_EQ(canvas.Scope()[0], 0.5f);
  EXPECT_EQ(canvas.Scope()[1], 0.5f);
  EXPECT_EQ(canvas.Scope()[2], 0.5f);
  EXPECT_EQ(canvas.Scope()[3], 0.0f);

  EXPECT_EQ(canvas.TakePaintMilliseconds(), 0.0);
  Paint();
  Paint();
  EXPECT_GT(canvas.TakePaintMilliseconds(), 0.0);
  EXPECT_EQ(canvas.TakePaintMilliseconds(), 0.0);

  canvas.setSize(400, 74);
  Paint();
  EXPECT_EQ(canvas.TakePaintMilliseconds(), 0.0);
}

// The largest difference of any colour channel between two frames of one size.
int MaxDifference(const juce::Image& a, const juce::Image& b) {
  int worst = 0;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x) {
      const juce::Colour p = a.getPixelAt(x, y);
      const juce::Colour q = b.getPixelAt(x, y);
      worst =
          std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                    std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
    }
  return worst;
}

// A frame as a display of the given pixel scale shows it: the image holds physical pixels.
juce::Image Frame(DesignSoundCanvas& canvas, float scale = 1.0f) {
  juce::Image image(juce::Image::ARGB,
                    juce::roundToInt(static_cast<float>(canvas.getWidth()) * scale),
                    juce::roundToInt(static_cast<float>(canvas.getHeight()) * scale), true);
  juce::Graphics g(image);
  g.addTransform(juce::AffineTransform::scale(scale));
  canvas.paint(g);
  return image;
}

// Every change that alters how a wave looks must reach the picture: the canvas that kept its
// rendered waves paints what a canvas built from scratch paints, and not what it painted before.
TEST_F(CanvasFixture, RenderedWavesNeverOutliveWhatTheyShow) {
  struct ThemeRestore {
    ui::SurfaceTheme before = visual_v2::ThemeStorage();
    ~ThemeRestore() { visual_v2::ThemeStorage() = before; }
  } restore;
  visual_v2::ThemeStorage() = ui::SurfaceTheme::Graphite;
  history = test::BranchingHistory(12);
  canvas.SetHistory(history);
  canvas.SetView(1.6f, 0.0f, 0.0f);
  float scale = 1.0f;
  const auto fresh = [&] {
    DesignSoundCanvas other;
    other.setBounds(canvas.getBounds());
    other.SetPatch(patch, 0);
    other.SetHistory(history);
    other.SetView(canvas.Zoom(), canvas.PanX(), canvas.PanY());
    return Frame(other, scale);
  };
  juce::Image before = Frame(canvas);
  ASSERT_GT(canvas.RenderedWaves(), 4u);
  EXPECT_LE(MaxDifference(before, fresh()), 2);

  // A variation whose wave the canvas shows, other than the current one.
  const auto shown = [this]() -> DesignHistory::Node& {
    for (DesignHistory::Node& node : history.nodes)
      if (node.parent != 0 && node.id != history.current &&
          canvas.getLocalBounds().reduced(40).toFloat().contains(canvas.NodePosition(node.id)))
        return node;
    ADD_FAILURE() << "no variation in view";
    return history.nodes.back();
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"theme", [] { visual_v2::ThemeStorage() = ui::SurfaceTheme::Obsidian; }},
      {"pixel scale", [&] { scale = 2.0f; }},
      {"size", [this] { canvas.setBounds(0, 0, 760, 430); }},
      {"zoom", [this] { canvas.SetView(2.2f, canvas.PanX(), canvas.PanY()); }},
      {"wave of a variation",
       [&] {
         for (float& sample : shown().preview.wave) sample = -0.9f * sample + 0.3f;
       }},
      {"current variation", [&] { history.current = shown().id; }},
      {"new variation",
       [this] {
         history.Append("added", "Mutate", design::Preview(dsp::Patch{}), true);
         canvas.SetHistory(history);
       }},
      {"pixel scale back", [&] { scale = 1.0f; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    const juce::Image after = Frame(canvas, scale);
    const juce::Image expected = fresh();
    EXPECT_LE(MaxDifference(after, expected), 2);
    // The change is visible, so a stale wave would have failed the check above.
    if (before.getBounds() == after.getBounds()) {
      EXPECT_GT(MaxDifference(before, expected), 8);
    }
    before = after;
  }
}

// A pan in motion may place a kept wave up to half a pixel off; once the view rests the picture
// is the one a canvas built at that pan paints.
TEST_F(CanvasFixture, ARestingPanPaintsWavesOnTheirOwnPixels) {
  history = test::BranchingHistory(30);
  canvas.SetHistory(history);
  canvas.SetView(2.5f, 0.0f, 0.3f);
  Frame(canvas);
  const std::size_t rendered = canvas.RenderedWaves();
  ASSERT_GT(rendered, 0u);
  for (const float pan : {0.013f, 0.0261f, 0.0417f}) {
    canvas.SetView(2.5f, pan, 0.3f + pan);
    Frame(canvas);
  }
  // The pan kept the waves it had and added those it brought in.
  EXPECT_GE(canvas.RenderedWaves(), rendered);
  const juce::Image resting = Frame(canvas);
  DesignSoundCanvas other;
  other.setBounds(canvas.getBounds());
  other.SetPatch(patch, 0);
  other.SetHistory(history);
  other.SetView(canvas.Zoom(), canvas.PanX(), canvas.PanY());
  EXPECT_LE(MaxDifference(resting, Frame(other)), 2);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// A shown canvas renders a new zoom's waves on its worker and paints drafts of them meanwhile;
// the picture it settles on is the one a canvas drawn from scratch paints.
struct ShownCanvas : ::testing::Test {
  ShownCanvas() {
    history = test::BranchingHistory(30);
    canvas.setBounds(0, 0, 900, 500);
    canvas.SetHistory(history);
    canvas.setVisible(true);
  }
  // What a canvas built afresh in the same state paints: hidden, so it renders at once.
  juce::Image Fresh() {
    DesignSoundCanvas other;
    other.setBounds(canvas.getBounds());
    other.SetHistory(history);
    other.SetView(canvas.Zoom(), canvas.PanX(), canvas.PanY());
    EXPECT_FALSE(other.PicturesPending());
    return Frame(other);
  }
  DesignHistory history;
  DesignSoundCanvas canvas;
};

TEST_F(ShownCanvas, AZoomStepShowsADraftAndThenTheExactWaves) {
  const juce::Image first = Frame(canvas);
  EXPECT_FALSE(canvas.PicturesPending()) << "a first picture is rendered at once";
  EXPECT_LE(MaxDifference(first, Fresh()), 2);
  for (const float zoom : {1.25f, 1.5625f, 1.25f, 0.8f}) {
    SCOPED_TRACE(zoom);
    canvas.SetView(zoom, 0.1f, 0.2f);
    const juce::Image draft = Frame(canvas);
    ASSERT_TRUE(canvas.PicturesPending()) << "the waves are rendered behind the frame";
    const juce::Image expected = Fresh();
    EXPECT_GT(MaxDifference(draft, expected), 8) << "a draft, not the finished picture";
    canvas.SettlePictures();
    EXPECT_FALSE(canvas.PicturesPending());
    EXPECT_LE(MaxDifference(Frame(canvas), expected), 2);
  }
}

TEST_F(ShownCanvas, FinishedWavesReachTheNextFrameWithoutBeingAsked) {
  Frame(canvas);
  canvas.SetView(2.0f, 0.3f, 0.4f);
  Frame(canvas);
  ASSERT_TRUE(canvas.PicturesPending());
  // The worker finishes on its own; the frame after that takes its waves in.
  for (int i = 0; i < 500 && canvas.PicturesPending(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Frame(canvas);
  }
  ASSERT_FALSE(canvas.PicturesPending());
  EXPECT_LE(MaxDifference(Frame(canvas), Fresh()), 2);
}

TEST_F(ShownCanvas, ChangesOtherThanTheViewAndHiddenCanvasesPaintExactlyAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Case> cases = {
      {"another current variation", [this] { history.current = history.nodes[9].id; }},
      {"a new variation",
       [this] {
         history.Append("added", "Mutate", design::Preview(dsp::Patch{}), true);
         canvas.SetHistory(history);
       }},
      {"a new size", [this] { canvas.setBounds(0, 0, 820, 470); }},
      {"a zoom while hidden",
       [this] {
         canvas.setVisible(false);
         canvas.SetView(1.7f, 0.2f, 0.1f);
       }},
  };
  Frame(canvas);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.apply();
    const juce::Image after = Frame(canvas);
    EXPECT_FALSE(canvas.PicturesPending());
    EXPECT_LE(MaxDifference(after, Fresh()), 2);
  }
}

TEST_F(ShownCanvas, APanDraftsTheWavesItBringsInAndRestsOnTheirOwnPixels) {
  canvas.SetView(2.5f, 0.0f, 0.3f);
  Frame(canvas);
  canvas.SettlePictures();
  for (const float pan : {0.05f, 0.11f, 0.1737f}) {
    canvas.SetView(2.5f, pan, 0.3f + pan);
    Frame(canvas);
  }
  EXPECT_TRUE(canvas.PicturesPending()) << "waves the pan brought in render behind it";
  canvas.SettlePictures();
  EXPECT_LE(MaxDifference(Frame(canvas), Fresh()), 2);
}

// The worker paints the still picture from a scene whose texts (ruler numbers, the variations'
// names and sources, the hint under a lone variation) the message thread set into stamps. Settled
// through the real worker, the picture puts its texts down as stamps on the worker's thread and
// makes no font, lays out no text and draws none straight there; traced, its painting asks the
// graphics for no font, glyph or text layout.
TEST_F(ShownCanvas, TheWorkersStillPictureAsksForNoFont) {
  const juce::ScopedJuceInitialiser_GUI juce;
  ASSERT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
  DesignHistory single;
  single.Reset("only", design::Preview(dsp::Patch{}));
  single.current = 0;
  for (const DesignHistory& shown : {history, single}) {
    const paint_probe::TextsOffMessageThreadSince counted;
    history = shown;
    canvas.SetHistory(history);
    Frame(canvas);
    canvas.SettlePictures();
    EXPECT_EQ(counted.Now().fontWork, 0u) << "text work on the worker's thread";
    EXPECT_GT(counted.Now().stamps, 0u) << "the worker put the picture's texts down";

    visual_v2::TracingGraphicsContext traced(canvas.getLocalBounds());
    {
      juce::Graphics g(traced);
      canvas.PaintWorkerStill(g);
    }
    EXPECT_EQ(traced.TextCalls(), 0);
    EXPECT_GT(traced.ShapeCalls(), 10);
    // The frame shows the worker's picture, texts and all, as a canvas painting them straight
    // shows it, but for the rounding of a glyph's edge coverage (premultiplied levels: the test
    // canvas has no ground, so faint edges stay transparent).
    EXPECT_LE(paint_probe::LargestDifference(Frame(canvas), Fresh()), 2);
  }
}

TEST_F(ShownCanvas, ACanvasGoesAwayCleanlyWhileItsWavesRender) {
  for (int round = 0; round < 4; ++round) {
    auto shown = std::make_unique<DesignSoundCanvas>();
    shown->setBounds(0, 0, 1400, 800);
    shown->SetHistory(history);
    shown->setVisible(true);
    Frame(*shown);
    shown->SetView(0.5f + 0.3f * static_cast<float>(round), 0.0f, 0.0f);
    Frame(*shown);
    EXPECT_TRUE(shown->PicturesPending());
    shown.reset();
  }
}

}  // namespace
}  // namespace vantorel::desktop
