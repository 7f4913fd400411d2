#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

// Step clocks of the motion clock: one per rhythm module plus the performance sequence.
inline constexpr std::size_t kStepClockCount = kRhythmModuleCount + 1;

// What the rhythm modules output right now: read by the engine's rhythm links and by the editor's
// playheads. A default frame is the empty frame: silent, stopped, no playhead.
struct RhythmFrame {
  // Each module's current step value times its level during the step's gate, else 0.
  std::array<float, kRhythmModuleCount> value{};
  // The module has fired at least one step since its step clock last stopped.
  std::array<bool, kRhythmModuleCount> running{};
  // Step position last fired by each step clock (index 32 the sequence); -1 while stopped.
  std::array<std::int32_t, kStepClockCount> playhead = [] {
    std::array<std::int32_t, kStepClockCount> stopped{};
    stopped.fill(-1);
    return stopped;
  }();

  friend bool operator==(const RhythmFrame&, const RhythmFrame&) = default;
};

}  // namespace vantorel::dsp
