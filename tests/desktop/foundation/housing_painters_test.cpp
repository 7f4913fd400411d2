/*
 * Pins the behaviour of the housing painters by rendering them into images through the paint probe
 * helpers and then checking pixels, path bounds and widget colours. Path data is checked through
 * its bounds and winding. The panel is checked through its corner radius and theme colours, and
 * through ignoring the colour it is passed. The metallic shell is checked through the rows its
 * brushed lines land on, Tint through the colours it writes into sliders, buttons, combo boxes and
 * scroll bars, and the grip and ribbon through how they clamp size and thickness. Tests that
 * switch the active theme hold a ScopedThemeChanges for their whole run, and the last test paints
 * every painter over every probe area in each choosable theme.
 */
#include "desktop/foundation/housing_painters.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "desktop/foundation/paint_probe.h"
#include "test_numbers.h"

namespace vantorel::desktop::visual {
namespace {

using paint_probe::InkedPixels;
using paint_probe::kEveryTheme;
using paint_probe::kProbeAreas;
using paint_probe::PaintInto;
using paint_probe::SamePixels;
using visual_data::PathCommand;

using test::kInf;
using test::kNaN;

// ---- path data
// -----------------------------------------------------------------------------------

TEST(PathFromData, BuildsTheGripsInTheirUnitBox) {
  // With no even-odd flag and a limit of 0, which means no limit (see the next test), the grip
  // outline must fill exactly the unit box centred on the origin.
  const juce::Rectangle<float> grip =
      PathFromData(visual_data::geometry::kGrip, false, 0).getBounds();
  EXPECT_FLOAT_EQ(grip.getX(), -0.5f);
  EXPECT_FLOAT_EQ(grip.getRight(), 0.5f);
  EXPECT_FLOAT_EQ(grip.getY(), -0.5f);
  EXPECT_FLOAT_EQ(grip.getBottom(), 0.5f);
  const juce::Path index = PathFromData(visual_data::geometry::kGripIndex, false, 0);
  // The index mark is a line of zero width running vertically from y = -0.28 to 0.28.
  EXPECT_EQ(index.getBounds(), juce::Rectangle<float>(0.0f, -0.28f, 0.0f, 0.56f));
  // Passing false for the flag keeps the fold shape on non-zero winding.
  EXPECT_TRUE(PathFromData(visual_data::geometry::kGripFold, false, 0).isUsingNonZeroWinding());
}

// The limit counts sub-paths, and building stops at the move that would open sub-path limit + 1.
// The three sub-paths here end at (1, 1), (6, 5) and (10, 12). Limit 1 keeps only the triangle,
// limit 2 stops before M 9 9, which gives a right edge of 6 and a bottom of 5, and limits 0 and 3
// keep everything.
TEST(PathFromData, StopsAtTheMoveAfterTheSubPathLimit) {
  const PathCommand commands[] = {{'M', 0, 0}, {'L', 1, 0}, {'L', 1, 1}, {'Z'},
                                  {'M', 5, 5}, {'L', 6, 5}, {'M', 9, 9}, {'L', 10, 12}};
  struct Case {
    int limit;
    float right;
    float bottom;
  };
  const Case cases[] = {{0, 10.0f, 12.0f}, {1, 1.0f, 1.0f}, {2, 6.0f, 5.0f}, {3, 10.0f, 12.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const juce::Rectangle<float> bounds = PathFromData(commands, false, c.limit).getBounds();
    EXPECT_EQ(bounds.getRight(), c.right);
    EXPECT_EQ(bounds.getBottom(), c.bottom);
  }
}

// The unknown letters 'X' and '?' are skipped together with their coordinates; if either had been
// kept, the bounds would reach 50 or -9. The bottom of 4 comes from the cubic's control points,
// because the curve itself stays above y = 4. Passing true selects even-odd filling.
TEST(PathFromData, HonoursTheWindingFlagAndSkipsUnknownCommands) {
  const PathCommand commands[] = {
      {'M', 0, 0}, {'X', 50, 50}, {'Q', 2, 0, 2, 2}, {'C', 2, 4, 0, 4, 0, 3}, {'?', -9, -9}, {'Z'}};
  const juce::Path evenOdd = PathFromData(commands, true, 0);
  EXPECT_FALSE(evenOdd.isUsingNonZeroWinding());
  EXPECT_EQ(evenOdd.getBounds().getRight(), 2.0f);
  EXPECT_EQ(evenOdd.getBounds().getBottom(), 4.0f);
  EXPECT_EQ(evenOdd.getBounds().getX(), 0.0f);
  // An empty command list gives an empty path rather than failing.
  EXPECT_TRUE(PathFromData({}, false, 0).isEmpty());
}

// ---- panel
// ---------------------------------------------------------------------------------------

TEST(Panel, CornerGrowsWithHeightUpToTwelve) {
  struct Case {
    float height;
    float corner;
  };
  // The cases fit a corner of (height − 1) × 0.12, capped at 12 and floored at 0. For example, 50
  // gives 49 × 0.12 = 5.88, 101 gives exactly 12, and heights of 1 or less give square corners.
  const Case cases[] = {
      {200.0f, 12.0f}, {101.0f, 12.0f}, {50.0f, 5.88f}, {1.0f, 0.0f}, {0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_NEAR(PanelCorner(c.height), c.corner, 1e-4f);
  }
}

// Panel paints from the theme alone, so a red colour argument and a transparent one must produce
// identical pixels.
TEST(Panel, IgnoresTheColourItIsGiven) {
  for (ui::SurfaceTheme theme : kEveryTheme) {
    SCOPED_TRACE(static_cast<int>(theme));
    const juce::Rectangle<float> area(10.0f, 10.0f, 180.0f, 90.0f);
    const juce::Image red =
        PaintInto([&](juce::Graphics& g) { Panel(g, area, juce::Colours::red, theme); });
    const juce::Image clear = PaintInto(
        [&](juce::Graphics& g) { Panel(g, area, juce::Colours::transparentBlack, theme); });
    EXPECT_TRUE(SamePixels(red, clear));
    // Most of the 180 × 90 area must be inked; the bound of 170 × 85 leaves room for the rounded
    // corners and antialiased edges.
    EXPECT_GT(InkedPixels(red), 170 * 85);
  }
}

TEST(Panel, RoundsItsCornersByHeight) {
  // The pixel two in from the corner lies outside a corner of 12 but inside one of 5.9.
  const juce::Image tall = PaintInto([](juce::Graphics& g) {
    Panel(g, {0.0f, 0.0f, 120.0f, 150.0f}, {}, ui::SurfaceTheme::Graphite);
  });
  const juce::Image low = PaintInto([](juce::Graphics& g) {
    Panel(g, {0.0f, 0.0f, 120.0f, 50.0f}, {}, ui::SurfaceTheme::Graphite);
  });
  EXPECT_EQ(tall.getPixelAt(2, 2).getAlpha(), 0);
  EXPECT_GT(low.getPixelAt(2, 2).getAlpha(), 0);
  // The centre of the tall panel is fully opaque, so its transparent corner pixel comes from the
  // rounding and not from a faint fill.
  EXPECT_EQ(tall.getPixelAt(60, 75).getAlpha(), 255);
}

TEST(Panel, TakesItsColoursFromTheTheme) {
  const auto paint = [](ui::SurfaceTheme theme) {
    return PaintInto([&](juce::Graphics& g) { Panel(g, {0.0f, 0.0f, 100.0f, 100.0f}, {}, theme); });
  };
  const juce::Image graphite = paint(ui::SurfaceTheme::Graphite);
  const juce::Image obsidian = paint(ui::SurfaceTheme::Obsidian);
  // The bottom of the panel fades into the field colour of each surface.
  EXPECT_TRUE(paint_probe::NearColour(graphite.getPixelAt(50, 98), juce::Colour(0xff11171b), 2));
  EXPECT_TRUE(paint_probe::NearColour(obsidian.getPixelAt(50, 98), juce::Colour(0xff090d10), 2));
  // Silver must paint the same pixels as Graphite, so these two themes share their panel colours.
  EXPECT_TRUE(SamePixels(paint(ui::SurfaceTheme::Silver), graphite));
}

TEST(Panel, FollowsTheCurrentTheme) {
  paint_probe::ScopedThemeChanges themes;
  // For each choosable theme, the overload without a theme must paint the same pixels as passing
  // the active theme explicitly.
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SCOPED_TRACE(static_cast<int>(theme));
    visual_v2::SetActiveTheme(theme);
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 70.0f);
    EXPECT_TRUE(SamePixels(PaintInto([&](juce::Graphics& g) { Panel(g, area, {}); }),
                           PaintInto([&](juce::Graphics& g) { Panel(g, area, {}, theme); })));
  }
}

// ---- brushed metal
// -------------------------------------------------------------------------------

std::vector<int> ShellRows(float top, float height, float start) {
  // Records the rows ForEachShellLine visits, in order, so that line placement can be compared
  // without painting.
  std::vector<int> rows;
  ForEachShellLine(top, height, start, [&](int row) { rows.push_back(row); });
  return rows;
}

TEST(FillMetallicShell, BrushesEveryFifthRowFromItsStart) {
  struct Case {
    float top, height;
    std::vector<int> light, dark;
  };
  const std::vector<Case> cases = {
      {0.0f, 4.0f, {3}, {}},  {0.0f, 5.0f, {3}, {}},
      {0.0f, 6.0f, {3}, {5}}, {10.5f, 12.0f, {13, 18}, {15, 20}},
      {0.0f, 0.0f, {}, {}},   {2.0f, 23.0f, {5, 10, 15, 20}, {7, 12, 17, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " + " << c.height);
    EXPECT_EQ(ShellRows(c.top, c.height, kShellLightLineStart), c.light);
    EXPECT_EQ(ShellRows(c.top, c.height, kShellDarkLineStart), c.dark);
  }
}

TEST(FillMetallicShell, RunsFromLightTopLeftToDarkBottomRight) {
  const juce::Image shell = PaintInto([](juce::Graphics& g) {
    FillMetallicShell(g, {0.0f, 0.0f, 200.0f, 100.0f});
  });
  const juce::Colour topLeft = shell.getPixelAt(0, 0);
  const juce::Colour bottomRight = shell.getPixelAt(199, 99);
  // The shell is opaque in every pixel, corners included, and the brighter top-left pixel shows
  // the direction of the diagonal gradient.
  EXPECT_EQ(topLeft.getAlpha(), 255);
  EXPECT_GT(topLeft.getBrightness(), bottomRight.getBrightness());
  EXPECT_EQ(InkedPixels(shell), 200 * 100);
}

// ---- tint
// ----------------------------------------------------------------------------------------

TEST(Tint, GivesTaggedSlidersTheirCategoryAndTheRestTheInk) {
  // Tint walks the component tree, so the slider nested inside a child component is reached too.
  // An untagged slider gets the theme's ink rather than the orange passed in.
  for (ui::SurfaceTheme theme : kEveryTheme) {
    SCOPED_TRACE(static_cast<int>(theme));
    juce::Component panel;
    juce::Component group;
    juce::Slider source;
    juce::Slider plain;
    juce::Slider shared;
    juce::Slider nested;
    // Tag 7 is expected to come out as category 1's colour in the checks below.
    source.getProperties().set(visual::kSourceAccentProperty, 7);
    // The shared flag wins over the source tag on the same slider, so this slider gets the global
    // accent and not category 2's colour.
    shared.getProperties().set(visual::kSharedAccentProperty, true);
    shared.getProperties().set(visual::kSourceAccentProperty, 2);
    panel.addAndMakeVisible(source);
    panel.addAndMakeVisible(plain);
    panel.addAndMakeVisible(shared);
    panel.addAndMakeVisible(group);
    group.addAndMakeVisible(nested);

    Tint(panel, juce::Colours::orange, theme);

    const juce::Colour ink(ui::PaletteArgb(theme, ui::PaletteRole::Ink));
    const juce::Colour category1(ui::CategoryArgb(theme, 1));
    // Pinning category 1's colour means the mapping from tag 7 is checked against a fixed value,
    // and not only against the same lookup that Tint uses.
    EXPECT_EQ(category1, juce::Colour(0xff9c9af5));
    for (int id : {juce::Slider::rotarySliderFillColourId, juce::Slider::trackColourId,
                   juce::Slider::thumbColourId}) {
      EXPECT_EQ(source.findColour(id), category1);
      EXPECT_EQ(plain.findColour(id), ink);
      EXPECT_EQ(nested.findColour(id), ink);
      EXPECT_EQ(shared.findColour(id), juce::Colour(ui::kAccentArgb));
    }
  }
}

TEST(Tint, ColoursASliderWithTheColourGivenToIt) {
  juce::Slider slider;
  Tint(slider, juce::Colours::orange, ui::SurfaceTheme::Obsidian);
  // A slider tinted directly with no tag takes the colour passed in instead of the ink.
  EXPECT_EQ(slider.findColour(juce::Slider::trackColourId), juce::Colours::orange);
  juce::Slider negative;
  // With a negative tag and a transparent colour, the slider falls back to a fixed theme colour
  // rather than to a category entry.
  negative.getProperties().set(visual::kSourceAccentProperty, -1);
  Tint(negative, juce::Colours::transparentBlack, ui::SurfaceTheme::Obsidian);
  EXPECT_EQ(negative.findColour(juce::Slider::thumbColourId), juce::Colour(0xffecf0f2));
}

TEST(Tint, SetsButtonComboAndScrollBarColoursFromTheTheme) {
  const ui::SurfaceTheme theme = ui::SurfaceTheme::Obsidian;
  juce::Component panel;
  juce::TextButton button;
  juce::ComboBox combo;
  juce::ScrollBar bar(true);
  juce::TextButton nestedButton;
  panel.addAndMakeVisible(button);
  panel.addAndMakeVisible(combo);
  panel.addAndMakeVisible(bar);
  button.addAndMakeVisible(nestedButton);

  Tint(button, juce::Colours::orange, theme);
  // A button tinted directly takes the given orange as its on colour and a theme colour for its
  // body.
  EXPECT_EQ(button.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff0d1216));
  EXPECT_EQ(button.findColour(juce::TextButton::buttonOnColourId), juce::Colours::orange);
  // Children are tinted with no colour of their own, so they take the accent.
  EXPECT_EQ(nestedButton.findColour(juce::TextButton::buttonOnColourId),
            juce::Colour(ui::kAccentArgb));

  // Tinting the parent with transparent black counts as giving no colour, so the button's on
  // colour becomes the accent and replaces the orange set above.
  Tint(panel, juce::Colours::transparentBlack, theme);
  EXPECT_EQ(button.findColour(juce::TextButton::buttonOnColourId), juce::Colour(ui::kAccentArgb));
  EXPECT_EQ(combo.findColour(juce::ComboBox::outlineColourId), juce::Colour(0xff313b42));
  EXPECT_EQ(combo.findColour(juce::ComboBox::arrowColourId), juce::Colour(0xff89949c));
  // The scroll bar thumb uses the combo box arrow colour at half alpha.
  EXPECT_EQ(bar.findColour(juce::ScrollBar::thumbColourId),
            juce::Colour(0xff89949c).withAlpha(0.5f));
}

// ---- folded grip
// ---------------------------------------------------------------------------------

juce::Image Grip(float size, bool active, bool focused,
                 juce::Colour colour = juce::Colour(0xff90b9dc)) {
  // Draws a grip centred on (60, 50) with one default colour, so images differ only by size and
  // state.
  return PaintInto([&](juce::Graphics& g) {
    DrawFoldedGrip(g, {60.0f, 50.0f}, size, colour, active, focused);
  });
}

TEST(DrawFoldedGrip, DrawsSmallGripsAtSixPixels) {
  // Sizes below 6 are drawn at 6, so 3 and 0.01 give the same pixels as 6, while 7 gives different
  // pixels.
  EXPECT_TRUE(SamePixels(Grip(3.0f, false, false), Grip(6.0f, false, false)));
  EXPECT_TRUE(SamePixels(Grip(0.01f, true, true), Grip(6.0f, true, true)));
  EXPECT_FALSE(SamePixels(Grip(6.0f, false, false), Grip(7.0f, false, false)));
  EXPECT_GT(InkedPixels(Grip(6.0f, false, false)), 10);
}

TEST(DrawFoldedGrip, DrawsNothingForASizeThatIsNotAPositiveNumber) {
  // Zero, negative, NaN and infinite sizes are all rejected rather than being raised to the
  // minimum of 6, so none of them inks a pixel.
  for (float size : {0.0f, -4.0f, kNaN, kInf, -kInf}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(InkedPixels(Grip(size, true, true)), 0);
  }
}

TEST(DrawFoldedGrip, FocusAddsARingAroundTheBox) {
  const juce::Image plain = Grip(20.0f, false, false);
  const juce::Image focused = Grip(20.0f, false, true);
  // The ring sits 3 pixels outside the 20-pixel box centred on (60, 50).
  const juce::Rectangle<int> ringRow(47, 36, 26, 2);
  EXPECT_EQ(InkedPixels(plain, ringRow), 0);
  EXPECT_GT(InkedPixels(focused, ringRow), 15);
  // Being active changes the pixels on its own, without focus.
  EXPECT_FALSE(SamePixels(Grip(20.0f, true, false), plain));
}

// ---- data ribbon
// ---------------------------------------------------------------------------------

juce::Image Ribbon(float thickness, juce::Rectangle<float> area = {0.0f, 0.0f, 200.0f, 100.0f}) {
  // A horizontal line at y = 30 from x = 20 to 180 gives every column in between the same band
  // depth, so one column is enough to measure it.
  juce::Path line;
  line.startNewSubPath(20.0f, 30.0f);
  line.lineTo(180.0f, 30.0f);
  return PaintInto([&](juce::Graphics& g) {
    DrawDataRibbon(g, line, area, juce::Colour(0xff76c2b1), thickness);
  });
}

// How far below the curve the band reaches, in whole rows, in the column x = 100.
int BandDepth(const juce::Image& image) {
  // Counting starts at row 31 and the result includes row 30, so a band that inks no row below the
  // line still reports 1. For example, if rows 31 to 41 are inked and 42 is clear, the result is
  // 42 − 30 = 12.
  int row = 31;
  while (row < image.getHeight() && image.getPixelAt(100, row).getAlpha() > 0) ++row;
  return row - 30;
}

TEST(DrawDataRibbon, HoldsTheBandBetweenOneAndTwelvePixels) {
  struct Case {
    float thickness;
    int depth;
  };
  // Thickness is clamped to between 1 and 12 pixels. Both 20 and infinity give 12, 0.2 gives 1,
  // and NaN and negative infinity fall to the minimum rather than drawing nothing.
  const Case cases[] = {{20.0f, 12}, {12.0f, 12}, {6.0f, 6},  {1.0f, 1},
                        {0.2f, 1},   {kNaN, 1},   {-kInf, 1}, {kInf, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness);
    EXPECT_EQ(BandDepth(Ribbon(c.thickness)), c.depth);
  }
}

TEST(DrawDataRibbon, StaysInsideItsArea) {
  // The area spans x 50 to 110 and y 0 to 36. The strips to its left, to its right and below it
  // must stay blank.
  const juce::Image clipped = Ribbon(12.0f, {50.0f, 0.0f, 60.0f, 36.0f});
  EXPECT_EQ(InkedPixels(clipped, {0, 0, 50, 100}), 0);
  EXPECT_EQ(InkedPixels(clipped, {110, 0, 90, 100}), 0);
  EXPECT_EQ(InkedPixels(clipped, {0, 36, 200, 64}), 0);
  // Rows 28 to 35 hold the line at y 30 and the top of the band, which is clipped at 36; 300
  // pixels is five full rows of the 60-pixel width.
  EXPECT_GT(InkedPixels(clipped, {50, 28, 60, 8}), 300);
}

// A zero width, a negative height or an empty path each draw nothing.
TEST(DrawDataRibbon, DrawsNothingWithoutAPathOrAnArea) {
  EXPECT_EQ(InkedPixels(Ribbon(4.0f, {0.0f, 0.0f, 0.0f, 100.0f})), 0);
  EXPECT_EQ(InkedPixels(Ribbon(4.0f, {0.0f, 0.0f, 200.0f, -3.0f})), 0);
  const juce::Image empty = PaintInto([](juce::Graphics& g) {
    DrawDataRibbon(g, {}, {0.0f, 0.0f, 100.0f, 100.0f}, juce::Colours::white, 4.0f);
  });
  EXPECT_EQ(InkedPixels(empty), 0);
}

// ---- every painter, every theme, every size
// ------------------------------------------------------

TEST(HousingPainters, PaintAtEverySizeInEveryTheme) {
  paint_probe::ScopedThemeChanges themes;
  // A cubic that rises and falls across 240 pixels, so different probe areas catch different parts
  // of it.
  juce::Path curve;
  curve.startNewSubPath(0.0f, 40.0f);
  curve.cubicTo(60.0f, -10.0f, 120.0f, 90.0f, 240.0f, 20.0f);
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    visual_v2::SetActiveTheme(theme);
    for (const paint_probe::ProbeArea& probe : kProbeAreas) {
      SCOPED_TRACE(testing::Message() << "theme " << static_cast<int>(theme) << " " << probe.name);
      const juce::Rectangle<float> area = probe.area;
      // Only areas with positive width and height count as drawable. The grip is sized by the
      // area's height, so it must vanish whenever the area is flat or inverted.
      const bool drawable = area.getWidth() > 0.0f && area.getHeight() > 0.0f;
      const juce::Image panel = PaintInto([&](juce::Graphics& g) { Panel(g, area, {}); });
      const juce::Image shell = PaintInto([&](juce::Graphics& g) { FillMetallicShell(g, area); });
      const juce::Image ribbon = PaintInto([&](juce::Graphics& g) {
        DrawDataRibbon(g, curve, area, juce::Colour(visual::Colour(2)), 5.0f);
      });
      const juce::Image grip = PaintInto([&](juce::Graphics& g) {
        DrawFoldedGrip(g, {128.0f, 80.0f}, area.getHeight(), visual::Colour(4), true, true);
      });
      EXPECT_EQ(InkedPixels(panel) > 0, drawable);
      EXPECT_EQ(InkedPixels(shell) > 0, drawable);
      EXPECT_EQ(InkedPixels(grip) > 0, drawable);
      // The ribbon is only required to vanish when the area is not drawable, because in a drawable
      // area the curve may miss the area and leave it blank.
      if (!drawable) {
        EXPECT_EQ(InkedPixels(ribbon), 0);
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual
