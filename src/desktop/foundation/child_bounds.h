#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::desktop {

// Fixed-pixel layouts overrun a view squeezed below the size they were drawn for: this cuts every
// child to the view's own area, so nothing paints over a neighbour or takes clicks outside the
// view. A child wholly outside becomes empty and shows nothing. Views call it last in resized().
void KeepChildrenInside(juce::Component& view);

}  // namespace vantorel::desktop
