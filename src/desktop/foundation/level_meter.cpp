/*
 * Paints a level meter either as one horizontal bar or as one or two vertical bars with an
 * optional decibel scale. SetLevels stores the two channel levels and the peak in decibels, then
 * repaints. paint trims a caption strip and hands the rest of the area to the horizontal or the
 * bar painter. Both painters map decibels to 0..1 through Normalized, and both read the current
 * theme on every paint.
 */
#include "desktop/foundation/level_meter.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop::visual_v2 {
namespace {

// Below this a level counts as quiet and is drawn without the accent.
constexpr float kQuietDb = -59.5f;
// Bar layout sizes in pixels: the scale column appears only at widths of 71 or more, and each bar
// is 12 wide with 5 between bars.
constexpr float kScaleMinimumWidth = 71.0f;
constexpr float kScaleColumn = 28.0f;
constexpr float kBarWidth = 12.0f;
constexpr float kBarGap = 5.0f;
// The scale's labels in dB, with 0 at the top of the bar.
constexpr float kScaleLevels[] = {0.0f, -12.0f, -24.0f, -48.0f};
const juce::Colour kAccent(ui::kAccentArgb);

juce::Colour Role(ui::SurfaceTheme theme, ui::PaletteRole role) {
  return juce::Colour(ui::PaletteArgb(theme, role));
}

}  // namespace

juce::Rectangle<float> LevelMeterScaleLabelBox(juce::Rectangle<float> area, float scaleWidth,
                                               float top, float bottom, float decibels) {
  constexpr float kLabelHeight = 12.0f;
  // y is the level's height on the bar, measured up from the bottom. The label is centred on y,
  // then clamped so all 12 of its pixels stay inside the area. An area shorter than 12 keeps the
  // label at its top.
  const float y = bottom - (bottom - top) * LevelMeter::Normalized(decibels);
  const float highest = area.getY();
  const float lowest = std::max(area.getBottom() - kLabelHeight, highest);
  return {area.getRight() - scaleWidth, std::clamp(y - kLabelHeight / 2.0f, highest, lowest),
          scaleWidth, kLabelHeight};
}

LevelMeter::LevelMeter() = default;
LevelMeter::~LevelMeter() = default;

void LevelMeter::SetLevels(float leftDb, float rightDb, float peakDb) {
  left = leftDb;
  right = rightDb;
  peak = peakDb;
  repaint();
}

float LevelMeter::Normalized(float decibels) {
  // The mapping is linear from the floor to 0 dB: the floor maps to 0, 0 dB to 1 and the midpoint
  // to 0.5. Anything outside that range clamps.
  return std::clamp((decibels - kMeterFloorDb) / -kMeterFloorDb, 0.0f, 1.0f);
}

ui::SurfaceTheme LevelMeter::ShownTheme() const {
  return ThemeStorage();
}

void LevelMeter::paint(juce::Graphics& g) {
  const ui::SurfaceTheme theme = ShownTheme();
  juce::Rectangle<float> area = getLocalBounds().toFloat();
  if (caption.isNotEmpty()) {
    // The caption takes up to 16 pixels at the bottom before the meter is laid out in what is
    // left, and it turns to the accent colour while clipped.
    const float strip = std::min(area.getHeight(), 16.0f);
    g.setColour(clipped ? kAccent : Role(theme, ui::PaletteRole::Ink));
    g.setFont(MakeUiFont(10.0f, false));
    g.drawText(caption, area.removeFromBottom(strip), juce::Justification::centredLeft, true);
  }
  if (horizontal)
    PaintHorizontal(g, area);
  else
    PaintBars(g, area);
}

void LevelMeter::PaintHorizontal(juce::Graphics& g, juce::Rectangle<float> area) const {
  const ui::SurfaceTheme theme = ShownTheme();
  const float length = std::max(area.getWidth() - 4.0f, 0.0f);
  // Example: a 30 px tall area gives 6.6 px, while 10 px gives 4 and 50 px gives 8.
  const float thickness = std::clamp(0.22f * area.getHeight(), 4.0f, 8.0f);
  if (length < 8.0f) return;
  const float x = area.getX() + 2.0f;
  const float top = area.getY() + area.getHeight() / 2.0f - thickness / 2.0f;
  const float corner = std::min(thickness / 2.0f, 3.0f);
  const juce::Colour ink = Role(theme, ui::PaletteRole::Ink);

  g.setColour(Role(theme, ui::PaletteRole::Line).withAlpha(0.46f));
  g.fillRoundedRectangle(x, top, length, thickness, corner);

  // A single bar shows the louder of the two channels.
  const float level = std::max(left, right);
  const float fill = std::max(length * Normalized(level), 0.0f);
  if (fill > 0.0f) {
    // Quiet levels get a flat, faint ink fill instead of the accent gradient.
    const bool loud = level > kQuietDb;
    const juce::Colour from = loud ? kAccent.darker(0.36f).withAlpha(0.72f) : ink.withAlpha(0.16f);
    const juce::Colour to = loud ? kAccent.withAlpha(0.91f) : ink.withAlpha(0.16f);
    g.setGradientFill(juce::ColourGradient(from, x, top, to, x + fill, top, false));
    g.fillRoundedRectangle(x, top, fill, thickness, corner);
  }

  g.setColour(ink.withAlpha(0.96f));
  const float peakX = x + length * Normalized(peak);
  // The peak tick reaches 3 px beyond the bar on both sides.
  g.drawLine(peakX, top - 3.0f, peakX, top + thickness + 3.0f, 1.5f);
}

void LevelMeter::PaintBars(juce::Graphics& g, juce::Rectangle<float> area) const {
  const ui::SurfaceTheme theme = ShownTheme();
  const float height = std::max(area.getHeight() - 4.0f, 0.0f);
  const bool scale = area.getWidth() >= kScaleMinimumWidth;
  const float scaleWidth = scale ? std::min(area.getWidth(), kScaleColumn) : 0.0f;
  const float barArea = std::max(area.getWidth() - scaleWidth - 4.0f, 0.0f);
  // The scale column is reserved before the bars are sized, and an area that is too small draws
  // nothing.
  if (height < 8.0f || barArea < 4.0f) return;

  const int count = stereo ? 2 : 1;
  const float gaps = kBarGap * static_cast<float>(count - 1);
  // Example: a stereo meter 100 wide leaves 68 for bars, and the group is 12 + 5 + 12 = 29,
  // centred 19.5 px in. Narrower areas shrink the bars while the gap stays 5.
  const float group = std::min(kBarWidth * static_cast<float>(count) + gaps, barArea);
  const float groupLeft = area.getX() + 2.0f + (barArea - group) / 2.0f;
  const float barWidth = (group - gaps) / static_cast<float>(count);
  const float top = area.getY() + 2.0f;
  const float bottom = top + height;
  const juce::Colour ink = Role(theme, ui::PaletteRole::Ink);
  const juce::Colour line = Role(theme, ui::PaletteRole::Line);

  const float levels[] = {left, right};
  for (int i = 0; i < count; ++i) {
    const float x = groupLeft + static_cast<float>(i) * (barWidth + kBarGap);
    const juce::Rectangle<float> trough(x, top, barWidth, height);
    g.setColour(line.withAlpha(0.45f));
    g.fillRoundedRectangle(trough, 2.0f);
    g.setColour(ink.withAlpha(0.12f));
    g.drawRoundedRectangle(trough, 2.0f, 0.7f);

    const float level = levels[i];
    const float fillTop = bottom - height * Normalized(level);
    const juce::Rectangle<float> fill(x, fillTop, barWidth, bottom - fillTop);
    const bool loud = level > kQuietDb;
    const juce::Colour from = loud ? kAccent.brighter(0.25f) : ink.brighter(0.25f).withAlpha(0.22f);
    const juce::Colour to =
        loud ? kAccent.darker(0.34f).withAlpha(0.78f) : ink.darker(0.34f).withAlpha(0.14f);
    g.setGradientFill(
        juce::ColourGradient(from, fill.getTopLeft(), to, fill.getBottomRight(), false));
    g.fillRoundedRectangle(fill, 2.0f);

    g.setColour(ink.withAlpha(0.9f));
    // Each bar draws the same shared peak as a line across its width.
    g.drawHorizontalLine(static_cast<int>(bottom - height * Normalized(peak)), x, x + barWidth);
  }

  if (scale && area.getHeight() > 0.0f) {
    g.setColour(Role(theme, ui::PaletteRole::MutedInk));
    g.setFont(MakeUiFont(9.0f, false));
    for (const float level : kScaleLevels) {
      g.drawText(juce::String(static_cast<int>(level)),
                 LevelMeterScaleLabelBox(area, scaleWidth, top, bottom, level),
                 juce::Justification::centredLeft, false);
    }
  }
}

}  // namespace vantorel::desktop::visual_v2
