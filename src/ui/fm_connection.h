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

}  // namespace vantorel::ui
