/*
 * Checks the font helpers: both font makers and MakeUiFont give the same plain default sans-serif
 * at the height and weight asked for, and FontToFit shrinks a font only as far as a width needs,
 * never below the floor it is given and never above the starting size.
 */
#include "desktop/foundation/typography.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

TEST(Typography, BothFontMakersGiveTheDefaultSansSerifAtTheHeightAndWeight) {
  struct Case {
    float height;
    bool bold;
  };
  const Case cases[] = {{11.0f, false}, {13.0f, false}, {17.0f, true}, {40.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    // typography::Font and musical::Font are checked with the same assertions and must also equal
    // MakeUiFont.
    for (const juce::Font& font :
         {typography::Font(c.height, c.bold), musical::Font(c.height, c.bold)}) {
      EXPECT_FLOAT_EQ(font.getHeight(), c.height);
      EXPECT_EQ(font.isBold(), c.bold);
      EXPECT_FALSE(font.isItalic());
      EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
    EXPECT_EQ(typography::Font(c.height, c.bold), MakeUiFont(c.height, c.bold));
    EXPECT_EQ(musical::Font(c.height, c.bold), MakeUiFont(c.height, c.bold));
  }
}

// A text fits when its width at the font, multiplied by the squeeze, is no more than the width
// available; the squeeze is the narrowest horizontal scale the drawing may use.
TEST(Typography, FontToFitStepsDownUntilTheTextFitsAndNoFurther) {
  const juce::Font start = MakeUiFont(11.0f, false);
  const float natural = start.getStringWidthFloat("3.50 x");
  struct Case {
    const char* where;
    float width;    // as a share of the text's natural width
    float squeeze;  // the drawing's minimum horizontal scale
    bool fitsAtSmallest;
  };
  const Case cases[] = {{"roomy", 1.5f, 0.9f, true},
                        {"exact at the squeeze", 0.9f, 0.9f, true},
                        {"a little narrow", 0.8f, 0.9f, true},
                        {"much narrower", 0.7f, 0.9f, true},
                        {"too narrow even at the smallest", 0.2f, 0.9f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const float width = natural * c.width;
    const juce::Font font = FontToFit(start, "3.50 x", width, c.squeeze, 8.0f);
    EXPECT_GE(font.getHeight(), 8.0f);
    EXPECT_LE(font.getHeight(), start.getHeight());
    EXPECT_EQ(font.isBold(), start.isBold());
    // For the 0.2 case even the 8-point floor does not fit, so fitsAtSmallest is false there and
    // only there.
    const bool fits = font.getStringWidthFloat("3.50 x") * c.squeeze <= width;
    EXPECT_EQ(fits, c.fitsAtSmallest);
    if (!fits) {
      EXPECT_FLOAT_EQ(font.getHeight(), 8.0f);  // cut only at the smallest size
    } else if (font.getHeight() < start.getHeight()) {
      // Half a point larger would not have fitted: it went no smaller than needed.
      juce::Font larger = font;
      larger.setHeight(font.getHeight() + 0.5f);
      // Proves that the font shrinks by no more than half a point past the largest size that fits.
      EXPECT_GT(larger.getStringWidthFloat("3.50 x") * c.squeeze, width);
    }
  }
  // Text that fits keeps its font; nothing becomes larger.
  EXPECT_EQ(FontToFit(start, "0", 500.0f, 0.9f, 8.0f), start);
  // An empty text has width zero, and 0 × 0.9 is not more than 0, so even a zero width counts as
  // fitting and the start font comes back unchanged.
  EXPECT_EQ(FontToFit(start, "", 0.0f, 0.9f, 8.0f), start);
}

}  // namespace
}  // namespace vantorel::desktop
