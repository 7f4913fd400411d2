#pragma once

#include <array>

// Vector shapes kept as plain drawing commands, so they live without the framework and are turned
// into framework paths once, where they are drawn.
namespace vantorel::visual_data {

// One drawing command: "M" move and "L" line use (x1, y1); "Q" uses (x1, y1) as control point
// and (x2, y2) as end; "C" uses (x1, y1) and (x2, y2) as control points and (x3, y3) as end;
// "Z" closes the sub-path. Any other kind is skipped.
struct PathCommand {
  char kind = 'Z';
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  float x3 = 0.0f;
  float y3 = 0.0f;
};

namespace geometry {

// The folded grip handle, in a unit box centred on (0, 0): its body, the darker fold over its
// lower left, and the index stroke down its middle.
inline constexpr std::array<PathCommand, 7> kGrip = {{
    {'M', -0.5f, -0.24f},
    {'Q', -0.5f, -0.5f, -0.19f, -0.5f},
    {'L', 0.39f, -0.31f},
    {'Q', 0.5f, -0.23f, 0.5f, 0.06f},
    {'L', 0.28f, 0.5f},
    {'L', -0.29f, 0.3f},
    {'Z'},
}};

inline constexpr std::array<PathCommand, 5> kGripFold = {{
    {'M', -0.5f, -0.24f},
    {'L', 0.22f, -0.04f},
    {'L', 0.28f, 0.5f},
    {'L', -0.29f, 0.3f},
    {'Z'},
}};

inline constexpr std::array<PathCommand, 2> kGripIndex = {{
    {'M', 0.0f, -0.28f},
    {'L', 0.0f, 0.28f},
}};

}  // namespace geometry
}  // namespace vantorel::visual_data
