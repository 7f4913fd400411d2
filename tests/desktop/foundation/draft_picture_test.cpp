/*
 * Checks a bilinear upscaler and a tile-limited draft picture against values worked out
 * independently. Source builds a seeded, premultiplied image with fully transparent pixels on a
 * diagonal pattern. Reference recomputes each target channel in floating point, so the integer
 * upscale can be held to a small error. The UpscaleBilinear tests write one target in two
 * adjoining areas, the way tiles would, and check clipping and format handling. The DraftPicture
 * tests paint through a callback at scale 1 and 2, then check the small image, the recorded tiles,
 * the frame pixels, and that Release empties both.
 */
#include "desktop/foundation/draft_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::desktop::visual_v2 {
namespace {

// A premultiplied pixel from straight channels.
juce::PixelARGB Premultiplied(juce::uint8 a, juce::uint8 r, juce::uint8 g, juce::uint8 b) {
  juce::PixelARGB pixel(a, r, g, b);
  // Scales the colour channels by alpha, so the stored pixel keeps every channel at or below its
  // alpha, which the blend test later asserts.
  pixel.premultiply();
  return pixel;
}

juce::PixelARGB Stored(const juce::Image& image, int x, int y) {
  // Reads through BitmapData rather than getPixelAt, so the channels come back premultiplied
  // exactly as stored, with no conversion to a Colour; it assumes an ARGB image.
  const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
  return *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y));
}

// A source with uneven, partly transparent content.
juce::Image Source(int width, int height) {
  juce::Image image(juce::Image::ARGB, width, height, true);
  // A fixed seed makes the source, and so every expected value, identical on each run.
  juce::Random random(77);
  juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Wherever (x + y) % 3 == 0, for example (0,0), (1,2) and (2,1), alpha is 0 and
      // premultiplying zeroes the pixel, so every blend mixes transparent and partly transparent
      // neighbours.
      const auto alpha = static_cast<juce::uint8>((x + y) % 3 == 0 ? 0 : random.nextInt(256));
      *reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y)) =
          Premultiplied(alpha, static_cast<juce::uint8>(random.nextInt(256)),
                        static_cast<juce::uint8>(random.nextInt(256)),
                        static_cast<juce::uint8>(random.nextInt(256)));
    }
  return image;
}

// The blend written out in floating point, channel by channel.
float Reference(const juce::Image& source, int factor, int x, int y, int channel) {
  // Maps target index i onto the source through pixel centres: at = (i + 0.5) / factor - 0.5. With
  // factor 4, i = 6 gives 1.625 - 0.5 = 1.125, which is lower 1, upper 2 and weight 0.125.
  const auto place = [&](int i, int size, int& lower, int& upper, float& weight) {
    const double at = (i + 0.5) / factor - 0.5;
    // The first half block before the first source centre has a negative position; it repeats
    // source pixel 0 with no blend.
    if (at < 0.0) {
      lower = upper = 0;
      weight = 0.0f;
      return;
    }
    // At the far edge both neighbours clamp to the last pixel; for width 7 and factor 2, i = 13
    // gives at = 6.25, lower and upper both 6, so the weight has no effect.
    lower = std::min(static_cast<int>(std::floor(at)), size - 1);
    upper = std::min(lower + 1, size - 1);
    weight = static_cast<float>(at - std::floor(at));
  };
  int x0, x1, y0, y1;
  float wx, wy;
  place(x, source.getWidth(), x0, x1, wx);
  place(y, source.getHeight(), y0, y1, wy);
  const auto value = [&](int sx, int sy) {
    const juce::PixelARGB p = Stored(source, sx, sy);
    const juce::uint8 channels[] = {p.getAlpha(), p.getRed(), p.getGreen(), p.getBlue()};
    return static_cast<float>(channels[channel]);
  };
  // Blends horizontally along both rows first, then blends those two results vertically.
  const float top = value(x0, y0) * (1.0f - wx) + value(x1, y0) * wx;
  const float bottom = value(x0, y1) * (1.0f - wx) + value(x1, y1) * wx;
  return top * (1.0f - wy) + bottom * wy;
}

TEST(UpscaleBilinear, BlendsTheFourNearestPixelsAtEveryFactor) {
  const juce::Image source = Source(7, 5);
  for (int factor : {1, 2, 3, 4, 6}) {
    SCOPED_TRACE(factor);
    // The target is exactly factor times the source, so every target pixel has a reference value.
    juce::Image target(juce::Image::ARGB, 7 * factor, 5 * factor, true);
    // Two areas, written one after the other, cover the target like tiles do.
    const juce::Rectangle<int> left(0, 0, 3 * factor + 1, 5 * factor);
    // The left area is 3 * factor + 1 wide, so for factors above 1 the seam falls inside a source
    // pixel's block; for factor 4 it is at column 13, one past the boundary at 12.
    UpscaleBilinear(source, target, factor, left);
    // withTrimmedLeft leaves exactly the remaining columns, so the two areas meet with no gap and
    // no overlap.
    UpscaleBilinear(source, target, factor, target.getBounds().withTrimmedLeft(left.getWidth()));
    int worst = 0;
    for (int y = 0; y < target.getHeight(); ++y)
      for (int x = 0; x < target.getWidth(); ++x) {
        const juce::PixelARGB p = Stored(target, x, y);
        const juce::uint8 channels[] = {p.getAlpha(), p.getRed(), p.getGreen(), p.getBlue()};
        for (int c = 0; c < 4; ++c) {
          const float expected = Reference(source, factor, x, y, c);
          // Keeps the largest error over every pixel and channel, rounded up to whole levels.
          worst = std::max(worst, static_cast<int>(std::ceil(std::abs(channels[c] - expected))));
        }
        // Premultiplied stays premultiplied: no channel above the alpha.
        ASSERT_LE(std::max({p.getRed(), p.getGreen(), p.getBlue()}), p.getAlpha());
      }
    // Two roundings down and a weight kept to 1/256: within three levels.
    EXPECT_LE(worst, 3);
    // At factor 1 the position equals i and the weight is 0, so each pixel must be a bit-exact
    // copy of the source.
    if (factor == 1) {
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
          EXPECT_EQ(Stored(target, x, y).getNativeARGB(), Stored(source, x, y).getNativeARGB());
    }
  }
}

TEST(UpscaleBilinear, WritesOnlyWithinTheAreaAndTheTarget) {
  const juce::Image source = Source(4, 4);
  juce::Image target(juce::Image::ARGB, 16, 16, true);
  // Red marks every pixel the upscale has not touched.
  target.clear(target.getBounds(), juce::Colours::red);
  // An area reaching past the target is cut to it; nothing outside the area changes.
  UpscaleBilinear(source, target, 4, {8, 8, 40, 40});
  // (7,7) lies just above and left of the area's corner and (3,12) lies to its left; both must
  // keep the red, while (12,12) inside is overwritten.
  EXPECT_EQ(target.getPixelAt(7, 7), juce::Colours::red);
  EXPECT_EQ(target.getPixelAt(3, 12), juce::Colours::red);
  EXPECT_NE(target.getPixelAt(12, 12), juce::Colours::red);
  // A transparent source leaves transparent pixels; an image that is not ARGB is left alone.
  const juce::Image clear(juce::Image::ARGB, 4, 4, true);
  UpscaleBilinear(clear, target, 4, {0, 0, 4, 4});
  // This corner was red before, so reading 0 shows the area is replaced outright rather than
  // blended over.
  EXPECT_EQ(target.getPixelAt(2, 2).getARGB(), 0u);
  juce::Image opaque(juce::Image::RGB, 16, 16, true);
  UpscaleBilinear(source, opaque, 4, opaque.getBounds());
  // The RGB target was created cleared, which reads as opaque black; the upscale leaves it that
  // way.
  EXPECT_EQ(opaque.getPixelAt(12, 12).getARGB(), juce::Colours::black.getARGB());
}

TEST(DraftPicture, DrawsTheScaledUpPictureByThePaintedTilesOnly) {
  const juce::Colour ground(0xff102030);
  const juce::Colour ink(0xffd0a060);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    // The frame is sized in physical pixels, and the scale transform below maps the painter's 400
    // by 300 logical area onto it.
    juce::Image frame(juce::Image::ARGB, juce::roundToInt(400 * scale),
                      juce::roundToInt(300 * scale), true);
    frame.clear(frame.getBounds(), ground);
    DraftPicture draft;
    {
      juce::Graphics g(frame);
      g.addTransform(juce::AffineTransform::scale(scale));
      // With divisor 4 the small image is a quarter of the area in each dimension, times the
      // scale: 400 / 4 * 2 = 200 wide at scale 2.
      draft.Paint(g, {0, 0, 400, 300}, 4, [&](juce::Graphics& target) {
        target.setColour(ink);
        target.fillRect(40, 40, 80, 60);
      });
    }
    EXPECT_EQ(draft.Small().getWidth(), juce::roundToInt(100 * scale));
    EXPECT_EQ(draft.Small().getHeight(), juce::roundToInt(75 * scale));
    ASSERT_FALSE(draft.Tiles().empty());
    juce::Rectangle<int> drawn;
    // The union of all recorded tiles is the part of the frame the draft may have drawn.
    for (const juce::Rectangle<int>& tile : draft.Tiles()) drawn = drawn.getUnion(tile);
    const juce::Rectangle<int> rect =
        (juce::Rectangle<int>(40, 40, 80, 60).toFloat() * scale).getSmallestIntegerContainer();
    EXPECT_TRUE(drawn.contains(rect));
    // The tiles stay near the paint: most of the frame is not drawn at all.
    EXPECT_LT(drawn.getWidth() * drawn.getHeight(), frame.getWidth() * frame.getHeight() / 2);
    // Inside, the paint itself; far outside, the frame as it was.
    const juce::Point<int> centre = rect.getCentre();
    EXPECT_EQ(frame.getPixelAt(centre.x, centre.y), ink);
    EXPECT_EQ(frame.getPixelAt(frame.getWidth() - 3, frame.getHeight() - 3), ground);
    // Around the edge the draft blends, within a few of its pixels.
    const int x = rect.getRight() + juce::roundToInt(6 * scale);
    EXPECT_EQ(frame.getPixelAt(x, centre.y), ground);
    // Release must drop both the small image and the tile list.
    draft.Release();
    EXPECT_FALSE(draft.Small().isValid());
    EXPECT_TRUE(draft.Tiles().empty());
  }
}

TEST(DraftPicture, PaintsNothingForAnEmptyAreaOrDivisor) {
  juce::Image frame(juce::Image::ARGB, 50, 50, true);
  juce::Graphics g(frame);
  DraftPicture draft;
  int painted = 0;
  const auto painter = [&](juce::Graphics&) { ++painted; };
  // A zero-width area and, below, a zero divisor must each return before the painter runs and
  // before any tile is recorded.
  draft.Paint(g, {0, 0, 0, 50}, 4, painter);
  draft.Paint(g, {0, 0, 50, 50}, 0, painter);
  EXPECT_EQ(painted, 0);
  EXPECT_TRUE(draft.Tiles().empty());
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
