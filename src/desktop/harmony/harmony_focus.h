#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::desktop::harmony {

// The chord and rhythm views' buttons, boxes and pads neither take the keyboard focus nor grab
// it on a click, so the computer keys keep reaching the main window and keep playing.
inline void RefuseFocus(juce::Component& component) {
  component.setWantsKeyboardFocus(false);
  component.setMouseClickGrabsKeyboardFocus(false);
}

}  // namespace vantorel::desktop::harmony
