/*
 * Turns pointer gestures into pulls toward one of eight perceptual forces, and paints the output
 * as a breathing shape. SoundFieldPullAt maps a press or drag to a sector and a pull from 0 to 1.
 * Gesture keeps the current force and amount, and reports through onForce only the change since
 * the last value. Each paint copies the latest stereo scope from the audio host and analyses it
 * into energy and width. It then smooths the energy and advances the animation phase, so both move
 * once per repaint rather than per unit of time.
 */
#include "desktop/panels/sound_field.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kReady = "READY";
constexpr const char* kSoundFieldTitle = "SOUND BODY";
constexpr const char* kSubtitle = "DRAG TOWARD A QUALITY";
constexpr std::array<const char*, 8> kLabels = {"BRIGHT", "WILD",  "WIDE",    "DEEP",
                                                "DARK",   "CLEAN", "FOCUSED", "DRY"};
constexpr float kPi = juce::MathConstants<float>::pi;
// Presses within this radius of the centre give no pull, so a direction is never taken from a
// vector only a few pixels long.
constexpr float kDeadZone = 14.0f;
constexpr float kSmallestStep = 0.002f;

}  // namespace

// The usable field is inset 48 px left and right and 52 px top and bottom. A field narrower than
// 96 px or shorter than 104 px yields an invalid pull for every point.
SoundFieldPull SoundFieldPullAt(int width, int height, juce::Point<float> point) {
  SoundFieldPull pull;
  const float pw = static_cast<float>(std::max(width - 96, 0));
  const float ph = static_cast<float>(std::max(height - 104, 0));
  if (pw <= 0.0f || ph <= 0.0f) return pull;
  const float dx = point.x - (48.0f + pw / 2.0f);
  const float dy = point.y - (52.0f + ph / 2.0f);
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d < kDeadZone) return pull;
  // atan2 works in screen coordinates with y growing downward, so angle 0 points right and angles
  // grow clockwise. Folding into 0..2π keeps the sector arithmetic non-negative.
  float angle = std::atan2(dy, dx);
  if (angle < 0.0f) angle += 2.0f * kPi;
  // Adding π/8 centres each 45° sector on a multiple of π/4. A point straight below gives (π/2 +
  // π/8) / (π/4) = 2.5, which is sector 2. An angle of 15.9π/8 floors to 16, and % 8 wraps that
  // back to sector 0.
  const int sector = static_cast<int>(std::floor((angle + kPi / 8.0f) / (kPi / 4.0f))) % 8;
  pull.valid = true;
  pull.force = static_cast<dsp::PerceptualForce>(sector);
  // The pull reaches 1 at 46% of the shorter side. For a 296×304 field, pw = ph = 200, so the
  // limit is 92 px, and a point 46 px from the centre pulls 0.5.
  pull.amount = std::min(d / (0.46f * std::min(pw, ph)), 1.0f);
  return pull;
}

// Splits each sample pair into mid and side halves. total equals mid2 + side2, so width is the
// side share of all energy.
SoundFieldSignal AnalyseSoundFieldScope(const std::array<float, kSoundFieldScope>& left,
                                        const std::array<float, kSoundFieldScope>& right) {
  double mid2 = 0.0, side2 = 0.0, total = 0.0;
  for (std::size_t i = 0; i < kSoundFieldScope; ++i) {
    const double mid = (left[i] + right[i]) * 0.5;
    const double side = (left[i] - right[i]) * 0.5;
    mid2 += mid * mid;
    side2 += side * side;
    total += mid * mid + side * side;
  }
  SoundFieldSignal signal;
  // Energy is 4.2 times the mid RMS, capped at 1. A mid RMS of 0.1 gives 0.42, and any RMS of
  // about 0.238 or more gives 1.
  signal.energy = static_cast<float>(
      std::min(4.2 * std::sqrt(mid2 / static_cast<double>(kSoundFieldScope)), 1.0));
  // Mono gives 0. One silent channel makes mid equal side, which gives √0.5 ≈ 0.71. Opposite-phase
  // channels give 1. The floor on total makes silence give 0 instead of dividing by zero.
  signal.width = static_cast<float>(std::sqrt(side2 / std::max(total, 0.00000001)));
  return signal;
}

SoundField::SoundField(VantorelAudio& audio) : audio_(audio), status_(kReady) {
  setOpaque(false);
  setWantsKeyboardFocus(false);
  setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

SoundField::~SoundField() = default;

// The patch is not read. The call only schedules a repaint.
void SoundField::SetPatch(const dsp::Patch&) {
  repaint();
}

void SoundField::SetStatus(const juce::String& text) {
  status_ = text;
  repaint();
}

void SoundField::Gesture(juce::Point<float> point, bool start) {
  const SoundFieldPull pull = SoundFieldPullAt(getWidth(), getHeight(), point);
  if (!pull.valid) return;
  float previous = amount_;
  // A fresh press, or a move into another sector, measures from zero, so the first report for a
  // force carries its whole amount.
  if (start || pull.force != force_) {
    force_ = pull.force;
    previous = 0.0f;
  }
  amount_ = pull.amount;
  // Changes of 0.002 or less are not reported, but amount_ still moves to the new value. The
  // skipped difference is therefore not added to the next report.
  if (onForce && std::abs(amount_ - previous) > kSmallestStep) onForce(force_, amount_ - previous);
  repaint();
}

void SoundField::mouseDown(const juce::MouseEvent& event) {
  Gesture(event.position, true);
}
void SoundField::mouseDrag(const juce::MouseEvent& event) {
  Gesture(event.position, false);
}
// Only clears the amount. There is no callback and no repaint, so the next gesture starts from
// zero.
void SoundField::mouseUp(const juce::MouseEvent&) {
  amount_ = 0.0f;
}

void SoundField::paint(juce::Graphics& g) {
  audio_.CopyScopeStereo(left_, right_);
  const SoundFieldSignal signal = AnalyseSoundFieldScope(left_, right_);
  // One-pole smoothing: each paint moves energy 14% of the way to the new reading. From 0 with a
  // steady reading of 0.5, the first paint shows 0.07.
  energy_ = 0.86f * energy_ + 0.14f * signal.energy;
  // The phase always advances by at least 0.018 per paint, so the ripples keep moving in silence
  // and speed up with energy.
  phase_ += 0.045f * energy_ + 0.018f;

  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour caption = PaletteColour(PaletteRole::MutedInk);
  const juce::Colour accent(ui::kAccentArgb);
  const float x1 = 1.0f, y1 = 1.0f;
  const float w1 = static_cast<float>(std::max(getWidth() - 2, 0));
  const float h1 = static_cast<float>(std::max(getHeight() - 2, 0));
  visual::Panel(g, {x1, y1, w1, h1}, accent);

  const auto text = [&g](const juce::String& s, float x, float y, float w, float h,
                         juce::Justification j) {
    g.drawText(s, juce::Rectangle<float>(x, y, std::max(w, 0.0f), std::max(h, 0.0f)), j, true);
  };
  g.setFont(typography::Font(10.0f, true));
  g.setColour(ink.withAlpha(0.82f));
  text(kSoundFieldTitle, x1 + 20.0f, y1 + 12.0f, w1 - 40.0f, std::min(h1 - 24.0f, 20.0f),
       juce::Justification::centredLeft);
  g.setFont(typography::Font(8.5f, false));
  g.setColour(caption);
  text(kSubtitle, x1 + 20.0f, y1 + 33.0f, w1 - 40.0f, std::min(h1 - 24.0f, 20.0f),
       juce::Justification::centredLeft);

  const float fw = std::max(w1 - 108.0f, 0.0f);
  const float fh = std::max(h1 - 110.0f, 0.0f);
  const float cx = x1 + 54.0f + fw / 2.0f;
  const float cy = y1 + 55.0f + fh / 2.0f;
  // R scales every ring, blob and label position. The ellipses are stretched 1.34 horizontally and
  // squashed 0.82 vertically.
  const float R = 0.31f * std::min(fw, fh);

  g.setColour(ink.withAlpha(0.028f));
  for (const float k : {0.69f, 0.9f, 1.11f}) {
    const float r = k * R;
    g.drawEllipse(cx - 1.34f * r, cy - 0.82f * r, 2.68f * r, 1.64f * r, 1.0f);
  }

  // Traces 161 points, where the first and last share an angle. Point i reads scope sample
  // 511·i/160, so the outline covers the whole 512-sample window. Its radius is 0.76R, plus up to
  // alpha·R from that sample, plus two ripples driven by phase_.
  const auto blob = [&](float rho, float alpha, bool mid) {
    juce::Path path;
    for (int i = 0; i <= 160; ++i) {
      const float t = rho + 2.0f * kPi * static_cast<float>(i) / 160.0f;
      const auto k = static_cast<std::size_t>(511 * i / 160);
      const float s =
          mid ? std::abs(left_[k] + right_[k]) / 2.0f : std::abs(left_[k] - right_[k]) / 2.0f;
      const float ri =
          R * (alpha * std::min(2.5f * s, 1.0f) + 0.76f + 0.055f * std::sin(3.0f * t + phase_) +
               0.032f * std::sin(7.0f * t - 0.71f * phase_));
      const juce::Point<float> p(cx + 1.34f * ri * std::cos(t), cy + 0.82f * ri * std::sin(t));
      if (i == 0)
        path.startNewSubPath(p);
      else
        path.lineTo(p);
    }
    path.closeSubPath();
    return path;
  };
  // The body follows the mid signal and swells with energy. The side outline is turned by 0.13 rad
  // and follows the side signal at a fixed strength.
  const juce::Path body = blob(0.0f, 0.25f * energy_ + 0.32f, true);
  const juce::Path side = blob(0.13f, 0.2f, false);
  g.setColour(ink.withAlpha(0.07f * energy_ + 0.08f));
  g.fillPath(body);
  g.setColour(accent.withAlpha(0.035f));
  g.fillPath(side);
  const juce::PathStrokeType curved(1.35f, juce::PathStrokeType::curved,
                                    juce::PathStrokeType::rounded);
  g.setColour(ink.withAlpha(0.78f));
  g.strokePath(body, curved);
  g.setColour(accent.withAlpha(0.48f));
  g.strokePath(side, juce::PathStrokeType(0.9f, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded));

  const float glow = R * (0.13f + 0.08f * energy_);
  if (glow > 0.0f) {
    g.setGradientFill(juce::ColourGradient(ink.withAlpha(0.52f), cx, cy, ink.withAlpha(0.0f),
                                           cx + 2.8f * glow, cy, true));
    g.fillEllipse(cx - 2.4f * glow, cy - 2.4f * glow, 4.8f * glow, 4.8f * glow);
  }

  // Label i sits at angle i·π/4, which is the centre of sector i in SoundFieldPullAt, so a drag
  // toward a label selects that label's force.
  for (int i = 0; i < 8; ++i) {
    const float t = static_cast<float>(i) * kPi / 4.0f;
    const float lx = cx + std::cos(t) * R * 1.34f * 1.36f;
    const float ly = cy + std::sin(t) * R * 0.82f * 1.56f;
    const bool current = static_cast<int>(force_) == i;
    if (current) {
      g.setColour(accent.withAlpha(0.11f));
      g.fillEllipse(lx - 31.0f, ly - 18.0f, 62.0f, 36.0f);
      g.setColour(accent.withAlpha(0.62f));
      g.drawEllipse(lx - 31.0f, ly - 18.0f, 62.0f, 36.0f, 1.0f);
      g.setColour(accent.withAlpha(0.98f));
      g.setFont(typography::Font(10.3f, true));
    } else {
      g.setColour(caption.withAlpha(0.75f));
      g.setFont(typography::Font(8.9f, true));
    }
    g.drawFittedText(kLabels[static_cast<std::size_t>(i)],
                     juce::Rectangle<float>(lx - 39.0f, ly - 9.0f, 78.0f, 18.0f).toNearestInt(),
                     juce::Justification::centred, 1);
  }

  // The status and the readout share one 18 px row at the bottom: the status is left-aligned and
  // the readout right-aligned.
  const float u = std::max(0.0f, h1 - 24.0f);
  const juce::Rectangle<float> bottom(x1 + 19.0f, y1 + 12.0f + u - std::min(u, 18.0f),
                                      std::max(0.0f, w1 - 38.0f), std::min(u, 18.0f));
  g.setFont(typography::Font(9.2f, false));
  g.setColour(caption);
  g.drawText(status_, bottom, juce::Justification::centredLeft, true);
  // ENERGY shows the smoothed value, while WIDTH shows only this paint's window.
  g.drawText("ENERGY " + juce::String(juce::roundToInt(100.0f * energy_)) + "   WIDTH " +
                 juce::String(juce::roundToInt(100.0f * signal.width)),
             bottom, juce::Justification::centredRight, true);
}

}  // namespace vantorel::desktop
