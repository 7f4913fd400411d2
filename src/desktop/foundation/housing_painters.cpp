/*
 * Draws the housing pieces many panels share with the framework's graphics: a themed panel whose
 * colours come from the surface theme's palette roles, a brushed-metal shell in fixed colours,
 * recursive colour tinting of controls, a folded grip built from three path shapes, and a shaded
 * band under a curve. PathFromData turns drawing commands into framework paths and builds the grip
 * shapes, which are parsed once and then copied before each transform. The forms of Panel and Tint
 * without a theme read the stored theme and pass it to the full forms.
 */
#include "desktop/foundation/housing_painters.h"

#include "desktop/foundation/surface_palette.h"
#include "ui/shape_math.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop::visual {
namespace {

using ui::PaletteRole;

// Fixed colours rather than palette roles, so the shell looks alike under every theme.
constexpr juce::uint32 kShellDark = 0xff1c2228;
constexpr juce::uint32 kShellMiddle = 0xff2a3239;
constexpr juce::uint32 kShellLight = 0xff3a444c;
constexpr juce::uint32 kGripInk = 0xffd9dde1;

// The grip shapes are parsed once and kept for the life of the process.
const juce::Path& GripBody() {
  // A function-local static is built on first call and kept; callers copy it before transforming,
  // so the shared shape never changes.
  static const juce::Path path = PathFromData(visual_data::geometry::kGrip, false, 0);
  return path;
}
const juce::Path& GripFold() {
  static const juce::Path path = PathFromData(visual_data::geometry::kGripFold, false, 0);
  return path;
}
const juce::Path& GripIndex() {
  static const juce::Path path = PathFromData(visual_data::geometry::kGripIndex, false, 0);
  return path;
}

juce::Colour Role(ui::SurfaceTheme theme, PaletteRole role) {
  return PaletteColour(theme, role);
}

}  // namespace

// Unknown command kinds are skipped. With a subPathLimit of 2, the third 'M' raises moves to 3,
// which is above 2, so the path returns with two sub-paths and every later command is dropped.
juce::Path PathFromData(std::span<const visual_data::PathCommand> commands, bool evenOdd,
                        int subPathLimit) {
  juce::Path path;
  path.setUsingNonZeroWinding(!evenOdd);
  int moves = 0;
  for (const visual_data::PathCommand& c : commands) {
    switch (c.kind) {
      case 'M':
        if (subPathLimit > 0 && ++moves > subPathLimit) return path;
        path.startNewSubPath(c.x1, c.y1);
        break;
      case 'L':
        path.lineTo(c.x1, c.y1);
        break;
      case 'Q':
        path.quadraticTo(c.x1, c.y1, c.x2, c.y2);
        break;
      case 'C':
        path.cubicTo(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        break;
      case 'Z':
        path.closeSubPath();
        break;
      default:
        break;
    }
  }
  return path;
}

// Grows 0.12 per unit of height past one and stops at 12: a height of 51 gives 6, while 101 or
// more gives 12; heights up to 1 give 0.
float PanelCorner(float height) {
  return std::min(0.12f * std::max(height - 1.0f, 0.0f), 12.0f);
}

void Panel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour) {
  Panel(g, area, colour, visual_v2::ThemeStorage());
}

void Panel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour, ui::SurfaceTheme theme) {
  // The negated comparison also turns away NaN sizes, not only zero and negative ones.
  if (!(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f)) return;
  // The box is inset half a pixel on each side, so the 0.8-wide outline, which spreads 0.4 each
  // way, stays inside the area.
  const juce::Rectangle<float> box(area.getX() + 0.5f, area.getY() + 0.5f,
                                   std::max(area.getWidth() - 1.0f, 0.0f),
                                   std::max(area.getHeight() - 1.0f, 0.0f));
  const float corner = PanelCorner(area.getHeight());
  const juce::Colour surface = Role(theme, PaletteRole::Surface);
  const juce::Colour field = Role(theme, PaletteRole::Field);
  const juce::Colour ink = Role(theme, PaletteRole::Ink);

  // A vertical gradient from the surface mixed 35% toward the field at the top to the plain field
  // at the bottom, with an extra stop just over a quarter of the way down.
  juce::ColourGradient fill(surface.interpolatedWith(field, 0.35f), box.getX(), box.getY(), field,
                            box.getX(), box.getBottom(), false);
  fill.addColour(0.28, field.interpolatedWith(surface, 0.16f));
  g.setGradientFill(fill);
  g.fillRoundedRectangle(box, corner);

  g.setColour(Role(theme, PaletteRole::Line).withAlpha(0.6f));
  g.drawRoundedRectangle(box, corner, 0.8f);

  // A faint top sheen that fades out to the right, as if lit from the top left.
  g.setGradientFill(juce::ColourGradient(ink.withAlpha(0.13f), box.getX(), box.getY(),
                                         ink.withAlpha(0.0f), box.getRight(), box.getY(), false));
  // The sheen sits one pixel below the box top and starts and ends a corner radius in, so it stays
  // off the rounded corners.
  g.drawHorizontalLine(juce::roundToInt(box.getY() + 1.0f), box.getX() + corner,
                       box.getRight() - corner);
}

void FillMetallicShell(juce::Graphics& g, juce::Rectangle<float> area) {
  if (!(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f)) return;
  const juce::Colour dark(kShellDark);
  const juce::Colour light(kShellLight);
  juce::ColourGradient fill(light, area.getX(), area.getY(), dark, area.getRight(),
                            area.getBottom(), false);
  fill.addColour(0.42, juce::Colour(kShellMiddle));
  fill.addColour(0.78, dark.brighter(0.04f));
  g.setGradientFill(fill);
  g.fillRect(area);

  g.setColour(light.withAlpha(0.018f));
  // With a top of 10 and a height of 20, light lines fall on rows 13, 18, 23 and 28, and dark
  // lines on rows 15, 20 and 25.
  ForEachShellLine(area.getY(), area.getHeight(), kShellLightLineStart,
                   [&](int row) { g.drawHorizontalLine(row, area.getX(), area.getRight()); });
  g.setColour(dark.withAlpha(0.035f));
  ForEachShellLine(area.getY(), area.getHeight(), kShellDarkLineStart,
                   [&](int row) { g.drawHorizontalLine(row, area.getX(), area.getRight()); });
}

void Tint(juce::Component& component, juce::Colour colour) {
  Tint(component, colour, visual_v2::ThemeStorage());
}

// A control matches at most one branch. For a slider, the shared-accent tag wins over a source
// index, and the given colour, or the theme's ink when it is transparent, is used only when
// neither tag is set. Combo boxes and scroll bars ignore the colour.
void Tint(juce::Component& component, juce::Colour colour, ui::SurfaceTheme theme) {
  const juce::Colour accent(ui::kAccentArgb);
  if (auto* slider = dynamic_cast<juce::Slider*>(&component)) {
    const juce::NamedValueSet& properties = slider->getProperties();
    const int source = properties.getWithDefault(kSourceAccentProperty, -1);
    juce::Colour tint = colour.isTransparent() ? Role(theme, PaletteRole::Ink) : colour;
    if (static_cast<bool>(properties.getWithDefault(kSharedAccentProperty, false)))
      tint = accent;
    else if (source >= 0)
      tint = juce::Colour(ui::CategoryArgb(theme, static_cast<unsigned>(source)));
    slider->setColour(juce::Slider::rotarySliderFillColourId, tint);
    slider->setColour(juce::Slider::trackColourId, tint);
    slider->setColour(juce::Slider::thumbColourId, tint);
  } else if (auto* button = dynamic_cast<juce::TextButton*>(&component)) {
    button->setColour(juce::TextButton::buttonColourId, Role(theme, PaletteRole::Surface));
    button->setColour(juce::TextButton::buttonOnColourId, colour.isTransparent() ? accent : colour);
  } else if (auto* combo = dynamic_cast<juce::ComboBox*>(&component)) {
    combo->setColour(juce::ComboBox::outlineColourId, Role(theme, PaletteRole::Line));
    combo->setColour(juce::ComboBox::arrowColourId, Role(theme, PaletteRole::MutedInk));
  } else if (auto* scrollBar = dynamic_cast<juce::ScrollBar*>(&component)) {
    scrollBar->setColour(juce::ScrollBar::thumbColourId,
                         Role(theme, PaletteRole::MutedInk).withAlpha(0.5f));
  }
  // Nested controls take the theme's ink and accent unless their own tags say otherwise.
  for (juce::Component* child : component.getChildren())
    Tint(*child, juce::Colours::transparentBlack, theme);
}

void DrawFoldedGrip(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour,
                    bool active, bool focused) {
  if (!std::isfinite(size) || !(size > 0.0f)) return;
  const float s = std::max(size, 6.0f);
  const juce::Rectangle<float> box(centre.x - s / 2.0f, centre.y - s / 2.0f, s, s);
  // The shape coordinates are multiplied by s and then shifted, so their origin lands on `centre`.
  const auto place = juce::AffineTransform::scale(s).translated(centre.x, centre.y);

  // Copied from the cached shape, so applyTransform alters only this copy.
  juce::Path body = GripBody();
  body.applyTransform(place);
  g.setGradientFill(juce::ColourGradient(colour.brighter(active ? 0.22f : 0.12f), box.getX(),
                                         box.getY(), colour.darker(0.52f), box.getRight(),
                                         box.getBottom(), false));
  g.fillPath(body);

  juce::Path fold = GripFold();
  fold.applyTransform(place);
  g.setColour(colour.darker(0.5f));
  g.fillPath(fold);

  juce::Path index = GripIndex();
  index.applyTransform(place);
  // The index marks take the colour's alpha, so a faded grip fades its marks as well.
  g.setColour(juce::Colour(kGripInk).withMultipliedAlpha(colour.getFloatAlpha()));
  g.strokePath(index, juce::PathStrokeType(active ? 2.0f : 1.6f));

  if (focused) {
    g.setColour(juce::Colour(kGripInk));
    g.drawRoundedRectangle(box.expanded(3.0f), 4.0f, 1.5f);
  }
}

void DrawDataRibbon(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area,
                    juce::Colour colour, float thickness) {
  if (!(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f) || path.isEmpty()) return;
  // Restores the caller's clip once the ribbon is drawn.
  juce::Graphics::ScopedSaveState saved(g);
  g.reduceClipRegion(area.toNearestInt());

  const float depth = ui::ClampShape(thickness, 1.0f, 12.0f);
  juce::Path ribbon;
  // The curve is flattened into line segments, and each becomes a quad hanging `depth` below it:
  // with a depth of 3, the segment (0,10)-(4,12) gives (0,10), (4,12), (4,15), (0,13). Closing
  // segments are skipped, so the line back to a sub-path's start gets no band.
  for (juce::PathFlatteningIterator it(path, {}, 0.45f); it.next();) {
    if (it.closesSubPath) continue;
    ribbon.startNewSubPath(it.x1, it.y1);
    ribbon.lineTo(it.x2, it.y2);
    ribbon.lineTo(it.x2, it.y2 + depth);
    ribbon.lineTo(it.x1, it.y1 + depth);
    ribbon.closeSubPath();
  }
  g.setGradientFill(juce::ColourGradient(
      colour.withMultipliedAlpha(0.58f), area.getX(), area.getY(),
      colour.darker(0.55f).withMultipliedAlpha(0.28f), area.getRight(), area.getBottom(), false));
  g.fillPath(ribbon);

  g.setColour(colour);
  // Stroked after the fill so the curve stays on top of its band.
  g.strokePath(path, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded));
}

}  // namespace vantorel::desktop::visual
