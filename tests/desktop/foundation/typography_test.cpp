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

}  // namespace
}  // namespace vantorel::desktop
