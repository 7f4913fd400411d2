// The workspace keeps the inline mixer's strip cards in its cached housing; a frame must never
// show a housing painted for another theme, size or mixer layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/paint_probe.h"
#include "desktop/workspace/workspace_test_support.h"
#include "dsp/patch.h"

namespace vantorel::desktop {
namespace {

juce::Image Frame(juce::Component& component, float scale = 1.0f) {
  return paint_probe::PaintAtScale(
      scale, component.getWidth(), component.getHeight(),
      [&](juce::Graphics& g) { component.paintEntireComponent(g, true); });
}

using WorkspaceHousingCacheTest = PerformanceWorkspaceTest;

// Each change is made to a workspace that has painted frames already, and its next frame is
// compared with a new workspace brought to the same state, whose caches start empty.
TEST_F(WorkspaceHousingCacheTest, FramesAfterAChangeMatchAFreshWorkspace) {
  paint_probe::ScopedThemeChanges themes;
  visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
  struct Case {
    const char* name;
    std::function<void(PerformanceWorkspace&)> change;
  };
  const Case cases[] = {
      // As the window changes the theme: every view re-reads its colours.
      {"theme",
       [](PerformanceWorkspace& w) {
         visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian);
         w.sendLookAndFeelChange();
       }},
      {"window size", [](PerformanceWorkspace& w) { w.setSize(1700, 1000); }},
      {"narrow mixer grid", [](PerformanceWorkspace& w) { w.setSize(700, 1400); }},
      {"strip details",
       [](PerformanceWorkspace& w) { w.inlineMixer.StripFor(1)->details.onClick(); }},
      {"patch",
       [](PerformanceWorkspace& w) {
         dsp::Patch next = SanitizedPatch();
         next.mix.engine[0].enabled = false;
         next.mix.engine[1].filter_enabled = false;
         w.SetPatch(next);
       }},
      {"mixer folded", [](PerformanceWorkspace& w) { w.SetInlineMixerExpanded(false); }},
      {"your controls", [](PerformanceWorkspace& w) { w.ToggleYourControls(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    auto used = Make(1400, 900);
    used->SetInlineMixerExpanded(true);
    const juce::Image before = Frame(*used);
    c.change(*used);
    // A patch change after a painted frame counts as a run of changes, which the woven canvas
    // paints as a draft until they pause; the caches under test here are the workspace's.
    used->wovenCanvas.SettleChanges();
    const juce::Image after = Frame(*used);
    EXPECT_FALSE(paint_probe::SamePixels(before, after)) << "the change shows nothing";

    // Built in the same theme and changed the same way, only without the earlier frames.
    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    auto fresh = Make(1400, 900);
    fresh->SetInlineMixerExpanded(true);
    c.change(*fresh);
    EXPECT_TRUE(paint_probe::SamePixels(after, Frame(*fresh)));
  }
}

// The cards live in the housing only for the workspace's own frame: the mixer painted on its
// own afterwards draws them itself.
TEST_F(WorkspaceHousingCacheTest, TheMixerPaintedAloneKeepsItsCards) {
  auto w = Make(1400, 900);
  w->SetInlineMixerExpanded(true);
  ASSERT_TRUE(w->inlineMixer.isVisible());
  const juce::Image alone = Frame(w->inlineMixer);
  Frame(*w);
  EXPECT_FALSE(w->inlineMixer.CardsInBackdrop());
  EXPECT_TRUE(paint_probe::SamePixels(alone, Frame(w->inlineMixer)));

  // Without its cards the mixer looks different, so the comparison above can fail.
  w->inlineMixer.SetCardsInBackdrop(true);
  EXPECT_FALSE(paint_probe::SamePixels(alone, Frame(w->inlineMixer)));
  w->inlineMixer.SetCardsInBackdrop(false);
}

// The composited cards are exactly the ones the strips draw: the workspace frame equals one in
// which a sibling under the mixer keeps the cards out of the housing, on an ordinary display and
// on one of two pixels a unit.
TEST_F(WorkspaceHousingCacheTest, CompositedCardsMatchTheStripsOwn) {
  auto w = Make(1400, 900);
  w->SetInlineMixerExpanded(true);
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const juce::Image composited = Frame(*w, scale);
    juce::Component blocker;
    w->addAndMakeVisible(blocker);
    blocker.toBack();
    blocker.setBounds(w->inlineMixer.getBounds().withSize(1, 1));
    const juce::Image ownCards = Frame(*w, scale);
    EXPECT_TRUE(paint_probe::SamePixels(composited, ownCards));
    w->removeChildComponent(&blocker);
  }
}

// On a display of two pixels a unit the kept housing is as sharp as the housing painted there
// directly: the metal's fine lines and the glass outline fall on the same pixels, not blurred
// from a coarser copy.
TEST_F(WorkspaceHousingCacheTest, TheHousingKeepsTheDisplaysPixelDensity) {
  auto w = Make(1400, 900);
  const juce::Rectangle<int> surface = w->PlayingSurfaceBounds();
  ASSERT_FALSE(surface.isEmpty());
  const auto direct = [&](juce::Graphics& g) {
    visual::FillMetallicShell(g, w->getLocalBounds().toFloat());
    PaintPlayingSurfaceGlass(g, surface);
  };
  // From above the glass to the bottom: below the toolbar's tabs, whose outline the housing also
  // holds.
  const auto sameBelowTheToolbar = [&](const juce::Image& painted, const juce::Image& expected,
                                       int scale) {
    for (int y = scale * (surface.getY() - 8); y < painted.getHeight(); ++y)
      for (int x = 0; x < painted.getWidth(); ++x)
        if (painted.getPixelAt(x, y) != expected.getPixelAt(x, y))
          return ::testing::AssertionFailure() << "differs at " << x << ", " << y;
    return ::testing::AssertionSuccess();
  };
  const juce::Image expected =
      paint_probe::PaintAtScale(2.0f, w->getWidth(), w->getHeight(), direct);
  for (int frame = 0; frame < 2; ++frame) {  // the first paints the picture, the second reuses it
    SCOPED_TRACE(frame);
    const juce::Image painted = paint_probe::PaintAtScale(2.0f, w->getWidth(), w->getHeight(),
                                                          [&](juce::Graphics& g) { w->paint(g); });
    EXPECT_TRUE(sameBelowTheToolbar(painted, expected, 2));
  }
  // Back at one pixel a unit, the picture is painted again at that density.
  EXPECT_TRUE(sameBelowTheToolbar(
      paint_probe::PaintAtScale(1.0f, w->getWidth(), w->getHeight(),
                                [&](juce::Graphics& g) { w->paint(g); }),
      paint_probe::PaintAtScale(1.0f, w->getWidth(), w->getHeight(), direct), 1));
}

}  // namespace
}  // namespace vantorel::desktop
