/*
 * Checks that PanelHousing::Draw calls the painter once per size and reuses that picture for
 * repeated draws at the same size. It also checks that the result matches painting the card into
 * its own transparent image and compositing that over the background. Finally, at scales 1 and 2,
 * it checks that the colour and alpha the caller left on the Graphics change neither the picture
 * nor the caller's next fill.
 */
#include "desktop/panels/panel_housing.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

// A translucent card with a border, as the mixer's strips have.
void PaintCard(juce::Graphics& g, int width, int height) {
  // Insets the card by half a pixel so the one-pixel border lands on pixel centres inside the
  // image.
  const juce::Rectangle<float> card(0.5f, 0.5f, width - 1.0f, height - 1.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0x40d0d8e0), 0.0f, 0.0f,
                                         juce::Colour(0x1a101418), 0.0f, height - 1.0f, false));
  g.fillRoundedRectangle(card, 8.0f);
  g.setColour(juce::Colour(0x52aeb5ba));
  g.drawRoundedRectangle(card, 8.0f, 1.0f);
}

TEST(PanelHousing, PaintsOncePerSizeAndDrawsWhatItPainted) {
  PanelHousing housing;
  int paints = 0;
  const auto paint = [&paints](juce::Graphics& g, ui::SurfaceTheme) {
    ++paints;
    PaintCard(g, g.getClipBounds().getWidth(), g.getClipBounds().getHeight());
  };
  // Two draws at 200x300 share one paint; widening to 240 paints once more, and the draw after
  // that reuses it.
  for (const auto& [width, height, expectedPaints] :
       {std::tuple{200, 300, 1}, std::tuple{200, 300, 1}, std::tuple{240, 300, 2},
        std::tuple{240, 300, 2}}) {
    // The reference paints the card into its own transparent image and draws that over the dark
    // fill, which is the result the housing must reproduce.
    juce::Image expected(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
      juce::Graphics g(expected);
      g.fillAll(juce::Colour(0xff203040));
      juce::Image card(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
      juce::Graphics cg(card);
      PaintCard(cg, width, height);
      g.drawImageAt(card, 0, 0);
    }
    juce::Image actual(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
      juce::Graphics g(actual);
      g.fillAll(juce::Colour(0xff203040));
      // The paint lambda sizes the card from the clip bounds it is given.
      housing.Draw(g, width, height, paint);
    }
    EXPECT_EQ(paints, expectedPaints) << width;
    // Samples every seventh row and every third column, enough to catch a faded or shifted card.
    for (int y = 0; y < height; y += 7)
      for (int x = 0; x < width; x += 3)
        ASSERT_EQ(actual.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
  }
}

// A translucent fill just before, as a caller's outline leaves it, neither fades the picture nor
// changes what the caller draws next, at one pixel a unit and on a high-density display.
TEST(PanelHousing, DrawsWholeWhateverColourTheLastFillLeft) {
  constexpr int kWidth = 120;
  constexpr int kHeight = 90;
  const auto paint = [](juce::Graphics& g, ui::SurfaceTheme) { PaintCard(g, kWidth, kHeight); };
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    PanelHousing housing;
    // Each call builds an image at the scaled size and draws through a scale transform, so at 2
    // the housing works at twice the pixel density.
    const auto draw = [&](float alphaBefore) {
      juce::Image image(juce::Image::ARGB, juce::roundToInt(scale * kWidth),
                        juce::roundToInt(scale * kHeight), true, juce::SoftwareImageType());
      juce::Graphics g(image);
      g.addTransform(juce::AffineTransform::scale(scale));
      g.fillAll(juce::Colour(0xff203040));
      g.setColour(juce::Colours::white.withAlpha(alphaBefore));
      housing.Draw(g, kWidth, kHeight, paint);
      // What the caller draws next keeps the colour it set.
      g.fillRect(0, 0, 4, 4);
      return image;
    };
    // The two draws differ only in the alpha of the colour left set before Draw.
    const juce::Image afterOpaque = draw(1.0f);
    const juce::Image afterTranslucent = draw(0.2f);
    // Rows start below the 4-unit square the caller fills afterwards, the only region allowed to
    // differ.
    for (int y = juce::roundToInt(scale * 4.0f); y < afterOpaque.getHeight(); y += 3)
      for (int x = 0; x < afterOpaque.getWidth(); x += 3)
        ASSERT_EQ(afterTranslucent.getPixelAt(x, y), afterOpaque.getPixelAt(x, y))
            << x << ", " << y;
    // Inside that square the caller's own colour must survive, so opaque white and 20% white give
    // different pixels.
    EXPECT_NE(afterTranslucent.getPixelAt(1, 1), afterOpaque.getPixelAt(1, 1));
  }
}

}  // namespace
}  // namespace vantorel::desktop
