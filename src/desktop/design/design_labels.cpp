#include "desktop/design/design_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "desktop/design/design_graph.h"

namespace vantorel::desktop::design {

namespace {

constexpr float kLabelGap = 13.0f;
constexpr float kLabelRise = 36.0f;
constexpr float kEdgeMargin = 6.0f;
// Horizontal offset of the node before the label is pinned to the left edge.
constexpr float kOffLeft = -7.0f;
// The largest node dot's radius, and how far the plate reaches left and right of the label.
constexpr float kDotClearance = 10.0f;
constexpr float kPlateMargin = 3.0f;

constexpr std::array<std::pair<std::string_view, const char*>, 4> kShortNames = {{
    {kSubtractiveName, kSubtractiveShort},
    {kFmName, kFmShort},
    {kAdditiveName, kAdditiveShort},
    {kWavetableName, kWavetableShort},
}};

juce::String ShortName(std::string_view name) {
  for (const auto& [full, brief] : kShortNames)
    if (name == full) return brief;
  return juce::String::fromUTF8(name.data(), static_cast<int>(name.size()));
}

}  // namespace

juce::Rectangle<float> PlaceLabel(juce::Point<float> node, float width,
                                  juce::Point<float> canvasSize, float topLimit) {
  const float w = canvasSize.x;
  const float rightmost = w - width < kLabelGap ? kEdgeMargin : w - width - kEdgeMargin;
  const float left =
      node.x < kOffLeft ? kEdgeMargin : std::min(std::floor(node.x) + kLabelGap, rightmost);
  // The plate reaches 1 px above the label and 1 px below it.
  const float lowest = canvasSize.y - kLabelPlateHeight + 1.0f;
  const float highest = topLimit + 1.0f;
  const float above = std::floor(node.y) - kLabelRise;
  float top = std::max(std::min(above, lowest), highest);
  // Shifted down beside the node the plate must not cover the dot: where the right edge has
  // pushed the label back over the node, it moves below the node instead.
  // Measured from the whole pixel the label itself is placed from, so that a label at its usual
  // offset never counts as covering the node.
  const float x = std::floor(node.x);
  const bool overNode =
      left - kPlateMargin < x + kDotClearance && left + width + kPlateMargin > x - kDotClearance;
  const float below = std::floor(node.y) + kDotClearance + 2.0f;
  if (above < highest && overNode && below <= lowest) top = below;
  return {left, top, width, kLabelHeight};
}

juce::String AbbreviateSources(std::string_view sources, const char* join) {
  const std::string_view separator = kSourceJoin;
  juce::String result;
  while (true) {
    const std::size_t at = sources.find(separator);
    result += ShortName(sources.substr(0, at));
    if (at == std::string_view::npos) break;
    result += join;
    sources.remove_prefix(at + separator.size());
  }
  return result;
}

juce::String FitSources(std::string_view sources, const juce::Font& font, float width) {
  const juce::String full =
      juce::String::fromUTF8(sources.data(), static_cast<int>(sources.size()));
  if (font.getStringWidthFloat(full) <= width) return full;
  const juce::String spaced = AbbreviateSources(sources);
  if (font.getStringWidthFloat(spaced) <= width) return spaced;
  return AbbreviateSources(sources, kTightSourceJoin);
}

}  // namespace vantorel::desktop::design
