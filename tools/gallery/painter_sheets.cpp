/*
 * Paints four sheets of the shared housing, material, geometry and morph painters into grids of
 * captioned cells. Each paint call fills the themed background and splits the bounds with Grid.
 * For each cell, Caption draws the label and returns the area below it, and that area goes to a
 * painter. The theme is read from ThemeStorage on every call, so a theme change shows on the next
 * repaint. The material and geometry sheets own one VolumeCache per painted body and pass each by
 * a fixed index. The housing and morph sheets hold real sliders whose properties the painters
 * read.
 */
#include "tools/gallery/painter_sheets.h"

#include <array>
#include <vector>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "ui/material_geometry.h"

namespace vantorel::gallery {
namespace {

using desktop::PaletteColour;
using desktop::visual_v2::VolumeCache;
using ui::PaletteRole;
using ui::material::Kind;

// Returns the stored theme afresh each time it is called, rather than holding it in a member.
ui::SurfaceTheme CurrentTheme() {
  return desktop::visual_v2::ThemeStorage();
}

// The sheet split into a grid of equal cells, in reading order, with a gap between them.
std::vector<juce::Rectangle<float>> Grid(juce::Rectangle<float> bounds, int columns, int rows) {
  // The outer margin and the gaps between cells are both kGap. For the 960×600 housing sheet with
  // 3×2 cells, the bounds shrink to 936×576 at (12,12), and each cell is w = (936−24)/3 = 304 by h
  // = (576−12)/2 = 282. Cell 5 (row 1, column 2) then starts at (644, 306).
  constexpr float kGap = 12.0f;
  bounds = bounds.reduced(kGap);
  const float w =
      (bounds.getWidth() - kGap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const float h =
      (bounds.getHeight() - kGap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
  std::vector<juce::Rectangle<float>> cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      cells.emplace_back(bounds.getX() + static_cast<float>(c) * (w + kGap),
                         bounds.getY() + static_cast<float>(r) * (h + kGap), w, h);
  return cells;
}

// Writes the caption at the top of a cell and returns what is left below it.
juce::Rectangle<float> Caption(juce::Graphics& g, juce::Rectangle<float> cell,
                               const juce::String& text) {
  // Leaves this colour and font set on g, so any later text drawn without setting its own inherits
  // them.
  g.setColour(PaletteColour(CurrentTheme(), PaletteRole::MutedInk));
  g.setFont(desktop::typography::Font(12.0f, true));
  // removeFromTop works on the local copy, so the 18-pixel caption strip is cut from cell before
  // the remainder is shrunk by 4 on each side.
  g.drawFittedText(text, cell.removeFromTop(18.0f).toNearestInt(), juce::Justification::centredLeft,
                   1);
  return cell.reduced(4.0f);
}

void Background(juce::Graphics& g) {
  g.fillAll(PaletteColour(CurrentTheme(), PaletteRole::Window));
}

juce::Colour Category(unsigned index) {
  return desktop::visual::Colour(index);
}

// ---- housing -----------------------------------------------------------------------------------

class HousingSheet : public juce::Component {
 public:
  // All three sliders share one style, range and value; only the properties set on source_ and
  // shared_ tell them apart. The value is set without notification, since nothing listens.
  HousingSheet() {
    source_.getProperties().set(desktop::visual::kSourceAccentProperty, 2);
    shared_.getProperties().set(desktop::visual::kSharedAccentProperty, true);
    for (juce::Slider* slider : {&plain_, &source_, &shared_}) {
      slider->setSliderStyle(juce::Slider::LinearHorizontal);
      slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
      slider->setRange(0.0, 1.0);
      slider->setValue(0.62, juce::dontSendNotification);
      tintBox_.addAndMakeVisible(*slider);
    }
    addAndMakeVisible(tintBox_);
    desktop::visual::Tint(tintBox_, juce::Colours::transparentBlack);
    setSize(960, 600);
  }

  // Cell 5 is recomputed here to match paint. The 22-pixel trim equals Caption's 18-pixel strip
  // plus its 4-pixel inset, so the box sits exactly under the caption text.
  void resized() override {
    const juce::Rectangle<float> cell = Grid(getLocalBounds().toFloat(), 3, 2)[5];
    tintBox_.setBounds(cell.withTrimmedTop(22.0f).reduced(4.0f).toNearestInt());
    juce::Rectangle<int> area = tintBox_.getLocalBounds().reduced(8);
    // The box's inner area is cut into three equal rows, and each slider is centred 24 pixels tall
    // in its row, in the order plain, source, shared.
    const int row = area.getHeight() / 3;
    for (juce::Slider* slider : {&plain_, &source_, &shared_})
      slider->setBounds(area.removeFromTop(row).withSizeKeepingCentre(area.getWidth(), 24));
  }

  // Cells 0 to 4 are painted here; cell 5 gets only its caption, because its sliders are child
  // components that paint themselves.
  void paint(juce::Graphics& g) override {
    Background(g);
    const std::vector<juce::Rectangle<float>> cells = Grid(getLocalBounds().toFloat(), 3, 2);
    desktop::visual::Panel(g, Caption(g, cells[0], "PANEL"), {});
    desktop::visual::FillMetallicShell(g, Caption(g, cells[1], "METALLIC SHELL"));

    const juce::Rectangle<float> rack = Caption(g, cells[2], "PANELS ON A SHELL");
    desktop::visual::FillMetallicShell(g, rack);
    // Two panels split the inner width of the shell in half, each inset by 4 so the shell shows
    // between and around them.
    juce::Rectangle<float> inner = rack.reduced(10.0f);
    const float half = inner.getWidth() / 2.0f;
    desktop::visual::Panel(g, inner.removeFromLeft(half).reduced(4.0f), {});
    desktop::visual::Panel(g, inner.reduced(4.0f), {});

    // Three rows of four grips. The row picks the size (8, 14 or 22), and the column picks the
    // category colour and sets the last two flags. Columns 2 and 3 pass true for the first flag,
    // and only column 3 for the second. Centres fall at 14, 38, 62 and 86 percent across and at
    // 20, 50 and 80 percent down.
    const juce::Rectangle<float> grips = Caption(g, cells[3], "FOLDED GRIPS / ACTIVE / FOCUSED");
    const float sizes[] = {8.0f, 14.0f, 22.0f};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) {
        const juce::Point<float> centre(
            grips.getX() + grips.getWidth() * (0.14f + 0.24f * static_cast<float>(column)),
            grips.getY() + grips.getHeight() * (0.2f + 0.3f * static_cast<float>(row)));
        desktop::visual::DrawFoldedGrip(g, centre, sizes[row],
                                        Category(static_cast<unsigned>(column)), column >= 2,
                                        column == 3);
      }
    }

    const juce::Rectangle<float> ribbons = Caption(g, cells[4], "DATA RIBBONS / 4 AND 12 DEEP");
    // The area is split into two half-height bands. The top band uses category 2 with 4.0 as the
    // last argument and the bottom uses category 4 with 12.0.
    for (int i = 0; i < 2; ++i) {
      const juce::Rectangle<float> band =
          ribbons.withHeight(ribbons.getHeight() / 2.0f)
              .translated(0.0f, static_cast<float>(i) * ribbons.getHeight() / 2.0f)
              .reduced(2.0f);
      // An envelope-like curve: attack, decay to a sustain, release.
      juce::Path curve;
      // Starts 14 pixels above the band bottom and ends at the same height on the right edge, with
      // a flat stretch at the band centre from 45 to 70 percent of the width.
      curve.startNewSubPath(band.getX(), band.getBottom() - 14.0f);
      curve.quadraticTo(band.getX() + 0.1f * band.getWidth(), band.getY() + 4.0f,
                        band.getX() + 0.2f * band.getWidth(), band.getY() + 6.0f);
      curve.quadraticTo(band.getX() + 0.3f * band.getWidth(), band.getCentreY(),
                        band.getX() + 0.45f * band.getWidth(), band.getCentreY());
      curve.lineTo(band.getX() + 0.7f * band.getWidth(), band.getCentreY());
      curve.quadraticTo(band.getX() + 0.8f * band.getWidth(), band.getBottom() - 16.0f,
                        band.getRight(), band.getBottom() - 14.0f);
      desktop::visual::DrawDataRibbon(g, curve, band, Category(i == 0 ? 2u : 4u),
                                      i == 0 ? 4.0f : 12.0f);
    }
    Caption(g, cells[5], "TINT / INK, SOURCE 2, SHARED ACCENT");
  }

 private:
  // Parent of the three sliders. The tint is applied to this box, not to each slider.
  juce::Component tintBox_;
  juce::Slider plain_;
  juce::Slider source_;
  juce::Slider shared_;
};

// ---- material ----------------------------------------------------------------------------------

ui::SourceMaterialState Source(float character, int handle = -1, float pullY = 0.0f) {
  // Every field but character, handle and pullY is fixed. When no handle is given, -1 and 0.0 are
  // passed.
  return {0.62f, 0.45f, 0.55f, character, 0.35f, 0.5f, handle, 0.2f, pullY};
}

// An outline placed into a cell with the body's usual aspect.
juce::Rectangle<float> BodyArea(juce::Rectangle<float> cell, float aspect) {
  // The largest rectangle with width = height × aspect that fits in the cell, centred. For a
  // 240×100 cell at aspect 1.6 this gives 160×100; for 200×100 at aspect 2.0 it fills the cell.
  return cell.withSizeKeepingCentre(std::min(cell.getWidth(), cell.getHeight() * aspect),
                                    std::min(cell.getHeight(), cell.getWidth() / aspect));
}

class MaterialSheet : public juce::Component {
 public:
  MaterialSheet() { setSize(1080, 600); }

  void paint(juce::Graphics& g) override {
    Background(g);
    const ui::SurfaceTheme theme = CurrentTheme();
    // 4×2 grid on the 1080×600 sheet, so eight cells, each used once in reading order.
    const std::vector<juce::Rectangle<float>> cells = Grid(getLocalBounds().toFloat(), 4, 2);
    const std::vector<ui::Point> elastic =
        ui::ElasticShape(ui::ElasticRole::kCutoff, {0.62f, 1.0f, 0.0f, 0.0f, 0.0f, true}, 64);
    desktop::visual_v2::PaintSculptedObject(
        g, elastic, BodyArea(Caption(g, cells[0], "SCULPTED / GLOW AT MARKER"), 1.6f), theme, 1.0f,
        true, caches_[0], 0.62f);

    struct Body {
      const char* caption;
      ui::SourceKind source;
      Kind kind;
      ui::SourceMaterialState state;
      float glow;
      float glowX;
    };
    // Each body lands in cell i + 1 and uses cache i + 1, keeping cell 0 and cache 0 for the
    // sculpted shape above.
    const Body bodies[] = {
        {"SUBTRACTIVE", ui::SourceKind::kSubtractive, Kind::kSubtractive, Source(0.4f), 0.0f, 0.5f},
        {"FM / GLOW", ui::SourceKind::kFm, Kind::kFm, Source(0.6f), 0.6f, 0.3f},
        {"ADDITIVE / HANDLE 4 DRAGGED", ui::SourceKind::kAdditive, Kind::kAdditive,
         Source(0.9f, 3, 0.8f), 1.0f, 0.64f},
    };
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
      const Body& b = bodies[i];
      const std::vector<ui::Point> outline = ui::SourceMaterial(b.source, b.state, 120);
      desktop::visual_v2::PaintVolumetricMaterial(
          g, outline, BodyArea(Caption(g, cells[i + 1], b.caption), 2.0f), theme, b.kind, b.glow,
          b.glowX, caches_[i + 1], true, false, 1.0f, false);
    }

    // Three anchors shape the woven surface, which is built once and reused for the disabled
    // variant below.
    const ui::SoundAnchor anchors[] = {
        {0.22f, 0.9f, 0.0f, 0.0f, 0}, {0.48f, 0.3f, 0.5f, 0.8f, 1}, {0.74f, 0.7f, -0.4f, 0.0f, 2}};
    const std::vector<ui::Point> surface = ui::SoundSurfaceBody(anchors, 96);
    desktop::visual_v2::PaintVolumetricMaterial(
        g, surface, BodyArea(Caption(g, cells[4], "WOVEN SURFACE / CACHED"), 2.2f), theme,
        Kind::kPlain, 0.5f, 0.48f, caches_[4], true, false, 1.0f, false);

    // Cell 5 holds two bodies. The top half is the FM body with the flag after the cache set
    // false; the bottom is the surface with the next flag set true. Each keeps its own cache, 5
    // and 6.
    juce::Rectangle<float> variants = Caption(g, cells[5], "DISABLED / REDUCED DETAIL");
    const std::vector<ui::Point> fm = ui::SourceMaterial(ui::SourceKind::kFm, Source(0.5f), 96);
    desktop::visual_v2::PaintVolumetricMaterial(
        g, fm, BodyArea(variants.removeFromTop(variants.getHeight() / 2.0f), 2.0f), theme,
        Kind::kFm, 0.0f, 0.5f, caches_[5], false, false, 1.0f, false);
    desktop::visual_v2::PaintVolumetricMaterial(g, surface, BodyArea(variants, 2.2f), theme,
                                                Kind::kPlain, 0.0f, 0.5f, caches_[6], true, true,
                                                1.0f, false);

    const std::vector<ui::Point> tinted =
        ui::SourceMaterial(ui::SourceKind::kSubtractive, Source(0.7f), 96);
    // The only call that passes an opacity below 1 and an explicit accent colour.
    desktop::visual_v2::PaintVolumetricMaterial(
        g, tinted, BodyArea(Caption(g, cells[6], "ACCENT GLOW / 0.6 OPACITY"), 2.0f), theme,
        Kind::kSubtractive, 0.9f, 0.4f, caches_[7], true, false, 0.6f, false, Category(0));

    const juce::Rectangle<float> grips = Caption(g, cells[7], "GRIPS / EMPHASIS, DISABLED, ACCENT");
    const float emphasis[] = {0.0f, 0.25f, 0.65f, 1.0f};
    // Six grips in two rows of three. The first four take emphasis from the table with the flag
    // true; i = 4 passes 0.65 with the flag false, and i = 5 passes 0.65 with the flag true and
    // category 0 as accent. Size is 9 percent of the area height clamped to 6–14, so a 200-pixel
    // area gives 14.
    for (int i = 0; i < 6; ++i) {
      const juce::Point<float> centre(
          grips.getX() + grips.getWidth() * (0.2f + 0.3f * static_cast<float>(i % 3)),
          grips.getY() + grips.getHeight() * (i < 3 ? 0.3f : 0.72f));
      const float size = std::clamp(grips.getHeight() * 0.09f, 6.0f, 14.0f);
      if (i < 4)
        desktop::visual_v2::PaintMaterialGrip(g, centre, size, theme, emphasis[i], true,
                                              grips.getHeight() * 0.2f);
      else
        desktop::visual_v2::PaintMaterialGrip(g, centre, size, theme, 0.65f, i == 5,
                                              grips.getHeight() * 0.2f,
                                              i == 5 ? std::optional(Category(0)) : std::nullopt);
    }
  }

 private:
  // One cache per painted body, indices 0 to 7, each used by exactly one call in paint.
  std::array<VolumeCache, 8> caches_;
};

// ---- geometry ----------------------------------------------------------------------------------

class GeometrySheet : public juce::Component {
 public:
  GeometrySheet() { setSize(1080, 720); }

  void paint(juce::Graphics& g) override {
    Background(g);
    const ui::SurfaceTheme theme = CurrentTheme();
    // 4×3 grid, so twelve cells: nine roles, then the pressed shape, the spindle and the layered
    // scene.
    const std::vector<juce::Rectangle<float>> cells = Grid(getLocalBounds().toFloat(), 4, 3);
    const char* roles[] = {"LEVEL",  "EFFECT", "CUTOFF",  "RESONANCE", "TONE",
                           "WARMTH", "SPARE",  "GENERIC", "WIDTH"};
    // Roles 0 to 8 are cast straight to ElasticRole, and the labels in roles are matched to them
    // by index only. Each role uses its own cell and cache.
    for (int role = 0; role < 9; ++role) {
      const std::vector<ui::Point> body = ui::ElasticShape(
          static_cast<ui::ElasticRole>(role), {0.55f, 0.0f, 0.0f, 0.0f, 0.0f, false}, 64);
      desktop::visual_v2::PaintSculptedObject(
          g, body,
          BodyArea(Caption(g, cells[static_cast<std::size_t>(role)],
                           juce::String("ROLE ") + juce::String(role) + " / " + roles[role]),
                   1.6f),
          theme, 0.0f, true, caches_[static_cast<std::size_t>(role)], 0.5f);
    }
    const std::vector<ui::Point> pressed =
        ui::ElasticShape(ui::ElasticRole::kResonance, {0.8f, 1.0f, 1.0f, 0.6f, 1.0f, true}, 64);
    desktop::visual_v2::PaintSculptedObject(
        g, pressed, BodyArea(Caption(g, cells[9], "RESONANCE / PRESSED AND PULLED"), 1.6f), theme,
        1.0f, true, caches_[9], 0.55f);

    const std::vector<ui::Point> spindle =
        ui::SourceMaterial(static_cast<ui::SourceKind>(3), Source(0.5f, 1, -0.7f), 96);
    desktop::visual_v2::PaintVolumetricMaterial(
        g, spindle, BodyArea(Caption(g, cells[10], "FLAT SPINDLE / HANDLE 2 DRAGGED"), 2.0f), theme,
        Kind::kSubtractive, 0.8f, 0.34f, caches_[10], true, false, 1.0f, false);

    // The woven surface with the two further depth layers the design workspace draws behind it.
    const juce::Rectangle<float> scene =
        BodyArea(Caption(g, cells[11], "SOUND SURFACE / DEPTH LAYERS"), 2.2f);
    // An empty anchor list gives the surface with no sound anchors shaping it.
    const std::vector<ui::Point> body = ui::SoundSurfaceBody({}, 96);
    // Both layers are derived from the same body. They are painted far, then near, then the body
    // itself, so the body ends up on top. Opacity rises from 0.45 to 0.7 to 1.0, and only the body
    // glows.
    const std::vector<ui::Point> far = ui::SceneDepthLayer(body, 0.62f, 0.087f, 2.5f);
    const std::vector<ui::Point> near = ui::SceneDepthLayer(body, 0.87f, -0.15f, 0.8f);
    desktop::visual_v2::PaintVolumetricMaterial(g, far, scene, theme, Kind::kPlain, 0.0f, 0.5f,
                                                caches_[11], true, false, 0.45f, false);
    desktop::visual_v2::PaintVolumetricMaterial(g, near, scene, theme, Kind::kPlain, 0.0f, 0.5f,
                                                caches_[12], true, false, 0.7f, false);
    desktop::visual_v2::PaintVolumetricMaterial(g, body, scene, theme, Kind::kPlain, 0.3f, 0.5f,
                                                caches_[13], true, false, 1.0f, false);
  }

 private:
  // Indices 0 to 8 for the roles, 9 for the pressed shape, 10 for the spindle and 11 to 13 for the
  // three scene layers.
  std::array<VolumeCache, 14> caches_;
};

// ---- morph, modulation, glyphs -----------------------------------------------------------------

class MorphSheet : public juce::Component {
 public:
  // The four sliders are never added as children; they only carry the properties that
  // PaintLinearModulation reads. All are assigned and targeted at 0.82, but only slider 0 lacks
  // feedback, and slider 3 is disabled. This matches the labels in paint.
  MorphSheet() {
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      juce::Slider& mark = marks_[i];
      mark.getProperties().set(desktop::visual_v2::kModAssignedProperty, true);
      mark.getProperties().set(desktop::visual_v2::kModFeedbackAvailableProperty, i > 0);
      mark.getProperties().set(desktop::visual_v2::kModTargetProperty, 0.82);
    }
    marks_[3].setEnabled(false);
    setSize(960, 560);
  }

  void paint(juce::Graphics& g) override {
    Background(g);
    const ui::SurfaceTheme theme = CurrentTheme();
    const juce::Colour ink = PaletteColour(theme, PaletteRole::Ink);
    // Two cells: the rails on the left; on the right, the marks take the top 60 percent and the
    // glyphs take the rest.
    const std::vector<juce::Rectangle<float>> cells = Grid(getLocalBounds().toFloat(), 2, 1);

    juce::Rectangle<float> rails = Caption(g, cells[0], "MORPH RAILS AND ENDPOINTS");
    struct Rail {
      const char* label;
      float position;
      bool engaged, focused, enabled, preview;
      bool aSelected, bHighlighted, down;
    };
    const Rail states[] = {
        {"RESTING", 0.3f, false, false, true, false, true, false, false},
        {"ENGAGED", 0.6f, true, false, true, false, false, true, false},
        {"FOCUSED", 0.8f, false, true, true, false, false, false, true},
        {"PREVIEW", 0.45f, false, false, true, true, true, true, false},
        {"DISABLED", 0.2f, false, false, false, false, true, false, false},
    };
    // Each state gets an equal share of the height. Its label takes the first 16 pixels, and the
    // remaining row is capped at 40 pixels tall and centred.
    const float rowHeight = rails.getHeight() / static_cast<float>(std::size(states));
    g.setFont(desktop::typography::Font(13.0f, true));
    for (const Rail& s : states) {
      juce::Rectangle<float> row = rails.removeFromTop(rowHeight);
      g.setColour(PaletteColour(theme, PaletteRole::MutedInk));
      g.drawText(s.label, row.removeFromTop(16.0f), juce::Justification::centredLeft);
      row = row.withSizeKeepingCentre(row.getWidth(), std::min(row.getHeight(), 40.0f));
      // A and B are 44-pixel squares at each end. The track sits between them, 14 pixels in from
      // each, and is capped at 28 pixels tall.
      const juce::Rectangle<float> a = row.removeFromLeft(44.0f);
      const juce::Rectangle<float> b = row.removeFromRight(44.0f);
      const juce::Rectangle<float> track =
          row.reduced(14.0f, 0.0f)
              .withSizeKeepingCentre(row.getWidth() - 28.0f, std::min(row.getHeight(), 28.0f));
      // Endpoint A takes only its selection and enabled state. B is selected whenever A is not and
      // also takes the highlight, down and focus flags.
      desktop::visual_v2::PaintMorphEndpoint(g, a, s.aSelected, false, false, false, s.enabled,
                                             theme);
      desktop::visual_v2::PaintMorphEndpoint(g, b, !s.aSelected, s.bHighlighted, s.down, s.focused,
                                             s.enabled, theme);
      g.setColour(ink.withAlpha(s.enabled ? 0.9f : 0.4f));
      g.drawText("A", a, juce::Justification::centred);
      g.drawText("B", b, juce::Justification::centred);
      // The thumb position maps linearly onto the track; a 300-pixel track at position 0.6 puts it
      // 180 pixels from the left.
      desktop::visual_v2::PaintMorphRail(g, track, track.getX() + s.position * track.getWidth(),
                                         s.engaged, s.focused, s.enabled, s.preview, theme);
    }

    juce::Rectangle<float> right = cells[1];
    juce::Rectangle<float> modulation =
        Caption(g, right.removeFromTop(right.getHeight() * 0.6f), "MODULATION MARKS");
    const char* labels[] = {"ASSIGNED / NO FEEDBACK", "LIVE", "LIVE / COMPACT", "LIVE / DISABLED"};
    const float markRow = modulation.getHeight() / 4.0f;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      juce::Rectangle<float> row = modulation.removeFromTop(markRow);
      g.setColour(PaletteColour(theme, PaletteRole::MutedInk));
      g.drawText(labels[i], row.removeFromTop(16.0f), juce::Justification::centredLeft);
      const float y = row.getCentreY();
      const juce::Point<float> start(row.getX() + 10.0f, y);
      const juce::Point<float> end(row.getRight() - 10.0f, y);
      g.setColour(PaletteColour(theme, PaletteRole::Line));
      g.drawLine({start, end}, 2.0f);
      // The control's own value, as a small notch under the line.
      const float valueX = start.x + 0.35f * (end.x - start.x);
      g.setColour(ink.withAlpha(0.8f));
      g.fillRect(valueX - 1.0f, y + 5.0f, 2.0f, 6.0f);
      desktop::visual_v2::PaintLinearModulation(g, marks_[i], start, end, 0.35f, i == 2);
    }

    juce::Rectangle<float> glyphs = Caption(g, right, "SOURCE GLYPHS / WAVE, OPERATORS, PARTIALS");
    const float glyphSizes[] = {16.0f, 28.0f, 48.0f};
    const float glyphRow = glyphs.getHeight() / 3.0f;
    // Rows run by glyph kind 0 to 2, and columns by size. Width is capped at the column less 8,
    // and height is 0.7 of the width, capped at the row less 6.
    for (int glyph = 0; glyph < 3; ++glyph) {
      juce::Rectangle<float> row = glyphs.removeFromTop(glyphRow);
      const float column = row.getWidth() / 3.0f;
      for (float size : glyphSizes) {
        const float width = std::min(size, column - 8.0f);
        const juce::Rectangle<float> box = row.removeFromLeft(column).withSizeKeepingCentre(
            width, std::min(width * 0.7f, glyphRow - 6.0f));
        desktop::visual_v2::DrawSourceGlyph(g, box,
                                            static_cast<desktop::visual_v2::SourceGlyph>(glyph),
                                            Category(static_cast<unsigned>(glyph)));
      }
    }
  }

 private:
  // Ordered to match labels in paint; index 3 is the disabled one.
  std::array<juce::Slider, 4> marks_;
};

}  // namespace

// None of the four sheets reads the context; each builds its content from fixed values.
std::unique_ptr<juce::Component> MakeHousingPainterSheet(const GalleryContext&) {
  return std::make_unique<HousingSheet>();
}

std::unique_ptr<juce::Component> MakeMaterialPainterSheet(const GalleryContext&) {
  return std::make_unique<MaterialSheet>();
}

std::unique_ptr<juce::Component> MakeMaterialGeometrySheet(const GalleryContext&) {
  return std::make_unique<GeometrySheet>();
}

std::unique_ptr<juce::Component> MakeMorphPainterSheet(const GalleryContext&) {
  return std::make_unique<MorphSheet>();
}

}  // namespace vantorel::gallery
