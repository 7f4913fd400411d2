#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string_view>

#include "desktop/design/design_graph.h"

// Where a design node's label plate sits and how its line of source names shortens to fit.
// Message thread; pure, so the canvas can compute them once per layout and reuse them per frame.
namespace vantorel::desktop::design {

// The short forms used when the full source names do not fit a label.
inline constexpr const char* kSubtractiveShort = "Sub";
inline constexpr const char* kFmShort = "FM";
inline constexpr const char* kAdditiveShort = "Add";
inline constexpr const char* kWavetableShort = "WT";

// Vertical room a label needs: the plate starts 1 px above the label and is 35 px tall.
inline constexpr float kLabelHeight = 33.0f;
inline constexpr float kLabelPlateHeight = 35.0f;

// The label rectangle of a node at `node` with the given label width on a canvas of `canvasSize`.
// It sits 13 px right of the node and 36 px above it; near an edge it is shifted in so that its
// plate stays within the canvas horizontally and between `topLimit` and the bottom vertically
// (where the canvas is too short for both, the top wins). A label pushed both down and back over
// its node by the edges goes below the node, so that it never covers the node's dot.
juce::Rectangle<float> PlaceLabel(juce::Point<float> node, float width,
                                  juce::Point<float> canvasSize, float topLimit);

// The join of short forms on the narrowest labels.
inline constexpr const char* kTightSourceJoin = "+";

// Every known source name in a " + "-joined list replaced by its short form and joined again by
// `join`; unknown names stay.
juce::String AbbreviateSources(std::string_view sources, const char* join = kSourceJoin);

// The source names as they fit `width` in `font`: the full text when it fits, else the short
// forms, joined tightly when even " + " is too wide (the caller's ellipsis cuts what still does
// not fit).
juce::String FitSources(std::string_view sources, const juce::Font& font, float width);

}  // namespace vantorel::desktop::design
