/*
 * Draws a wavetable source's chosen built-in table as a waveform at its current position, with a
 * box above for picking the table and a drag across the graph for moving the position.
 * LayoutWavetableControl splits the control into table box, graph and caption. resized stores
 * those rectangles, and paint and the mouse handlers read them back. Table choices and scrubbed
 * positions go out through WriteValue and Submit. Refresh reads both back from the patch, selects
 * the box entry without notifying, and resamples the preview only when the table or position
 * differs from its last sampling.
 */
#include "desktop/panels/wavetable_control.h"

#include <algorithm>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/value_field.h"
#include "dsp/control_access.h"
#include "dsp/wavetables.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kWavetableControlTitle = "Wavetable";
constexpr const char* kTooltip =
    "Drag horizontally across the waveform to move through the wavetable. Choose a built-in "
    "table above.";
constexpr const char* kTableBoxId = "wavetable-table";
constexpr const char* kPositionCaption = "POSITION  ";
constexpr dsp::ControlId kTable{202};
constexpr dsp::ControlId kPosition{203};
// Table indices 0..11 appear in the box under item ids 1..12, since a JUCE combo box uses id 0 for
// no selection.
constexpr int kTableCount = 12;

}  // namespace

WavetableLayout LayoutWavetableControl(int width, int height) {
  WavetableLayout out;
  // content is the width minus a 12-pixel margin on each side, floored at zero; the table box is
  // right-aligned in it, e.g. width 300 gives content 276, box width 156 and box x 12 + 276 - 156
  // = 132.
  const int content = std::max(0, width - 24);
  const int left = 12;
  const int boxWidth = std::min(content, 156);
  const int boxHeight = std::max(0, std::min(height - 24, 26));
  out.table = {left + content - boxWidth, 12, boxWidth, boxHeight};
  // Below the box, up to 14 pixels of gap come first, then the caption takes up to 28 pixels at
  // the bottom of what is left; e.g. height 200: box 26, rest 162, gap 14, rest 148, top 52,
  // caption y 172.
  int rest = std::max(0, height - 12 - boxHeight);
  const int gap = std::min(rest, 14);
  rest -= gap;
  const int caption = std::min(rest, 28);
  const int top = 12 + boxHeight + gap;
  out.caption = {left, top + rest - caption, content, caption};
  // The graph starts 10 pixels below top and is 20 pixels shorter than the space above the
  // caption, leaving 10 pixels on each side; in the example above it runs from y 62 with height
  // 100.
  out.graph = {static_cast<float>(left), static_cast<float>(top + 10), static_cast<float>(content),
               static_cast<float>(std::max(0, rest - caption - 20))};
  return out;
}

float WavetablePositionAt(float x, float left, float width) {
  // A width below 1 is treated as 1 so an empty graph never divides by zero, and pointers outside
  // the graph clamp to its ends; e.g. left 12, width 276, x 150 gives 0.5.
  return std::clamp((x - left) / std::max(width, 1.0f), 0.0f, 1.0f);
}

WavetableControl::WavetableControl() : GraphControl(kWavetableControlTitle) {
  setComponentID(kWavetableControlId);
  setTooltip(kTooltip);
  addAndMakeVisible(table);
  table.setComponentID(kTableBoxId);
  musical::OwnGeometry(table);
  for (int k = 0; k < kTableCount; ++k)
    table.addItem(
        juce::String(std::string(dsp::WavetableTableName(static_cast<dsp::WavetableTable>(k)))),
        k + 1);
  table.onChange = [this] {
    // Item id 0 (no selection) writes nothing; otherwise the zero-based table index is written as
    // the control value.
    if (busy || table.getSelectedId() < 1) return;
    WriteValue(kTable, static_cast<float>(table.getSelectedId() - 1));
    Submit();
  };
  Refresh();
}

WavetableControl::~WavetableControl() = default;

void WavetableControl::Refresh() {
  // The stored value is truncated to a byte index, and the box is set without notification so that
  // onChange does not write it straight back.
  const auto index = static_cast<std::uint8_t>(dsp::ReadControl(patch, kTable));
  const float position = dsp::ReadControl(patch, kPosition);
  table.setSelectedId(index + 1, juce::dontSendNotification);
  // The preview is resampled only on the first call or when the table or position changed;
  // samplings_ counts these passes. Phases i/1024 over 1025 points run from 0 to 1 inclusive, so
  // the last point closes the cycle.
  if (!previewValid_ || index != shownTable_ || position != shownPosition_) {
    for (std::size_t i = 0; i < kWavetablePreviewPoints; ++i)
      preview[i] = dsp::SampleWavetablePreview(static_cast<dsp::WavetableTable>(index), position,
                                               static_cast<double>(i) / 1024.0);
    shownTable_ = index;
    shownPosition_ = position;
    previewValid_ = true;
    ++samplings_;
  }
  repaint();
}

void WavetableControl::EditAt(juce::Point<float> pointer) {
  const float at = WavetablePositionAt(pointer.x, graph_.getX(), graph_.getWidth());
  // The 0..1 pointer fraction is turned into the control's own units before writing.
  WriteValue(kPosition, dsp::ControlFromNormalized(kPosition, at));
  Submit();
}

void WavetableControl::resized() {
  const WavetableLayout box = LayoutWavetableControl(getWidth(), getHeight());
  table.setBounds(box.table);
  captionArea_ = box.caption;
  graph_ = box.graph;
}

void WavetableControl::paint(juce::Graphics& g) {
  // The wave lies in a well of the window's colour, darker than the card it sits on.
  g.setColour(PaletteColour(PaletteRole::Window));
  g.fillRoundedRectangle(graph_, 5.0f);
  const float centre = graph_.getCentreY();
  g.setColour(PaletteColour(PaletteRole::Line));
  g.drawHorizontalLine(static_cast<int>(centre), graph_.getX(), graph_.getRight());
  const juce::Colour accent = visual::Colour(3);
  juce::Path wave;
  for (std::size_t i = 0; i < kWavetablePreviewPoints; ++i) {
    const juce::Point<float> point(
        graph_.getX() + graph_.getWidth() * static_cast<float>(i) / 1024.0f,
        centre - preview[i] * graph_.getHeight() * 0.43f);
    if (i == 0)
      wave.startNewSubPath(point);
    else
      wave.lineTo(point);
  }
  g.setColour(accent);
  g.strokePath(wave, juce::PathStrokeType(2.0f));
  // The stored POSITION is used directly as the marker's fraction across the graph and, times 100,
  // as the caption, e.g. 0.25 draws the marker a quarter of the way across and reads "POSITION
  // 25.0%".
  const float position = dsp::ReadControl(patch, kPosition);
  const float x = graph_.getX() + position * graph_.getWidth();
  g.setColour(accent.withAlpha(0.35f));
  g.drawLine(x, graph_.getY(), x, graph_.getBottom());
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(typography::Font(12.0f, false));
  g.drawText(kPositionCaption + juce::String(position * 100.0f, 1) + "%", captionArea_,
             juce::Justification::centred);
}

void WavetableControl::mouseDown(const juce::MouseEvent& event) {
  // A context click opens the POSITION control's menu instead of scrubbing.
  if (IsContextClick(event.mods)) {
    if (onControlMenu) onControlMenu(kPosition, this);
    return;
  }
  // Scrubbing starts only on a press inside the graph; later drags keep editing even outside it,
  // clamped by WavetablePositionAt, until mouseUp clears the flag.
  scrubbing = graph_.contains(event.position);
  if (scrubbing) EditAt(event.position);
}

void WavetableControl::mouseDrag(const juce::MouseEvent& event) {
  if (scrubbing) EditAt(event.position);
}

void WavetableControl::mouseUp(const juce::MouseEvent&) {
  scrubbing = false;
}

}  // namespace vantorel::desktop
