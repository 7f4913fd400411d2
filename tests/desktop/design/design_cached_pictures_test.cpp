// The launchpad and the woven canvas keep rendered pictures between frames. Whatever such a
// picture was made from (theme, size, history, patch) must make it again when it changes: a
// view that changed must paint exactly what a fresh view in the same state paints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/design/design_launchpad.h"
#include "desktop/design/design_sound_canvas.h"
#include "desktop/design/design_test_support.h"
#include "desktop/design/weave_model.h"
#include "desktop/design/woven_canvas.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/paint_probe.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

juce::Image Frame(juce::Component& view) {
  juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
  juce::Graphics g(image);
  view.paintEntireComponent(g, true);
  return image;
}

// The number of pixels that differ, and the smallest rectangle holding them.
struct Difference {
  int count = 0;
  juce::Rectangle<int> bounds;
};
Difference Compare(const juce::Image& a, const juce::Image& b) {
  Difference d;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) {
        ++d.count;
        d.bounds =
            d.bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : d.bounds.getUnion({x, y, 1, 1});
      }
  return d;
}

struct CachedPictures : ::testing::Test {
  void SetUp() override { visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite); }
  paint_probe::ScopedThemeChanges themes;
};

// ---- the launchpad -------------------------------------------------------------------------

// A frame once the canvas's workers have rendered every wave it shows: before then a frame shows
// drafts of them, and two frames differ by what arrived between them.
juce::Image SettledFrame(DesignLaunchpad& pad) {
  Frame(pad);
  pad.Canvas().SettlePictures();
  return Frame(pad);
}

std::unique_ptr<DesignLaunchpad> Launchpad(const DesignHistory& history, int w, int h) {
  auto pad = std::make_unique<DesignLaunchpad>();
  pad->setBounds(0, 0, w, h);
  pad->SetPatch(test::Hybrid(0.6f, 0.4f, 0.0f, 0.5f), 1);
  pad->SetHistory(history);
  return pad;
}

TEST_F(CachedPictures, TheLaunchpadPaintsAfreshAfterEveryChangeItsPicturesDependOn) {
  DesignHistory history = test::BranchingHistory(22);
  struct Case {
    const char* name;
    std::function<void(DesignLaunchpad&)> change;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"theme", [](DesignLaunchpad&) { visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian); },
       1100, 700},
      {"size", [](DesignLaunchpad& pad) { pad.setSize(1300, 760); }, 1300, 760},
      {"new history",
       [&history](DesignLaunchpad& pad) {
         history.Append("extra", "Mutate", design::Preview(dsp::Patch{}), true);
         pad.SetHistory(history);
       },
       1100, 700},
      {"tools folded", [](DesignLaunchpad& pad) { pad.SetToolsExpanded(false); }, 1100, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    history = test::BranchingHistory(22);
    auto pad = Launchpad(history, 1100, 700);
    const juce::Image before = SettledFrame(*pad);
    EXPECT_EQ(Compare(before, Frame(*pad)).count, 0) << "a still view paints the same";
    c.change(*pad);
    const juce::Image after = SettledFrame(*pad);
    auto fresh = Launchpad(history, c.w, c.h);
    if (!pad->ToolsExpanded()) fresh->SetToolsExpanded(false);
    EXPECT_GT(Compare(before, after).count, 0) << "the change shows";
    EXPECT_EQ(Compare(after, SettledFrame(*fresh)).count, 0) << "nothing stale remains";
  }
}

TEST_F(CachedPictures, ASoundingScopeChangesOnlyTheLiveTail) {
  const DesignHistory history = test::BranchingHistory(12);
  DesignSoundCanvas canvas;
  canvas.setBounds(0, 0, 1000, 560);
  canvas.SetPatch(test::Hybrid(0.6f, 0.4f, 0.0f, 0.5f), 0);
  canvas.SetHistory(history);
  const juce::Point<float> focus = canvas.FocusSelection();
  canvas.SetView(1.0f, focus.x, focus.y);
  // Nothing laid out yet: a scope then asks for the whole canvas.
  EXPECT_FALSE(canvas.LiveTailArea().has_value());
  const juce::Image quiet = Frame(canvas);
  ASSERT_TRUE(canvas.LiveTailArea().has_value());
  const juce::Rectangle<int> before = *canvas.LiveTailArea();
  ASSERT_FALSE(before.isEmpty());
  EXPECT_LT(before.getHeight(), canvas.getHeight() / 2);

  std::vector<float> loud(256);
  for (std::size_t i = 0; i < loud.size(); ++i)
    loud[i] = 0.9f * std::sin(0.3f * static_cast<float>(i));
  canvas.SetScope(loud, loud);
  const juce::Rectangle<int> after = canvas.LiveTailArea().value_or(canvas.getLocalBounds());
  const Difference moved = Compare(quiet, Frame(canvas));
  ASSERT_GT(moved.count, 0) << "the tail follows the sound";
  EXPECT_TRUE(before.getUnion(after).contains(moved.bounds))
      << moved.bounds.toString() << " outside " << before.getUnion(after).toString();

  // A view change leaves nothing to reuse until the next frame lays the tail out again.
  canvas.SetView(1.4f, 0.0f, 0.0f);
  EXPECT_FALSE(canvas.LiveTailArea().has_value());
  Frame(canvas);
  EXPECT_TRUE(canvas.LiveTailArea().has_value());
  // A tail out of view leaves nothing to repaint.
  canvas.SetView(2.5f, 0.0f, 0.0f);
  Frame(canvas);
  ASSERT_GT(canvas.NodePosition(history.current).x, static_cast<float>(canvas.getWidth()) + 60.0f);
  ASSERT_TRUE(canvas.LiveTailArea().has_value());
  EXPECT_TRUE(canvas.LiveTailArea()->isEmpty());
}

// ---- the woven canvas ----------------------------------------------------------------------

std::unique_ptr<WovenCanvas> Woven(const dsp::Patch& patch, int w, int h) {
  auto canvas = std::make_unique<WovenCanvas>();
  canvas->setBounds(0, 0, w, h);
  canvas->SetPatch(patch, 1, true);
  return canvas;
}

TEST_F(CachedPictures, TheWovenCanvasPaintsAfreshAfterEveryChangeItsPicturesDependOn) {
  const dsp::Patch start = test::Hybrid(0.6f, 0.6f, 0.6f, 0.0f);
  dsp::Patch brighter = start;
  // The selected source's sustain lifts the surface.
  const auto level = static_cast<dsp::ControlId>(performance::kAmpStarts[1] + 2);
  dsp::WriteControlUnchecked(brighter, level, dsp::ControlFromNormalized(level, 0.95f));
  struct Case {
    const char* name;
    std::function<void(WovenCanvas&)> change;
    const dsp::Patch& expected;
    int w, h;
    bool live;
  };
  const std::vector<Case> cases = {
      {"theme", [](WovenCanvas&) { visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian); }, start,
       1000, 560, false},
      {"size", [](WovenCanvas& c) { c.setSize(1180, 640); }, start, 1180, 640, false},
      {"new patch", [&](WovenCanvas& c) { c.SetPatch(brighter, 1, true); }, brighter, 1000, 560,
       false},
      {"theme while live",
       [](WovenCanvas&) { visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian); }, start, 1000,
       560, true},
      {"new patch while live", [&](WovenCanvas& c) { c.SetPatch(brighter, 1, true); }, brighter,
       1000, 560, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    auto canvas = Woven(start, 1000, 560);
    // A live frame's glows sway with time; at full peak and frozen motion the comparison is
    // made outside the glows' strip, where a live frame equals its still layers.
    canvas->scopePeak = c.live ? 0.5f : 0.0f;
    juce::Image before = Frame(*canvas);
    c.change(*canvas);
    juce::Image after = Frame(*canvas);
    auto fresh = Woven(c.expected, c.w, c.h);
    fresh->scopePeak = canvas->scopePeak;
    juce::Image clean = Frame(*fresh);
    if (c.live) {
      const juce::Rectangle<int> strip = canvas->LiveArea();
      ASSERT_FALSE(strip.isEmpty());
      for (juce::Image* image : {&before, &after, &clean}) image->clear(strip);
    }
    EXPECT_GT(Compare(before, after).count, 0) << "the change shows";
    EXPECT_EQ(Compare(after, clean).count, 0) << "nothing stale remains";
  }
}

TEST_F(CachedPictures, WhileSoundPlaysFramesDifferOnlyWithinTheLiveArea) {
  auto canvas = Woven(test::Hybrid(0.6f, 0.6f, 0.6f, 0.0f), 1000, 560);
  canvas->scopePeak = 0.8f;
  const juce::Rectangle<int> strip = canvas->LiveArea();
  ASSERT_FALSE(strip.isEmpty());
  EXPECT_LT(strip.getWidth(), canvas->getWidth() / 2) << "most of the canvas holds still";
  Difference moved;
  // The sway follows the clock: frames a few milliseconds apart differ.
  juce::Image previous = Frame(*canvas);
  for (int i = 0; i < 6 && moved.count == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(23));
    const juce::Image next = Frame(*canvas);
    moved = Compare(previous, next);
    previous = next;
  }
  ASSERT_GT(moved.count, 0) << "the glows move while sound plays";
  EXPECT_TRUE(strip.contains(moved.bounds))
      << moved.bounds.toString() << " in " << strip.toString();

  // A grip under the pointer moves the focus, and the strip with it.
  canvas->hoverHandle = static_cast<int>(woven::Handle::Attack);
  EXPECT_LT(canvas->LiveArea().getCentreX(), strip.getCentreX());
}

TEST_F(CachedPictures, ADragPaintsADraftAndTheExactPictureOnceItEnds) {
  const dsp::Patch start = test::Hybrid(0.6f, 0.6f, 0.6f, 0.0f);
  struct Case {
    const char* name;
    bool design;
    bool reduced;
  };
  const std::vector<Case> cases = {
      {"design", true, false},
      {"perform", false, false},
      {"design, reduced visuals", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto make = [&c](const dsp::Patch& patch) {
      auto canvas = std::make_unique<WovenCanvas>();
      canvas->setBounds(0, 0, 1000, 560);
      canvas->SetPatch(patch, 1, c.design);
      canvas->SetReducedVisuals(c.reduced);
      return canvas;
    };
    auto canvas = make(start);
    WovenCanvas& view = *canvas;
    view.onPatchChange = [&view, &c](const dsp::Patch& p) {
      view.SetPatch(p, view.selectedSource, c.design);
    };
    const juce::Image before = Frame(view);
    EXPECT_FALSE(view.Draft().Small().isValid());

    const juce::Point<float> grip = view.Handle(woven::Handle::Sustain);
    const auto at = [&view](juce::Point<float> p) { return synthetic::MouseAt(view, p); };
    view.mouseDown(at(grip));
    view.mouseDrag(at(grip.translated(0.0f, 40.0f)));
    view.mouseDrag(at(grip.translated(6.0f, 70.0f)));
    ASSERT_TRUE(view.moved);
    const juce::Image drafted = Frame(view);
    // The material went through a picture at a quarter of the resolution in each direction.
    EXPECT_EQ(view.Draft().Small().getWidth(), 250);
    EXPECT_EQ(view.Draft().Small().getHeight(), 140);
    EXPECT_FALSE(view.Draft().Tiles().empty());
    ASSERT_FALSE(view.patch == start) << "the drag lowers the body";
    // It shows what the exact picture of the same moment shows, at a glance.
    auto exact = make(view.patch);
    exact->activeHandle = view.activeHandle;
    exact->dragTotal = view.dragTotal;
    exact->dragSource = view.dragSource;
    exact->wholeSoundAtPress = view.wholeSoundAtPress;
    const juce::Image still = Frame(*exact);
    EXPECT_GT(Compare(drafted, still).count, 0) << "a draft, not the exact picture";
    EXPECT_LE(paint_probe::BlockDifference(drafted, still, true), 30);
    EXPECT_NEAR(paint_probe::Brightness(drafted), paint_probe::Brightness(still),
                0.2 * paint_probe::Brightness(still));

    view.mouseUp(at(grip.translated(6.0f, 70.0f)));
    view.mouseExit(at({5.0f, 500.0f}));
    EXPECT_FALSE(view.Draft().Small().isValid()) << "the draft lets go of its images";
    const juce::Image settled = Frame(view);
    EXPECT_GT(Compare(before, settled).count, 0) << "the drag changed the sound";
    EXPECT_EQ(Compare(settled, Frame(*make(view.patch))).count, 0) << "exact once it ends";
  }
}

// A patch that differs from `start` in the selected source's sustain, which lifts the surface.
dsp::Patch WithBody(const dsp::Patch& start, float body) {
  dsp::Patch patch = start;
  const auto level = static_cast<dsp::ControlId>(performance::kAmpStarts[1] + 2);
  dsp::WriteControlUnchecked(patch, level, dsp::ControlFromNormalized(level, body));
  return patch;
}

TEST_F(CachedPictures, ARunOfPatchChangesFromElsewhereDraftsUntilItPauses) {
  const dsp::Patch start = test::Hybrid(0.6f, 0.6f, 0.6f, 0.0f);
  struct Case {
    const char* name;
    bool design;
    bool reduced;
    bool live;
  };
  const std::vector<Case> cases = {
      {"design", true, false, false},
      {"perform", false, false, false},
      {"design, reduced visuals", true, true, false},
      {"design while sound plays", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto make = [&c](const dsp::Patch& patch) {
      auto canvas = std::make_unique<WovenCanvas>();
      canvas->setBounds(0, 0, 1000, 560);
      canvas->SetPatch(patch, 1, c.design);
      canvas->SetReducedVisuals(c.reduced);
      canvas->scopePeak = c.live ? 0.5f : 0.0f;
      return canvas;
    };
    // What a fresh canvas in the same state paints; while sound plays the swaying glows' strip
    // is left out of the comparison.
    const auto exact = [&](WovenCanvas& view) {
      juce::Image image = Frame(*make(view.patch));
      if (c.live) image.clear(view.LiveArea());
      return image;
    };
    const auto frame = [&c](WovenCanvas& view) {
      juce::Image image = Frame(view);
      if (c.live) image.clear(view.LiveArea());
      return image;
    };
    auto canvas = make(start);
    WovenCanvas& view = *canvas;
    view.setVisible(true);
    frame(view);

    // A change on its own (a sound loaded) is painted exactly at once.
    view.SetPatch(WithBody(start, 0.8f), 1, c.design);
    EXPECT_FALSE(view.DraftingChanges());
    EXPECT_EQ(Compare(frame(view), exact(view)).count, 0);
    EXPECT_FALSE(view.Draft().Small().isValid());

    // Changes that follow within the pause paint a draft, each frame showing the latest patch.
    for (float body : {0.7f, 0.55f, 0.4f}) {
      view.SetPatch(WithBody(start, body), 1, c.design);
      EXPECT_TRUE(view.DraftingChanges());
      const juce::Image drafted = frame(view);
      EXPECT_EQ(view.Draft().Small().getWidth(), 250);
      EXPECT_EQ(view.Draft().Small().getHeight(), 140);
      const juce::Image still = exact(view);
      EXPECT_GT(Compare(drafted, still).count, 0) << "a draft, not the exact picture";
      EXPECT_LE(paint_probe::BlockDifference(drafted, still, true), 30);
      EXPECT_NEAR(paint_probe::Brightness(drafted), paint_probe::Brightness(still),
                  0.2 * paint_probe::Brightness(still));
    }
    view.SettleChanges();
    EXPECT_EQ(Compare(frame(view), exact(view)).count, 0) << "exact once the changes pause";
    // The same patch again is no change: only a differing one starts a run.
    view.SetPatch(WithBody(start, 0.3f), 1, c.design);
    frame(view);
    view.SetPatch(view.patch, 1, c.design);
    EXPECT_FALSE(view.DraftingChanges());
    // Changes made together before a frame shows them (a sound set up in steps) cost one exact
    // picture, not a run.
    view.SettleChanges();
    view.SetPatch(WithBody(start, 0.35f), 1, c.design);
    view.SetPatch(WithBody(start, 0.45f), 1, c.design);
    EXPECT_FALSE(view.DraftingChanges());
    EXPECT_EQ(Compare(frame(view), exact(view)).count, 0);
    view.SetPatch(WithBody(start, 0.25f), 1, c.design);
    EXPECT_TRUE(view.DraftingChanges());
    frame(view);

    // Once the changes pause the picture is exact, and the draft's images are let go.
    view.SettleChanges();
    EXPECT_FALSE(view.DraftingChanges());
    EXPECT_FALSE(view.Draft().Small().isValid());
    EXPECT_EQ(Compare(frame(view), exact(view)).count, 0) << "exact once the changes pause";

    // A hidden canvas paints nothing meanwhile: its changes stay exact.
    view.setVisible(false);
    for (float body : {0.5f, 0.6f, 0.65f}) view.SetPatch(WithBody(start, body), 1, c.design);
    EXPECT_FALSE(view.DraftingChanges());
    EXPECT_EQ(Compare(frame(view), exact(view)).count, 0);
  }
}

TEST_F(CachedPictures, TheCanvasOwnDragIsNoRunOfChangesFromElsewhere) {
  // The owner echoes every drag step back through SetPatch: once the drag ends the picture must
  // be exact at once, not a draft left waiting for a pause.
  const dsp::Patch start = test::Hybrid(0.6f, 0.6f, 0.6f, 0.0f);
  auto canvas = Woven(start, 1000, 560);
  WovenCanvas& view = *canvas;
  view.setVisible(true);
  view.onPatchChange = [&view](const dsp::Patch& p) {
    view.SetPatch(p, view.selectedSource, true);
  };
  Frame(view);
  const juce::Point<float> grip = view.Handle(woven::Handle::Sustain);
  const auto at = [&view](juce::Point<float> p) { return synthetic::MouseAt(view, p); };
  view.mouseDown(at(grip));
  for (float dy : {40.0f, 55.0f, 70.0f}) {
    view.mouseDrag(at(grip.translated(0.0f, dy)));
    Frame(view);
  }
  ASSERT_TRUE(view.moved);
  ASSERT_FALSE(view.patch == start);
  EXPECT_FALSE(view.DraftingChanges());
  view.mouseUp(at(grip.translated(0.0f, 70.0f)));
  view.mouseExit(at({5.0f, 500.0f}));
  EXPECT_FALSE(view.Draft().Small().isValid());
  EXPECT_EQ(Compare(Frame(view), Frame(*Woven(view.patch, 1000, 560))).count, 0);

  // A run from elsewhere that a press interrupts still settles exact after the release.
  view.SetPatch(WithBody(view.patch, 0.9f), 1, true);
  Frame(view);
  view.SetPatch(WithBody(view.patch, 0.85f), 1, true);
  ASSERT_TRUE(view.DraftingChanges());
  view.mouseDown(at({5.0f, 500.0f}));
  view.mouseUp(at({5.0f, 500.0f}));
  Frame(view);
  EXPECT_TRUE(view.Draft().Small().isValid()) << "still drafting until the pause";
  view.SettleChanges();
  EXPECT_EQ(Compare(Frame(view), Frame(*Woven(view.patch, 1000, 560))).count, 0);
}

}  // namespace
}  // namespace vantorel::desktop
