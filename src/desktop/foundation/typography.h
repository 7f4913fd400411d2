#pragma once

#include <juce_graphics/juce_graphics.h>

// Every view's text uses one face: the framework's default sans-serif at a height, plain or
// bold, with font fallback where the framework offers it.
namespace vantorel::desktop {

// The one place that builds a font from a height and a weight, so the move to the framework's
// font options is a change here alone.
juce::Font MakeUiFont(float height, bool bold);

// A text cut short can read as a different word or value ("3.5..." for 3.50 x): this steps the
// font down by half points until the text fits `width` at the drawing's minimum horizontal
// `squeeze`, never below `smallest`; only at that size may the drawing still cut the text.
juce::Font FontToFit(juce::Font font, const juce::String& text, float width, float squeeze,
                     float smallest);

namespace typography {
// The main window's, the drop zone's, the sound field's, the routing deck's and the graph view's
// font.
juce::Font Font(float height, bool bold);
}  // namespace typography

namespace musical {
// The graph controls' and engine panels' font; the same face as typography::Font.
juce::Font Font(float height, bool bold);
}  // namespace musical

}  // namespace vantorel::desktop
