#pragma once

#include <algorithm>
#include <cmath>

namespace vantorel::dsp {

// Clamp that also turns NaN and the infinities outside the range into a named replacement, for
// values that come from callers and must never reach a signal path as NaN.
inline float ClampFinite(float x, float lo, float hi, float fallback) {
  if (std::isnan(x)) return fallback;
  return std::clamp(x, lo, hi);
}

// Pole of a one-pole smoother with time constant `seconds` stepping at `rate`, stored as float.
inline float PoleCoefficient(double seconds, double rate) {
  return static_cast<float>(std::exp(-1.0 / (seconds * rate)));
}

// Step of a route's slew evaluated every 16 sub-samples; 0 (no slew) for very short times.
inline float SlewCoefficient(float slew, double rate) {
  if (!(slew > 0.00001f)) return 0.0f;
  return static_cast<float>(1.0 - std::exp(-16.0 / (rate * static_cast<double>(slew))));
}

// Fractional part 0..1 of a phase; a non-finite phase restarts at 0 instead of sticking.
inline double WrapPhase(double phase) {
  const double wrapped = phase - std::floor(phase);
  return wrapped >= 0.0 && wrapped < 1.0 ? wrapped : 0.0;
}

inline float WrapPhase(float phase) {
  const float wrapped = phase - std::floor(phase);
  return wrapped >= 0.0f && wrapped < 1.0f ? wrapped : 0.0f;
}

// Recursive states that decay below 1e-20 are cleared so they never turn denormal.
inline float FlushTiny(float state) {
  return std::fabs(state) < 1e-20f ? 0.0f : state;
}

}  // namespace vantorel::dsp
