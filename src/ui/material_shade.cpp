/*
 * Computes one colour per sampled point of a material body from a constructed normal: the place
 * across the body gives a round cross-section's depth, a ridge that wanders with u bends it
 * sideways and the outline's slope tilts it. Diffuse light, a broad and a tight highlight, a rim,
 * a lip near the top edge, a grain and the family streak from FamilyStreak are summed into one
 * brightness, remapped for dim or full output and tinted cooler towards the bottom.
 */
#include "ui/material_shade.h"

#include "ui/shape_math.h"

#include <algorithm>
#include <cmath>

namespace vantorel::ui::material {
namespace {

// The lighting uses the narrower bell exp(-z*z).
float Bell1(float z) {
  return std::exp(-z * z);
}

float Unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Streak added to the brightness; the additive streak is scaled by the diffuse term, so it fades
// where the body is unlit.
float FamilyStreak(Kind kind, float u, float v, float diffuse) {
  switch (kind) {
    case Kind::kPlain:
      return 0.08f * Bell1((v - 0.16f * std::sin(13.0f * u)) / 0.095f);
    case Kind::kSubtractive:
      return 0.075f * Bell1((v + 0.12f * std::sin(15.0f * u)) / 0.13f);
    case Kind::kFm:
      return 0.14f * Bell1((v + 0.22f * std::sin(25.0f * u)) / 0.075f) +
             0.1f * Bell1((v - 0.34f * std::sin(17.0f * u + 1.6f)) / 0.067f);
    case Kind::kAdditive:
      return 0.11f * Bell1(std::sin(46.0f * u) / 0.17f) * (0.4f + 0.6f * diffuse);
    case Kind::kSculpted:
      return 0.09f * Bell1((v + 0.25f * std::sin(12.0f * u)) / 0.16f);
  }
  return 0.0f;
}

}  // namespace

Rgba Shade(float u, float v, float slope, Kind kind, bool dim) {
  const bool sculpted = kind == Kind::kSculpted;
  u = ClampShape(u, 0.0f, 1.0f);
  v = ClampShape(v, -1.0f, 1.0f);
  // n is 1 mid-body and 0 at either edge, like the depth of a round cross-section.
  const float n = std::sqrt(std::max(1.0f - v * v, 0.0f));
  const float angle = u * (sculpted ? 7.4f : 10.2f) + 0.45f;
  const float sa = std::sin(angle);
  const float ca = std::cos(angle);

  // A ridge runs along the body; its normal leans with the slope of the outline.
  const float e = v - (0.19f * sa - 0.28f);
  const float h = Bell1(e / (sculpted ? 0.34f : 0.25f));
  const float ex = (sculpted ? 0.8f : 0.52f) * e * h - v;
  const float cz = ClampShape(-1.5f * slope + 0.13f * ca * h, -0.88f, 0.88f);
  // The 1e-4 keeps the length positive when all three components vanish.
  const float m = 1.0f / std::sqrt(ex * ex + cz * cz + n * n + 1e-4f);

  const float o = Unit((0.62f * ex - 0.36f * cz + 0.7f * n) * m);
  const float s = Unit((0.68f * ex - 0.32f * cz + 0.66f * n) * m);
  // Powers of the same light term give a broad highlight (10) and a tight one (42).
  const float s10 = std::pow(s, 10.0f);
  const float s42 = std::pow(s, 42.0f);

  const float r = FamilyStreak(kind, u, v, o);
  const float K = kind == Kind::kAdditive ? 82.0f : 68.0f;
  const float L = kind == Kind::kFm ? 23.0f : 11.0f;
  const float grain =
      std::pow(0.5f + 0.5f * std::cos(v * K + 6.0f * std::sin(u * L + 4.0f * v)), 22.0f);
  const float band = Bell1((v - 0.34f) / 0.26f);
  const float lip = Bell1((v + 0.79f - 0.045f * sa) / 0.12f);
  const float rim = std::pow(1.0f - n, 3.2f);

  float t = Unit((sculpted ? 0.0f : grain * (0.025f + 0.11f * o)) + 0.022f + 0.19f * o +
                 (sculpted ? 1.24f : 1.06f) * (0.35f * lip + 0.54f * s10 + 0.43f * s42) +
                 (sculpted ? 0.23f : 0.15f) * rim - 0.045f * band + r);
  // Dim maps 0..1 to 0.075..0.555, full output to 0.022..0.982.
  t = dim ? 0.075f + 0.48f * t : 0.022f + 0.96f * t;

  // A cool lift towards blue, stronger on the underside.
  const float E = dim ? 0.025f : 0.047f;
  const float w = Unit(0.5f * v + 0.5f);
  return {Unit((1.0f - 0.16f * w) * t), Unit(t * (1.0f - 0.025f * w) + E * (0.5f + 0.5f * o)),
          Unit(t * (1.0f + 0.055f * o) + E * (1.0f + 0.9f * w)),
          Unit(0.48f + 0.2f * o + 0.17f * rim + 0.14f * s10 + (dim ? 0.12f : 0.0f))};
}

}  // namespace vantorel::ui::material
