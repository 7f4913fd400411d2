#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantorel::analysis {

// Limits a measure to 0..1; NaN becomes 0 so one odd value cannot poison a score.
inline double Clamp01(double x) {
  return x > 0.0 ? std::min(x, 1.0) : 0.0;
}

// The nearest whole number, halves away from zero, as an index; negative values and NaN give 0.
inline std::size_t NearestIndex(double x) {
  const double rounded = std::round(x);
  return rounded > 0.0 ? static_cast<std::size_t>(rounded) : 0;
}

}  // namespace vantorel::analysis
