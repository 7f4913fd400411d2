#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dsp/patch.h"

// The named FM routings: which operator modulates which and which are heard. Operators are 0..3
// here and 1..4 on screen. Pure functions over a patch; no state.
namespace vantorel::ui {

enum class FmConnection : std::uint8_t {
  Pair = 0,
  ThreeInSeries = 1,
  FourInSeries = 2,
  TwoPairs = 3,
  CrossConnected = 4,
  Free = 5,
};

inline constexpr std::size_t kFmConnectionCount = 6;

inline constexpr std::array<std::string_view, kFmConnectionCount> kFmConnectionNames = {
    "Pair", "Three in series", "Four in series", "Two pairs", "Cross-connected", "Free"};

// Whether the preset links operator `from` into operator `to`; false for Free and for any
// operator outside 0..3.
bool FmConnectionEdge(FmConnection connection, int from, int to);

// The preset's four output switches as bytes, operator 1 in the lowest byte; 0 past the named
// presets.
std::uint32_t FmConnectionOutputs(FmConnection connection);

// Writes the preset's links (1 or 0 in every matrix cell, the diagonal 0) and output switches;
// ratios, levels and feedback stay. Free changes nothing.
void ApplyFmConnection(dsp::Patch& patch, FmConnection connection);

// The first named preset whose outputs and set of positive links equal the patch's exactly; any
// positive amount is a link, whatever its size. Free when none matches.
FmConnection RecognizeFmConnection(const dsp::Patch& patch);

// The amount by which operator `from` modulates operator `to` (0..3 each).
float FmLink(const dsp::Patch& patch, int from, int to);

// Whether operator k (0..3) is heard: its output switch is on.
bool FmOutputOn(const dsp::Patch& patch, int k);

// Whether operator k takes part in the routing: it is heard, or it modulates or is modulated by
// another operator (feedback into itself does not count).
bool FmOperatorActive(const dsp::Patch& patch, int k);

// One drawn modulation link of the signal-flow drawing, in the drawing's pixels: a straight line
// from (x0, y) to (x1, y), or a quadratic curve through the control point when `curved`. The
// arrowhead sits at (x1, y) and points along `direction` (+1 rightwards, -1 leftwards).
struct FmFlowLink {
  int from = 0;
  int to = 0;
  float x0 = 0.0f;
  float x1 = 0.0f;
  float y = 0.0f;
  int direction = 1;
  bool curved = false;
  float control_x = 0.0f;
  float control_y = 0.0f;
};

// Where the signal-flow drawing of a patch puts its nodes and links inside a rectangle. The
// compact form (the preset buttons' miniatures) has smaller nodes and never curves.
struct FmFlowGeometry {
  float centre_y = 0.0f;
  float radius = 0.0f;
  std::array<float, 4> node_x{};
  std::array<FmFlowLink, 12> links{};
  std::size_t link_count = 0;
};

FmFlowGeometry FmFlow(const dsp::Patch& patch, float x, float y, float width, float height,
                      bool compact);

}  // namespace vantorel::ui
