#include "desktop/foundation/typography.h"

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
