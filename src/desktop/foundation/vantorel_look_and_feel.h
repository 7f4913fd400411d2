#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one look and feel: flat, rounded, theme-coloured drawing of buttons, toggles,
// labels, scroll bars, menus, combo boxes, text fields and sliders, with special kinds of buttons
// and sliders chosen by component properties the panels set.
namespace vantorel::desktop {

class VantorelLookAndFeel : public juce::LookAndFeel_V4 {
 public:
  VantorelLookAndFeel();
  ~VantorelLookAndFeel() override;

  // Installs the current surface theme's colours; called again on every instance after a theme
  // change.
  void ApplySurfaceTheme();
};

// The process-wide instance for pop-up menus, floating windows and message boxes; made on first
// use, kept until the process ends.
VantorelLookAndFeel& SharedLookAndFeel();

}  // namespace vantorel::desktop
