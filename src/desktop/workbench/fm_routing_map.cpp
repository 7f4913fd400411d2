/*
 * Turns a patch's FM routing into data, a sentence and a drawing. ReadFmRouting pulls the twelve
 * cross-operator amounts and four feedback amounts out of the patch's controls. DescribeFmRouting
 * turns them into the accessibility text. FmRoutingMap::SetPatch stores that routing and its
 * description, and paint draws from the stored copy only, so paint shows the last patch passed to
 * SetPatch.
 */
#include "desktop/workbench/fm_routing_map.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

// The matrix controls are consecutive ids taken row by row (destination, then source) with the
// diagonal skipped, so the twelve paths use ids 46 through 57.
constexpr int kFirstMatrixControl = 46;
constexpr int kFeedbackControls[4] = {20, 27, 34, 41};
constexpr float kPanelAlpha = 0.68f;

void Arrow(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness,
           float headWidth, float headLength) {
  juce::Path path;
  path.addArrow(juce::Line<float>(from, to), thickness, headWidth, headLength);
  g.fillPath(path);
}

}  // namespace

FmRouting ReadFmRouting(const dsp::Patch& patch) {
  FmRouting routing;
  int control = kFirstMatrixControl;
  // The nested order and the skipped diagonal must match the id layout: d=0 reads sources 1, 2, 3
  // from ids 46, 47, 48, then d=1 reads sources 0, 2, 3 from ids 49 to 51, and so on. The diagonal
  // entries stay at zero.
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < 4; ++s)
      if (s != d)
        routing.matrix[d][s] = dsp::ReadControl(patch, static_cast<dsp::ControlId>(control++));
  for (int k = 0; k < 4; ++k)
    routing.feedback[k] =
        dsp::ReadControl(patch, static_cast<dsp::ControlId>(kFeedbackControls[k]));
  return routing;
}

juce::String DescribeFmRouting(const FmRouting& routing) {
  juce::String text = kFmRoutingCarrierSentence;
  // Only paths and feedback above zero are named, so a patch with no modulation reads as the
  // carrier sentence alone.
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < 4; ++s)
      if (s != d && routing.matrix[d][s] > 0.0f)
        text << " OP " << (s + 1) << " to OP " << (d + 1) << " ("
             << juce::String(routing.matrix[d][s], 2) << ").";
  for (int k = 0; k < 4; ++k)
    if (routing.feedback[k] > 0.0f)
      text << " OP " << (k + 1) << " feedback " << juce::String(routing.feedback[k], 2) << ".";
  return text;
}

FmRoutingMap::FmRoutingMap() {
  setComponentID(kFmRoutingMapId);
  setTitle(kFmRoutingMapTitle);
  // The map is display only, and clicks pass through to whatever lies beneath it.
  setInterceptsMouseClicks(false, false);
}

FmRoutingMap::~FmRoutingMap() = default;

void FmRoutingMap::SetPatch(const dsp::Patch& patch) {
  routing = ReadFmRouting(patch);
  setDescription(DescribeFmRouting(routing));
  repaint();
}

void FmRoutingMap::paint(juce::Graphics& g) {
  const juce::Rectangle<float> panel(10.0f, 3.0f, std::max(0.0f, getWidth() - 20.0f),
                                     std::max(0.0f, getHeight() - 6.0f));
  g.setColour(PaletteColour(ui::PaletteRole::Surface).withAlpha(kPanelAlpha));
  g.fillRoundedRectangle(panel, 7.0f);
  const juce::Colour ink = PaletteColour(ui::PaletteRole::Ink);
  const juce::Colour outline = PaletteColour(ui::PaletteRole::Line);
  const juce::Colour accent = visual::Colour(1);
  g.setFont(MakeUiFont(12.0f, true));
  const float titleHeight = std::min(panel.getHeight(), 22.0f);
  g.setColour(ink);
  g.drawText(kFmRoutingMapHeading,
             juce::Rectangle<float>(panel.getX() + 10.0f, panel.getY(),
                                    std::max(0.0f, panel.getWidth() - 20.0f), titleHeight),
             juce::Justification::centredLeft);
  // The panel width is split into five columns. x(k) puts operator k at (4.5 − k) columns, so OP 4
  // sits leftmost at 0.5e and OP 1 at 3.5e, leaving the last column (centred at 4.5e) for OUT.
  const float e = panel.getWidth() / 5.0f;
  const float y0 = panel.getY() + titleHeight + (panel.getHeight() - titleHeight) / 2.0f;
  const auto x = [&](int k) { return panel.getX() + (4.5f - static_cast<float>(k)) * e; };

  g.setColour(accent.withAlpha(0.75f));
  for (int d = 1; d <= 4; ++d) {
    for (int s = 1; s <= 4; ++s) {
      if (s == d || routing.matrix[d - 1][s - 1] <= 0.0f) continue;
      // A source with a higher number lies to the left of its destination, and its curve runs
      // above the row (sign −1). Otherwise the curve runs below. Curves dip deeper with the
      // distance between operators: 19 + 7·|s−d|, so OP 4→OP 1 bows 40 px.
      const float sign = s > d ? -1.0f : 1.0f;
      const juce::Point<float> start = s > d ? juce::Point<float>(x(s) + 8.0f, y0 - 10.0f)
                                             : juce::Point<float>(x(s) - 8.0f, y0 + 10.0f);
      // Arrivals at one box are shifted 4 px per step of s−d so they don't land on top of each
      // other. For example, into OP 2, the arrow from OP 4 lands at +8 and the one from OP 1 at
      // −4.
      const float endX = x(d) + 4.0f * static_cast<float>(s - d);
      const juce::Point<float> end(endX, y0 + sign * 14.0f);
      const float depth = y0 + sign * (19.0f + 7.0f * static_cast<float>(std::abs(s - d)));
      juce::Path curve;
      curve.startNewSubPath(start);
      curve.cubicTo({start.x, depth}, {end.x, depth}, end);
      g.strokePath(curve, juce::PathStrokeType(1.4f));
      Arrow(g, {endX, y0 + sign * 18.0f}, {endX, y0 + sign * 10.0f}, 1.3f, 6.0f, 5.0f);
    }
  }
  for (int k = 1; k <= 4; ++k) {
    const juce::Rectangle<float> box(x(k) - 27.0f, y0 - 10.0f, 54.0f, 20.0f);
    g.setColour(k == 1 ? accent : outline);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    g.setColour(ink);
    g.drawText("OP " + juce::String(k), box, juce::Justification::centred);
    if (routing.feedback[k - 1] > 0.0f)
      g.drawText("FB " + juce::String(routing.feedback[k - 1], 2),
                 juce::Rectangle<float>(box.getX(), y0 + 16.0f, 54.0f, 20.0f),
                 juce::Justification::centred);
  }
  g.setColour(ink);
  Arrow(g, {x(1) + 28.0f, y0}, {x(1) + e - 26.0f, y0}, 1.4f, 7.0f, 6.0f);
  g.drawText("OUT", juce::Rectangle<float>(x(1) + e - 23.0f, y0 - 11.0f, 46.0f, 22.0f),
             juce::Justification::centred);
}

}  // namespace vantorel::desktop
