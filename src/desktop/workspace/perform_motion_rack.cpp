/*
 * Draws four clickable miniatures (envelope, LFO, step sequence and arpeggiator) from the rack's
 * public patch copy, and lays them out in one row or two. Each Preview is a button holding its
 * owning rack and a kind from 0 to 3. A click calls the rack's onOpen with that kind. Painting
 * reads rack.patch afresh each time, so a newly assigned patch shows only after the next repaint.
 * The free functions compute the layout, curve shapes and summary text used while painting, and
 * can be called on their own.
 */
#include "desktop/workspace/perform_motion_rack.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

constexpr int kGap = 9;
constexpr int kOneRowWidth = 740;
constexpr juce::uint32 kAccent = 0xff2597ff;
// Both step previews draw this many steps, each centred in one sixteenth of the plot width.
constexpr std::size_t kPreviewSteps = 16;

struct Ink {
  juce::Colour ink, muted, line, card;
};

Ink ThemeInk() {
  return {PaletteColour(PaletteRole::Ink), PaletteColour(PaletteRole::MutedInk),
          PaletteColour(PaletteRole::Line), PaletteColour(PaletteRole::Surface)};
}

// Fills the area under the curve with a vertical gradient that runs from faint ink at the top to
// transparent accent at the bottom. It then strokes the curve three times, widest and faintest
// first, so the thin top line sits on a glow; highlighted strengthens the outer glow and brightens
// the top line.
void StrokeCurve(juce::Graphics& g, const juce::Path& curve, const juce::Path& area, float top,
                 float bottom, float inkAlpha, bool highlighted, const Ink& ink) {
  const juce::Colour accent(kAccent);
  g.setGradientFill(juce::ColourGradient(ink.ink.withAlpha(inkAlpha), 0.0f, top,
                                         accent.withAlpha(0.0f), 0.0f, bottom, false));
  g.fillPath(area);
  g.setColour(accent.withAlpha(highlighted ? 0.16f : 0.07f));
  g.strokePath(curve, juce::PathStrokeType(7.0f));
  g.setColour(accent.withAlpha(0.26f));
  g.strokePath(curve, juce::PathStrokeType(2.8f));
  g.setColour((highlighted ? accent.brighter(0.4f) : ink.ink).withAlpha(0.94f));
  g.strokePath(curve, juce::PathStrokeType(1.15f));
}

}  // namespace

// Example: width 800 and height 100 give 4 columns and 1 row, with m = 800 - 27 = 773; cell 1
// spans x 193+9 = 202 to 386+9 = 395, and cell 3 ends exactly at 800. Integer division spreads the
// remainder, so cell widths differ by at most one pixel. The floors on m and on the row height
// keep cells from collapsing when the rack is tiny.
std::array<juce::Rectangle<int>, 4> LayoutMotionRack(int width, int height) {
  const int cols = width >= kOneRowWidth ? 4 : 2;
  const int rows = 4 / cols;
  const int m = std::max(width - kGap * (cols - 1), cols);
  const int rowHeight = std::max((height - kGap * (rows - 1)) / rows, 1);
  std::array<juce::Rectangle<int>, 4> cells;
  for (int k = 0; k < 4; ++k) {
    const int c = k % cols;
    const int r = k / cols;
    const int x0 = c * m / cols + kGap * c;
    const int x1 = (c + 1) * m / cols + kGap * c;
    cells[static_cast<std::size_t>(k)] = {x0, r * (rowHeight + kGap), x1 - x0, rowHeight};
  }
  return cells;
}

// An input of 0 gives 0.1 and 0.5 gives 0.19, and from about 0.94 up the result is held at 0.27.
// With the decay's cap of 0.38, the decay therefore ends by 0.65 of the width, before the release
// starts at 0.78.
float MotionEnvelopeAttack(float attackSeconds) {
  return std::clamp(0.1f + 0.18f * attackSeconds, 0.1f, 0.27f);
}

// An input of 0 gives 0.2 and 1 gives 0.29, and from 2 up the result is held at 0.38.
float MotionEnvelopeDecay(float decaySeconds) {
  return std::clamp(0.2f + 0.09f * decaySeconds, 0.2f, 0.38f);
}

// Only the fractional part of position counts, so 1.25, 0.25 and -0.75 agree. At p = 0.25, sine
// gives 1, triangle 0, saw 0.5 and square 1.
float MotionLfoValue(dsp::LfoShape shape, double position) {
  const double p = position - std::floor(position);
  switch (shape) {
    case dsp::LfoShape::Sine:
      return static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * p));
    case dsp::LfoShape::Triangle:
      return static_cast<float>(1.0 - 4.0 * std::abs(p - 0.5));
    case dsp::LfoShape::Saw:
      return static_cast<float>(1.0 - 2.0 * p);
    case dsp::LfoShape::Square:
      return p < 0.5 ? 1.0f : -1.0f;
  }
  return 0.0f;
}

int MotionShownArpeggiator(const dsp::Patch& patch) {
  for (std::size_t m = 0; m < patch.rhythm.modules.size(); ++m)
    if (patch.rhythm.modules[m].present) return static_cast<int>(m);
  return -1;
}

// Kind 0 reads controls 14, 16 and 17 from the patch: 14 and 17 go through Readout, and 16 is
// printed with two decimals. Kind 1 shows LFO 1's rate with two decimals. Any kind above 2
// describes the arpeggiator.
juce::String MotionSummary(const dsp::Patch& patch, int kind) {
  switch (kind) {
    case 0: {
      const auto read = [&patch](int id) {
        return dsp::ReadControl(patch, static_cast<dsp::ControlId>(id));
      };
      return "A " + visual_v2::Readout(static_cast<dsp::ControlId>(14), read(14)) + "    S " +
             juce::String(read(16), 2) + "    R " +
             visual_v2::Readout(static_cast<dsp::ControlId>(17), read(17));
    }
    case 1:
      return juce::String(patch.mod.lfo[0].rate, 2) + " Hz    LFO 1";
    case 2: {
      const auto& p = patch.performance;
      // Example: length 300 at rate 3 shows "128 steps 4/beat", because rates other than 1, 2, 4
      // and 8 fall back to 4. Length 0 with bars 2 shows "32 steps 4/beat", with bars held to 1..8
      // and the rate ignored.
      int steps = std::min<int>(p.sequence_length, 128);
      int perBeat = (p.sequence_rate == 1 || p.sequence_rate == 2 || p.sequence_rate == 4 ||
                     p.sequence_rate == 8)
                        ? p.sequence_rate
                        : 4;
      if (p.sequence_length == 0) {
        steps = 16 * std::clamp<int>(p.bars, 1, 8);
        perBeat = 4;
      }
      return juce::String(steps) + " steps    " + juce::String(perBeat) + "/beat";
    }
    default: {
      const int shown = MotionShownArpeggiator(patch);
      // With no present module, the line invites adding one instead.
      if (shown < 0) return motion_rack_text::kAddArpeggiator;
      const auto& module = patch.rhythm.modules[static_cast<std::size_t>(shown)];
      return juce::String(module.length) + " steps    " + (module.notes ? "NOTES" : "CONTROL");
    }
  }
}

// The button name, and through setComponentID its component id too, is the prefix followed by the
// kind, so each preview gets its own id.
PerformMotionRack::Preview::Preview(PerformMotionRack& owner, int previewKind)
    : juce::Button(motion_rack_text::kPreviewIdPrefix + juce::String(previewKind)),
      rack(owner),
      kind(previewKind) {
  // kind indexes kCaptions directly, so it must be 0 to 3.
  const juce::String caption = motion_rack_text::kCaptions[static_cast<std::size_t>(kind)];
  setButtonText(caption);
  setComponentID(getName());
  setTooltip("Open the full " + caption + " editor");
  setWantsKeyboardFocus(true);
  onClick = [this] {
    if (rack.onOpen) rack.onOpen(kind);
  };
}

void PerformMotionRack::Preview::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const Ink ink = ThemeInk();
  const juce::Colour accent(kAccent);
  const float W = static_cast<float>(getWidth());
  const float H = static_cast<float>(getHeight());
  const auto box = juce::Rectangle<float>(0.0f, 1.0f, W, std::max(H - 2.0f, 0.0f));
  g.setGradientFill(juce::ColourGradient(ink.card.brighter(0.08f), 0.0f, box.getY(),
                                         ink.card.darker(0.16f), 0.0f, box.getBottom(), false));
  g.fillRoundedRectangle(box, 7.0f);
  const bool lit = highlighted || down;
  g.setColour((lit ? accent : ink.line).withAlpha(highlighted ? 0.65f : 0.34f));
  g.drawRoundedRectangle(box.reduced(0.5f), 7.0f, 1.0f);

  g.setColour(ink.ink);
  g.setFont(MakeUiFont(12.0f, true));
  g.drawText(getButtonText(), juce::Rectangle<float>(14.0f, 9.0f, std::max(W - 45.0f, 0.0f), 21.0f),
             juce::Justification::centredLeft, true);
  g.setColour(highlighted ? accent : ink.muted);
  g.setFont(MakeUiFont(17.0f, false));
  g.drawText("+", juce::Rectangle<float>(W - 31.0f, 8.0f, 18.0f, 22.0f),
             juce::Justification::centred, false);

  const dsp::Patch& patch = rack.patch;
  const float x0 = 17.0f;
  // The plot spans x from 17 to W-17 and y from 36 to 36+Q, below the caption row, with Q at least
  // 1. Example: a 200×120 preview gives S = 166, Q = 61, mid = 66.5 and bottom = 97.
  const float S = std::max(W - 34.0f, 0.0f);
  const float Q = std::max(H - 59.0f, 1.0f);
  const float mid = 36.0f + Q / 2.0f;
  const float bottom = 36.0f + Q;
  g.setColour(ink.line.withAlpha(0.2f));
  g.fillRect(x0, std::floor(mid), S, 1.0f);

  if (kind == 0) {
    const auto read = [&patch](int id) {
      return dsp::ReadControl(patch, static_cast<dsp::ControlId>(id));
    };
    const float a = MotionEnvelopeAttack(read(14));
    const float d = MotionEnvelopeDecay(read(15));
    // u is the curve's baseline, 3 pixels above bottom. The sustain height m maps control 16,
    // clamped to 0..1, linearly between u and top, so a value of 1 reaches top.
    const float u = Q + 33.0f;
    const float top = 39.0f;
    const float m = u - std::clamp(read(16), 0.0f, 1.0f) * (u - top);
    juce::Path curve;
    curve.startNewSubPath(x0, u);
    curve.cubicTo(x0 + 0.5f * a * S, u, x0 + 0.7f * a * S, top, x0 + a * S, top);
    curve.cubicTo(x0 + (a + 0.32f * d) * S, top, x0 + (a + 0.62f * d) * S, m, x0 + (a + d) * S, m);
    // The sustain holds until 78% of the width, then the release falls back to u at the right
    // edge.
    curve.lineTo(x0 + 0.78f * S, m);
    curve.cubicTo(x0 + 0.88f * S, m, x0 + 0.91f * S, u, x0 + S, u);
    juce::Path area(curve);
    area.lineTo(x0 + S, bottom);
    area.lineTo(x0, bottom);
    area.closeSubPath();
    StrokeCurve(g, curve, area, 36.0f, bottom, 0.22f, highlighted, ink);
    // Dots mark the start, the attack peak, the end of decay and the end of release.
    for (const auto point :
         {juce::Point<float>(x0, u), juce::Point<float>(x0 + a * S, top),
          juce::Point<float>(x0 + (a + d) * S, m), juce::Point<float>(x0 + S, u)}) {
      const auto dot = juce::Rectangle<float>(6.2f, 6.2f).withCentre(point);
      g.setGradientFill(juce::ColourGradient(ink.ink, dot.getX(), dot.getY(), accent.darker(0.3f),
                                             dot.getRight(), dot.getBottom(), false));
      g.fillEllipse(dot);
    }
  } else if (kind == 1) {
    const auto& lfo = patch.mod.lfo[0];
    juce::Path curve;
    // 81 points cover 1.55 cycles starting at the LFO's phase, so more than one period is visible.
    // Values from -1 to 1 swing 0.42·Q either side of mid.
    for (int i = 0; i <= 80; ++i) {
      const float t = static_cast<float>(i) / 80.0f;
      const float v = MotionLfoValue(lfo.shape, lfo.phase + 1.55 * t);
      const juce::Point<float> p(x0 + t * S, mid - v * Q * 0.42f);
      if (i == 0)
        curve.startNewSubPath(p);
      else
        curve.lineTo(p);
    }
    juce::Path area(curve);
    area.lineTo(x0 + S, bottom);
    area.lineTo(x0, bottom);
    area.closeSubPath();
    StrokeCurve(g, curve, area, 36.0f, bottom, 0.08f, highlighted, ink);
  } else if (kind == 2) {
    for (std::size_t i = 0; i < kPreviewSteps; ++i) {
      const auto& step = patch.performance.step[i];
      // A disabled step draws a small muted dot at level 0.15. An enabled step grows and rises
      // with velocity: 127 gives radius 4.3 and a centre 6 pixels above mid, while 0 gives 6
      // pixels below.
      const float l = step.enabled ? static_cast<float>(step.velocity) / 127.0f : 0.15f;
      const float radius = step.enabled ? 2.8f + 1.5f * l : 2.7f;
      const juce::Point<float> centre(x0 + S * (static_cast<float>(i) + 0.5f) / 16.0f,
                                      mid + (0.5f - l) * 12.0f);
      const auto dot = juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(centre);
      g.setColour(juce::Colours::black.withAlpha(0.32f));
      // A darker copy 2 pixels lower draws a shadow under the dot.
      g.fillEllipse(dot.translated(0.0f, 2.0f));
      g.setGradientFill(juce::ColourGradient(
          step.enabled ? ink.ink.withAlpha(0.96f) : ink.muted.withAlpha(0.36f), dot.getX(),
          dot.getY(), step.enabled ? accent.withAlpha(0.72f) : ink.card.withAlpha(0.25f),
          dot.getRight(), dot.getBottom(), false));
      g.fillEllipse(dot);
    }
  } else {
    const int shown = MotionShownArpeggiator(patch);
    const dsp::RhythmModule* module =
        shown >= 0 ? &patch.rhythm.modules[static_cast<std::size_t>(shown)] : nullptr;
    for (std::size_t i = 0; i < kPreviewSteps; ++i) {
      const float x = x0 + S * (static_cast<float>(i) + 0.5f) / 16.0f - 2.8f;
      bool lit = false;
      // Unlit bars keep a fixed height of about 0.24·Q.
      float height = Q * 0.2355f;
      if (module != nullptr && module->enabled) {
        // Steps past the module's length wrap: with length 5 the 16 bars show steps 0 to 4 three
        // times, then step 0 once more. A length of 0 is read as 1.
        const auto& step = module->step[i % std::max<std::size_t>(module->length, 1)];
        if (step.enabled) {
          lit = true;
          // Lit heights run from 0.12·Q at value 0 to 0.89·Q at value 1.
          height = Q * (0.12f + 0.77f * std::clamp(step.value, 0.0f, 1.0f));
        }
      }
      const auto bar = juce::Rectangle<float>(x, bottom - height, 5.6f, height);
      const juce::Colour colour = lit ? ink.ink.withAlpha(0.92f) : ink.muted.withAlpha(0.28f);
      g.setGradientFill(
          juce::ColourGradient(colour, 0.0f, bar.getY(), ink.card, 0.0f, bar.getBottom(), false));
      g.fillRoundedRectangle(bar, 2.2f);
      // A lit bar also gets an accent cap over its top 3 pixels.
      if (lit) {
        g.setColour(accent.withAlpha(0.85f));
        g.fillRoundedRectangle(bar.withHeight(3.0f), 1.5f);
      }
    }
  }

  g.setColour(ink.muted);
  g.setFont(MakeUiFont(11.0f, false));
  // The summary line occupies a band starting 26 pixels above the bottom edge.
  g.drawText(MotionSummary(patch, kind),
             juce::Rectangle<float>(14.0f, H - 26.0f, std::max(W - 28.0f, 0.0f), 19.0f),
             juce::Justification::centredLeft, true);
}

PerformMotionRack::PerformMotionRack() {
  setComponentID(motion_rack_text::kComponentId);
  for (int k = 0; k < 4; ++k) {
    // Previews are created in kind order, and resized places them in that same order, so kind k
    // takes layout cell k.
    previews[static_cast<std::size_t>(k)] = std::make_unique<Preview>(*this, k);
    addAndMakeVisible(*previews[static_cast<std::size_t>(k)]);
  }
}

void PerformMotionRack::resized() {
  const auto cells = LayoutMotionRack(getWidth(), getHeight());
  for (std::size_t k = 0; k < previews.size(); ++k) previews[k]->setBounds(cells[k]);
}

}  // namespace vantorel::desktop
