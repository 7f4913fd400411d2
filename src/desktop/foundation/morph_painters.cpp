/*
 * Paints the morph rail, its endpoint buttons, modulation marks on linear controls and small
 * source glyphs, and maps control ids to the elastic body each one wears. The rail is built in
 * layers: a shadow, a recessed track, a groove that swells around the thumb, tick marks, an accent
 * trail behind the thumb and, last, a material grip from the material painters. Each overload
 * without a theme uses `ThemeStorage()`. Modulation marks read flags and a live target from the
 * slider's property set, so what they draw depends on properties set on the control.
 */
#include "desktop/foundation/morph_painters.h"

#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "ui/shape_math.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop::visual_v2 {
namespace {

using ui::PaletteRole;

// The groove edges are sampled at 81 points each (indices 0 through 80 inclusive), spread evenly
// across the track width.
constexpr int kRailSamples = 80;
// Standard deviation, in pixels, of the Gaussian swell around the thumb: 42 px from the thumb the
// bump is exp(-0.5), about 0.61 of its peak.
constexpr float kRailBumpWidth = 42.0f;
// Length in pixels of the accent trail drawn to the left of the thumb.
constexpr float kTrailLength = 52.0f;

// Which body each control wears; every id not listed wears the generic one.
struct RoleOfControl {
  int id;
  ui::ElasticRole role;
};
constexpr ui::ElasticRole kLevel = ui::ElasticRole::kLevel;
constexpr ui::ElasticRole kEffect = ui::ElasticRole::kEffect;
// `RoleFor` scans this table in order, so if an id were listed twice the first entry would win.
constexpr RoleOfControl kControlRoles[] = {
    // Output and engine-mix gains, master gain, the classic view's oscillator levels and tuning.
    {0, kLevel},
    {73, kLevel},
    {74, kLevel},
    {75, kLevel},
    {158, kLevel},
    {159, kLevel},
    {160, kLevel},
    {161, kLevel},
    {194, kLevel},
    // Delay and reverb sends; chorus, delay and space amounts.
    {129, kEffect},
    {130, kEffect},
    {131, kEffect},
    {132, kEffect},
    {133, kEffect},
    {134, kEffect},
    {135, kEffect},
    {143, kEffect},
    {146, kEffect},
    {149, kEffect},
    // Cutoffs and brightness; resonances; tone controls; warmth; widths.
    {9, ui::ElasticRole::kCutoff},
    {89, ui::ElasticRole::kCutoff},
    {100, ui::ElasticRole::kCutoff},
    {111, ui::ElasticRole::kCutoff},
    {185, ui::ElasticRole::kCutoff},
    {10, ui::ElasticRole::kResonance},
    {90, ui::ElasticRole::kResonance},
    {101, ui::ElasticRole::kResonance},
    {112, ui::ElasticRole::kResonance},
    {195, ui::ElasticRole::kResonance},
    {81, ui::ElasticRole::kTone},
    {82, ui::ElasticRole::kTone},
    {83, ui::ElasticRole::kTone},
    {142, ui::ElasticRole::kTone},
    {196, ui::ElasticRole::kTone},
    {176, ui::ElasticRole::kWarmth},
    {139, ui::ElasticRole::kWidth},
    {197, ui::ElasticRole::kWidth},
};

juce::Colour MorphPaintersRole(ui::SurfaceTheme theme, PaletteRole role) {
  return PaletteColour(theme, role);
}

// A property that is absent reads as false.
bool Flag(const juce::Slider& control, const char* key) {
  return static_cast<bool>(control.getProperties().getWithDefault(key, false));
}

// `across` is the diameter, not the radius.
void Circle(juce::Graphics& g, juce::Point<float> centre, float across) {
  g.fillEllipse(centre.x - across / 2.0f, centre.y - across / 2.0f, across, across);
}

}  // namespace

// A thumb position outside the track lands on the nearer track edge.
float MorphThumbX(juce::Rectangle<float> track, float thumbX) {
  return ui::ClampShape(thumbX, track.getX(), track.getRight());
}

// Priority is engaged, then focused, then preview; an idle thumb (0.25) is brighter than a preview
// one (0.05).
float MorphThumbEmphasis(bool engaged, bool focused, bool preview) {
  if (engaged) return 1.0f;
  if (focused) return 0.65f;
  if (preview) return 0.05f;
  return 0.25f;
}

void PaintMorphRail(juce::Graphics& g, juce::Rectangle<float> track, float thumbX, bool engaged,
                    bool focused, bool enabled, bool preview) {
  PaintMorphRail(g, track, thumbX, engaged, focused, enabled, preview, ThemeStorage());
}

void PaintMorphRail(juce::Graphics& g, juce::Rectangle<float> track, float thumbX, bool engaged,
                    bool focused, bool enabled, bool preview, ui::SurfaceTheme theme) {
  const float x = track.getX();
  const float w = track.getWidth();
  const float h = track.getHeight();
  // Written as negated comparisons so a NaN width or height also draws nothing; tracks under 12 px
  // in either direction are skipped.
  if (!(w >= 12.0f) || !(h >= 12.0f)) return;
  const float T = MorphThumbX(track, thumbX);
  const float cy = track.getCentreY();
  // Every alpha on the rail is multiplied by this, so a disabled rail is drawn at 0.4 of its
  // normal strength.
  const float o = enabled ? 1.0f : 0.4f;
  // The rail body reaches 8 px past the track on each side and is 16 px tall around the centre
  // line, so a thumb clamped to a track edge still sits on the rail.
  const float rx = x - 8.0f;
  const float ry = cy - 8.0f;
  const float rw = w + 16.0f;
  const juce::Colour light(kRailLightArgb);
  const juce::Colour dark(kRailDarkArgb);
  const juce::Colour accent(ui::kAccentArgb);
  const juce::Colour ink = MorphPaintersRole(theme, PaletteRole::Ink);

  g.setColour(juce::Colours::black.withAlpha(0.23f * o));
  g.fillRoundedRectangle(rx - 1.0f, ry + 2.0f, std::max(rw + 2.0f, 0.0f), 18.0f, 10.0f);

  g.setGradientFill(juce::ColourGradient(
      dark.withAlpha(o), rx, ry, MorphPaintersRole(theme, PaletteRole::Surface).withAlpha(o), rx,
      ry + 16.0f, false));
  g.fillRoundedRectangle(rx, ry, rw, 16.0f, 8.0f);
  g.setColour(light.withAlpha(0.16f * o));
  g.drawRoundedRectangle(rx + 0.5f, ry + 0.5f, std::max(rw - 1.0f, 0.0f), 15.0f, 8.0f, 1.0f);

  // The groove swells around the thumb, as if the rail were pressed there.
  juce::Path groove;
  // Upper groove edge: cy - 1 - 4.6 * bump. At the thumb the bump is 1 and the edge rises to cy -
  // 5.6; far away it rests at cy - 1.
  for (int i = 0; i <= kRailSamples; ++i) {
    const float xi = x + w * static_cast<float>(i) / kRailSamples;
    const float bump = std::exp(-std::pow((xi - T) / kRailBumpWidth, 2.0f) / 2.0f);
    const float yi = cy - 1.0f - 4.6f * bump;
    if (i == 0)
      groove.startNewSubPath(xi, yi);
    else
      groove.lineTo(xi, yi);
  }
  // The lower edge runs back from right to left so the two edges close into one band. At the thumb
  // it reaches cy + 3.8, making the band 9.4 px thick there against 2.3 px far away.
  for (int i = kRailSamples; i >= 0; --i) {
    const float xi = x + w * static_cast<float>(i) / kRailSamples;
    const float bump = std::exp(-std::pow((xi - T) / kRailBumpWidth, 2.0f) / 2.0f);
    groove.lineTo(xi, cy + 1.3f + 2.5f * bump);
  }
  groove.closeSubPath();
  // The gradient runs vertically at the thumb's x, from cy - 6 to cy + 5, which covers the band at
  // its widest.
  juce::ColourGradient grooveFill(light.withAlpha(0.74f * o), T, cy - 6.0f,
                                  dark.withAlpha(0.95f * o), T, cy + 5.0f, false);
  grooveFill.addColour(0.39, light.withAlpha(0.96f * o));
  // In preview the accent stop in the groove is about half as strong.
  grooveFill.addColour(0.65, accent.withAlpha((preview ? 0.15f : 0.31f) * o));
  g.setGradientFill(grooveFill);
  g.fillPath(groove);

  // Ticks mark a quarter, half and three quarters of the track; the middle one is taller and
  // darker.
  const float tickTop = cy + 10.0f;
  g.setColour(ink.withAlpha(0.16f * o));
  g.fillRect(x + 0.25f * w - 0.5f, tickTop, 1.0f, 2.3f);
  g.fillRect(x + 0.75f * w - 0.5f, tickTop, 1.0f, 2.3f);
  g.setColour(ink.withAlpha(0.3f * o));
  g.fillRect(x + 0.5f * w - 0.5f, tickTop, 1.0f, 4.0f);

  // The trail is cut at the track's left edge, but its gradient still starts 52 px before the
  // thumb, so the fade stays anchored to the thumb when cut. A thumb at the left edge gets no
  // trail.
  const float trailStart = std::max(x, T - kTrailLength);
  if (T > trailStart) {
    g.setGradientFill(juce::ColourGradient(accent.withAlpha(0.0f), T - kTrailLength, cy,
                                           accent.withAlpha((engaged ? 0.75f : 0.35f) * o), T, cy,
                                           false));
    g.drawLine(trailStart, cy, T, cy, 1.3f);
  }

  // For a 30 px track the grip radius is 0.36 * 30 = 10.8 (kept within 9..17) and the halo limit
  // is min(14.7, 19.5) = 14.7.
  PaintMaterialGrip(g, {T, cy}, std::clamp(0.36f * h, 9.0f, 17.0f), theme,
                    MorphThumbEmphasis(engaged, focused, preview), enabled,
                    std::min(0.49f * h, 19.5f));

  // The focus ring sits 2 px outside the rail body on every side.
  if (focused) {
    g.setColour(accent.withAlpha(0.75f * o));
    g.drawRoundedRectangle(rx - 2.0f, ry - 2.0f, std::max(rw + 4.0f, 0.0f), 20.0f, 10.0f, 1.0f);
  }
}

void PaintMorphEndpoint(juce::Graphics& g, juce::Rectangle<float> bounds, bool selected,
                        bool highlighted, bool down, bool focused, bool enabled) {
  PaintMorphEndpoint(g, bounds, selected, highlighted, down, focused, enabled, ThemeStorage());
}

void PaintMorphEndpoint(juce::Graphics& g, juce::Rectangle<float> bounds, bool selected,
                        bool highlighted, bool down, bool focused, bool enabled,
                        ui::SurfaceTheme theme) {
  const float l = enabled ? 1.0f : 0.4f;
  // The body is inset 1 px on each side, with sizes floored at zero so small bounds never yield a
  // negative rectangle.
  const juce::Rectangle<float> body(bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                    std::max(bounds.getWidth() - 2.0f, 0.0f),
                                    std::max(bounds.getHeight() - 2.0f, 0.0f));
  // Example: 30 px bounds give a 28 px body and a corner of 8.4; taller bodies stop at 13.
  const float corner = std::min(0.3f * body.getHeight(), 13.0f);
  const juce::Colour accent(ui::kAccentArgb);
  const juce::Colour ink = MorphPaintersRole(theme, PaletteRole::Ink);

  g.setColour(juce::Colours::black.withAlpha(0.2f * l));
  g.fillRoundedRectangle(body.translated(0.0f, 2.0f), corner);

  // A pressed button is lifted least and a hovered one most.
  const float lift = down ? 0.02f : (highlighted ? 0.2f : 0.1f);
  g.setGradientFill(juce::ColourGradient(
      MorphPaintersRole(theme, PaletteRole::Surface).brighter(lift).withAlpha(l), body.getTopLeft(),
      MorphPaintersRole(theme, PaletteRole::Field).withAlpha(l), body.getBottomRight(), false));
  g.fillRoundedRectangle(body, corner);

  // Selected or focused buttons are outlined in the accent, but only selection raises the alpha to
  // 0.65; a focused, unselected button uses the accent at 0.22.
  g.setColour((selected || focused ? accent : ink).withAlpha((selected ? 0.65f : 0.22f) * l));
  g.drawRoundedRectangle(body.getX() + 0.5f, body.getY() + 0.5f,
                         std::max(body.getWidth() - 1.0f, 0.0f),
                         std::max(body.getHeight() - 1.0f, 0.0f), corner, focused ? 1.5f : 1.0f);

  g.setColour(ink.withAlpha(0.18f * l));
  // The highlight line sits 2 px below the top and is inset by the corner radius so it stays on
  // the flat part of the edge.
  g.drawHorizontalLine(static_cast<int>(body.getY() + 2.0f), body.getX() + corner,
                       body.getRight() - corner);

  // The selection bar is 16 x 2 px, centred, 5 px above the bottom edge.
  if (selected) {
    g.setColour(accent.withAlpha(0.85f * l));
    g.fillRoundedRectangle(body.getCentreX() - 8.0f, body.getBottom() - 5.0f, 16.0f, 2.0f, 1.0f);
  }
}

// Returns the live target when feedback is flagged as available and the target property holds a
// finite number; otherwise it falls back to the value clamped to 0..1. A target outside 0..1 is
// clamped too.
float ModulationMarkPosition(const juce::Slider& control, float value) {
  const float v = ui::ClampShape(value, 0.0f, 1.0f);
  if (!Flag(control, kModFeedbackAvailableProperty)) return v;
  const juce::var* target = control.getProperties().getVarPointer(kModTargetProperty);
  if (target == nullptr || !(target->isDouble() || target->isInt() || target->isInt64())) return v;
  const double t = static_cast<double>(*target);
  return std::isfinite(t) ? std::clamp(static_cast<float>(t), 0.0f, 1.0f) : v;
}

void PaintLinearModulation(juce::Graphics& g, const juce::Slider& control, juce::Point<float> start,
                           juce::Point<float> end, float value, bool compact) {
  if (!Flag(control, kModAssignedProperty)) return;
  const float v = ui::ClampShape(value, 0.0f, 1.0f);
  const bool live = Flag(control, kModFeedbackAvailableProperty);
  const float t = ModulationMarkPosition(control, value);
  // Both marks are interpolated along the segment from `start` to `end`.
  const juce::Point<float> target = start + (end - start) * t;
  const juce::Point<float> current = start + (end - start) * v;
  const float r = compact ? 3.6f : 6.0f;
  const float D = control.isEnabled() ? 1.0f : 0.32f;
  const juce::Colour violet(kModulationVioletArgb);

  // Without live feedback `t` equals the clamped value, so the hollow ring marks the current
  // position.
  if (!live) {
    g.setColour(violet.withAlpha(0.65f * D));
    g.drawEllipse(target.x - r / 2.0f, target.y - r / 2.0f, r, r, compact ? 1.0f : 1.2f);
    return;
  }
  // The full-size mark adds a wide faint line and an 8.8 px disc beneath the solid strokes as a
  // halo.
  if (!compact) {
    g.setColour(violet.withAlpha(0.18f * D));
    g.drawLine({current, target}, 6.0f);
    Circle(g, target, 8.8f);
  }
  g.setColour(violet.withAlpha(D));
  g.drawLine({current, target}, compact ? 2.0f : 2.8f);
  Circle(g, target, r);
  // A white dot in the centre of the target disc.
  g.setColour(juce::Colours::white.withAlpha(0.9f * D));
  Circle(g, target, compact ? 1.2f : 2.0f);
}

void DrawSourceGlyph(juce::Graphics& g, juce::Rectangle<float> box, SourceGlyph glyph,
                     juce::Colour colour) {
  g.setColour(colour);
  const float x = box.getX();
  const float y = box.getY();
  const float w = box.getWidth();
  const float h = box.getHeight();
  // Every glyph is laid out in fractions of `box`, so it scales with the box.
  switch (glyph) {
    case SourceGlyph::kWave: {
      juce::Path wave;
      wave.startNewSubPath(x, y + 0.55f * h);
      wave.cubicTo(x + 0.18f * w, y + 0.1f * h, x + 0.32f * w, y + 0.12f * h, x + 0.45f * w,
                   y + 0.55f * h);
      wave.cubicTo(x + 0.62f * w, y + 0.95f * h, x + 0.76f * w, y + 0.92f * h, x + w,
                   y + 0.38f * h);
      g.strokePath(wave, juce::PathStrokeType(1.6f));
      break;
    }
    case SourceGlyph::kOperators: {
      // Four operators joined in a chain by three faint lines; the second is drawn larger.
      const juce::Point<float> operators[] = {{x + 0.22f * w, y + 0.2f * h},
                                              {x + 0.75f * w, y + 0.32f * h},
                                              {x + 0.3f * w, y + 0.8f * h},
                                              {x + 0.79f * w, y + 0.82f * h}};
      g.setColour(colour.withMultipliedAlpha(0.45f));
      for (int i = 0; i < 3; ++i) g.drawLine({operators[i], operators[i + 1]}, 1.0f);
      g.setColour(colour);
      for (int i = 0; i < 4; ++i) {
        const float across = i == 1 ? 5.2f : 3.8f;
        g.drawEllipse(operators[i].x - across / 2.0f, operators[i].y - across / 2.0f, across,
                      across, 1.3f);
      }
      break;
    }
    case SourceGlyph::kPartials: {
      // Five bars rising from the bottom edge, heights stepping up by 0.14 of the box each.
      const float places[] = {0.1f, 0.28f, 0.46f, 0.64f, 0.82f};
      const float heights[] = {0.25f, 0.39f, 0.53f, 0.67f, 0.81f};
      for (int i = 0; i < 5; ++i) {
        const float lx = x + places[i] * w;
        g.drawLine(lx, box.getBottom(), lx, box.getBottom() - heights[i] * h, 1.6f);
      }
      break;
    }
  }
}

// Index 1 gives operators and 2 gives partials; every other index, negative ones included, gives
// the wave.
SourceGlyph GlyphForEngine(int sourceIndex) {
  if (sourceIndex == 1) return SourceGlyph::kOperators;
  if (sourceIndex == 2) return SourceGlyph::kPartials;
  return SourceGlyph::kWave;
}

// Linear scan of `kControlRoles`; ids not in the table get the generic body.
ui::ElasticRole RoleFor(dsp::ControlId id) {
  for (const RoleOfControl& entry : kControlRoles) {
    if (entry.id == static_cast<int>(id)) return entry.role;
  }
  return ui::ElasticRole::kGeneric;
}

}  // namespace vantorel::desktop::visual_v2
