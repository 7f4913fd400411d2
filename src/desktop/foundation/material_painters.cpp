#include "desktop/foundation/material_painters.h"

#include "ui/shape_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantorel::desktop::visual_v2 {
namespace {

using ui::material::Kind;

constexpr float kPi = juce::MathConstants<float>::pi;

// Bodies up to this size are textured at full resolution; larger ones at half.
constexpr int kFullTextureWidth = 320;
constexpr int kFullTextureHeight = 240;

// A draft lights every fourth texel column, at this many places across the body's thickness, and
// blends between them; its contours follow every fourth outline point.
constexpr int kDraftColumnStep = 6;
constexpr int kDraftLevels = 25;
constexpr std::size_t kDraftLineStep = 4;

// Key inputs are quantised before hashing so that changes nobody could see keep the cache.
constexpr float kAlphaSteps = 65536.0f;
constexpr float kAreaSteps = 1024.0f;
constexpr float kPointSteps = 16384.0f;

// A 64-bit key built from the inputs a cached image depends on (splitmix64 mixing).
class KeyHash {
 public:
  void Add(std::uint64_t value) {
    state_ += value + 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    state_ = z ^ (z >> 31);
  }
  // A value that is not finite adds a fixed change of its own instead of its quantised value.
  void AddQuantised(float value, float steps) {
    if (!std::isfinite(value)) {
      Add(0x7ff8dead7ff8beefull);
      return;
    }
    const double scaled = std::clamp(static_cast<double>(value) * steps, -9.0e18, 9.0e18);
    Add(static_cast<std::uint64_t>(std::llround(scaled)));
  }
  void AddPoints(std::span<const ui::Point> points) {
    for (const ui::Point& p : points) {
      AddQuantised(p.x, kPointSteps);
      AddQuantised(p.y, kPointSteps);
    }
  }
  std::uint64_t Value() const { return state_; }

 private:
  std::uint64_t state_ = 0x51a7e5b0d1e5ull;
};

// Everything the render routine needs about one body.
struct Body {
  std::span<const ui::Point> outline;
  std::size_t topCount = 0;  // the first topCount points are the top edge
  juce::Rectangle<float> area;
  juce::Rectangle<int> pixels;  // the area rounded to whole pixels
  ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
  Kind kind = Kind::kPlain;
  bool reduced = false;
  bool draft = false;
  float alpha = 1.0f;
  juce::Path outlinePath;
  juce::Path topPath;

  juce::Point<float> Place(ui::Point p) const {
    return {area.getX() + p.x * area.getWidth(), area.getY() + p.y * area.getHeight()};
  }
  ui::Point Top(std::size_t i) const { return outline[i]; }
  // The bottom point under top point i.
  float BottomY(std::size_t i) const { return outline[outline.size() - 1 - i].y; }
};

juce::Colour Edge(float alpha) {
  return juce::Colour(kMaterialEdgeArgb).withAlpha(alpha);
}
juce::Colour Secondary(float alpha) {
  return juce::Colour(kMaterialSecondaryArgb).withAlpha(alpha);
}

// The top segment [i, i + 1] holding x, found by bisection over the top edge's x.
std::size_t TopSegment(const std::vector<float>& xs, float x) {
  const auto above = std::upper_bound(xs.begin(), xs.end(), x);
  const std::ptrdiff_t i = std::distance(xs.begin(), above) - 1;
  return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, std::ssize(xs) - 2));
}

// Top and bottom y of a column with the slope of each edge in x.
struct Column {
  float top = 0.0f;
  float bottom = 0.0f;
  float topSlope = 0.0f;
  float bottomSlope = 0.0f;
};

float Tangent(const std::vector<float>& xs, const std::vector<float>& ys, std::size_t k) {
  const std::size_t last = xs.size() - 1;
  const std::size_t before = k == 0 ? 0 : k - 1;
  const std::size_t after = std::min(k + 1, last);
  return (ys[after] - ys[before]) / std::max(xs[after] - xs[before], 1e-6f);
}

// The plain body is smooth: a cubic Hermite spline through the outline.
void HermiteAt(const std::vector<float>& xs, const std::vector<float>& ys, std::size_t i, float f,
               float& y, float& slope) {
  const float h = std::max(xs[i + 1] - xs[i], 1e-6f);
  const float m0 = Tangent(xs, ys, i) * h;
  const float m1 = Tangent(xs, ys, i + 1) * h;
  const float f2 = f * f;
  const float f3 = f2 * f;
  y = (2.0f * f3 - 3.0f * f2 + 1.0f) * ys[i] + (f3 - 2.0f * f2 + f) * m0 +
      (-2.0f * f3 + 3.0f * f2) * ys[i + 1] + (f3 - f2) * m1;
  slope = ((6.0f * f2 - 6.0f * f) * ys[i] + (3.0f * f2 - 4.0f * f + 1.0f) * m0 +
           (-6.0f * f2 + 6.0f * f) * ys[i + 1] + (3.0f * f2 - 2.0f * f) * m1) /
          h;
}

// The other bodies keep their facets: straight segments, with a wider slope estimate.
float FacetSlope(const std::vector<float>& xs, const std::vector<float>& ys, std::size_t i) {
  const std::size_t last = xs.size() - 1;
  const std::size_t before = i == 0 ? 0 : i - 1;
  const std::size_t after = std::min(i + 2, last);
  return (ys[after] - ys[before]) / std::max(xs[after] - xs[before], 1e-4f);
}

juce::uint8 Byte(float value) {
  return static_cast<juce::uint8>(juce::roundToInt(value * 255.0f));
}

juce::uint8 Premultiply(juce::uint8 alpha, juce::uint8 channel) {
  return static_cast<juce::uint8>((alpha * channel + 127) / 256);
}

// The body's top and bottom edges as separate lists, for looking up columns.
struct Edges {
  explicit Edges(const Body& body)
      : xs(body.topCount), tops(body.topCount), bottoms(body.topCount) {
    for (std::size_t i = 0; i < body.topCount; ++i) {
      xs[i] = body.Top(i).x;
      tops[i] = body.Top(i).y;
      bottoms[i] = body.BottomY(i);
    }
  }
  // The column at normalised x; none outside the body or where it has no thickness.
  std::optional<Column> At(float x, bool smooth) const {
    if (!(xs.front() <= x && xs.back() >= x)) return std::nullopt;
    const std::size_t i = TopSegment(xs, x);
    const float length = std::max(xs[i + 1] - xs[i], 1e-6f);
    const float f = std::clamp((x - xs[i]) / length, 0.0f, 1.0f);
    Column c;
    if (smooth) {
      HermiteAt(xs, tops, i, f, c.top, c.topSlope);
      HermiteAt(xs, bottoms, i, f, c.bottom, c.bottomSlope);
    } else {
      c.top = tops[i] + (tops[i + 1] - tops[i]) * f;
      c.bottom = bottoms[i] + (bottoms[i + 1] - bottoms[i]) * f;
      c.topSlope = FacetSlope(xs, tops, i);
      c.bottomSlope = FacetSlope(xs, bottoms, i);
    }
    if (!std::isfinite(c.top) || !std::isfinite(c.bottom) || !(c.bottom - c.top >= 0.001f))
      return std::nullopt;
    return c;
  }
  std::vector<float> xs, tops, bottoms;
};

// One texel of a texture: the lit colour, scaled by how much of the texel the body covers, stored
// premultiplied.
void StoreTexel(juce::Image::BitmapData& pixels, int x, int y, ui::material::Rgba colour,
                float coverage) {
  const juce::uint8 alpha = Byte(colour.alpha * coverage);
  juce::uint8 red = Byte(colour.red);
  juce::uint8 green = Byte(colour.green);
  juce::uint8 blue = Byte(colour.blue);
  if (alpha == 0) {
    red = green = blue = 0;
  } else if (alpha < 255) {
    red = Premultiply(alpha, red);
    green = Premultiply(alpha, green);
    blue = Premultiply(alpha, blue);
  }
  reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
      ->setARGB(alpha, red, green, blue);
}

// Fills the texture column by column with the per-pixel lighting of the body.
void BuildTexture(const Body& body, juce::Image& texture, int width, int height) {
  texture = juce::Image(juce::Image::ARGB, width, height, true);
  const Edges edges(body);
  const bool smooth = body.kind == Kind::kPlain;
  const float th = static_cast<float>(height);
  juce::Image::BitmapData pixels(texture, juce::Image::BitmapData::writeOnly);
  for (int j = 0; j < width; ++j) {
    const float x = (static_cast<float>(j) + 0.5f) / static_cast<float>(width);
    const std::optional<Column> column = edges.At(x, smooth);
    if (!column.has_value()) continue;
    const Column& c = *column;
    // Rows are chosen in float first: an outline far outside the box must not overflow an int.
    const int first =
        static_cast<int>(std::max(std::floor(std::max(c.top * th - 1.0f, -1.0f)), 0.0f));
    const int last = static_cast<int>(std::min(th - 1.0f, std::ceil(c.bottom * th + 1.0f)));
    const float middle = (c.top + c.bottom) / 2.0f;
    const float half = (c.bottom - c.top) / 2.0f;
    for (int k = first; k <= last; ++k) {
      const float y = (static_cast<float>(k) + 0.5f) / th;
      const float coverage = std::clamp(std::min(c.bottom - y, y - c.top) * th + 0.5f, 0.0f, 1.0f);
      if (!(coverage > 0.0f)) continue;
      const float v = std::clamp((y - middle) / half, -1.0f, 1.0f);
      const float a = (v + 1.0f) / 2.0f;
      const float slope =
          (th / static_cast<float>(width)) * (c.topSlope * (1.0f - a) + c.bottomSlope * a);
      StoreTexel(pixels, j, k, ui::material::Shade(x, v, slope, body.kind, false), coverage);
    }
  }
}

// A lit colour premultiplied and packed as the texture stores it, fully covered.
std::uint32_t Packed(ui::material::Rgba colour) {
  juce::PixelARGB pixel;
  const juce::uint8 alpha = Byte(colour.alpha);
  if (alpha == 0)
    pixel.setARGB(0, 0, 0, 0);
  else if (alpha < 255)
    pixel.setARGB(alpha, Premultiply(alpha, Byte(colour.red)),
                  Premultiply(alpha, Byte(colour.green)), Premultiply(alpha, Byte(colour.blue)));
  else
    pixel.setARGB(alpha, Byte(colour.red), Byte(colour.green), Byte(colour.blue));
  return pixel.getNativeARGB();
}

// Blends two premultiplied packed pixels, `weight` (0..256) of the way from a to b.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256u - weight;
  const std::uint32_t evens =
      (((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
  const std::uint32_t odds =
      (((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight) & 0xff00ff00u;
  return evens | odds;
}

float square(float x) {
  return x * x;
}

std::uint32_t Weight(float fraction) {
  return static_cast<std::uint32_t>(juce::roundToInt(std::clamp(fraction, 0.0f, 1.0f) * 256.0f));
}

// The draft's texture: one texel per pixel of `texels`, the body's area in the draft's pixels at
// the given scale. The outline and each texel's coverage are exact; the lighting is computed on
// every fourth column at fixed places across the body and blended between them, which follows
// the body's shape but loses its finest grain.
void BuildDraftTexture(const Body& body, juce::Image& texture, juce::Rectangle<int> texels,
                       float scale) {
  const int width = texels.getWidth();
  const int height = texels.getHeight();
  if (!texture.isValid() || texture.getWidth() != width || texture.getHeight() != height ||
      texture.getFormat() != juce::Image::ARGB)
    texture = juce::Image(juce::Image::ARGB, width, height, true);
  else
    texture.clear(texture.getBounds());
  const Edges edges(body);
  const bool smooth = body.kind == Kind::kPlain;
  const juce::Rectangle<float>& area = body.area;
  const auto unitX = [&](int j) {
    return ((static_cast<float>(texels.getX() + j) + 0.5f) / scale - area.getX()) / area.getWidth();
  };
  // The lit columns and their packed colours at each level.
  const int columns = (width - 1 + kDraftColumnStep - 1) / kDraftColumnStep + 1;
  std::vector<std::uint32_t> lit(static_cast<std::size_t>(columns * kDraftLevels));
  std::vector<char> litValid(static_cast<std::size_t>(columns), 0);
  const float slopeScale = area.getHeight() / area.getWidth();
  const auto place = [&](int m) { return std::min(m * kDraftColumnStep, width - 1); };
  for (int m = 0; m < columns; ++m) {
    const float x = unitX(place(m));
    const std::optional<Column> c = edges.At(x, smooth);
    if (!c.has_value()) continue;
    litValid[static_cast<std::size_t>(m)] = 1;
    for (int l = 0; l < kDraftLevels; ++l) {
      const float v = -1.0f + 2.0f * static_cast<float>(l) / static_cast<float>(kDraftLevels - 1);
      const float a = (v + 1.0f) / 2.0f;
      const float slope = slopeScale * (c->topSlope * (1.0f - a) + c->bottomSlope * a);
      lit[static_cast<std::size_t>(m * kDraftLevels + l)] =
          Packed(ui::material::Shade(x, v, slope, body.kind, false));
    }
  }
  // What each column needs, gathered first: the texture is then written row by row.
  struct DraftColumn {
    int first = 1;
    int last = 0;
    float top = 0.0f;
    float bottom = 0.0f;
    float acrossTop = 1.0f;
    float acrossBottom = 1.0f;
    std::uint32_t along = 0;
    const std::uint32_t* left = nullptr;
    const std::uint32_t* right = nullptr;
  };
  std::vector<DraftColumn> spans(static_cast<std::size_t>(width));
  const auto th = static_cast<float>(height);
  for (int j = 0; j < width; ++j) {
    const std::optional<Column> column = edges.At(unitX(j), smooth);
    if (!column.has_value()) continue;
    const Column& c = *column;
    int m = std::min(j / kDraftColumnStep, std::max(columns - 2, 0));
    int next = std::min(m + 1, columns - 1);
    // Next to a column without a body, the nearest lit column stands in.
    if (!litValid[static_cast<std::size_t>(m)]) m = next;
    if (!litValid[static_cast<std::size_t>(next)]) next = m;
    if (!litValid[static_cast<std::size_t>(m)]) continue;
    DraftColumn& span = spans[static_cast<std::size_t>(j)];
    const int from = place(m);
    const int to = place(next);
    span.along =
        to > from ? Weight(static_cast<float>(j - from) / static_cast<float>(to - from)) : 0u;
    span.left = lit.data() + static_cast<std::size_t>(m * kDraftLevels);
    span.right = lit.data() + static_cast<std::size_t>(next * kDraftLevels);
    span.top = (c.top * area.getHeight() + area.getY()) * scale - static_cast<float>(texels.getY());
    span.bottom =
        (c.bottom * area.getHeight() + area.getY()) * scale - static_cast<float>(texels.getY());
    // Coverage follows the distance across each edge, not down the column: a steep edge fades
    // over several rows instead of stepping from column to column.
    span.acrossTop = std::sqrt(1.0f + square(slopeScale * c.topSlope));
    span.acrossBottom = std::sqrt(1.0f + square(slopeScale * c.bottomSlope));
    const float reachUp = span.top - 0.5f * span.acrossTop - 1.0f;
    const float reachDown = span.bottom + 0.5f * span.acrossBottom + 1.0f;
    if (!std::isfinite(reachUp) || !std::isfinite(reachDown)) continue;
    // Rows chosen in float first, as for the full texture.
    span.first = static_cast<int>(std::max(std::floor(std::max(reachUp, -1.0f)), 0.0f));
    span.last = static_cast<int>(std::min(th - 1.0f, std::ceil(std::min(reachDown, th))));
  }
  juce::Image::BitmapData pixels(texture, juce::Image::BitmapData::writeOnly);
  for (int k = 0; k < height; ++k) {
    const float y = static_cast<float>(k) + 0.5f;
    juce::uint8* row = pixels.getLinePointer(k);
    for (int j = 0; j < width; ++j) {
      const DraftColumn& span = spans[static_cast<std::size_t>(j)];
      if (k < span.first || k > span.last) continue;
      const float coverage = std::clamp(
          std::min((span.bottom - y) / span.acrossBottom, (y - span.top) / span.acrossTop) + 0.5f,
          0.0f, 1.0f);
      if (!(coverage > 0.0f)) continue;
      const float v =
          std::clamp((2.0f * y - span.top - span.bottom) / (span.bottom - span.top), -1.0f, 1.0f);
      const float level = (v + 1.0f) / 2.0f * static_cast<float>(kDraftLevels - 1);
      const int l = std::min(static_cast<int>(level), kDraftLevels - 2);
      const std::uint32_t up = Weight(level - static_cast<float>(l));
      std::uint32_t pixel = Blend(Blend(span.left[l], span.left[l + 1], up),
                                  Blend(span.right[l], span.right[l + 1], up), span.along);
      if (coverage < 1.0f) pixel = Blend(0u, pixel, Weight(coverage));
      std::memcpy(row + j * pixels.pixelStride, &pixel, sizeof pixel);
    }
  }
}

int ContourCount(Kind kind, bool reduced) {
  if (kind == Kind::kSculpted) return reduced ? 3 : 7;
  if (reduced) return 12;
  return kind == Kind::kPlain ? 68 : 30;
}

void DrawContours(juce::Graphics& g, const Body& body) {
  const int count = ContourCount(body.kind, body.reduced || body.draft);
  const std::size_t step = body.draft ? kDraftLineStep : body.reduced ? 3 : 2;
  const float amplitude =
      body.kind == Kind::kPlain ? 0.092f : (body.kind == Kind::kFm ? 0.055f : 0.034f);
  const float wave = body.kind == Kind::kFm ? 24.0f : 13.0f;
  const juce::Rectangle<float>& area = body.area;
  for (int t = 0; t < count; ++t) {
    const float u = static_cast<float>(t + 1) / static_cast<float>(count + 1);
    juce::Path line;
    for (std::size_t i = 0; i < body.topCount; i += step) {
      const ui::Point top = body.Top(i);
      const float bottom = body.BottomY(i);
      const float f = std::clamp(u + std::sin(kPi * top.x) * amplitude *
                                         std::sin(wave * top.x + 0.31f * static_cast<float>(t)),
                                 0.001f, 0.999f);
      const juce::Point<float> p = body.Place({top.x, top.y + (bottom - top.y) * f});
      if (i == 0)
        line.startNewSubPath(p);
      else
        line.lineTo(p);
    }
    // The contours crowd light near the top of the body and again low down.
    const float upper = std::exp(-std::pow((u - 0.19f) / 0.14f, 2.0f));
    const float lower = std::exp(-std::pow((u - 0.8f) / 0.11f, 2.0f));
    float q = (0.025f + 0.29f * upper + 0.075f * lower) * body.alpha;
    if (body.kind == Kind::kSculpted) q *= 0.74f;
    juce::ColourGradient fill(Edge(0.52f * q), area.getX(), area.getY(), Edge(q),
                              area.getX() + 0.63f * area.getWidth(), area.getBottom(), false);
    fill.addColour(
        0.41, juce::Colour(kMaterialEdgeArgb).brighter(0.15f).withAlpha(std::min(1.25f * q, 1.0f)));
    fill.addColour(0.8, Secondary(0.52f * q));
    g.setGradientFill(fill);
    g.strokePath(line, juce::PathStrokeType(upper > 0.4f ? 0.77f : 0.44f));
  }
}

// Two families of fine fibres woven through the plain body.
void DrawFibres(juce::Graphics& g, const Body& body) {
  const juce::Rectangle<float>& area = body.area;
  for (int family = 0; family < 2; ++family) {
    const bool first = family == 0;
    const juce::uint32 argb = first ? kMaterialEdgeArgb : kMaterialSecondaryArgb;
    const float sideways = first ? -0.008f : 0.008f;
    const float phase = first ? 0.0f : 1.0f;
    for (int i = 1; i <= 18; ++i) {
      const float u = static_cast<float>(i) / 19.0f;
      const float m = first ? 0.09f + 0.42f * u : 0.46f + 0.4f * u;
      juce::Path fibre;
      for (std::size_t k = 0; k < body.topCount; k += 2) {
        const ui::Point top = body.Top(k);
        const float bottom = body.BottomY(k);
        const float A = std::sin(kPi * top.x);
        const float x = top.x + sideways * A * std::sin(15.0f * top.x + 4.0f * m);
        const float y = top.y + (bottom - top.y) * m +
                        std::sin(1.4f * phase + 11.3f * top.x + 2.4f * u) * (0.055f + 0.048f * u) *
                            (first ? -A : A);
        const juce::Point<float> p = body.Place({x, y});
        if (k == 0)
          fibre.startNewSubPath(p);
        else
          fibre.lineTo(p);
      }
      const float bell = std::exp(-std::pow((u - 0.37f) / 0.27f, 2.0f));
      const float q = (0.025f + 0.13f * bell) * body.alpha;
      const juce::Colour colour(argb);
      juce::ColourGradient fill(colour.withAlpha(0.24f * q), area.getTopLeft(), colour.withAlpha(q),
                                area.getBottomRight(), false);
      fill.addColour(0.32, Edge(std::min(1.2f * q, 1.0f)));
      fill.addColour(0.76, colour.withAlpha(0.65f * q));
      g.setGradientFill(fill);
      g.strokePath(fibre, juce::PathStrokeType(0.36f + 0.32f * bell));
    }
  }
}

void DrawRims(juce::Graphics& g, const Body& body) {
  const juce::Rectangle<float>& area = body.area;
  const float a = body.alpha;
  juce::ColourGradient rim(Edge(0.09f * a), area.getX(), area.getCentreY(), Edge(0.12f * a),
                           area.getRight(), area.getCentreY(), false);
  rim.addColour(0.24, Edge(0.82f * a));
  rim.addColour(0.43, Edge(0.23f * a));
  rim.addColour(0.69, Edge(0.7f * a));
  g.setGradientFill(rim);
  g.strokePath(body.topPath, juce::PathStrokeType(body.kind == Kind::kSculpted ? 1.15f : 0.92f));

  if (body.kind != Kind::kSculpted) return;
  // The sculpted body also catches a little light along its underside.
  juce::Path lowerEdge;
  for (std::size_t i = body.topCount; i < body.outline.size(); ++i) {
    const juce::Point<float> p = body.Place(body.outline[i]);
    if (i == body.topCount)
      lowerEdge.startNewSubPath(p);
    else
      lowerEdge.lineTo(p);
  }
  juce::ColourGradient lower(Edge(0.05f * a), area.getBottomLeft(), Edge(0.015f * a),
                             area.getTopRight(), false);
  lower.addColour(0.18, Edge(0.34f * a));
  lower.addColour(0.48, Secondary(0.08f * a));
  lower.addColour(0.74, Edge(0.17f * a));
  g.setGradientFill(lower);
  g.strokePath(lowerEdge, juce::PathStrokeType(0.65f));
}

// Shadow, texture, contours, fibres and rims, in area coordinates on the graphics given.
void RenderBody(juce::Graphics& g, const Body& body, VolumeCache& cache) {
  const float shadows[][2] = {{10.0f, 0.18f}, {5.0f, 0.085f}, {2.0f, 0.085f}};
  for (const auto& shadow : shadows) {
    g.setColour(juce::Colours::black.withAlpha(shadow[1] * body.alpha));
    g.fillPath(body.outlinePath, juce::AffineTransform::translation(0.0f, shadow[0]));
  }

  if (body.draft) {
    // The draft's texture is made anew on every frame, one texel per pixel of the draft, so it is
    // drawn without being resampled.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<float> scaled = body.area * scale;
    // An area that is not a number or lies far off cannot give whole texels: nothing is drawn.
    constexpr float kFar = 1.0e6f;
    const auto near = [](float v) { return std::isfinite(v) && std::abs(v) < kFar; };
    if (!(scale > 0.0f) || !near(scaled.getX()) || !near(scaled.getY()) ||
        !near(scaled.getRight()) || !near(scaled.getBottom()))
      return;
    const juce::Rectangle<int> texels = scaled.getSmallestIntegerContainer();
    if (texels.isEmpty() || texels.getWidth() > 16384 || texels.getHeight() > 16384) return;
    BuildDraftTexture(body, cache.texture, texels, scale);
    cache.textureKey = 0;
    cache.textureWidth = texels.getWidth();
    cache.textureHeight = texels.getHeight();
    g.setColour(juce::Colours::black.withAlpha(body.alpha));
    g.drawImage(cache.texture, texels.toFloat() / scale);
    DrawContours(g, body);
    DrawRims(g, body);
    return;
  }
  const juce::Point<int> size =
      MaterialTextureSize(body.pixels.getWidth(), body.pixels.getHeight(), body.kind, body.reduced);
  if (size.x >= 1 && size.y >= 1) {
    KeyHash key;
    key.Add(static_cast<std::uint64_t>(body.kind));
    key.Add(static_cast<std::uint64_t>(body.theme));
    key.Add(static_cast<std::uint64_t>(size.y));
    key.Add(static_cast<std::uint64_t>(size.x));
    key.AddPoints(body.outline);
    if (!cache.texture.isValid() || key.Value() != cache.textureKey ||
        size.x != cache.textureWidth || size.y != cache.textureHeight) {
      BuildTexture(body, cache.texture, size.x, size.y);
      cache.textureKey = key.Value();
      cache.textureWidth = size.x;
      cache.textureHeight = size.y;
    }
  }
  if (cache.texture.isValid()) {
    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.setColour(juce::Colours::black.withAlpha(body.alpha));
    g.drawImage(cache.texture, body.pixels.toFloat());
  }

  DrawContours(g, body);
  if (body.kind == Kind::kPlain && !body.reduced) DrawFibres(g, body);
  DrawRims(g, body);
}

// The centre and radius of a body's glow: under the top edge at glowX (kept within the edge),
// a fifth of the way down to the bottom.
std::pair<juce::Point<float>, float> GlowCircle(std::span<const ui::Point> outline,
                                                juce::Rectangle<float> area, Kind kind,
                                                float glowX) {
  const std::size_t topCount = outline.size() / 2;
  const auto bottomY = [&](std::size_t i) { return outline[outline.size() - 1 - i].y; };
  const float firstX = outline[0].x;
  const float lastX = outline[topCount - 1].x;
  const float gx = ui::ClampShape(glowX, std::min(firstX, lastX), std::max(firstX, lastX));
  std::size_t lo = 0;
  std::size_t hi = topCount - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (outline[mid].x < gx)
      lo = mid + 1;
    else
      hi = mid;
  }
  const float top = outline[lo].y;
  const float bottom = bottomY(lo);
  const juce::Point<float> centre(area.getX() + gx * area.getWidth(),
                                  area.getY() + area.getHeight() * (top + 0.2f * (bottom - top)));
  return {centre, area.getWidth() * (kind == Kind::kSculpted ? 0.28f : 0.14f)};
}

void DrawGlow(juce::Graphics& g, const Body& body, float glow, float glowX, juce::Colour accent) {
  const float e = ui::ClampShape(glow, 0.0f, 1.0f);
  if (!(e > 0.005f)) return;
  const auto [centre, radius] = GlowCircle(body.outline, body.area, body.kind, glowX);

  // The glow is transparent beyond its radius: painting only the square around it leaves every
  // pixel as it was and spares a wide body most of its fill.
  juce::Graphics::ScopedSaveState state(g);
  g.reduceClipRegion(
      juce::Rectangle<float>(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius)
          .getSmallestIntegerContainer()
          .expanded(1));
  g.setGradientFill(juce::ColourGradient(accent.withAlpha(0.68f * e * body.alpha), centre,
                                         accent.withAlpha(0.0f), centre.translated(radius, 0.0f),
                                         true));
  g.fillPath(body.outlinePath);
  g.setGradientFill(juce::ColourGradient(accent.withAlpha(0.94f * e * body.alpha), centre,
                                         accent.withAlpha(0.0f),
                                         centre.translated(0.8f * radius, 0.0f), true));
  g.strokePath(body.topPath, juce::PathStrokeType(1.3f));
}

// The light of a glow's fill at full strength, centred in a square picture at the display's
// pixel scale; its colour goes from the accent at the centre to nothing at the radius.
void RenderGlowDisc(GlowPicture& picture, float radius, juce::Colour accent, float scale) {
  const float pixels = radius * scale;
  const int half = static_cast<int>(std::ceil(pixels)) + 1;
  picture.disc = juce::Image(juce::Image::ARGB, 2 * half, 2 * half, true);
  juce::Graphics target(picture.disc);
  const juce::Point<float> centre(static_cast<float>(half), static_cast<float>(half));
  target.setGradientFill(juce::ColourGradient(accent.withAlpha(1.0f), centre,
                                              accent.withAlpha(0.0f),
                                              centre.translated(pixels, 0.0f), true));
  target.fillEllipse(centre.x - pixels, centre.y - pixels, 2.0f * pixels, 2.0f * pixels);
}

// A body that does not change is drawn from one image of its shadow, texture, contours, fibres
// and rims at the display's pixel scale, made again only when its size, theme, kind, detail,
// opacity, area or outline change. The image covers the outline's bounds with room for the
// shadow and the strokes, never more than the area with a generous margin, so an outline far
// outside its area cannot ask for a huge image.
struct CachedBodyPlan {
  juce::Rectangle<int> region;  // empty: nothing to draw
  int pw = 0;
  int ph = 0;
  std::uint64_t styleKey = 0;
  std::uint64_t renderKey = 0;
};

CachedBodyPlan PlanCachedBody(const Body& body, float pixelScale) {
  CachedBodyPlan plan;
  const juce::Rectangle<float>& area = body.area;
  constexpr int kMargin = 18;
  const int mx = std::max(static_cast<int>(std::ceil(0.025f * area.getWidth())), kMargin);
  const int my = std::max(static_cast<int>(std::ceil(0.5f * area.getHeight())), kMargin);
  const juce::Rectangle<int> limit = body.pixels.expanded(mx, my);
  const juce::Rectangle<float> shape = body.outlinePath.getBounds();
  juce::Rectangle<int> region = limit;
  if (std::isfinite(shape.getX()) && std::isfinite(shape.getY()) &&
      std::isfinite(shape.getRight()) && std::isfinite(shape.getBottom()) &&
      shape.getWidth() < 1.0e6f && shape.getHeight() < 1.0e6f) {
    region = juce::Rectangle<int>::leftTopRightBottom(
                 static_cast<int>(std::floor(shape.getX())) - kMargin,
                 static_cast<int>(std::floor(shape.getY())) - kMargin,
                 static_cast<int>(std::ceil(shape.getRight())) + kMargin,
                 static_cast<int>(std::ceil(shape.getBottom())) + kMargin)
                 .getIntersection(limit);
  }
  if (region.isEmpty()) return plan;

  const float scale = std::clamp(pixelScale, 1.0f, 3.0f);
  const int W = region.getWidth();
  const int H = region.getHeight();
  plan.region = region;
  plan.pw = std::max(static_cast<int>(std::ceil(static_cast<float>(W) * scale)), 1);
  plan.ph = std::max(static_cast<int>(std::ceil(static_cast<float>(H) * scale)), 1);

  KeyHash key;
  key.Add(static_cast<std::uint64_t>(plan.pw));
  key.Add(static_cast<std::uint64_t>(plan.ph));
  key.Add(static_cast<std::uint64_t>(body.theme));
  key.Add(static_cast<std::uint64_t>(body.kind));
  key.Add(body.reduced ? 1u : 0u);
  key.AddQuantised(body.alpha, kAlphaSteps);
  key.AddQuantised(area.getX(), kAreaSteps);
  key.AddQuantised(area.getY(), kAreaSteps);
  key.AddQuantised(area.getWidth(), kAreaSteps);
  key.AddQuantised(area.getHeight(), kAreaSteps);
  plan.styleKey = key.Value();
  key.AddPoints(body.outline);
  plan.renderKey = key.Value();
  return plan;
}

bool HoldsCachedBody(const CachedBodyPlan& plan, const VolumeCache& cache) {
  return cache.render.isValid() && cache.render.getWidth() == plan.pw &&
         cache.render.getHeight() == plan.ph && cache.renderKey == plan.renderKey &&
         cache.styleKey == plan.styleKey;
}

// Most of a body's picture is the empty space around its band. The runs of 32-pixel tiles that
// hold any painted pixel are found once, when the picture is made, and kept with it: the paint
// draws those alone, which leaves every pixel as drawing the whole picture would (a pixel with
// nothing in it leaves what is under it as it was).
const juce::Identifier kPaintedRuns("paintedRuns");

void KeepPaintedRuns(juce::Image& image) {
  std::vector<int> runs;
  for (const juce::Rectangle<int>& run : FindPaintedTileRuns(image))
    runs.insert(runs.end(), {run.getX(), run.getY(), run.getWidth(), run.getHeight()});
  image.getProperties()->set(kPaintedRuns,
                             juce::var(juce::MemoryBlock(runs.data(), runs.size() * sizeof(int))));
}

void RenderCachedBody(const CachedBodyPlan& plan, const Body& body, VolumeCache& cache) {
  const juce::Rectangle<int>& region = plan.region;
  cache.render = juce::Image(juce::Image::ARGB, plan.pw, plan.ph, true);
  juce::Graphics target(cache.render);
  target.addTransform(
      juce::AffineTransform::translation(static_cast<float>(-region.getX()),
                                         static_cast<float>(-region.getY()))
          .scaled(static_cast<float>(plan.pw) / static_cast<float>(region.getWidth()),
                  static_cast<float>(plan.ph) / static_cast<float>(region.getHeight())));
  RenderBody(target, body, cache);
  KeepPaintedRuns(cache.render);
  cache.renderKey = plan.renderKey;
  cache.styleKey = plan.styleKey;
  cache.renderWidth = plan.pw;
  cache.renderHeight = plan.ph;
}

void DrawCachedBody(juce::Graphics& g, const Body& body, VolumeCache& cache) {
  const CachedBodyPlan plan =
      PlanCachedBody(body, g.getInternalContext().getPhysicalPixelScaleFactor());
  if (plan.region.isEmpty()) return;
  if (!HoldsCachedBody(plan, cache)) RenderCachedBody(plan, body, cache);
  g.setColour(juce::Colours::black);
  // The runs are drawn alone only where the picture lands on whole display pixels, one pixel of
  // it to one of the display: otherwise resampling at their borders would differ.
  const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
  const juce::var* runs = cache.render.getProperties()->getVarPointer(kPaintedRuns);
  const juce::MemoryBlock* block = runs != nullptr ? runs->getBinaryData() : nullptr;
  const bool whole = scale == std::round(scale) &&
                     plan.pw == plan.region.getWidth() * static_cast<int>(scale) &&
                     plan.ph == plan.region.getHeight() * static_cast<int>(scale);
  if (block == nullptr || !whole) {
    g.drawImage(cache.render, plan.region.toFloat());
    return;
  }
  const auto* run = static_cast<const int*>(block->getData());
  const std::size_t count = block->getSize() / (4 * sizeof(int));
  const juce::AffineTransform place = juce::AffineTransform::scale(1.0f / scale)
                                          .translated(static_cast<float>(plan.region.getX()),
                                                      static_cast<float>(plan.region.getY()));
  for (std::size_t i = 0; i < count; ++i, run += 4)
    g.drawImageTransformed(
        cache.render.getClippedImage({run[0], run[1], run[2], run[3]}),
        juce::AffineTransform::translation(static_cast<float>(run[0]), static_cast<float>(run[1]))
            .followedBy(place));
}

// The body as the painters see it: its outline placed in the area, with its paths.
Body MakeBody(std::span<const ui::Point> outline, juce::Rectangle<float> area,
              ui::SurfaceTheme theme, Kind kind, bool enabled, bool reduced, float opacity,
              bool draft) {
  Body body;
  body.outline = outline;
  body.topCount = outline.size() / 2;
  body.area = area;
  body.pixels = {juce::roundToInt(area.getX()), juce::roundToInt(area.getY()),
                 juce::roundToInt(area.getWidth()), juce::roundToInt(area.getHeight())};
  body.theme = theme;
  body.kind = kind;
  body.reduced = reduced;
  body.draft = draft;
  body.alpha = (enabled ? 1.0f : 0.3f) * ui::ClampShape(opacity, 0.0f, 1.0f);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const juce::Point<float> p = body.Place(outline[i]);
    if (i == 0)
      body.outlinePath.startNewSubPath(p);
    else
      body.outlinePath.lineTo(p);
    if (i == 0)
      body.topPath.startNewSubPath(p);
    else if (i < body.topCount)
      body.topPath.lineTo(p);
  }
  body.outlinePath.closeSubPath();
  return body;
}

bool Paintable(std::span<const ui::Point> outline, juce::Rectangle<float> area) {
  return outline.size() >= 32 && area.getWidth() >= 4.0f && area.getHeight() >= 4.0f;
}

}  // namespace

std::vector<juce::Rectangle<int>> FindPaintedTileRuns(const juce::Image& image, int tile) {
  const int width = image.getWidth();
  const int height = image.getHeight();
  std::vector<juce::Rectangle<int>> runs;
  if (!image.isValid() || tile <= 0) return runs;
  const int across = (width + tile - 1) / tile;
  std::vector<char> painted(static_cast<std::size_t>(across));
  const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
  // Rows are scanned once, left to right, marking the tiles whose alpha is not zero anywhere.
  for (int ty = 0; ty < height; ty += tile) {
    std::fill(painted.begin(), painted.end(), 0);
    for (int y = ty; y < std::min(ty + tile, height); ++y) {
      const juce::uint8* row = pixels.getLinePointer(y) + juce::PixelARGB::indexA;
      for (int t = 0; t < across; ++t) {
        if (painted[static_cast<std::size_t>(t)] != 0) continue;
        const int end = std::min((t + 1) * tile, width);
        for (int x = t * tile; x < end; ++x)
          if (row[x * pixels.pixelStride] != 0) {
            painted[static_cast<std::size_t>(t)] = 1;
            break;
          }
      }
    }
    for (int t = 0; t < across;) {
      if (painted[static_cast<std::size_t>(t)] == 0) {
        ++t;
        continue;
      }
      int end = t + 1;
      while (end < across && painted[static_cast<std::size_t>(end)] != 0) ++end;
      runs.emplace_back(t * tile, ty, std::min(end * tile, width) - t * tile,
                        std::min(tile, height - ty));
      t = end;
    }
  }
  return runs;
}

juce::Point<int> MaterialTextureSize(int width, int height, Kind kind, bool reduced) {
  if ((width <= kFullTextureWidth && height <= kFullTextureHeight) ||
      (kind == Kind::kPlain && reduced))
    return {width, height};
  return {std::max((width + 1) / 2, 1), std::max((height + 1) / 2, 1)};
}

void PaintVolumetricMaterial(juce::Graphics& g, std::span<const ui::Point> outline,
                             juce::Rectangle<float> area, ui::SurfaceTheme theme, Kind kind,
                             float glow, float glowX, VolumeCache& cache, bool enabled,
                             bool reduced, float opacity, bool live,
                             std::optional<juce::Colour> accent, bool draft) {
  if (!Paintable(outline, area)) return;
  const Body body = MakeBody(outline, area, theme, kind, enabled, reduced, opacity, draft);

  // The sculpted body is the elastic control's, reshaped on every frame of a drag: it is always
  // drawn directly.
  if (live || draft || kind == Kind::kSculpted)
    RenderBody(g, body, cache);
  else
    DrawCachedBody(g, body, cache);
  DrawGlow(g, body, glow, glowX, accent.value_or(juce::Colour(ui::kAccentArgb)));
}

bool HoldsStillMaterial(std::span<const ui::Point> outline, juce::Rectangle<float> area,
                        ui::SurfaceTheme theme, Kind kind, const VolumeCache& cache, bool enabled,
                        bool reduced, float opacity, float pixelScale) {
  if (!Paintable(outline, area) || kind == Kind::kSculpted) return true;
  const Body body = MakeBody(outline, area, theme, kind, enabled, reduced, opacity, false);
  const CachedBodyPlan plan = PlanCachedBody(body, pixelScale);
  return plan.region.isEmpty() || HoldsCachedBody(plan, cache);
}

void PrepareStillMaterial(std::span<const ui::Point> outline, juce::Rectangle<float> area,
                          ui::SurfaceTheme theme, Kind kind, VolumeCache& cache, bool enabled,
                          bool reduced, float opacity, float pixelScale) {
  if (!Paintable(outline, area) || kind == Kind::kSculpted) return;
  const Body body = MakeBody(outline, area, theme, kind, enabled, reduced, opacity, false);
  const CachedBodyPlan plan = PlanCachedBody(body, pixelScale);
  if (!plan.region.isEmpty() && !HoldsCachedBody(plan, cache)) RenderCachedBody(plan, body, cache);
}

void PaintVolumetricGlow(juce::Graphics& g, std::span<const ui::Point> outline,
                         juce::Rectangle<float> area, Kind kind, float glow, float glowX,
                         bool enabled, float opacity, GlowPicture& picture,
                         std::optional<juce::Colour> accent) {
  if (!Paintable(outline, area)) return;
  const float e = ui::ClampShape(glow, 0.0f, 1.0f);
  if (!(e > 0.005f)) return;
  const Body body =
      MakeBody(outline, area, ui::SurfaceTheme::Graphite, kind, enabled, false, opacity, false);
  const juce::Colour tint = accent.value_or(juce::Colour(ui::kAccentArgb));
  const auto [centre, radius] = GlowCircle(body.outline, body.area, body.kind, glowX);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !(radius > 0.0f) || radius > 8192.0f)
    return;
  const float scale = std::clamp(
      static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f, 3.0f);
  KeyHash key;
  key.AddQuantised(radius * scale, kAreaSteps);
  key.Add(tint.getARGB());
  if (!picture.disc.isValid() || picture.key != key.Value()) {
    RenderGlowDisc(picture, radius, tint, scale);
    picture.key = key.Value();
  }

  juce::Graphics::ScopedSaveState state(g);
  g.reduceClipRegion(
      juce::Rectangle<float>(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius)
          .getSmallestIntegerContainer()
          .expanded(1));
  {
    juce::Graphics::ScopedSaveState fill(g);
    g.reduceClipRegion(body.outlinePath);
    // Placed on whole display pixels, the picture is copied without resampling.
    const int half = picture.disc.getWidth() / 2;
    const float x = std::round(centre.x * scale) - static_cast<float>(half);
    const float y = std::round(centre.y * scale) - static_cast<float>(half);
    g.setOpacity(std::clamp(0.68f * e * body.alpha, 0.0f, 1.0f));
    g.drawImageTransformed(picture.disc,
                           juce::AffineTransform::translation(x, y).scaled(1.0f / scale));
  }
  g.setGradientFill(juce::ColourGradient(tint.withAlpha(0.94f * e * body.alpha), centre,
                                         tint.withAlpha(0.0f),
                                         centre.translated(0.8f * radius, 0.0f), true));
  g.strokePath(body.topPath, juce::PathStrokeType(1.3f));
}

juce::Rectangle<float> VolumetricGlowBounds(std::span<const ui::Point> outline,
                                            juce::Rectangle<float> area, Kind kind, float glowX) {
  if (outline.size() < 32) return {};
  const auto [centre, radius] = GlowCircle(outline, area, kind, glowX);
  // The fill stops at the radius; the stroke along the top edge, 1.3 px wide, within it.
  return juce::Rectangle<float>(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius)
      .expanded(2.0f);
}

void PaintSculptedObject(juce::Graphics& g, std::span<const ui::Point> outline,
                         juce::Rectangle<float> area, ui::SurfaceTheme theme, float emphasis,
                         bool enabled, VolumeCache& cache, float markerX) {
  PaintVolumetricMaterial(g, outline, area, theme, Kind::kSculpted, emphasis, markerX, cache,
                          enabled, false, 1.0f, false);
}

float GripHaloRadius(float size, float emphasis, float glowLimit) {
  const float radius = size * (2.4f + 0.9f * emphasis);
  return glowLimit > 0.0f && glowLimit < radius ? glowLimit : radius;
}

void PaintMaterialGrip(juce::Graphics& g, juce::Point<float> centre, float size, ui::SurfaceTheme,
                       float emphasis, bool enabled, float glowLimit,
                       std::optional<juce::Colour> accent) {
  if (!(size >= 2.0f) || !std::isfinite(size)) return;
  const float s = size;
  const float x = centre.x;
  const float y = centre.y;
  const float a = enabled ? 0.9f + 0.1f * ui::ClampShape(emphasis, 0.0f, 1.0f) : 0.24f;
  const juce::Colour tint = accent.value_or(juce::Colour(ui::kAccentArgb));

  const float halo = GripHaloRadius(s, emphasis, glowLimit);
  if (halo > 0.0f) {
    g.setGradientFill(juce::ColourGradient(tint.withAlpha(0.48f * a), centre, tint.withAlpha(0.0f),
                                           centre.translated(halo, 0.0f), true));
    g.fillEllipse(x - halo, y - halo, 2.0f * halo, 2.0f * halo);
  }

  auto bodyColour = [&](juce::uint32 argb) {
    juce::Colour c(argb);
    if (accent.has_value()) c = c.withHue(accent->getHue());
    return c.withMultipliedAlpha(a);
  };
  juce::ColourGradient body(bodyColour(0xff486278), x - 0.5f * s, y - 0.8f * s,
                            bodyColour(0xff020c15), x + 0.7f * s, y + s, false);
  body.addColour(0.47, bodyColour(0xff122c42));
  g.setGradientFill(body);
  g.fillEllipse(x - s, y - s, 2.0f * s, 2.0f * s);

  g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.94f * a), x - s, y - s,
                                         tint.withAlpha(0.92f * a), x + s, y + s, false));
  g.drawEllipse(x - s, y - s, 2.0f * s, 2.0f * s, emphasis > 0.5f ? 1.55f : 1.25f);

  const float d = std::max(0.3f * s, 1.5f);
  juce::Path mark;
  mark.startNewSubPath(x, y - d);
  mark.lineTo(x + 0.73f * d, y);
  mark.lineTo(x, y + d);
  mark.lineTo(x - 0.73f * d, y);
  mark.closeSubPath();
  g.setColour(juce::Colours::white.withAlpha(a));
  g.fillPath(mark);
}

}  // namespace vantorel::desktop::visual_v2
