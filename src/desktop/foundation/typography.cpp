/*
 * Builds every UI font from a height and a weight in MakeUiFont, which both namespaced Font
 * wrappers forward to unchanged, and shrinks a font until a given text fits a width.
 */
#include "desktop/foundation/typography.h"

#include <algorithm>

namespace vantorel::desktop {

juce::Font MakeUiFont(float height, bool bold) {
  const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
  return juce::Font(juce::FontOptions(height, style).withFallbackEnabled(true));
#else
  // Fonts here have no fallback switch: the platform's own substitution applies.
  return juce::Font(juce::Font::getDefaultSansSerifFontName(), height, style);
#endif
}

juce::Font FontToFit(juce::Font font, const juce::String& text, float width, float squeeze,
                     float smallest) {
  // Each pass takes half a point off, and a font already at or below `smallest` comes back
  // unchanged: from 13 to a floor of 9 takes at most eight passes, and the loop ends earlier once
  // the squeezed width fits.
  while (font.getHeight() > smallest && font.getStringWidthFloat(text) * squeeze > width)
    font.setHeight(std::max(font.getHeight() - 0.5f, smallest));
  return font;
}

namespace typography {
juce::Font Font(float height, bool bold) {
  return MakeUiFont(height, bold);
}
}  // namespace typography

namespace musical {
juce::Font Font(float height, bool bold) {
  return MakeUiFont(height, bold);
}
}  // namespace musical

}  // namespace vantorel::desktop
