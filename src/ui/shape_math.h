#pragma once

#include <algorithm>
#include <cmath>

// Small numeric helpers shared by the outline geometry and the material shading. Plain C++: the
// shapes are computed without the framework so they can be tested on their own.
namespace vantorel::ui {

// The bell exp(-z*z/2) that most of the organic shapes are built from.
inline float Bell(float z) {
  return std::exp(-z * z / 2.0f);
}

// Limits v to [lo, hi]. A value that is not a number counts as 0 first: a broken drag offset or
// control value then bends a shape no further than a neutral one instead of poisoning every
// point of the outline.
inline float ClampShape(float v, float lo, float hi) {
  return std::clamp(std::isnan(v) ? 0.0f : v, lo, hi);
}

}  // namespace vantorel::ui
