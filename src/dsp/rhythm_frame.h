#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

// One step clock per rhythm module, and one more for the performance sequence.
inline constexpr std::size_t kStepClockCount = kRhythmModuleCount + 1;
inline constexpr std::size_t kSequenceClockIndex = kRhythmModuleCount;

// What the rhythm modules output right now: read by the engine's rhythm links and copied for the
// editor's playheads. A default-constructed frame is the empty frame (nothing plays).
struct RhythmFrame {
  // Current output of each module: its step value times its level during the step's gate, 0 after
  // the gate and while the module is stopped.
  std::array<float, kRhythmModuleCount> value{};
  // The module has fired at least one step since its step clock last stopped.
  std::array<bool, kRhythmModuleCount> running{};
  // Step position last fired by each step clock (the sequence last), -1 while it is stopped.
  std::array<std::int32_t, kStepClockCount> playhead = [] {
    std::array<std::int32_t, kStepClockCount> stopped{};
    stopped.fill(-1);
    return stopped;
  }();

  friend bool operator==(const RhythmFrame&, const RhythmFrame&) = default;
};

}  // namespace vantorel::dsp
