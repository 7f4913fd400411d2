/*
 * ElasticControl is a slider with its text box on the right that draws itself in one of three
 * looks: a precision line, a dial, or a sculpted elastic shape whose outline comes from
 * ui::ElasticShape. The mouse handlers keep the pressed and hovered flags and the press and drag
 * points. Interaction() turns them, with the value as a 0..1 proportion, into the hover, press and
 * pull inputs that bend the shape. Each painter draws inside ShapeBounds(), which keeps clear of
 * the visible text box. A modulation target and its live state are read from the component's
 * properties and drawn as a mark. onGesture is called with true on a press and false on its
 * release; a context click calls onContextClick instead and starts no drag.
 */
#include "desktop/foundation/elastic_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop::visual_v2 {
namespace {

// The size of the text box in the framework's TextBoxRight layout; ShapeBounds later keeps the
// drawing clear of it.
constexpr int kBoxWidth = 78;
constexpr int kBoxHeight = 22;
// The framework's drag distance in pixels for the full range, used because velocity mode is turned
// off.
constexpr int kDragSensitivity = 300;
// A drag over 1/3.2 of the shape bounds pulls the body as far as it goes.
constexpr float kPullGain = 3.2f;
// Half the dial's sweep in radians on each side of straight up: value 0 draws at -2.38 and value 1
// at +2.38.
constexpr float kDialSweep = 2.38f;
constexpr int kOutlineResolution = 88;
const juce::Colour kAccent(ui::kAccentArgb);

juce::Colour Role(ui::SurfaceTheme theme, ui::PaletteRole role) {
  return juce::Colour(ui::PaletteArgb(theme, role));
}

// Angle 0 points straight up and positive angles turn clockwise, as screen y grows downward; angle
// pi/2 gives (cx + radius, cy).
juce::Point<float> OnDial(float cx, float cy, float radius, float angle) {
  return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

// The top edge of an outline at fraction t of its length, between neighbouring points.
ui::Point TopEdgeAt(const std::vector<ui::Point>& outline, float t) {
  // Only the first half of the outline's points are read as the top edge. With 176 points, last is
  // 87, and t = 0.5 gives f = 43.5, an even blend of points 43 and 44. Callers pass at least 4
  // points, so last is at least 1.
  const int last = static_cast<int>(outline.size()) / 2 - 1;
  const float f = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(last);
  const int i0 = static_cast<int>(std::floor(f));
  const int i1 = std::min(i0 + 1, last);
  const float frac = f - static_cast<float>(i0);
  const ui::Point a = outline[static_cast<std::size_t>(i0)];
  const ui::Point b = outline[static_cast<std::size_t>(i1)];
  return {a.x + (b.x - a.x) * frac, a.y + (b.y - a.y) * frac};
}

}  // namespace

// The slider does not jump to the click and ignores the wheel, so only a drag or a key changes the
// value.
ElasticControl::ElasticControl(ui::ElasticRole shapeRole) : role(shapeRole) {
  setSliderStyle(juce::Slider::LinearHorizontal);
  setTextBoxStyle(juce::Slider::TextBoxRight, false, kBoxWidth, kBoxHeight);
  setSliderSnapsToMousePosition(false);
  setMouseDragSensitivity(kDragSensitivity);
  setScrollWheelEnabled(false);
  setWantsKeyboardFocus(true);
  setVelocityBasedMode(false);
  // Owners that bind a control install its own reading; until then a typed text reads as in
  // every other field.
  ReadTypedNumbers(*this);
}

ElasticControl::~ElasticControl() = default;

ui::SurfaceTheme ElasticControl::ShownTheme() const {
  return ThemeStorage();
}

// A proportion that is not finite, as from a degenerate range, reads as 0; any other is clamped to
// 0..1.
float ElasticControl::NormalizedValue() const {
  // The framework's conversion through the slider's range is not const, though it changes
  // nothing.
  auto& slider = const_cast<ElasticControl&>(*this);
  const double proportion = slider.valueToProportionOfLength(getValue());
  return std::isfinite(proportion) ? static_cast<float>(std::clamp(proportion, 0.0, 1.0)) : 0.0f;
}

bool ElasticControl::Active() const {
  return pressed || hovered || hasKeyboardFocus(true);
}

ui::Interaction ElasticControl::Interaction() const {
  ui::Interaction interaction;
  interaction.value = NormalizedValue();
  interaction.hover = hovered ? 1.0f : 0.0f;
  interaction.press = pressed ? 1.0f : 0.0f;
  // The press and drag points outlive the drag; a released body must rest.
  if (pressed) {
    const juce::Rectangle<float> bounds = ShapeBounds();
    if (bounds.getWidth() > 0.0f)
      interaction.pullX =
          std::clamp((dragPoint.x - pressPoint.x) / bounds.getWidth() * kPullGain, -1.0f, 1.0f);
    if (bounds.getHeight() > 0.0f)
      interaction.pullY =
          std::clamp((pressPoint.y - dragPoint.y) / bounds.getHeight() * kPullGain, -1.0f, 1.0f);
  }
  interaction.engaged = pressed || hasKeyboardFocus(true);
  return interaction;
}

// Inset 2 px on each side and 1 px at top and bottom. A visible child of at least 2 by 2 whose
// left edge is right of the middle trims the right edge to 4 px before it. Otherwise, a child
// whose middle is below the middle trims the bottom to 2 px above its top. Each trim keeps at
// least 8 px.
juce::Rectangle<float> ElasticControl::ShapeBounds() const {
  const juce::Rectangle<float> local = getLocalBounds().toFloat();
  float left = local.getX() + 2.0f;
  float top = local.getY() + 1.0f;
  float right = left + std::max(local.getWidth() - 4.0f, 0.0f);
  float bottom = top + std::max(local.getHeight() - 2.0f, 0.0f);
  for (const juce::Component* child : getChildren()) {
    if (!child->isVisible() || child->getWidth() < 2 || child->getHeight() < 2) continue;
    const float childLeft = static_cast<float>(child->getX());
    const float childTop = static_cast<float>(child->getY());
    // A box below is told by its middle, not its top: a box taller than half a short slider
    // starts above the slider's middle, and the track drawn there would run through its text.
    const float childMiddle = childTop + static_cast<float>(child->getHeight()) / 2.0f;
    if (childLeft > (left + right) / 2.0f)
      right = std::max(childLeft - 4.0f, left + 8.0f);
    else if (childMiddle > (top + bottom) / 2.0f)
      bottom = std::max(childTop - 2.0f, top + 8.0f);
  }
  return {left, top, right - left, bottom - top};
}

// presentation 1 selects the dial, 0 the precision line, and any other value the sculpted shape.
void ElasticControl::paint(juce::Graphics& g) {
  if (presentation == 1)
    PaintDial(g);
  else if (presentation == 0)
    PaintPrecision(g);
  else
    PaintSculpted(g);
}

void ElasticControl::PaintPrecision(juce::Graphics& g) {
  const juce::Rectangle<float> b = ShapeBounds();
  // Below 9 px there is no room for the 9 px end insets of the track, so nothing is drawn.
  if (b.getWidth() < 9.0f || b.getHeight() < 9.0f) return;
  const ui::SurfaceTheme theme = ShownTheme();
  const float dim = isEnabled() ? 1.0f : 0.32f;
  const bool active = Active();
  const juce::Colour line = Role(theme, ui::PaletteRole::Line);
  const juce::Colour ink = Role(theme, ui::PaletteRole::Ink);
  const juce::Colour fill = active ? kAccent : findColour(juce::Slider::trackColourId);
  const float v = NormalizedValue();

  // Every style other than LinearVertical is drawn as a horizontal line.
  if (getSliderStyle() != juce::Slider::LinearVertical) {
    const float cy = b.getCentreY();
    const float start = b.getX() + 9.0f;
    const float end = b.getRight() - 9.0f;
    // With start 20, end 100 and v 0.25, the thumb sits at x = 40.
    const float x = start + v * (end - start);
    g.setColour(line.withAlpha(0.6f * dim));
    g.drawLine(start, cy, end, cy, 2.0f);
    g.setColour(ink.withAlpha(0.22f * dim));
    for (const float tick : {start, (start + end) / 2.0f, end})
      g.drawLine(tick, cy - 4.0f, tick, cy + 4.0f, 0.85f);
    g.setColour(kAccent.withAlpha((active ? 0.2f : 0.075f) * dim));
    g.drawLine(start, cy, x, cy, 9.0f);
    g.setColour(fill.withAlpha(0.88f * dim));
    g.drawLine(start, cy, x, cy, 2.6f);
    g.setColour(kAccent.withAlpha((active ? 0.38f : 0.19f) * dim));
    g.fillEllipse(juce::Rectangle<float>(16.4f, 16.4f).withCentre({x, cy}));
    g.setColour(ink.withAlpha(0.96f * dim));
    g.fillRoundedRectangle(juce::Rectangle<float>(4.4f, 13.0f).withCentre({x, cy}), 2.0f);
    // The modulation line runs parallel to the track, half the height less 4 px below it, at most
    // 10 px.
    const float down = std::clamp(b.getHeight() / 2.0f - 4.0f, 0.0f, 10.0f);
    PaintLinearModulation(g, *this, {start, cy + down}, {end, cy + down}, v, false);
    return;
  }

  const float cx = b.getCentreX();
  const float bottom = b.getBottom() - 9.0f;
  const float top = b.getY() + 8.0f;
  // The vertical line fills from the bottom, so value 1 sits at the top.
  const float y = bottom + v * (top - bottom);
  g.setColour(line.withAlpha(0.62f * dim));
  g.drawLine(cx, bottom, cx, top, 2.0f);
  g.setColour(ink.withAlpha(0.2f * dim));
  const float middle = (bottom + top) / 2.0f;
  g.drawLine(cx - 4.0f, middle, cx + 4.0f, middle, 0.9f);
  g.setColour(fill.withAlpha(0.12f * dim));
  g.drawLine(cx, bottom, cx, y, 8.0f);
  g.setColour(fill.withAlpha(0.85f * dim));
  g.drawLine(cx, bottom, cx, y, 2.7f);
  g.setColour(fill.withAlpha(0.34f * dim));
  g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre({cx, y}));
  g.setColour(ink.withAlpha(0.95f * dim));
  g.fillRoundedRectangle(juce::Rectangle<float>(14.0f, 6.4f).withCentre({cx, y}), 2.0f);
  const float right = std::clamp(b.getWidth() / 2.0f - 4.0f, 0.0f, 10.0f);
  PaintLinearModulation(g, *this, {cx + right, bottom}, {cx + right, top}, v, false);
}

void ElasticControl::PaintDial(juce::Graphics& g) {
  const juce::Rectangle<float> b = ShapeBounds();
  if (b.getWidth() < 16.0f || b.getHeight() < 16.0f) return;
  const ui::SurfaceTheme theme = ShownTheme();
  const float dim = isEnabled() ? 1.0f : 0.32f;
  const bool active = Active();
  const juce::Colour fill = active ? kAccent : findColour(juce::Slider::trackColourId);
  const float cx = b.getCentreX();
  const float cy = b.getCentreY();
  // A height of 30 gives a radius of 12.5; the clamp keeps it to 8..18, and the arc lies 3 px
  // inside it.
  const float radius = std::clamp((b.getHeight() - 5.0f) / 2.0f, 8.0f, 18.0f);
  const float arc = radius - 3.0f;
  const float v = NormalizedValue();
  const float angle = -kDialSweep + 2.0f * kDialSweep * v;
  const juce::PathStrokeType stroke(2.4f, juce::PathStrokeType::curved,
                                    juce::PathStrokeType::rounded);

  juce::Path track;
  track.addCentredArc(cx, cy, arc, arc, 0.0f, -kDialSweep, kDialSweep, true);
  g.setColour(Role(theme, ui::PaletteRole::Line).withAlpha(0.82f * dim));
  g.strokePath(track, stroke);

  g.setColour(kAccent.withAlpha((active ? 0.19f : 0.075f) * dim));
  g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

  juce::Path value;
  value.addCentredArc(cx, cy, arc, arc, 0.0f, -kDialSweep, angle, true);
  g.setColour(fill.withAlpha(0.95f * dim));
  g.strokePath(value, juce::PathStrokeType(2.8f, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));

  g.setColour(Role(theme, ui::PaletteRole::Ink).withAlpha(0.96f * dim));
  g.drawLine(juce::Line<float>(OnDial(cx, cy, 4.0f, angle), OnDial(cx, cy, radius - 6.0f, angle)),
             1.8f);

  const juce::NamedValueSet& properties = getProperties();
  // The target defaults to the current value. One below 0 marks the start of the sweep, and one
  // above 1 marks the end.
  if (static_cast<bool>(properties.getWithDefault(kModAssignedProperty, false))) {
    const float target =
        static_cast<float>(static_cast<double>(properties.getWithDefault(kModTargetProperty, v)));
    const float markAngle =
        target < 0.0f ? -kDialSweep : -kDialSweep + 2.0f * kDialSweep * std::min(target, 1.0f);
    g.setColour(juce::Colour(kElasticModulationArgb).withAlpha(0.95f * dim));
    g.fillEllipse(
        juce::Rectangle<float>(4.0f, 4.0f).withCentre(OnDial(cx, cy, radius + 1.0f, markAngle)));
  }
}

void ElasticControl::PaintSculpted(juce::Graphics& g) {
  const ui::Interaction interaction = Interaction();
  const juce::Rectangle<float> b = ShapeBounds();
  const ui::SurfaceTheme theme = ShownTheme();
  const bool enabled = isEnabled();
  // The shape is at most width / 1.15 tall and up to 1.65 times its height wide, centred in the
  // bounds. For bounds of 200 by 60: sh = 60, sw = 99, x0 = left + 50.5.
  const float sh = std::min(b.getWidth() / 1.15f, b.getHeight());
  const float sw = std::min(1.65f * sh, b.getWidth());
  const float x0 = b.getX() + (b.getWidth() - sw) / 2.0f;
  const float y0 = b.getY() + (b.getHeight() - sh) / 2.0f;

  const std::vector<ui::Point> outline = ui::ElasticShape(role, interaction, kOutlineResolution);
  // An outline too short to have a top edge puts the marker at a fixed point of the unit shape.
  const ui::Point marker =
      outline.size() < 4 ? ui::Point{0.5f, 0.4f} : TopEdgeAt(outline, interaction.value);
  // The emphasis passed is the press, 0.68 of the hover, or 0.38, whichever is largest, so a
  // resting shape still has some.
  PaintSculptedObject(g, outline, {x0, y0, sw, sh}, theme,
                      std::max({interaction.press, 0.68f * interaction.hover, 0.38f}), enabled,
                      shapeCache, marker.x);

  // The grip and the modulation mark are only drawn on a shape at least 26 px tall with a usable
  // outline.
  if (sh >= 26.0f && outline.size() >= 4) {
    const float s = std::clamp(0.11f * sh, 4.3f, 10.0f);
    const juce::NamedValueSet& properties = getProperties();
    if (static_cast<bool>(properties.getWithDefault(kModAssignedProperty, false))) {
      const float t = std::clamp(static_cast<float>(static_cast<double>(properties.getWithDefault(
                                     kModTargetProperty, interaction.value))),
                                 0.0f, 1.0f);
      const float gap = std::abs(t - interaction.value);
      // A target within 0.012 of the value would sit under the grip, so no mark is drawn.
      if (gap > 0.012f) {
        const ui::Point p = TopEdgeAt(outline, t);
        juce::Point<float> centre(x0 + p.x * sw, y0 + p.y * sh);
        // Close to the grip, the mark rises so that both stay visible.
        if (gap < 0.08f) centre.y -= 1.7f * s;
        const bool live = static_cast<bool>(properties.getWithDefault(kModActiveProperty, false));
        const float dim = enabled ? 1.0f : 0.4f;
        const juce::Rectangle<float> dot =
            juce::Rectangle<float>(1.24f * s, 1.24f * s).withCentre(centre);
        g.setColour(juce::Colour(kElasticModulationArgb).withAlpha((live ? 0.92f : 0.42f) * dim));
        g.fillEllipse(dot);
        g.setColour(juce::Colours::white.withAlpha((live ? 0.8f : 0.35f) * dim));
        g.drawEllipse(dot, 1.0f);
      }
    }
    // The grip follows the marker on the top edge, lowered by 0.3 of its size so that it rests on
    // the edge.
    PaintMaterialGrip(g, {x0 + marker.x * sw, y0 + marker.y * sh + 0.3f * s}, s, theme,
                      std::max(interaction.press, 0.65f * interaction.hover), enabled, 0.0f);
  }

  // The caption sits in the top right of the shape, in a strip of at most 12 px.
  if (caption.isNotEmpty()) {
    g.setColour(Role(theme, ui::PaletteRole::MutedInk));
    g.setFont(MakeUiFont(10.0f, false));
    g.drawText(caption, juce::Rectangle<float>(x0, y0, sw, std::min(sh, 12.0f)),
               juce::Justification::topRight, true);
  }
}

void ElasticControl::mouseEnter(const juce::MouseEvent& event) {
  juce::Slider::mouseEnter(event);
  hovered = true;
  repaint();
}

void ElasticControl::mouseExit(const juce::MouseEvent& event) {
  juce::Slider::mouseExit(event);
  // A drag that leaves the control keeps its hover look until the release.
  if (!pressed) hovered = false;
  repaint();
}

void ElasticControl::mouseDown(const juce::MouseEvent& event) {
  // The modulation menu never moves the value, and the drag after it is not a drag.
  if (IsContextClick(event.mods)) {
    if (onContextClick) onContextClick();
    return;
  }
  hovered = true;
  pressed = true;
  pressPoint = event.position;
  dragPoint = event.position;
  // The owner is told of the gesture before the framework handles the press, so it hears of it
  // before any value change.
  if (onGesture) onGesture(true);
  juce::Slider::mouseDown(event);
  repaint();
}

void ElasticControl::mouseDrag(const juce::MouseEvent& event) {
  // After a context click pressed stays false, so the drag and release that follow it are ignored.
  if (!pressed) return;
  dragPoint = event.position;
  juce::Slider::mouseDrag(event);
  repaint();
}

void ElasticControl::mouseUp(const juce::MouseEvent& event) {
  if (!pressed) return;
  dragPoint = event.position;
  juce::Slider::mouseUp(event);
  pressed = false;
  // The hover look was kept through the drag, so the release position decides whether it remains.
  hovered = getLocalBounds().toFloat().contains(event.position);
  if (onGesture) onGesture(false);
  repaint();
}

bool ElasticControl::keyPressed(const juce::KeyPress& key) {
  // Only a key the slider used can have changed the value, so only then is the control repainted.
  const bool used = juce::Slider::keyPressed(key);
  if (used) repaint();
  return used;
}

}  // namespace vantorel::desktop::visual_v2
