/*
 * Tests the volumetric material painters. PaintVolumetricMaterial draws a body from a normalised
 * outline into an area and uses a VolumeCache that keeps a texture and, for still bodies other
 * than the sculpted one, a finished render keyed on every visible input. Other entry points are
 * checked against it: PaintSculptedObject, PaintVolumetricGlow with its kept GlowPicture,
 * PrepareStillMaterial and HoldsStillMaterial for rendering on a worker thread, a quarter-scale
 * draft that is upscaled again, and PaintMaterialGrip with GripHaloRadius. Images come from
 * PaintInto. They are compared by exact pixels, by shared pixel data (to tell a reused image from
 * one drawn again), within tolerances, or by block differences.
 */
#include "desktop/foundation/material_painters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "desktop/foundation/draft_picture.h"
#include "desktop/foundation/paint_probe.h"
#include "test_numbers.h"

namespace vantorel::desktop::visual_v2 {
namespace {

using paint_probe::BlockDifference;
using paint_probe::InkedPixels;
using paint_probe::PaintInto;
using paint_probe::SamePixels;
using ui::material::Kind;

using test::kInf;
using test::kNaN;

// All five kinds, for the checks that must hold for every material.
const Kind kKinds[] = {Kind::kPlain, Kind::kSubtractive, Kind::kFm, Kind::kAdditive,
                       Kind::kSculpted};

// A 64-point FM source outline from fixed settings, the usual source body here.
std::vector<ui::Point> Lump() {
  ui::SourceMaterialState state{0.6f, 0.4f, 0.5f, 0.3f, 0.2f, 0.5f, -1, 0.0f, 0.0f};
  return ui::SourceMaterial(ui::SourceKind::kFm, state, 64);
}

// A 40-point cutoff outline whose shape follows value, so two values give two outlines for the
// cache tests.
std::vector<ui::Point> Elastic(float value = 0.5f) {
  return ui::ElasticShape(ui::ElasticRole::kCutoff, {value, 1.0f, 0.0f, 0.0f, 0.0f, false}, 40);
}

// Its 200 x 110 size is below the 320 x 240 limit for a full-size texture.
const juce::Rectangle<float> kArea(20.0f, 20.0f, 200.0f, 110.0f);

// The defaults are a subtractive, unglowing, enabled, fully opaque, cached body in Graphite, so
// each test changes only what it checks.
struct Options {
  Kind kind = Kind::kSubtractive;
  float glow = 0.0f;
  float glowX = 0.5f;
  bool enabled = true;
  bool reduced = false;
  float opacity = 1.0f;
  bool live = false;
  juce::Rectangle<float> area = kArea;
  ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
};

// Passes the options in the painter's parameter order; the cache is taken by reference, so
// successive calls can reuse what it holds.
juce::Image Paint(const std::vector<ui::Point>& outline, VolumeCache& cache, const Options& o) {
  return PaintInto([&](juce::Graphics& g) {
    PaintVolumetricMaterial(g, outline, o.area, o.theme, o.kind, o.glow, o.glowX, cache, o.enabled,
                            o.reduced, o.opacity, o.live);
  });
}

// A fresh cache for each call, so nothing carries over between paints.
juce::Image Paint(const std::vector<ui::Point>& outline, const Options& o) {
  VolumeCache cache;
  return Paint(outline, cache, o);
}

// Compares the shared pixel-data pointers, so an image that was drawn again reads as different
// even when its pixels match.
bool SameImageData(const juce::Image& a, const juce::Image& b) {
  return a.getPixelData() == b.getPixelData();
}

TEST(PaintVolumetricMaterial, PaintsNothingForTooFewPointsOrASliverOfArea) {
  std::vector<ui::Point> outline = Lump();
  // 31 points are too few; the full lump has 64.
  const std::vector<ui::Point> shortOutline(outline.begin(), outline.begin() + 31);
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    Options o;
    o.kind = kind;
    o.glow = 1.0f;
    EXPECT_EQ(InkedPixels(Paint(shortOutline, o)), 0);
    // A 3 px height, a 3.9 px width and a NaN width each draw nothing, under the 4 px minimum in
    // both directions.
    o.area = {20.0f, 20.0f, 200.0f, 3.0f};
    EXPECT_EQ(InkedPixels(Paint(outline, o)), 0);
    o.area = {20.0f, 20.0f, 3.9f, 100.0f};
    EXPECT_EQ(InkedPixels(Paint(outline, o)), 0);
    o.area = {20.0f, 20.0f, kNaN, 100.0f};
    EXPECT_EQ(InkedPixels(Paint(outline, o)), 0);
    o.area = kArea;
    // The same body in the normal area inks over 2000 pixels, so the zeros above come from the
    // guards.
    EXPECT_GT(InkedPixels(Paint(outline, o)), 2000);
  }
}

TEST(PaintVolumetricMaterial, RepaintsAnUnchangedPlainBodyFromItsCachedRender) {
  const std::vector<ui::Point> outline = Elastic();
  VolumeCache cache;
  Options o;
  o.kind = Kind::kPlain;
  o.opacity = 0.5f;
  const juce::Image first = Paint(outline, cache, o);
  ASSERT_TRUE(cache.render.isValid());
  ASSERT_TRUE(cache.texture.isValid());
  const juce::Image render = cache.render;
  const juce::Image texture = cache.texture;

  // The repaint draws from the same render and texture objects and gives identical pixels.
  const juce::Image second = Paint(outline, cache, o);
  EXPECT_TRUE(SameImageData(cache.render, render));
  EXPECT_TRUE(SameImageData(cache.texture, texture));
  EXPECT_TRUE(SamePixels(first, second));

  // A change of opacity nobody could see keeps the render; a visible one renders again.
  o.opacity = 0.5f + 1.0f / 200000.0f;
  Paint(outline, cache, o);
  EXPECT_TRUE(SameImageData(cache.render, render));
  o.opacity = 0.6f;
  Paint(outline, cache, o);
  EXPECT_FALSE(SameImageData(cache.render, render));
  // The texture depends on the outline and size only, so it survives the opacity change.
  EXPECT_TRUE(SameImageData(cache.texture, texture));
}

TEST(PaintVolumetricMaterial, RendersAPlainBodyAgainWhenItsInputsChange) {
  VolumeCache cache;
  Options o;
  o.kind = Kind::kPlain;
  Paint(Elastic(0.5f), cache, o);
  const juce::Image render = cache.render;
  // The key is read so that a new outline can be shown to change it as well as the image.
  const std::uint64_t key = cache.renderKey;

  Paint(Elastic(0.9f), cache, o);
  EXPECT_FALSE(SameImageData(cache.render, render));
  EXPECT_NE(cache.renderKey, key);

  struct Change {
    const char* name;
    void (*apply)(Options&);
  };
  const Change changes[] = {
      {"theme", [](Options& c) { c.theme = ui::SurfaceTheme::Obsidian; }},
      {"reduced", [](Options& c) { c.reduced = true; }},
      {"disabled", [](Options& c) { c.enabled = false; }},
      {"moved", [](Options& c) { c.area = c.area.translated(0.25f, 0.0f); }},
      {"resized", [](Options& c) { c.area = c.area.withWidth(150.0f); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Options changed = o;
    change.apply(changed);
    // Each change is measured from a fresh render of the baseline, so only that one change is
    // seen; a 0.25 px move counts too.
    Paint(Elastic(0.9f), cache, o);
    const juce::Image before = cache.render;
    Paint(Elastic(0.9f), cache, changed);
    EXPECT_FALSE(SameImageData(cache.render, before));
  }
}

TEST(PaintVolumetricMaterial, TheCachedRenderLooksLikeTheDirectOne) {
  const std::vector<ui::Point> outline = Elastic();
  Options cached;
  cached.kind = Kind::kPlain;
  Options live = cached;
  live.live = true;
  const juce::Image a = Paint(outline, cached);
  const juce::Image b = Paint(outline, live);
  // Counts pixels where the cached and the directly painted body differ by more than the tolerance
  // of 4; under 20 such pixels out of more than 5000 inked ones.
  int far = 0;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (!paint_probe::NearColour(a.getPixelAt(x, y), b.getPixelAt(x, y), 4)) ++far;
  EXPECT_LT(far, 20);
  EXPECT_GT(InkedPixels(a), 5000);
}

// The source bodies stand still most of the time (a source sculpture repaints while a knob
// elsewhere moves), so at rest they are drawn from one image as the plain body is.
TEST(PaintVolumetricMaterial, ASourceBodyAtRestIsDrawnFromItsCachedRender) {
  const std::vector<ui::Point> outline = Lump();
  // The sculpted kind is left out; it is never cached, as a later test shows.
  for (Kind kind : {Kind::kSubtractive, Kind::kFm, Kind::kAdditive}) {
    SCOPED_TRACE(static_cast<int>(kind));
    VolumeCache cache;
    Options o;
    o.kind = kind;
    o.glow = 0.5f;
    const juce::Image first = Paint(outline, cache, o);
    ASSERT_TRUE(cache.render.isValid());
    const juce::Image render = cache.render;
    EXPECT_TRUE(SamePixels(Paint(outline, cache, o), first));
    EXPECT_TRUE(SameImageData(cache.render, render));

    // The same body drawn directly, as while it is reshaped, looks the same.
    Options live = o;
    live.live = true;
    const juce::Image direct = Paint(outline, live);
    int far = 0;
    for (int y = 0; y < first.getHeight(); ++y)
      for (int x = 0; x < first.getWidth(); ++x)
        if (!paint_probe::NearColour(first.getPixelAt(x, y), direct.getPixelAt(x, y), 8)) ++far;
    EXPECT_LT(far, 20);
    EXPECT_GT(InkedPixels(first), 5000);

    // A theme change must bring a new render, not the kept one.
    o.theme = ui::SurfaceTheme::Obsidian;
    Paint(outline, cache, o);
    EXPECT_FALSE(SameImageData(cache.render, render));
  }
}

// The cached image holds the body, its shadow and strokes, not the empty rest of the area, and
// an outline far outside its area cannot ask for an image larger than the area with a margin.
TEST(PaintVolumetricMaterial, TheCachedRenderIsNoLargerThanTheBodyNeeds) {
  std::vector<ui::Point> outline = Lump();
  // Squeezes the outline into 0.45..0.55 of a 400 px tall area, about 40 px; the render may add an
  // 18 px margin on each side plus 2 px of rounding.
  for (ui::Point& p : outline) p.y = 0.45f + 0.1f * p.y;  // a thin band across the middle
  VolumeCache cache;
  Options o;
  o.kind = Kind::kFm;
  o.area = {20.0f, 20.0f, 200.0f, 400.0f};
  Paint(outline, cache, o);
  ASSERT_TRUE(cache.render.isValid());
  EXPECT_LE(cache.render.getHeight(), 40 + 2 * 18 + 2);
  EXPECT_GE(cache.render.getHeight(), 40);

  // Stretching y ten million fold throws the outline far outside; the render must still fit within
  // the area plus its own size on each side vertically, and the area plus 18 px each side
  // horizontally.
  for (ui::Point& p : outline) p.y = 1.0e7f * (p.y - 0.4f);
  Paint(outline, cache, o);
  ASSERT_TRUE(cache.render.isValid());
  EXPECT_LE(cache.render.getHeight(), 400 + 2 * 200);
  EXPECT_LE(cache.render.getWidth(), 200 + 2 * 18);
}

TEST(PaintVolumetricMaterial, ALiveBodySkipsTheRenderCacheButKeepsItsTexture) {
  const std::vector<ui::Point> outline = Elastic();
  VolumeCache cache;
  Options o;
  o.kind = Kind::kPlain;
  o.live = true;
  Paint(outline, cache, o);
  // A live body keeps no render, but its texture is made once and reused on the next paint.
  EXPECT_FALSE(cache.render.isValid());
  const juce::Image texture = cache.texture;
  ASSERT_TRUE(texture.isValid());
  Paint(outline, cache, o);
  EXPECT_TRUE(SameImageData(cache.texture, texture));
}

TEST(PaintVolumetricMaterial, ASculptedBodyIsDrawnDirectlyButReusesItsTexture) {
  const std::vector<ui::Point> outline = Elastic();
  VolumeCache cache;
  Options o;
  o.kind = Kind::kSculpted;
  const juce::Image first = Paint(outline, cache, o);
  EXPECT_FALSE(cache.render.isValid());
  const juce::Image texture = cache.texture;
  ASSERT_TRUE(texture.isValid());
  // The sculpted texture is the full 200 x 110 of the area, since both sides are within the
  // full-size limit.
  EXPECT_EQ(cache.textureWidth, 200);
  EXPECT_EQ(cache.textureHeight, 110);

  EXPECT_TRUE(SamePixels(Paint(outline, cache, o), first));
  EXPECT_TRUE(SameImageData(cache.texture, texture));

  // A new outline builds a new texture.
  Paint(Elastic(0.2f), cache, o);
  EXPECT_FALSE(SameImageData(cache.texture, texture));
}

TEST(PaintVolumetricMaterial, TexturesLargeBodiesAtHalfSize) {
  struct Case {
    int width, height;
    Kind kind;
    bool reduced;
    int textureWidth, textureHeight;
  };
  // Worked: 320 x 240 stays full, while one pixel more on either side halves both, rounding up
  // (321 gives 161, 241 gives 121). The 1 x 1000 case is also halved, so the limit applies to each
  // side, not to the area. Reduced keeps the plain texture full even at 1000 x 800, but the
  // sculpted one is halved either way.
  const Case cases[] = {
      {320, 240, Kind::kFm, false, 320, 240},     {321, 240, Kind::kFm, false, 161, 120},
      {320, 241, Kind::kFm, false, 160, 121},     {1000, 800, Kind::kPlain, true, 1000, 800},
      {1000, 800, Kind::kPlain, false, 500, 400}, {1000, 800, Kind::kSculpted, true, 500, 400},
      {1, 1000, Kind::kAdditive, false, 1, 500},  {4, 4, Kind::kPlain, false, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const juce::Point<int> size = MaterialTextureSize(c.width, c.height, c.kind, c.reduced);
    EXPECT_EQ(size.x, c.textureWidth);
    EXPECT_EQ(size.y, c.textureHeight);
  }
}

TEST(PaintVolumetricMaterial, StoresTheTexturePremultipliedAndOnlyUnderTheBody) {
  const std::vector<ui::Point> outline = Elastic();  // spans x 0.085..0.915
  VolumeCache cache;
  Options o;
  Paint(outline, cache, o);
  ASSERT_TRUE(cache.texture.isValid());
  // Reads the stored pixels, because getPixelAt would hand back unpremultiplied colours and hide
  // how they are stored.
  const juce::Image::BitmapData pixels(cache.texture, juce::Image::BitmapData::readOnly);
  int covered = 0;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const auto* p = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
      EXPECT_LE(p->getRed(), p->getAlpha());
      EXPECT_LE(p->getGreen(), p->getAlpha());
      EXPECT_LE(p->getBlue(), p->getAlpha());
      // u is the pixel centre's fraction of the width; beyond 0.08..0.92, just outside the
      // outline's span, every texel must be clear.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(pixels.width);
      if (u < 0.08f || u > 0.92f) {
        EXPECT_EQ(p->getAlpha(), 0) << x << ", " << y;
      }
      if (p->getAlpha() > 0) ++covered;
    }
  }
  EXPECT_GT(covered, 3000);
}

TEST(PaintVolumetricMaterial, AFaintGlowDrawsNothing) {
  const std::vector<ui::Point> outline = Lump();
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    Options o;
    o.kind = kind;
    const juce::Image none = Paint(outline, o);
    // A glow of 0.004 counts as none, while 0.6 changes pixels.
    o.glow = 0.004f;
    EXPECT_TRUE(SamePixels(Paint(outline, o), none));
    o.glow = 0.6f;
    EXPECT_FALSE(SamePixels(Paint(outline, o), none));
  }
}

TEST(PaintVolumetricMaterial, AGlowOutsideTheBodyMovesToItsNearestEnd) {
  const std::vector<ui::Point> outline = Elastic();
  const float first = outline.front().x;
  // The point just before the middle of the outline is taken as the far end.
  const float last = outline[outline.size() / 2 - 1].x;
  Options o;
  o.kind = Kind::kSculpted;
  o.glow = 1.0f;
  const auto at = [&](float x) {
    Options c = o;
    c.glowX = x;
    return Paint(outline, c);
  };
  // Places of -4 and minus infinity clamp to the first end and 9 to the last; the two ends differ,
  // so the clamp can be seen.
  EXPECT_TRUE(SamePixels(at(-4.0f), at(first)));
  EXPECT_TRUE(SamePixels(at(-kInf), at(first)));
  EXPECT_TRUE(SamePixels(at(9.0f), at(last)));
  EXPECT_FALSE(SamePixels(at(first), at(last)));
}

// A frame that keeps the body and repaints only where the glow reaches relies on the glow
// leaving every pixel outside its bounds as it was.
TEST(PaintVolumetricMaterial, AGlowChangesPixelsOnlyWithinItsBounds) {
  for (Kind kind : kKinds) {
    const std::vector<ui::Point> outline = kind == Kind::kSculpted ? Elastic() : Lump();
    for (float glowX : {0.2f, 0.5f, 0.85f, -3.0f}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " at " << glowX);
      Options o;
      o.kind = kind;
      o.glowX = glowX;
      const juce::Image plain = Paint(outline, o);
      o.glow = 1.0f;
      const juce::Image glowing = Paint(outline, o);
      // The bounds come from outline, area, kind and place alone, without painting, and must be
      // narrower than the area.
      const juce::Rectangle<float> bounds = VolumetricGlowBounds(outline, kArea, kind, glowX);
      ASSERT_FALSE(bounds.isEmpty());
      EXPECT_LT(bounds.getWidth(), kArea.getWidth());
      int inside = 0;
      int outside = 0;
      for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
          if (plain.getPixelAt(x, y) != glowing.getPixelAt(x, y))
            ++(bounds.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)
                   ? inside
                   : outside);
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0);
    }
  }
}

TEST(PaintVolumetricMaterial, ADisabledBodyIsFainter) {
  const std::vector<ui::Point> outline = Lump();
  Options o;
  const juce::Image enabled = Paint(outline, o);
  o.enabled = false;
  const juce::Image disabled = Paint(outline, o);
  // The centre of the area: 20 + 100 across and 20 + 55 down.
  const juce::Point<int> middle(120, 75);
  EXPECT_LT(disabled.getPixelAt(middle.x, middle.y).getAlpha(),
            enabled.getPixelAt(middle.x, middle.y).getAlpha());
  o.enabled = true;
  // At zero opacity nothing is inked at all.
  o.opacity = 0.0f;
  EXPECT_EQ(InkedPixels(Paint(outline, o)), 0);
}

TEST(PaintSculptedObject, IsTheSculptedMaterialGlowingAtTheMarker) {
  const std::vector<ui::Point> outline = Elastic(0.7f);
  VolumeCache a;
  const juce::Image sculpted = PaintInto([&](juce::Graphics& g) {
    // Glow 0.8 at marker 0.6 in Obsidian, matched below by the options that give the same inputs.
    PaintSculptedObject(g, outline, kArea, ui::SurfaceTheme::Obsidian, 0.8f, true, a, 0.6f);
  });
  Options o;
  o.kind = Kind::kSculpted;
  o.glow = 0.8f;
  o.glowX = 0.6f;
  o.theme = ui::SurfaceTheme::Obsidian;
  EXPECT_TRUE(SamePixels(sculpted, Paint(outline, o)));
}

// ---- grip
// ----------------------------------------------------------------------------------------

juce::Image Grip(float size, float emphasis = 0.5f, float glowLimit = 0.0f, bool enabled = true) {
  // A grip centred at (128, 80) in Graphite, with no halo limit by default.
  return PaintInto([&](juce::Graphics& g) {
    PaintMaterialGrip(g, {128.0f, 80.0f}, size, ui::SurfaceTheme::Graphite, emphasis, enabled,
                      glowLimit);
  });
}

TEST(PaintMaterialGrip, DrawsNothingBelowTwoPixels) {
  // Sizes below 2 px, zero, negative, NaN and infinite draw nothing; exactly 2 px draws.
  for (float size : {1.9f, 0.0f, -5.0f, kNaN, kInf}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(InkedPixels(Grip(size)), 0);
  }
  EXPECT_GT(InkedPixels(Grip(2.0f)), 10);
}

TEST(PaintMaterialGrip, HaloGrowsWithEmphasisUpToItsLimit) {
  struct Case {
    float size, emphasis, limit, radius;
  };
  // The radii fit size × (2.4 + 0.9 × emphasis): 24 and 33 for size 10, and 9.6 + 0.9 = 10.5 for
  // size 4 at 0.25. A positive limit below that caps it (19.5); a limit of 40, zero or a negative
  // one leaves it as it is.
  const Case cases[] = {
      {10.0f, 0.0f, 0.0f, 24.0f},  {10.0f, 1.0f, 0.0f, 33.0f},  {10.0f, 1.0f, 19.5f, 19.5f},
      {10.0f, 1.0f, 40.0f, 33.0f}, {10.0f, 1.0f, -3.0f, 33.0f}, {4.0f, 0.25f, 0.0f, 10.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.emphasis << " " << c.limit);
    EXPECT_FLOAT_EQ(GripHaloRadius(c.size, c.emphasis, c.limit), c.radius);
  }
  // The halo reaches further than the limited one.
  const juce::Rectangle<int> outer(128 + 22, 70, 8, 20);
  EXPECT_GT(InkedPixels(Grip(10.0f, 1.0f, 0.0f), outer), 0);
  EXPECT_EQ(InkedPixels(Grip(10.0f, 1.0f, 19.5f), outer), 0);
}

TEST(PaintMaterialGrip, IgnoresTheThemeAndDimsWhenDisabled) {
  const auto paint = [](ui::SurfaceTheme theme, bool enabled) {
    return PaintInto([&](juce::Graphics& g) {
      PaintMaterialGrip(g, {60.0f, 60.0f}, 12.0f, theme, 0.7f, enabled, 0.0f);
    });
  };
  // The theme changes no pixel of the grip.
  EXPECT_TRUE(
      SamePixels(paint(ui::SurfaceTheme::Graphite, true), paint(ui::SurfaceTheme::Obsidian, true)));
  EXPECT_LT(paint(ui::SurfaceTheme::Graphite, false).getPixelAt(60, 60).getAlpha(),
            paint(ui::SurfaceTheme::Graphite, true).getPixelAt(60, 60).getAlpha());
}

TEST(PaintMaterialGrip, TakesTheHueOfAGivenAccent) {
  const juce::Image tinted = PaintInto([](juce::Graphics& g) {
    PaintMaterialGrip(g, {60.0f, 60.0f}, 20.0f, ui::SurfaceTheme::Graphite, 0.0f, true, 0.0f,
                      juce::Colour(0xffe9b46c));
  });
  // 12 px below the centre; with the warm accent red exceeds blue, while the default grip at the
  // same offset (y 92) leans blue.
  const juce::Colour body = tinted.getPixelAt(60, 72);  // below the mark, inside the body
  EXPECT_GT(body.getRed(), body.getBlue());
  const juce::Colour plain = Grip(20.0f, 0.0f).getPixelAt(128, 92);
  EXPECT_LT(plain.getRed(), plain.getBlue());
}

// ---- every painter, every theme, every size
// ------------------------------------------------------

TEST(MaterialPainters, PaintAtEverySizeInEveryTheme) {
  // Four outlines, including the default sound-surface body and an additive source.
  const std::vector<ui::Point> outlines[] = {Lump(), Elastic(), ui::SoundSurfaceBody({}, 64),
                                             ui::SourceMaterial(ui::SourceKind::kAdditive, {}, 48)};
  for (ui::SurfaceTheme theme : paint_probe::kEveryTheme) {
    for (const paint_probe::ProbeArea& probe : paint_probe::kProbeAreas) {
      const juce::Rectangle<float> area = probe.area;
      // The same 4 px minimum in both directions as for a sliver of area.
      const bool drawable = area.getWidth() >= 4.0f && area.getHeight() >= 4.0f;
      for (Kind kind : kKinds) {
        // One outline is enough for the largest size, whose texture alone is a million pixels.
        for (const std::vector<ui::Point>& outline :
             std::span(outlines).first(probe.insideImage ? std::size(outlines) : 1)) {
          SCOPED_TRACE(testing::Message() << "theme " << static_cast<int>(theme) << " "
                                          << probe.name << " kind " << static_cast<int>(kind));
          VolumeCache cache;
          const juce::Image image = PaintInto([&](juce::Graphics& g) {
            PaintVolumetricMaterial(g, outline, area, theme, kind, 0.7f, 0.4f, cache, true,
                                    kind == Kind::kFm, 1.0f, false);
          });
          if (probe.insideImage) {
            EXPECT_EQ(InkedPixels(image) > 0, drawable);
          }
          // The largest editor is far beyond 320 x 240, so its texture is built at half size.
          if (!probe.insideImage) {
            EXPECT_EQ(cache.textureWidth, 1200);
          }
        }
      }
      SCOPED_TRACE(testing::Message() << "theme " << static_cast<int>(theme) << " " << probe.name);
      VolumeCache cache;
      const juce::Image sculpted = PaintInto([&](juce::Graphics& g) {
        PaintSculptedObject(g, Elastic(), area, theme, 1.0f, false, cache, 0.3f);
        // A grip a quarter of the area's height, with its halo limited to that height.
        PaintMaterialGrip(g, area.getCentre(), area.getHeight() / 4.0f, theme, 1.0f, true,
                          area.getHeight());
      });
      EXPECT_EQ(InkedPixels(sculpted) > 0, drawable);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2

namespace vantorel::desktop::visual_v2 {
namespace {

// The body painted as a draft into a picture at a quarter of the resolution and scaled back up
// to the size of the exact pictures.
juce::Image PaintDraft(const std::vector<ui::Point>& outline, VolumeCache& cache,
                       const Options& o) {
  // Draws into a quarter-size image under a 0.25 scale, so the area's coordinates land at a
  // quarter; the final true asks for the draft.
  const juce::Image small = PaintInto(
      [&](juce::Graphics& g) {
        g.addTransform(juce::AffineTransform::scale(0.25f));
        PaintVolumetricMaterial(g, outline, o.area, o.theme, o.kind, o.glow, o.glowX, cache,
                                o.enabled, o.reduced, o.opacity, o.live, std::nullopt, true);
      },
      paint_probe::kImageWidth / 4, paint_probe::kImageHeight / 4);
  juce::Image large(juce::Image::ARGB, paint_probe::kImageWidth, paint_probe::kImageHeight, true);
  // Factor 4 brings the quarter picture back to full size.
  UpscaleBilinear(small, large, 4, large.getBounds());
  return large;
}

// Redraws the image dx pixels to the right, to check how the block measure reacts to a shifted
// body.
juce::Image Shifted(const juce::Image& image, int dx) {
  return PaintInto([&](juce::Graphics& g) { g.drawImageAt(image, dx, 0); });
}

TEST(PaintVolumetricMaterial, ADraftIsLitAtItsOwnResolutionAndLooksLikeTheExactBody) {
  for (Kind kind : {Kind::kPlain, Kind::kSubtractive, Kind::kFm}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<ui::Point> outline = kind == Kind::kPlain ? Elastic(0.4f) : Lump();
    Options o;
    o.kind = kind;
    o.glow = 0.5f;
    o.glowX = 0.4f;
    o.opacity = 0.8f;
    o.live = true;
    const juce::Image exact = Paint(outline, o);
    VolumeCache cache;
    const juce::Image draft = PaintDraft(outline, cache, o);
    // One texel per pixel of the draft over the body's area (20..220 x 20..130 at a quarter).
    EXPECT_EQ(cache.textureWidth, 50);
    EXPECT_EQ(cache.textureHeight, 28);
    EXPECT_FALSE(cache.render.isValid());
    ASSERT_GT(InkedPixels(draft), InkedPixels(exact) / 2);
    // The body lies where the exact one lies, and is lit about as brightly; the measure sees a
    // body painted a little to one side.
    const int difference = BlockDifference(draft, exact, true);
    EXPECT_LE(difference, 20);
    EXPECT_GT(BlockDifference(Shifted(exact, 12), exact, true), 3 * difference);
    // Overall brightness within 20 percent of the exact body.
    EXPECT_NEAR(paint_probe::Brightness(draft), paint_probe::Brightness(exact),
                0.2 * paint_probe::Brightness(exact));
  }
}

TEST(PaintVolumetricMaterial, ADraftOfAnAreaFarOffOrNotANumberDrawsNoTexture) {
  const std::vector<ui::Point> outline = Lump();
  // NaN or infinite coordinates, a position of 1e9 and a width of 1e9 each leave no texture.
  for (const juce::Rectangle<float> area : {juce::Rectangle<float>(kNaN, 20.0f, 200.0f, 110.0f),
                                            juce::Rectangle<float>(20.0f, kInf, 200.0f, 110.0f),
                                            juce::Rectangle<float>(1.0e9f, 20.0f, 200.0f, 110.0f),
                                            juce::Rectangle<float>(20.0f, 20.0f, 1.0e9f, 110.0f)}) {
    SCOPED_TRACE(area.toString());
    Options o;
    o.area = area;
    o.live = true;
    VolumeCache cache;
    PaintDraft(outline, cache, o);
    EXPECT_FALSE(cache.texture.isValid());
  }
}

TEST(PaintVolumetricMaterial, AStillBodyAfterADraftIsExactAgain) {
  const std::vector<ui::Point> outline = Lump();
  for (bool live : {false, true}) {
    SCOPED_TRACE(live);
    Options o;
    o.kind = Kind::kPlain;
    o.live = live;
    const juce::Image fresh = Paint(outline, o);
    VolumeCache cache;
    PaintDraft(outline, cache, o);
    // A draft leaves nothing in the cache that changes the next exact paint, live or cached.
    EXPECT_TRUE(SamePixels(Paint(outline, cache, o), fresh));
  }
}

TEST(PrepareStillMaterial, RendersOnAnotherThreadWhatThePaintWouldAndThePaintOnlyDrawsIt) {
  struct Case {
    const char* name;
    Kind kind;
    bool reduced;
    float scale;
  };
  const Case cases[] = {{"plain", Kind::kPlain, false, 1.0f},
                        {"plain, reduced", Kind::kPlain, true, 1.0f},
                        {"fm at twice the pixels", Kind::kFm, false, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ui::Point> outline = Elastic(0.7f);
    Options o;
    o.kind = c.kind;
    o.reduced = c.reduced;
    o.opacity = 0.72f;
    const auto paint = [&](VolumeCache& cache) {
      return PaintInto([&](juce::Graphics& g) {
        g.addTransform(juce::AffineTransform::scale(c.scale));
        PaintVolumetricMaterial(g, outline, o.area, o.theme, o.kind, 0.4f, 0.3f, cache, true,
                                o.reduced, o.opacity, false);
      });
    };
    VolumeCache prepared;
    // An empty cache holds nothing for these inputs.
    EXPECT_FALSE(HoldsStillMaterial(outline, o.area, o.theme, o.kind, prepared, true, o.reduced,
                                    o.opacity, c.scale));
    // The render is made on another thread and joined before anything reads the cache.
    std::thread worker([&] {
      PrepareStillMaterial(outline, o.area, o.theme, o.kind, prepared, true, o.reduced, o.opacity,
                           c.scale);
    });
    worker.join();
    ASSERT_TRUE(prepared.render.isValid());
    EXPECT_TRUE(HoldsStillMaterial(outline, o.area, o.theme, o.kind, prepared, true, o.reduced,
                                   o.opacity, c.scale));
    // Another outline, opacity or scale needs a render of its own.
    EXPECT_FALSE(HoldsStillMaterial(Elastic(0.4f), o.area, o.theme, o.kind, prepared, true,
                                    o.reduced, o.opacity, c.scale));
    // Opacity and scale both belong to the key.
    EXPECT_FALSE(HoldsStillMaterial(outline, o.area, o.theme, o.kind, prepared, true, o.reduced,
                                    0.5f, c.scale));
    EXPECT_FALSE(HoldsStillMaterial(outline, o.area, o.theme, o.kind, prepared, true, o.reduced,
                                    o.opacity, c.scale + 1.0f));

    const juce::Image render = prepared.render;
    VolumeCache direct;
    const juce::Image expected = paint(direct);
    const juce::Image drawn = paint(prepared);
    // The paint must draw the prepared render as it is, leaving the object in place, and match a
    // paint that rendered it itself.
    EXPECT_TRUE(SameImageData(prepared.render, render)) << "the paint only draws it";
    EXPECT_TRUE(SamePixels(drawn, expected));
  }
}

// The largest difference of any channel between two pictures of one size, and how many pixels
// differ at all.
struct ChannelDifference {
  int largest = 0;
  int pixels = 0;
};
// Expects two images of one size, as PaintInto gives.
ChannelDifference Channels(const juce::Image& a, const juce::Image& b) {
  ChannelDifference difference;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x) {
      const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB();
      const juce::PixelARGB q = b.getPixelAt(x, y).getPixelARGB();
      const int most =
          std::max({std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                    std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
      difference.largest = std::max(difference.largest, most);
      // Any channel that differs makes the pixel count.
      difference.pixels += most > 0 ? 1 : 0;
    }
  return difference;
}

// While sound plays the glow moves over a still body on every frame and is drawn from a kept
// picture of its light: it looks like the glow painted with the body, and the picture is made
// once for any strength, place and opacity.
TEST(PaintVolumetricGlow, LooksLikeThePaintedGlowFromOnePictureOfItsLight) {
  const std::vector<ui::Point> outline = Lump();
  const juce::Rectangle<float> area(10.5f, 12.25f, 236.0f, 130.0f);
  struct Case {
    Kind kind;
    float glow;
    float glowX;
    float opacity;
    bool enabled;
  };
  const Case cases[] = {
      {Kind::kPlain, 0.5f, 0.54f, 0.72f, true},  {Kind::kPlain, 1.0f, 0.2f, 0.28f, true},
      {Kind::kPlain, 0.8f, 0.537f, 1.0f, false}, {Kind::kSubtractive, 0.6f, 0.85f, 0.38f, true},
      {Kind::kFm, 0.3f, -2.0f, 1.0f, true},      {Kind::kSculpted, 1.0f, 0.4f, 1.0f, true},
  };
  // One picture across all cases, to see it kept between them.
  GlowPicture picture;
  juce::Image disc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " glow " << c.glow << " at "
                                    << c.glowX << " opacity " << c.opacity);
    VolumeCache painted;
    VolumeCache kept;
    const juce::Image direct = PaintInto([&](juce::Graphics& g) {
      PaintVolumetricMaterial(g, outline, area, ui::SurfaceTheme::Graphite, c.kind, c.glow, c.glowX,
                              painted, c.enabled, false, c.opacity, false);
    });
    // Painted through the same cache as the glow picture case, so both draw the same body.
    const juce::Image bare = PaintInto([&](juce::Graphics& g) {
      PaintVolumetricMaterial(g, outline, area, ui::SurfaceTheme::Graphite, c.kind, 0.0f, c.glowX,
                              kept, c.enabled, false, c.opacity, false);
    });
    const juce::Image fromPicture = PaintInto([&](juce::Graphics& g) {
      PaintVolumetricMaterial(g, outline, area, ui::SurfaceTheme::Graphite, c.kind, 0.0f, c.glowX,
                              kept, c.enabled, false, c.opacity, false);
      // The glow from the kept picture is drawn over the bare body and compared with the glow
      // painted together with the body.
      PaintVolumetricGlow(g, outline, area, c.kind, c.glow, c.glowX, c.enabled, c.opacity, picture);
    });
    ASSERT_GT(Channels(direct, bare).pixels, 100) << "the glow shows";
    const ChannelDifference difference = Channels(fromPicture, direct);
    // Half a pixel of place over a glow this small is a few steps where it is steepest.
    EXPECT_LE(difference.largest, 8);
    // Block differences may be at most 1.
    EXPECT_LE(BlockDifference(fromPicture, direct), 1);
    // Nothing lands outside the glow's bounds.
    const juce::Rectangle<float> bounds = VolumetricGlowBounds(outline, area, c.kind, c.glowX);
    for (int y = 0; y < bare.getHeight(); ++y)
      for (int x = 0; x < bare.getWidth(); ++x)
        if (!bounds.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) {
          // ASSERT stops at the first stray pixel rather than reporting thousands.
          ASSERT_EQ(bare.getPixelAt(x, y), fromPicture.getPixelAt(x, y)) << x << ", " << y;
        }
    // The sculpted body's glow is twice as wide: its own picture; the others share one.
    if (c.kind != Kind::kSculpted && disc.isValid()) {
      EXPECT_EQ(picture.disc.getPixelData(), disc.getPixelData()) << "the picture is kept";
    }
    // Only non-sculpted discs are recorded, so the sculpted case neither sets nor is compared with
    // the shared picture.
    if (c.kind != Kind::kSculpted) disc = picture.disc;
  }
  // A faint glow draws nothing, and another accent makes the picture again.
  const juce::Image bare = PaintInto([&](juce::Graphics&) {});
  EXPECT_TRUE(SamePixels(PaintInto([&](juce::Graphics& g) {
                           PaintVolumetricGlow(g, outline, area, Kind::kPlain, 0.004f, 0.5f, true,
                                               1.0f, picture);
                         }),
                         bare));
  // Another accent colour must change the picture's key.
  const std::uint64_t key = picture.key;
  PaintInto([&](juce::Graphics& g) {
    PaintVolumetricGlow(g, outline, area, Kind::kPlain, 1.0f, 0.5f, true, 1.0f, picture,
                        juce::Colours::orange);
  });
  EXPECT_NE(picture.key, key);
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
