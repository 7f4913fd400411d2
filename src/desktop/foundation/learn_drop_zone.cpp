/*
 * Draws the learn drop target and passes clicks on to its owner. The owner pushes busy state,
 * status text and an animation phase through SetBusy and SetPulse, and each of these repaints.
 * paint then lays out the areas from the bounds and the phase, and colours them by the busy and
 * hover flags. Clicks are swallowed while the zone is busy.
 */
#include "desktop/foundation/learn_drop_zone.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

// Pixels the scan line moves per unit of pulse.
constexpr float kScanSpeed = 38.0f;

}  // namespace

LearnDropZoneGeometry LayoutLearnDropZone(juce::Rectangle<int> bounds, float pulse) {
  LearnDropZoneGeometry g;
  const float x = static_cast<float>(bounds.getX()) + 1.0f;
  const float y = static_cast<float>(bounds.getY()) + 1.0f;
  const float w = std::max(static_cast<float>(bounds.getWidth()) - 2.0f, 0.0f);
  const float h = std::max(static_cast<float>(bounds.getHeight()) - 2.0f, 0.0f);
  g.inner = {x, y, w, h};
  // Each area is inset further: the frame by 10, and the title by 30 with its height capped at 70.
  // The detail is inset 44 at the sides and 88 at the top and bottom.
  g.outline = {x + 10.0f, y + 10.0f, std::max(w - 20.0f, 0.0f), std::max(h - 20.0f, 0.0f)};
  g.title = {x + 30.0f, y + 30.0f, std::max(w - 60.0f, 0.0f),
             std::min(std::max(h - 60.0f, 0.0f), 70.0f)};
  g.detail = {x + 44.0f, y + 88.0f, std::max(w - 88.0f, 0.0f), std::max(h - 176.0f, 0.0f)};
  // The line sweeps down the zone and wraps, however long learning runs.
  const float offset = std::fmod(std::abs(pulse) * kScanSpeed, std::max(h - 60.0f, 1.0f));
  g.scanY = static_cast<int>(y + 30.0f + offset);
  g.scanLeft = x + 30.0f;
  g.scanRight = x + w - 30.0f;
  return g;
}

juce::String LearnDropZoneTitle(bool busy) {
  // The titles are UTF-8 byte strings, so they are decoded as UTF-8 rather than as plain
  // characters.
  return juce::String::fromUTF8(busy ? kLearnDropBusyTitle : kLearnDropIdleTitle);
}

juce::String LearnDropZoneDetail(const juce::String& status) {
  return status.isNotEmpty() ? status : juce::String(kLearnDropInvitation);
}

LearnDropZone::LearnDropZone() = default;

void LearnDropZone::SetBusy(bool isBusy, const juce::String& text) {
  busy = isBusy;
  status = text;
  repaint();
}

void LearnDropZone::SetPulse(float phase) {
  pulse = phase;
  repaint();
}

void LearnDropZone::mouseEnter(const juce::MouseEvent&) {
  hovered = true;
  repaint();
}

void LearnDropZone::mouseExit(const juce::MouseEvent&) {
  hovered = false;
  repaint();
}

void LearnDropZone::mouseUp(const juce::MouseEvent&) {
  // A second learn cannot start while one runs.
  if (busy) return;
  if (clicked) clicked();
}

void LearnDropZone::paint(juce::Graphics& g) {
  const SurfaceTheme theme = visual_v2::ThemeStorage();
  const LearnDropZoneGeometry geometry = LayoutLearnDropZone(getLocalBounds(), pulse);
  // At rest the zone is drawn in the theme's muted ink; it lights up while hovered or learning.
  const juce::Colour idle = PaletteColour(theme, PaletteRole::MutedInk);
  // Only the frame and the scan line take the accent; the detail text stays in the idle ink in
  // every state.
  const juce::Colour accent = busy || hovered ? juce::Colour(ui::kAccentArgb) : idle;

  visual::Panel(g, geometry.inner, juce::Colours::transparentBlack, theme);

  g.setColour(accent.withAlpha(hovered ? 0.95f : 0.7f));
  g.drawRoundedRectangle(geometry.outline, 16.0f, 1.5f);

  g.setColour(PaletteColour(theme, PaletteRole::Ink));
  g.setFont(typography::Font(18.0f, true));
  g.drawText(LearnDropZoneTitle(busy), geometry.title, juce::Justification::centredBottom, true);

  g.setColour(idle);
  g.setFont(typography::Font(11.0f, false));
  g.drawFittedText(LearnDropZoneDetail(status), geometry.detail.toNearestInt(),
                   juce::Justification::centred, 4);

  if (busy) {
    g.setColour(accent.withAlpha(0.35f));
    g.drawHorizontalLine(geometry.scanY, geometry.scanLeft, geometry.scanRight);
  }
}

}  // namespace vantorel::desktop
