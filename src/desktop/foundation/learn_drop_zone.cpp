#include "desktop/foundation/learn_drop_zone.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop {
namespace {

constexpr std::uint32_t kAccent = 0xff2597ff;
// The idle accent and the title ink of the dark surface.
constexpr std::uint32_t kIdleAccent = 0xff929da5;
constexpr std::uint32_t kTitleInk = 0xffeef2f4;
constexpr std::uint32_t kPanelColour = 0xff171e23;
constexpr float kScanSpeed = 38.0f;

juce::Font ZoneFont(float height, bool bold) {
  return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

}  // namespace

LearnDropZoneGeometry LayoutLearnDropZone(juce::Rectangle<int> bounds, float pulse) {
  LearnDropZoneGeometry g;
  const float x = static_cast<float>(bounds.getX()) + 1.0f;
  const float y = static_cast<float>(bounds.getY()) + 1.0f;
  const float w = std::max(static_cast<float>(bounds.getWidth()) - 2.0f, 0.0f);
  const float h = std::max(static_cast<float>(bounds.getHeight()) - 2.0f, 0.0f);
  g.inner = {x, y, w, h};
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
  const LearnDropZoneGeometry geometry = LayoutLearnDropZone(getLocalBounds(), pulse);
  const juce::Colour accent(busy || hovered ? kAccent : kIdleAccent);

  g.setColour(juce::Colour(kPanelColour));
  g.fillRect(geometry.inner);

  g.setColour(accent.withAlpha(hovered ? 0.95f : 0.7f));
  g.drawRoundedRectangle(geometry.outline, 16.0f, 1.5f);

  g.setColour(juce::Colour(kTitleInk));
  g.setFont(ZoneFont(18.0f, true));
  g.drawText(LearnDropZoneTitle(busy), geometry.title, juce::Justification::centredBottom, true);

  g.setColour(juce::Colour(kIdleAccent));
  g.setFont(ZoneFont(11.0f, false));
  g.drawFittedText(LearnDropZoneDetail(status), geometry.detail.toNearestInt(),
                   juce::Justification::centred, 4);

  if (busy) {
    g.setColour(accent.withAlpha(0.35f));
    g.drawHorizontalLine(geometry.scanY, geometry.scanLeft, geometry.scanRight);
  }
}

}  // namespace vantorel::desktop
