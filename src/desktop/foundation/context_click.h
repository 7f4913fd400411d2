#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::desktop {

// The click that opens a control's options or modulation menu: the right button, or any click
// with the control key held, on every platform. Such a click never changes a value.
inline bool IsContextClick(const juce::ModifierKeys& mods) {
  return mods.isPopupMenu() || mods.isCtrlDown();
}

}  // namespace vantorel::desktop
