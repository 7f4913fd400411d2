// The window's own layout and painting with the real processor: what stays in front, what the
// saved arrangement keeps through the workspace's own layouts, and the inspector's group panels.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <span>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/paint_probe.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::desktop {
namespace {

class WindowViewTest : public ::testing::Test {
 protected:
  MainComponent& Open(int width = 1600, int height = 1000) {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(width, height);
    return *window;
  }
  // The window's visible labels that read `text`.
  static int VisibleLabelsReading(juce::Component& root, const juce::String& text) {
    int count = 0;
    for (juce::Component* child : root.getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child))
        count += label->isVisible() && label->getText() == text ? 1 : 0;
    return count;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  test::HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(WindowViewTest, TheToolbarNamesTheInstrumentAndTheDeckHasNoSpareCaption) {
  auto& w = Open();
  EXPECT_EQ(VisibleLabelsReading(w, "VANTOREL"), 1);
  EXPECT_EQ(VisibleLabelsReading(w, "A  <  MORPH  >  B"), 0);
  w.setSize(1100, 900);
  EXPECT_EQ(VisibleLabelsReading(w, "VANTOREL"), 1);
  EXPECT_EQ(VisibleLabelsReading(w, "A  <  MORPH  >  B"), 0);
}

TEST_F(WindowViewTest, AnArrangedElementKeepsItsPlaceWhenTheWorkspaceLaysItselfOut) {
  auto& w = Open();
  juce::Component& arps = w.Workspace().arpsButton;
  ASSERT_TRUE(arps.isVisible());
  w.SetLayoutEditing(true);
  w.LayoutEditor().Adjust(arps, arps.getBounds().translated(40, 6));
  w.SetLayoutEditing(false);
  // Where the arrangement puts it in the workspace's final size.
  const juce::Rectangle<int> placed = arps.getBounds();
  // The workspace places its children anew and reports it; the arrangement goes back on top.
  w.Workspace().resized();
  EXPECT_EQ(arps.getBounds(), placed);
}

TEST_F(WindowViewTest, ScrollingThePerformAreaKeepsArrangedElementsWithTheWorkspace) {
  auto& w = Open(1400, 700);
  juce::Component& arps = w.Workspace().arpsButton;
  w.SetLayoutEditing(true);
  w.LayoutEditor().Adjust(arps, arps.getBounds().translated(24, 0));
  w.SetLayoutEditing(false);
  const juce::Rectangle<int> placed = arps.getBounds();
  // The workspace lays itself out without telling the window (as a nested layout does); the
  // next scroll of the perform area puts the arrangement back.
  auto report = std::move(w.Workspace().onCanvasLayout);
  w.Workspace().onCanvasLayout = nullptr;
  w.Workspace().resized();
  w.Workspace().onCanvasLayout = std::move(report);
  ASSERT_NE(arps.getBounds(), placed);
  auto* viewport = w.Workspace().findParentComponentOfClass<juce::Viewport>();
  ASSERT_NE(viewport, nullptr);
  // What the framework calls when the view scrolls.
  viewport->visibleAreaChanged(viewport->getViewArea());
  EXPECT_EQ(arps.getBounds(), placed);
}

TEST_F(WindowViewTest, TheFloatingBrowsersSizeGripStaysAboveIt) {
  auto& w = Open(1100, 900);
  w.setVisible(true);  // hit tests answer only for a shown window
  test::Click(w.BrowseButton());
  ASSERT_TRUE(w.Browser().isVisible());
  w.SetLayoutEditing(true);
  // Narrow enough that the browser floats over the performance board.
  auto* viewport = w.Workspace().findParentComponentOfClass<juce::Viewport>();
  ASSERT_NE(viewport, nullptr);
  ASSERT_TRUE(w.Browser().getBounds().intersects(viewport->getBounds()));
  LayoutHandle& grip = w.BrowserHandle();
  ASSERT_TRUE(grip.isVisible());
  ASSERT_TRUE(grip.getBounds().intersects(w.Browser().getBounds()));
  EXPECT_GT(w.getIndexOfChildComponent(&grip), w.getIndexOfChildComponent(&w.Browser()));
  EXPECT_EQ(w.getComponentAt(grip.getBounds().getCentre()), &grip);
}

TEST_F(WindowViewTest, ToolsResetHandsLayoutEditingBackToTheWorkspace) {
  auto& w = Open();
  w.SetLayoutEditing(true);
  ASSERT_TRUE(w.Workspace().LayoutEditing());
  // The workspace was taken out of arranging (its own DONE) while the window still edits.
  w.Workspace().SetLayoutEditing(false);
  w.LayoutEditor().ResetTools();
  EXPECT_TRUE(w.Workspace().LayoutEditing());
  EXPECT_EQ(w.StatusText(), "EDIT / LAYOUT");
}

// ---- the window's own background
// ----------------------------------------------------------------

// The window's own painting alone, without its children.
juce::Image PaintWindowOnly(MainComponent& w) {
  juce::Image image(juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
  juce::Graphics g(image);
  w.paint(g);
  return image;
}

// The window sits on the same brushed metal as every other surface, and the inspector's caption
// on the same themed panel as its views, in every theme; a change of theme alone repaints it.
TEST_F(WindowViewTest, TheShellIsBrushedMetalAndTheCaptionAThemedPanel) {
  paint_probe::ScopedThemeChanges themes;
  auto& w = Open();
  const juce::Rectangle<float> whole = w.getLocalBounds().toFloat();
  const auto shell = [&] {
    return paint_probe::PaintInto([&](juce::Graphics& g) { visual::FillMetallicShell(g, whole); },
                                  w.getWidth(), w.getHeight());
  };

  w.ShowInspector(false);
  ASSERT_TRUE(w.InspectorCaptionRect().isEmpty());
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SCOPED_TRACE(static_cast<int>(theme));
    visual_v2::SetActiveTheme(theme);
    const juce::Image expected = shell();
    const juce::Image painted = PaintWindowOnly(w);
    // Rows below the top bar, where nothing but the shell is painted.
    for (const int y : {w.TopBarHeight() + 1, w.TopBarHeight() + 7, w.getHeight() / 2})
      for (int x = 0; x < w.getWidth(); ++x)
        ASSERT_EQ(painted.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
  }

  w.ShowInspector(true);
  const juce::Rectangle<int> caption = w.InspectorCaptionRect();
  ASSERT_FALSE(caption.isEmpty());
  const juce::Rectangle<int> text(caption.getX() + 14, caption.getY() + 8,
                                  std::max(caption.getWidth() - 28, 0),
                                  std::min(std::max(caption.getHeight() - 16, 0), 18));
  // From here on only the theme changes.
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SCOPED_TRACE(static_cast<int>(theme));
    visual_v2::SetActiveTheme(theme);
    ASSERT_EQ(w.InspectorCaptionRect(), caption);
    juce::Image expected = shell();
    {
      juce::Graphics g(expected);
      visual::Panel(g, caption.reduced(1).toFloat(), juce::Colour(ui::kAccentArgb), theme);
    }
    const juce::Image painted = PaintWindowOnly(w);
    // Everything of the caption but its text is the panel over the shell.
    int compared = 0;
    for (int y = caption.getY(); y < caption.getBottom(); ++y)
      for (int x = caption.getX(); x < caption.getRight(); ++x) {
        if (text.contains(x, y)) continue;
        ASSERT_EQ(painted.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
        ++compared;
      }
    EXPECT_GT(compared, 0);
    // The caption's text is there, on the panel.
    bool inked = false;
    for (int y = text.getY(); y < text.getBottom() && !inked; ++y)
      for (int x = text.getX(); x < text.getRight() && !inked; ++x)
        inked = painted.getPixelAt(x, y) != expected.getPixelAt(x, y);
    EXPECT_TRUE(inked);
  }
}

// On a display of two pixels a unit the kept background is as sharp as the metal painted there
// directly: the fine lines of the metal fall on the same pixels, not blurred from a coarser copy.
TEST_F(WindowViewTest, TheShellKeepsTheDisplaysPixelDensity) {
  paint_probe::ScopedThemeChanges themes;
  auto& w = Open();
  w.ShowInspector(false);
  const juce::Rectangle<float> whole = w.getLocalBounds().toFloat();
  const auto atTwice = [&](const std::function<void(juce::Graphics&)>& paint) {
    juce::Image image(juce::Image::ARGB, 2 * w.getWidth(), 2 * w.getHeight(), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    paint(g);
    return image;
  };
  for (int frame = 0; frame < 2; ++frame) {  // the first paints the picture, the second reuses it
    SCOPED_TRACE(frame);
    const juce::Image expected =
        atTwice([&](juce::Graphics& g) { visual::FillMetallicShell(g, whole); });
    const juce::Image painted = atTwice([&](juce::Graphics& g) { w.paint(g); });
    for (const int y : {2 * w.TopBarHeight() + 3, 2 * w.TopBarHeight() + 16, w.getHeight()})
      for (int x = 0; x < 2 * w.getWidth(); ++x)
        ASSERT_EQ(painted.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
  }
  // Back at one pixel a unit, the picture is painted again at that density.
  const juce::Image plain = PaintWindowOnly(w);
  const juce::Image metal = paint_probe::PaintInto(
      [&](juce::Graphics& g) { visual::FillMetallicShell(g, whole); }, w.getWidth(), w.getHeight());
  for (int x = 0; x < w.getWidth(); ++x)
    ASSERT_EQ(plain.getPixelAt(x, w.TopBarHeight() + 7), metal.getPixelAt(x, w.TopBarHeight() + 7));
}

// ---- the inspector's group panels
// ----------------------------------------------------------------

juce::Image PaintGroups(ui::SurfaceTheme theme, std::span<const juce::Rectangle<int>> groups) {
  juce::Image image(juce::Image::ARGB, 240, 160, true);
  juce::Graphics g(image);
  const std::array<juce::String, 2> captions = {"FILTER", "AMP"};
  MainComponent::PaintInspectorGroups(g, theme, groups, captions);
  return image;
}

TEST(InspectorGroups, PanelsAndDividersTakeTheThemesColours) {
  struct Case {
    ui::SurfaceTheme theme;
    juce::uint32 panel;
  };
  const Case cases[] = {{ui::SurfaceTheme::Silver, 0xffe8ebed},
                        {ui::SurfaceTheme::Graphite, 0xff0c1114},
                        {ui::SurfaceTheme::Obsidian, 0xff05080a}};
  const std::array<juce::Rectangle<int>, 1> group = {juce::Rectangle<int>(10, 10, 200, 120)};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.theme));
    const juce::Image image = PaintGroups(c.theme, group);
    // Inside the panel, away from caption and divider: the panel colour at 45 %.
    const juce::Colour inside = image.getPixelAt(100, 100);
    EXPECT_NEAR(inside.getAlpha(), 0.45f * 255.0f, 2.0f);
    const juce::Colour panel(c.panel);
    EXPECT_NEAR(inside.getRed(), panel.getRed(), 3);
    EXPECT_NEAR(inside.getGreen(), panel.getGreen(), 3);
    EXPECT_NEAR(inside.getBlue(), panel.getBlue(), 3);
    // The divider 28 pixels below the top, inset 11 pixels from both sides.
    EXPECT_NE(image.getPixelAt(100, 38), inside);
    EXPECT_EQ(image.getPixelAt(100, 37), inside);
    EXPECT_EQ(image.getPixelAt(100, 39), inside);
    EXPECT_EQ(image.getPixelAt(15, 38), image.getPixelAt(15, 100));
    EXPECT_NE(image.getPixelAt(22, 38), image.getPixelAt(22, 100));
    EXPECT_EQ(image.getPixelAt(205, 38), image.getPixelAt(205, 100));
  }
}

TEST(InspectorGroups, AGroupWithoutWidthOrHeightPaintsNothing) {
  const std::array<juce::Rectangle<int>, 2> groups = {juce::Rectangle<int>(10, 10, 200, 0),
                                                      juce::Rectangle<int>(10, 60, 0, 80)};
  const juce::Image image = PaintGroups(ui::SurfaceTheme::Graphite, groups);
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

}  // namespace
}  // namespace vantorel::desktop
