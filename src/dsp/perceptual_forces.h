#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dsp/patch.h"

namespace vantorel::dsp {

// The qualities of the sound field's eight sectors; force k + 4 pulls against force k.
enum class PerceptualForce : std::uint8_t {
  Bright = 0,
  Wild = 1,
  Wide = 2,
  Deep = 3,
  Dark = 4,
  Clean = 5,
  Focused = 6,
  Dry = 7,
};

inline constexpr std::array<std::string_view, 8> kPerceptualForceNames = {
    "BRIGHT", "WILD", "WIDE", "DEEP", "DARK", "CLEAN", "FOCUSED", "DRY"};

// The caption of the force's sector; "" past the eight forces.
std::string_view ToString(PerceptualForce force);

// Nudges a few fields of the patch toward the quality by `amount` (-1..1; larger amounts are
// clamped) and sanitises the result. An unknown force only sanitises.
void ApplyPerceptualForce(Patch& patch, PerceptualForce force, float amount);

}  // namespace vantorel::dsp
