/*
 * Checks that a housing image reproduces the image exactly, both when measured into pieces and
 * when cut into a HousingPicture. Three sample housings are painted into cleared ARGB images.
 * MeasureHousingPieces must tile every visible pixel exactly once, with pieces whose kind matches
 * their alpha. A picture made by Cut must then Draw, bit for bit, what drawImageAt gives over a
 * background that differs at every pixel, and a tall translucent card checks that a vertical
 * gradient collapses into few fill pieces.
 */
#include "desktop/foundation/housing_pieces.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/foundation/housing_painters.h"

namespace vantorel::desktop {
namespace {

using Kind = HousingPiece::Kind;

// A software ARGB image cleared to transparent, so untouched pixels have alpha 0 and must not be
// covered by any piece.
juce::Image Blank(int width, int height) {
  return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// A background with something different in every pixel, so that any blending slip shows.
juce::Image Background(int width, int height) {
  // Alpha varies as well, as x·y mod 256, so the background is translucent in most places and an
  // offset of one pixel changes the result.
  juce::Image image = Blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixelAt(
          x, y,
          juce::Colour(static_cast<juce::uint8>(x * 7), static_cast<juce::uint8>(y * 5),
                       static_cast<juce::uint8>((x + y) * 3),
                       static_cast<juce::uint8>(x * y % 256)));
  return image;
}

// Compares raw 32-bit pixel words, so a one-bit difference in any channel counts. Both images must
// have the same size and a four-byte pixel format, as the Background copies used below do.
std::int64_t DifferingPixels(const juce::Image& a, const juce::Image& b) {
  const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
  const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
  std::int64_t differing = 0;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (*reinterpret_cast<const juce::uint32*>(pa.getPixelPointer(x, y)) !=
          *reinterpret_cast<const juce::uint32*>(pb.getPixelPointer(x, y)))
        ++differing;
  return differing;
}

// One sample housing: a name for the trace, the image size, and a painter that receives that size.
struct Housing {
  const char* name;
  int width;
  int height;
  std::function<void(juce::Graphics&, int, int)> paint;
};

// The kinds of housing the panels cache: opaque sections with gradients and borders side by side,
// a translucent card, and text over a panel.
const Housing kHousings[] = {
    {"sections", 620, 300,
     [](juce::Graphics& g, int w, int h) {
       // Two panels in different themes, inset so that transparent margins and a gap remain for
       // the pieces to leave uncovered.
       visual::Panel(g, {4.0f, 4.0f, w / 2.0f - 8.0f, h - 8.0f}, juce::Colours::orange,
                     ui::SurfaceTheme::Graphite);
       visual::Panel(g, {w / 2.0f + 4.0f, 40.0f, w / 2.0f - 8.0f, h - 60.0f}, juce::Colours::teal,
                     ui::SurfaceTheme::Silver);
     }},
    {"translucent card", 300, 500,
     [](juce::Graphics& g, int w, int h) {
       // A card that is translucent everywhere, fill and outline alike, so none of its pixels can
       // form an Opaque piece.
       const juce::Rectangle<float> card(0.5f, 0.5f, w - 1.0f, h - 1.0f);
       g.setGradientFill(juce::ColourGradient(juce::Colour(0x40d0d8e0), 0.0f, 0.0f,
                                              juce::Colour(0x1a101418), 0.0f, h - 1.0f, false));
       g.fillRoundedRectangle(card, 8.0f);
       g.setColour(juce::Colour(0x52aeb5ba));
       g.drawRoundedRectangle(card, 8.0f, 1.0f);
     }},
    {"text over a panel", 400, 120,
     [](juce::Graphics& g, int w, int h) {
       // Antialiased text over an opaque panel places pixels of many shades next to one another.
       visual::Panel(g, {0.0f, 0.0f, float(w), float(h)}, juce::Colours::white,
                     ui::SurfaceTheme::Obsidian);
       g.setColour(juce::Colours::white.withAlpha(0.8f));
       g.setFont(14.0f);
       g.drawText("ROUTING DECK", 12, 8, w - 24, 20, juce::Justification::centredLeft);
     }},
};

TEST(HousingPieces, CoverEveryVisiblePixelOnce) {
  for (const Housing& housing : kHousings) {
    SCOPED_TRACE(housing.name);
    juce::Image image = Blank(housing.width, housing.height);
    {
      juce::Graphics g(image);
      housing.paint(g, housing.width, housing.height);
    }
    const std::vector<HousingPiece> pieces = MeasureHousingPieces(image);
    // One counter per pixel, indexed y × width + x, records how many pieces cover that pixel.
    std::vector<int> cover(static_cast<std::size_t>(housing.width * housing.height), 0);
    for (const HousingPiece& piece : pieces) {
      // This assertion stops the housing at the first piece that leaves the image, before the
      // piece could index past the counters.
      ASSERT_TRUE(image.getBounds().contains(piece.area));
      for (int y = piece.area.getY(); y < piece.area.getBottom(); ++y)
        for (int x = piece.area.getX(); x < piece.area.getRight(); ++x) {
          ++cover[static_cast<std::size_t>(y * housing.width + x)];
          const juce::uint8 alpha = image.getPixelAt(x, y).getAlpha();
          // Opaque pieces may hold only alpha 255 and Partial pieces only lower alpha; Fill pieces
          // have no alpha rule here.
          if (piece.kind == Kind::Opaque) {
            EXPECT_EQ(alpha, 255);
          } else if (piece.kind == Kind::Partial) {
            EXPECT_LT(alpha, 255);
          }
        }
    }
    // Each visible pixel must be covered exactly once and each transparent pixel never, so pieces
    // neither overlap nor skip ink.
    for (int y = 0; y < housing.height; ++y)
      for (int x = 0; x < housing.width; ++x)
        ASSERT_EQ(cover[static_cast<std::size_t>(y * housing.width + x)],
                  image.getPixelAt(x, y).getAlpha() == 0 ? 0 : 1)
            << x << ", " << y;
  }
}

TEST(HousingPicture, DrawsExactlyWhatTheImageWouldOverAnyBackground) {
  for (const Housing& housing : kHousings) {
    SCOPED_TRACE(housing.name);
    juce::Image image = Blank(housing.width, housing.height);
    {
      juce::Graphics g(image);
      housing.paint(g, housing.width, housing.height);
    }
    HousingPicture picture;
    // The picture is cut once and then drawn at two origins.
    picture.Cut(image);
    // Blending the whole image is the reference: the picture must not differ by a bit, drawn at
    // the origin or moved inside a larger frame, after a translucent colour was left current.
    for (const juce::Point<int> offset : {juce::Point<int>(0, 0), juce::Point<int>(13, 7)}) {
      // The frame is 20 pixels larger in each direction, so at the (13, 7) offset the whole
      // housing still lies inside it.
      juce::Image expected = Background(housing.width + 20, housing.height + 20);
      juce::Image actual = expected.createCopy();
      {
        juce::Graphics g(expected);
        g.drawImageAt(image, offset.x, offset.y);
      }
      {
        juce::Graphics g(actual);
        g.setOrigin(offset);
        g.setColour(juce::Colours::white.withAlpha(0.3f));
        picture.Draw(g);
      }
      EXPECT_EQ(DifferingPixels(expected, actual), 0);
    }
  }
}

TEST(HousingPicture, DrawsAnImageWithoutAlphaAsACopy) {
  // An RGB image has no alpha channel, so every pixel is opaque and the picture must overwrite the
  // background exactly as a copy would.
  juce::Image image(juce::Image::RGB, 64, 40, true, juce::SoftwareImageType());
  {
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue,
                                           64.0f, 40.0f, false));
    g.fillAll();
  }
  HousingPicture picture;
  picture.Cut(image);
  juce::Image expected = Background(64, 40);
  juce::Image actual = expected.createCopy();
  {
    juce::Graphics g(expected);
    g.drawImageAt(image, 0, 0);
  }
  {
    juce::Graphics g(actual);
    picture.Draw(g);
  }
  EXPECT_EQ(DifferingPixels(expected, actual), 0);
}

TEST(HousingPieces, AVerticalGradientBecomesFillsOfWholeBands) {
  // Painting the card at 1200 rows stretches its vertical gradient over four times its sample
  // height.
  juce::Image image = Blank(300, 1200);
  {
    juce::Graphics g(image);
    kHousings[1].paint(g, 300, 1200);
  }
  const std::vector<HousingPiece> pieces = MeasureHousingPieces(image);
  std::int64_t filled = 0;
  // Only Fill pieces are summed; outline pixels and rows that do not form a band are left out of
  // the total.
  for (const HousingPiece& piece : pieces)
    if (piece.kind == Kind::Fill)
      filled += static_cast<std::int64_t>(piece.area.getWidth()) * piece.area.getHeight();
  // Nearly the whole card is filled, in far fewer pieces than it has rows.
  EXPECT_GT(filled, 300 * 1200 * 95 / 100);
  EXPECT_LT(pieces.size(), 1200u);
}

}  // namespace
}  // namespace vantorel::desktop
