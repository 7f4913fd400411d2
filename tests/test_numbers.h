#pragma once

#include <limits>
#include <numbers>

// Numbers that many tests share, named once so that test files compiled together agree on them.
namespace vantorel::test {

// Values that are not numbers, for code taking float or double; both convert exactly.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline constexpr double kPi = std::numbers::pi;
// The sample rate most tests render at.
inline constexpr double kRate = 48000.0;

}  // namespace vantorel::test
