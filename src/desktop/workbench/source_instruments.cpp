/*
 * Editors for the classic source: an oscillator head and a filter signal bar. Each works through a
 * SourceModuleBinding that holds the patch pointer and the callbacks it uses. Edits leave in one
 * of two ways. Single controls go out through binding.write, bracketed by
 * binding.gesture(true/false) while dragging. Whole-patch edits go out by copying the patch,
 * changing the copy and handing it to binding.submit. Refresh pulls the shown state back from the
 * patch without firing change callbacks, and paint reads the patch directly on every repaint.
 */
#include "desktop/workbench/source_instruments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/modulation/modulation_feedback.h"
#include "desktop/workbench/source_numeric.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

constexpr dsp::ControlId kSine{2};
constexpr dsp::ControlId kSaw{3};
constexpr dsp::ControlId kSquare{4};
constexpr dsp::ControlId kTriangle{5};
constexpr dsp::ControlId kPulse{7};
constexpr dsp::ControlId kOsc2Pulse{164};
constexpr float kPulseLow = 0.02f;
constexpr float kPulseHigh = 0.98f;
constexpr int kTracePoints = 201;
// The combo item id of BLEND in the first oscillator's list. It has no single patch value behind
// it.
constexpr int kBlendItem = 5;
const juce::Colour kPulseColour(ui::kAccentArgb);

float Level(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ReadControl(patch, id);
}

bool Popup(const juce::MouseEvent& event) {
  return IsContextClick(event.mods);
}

}  // namespace

// Value of one cycle at phase p in [0, 1), in the range −1 to 1. Shape 1 is a pulse that is high
// while p < a, 2 a triangle peaking at p = 0.5 (for example, p = 0.25 gives 0), and 3 a sine. Any
// other value gives a rising saw. The shape numbers match the second oscillator's wave list order,
// which lets TraceAt pass osc2_wave straight in.
float OscillatorShape(int shape, float p, float a) {
  switch (shape) {
    case 1:
      return p < a ? 1.0f : -1.0f;
    case 2:
      return 1.0f - 4.0f * std::abs(p - 0.5f);
    case 3:
      return std::sin(2.0f * std::numbers::pi_v<float> * p);
    default:
      return 2.0f * p - 1.0f;
  }
}

// ---- oscillator head --------------------------------------------------------------------------

SourceOscillatorHead::SourceOscillatorHead(SourceModuleBinding moduleBinding, int oscillatorIndex)
    : binding(std::move(moduleBinding)), index(oscillatorIndex) {
  setComponentID("oscillator-head-" + juce::String(index + 1));
  setTooltip(kOscillatorHeadTooltip);
  addAndMakeVisible(wave);
  wave.setComponentID("oscillator-wave-" + juce::String(index + 1));
  wave.setTooltip(kOscillatorWaveTooltip);
  if (index == 0)
    wave.addItemList({"SAW", "SQUARE", "TRIANGLE", "SINE", "BLEND"}, 1);
  else
    wave.addItemList({"SAW", "PULSE", "TRIANGLE", "SINE"}, 1);
  wave.onChange = [this] { WaveChosen(); };
}

SourceOscillatorHead::~SourceOscillatorHead() = default;

int SourceOscillatorHead::ShownWave() const {
  if (binding.patch == nullptr) return 0;
  const dsp::Patch& patch = *binding.patch;
  // Second oscillator: the wave enum value plus one is the combo id, since its items are added
  // from id 1 in the same order.
  if (index != 0) return static_cast<int>(patch.classic.osc2_wave) + 1;
  const float levels[4] = {Level(patch, kSaw), Level(patch, kSquare), Level(patch, kTriangle),
                           Level(patch, kSine)};
  // A wave counts as chosen only when its level is exactly 1 and the other three are exactly 0.
  // The order saw, square, triangle, sine matches the combo items 1 to 4. Any other mix shows
  // BLEND.
  for (int chosen = 0; chosen < 4; ++chosen) {
    bool pure = true;
    for (int other = 0; other < 4; ++other)
      pure = pure && levels[other] == (other == chosen ? 1.0f : 0.0f);
    if (pure) return chosen + 1;
  }
  return kBlendItem;
}

void SourceOscillatorHead::Refresh() {
  wave.setSelectedId(ShownWave(), juce::dontSendNotification);
  repaint();
}

bool SourceOscillatorHead::PulseEditable() const {
  if (binding.patch == nullptr) return false;
  // The first oscillator has a pulse width to edit only while its square level is above 0.001.
  if (index == 0) return Level(*binding.patch, kSquare) > 0.001f;
  return binding.patch->classic.osc2_wave == dsp::ClassicWave::Pulse;
}

dsp::ControlId SourceOscillatorHead::PulseId() const {
  return index == 0 ? kPulse : kOsc2Pulse;
}

juce::Rectangle<float> SourceOscillatorHead::PreviewBounds() const {
  const int W = getWidth();
  const int H = getHeight();
  // The preview is the area to the right of the wave box, and it is empty when the head is smaller
  // than 220×58. For example, W = 400 gives inner 384 and side 153.6, so the preview starts at x
  // 166.6 and is 220.4 wide. The side length matches the combo width set in resized.
  if (W < 220 || H < 58) return {};
  const float inner = static_cast<float>(W - 16);
  const float side = std::min(std::clamp(0.4f * inner, 120.0f, 200.0f), inner);
  return {8.0f + side + 5.0f, 12.0f, std::max(0.0f, inner - side - 10.0f),
          std::max(0.0f, static_cast<float>(H) - 14.0f - 10.0f)};
}

void SourceOscillatorHead::SetPulseFromPointer(float x) {
  const juce::Rectangle<float> preview = PreviewBounds();
  if (preview.isEmpty() || preview.getWidth() < 20.0f || !binding.write) return;
  // The pointer's fraction across the preview becomes the width directly. A point a quarter of the
  // way across writes 0.25, and the ends clamp to 0.02 and 0.98.
  const float pulse = std::clamp((x - preview.getX()) / preview.getWidth(), kPulseLow, kPulseHigh);
  binding.write(PulseId(), pulse);
}

float SourceOscillatorHead::TraceAt(float u) const {
  if (binding.patch == nullptr) return 0.0f;
  const dsp::Patch& patch = *binding.patch;
  const float a = std::clamp(Level(patch, PulseId()), kPulseLow, kPulseHigh);
  // The trace shows one cycle when the pulse width is editable, so that the drawn edge at width·a
  // lines up with the trace's own step. Otherwise it shows two cycles.
  const float cycles = PulseEditable() ? 1.0f : 2.0f;
  const float scaled = u * cycles;
  const float p = scaled - std::floor(scaled);
  if (index != 0) return OscillatorShape(static_cast<int>(patch.classic.osc2_wave), p, a);
  const float sine = Level(patch, kSine);
  const float saw = Level(patch, kSaw);
  const float square = Level(patch, kSquare);
  const float triangle = Level(patch, kTriangle);
  const float mix = sine * OscillatorShape(3, p, a) + saw * OscillatorShape(0, p, a) +
                    square * OscillatorShape(1, p, a) + triangle * OscillatorShape(2, p, a);
  // The blend is a level-weighted average of the four shapes, so the peak stays within ±1. The
  // 0.001 floor keeps an all-silent oscillator at 0 instead of dividing by zero.
  return mix / std::max(sine + saw + square + triangle, 0.001f);
}

void SourceOscillatorHead::WaveChosen() {
  // Changes that arrive while the binding is refreshing are ignored, so syncing the combo never
  // writes back into the patch.
  if (binding.Refreshing() || binding.patch == nullptr) return;
  const int id = wave.getSelectedId();
  if (id >= 1 && id <= 4) {
    dsp::Patch copy = *binding.patch;
    if (index == 0) {
      const dsp::ControlId order[4] = {kSaw, kSquare, kTriangle, kSine};
      // Choosing a single wave sets its level to 1 and the other three to 0, which ShownWave then
      // reads back as that pure wave.
      for (int i = 0; i < 4; ++i) dsp::WriteControl(copy, order[i], i + 1 == id ? 1.0f : 0.0f);
    } else {
      copy.classic.osc2_wave = static_cast<dsp::ClassicWave>(id - 1);
    }
    if (binding.submit) binding.submit(copy);
    return;
  }
  // BLEND changes nothing in the patch. It moves focus to the blend controls, and Refresh then
  // puts the combo back on whatever the patch actually shows.
  if (binding.focus) binding.focus(kWaveBlendGroupId);
  Refresh();
}

void SourceOscillatorHead::resized() {
  const int W = getWidth();
  const int H = getHeight();
  if (H >= 58) {
    const int inner = W - 16;
    // Mirrors PreviewBounds' side length in whole pixels: 120 for narrow heads, else two fifths of
    // the inner width up to 200. In a short head the combo is centred on its own instead.
    const int limit = inner < 300 ? 120 : std::min(inner * 2 / 5, 200);
    wave.setBounds(8, 26, std::max(0, std::min(inner, limit)), 30);
  } else {
    const int width = std::max(0, std::min(W - 16, 180));
    wave.setBounds(W / 2 - width / 2, H / 2 - 14, width, 28);
  }
}

void SourceOscillatorHead::paint(juce::Graphics& g) {
  const juce::Rectangle<float> trace = PreviewBounds();
  if (trace.getWidth() <= 25.0f || trace.getHeight() <= 20.0f || binding.patch == nullptr) return;
  g.setFont(MakeUiFont(10.0f, false));
  g.setColour(PaletteColour(ui::PaletteRole::MutedInk).withAlpha(0.86f));
  g.drawText("WAVE", juce::Rectangle<float>(13.0f, 5.0f, 100.0f, 17.0f),
             juce::Justification::centredLeft);
  const float middle = trace.getCentreY();
  g.setColour(PaletteColour(ui::PaletteRole::Line).withAlpha(0.38f));
  g.drawLine(trace.getX(), middle, trace.getRight(), middle, 0.65f);
  for (int k = 0; k <= 4; ++k) {
    const float x = trace.getX() + trace.getWidth() * static_cast<float>(k) / 4.0f;
    g.drawLine(x, middle - 4.0f, x, middle + 4.0f, 0.65f);
  }
  juce::Path path;
  for (int i = 0; i < kTracePoints; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(kTracePoints - 1);
    const juce::Point<float> point(trace.getX() + trace.getWidth() * u,
                                   middle - TraceAt(u) * trace.getHeight() * 0.36f);
    if (i == 0)
      path.startNewSubPath(point);
    else
      path.lineTo(point);
  }
  const juce::Colour accent = visual::Colour(0);
  g.setColour(accent.withAlpha(0.13f));
  g.strokePath(path, juce::PathStrokeType(5.0f));
  g.setColour(accent.withAlpha(0.92f));
  g.strokePath(path, juce::PathStrokeType(1.55f));
  if (PulseEditable()) {
    const float a = std::clamp(Level(*binding.patch, PulseId()), kPulseLow, kPulseHigh);
    const float edge = trace.getX() + trace.getWidth() * a;
    g.setColour(kPulseColour.withAlpha(dragging ? 0.18f : 0.065f));
    // The high part of the pulse, left of the edge, is shaded, more strongly while dragging.
    g.fillRect(trace.withRight(edge));
    g.setColour(kPulseColour.withAlpha(dragging ? 0.96f : 0.65f));
    g.drawLine(edge, trace.getY() + 4.0f, edge, trace.getBottom() - 4.0f, 1.2f);
    g.fillEllipse(edge - 3.5f, middle - 3.5f, 7.0f, 7.0f);
    g.setColour(PaletteColour(ui::PaletteRole::Ink).withAlpha(0.86f));
    g.drawText("PULSE WIDTH " + juce::String(juce::roundToInt(a * 100.0f)) + "%",
               trace.withHeight(13.0f), juce::Justification::topRight);
  }
  g.setColour(PaletteColour(ui::PaletteRole::Ink).withAlpha(0.27f));
  g.drawLine(trace.getX(), trace.getBottom() - 1.0f, trace.getRight(), trace.getBottom() - 1.0f,
             0.75f);
}

void SourceOscillatorHead::mouseMove(const juce::MouseEvent& event) {
  const bool over = PulseEditable() && PreviewBounds().contains(event.position);
  setMouseCursor(over ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void SourceOscillatorHead::mouseDown(const juce::MouseEvent& event) {
  if (!PulseEditable() || !PreviewBounds().contains(event.position)) return;
  // A context click on the preview opens the menu for the pulse width control instead of starting
  // a drag.
  if (Popup(event)) {
    if (binding.context) binding.context(PulseId(), this);
    return;
  }
  dragging = true;
  // The gesture opens before the first write, and mouseUp closes it after the last write, so the
  // whole drag counts as one edit.
  if (binding.gesture) binding.gesture(true);
  SetPulseFromPointer(event.position.x);
  repaint();
}

void SourceOscillatorHead::mouseDrag(const juce::MouseEvent& event) {
  if (dragging) SetPulseFromPointer(event.position.x);
}

void SourceOscillatorHead::mouseUp(const juce::MouseEvent& event) {
  if (!dragging) return;
  SetPulseFromPointer(event.position.x);
  dragging = false;
  if (binding.gesture) binding.gesture(false);
  repaint();
}

void SourceOscillatorHead::mouseDoubleClick(const juce::MouseEvent& event) {
  // A double-click resets the pulse width to 0.5.
  if (PulseEditable() && PreviewBounds().contains(event.position) && binding.write)
    binding.write(PulseId(), 0.5f);
}

// ---- filter signal bar ------------------------------------------------------------------------

SourceFilterSignalBar::SourceFilterSignalBar(SourceModuleBinding moduleBinding,
                                             std::size_t sourceIndex, bool contourBar)
    : binding(std::move(moduleBinding)), source(sourceIndex), contour(contourBar) {
  setComponentID(contour ? "filter-contour-signal" : "filter-response-signal");
  if (!contour) {
    addAndMakeVisible(enable);
    enable.setComponentID("filter-enable");
    enable.setTooltip(kFilterEnableTooltip);
    enable.setWantsKeyboardFocus(false);
    enable.onClick = [this] {
      if (binding.patch == nullptr || !binding.submit || source >= dsp::kSourceCount) return;
      dsp::Patch copy = *binding.patch;
      // Toggles the filter on a copy of the patch and submits the whole patch. The source index is
      // checked against kSourceCount first because it indexes the engine array.
      copy.mix.engine[source].filter_enabled = !copy.mix.engine[source].filter_enabled;
      binding.submit(copy);
    };
  }
  addAndMakeVisible(mod);
  mod.setComponentID(contour ? "filter-contour-mod" : "filter-response-mod");
  mod.setButtonText(kModAddCaption);
  mod.setTooltip(contour ? kFilterContourModTooltip : kFilterResponseModTooltip);
  mod.getProperties().set(layout_property::kNavigation, true);
  mod.setWantsKeyboardFocus(false);
  mod.setMouseClickGrabsKeyboardFocus(false);
  mod.onClick = [this] {
    if (binding.context) binding.context(Control(), &mod);
  };
}

SourceFilterSignalBar::~SourceFilterSignalBar() = default;

dsp::ControlId SourceFilterSignalBar::Control() const {
  // The response bar edits the source's first filter control, and the contour bar edits the
  // control six ids after it. A source without a filter entry yields kNoControl.
  if (source >= performance::kFilterStarts.size()) return dsp::kNoControl;
  const dsp::ControlId cutoff = performance::kFilterStarts[source];
  if (cutoff == dsp::kNoControl) return cutoff;
  return contour ? static_cast<dsp::ControlId>(cutoff + 6) : cutoff;
}

void SourceFilterSignalBar::Refresh() {
  if (binding.patch == nullptr) return;
  const bool mapped =
      Control() != dsp::kNoControl && ModulationSources(*binding.patch, Control()).isNotEmpty();
  mod.setToggleState(mapped, juce::dontSendNotification);
  mod.setButtonText(mapped ? kModMappedCaption : kModAddCaption);
  // The mod button is enabled only when a hasContext callback exists and returns true.
  mod.setEnabled(binding.hasContext && binding.hasContext());
  if (!contour && source < dsp::kSourceCount) {
    const bool on = binding.patch->mix.engine[source].filter_enabled;
    enable.setButtonText(on ? kFilterOnCaption : kFilterOffCaption);
    enable.setToggleState(on, juce::dontSendNotification);
  }
  repaint();
}

void SourceFilterSignalBar::resized() {
  const int W = getWidth();
  mod.setBounds(W - 86, 1, 80, 26);
  // The enable button is W − 100 wide, held between 0 and 110, so it ends by x 114, where the
  // response bar's arrow begins.
  if (!contour) enable.setBounds(4, 1, std::min(std::max(W, 100), 210) - 100, 26);
}

void SourceFilterSignalBar::paint(juce::Graphics& g) {
  if (getHeight() < 28) return;
  // Source 4 borrows colour 3, and every other source uses its own index.
  const juce::Colour colour = visual::Colour(source == 4 ? 3u : static_cast<unsigned>(source));
  const float c = contour ? 10.0f : 114.0f;
  const float y = 0.48f * static_cast<float>(getHeight());
  g.setColour(colour.withAlpha(0.18f));
  g.drawLine(c + 4.0f, y, c + 68.0f, y, 4.0f);
  g.setColour(colour.withAlpha(0.85f));
  g.drawLine(c + 4.0f, y, c + 68.0f, y, 1.4f);
  g.fillEllipse(c + 1.0f, y - 3.0f, 6.0f, 6.0f);
  juce::Path head;
  head.addTriangle(c + 68.0f, y - 4.0f, c + 76.0f, y, c + 68.0f, y + 4.0f);
  g.fillPath(head);
  g.setFont(MakeUiFont(11.0f, false));
  g.setColour(PaletteColour(ui::PaletteRole::Ink).withAlpha(0.86f));
  // The label stops 170 px short of the arrow's start, which keeps it clear of the mod button at
  // the right edge.
  g.drawText(contour ? "ENVELOPE / CUTOFF" : "SOURCE / FILTER",
             juce::Rectangle<float>(c + 84.0f, 0.0f,
                                    std::max(0.0f, static_cast<float>(getWidth()) - (c + 170.0f)),
                                    static_cast<float>(getHeight())),
             juce::Justification::centredLeft);
}

}  // namespace vantorel::desktop
