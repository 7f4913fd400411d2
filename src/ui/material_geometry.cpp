/*
 * Builds the unit-square outlines of the organic controls from sums of Bell curves, sines and tanh
 * soft limits. ElasticShape picks a per-role ElasticRow and profile, samples a top edge over x and
 * mirrors it about a tilted baseline into a closed body. SourceMaterial combines the family terms
 * of SourceTerms with filter, gain and handle-drag terms, and the sound-surface functions evaluate
 * SoundSurfaceFaces once per sample. SceneDepthLayer reshapes any such outline into a further
 * layer. The functions are pure, pass the shape inputs through ClampShape before use, and the
 * sampling ones raise the requested resolution to a minimum.
 */
#include "ui/material_geometry.h"

#include "ui/shape_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vantorel::ui {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Per-role constants of the elastic body: base width, amplitude, skew, shoulder weight, shoulder
// offset, press dent, baseline tilt and half extent along x.
struct ElasticRow {
  float width;
  float amplitude;
  float skew;
  float shoulder;
  float shoulderOffset;
  float dent;
  float tilt;
  // The outline spans x from 0.5 - halfExtent to 0.5 + halfExtent; 0.38 gives 0.12..0.88.
  float halfExtent;
};

// Indexed by the ElasticRole value 0..8; row 7 is the generic role's, and a role outside the table
// takes kElasticOtherRow.
constexpr std::array<ElasticRow, 9> kElasticRows = {{
    {0.2f, 0.28f, -0.18f, 0.0f, 0.18f, 0.3f, -0.19f, 0.38f},
    {0.18f, 0.22f, 0.2f, 0.0f, 0.18f, 0.25f, -0.035f, 0.38f},
    {0.25f, 0.3f, -0.3f, 0.16f, 0.23f, 0.36f, 0.16f, 0.415f},
    {0.16f, 0.42f, 0.02f, 0.28f, 0.15f, 0.62f, -0.035f, 0.325f},
    {0.24f, 0.25f, 0.1f, 0.22f, 0.21f, 0.32f, 0.12f, 0.38f},
    {0.26f, 0.24f, 0.18f, 0.16f, 0.2f, 0.28f, -0.11f, 0.38f},
    {0.3f, 0.22f, 0.0f, 0.18f, 0.28f, 0.25f, -0.035f, 0.38f},
    {0.22f, 0.32f, -0.08f, 0.1f, 0.2f, 0.4f, -0.035f, 0.38f},
    {0.24f, 0.28f, 0.0f, 0.0f, 0.0f, 0.22f, 0.065f, 0.445f},
}};
constexpr ElasticRow kElasticOtherRow = {0.22f, 0.34f, 0.0f, 0.0f, 0.18f, 0.35f, -0.035f, 0.38f};

// Baseline of the elastic body at u along it.
float ElasticBaseline(float tilt, float u) {
  // The 0.52 offset sets the body a little below the square's centre, tilt turns it about u = 0.5
  // and the sine adds one gentle wave that vanishes at both ends; tilt -0.19 gives 0.615 at u = 0
  // and 0.425 at u = 1.
  return 0.52f + tilt * (u - 0.5f) + 0.025f * std::sin(2.0f * kPi * u);
}

// The family body term and ripple of a source material at m.
struct MaterialTerms {
  float body = 0.0f;
  float ripple = 0.0f;
};

// Returns the thickness profile (body) and the centre-line wave (ripple) of one family. A kind
// outside the three returns zeros, so SourceMaterial is left with its filter bell, motion wave and
// 0.025 thickness floor.
MaterialTerms SourceTerms(SourceKind kind, const SourceMaterialState& s, float m) {
  switch (kind) {
    case SourceKind::kSubtractive:
      return {0.064f + 0.19f * Bell((m - (0.31f + 0.055f * s.character)) / 0.12f) +
                  0.15f * Bell((m - (0.73f - 0.08f * s.tone)) / 0.115f),
              0.19f * std::sin(4.8f * kPi * m - 0.42f) + 0.062f * std::sin(7.7f * kPi * m + 0.71f)};
    case SourceKind::kFm:
      return {
          0.09f + 0.28f * Bell((m - 0.3f) / 0.104f) + 0.24f * Bell((m - 0.7f) / 0.11f) -
              (0.13f + 0.06f * s.character) * Bell((m - 0.5f) / 0.055f) +
              0.035f * std::sin((11.0f + 7.0f * s.character) * kPi * m) * Bell((m - 0.5f) / 0.31f),
          0.13f * std::sin(2.4f * kPi * m + kPi * s.tone) +
              0.054f * std::sin(6.3f * kPi * m + 0.9f)};
    case SourceKind::kAdditive: {
      // A comb of partial peaks, four to seven of them as the character rises.
      const int peaks = static_cast<int>(3.0f * s.character) + 4;
      float body = 0.07f;
      for (int k = 0; k <= peaks; ++k) {
        const float centre = 0.16f + static_cast<float>(k) * 0.69f / static_cast<float>(peaks);
        const float width = 0.023f + 0.009f * static_cast<float>(k % 3);
        // Higher partials fall off as (1 + 0.2k) to the power -(tone + 0.7), so a low tone keeps
        // the upper peaks taller.
        body += 0.33f * std::pow(1.0f + 0.2f * static_cast<float>(k), -(s.tone + 0.7f)) *
                Bell((m - centre) / width);
      }
      return {body, 0.014f * std::sin(13.0f * kPi * m) - 0.043f * std::sin(2.1f * kPi * m)};
    }
  }
  return {};
}

// Scale of the bottom edge relative to the top per family; subtractive waves between 0.49 and
// 0.89, and an unknown kind takes 0.69.
float LowerScale(SourceKind kind, float m) {
  switch (kind) {
    case SourceKind::kSubtractive:
      return 0.69f + 0.2f * std::sin(7.4f * kPi * m + 0.4f);
    case SourceKind::kFm:
      return 0.82f;
    case SourceKind::kAdditive:
      return 0.56f;
  }
  return 0.69f;
}

}  // namespace

std::vector<Point> ElasticShape(ElasticRole role, Interaction interaction, int resolution) {
  const float v = ClampShape(interaction.value, 0.0f, 1.0f);
  const float h = ClampShape(interaction.hover, 0.0f, 1.0f);
  const float p = ClampShape(interaction.press, 0.0f, 1.0f);
  // A pull counts only while pressed.
  const float pullX = p * ClampShape(interaction.pullX, -1.0f, 1.0f);
  const float pullY = p * ClampShape(interaction.pullY, -1.0f, 1.0f);

  const int roleIndex = static_cast<int>(role);
  const ElasticRow& row = roleIndex >= 0 && roleIndex < static_cast<int>(kElasticRows.size())
                              ? kElasticRows[static_cast<std::size_t>(roleIndex)]
                              : kElasticOtherRow;

  // The body's centre in x follows the value slightly: v 0 gives 0.4475, v 1 gives 0.5525.
  const float c = 0.5f + 0.105f * (v - 0.5f);
  // Glow weight: hover alone reaches 0.35, a press reaches 1.
  const float w = std::max(0.35f * h, p);
  // s is the body's width and a its height; both grow with the value, the glow and the size of the
  // drag, and k tilts the default profile with a horizontal pull.
  const float s = row.width * (0.8f + 0.36f * v + 0.2f * w + 0.16f * std::abs(pullX));
  const float a = row.amplitude * (1.45f + 0.6f * v + 0.12f * h + 0.92f * p * std::abs(pullY));
  const float k = row.skew + 0.26f * pullX;
  // The 0.035 floors keep the widths used as divisors away from zero.
  const float I = std::max(s, 0.035f);
  const float G = std::max(0.72f * s, 0.035f);
  const float F = 0.077f + 0.13f * s;
  // The shoulder sits on the far side of the middle from the centre: offset 0.18 with c 0.4475
  // puts it at 0.6275.
  const float Hc = c < 0.5f ? c + row.shoulderOffset : c - row.shoulderOffset;
  // At least 12 intervals; the loop makes n + 1 top points from x = 0.5 - J to 0.5 + J.
  const std::size_t n = static_cast<std::size_t>(std::max(resolution, 12));
  const float J = row.halfExtent;
  const float left = 0.5f - J;

  std::vector<Point> outline;
  outline.reserve(2 * (n + 1));
  for (std::size_t i = 0; i <= n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float x = left + 2.0f * J * u;
    const float M = x - c;
    const float N = M / I;
    // q tapers the height to zero at both ends; the exponent 0.48 keeps the flanks full until
    // close to the ends.
    const float q = std::pow(std::max(std::sin(kPi * u), 0.0f), 0.48f);
    float P = 0.0f;
    // Each role has its own profile P; role 7 and any role outside 0..8 use the default, a skewed
    // bell plus an optional shoulder.
    switch (roleIndex) {
      case 0:
        P = Bell((M - 0.015f) / (0.75f * s)) * (0.56f + 0.8f * x) +
            0.16f * Bell((M + 0.12f) / 0.24f);
        break;
      case 1:
        P = (1.2f - 0.45f * x) * 0.72f * Bell(0.78f * N);
        break;
      case 2: {
        // e is 1 left of c and falls linearly to 0.25 at c + 0.14 and beyond, so the cutoff body
        // is fuller on its left.
        const float e = 0.25f + 0.75f * std::clamp((c + 0.14f - x) / 0.14f, 0.0f, 1.0f);
        P = e * Bell((M + 0.055f) / (1.17f * s)) + 0.17f * Bell((M - 0.095f) / 0.07f);
        break;
      }
      case 3:
        P = 0.2f * Bell(0.65f * N) + (1.05f + 0.22f * v) * Bell(2.05f * N);
        break;
      case 4:
        P = (0.62f * Bell((M + 0.12f) / 0.11f) + 0.71f * Bell((M - 0.13f) / 0.11f) -
             0.35f * Bell(M / 0.055f)) *
            (1.0f + (v - 0.5f) * std::clamp(N, -1.0f, 1.0f));
        break;
      case 5:
        P = 0.63f * Bell(0.7f * N) + (0.22f + 0.2f * v) * Bell((M - 0.15f) / 0.075f) +
            0.32f * Bell((M + 0.14f) / 0.065f);
        break;
      case 6:
        P = 0.56f * Bell((M + 0.1f) / 0.12f) + 0.65f * Bell((M - 0.12f) / 0.12f);
        break;
      case 8: {
        const float d8 = 0.1f + 0.11f * v;
        // Two equal lobes sit d8 either side of the centre, 0.1 apart at v 0 and 0.21 at v 1, with
        // a small dip between them.
        P = 0.78f * Bell((M - d8) / F) + 0.78f * Bell((M + d8) / F) - 0.2f * Bell(M / 0.055f);
        break;
      }
      default:
        P = std::max(1.0f + k * N, 0.15f) * (row.shoulder * Bell((x - Hc) / G) + Bell(N));
        break;
    }
    // Height t joins the tapered profile, a press dent of up to row.dent near the centre, a bulge
    // from a vertical pull and a fine ripple; the floor at 0 keeps the top edge from crossing
    // below the baseline.
    float t = a * q * (0.43f + 0.83f * std::max(P * (1.0f - p * row.dent * Bell(2.3f * N)), 0.0f)) +
              0.16f * pullY * p * Bell(2.4f * N) -
              0.008f * q * std::sin(kPi * x * (6.0f + 4.0f * v));
    t = std::max(t, 0.0f);
    const float b = ElasticBaseline(row.tilt, u);
    // tanh caps the rise at 0.42 above the baseline however large t grows.
    outline.push_back({x, b - 0.42f * std::tanh(t / 0.42f)});
  }

  // The bottom edge mirrors the top about the baseline, squeezed a little while the control glows.
  for (std::size_t i = n + 1; i-- > 0;) {
    // Walking i from n down to 0 lays the bottom edge right to left, so top point i pairs with
    // point 2n + 1 - i.
    const Point top = outline[i];
    // u is recovered from x to evaluate the same baseline as the top point.
    const float u = (top.x - left) / (2.0f * J);
    const float b = ElasticBaseline(row.tilt, u);
    // The top's height above the baseline is reflected below it, scaled by down to 0.9 at full
    // glow and by a wavy 0.62..1.04 factor, then held inside 0.02..0.98.
    const float yb = b + (b - top.y) * (1.0f - 0.1f * w) *
                             (0.83f + 0.13f * std::sin(6.1f * (c + top.x)) +
                              0.08f * std::cos(12.0f * top.x + k));
    outline.push_back({top.x, std::clamp(yb, 0.02f, 0.98f)});
  }
  return outline;
}

std::vector<Point> SceneDepthLayer(std::span<const Point> outline, float scale, float lift,
                                   float phase) {
  std::vector<Point> layer;
  layer.reserve(outline.size());
  for (const Point& point : outline) {
    // x is clamped only for this weight; the output keeps the input x.
    const float f = ClampShape(point.x, 0.0f, 1.0f);
    // l is 0 at x 0 and 1, so the ends only scale about y 0.5 while the middle also lifts and
    // waves; phase shifts the waves so layers differ.
    const float l = std::pow(std::max(std::sin(kPi * f), 0.0f), 0.72f);
    const float y =
        0.5f + (point.y - 0.5f) * (scale + 0.16f * l * std::sin(7.6f * f + phase)) + lift * l +
        0.068f * l *
            (0.56f * std::sin(9.3f * f + phase) + 0.44f * std::sin(17.2f * f - 0.58f * phase));
    layer.push_back({point.x, y});
  }
  return layer;
}

std::array<float, 2> SoundSurfaceFaces(std::span<const SoundAnchor> anchors, float x) {
  // a and its softened power b vanish at x 0 and 1, so both faces meet at C = 0.5 at the ends; T
  // is the thickness and C the centre line.
  const float a = std::sin(kPi * x);
  const float b = std::pow(std::max(a, 0.0f), 0.7f);
  float T = 0.067f + 0.096f * a * a;
  float C = 0.5f + b * (0.216f * std::sin(2.0f * kPi * (2.38f * x - 0.115f)) +
                        0.111f * std::sin(2.0f * kPi * (3.93f * x + 0.17f)) +
                        0.038f * std::sin(2.0f * kPi * (6.12f * x + 0.03f)));
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const SoundAnchor& anchor = anchors[i];
    const float l = ClampShape(anchor.level, 0.0f, 1.0f);
    // Kinds other than 0 shift the anchor by 0.045 per unit of offset, then the place is held to
    // 0.03..0.97.
    float p = anchor.kind != 0 ? anchor.position + 0.045f * anchor.offset : anchor.position;
    p = ClampShape(p, 0.03f, 0.97f);
    const float r = Bell((x - p) / (0.115f + 0.02f * l));
    // Neighbouring anchors push the centre in opposite directions, so a row of them weaves.
    C += (l - 0.5f) * r * (i % 2 == 0 ? 0.045f : -0.045f);
    if (anchor.kind == 1) C -= 0.17f * r * ClampShape(anchor.bend, -1.0f, 1.0f);
    // A louder anchor widens its bell from 0.115 to 0.135 and adds up to 0.112 of thickness at its
    // centre.
    T += r * (0.034f + 0.078f * l);
  }
  // tanh keeps each face inside 0.052..0.948; the top face lies a full b·T above the centre, the
  // bottom 0.9 of that below.
  return {0.5f + 0.448f * std::tanh((C - b * T - 0.5f) / 0.448f),
          0.5f + 0.448f * std::tanh((C + 0.9f * b * T - 0.5f) / 0.448f)};
}

std::vector<Point> SoundSurface(std::span<const SoundAnchor> anchors, int resolution) {
  // Only the top face is sampled; resolution 10 still yields 33 points.
  const std::size_t n = static_cast<std::size_t>(std::max(resolution, 32));
  std::vector<Point> surface;
  surface.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(n);
    surface.push_back({x, SoundSurfaceFaces(anchors, x)[0]});
  }
  return surface;
}

std::vector<Point> SoundSurfaceBody(std::span<const SoundAnchor> anchors, int resolution) {
  const std::size_t n = static_cast<std::size_t>(std::max(resolution, 32));
  // Sized up front so the bottom face can be written from the back: points i and size - 1 - i
  // share x.
  std::vector<Point> body(2 * (n + 1));
  for (std::size_t i = 0; i <= n; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(n);
    const std::array<float, 2> faces = SoundSurfaceFaces(anchors, x);
    body[i] = {x, faces[0]};
    body[body.size() - 1 - i] = {x, faces[1]};
  }
  return body;
}

std::vector<Point> SourceMaterial(SourceKind kind, SourceMaterialState state, int resolution) {
  // The clamps act on the by-value copy, leaving the caller's state untouched.
  state.gain = ClampShape(state.gain, 0.0f, 1.0f);
  state.filter = ClampShape(state.filter, 0.0f, 1.0f);
  state.resonance = ClampShape(state.resonance, 0.0f, 1.0f);
  state.character = ClampShape(state.character, 0.0f, 1.0f);
  state.motion = ClampShape(state.motion, 0.0f, 1.0f);
  state.tone = ClampShape(state.tone, 0.0f, 1.0f);
  // The drag offsets are held to their -1..1 range too: an unbounded pull would drive the centre
  // and the thickness to opposite infinities and leave the outline without a number.
  state.pullX = ClampShape(state.pullX, -1.0f, 1.0f);
  state.pullY = ClampShape(state.pullY, -1.0f, 1.0f);

  const std::size_t n = static_cast<std::size_t>(std::max(resolution, 48));
  std::vector<Point> outline(2 * (n + 1));
  for (std::size_t i = 0; i <= n; ++i) {
    const float m = static_cast<float>(i) / static_cast<float>(n);
    // o pinches thickness and centre-line movement to zero at m 0 and 1.
    const float o = std::pow(std::max(std::sin(kPi * m), 0.0f), 0.57f);
    const MaterialTerms terms = SourceTerms(kind, state, m);
    // gp is a filter peak centred at 0.16 + 0.69·filter (0.16..0.85); resonance narrows it from
    // width 0.14 to 0.075 and raises its weight from 0.025 to 0.1.
    const float gp =
        Bell((m - (0.16f + 0.69f * state.filter)) / (0.14f - 0.065f * state.resonance));
    float H = o * (0.58f + 0.53f * state.gain) *
              std::max(terms.body + gp * (0.025f + 0.075f * state.resonance), 0.025f);
    float y0 = 0.5f + o * (terms.ripple + 0.022f * state.motion * std::sin(7.0f * kPi * m));
    // A drag bends the body only near its handle; indices above 5 use handle 5.
    if (state.activeHandle >= 0) {
      const std::size_t handle = static_cast<std::size_t>(std::min(state.activeHandle, 5));
      const float hx =
          std::clamp(kSourceHandlePositions[handle] + 0.06f * state.pullX, 0.05f, 0.95f);
      const float e = Bell((m - hx) / 0.11f);
      // A positive pullY lifts the centre, since y grows downwards, and a pull either way thickens
      // the body there.
      y0 -= 0.145f * e * state.pullY;
      H += 0.07f * e * std::abs(state.pullY);
    }
    const float lower = LowerScale(kind, m);
    // tanh holds both edges inside 0.04..0.96; the bottom edge uses the thickness scaled by
    // LowerScale.
    outline[i] = {m, 0.5f + 0.46f * std::tanh((y0 - H - 0.5f) / 0.46f)};
    outline[outline.size() - 1 - i] = {m,
                                       0.5f + 0.46f * std::tanh((y0 + H * lower - 0.5f) / 0.46f)};
  }
  return outline;
}

}  // namespace vantorel::ui
