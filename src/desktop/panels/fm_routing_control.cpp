/*
 * Lays out and paints the FM routing grid: a 4×4 matrix where each off-diagonal cell is a slider
 * editing how strongly one operator modulates another. The diagonal only shows "FB", since
 * feedback lives on each operator's own control. The constructor registers one Cell per link with
 * the graph control under the id from FmRoutingCellControl. resized and paint share
 * FmRoutingCellBounds, so cells and captions line up. A cell's value change reaches onAmountChange
 * unless busy is set.
 */
#include "desktop/panels/fm_routing_control.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kGridTooltip =
    "The FB diagonal is set by each operator\u2019s Feedback control.";
constexpr const char* kCellTooltipSuffix =
    ". Drag to change amount. Double-click or press Return to type. Arrow keys change by 0.1.";
constexpr const char* kFootnote = "FB: each operator's Feedback control";
constexpr const char* kFeedback = "FB";
constexpr const char* kFrom = "FROM";
// A drag adds this much per pixel of (right minus down) movement: 25 px to the right adds 2.0.
constexpr double kDragPerPixel = 0.08;
constexpr double kKeyStep = 0.1;
// Below this height, the header shrinks to 14 px and the footnote band is dropped.
constexpr int kCompactHeight = 150;

bool Compact(int height) {
  return height < kCompactHeight;
}

juce::Colour CaptionColour() {
  return PaletteColour(PaletteRole::MutedInk);
}

}  // namespace

dsp::ControlId FmRoutingCellControl(int from, int to) {
  // Out-of-range operators and the feedback diagonal have no control.
  if (from < 1 || from > 4 || to < 1 || to > 4 || from == to) return dsp::kNoControl;
  // Ids run 46 to 57, three per target, with sources ascending and the target skipped. For target
  // 2, sources 1, 3 and 4 give 49, 50 and 51.
  return dsp::ControlId{
      static_cast<std::uint16_t>(45 + (from - 1) + 3 * (to - 1) + (to >= from ? 1 : 0))};
}

juce::Rectangle<int> FmRoutingCellBounds(int width, int height, int row, int column) {
  // Rows and columns split the space after the label column and header with integer steps, so
  // remainders spread across cells. For width 200 and height 160: label 40, header 20, grid 120,
  // and cell (1,1) spans x 80–120, y 50–80.
  const int label = std::min(width / 5, 42);
  const int header = Compact(height) ? 14 : 20;
  // Full height keeps 20 px for the header and 20 px for the footnote band that paint draws.
  const int grid = std::max(0, Compact(height) ? height - 14 : height - 40);
  const int span = width - label;
  const int x0 = label + column * span / 4;
  const int x1 = label + (column + 1) * span / 4;
  const int y0 = header + row * grid / 4;
  const int y1 = header + (row + 1) * grid / 4;
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// ---- cell ---------------------------------------------------------------------------------

void FmRoutingControl::Cell::mouseDown(const juce::MouseEvent& event) {
  if (IsContextClick(event.mods)) {
    if (onContextMenu) onContextMenu();
    return;
  }
  // The drag measures from the value at press time, so repeated drag events do not compound.
  dragStart = getValue();
  // Keyboard focus for the arrow keys; the slider's own drag stays off.
  if (getWantsKeyboardFocus()) grabKeyboardFocus();
}

void FmRoutingControl::Cell::mouseDrag(const juce::MouseEvent& event) {
  if (IsContextClick(event.mods)) return;
  const auto offset = event.getOffsetFromDragStart();
  // Synchronous notification runs onValueChange at once, so each drag step is forwarded. setValue
  // also keeps the result inside the slider's range.
  setValue(dragStart + kDragPerPixel * static_cast<double>(offset.x - offset.y),
           juce::sendNotificationSync);
}

// This empty override leaves nothing for the slider's own release handling to do after the custom
// drag.
void FmRoutingControl::Cell::mouseUp(const juce::MouseEvent&) {}

void FmRoutingControl::Cell::mouseDoubleClick(const juce::MouseEvent&) {
  showTextBox();
}

bool FmRoutingControl::Cell::keyPressed(const juce::KeyPress& key) {
  if (key == juce::KeyPress::returnKey) {
    showTextBox();
    return true;
  }
  const int code = key.getKeyCode();
  if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey) {
    setValue(getValue() + kKeyStep, juce::sendNotificationSync);
    return true;
  }
  if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) {
    setValue(getValue() - kKeyStep, juce::sendNotificationSync);
    return true;
  }
  // Other keys keep the slider's default handling.
  return juce::Slider::keyPressed(key);
}

void FmRoutingControl::Cell::paint(juce::Graphics& g) {
  const auto box = getLocalBounds().toFloat().reduced(0.5f);
  const double maximum = getMaximum();
  // A cell with no positive maximum is treated as empty.
  const double share = maximum > 0.0 ? getValue() / maximum : 0.0;
  const juce::Colour accent = visual::Colour(1);
  // Fill strength grows with the square root of the share: a quarter of the maximum gives alpha
  // 0.29, and the full value gives 0.40.
  g.setColour(share > 0.0 ? accent.withAlpha(static_cast<float>(std::sqrt(share) * 0.22 + 0.18))
                          : CaptionColour().withAlpha(0.055f));
  g.fillRoundedRectangle(box, 3.0f);
  if (getValue() > 0.0) {
    g.setColour(accent.withAlpha(0.9f));
    // A thin bar along the left edge marks every link that is in use.
    g.fillRoundedRectangle(2.0f, 4.0f, 2.0f, std::max(0.0f, static_cast<float>(getHeight()) - 8.0f),
                           1.0f);
  }
}

void FmRoutingControl::Cell::paintOverChildren(juce::Graphics& g) {
  // Passing true also counts focus held by the cell's text box, so the ring stays while typing.
  if (!hasKeyboardFocus(true)) return;
  g.setColour(juce::Colour(ui::kAccentArgb));
  g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), 3.0f, 1.0f);
}

void FmRoutingControl::Cell::resized() {
  juce::Slider::resized();
  for (juce::Component* child : getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child)) {
      // The value label covers the whole cell and lets clicks through, so drags and double-clicks
      // reach the cell's own handlers.
      label->setBounds(getLocalBounds());
      label->setJustificationType(juce::Justification::centred);
      label->setInterceptsMouseClicks(false, false);
    }
}

// ---- grid ---------------------------------------------------------------------------------

FmRoutingControl::FmRoutingControl() : GraphControl(kFmRoutingTitle) {
  setTooltip(juce::String::fromUTF8(kGridTooltip));
  for (int from = 1; from <= 4; ++from)
    for (int to = 1; to <= 4; ++to) {
      if (to == from) continue;
      const dsp::ControlId id = FmRoutingCellControl(from, to);
      auto made = std::make_unique<Cell>();
      Cell& cell = *made;
      AddValue(id, {}, std::move(made));
      const juce::String name =
          "Operator " + juce::String(from) + " to operator " + juce::String(to);
      cell.setName(name);
      // The base text is what live feedback restores and adds to; the graph's generic text
      // would tell nothing about this cell.
      const juce::String tooltip = name + kCellTooltipSuffix;
      cell.setTooltip(tooltip);
      cell.getProperties().set(layout_property::kBaseTooltip, tooltip);
      cell.getProperties().set("vantorelControl", static_cast<int>(id));
      cell.setWantsKeyboardFocus(true);
      cell.setMouseClickGrabsKeyboardFocus(true);
      // Turning off the slider's double-click reset leaves double-click free to open the text box.
      cell.setDoubleClickReturnValue(false, 0.0);
      // Tab order follows the grid row by row: 1→2 is 2, and 2→1 is 5.
      cell.setExplicitFocusOrder(4 * (from - 1) + to);
      cell.textFromValueFunction = [](double value) { return musical::CompactNumber(value, 2); };
      cell.updateText();
      cell.onValueChange = [this, &cell] {
        // Changes made while busy is set are not forwarded, so only user edits leave through
        // onAmountChange.
        if (busy || !onAmountChange) return;
        onAmountChange(cell.controlId, static_cast<float>(cell.getValue()));
      };
    }
}

FmRoutingControl::~FmRoutingControl() = default;

juce::Rectangle<int> FmRoutingControl::CellBounds(int row, int column) const {
  return FmRoutingCellBounds(getWidth(), getHeight(), row, column);
}

FmRoutingControl::Cell* FmRoutingControl::CellFor(int from, int to) const {
  // Diagonal pairs map to no control, so this returns null for them and resized skips them.
  return dynamic_cast<Cell*>(ControlView(FmRoutingCellControl(from, to)));
}

void FmRoutingControl::resized() {
  const bool compact = Compact(getHeight());
  for (int from = 1; from <= 4; ++from)
    for (int to = 1; to <= 4; ++to)
      if (Cell* cell = CellFor(from, to)) {
        const auto box = CellBounds(from - 1, to - 1);
        const int top = compact ? 1 : 2;
        // Cells sit inset by 2 px on each side, and by 1 or 2 px vertically, so neighbouring cells
        // stay visibly apart.
        cell->setBounds(box.getX() + 2, box.getY() + top, std::max(0, box.getWidth() - 4),
                        std::max(0, box.getHeight() - (compact ? 2 : 4)));
      }
}

void FmRoutingControl::paint(juce::Graphics& g) {
  const int W = getWidth();
  const int H = getHeight();
  const int label = std::min(W / 5, 42);
  const int header = Compact(H) ? 14 : 20;
  g.setColour(CaptionColour());
  g.setFont(typography::Font(10.0f, true));
  g.drawText(kFrom, 0, 0, label, header, juce::Justification::centred);
  for (int k = 1; k <= 4; ++k) {
    const auto column = CellBounds(0, k - 1);
    g.drawText("TO " + juce::String(k), column.getX(), 0, column.getWidth(), header,
               juce::Justification::centred);
    const auto row = CellBounds(k - 1, 0);
    g.drawText("OP " + juce::String(k), 0, row.getY(), label, row.getHeight(),
               juce::Justification::centred);
    // The diagonal has no Cell, so its caption is painted directly in the free slot.
    g.drawFittedText(kFeedback, CellBounds(k - 1, k - 1).reduced(2), juce::Justification::centred,
                     1);
  }
  if (!Compact(H)) {
    const int band = std::min(H, 20);
    // The footnote fills the bottom band that FmRoutingCellBounds leaves free in full mode.
    g.drawFittedText(kFootnote, 0, H - band, W, band, juce::Justification::centred, 1);
  }
}

}  // namespace vantorel::desktop
