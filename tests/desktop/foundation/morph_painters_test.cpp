/*
 * Tests the morph painters in two ways: some paint into an image through PaintInto and check its
 * pixels with InkedPixels or SamePixels, and others call the pure helpers (thumb clamping,
 * emphasis, mark position, glyph and role lookups) directly. The helpers Rail, Endpoint and Marks
 * fix the geometry, so each pixel coordinate probed below can be worked out from their constants.
 * Modulation state reaches PaintLinearModulation only through the slider's property set. The last
 * test runs every painter over every choosable theme and every probe area.
 */
#include "desktop/foundation/morph_painters.h"

#include <gtest/gtest.h>

#include <limits>

#include "desktop/foundation/paint_probe.h"
#include "test_numbers.h"

namespace vantorel::desktop::visual_v2 {
namespace {

using paint_probe::InkedPixels;
using paint_probe::PaintInto;
using paint_probe::SamePixels;

using test::kInf;
using test::kNaN;

// ---- morph rail
// ----------------------------------------------------------------------------------

struct RailState {
  // The default of 120 lies well inside kTrack, whose x span runs from 40 to 210.
  float thumbX = 120.0f;
  bool engaged = false;
  bool focused = false;
  bool enabled = true;
  bool preview = false;
  ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
};

// The track spans x 40 to 210 and y 60 to 90, so its centre line is y = 75; the ring and trough
// probes below are derived from these edges.
const juce::Rectangle<float> kTrack(40.0f, 60.0f, 170.0f, 30.0f);

// Every field of the state goes to PaintMorphRail. The track can be overridden so the size test
// can shrink it.
juce::Image Rail(const RailState& s, juce::Rectangle<float> track = kTrack) {
  return PaintInto([&](juce::Graphics& g) {
    PaintMorphRail(g, track, s.thumbX, s.engaged, s.focused, s.enabled, s.preview, s.theme);
  });
}

// The limit holds for width and height alike: 11 or 11.9 paints nothing, a NaN width paints
// nothing, and exactly 12 by 12 paints over 100 pixels.
TEST(PaintMorphRail, DrawsNothingOnATrackBelowTwelvePixels) {
  const RailState state;
  EXPECT_EQ(InkedPixels(Rail(state, {40.0f, 60.0f, 170.0f, 11.0f})), 0);
  EXPECT_EQ(InkedPixels(Rail(state, {40.0f, 60.0f, 11.9f, 30.0f})), 0);
  EXPECT_EQ(InkedPixels(Rail(state, {40.0f, 60.0f, kNaN, 30.0f})), 0);
  EXPECT_GT(InkedPixels(Rail(state, {40.0f, 60.0f, 12.0f, 12.0f})), 100);
}

TEST(PaintMorphRail, HoldsTheThumbInsideTheTrack) {
  struct Case {
    float thumbX, placed;
  };
  // Each placed value is thumbX clamped to the track's ends [40, 210], e.g. 300 becomes 210. NaN
  // and negative infinity land on the left end, and positive infinity lands on the right end.
  const Case cases[] = {{-100.0f, 40.0f}, {40.0f, 40.0f}, {125.0f, 125.0f}, {300.0f, 210.0f},
                        {kNaN, 40.0f},    {-kInf, 40.0f}, {kInf, 210.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thumbX);
    EXPECT_EQ(MorphThumbX(kTrack, c.thumbX), c.placed);
  }
  // Left of the track the thumb sits at its left end and the trail shrinks to nothing.
  RailState left;
  left.engaged = true;
  left.thumbX = -60.0f;
  RailState atEnd = left;
  atEnd.thumbX = 40.0f;
  // Identical whole images show that -60 and 40 draw the same thumb and the same trail, so the
  // painter uses only the clamped position.
  EXPECT_TRUE(SamePixels(Rail(left), Rail(atEnd)));
}

TEST(PaintMorphRail, ThumbEmphasisPrefersEngagedThenFocusedThenPreview) {
  struct Case {
    bool engaged, focused, preview;
    float emphasis;
  };
  // Engaged gives 1.0 whatever the other flags are, and focused gives 0.65 even with preview set.
  // Preview alone gives 0.05, which is below the idle 0.25.
  const Case cases[] = {{true, true, true, 1.0f},    {true, false, false, 1.0f},
                        {false, true, true, 0.65f},  {false, true, false, 0.65f},
                        {false, false, true, 0.05f}, {false, false, false, 0.25f}};
  for (const Case& c : cases) {
    // The booleans stream as 1 or 0, so a failing case prints a label such as "011".
    SCOPED_TRACE(testing::Message() << c.engaged << c.focused << c.preview);
    EXPECT_FLOAT_EQ(MorphThumbEmphasis(c.engaged, c.focused, c.preview), c.emphasis);
  }
}

TEST(PaintMorphRail, FocusDrawsARingAroundTheTrough) {
  RailState plain;
  plain.thumbX = 40.0f;  // keep the thumb's halo away from the ring's top edge
  RailState focused = plain;
  focused.focused = true;
  // The ring's top edge runs 10 pixels above the track's centre line (75), between the ends.
  const juce::Rectangle<int> ringTop(60, 64, 130, 2);
  EXPECT_EQ(InkedPixels(Rail(plain), ringTop), 0);
  EXPECT_GT(InkedPixels(Rail(focused), ringTop), 120);
}

TEST(PaintMorphRail, TheTroughTakesTheSurfaceOfTheTheme) {
  RailState graphite;
  RailState obsidian;
  obsidian.theme = ui::SurfaceTheme::Obsidian;
  // Near the trough's lower edge, away from the thumb, the fill is nearly the surface colour.
  const juce::Colour g = Rail(graphite).getPixelAt(50, 81);
  const juce::Colour o = Rail(obsidian).getPixelAt(50, 81);
  EXPECT_GT(g.getBrightness(), o.getBrightness());
  RailState disabled;
  disabled.enabled = false;
  // Disabling fades the same trough pixel rather than recolouring it, so only alpha is compared.
  EXPECT_LT(Rail(disabled).getPixelAt(50, 81).getAlpha(),
            Rail(graphite).getPixelAt(50, 81).getAlpha());
}

// ---- endpoint
// ------------------------------------------------------------------------------------

juce::Image Endpoint(bool selected, bool highlighted, bool down, bool focused, bool enabled,
                     ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite,
                     juce::Rectangle<float> bounds = {20.0f, 20.0f, 60.0f, 40.0f}) {
  // The default bounds give a body from x 20 to 80 and y 20 to 60, centred on x = 50.
  return PaintInto([&](juce::Graphics& g) {
    PaintMorphEndpoint(g, bounds, selected, highlighted, down, focused, enabled, theme);
  });
}

TEST(PaintMorphEndpoint, MarksTheSelectedEndpointBelowItsMiddle) {
  // The 16 x 2 mark is centred on x = 50 with its top 5 above the body's bottom (59).
  const juce::Image selected = Endpoint(true, false, false, false, true);
  const juce::Image plain = Endpoint(false, false, false, false, true);
  // Row 54 is 5 above 59, the top row of the mark. The accent reads as blue exceeding red by more
  // than 60, and the unselected body stays within 30.
  const juce::Colour markPixel = selected.getPixelAt(50, 54);
  EXPECT_GT(markPixel.getBlue(), markPixel.getRed() + 60);
  EXPECT_FALSE(SamePixels(selected, plain));
  EXPECT_LT(plain.getPixelAt(50, 54).getBlue(), plain.getPixelAt(50, 54).getRed() + 30);
}

TEST(PaintMorphEndpoint, LightsUpWhenHighlightedAndDarkensWhenDown) {
  // Pixel (30, 28) sits just inside the body's top-left. The down case also sets highlighted, so
  // pressing must darken below resting even though highlighting brightens.
  const float resting =
      Endpoint(false, false, false, false, true).getPixelAt(30, 28).getBrightness();
  const float highlighted =
      Endpoint(false, true, false, false, true).getPixelAt(30, 28).getBrightness();
  const float down = Endpoint(false, true, true, false, true).getPixelAt(30, 28).getBrightness();
  EXPECT_GT(highlighted, resting);
  EXPECT_LT(down, resting);
  // Inside the body, a disabled endpoint paints with lower alpha than an enabled one.
  EXPECT_LT(Endpoint(false, false, false, false, false).getPixelAt(40, 40).getAlpha(),
            Endpoint(false, false, false, false, true).getPixelAt(40, 40).getAlpha());
}

TEST(PaintMorphEndpoint, OutlinesInTheAccentWhenSelectedOrFocused) {
  // The outline's left edge at x = 21.5, halfway down.
  for (bool selected : {false, true}) {
    for (bool focused : {false, true}) {
      SCOPED_TRACE(testing::Message() << selected << focused);
      // Column 21 covers x 21 to 22, the pixel that holds the outline's centre at 21.5. Accent
      // means blue above red by more than 40, and it must appear exactly when selected or focused.
      const juce::Colour edge = Endpoint(selected, false, false, focused, true).getPixelAt(21, 40);
      const bool accent = edge.getBlue() > edge.getRed() + 40;
      EXPECT_EQ(accent, selected || focused);
    }
  }
}

// ---- linear modulation
// ---------------------------------------------------------------------------

juce::Image Marks(const juce::Slider& control, float value, bool compact) {
  // The line runs 200 pixels along row 50 from x = 20, so a normalised position p lands at x = 20
  // + 200 p.
  return PaintInto([&](juce::Graphics& g) {
    PaintLinearModulation(g, control, {20.0f, 50.0f}, {220.0f, 50.0f}, value, compact);
  });
}

// The x where the mark's centre lands, from the violet pixels on the line's row.
float MarkCentre(const juce::Image& image) {
  // Each pixel adds its centre, x + 0.5, weighted by its alpha. A row with no ink returns -1,
  // which fails any nearness check.
  float sum = 0.0f;
  float weight = 0.0f;
  for (int x = 0; x < image.getWidth(); ++x) {
    const float a = image.getPixelAt(x, 50).getFloatAlpha();
    sum += a * static_cast<float>(x) + a * 0.5f;
    weight += a;
  }
  return weight > 0.0f ? sum / weight : -1.0f;
}

TEST(PaintLinearModulation, DrawsNothingUnlessAModulationIsAssigned) {
  juce::Slider control;
  control.getProperties().set(kModFeedbackAvailableProperty, true);
  control.getProperties().set(kModTargetProperty, 0.8);
  // While the assigned property is unset, feedback and a target still draw nothing. Explicitly
  // false draws nothing either, and only true draws.
  EXPECT_EQ(InkedPixels(Marks(control, 0.3f, false)), 0);
  control.getProperties().set(kModAssignedProperty, false);
  EXPECT_EQ(InkedPixels(Marks(control, 0.3f, false)), 0);
  control.getProperties().set(kModAssignedProperty, true);
  EXPECT_GT(InkedPixels(Marks(control, 0.3f, false)), 20);
}

TEST(PaintLinearModulation, PutsTheMarkOnTheLiveTargetOrElseOnTheValue) {
  struct Case {
    const char* name;
    bool live;
    juce::var target;
    float value;
    float position;
  };
  // The target is used only with live feedback and a finite number, so text such as "0.9" is
  // ignored. The integer 1 counts as 1.0, and out-of-range targets clamp to [0, 1]. The fallback
  // value also clamps, and a NaN value gives 0.
  const Case cases[] = {
      {"live target", true, 0.8, 0.3f, 0.8f},
      {"no feedback", false, 0.8, 0.3f, 0.3f},
      {"no target", true, juce::var(), 0.3f, 0.3f},
      {"not a number", true, std::numeric_limits<double>::quiet_NaN(), 0.3f, 0.3f},
      {"infinite", true, std::numeric_limits<double>::infinity(), 0.3f, 0.3f},
      {"text", true, "0.9", 0.3f, 0.3f},
      {"integer", true, 1, 0.3f, 1.0f},
      {"above range", true, 4.0, 0.3f, 1.0f},
      {"below range", true, -2.0, 0.3f, 0.0f},
      {"value above range", false, 0.5, 3.0f, 1.0f},
      {"value not a number", false, 0.5, kNaN, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    juce::Slider control;
    control.getProperties().set(kModAssignedProperty, true);
    control.getProperties().set(kModFeedbackAvailableProperty, c.live);
    // A void target means the property is left unset, not stored as void.
    if (!c.target.isVoid()) control.getProperties().set(kModTargetProperty, c.target);
    EXPECT_FLOAT_EQ(ModulationMarkPosition(control, c.value), c.position);
  }
}

TEST(PaintLinearModulation, DrawsARingWithoutFeedbackAndALiveDotWithIt) {
  juce::Slider control;
  control.getProperties().set(kModAssignedProperty, true);
  control.getProperties().set(kModTargetProperty, 0.75);
  // Without feedback the ring sits on the value: 20 + 200 × 0.25 = 70. Its hollow centre leaves
  // pixel 70 empty, while its sides keep the weighted centre at 70.
  const juce::Image ring = Marks(control, 0.25f, false);
  EXPECT_NEAR(MarkCentre(ring), 70.0f, 1.0f);
  EXPECT_EQ(ring.getPixelAt(70, 50).getAlpha(), 0);  // hollow

  control.getProperties().set(kModFeedbackAvailableProperty, true);
  // With feedback the dot moves to the target: 20 + 200 × 0.75 = 170. The line from the value at
  // 70 to the target passes through x = 120.
  const juce::Image live = Marks(control, 0.25f, false);
  EXPECT_EQ(live.getPixelAt(170, 50).getAlpha(), 255);  // the white dot on the target
  EXPECT_GT(live.getPixelAt(170, 50).getRed(), 200);    // violet lightened by the white dot
  EXPECT_GT(live.getPixelAt(120, 50).getAlpha(), 0);    // the line from value to target
  // Compact mode inks fewer pixels than the full mark with the same inputs.
  EXPECT_GT(InkedPixels(live), InkedPixels(Marks(control, 0.25f, true)));

  // A disabled slider draws the value-to-target line more faintly than the enabled live image.
  control.setEnabled(false);
  EXPECT_LT(Marks(control, 0.25f, false).getPixelAt(120, 50).getAlpha(),
            live.getPixelAt(120, 50).getAlpha());
}

// ---- glyphs and lookups
// --------------------------------------------------------------------------

TEST(DrawSourceGlyph, DrawsEachFamilyInsideItsBoxAndNothingForOthers) {
  const juce::Rectangle<float> box(40.0f, 30.0f, 60.0f, 40.0f);
  // The box grown by 3 on every side becomes the integer rectangle (37, 27, 66, 46). Each glyph
  // must ink more than 40 pixels there and nothing outside it.
  const juce::Rectangle<int> around = box.expanded(3.0f).toNearestInt();
  const SourceGlyph glyphs[] = {SourceGlyph::kWave, SourceGlyph::kOperators,
                                SourceGlyph::kPartials};
  for (SourceGlyph glyph : glyphs) {
    SCOPED_TRACE(static_cast<int>(glyph));
    const juce::Image image = PaintInto(
        [&](juce::Graphics& g) { DrawSourceGlyph(g, box, glyph, juce::Colour(0xffe9b46c)); });
    EXPECT_GT(InkedPixels(image, around), 40);
    EXPECT_EQ(InkedPixels(image), InkedPixels(image, around));
  }
  const juce::Image other = PaintInto([&](juce::Graphics& g) {
    // The value 3 lies past the three glyphs listed above, and it must paint nothing.
    DrawSourceGlyph(g, box, static_cast<SourceGlyph>(3), juce::Colours::white);
  });
  EXPECT_EQ(InkedPixels(other), 0);
}

TEST(DrawSourceGlyph, StandsThePartialsOnTheBottomEdgeRisingToTheRight) {
  const juce::Rectangle<float> box(0.0f, 0.0f, 100.0f, 100.0f);
  const juce::Image image = PaintInto([&](juce::Graphics& g) {
    DrawSourceGlyph(g, box, SourceGlyph::kPartials, juce::Colours::white);
  });
  // Partial heights 25, 39, 53, 67 and 81 at x = 10, 28, 46, 64 and 82.
  const int places[] = {10, 28, 46, 64, 82};
  const int heights[] = {25, 39, 53, 67, 81};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(image.getPixelAt(places[i], 100 - heights[i] + 2).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(places[i], 100 - heights[i] - 3).getAlpha(), 0);
  }
}

TEST(GlyphForEngine, GivesOperatorsToFmPartialsToAdditiveAndTheWaveToTheRest) {
  struct Case {
    int source;
    SourceGlyph glyph;
  };
  // Only sources 1 and 2 pick a special glyph. Other values, including negative and far
  // out-of-range ones, fall back to the wave.
  const Case cases[] = {{0, SourceGlyph::kWave},     {1, SourceGlyph::kOperators},
                        {2, SourceGlyph::kPartials}, {3, SourceGlyph::kWave},
                        {4, SourceGlyph::kWave},     {-1, SourceGlyph::kWave},
                        {99, SourceGlyph::kWave}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(GlyphForEngine(c.source), c.glyph);
  }
}

TEST(RoleFor, MapsEachControlToItsBody) {
  struct Case {
    int id;
    ui::ElasticRole role;
  };
  // Spot checks across the id range, including 65535, which lies outside it and must map to the
  // generic role.
  const Case cases[] = {
      {0, ui::ElasticRole::kLevel},      {75, ui::ElasticRole::kLevel},
      {194, ui::ElasticRole::kLevel},    {129, ui::ElasticRole::kEffect},
      {132, ui::ElasticRole::kEffect},   {149, ui::ElasticRole::kEffect},
      {9, ui::ElasticRole::kCutoff},     {185, ui::ElasticRole::kCutoff},
      {10, ui::ElasticRole::kResonance}, {195, ui::ElasticRole::kResonance},
      {81, ui::ElasticRole::kTone},      {196, ui::ElasticRole::kTone},
      {176, ui::ElasticRole::kWarmth},   {139, ui::ElasticRole::kWidth},
      {197, ui::ElasticRole::kWidth},    {1, ui::ElasticRole::kGeneric},
      {198, ui::ElasticRole::kGeneric},  {225, ui::ElasticRole::kGeneric},
      {226, ui::ElasticRole::kGeneric},  {65535, ui::ElasticRole::kGeneric},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(RoleFor(static_cast<dsp::ControlId>(c.id)), c.role);
  }
}

TEST(RoleFor, GivesNoControlTheSpareBodyAndOnlyTheGenericOneAbove197) {
  // Counts are indexed by the role's underlying value, so the test needs every role below 9.
  int counts[9] = {};
  for (int id = 0; id < dsp::kControlCount; ++id) {
    const ui::ElasticRole role = RoleFor(static_cast<dsp::ControlId>(id));
    ++counts[static_cast<int>(role)];
    if (id > 197) {
      EXPECT_EQ(role, ui::ElasticRole::kGeneric) << id;
    }
  }
  EXPECT_EQ(counts[static_cast<int>(ui::ElasticRole::kSpare)], 0);
  // listed[i] is the expected number of controls with role index i. The generic index is skipped
  // because it collects every remaining control.
  const int listed[] = {9, 10, 5, 5, 5, 1, 0, 0, 2};
  for (int role = 0; role < 9; ++role) {
    if (role == static_cast<int>(ui::ElasticRole::kGeneric)) continue;
    EXPECT_EQ(counts[role], listed[role]) << "role " << role;
  }
}

// ---- every painter, every theme, every size
// ------------------------------------------------------

TEST(MorphPainters, PaintAtEverySizeInEveryTheme) {
  // Kept alive across the loop, in which SetActiveTheme changes the active theme on each pass.
  paint_probe::ScopedThemeChanges themes;
  juce::Slider control;
  control.getProperties().set(kModAssignedProperty, true);
  control.getProperties().set(kModFeedbackAvailableProperty, true);
  control.getProperties().set(kModTargetProperty, 0.9);
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    for (const paint_probe::ProbeArea& probe : paint_probe::kProbeAreas) {
      SCOPED_TRACE(testing::Message() << "theme " << static_cast<int>(theme) << " " << probe.name);
      const juce::Rectangle<float> area = probe.area;
      const bool positive = area.getWidth() > 0.0f && area.getHeight() > 0.0f;
      // The rail must ink pixels exactly when both sides reach 12, the same threshold as the first
      // rail test.
      const bool railSized = area.getWidth() >= 12.0f && area.getHeight() >= 12.0f;
      const juce::Image rail = PaintInto([&](juce::Graphics& g) {
        // No theme is passed here, so the rail is painted while SetActiveTheme has chosen the
        // theme for this pass.
        PaintMorphRail(g, area, area.getCentreX(), true, true, true, false);
      });
      const juce::Image endpoint = PaintInto(
          [&](juce::Graphics& g) { PaintMorphEndpoint(g, area, true, true, false, true, true); });
      const juce::Image marks = PaintInto([&](juce::Graphics& g) {
        PaintLinearModulation(g, control, area.getTopLeft(), area.getBottomRight(), 0.2f, false);
        // Glyph values 0 to 2 cover the three families drawn in DrawSourceGlyph's first test.
        for (int glyph = 0; glyph < 3; ++glyph)
          DrawSourceGlyph(g, area, static_cast<SourceGlyph>(glyph), juce::Colours::white);
      });
      // Ink is only expected where the probe area lies inside the image. The endpoint also needs
      // positive sides and a height above 2 before it must draw.
      if (probe.insideImage) {
        EXPECT_EQ(InkedPixels(rail) > 0, railSized);
        EXPECT_GT(InkedPixels(marks), 0);
      }
      if (positive && area.getHeight() > 2.0f) {
        EXPECT_GT(InkedPixels(endpoint), 0);
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
