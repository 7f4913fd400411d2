#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "ui/surface_theme.h"

// The process-wide surface theme, its preference file, and the palette as framework colours.
namespace vantorel::desktop {

using ui::PaletteRole;
using ui::SurfaceTheme;

// The colour of a palette role on a surface, or on the current one.
juce::Colour PaletteColour(SurfaceTheme theme, PaletteRole role);
juce::Colour PaletteColour(PaletteRole role);

// Carries a colour that a panel set for some surface over to a surface: a known palette RGB
// (alpha ignored) becomes that role's colour there with the input's own alpha; any other colour
// comes back unchanged. The one-argument form maps onto the current theme; every colour the look
// and feel reads from a component's colour ids goes through it.
juce::Colour ThemedInk(juce::Colour colour, SurfaceTheme theme);
juce::Colour ThemedInk(juce::Colour colour);

// One colour the look and feel installs for a surface.
struct ThemeColourAssignment {
  int colour_id;
  juce::Colour colour;
};

// The framework colour ids the look and feel sets for a surface, in the order it sets them;
// every other id keeps the framework's default dark scheme.
std::vector<ThemeColourAssignment> SurfaceColourAssignments(SurfaceTheme theme);

namespace visual {

// The category colour of `index` modulo 6 on the current theme.
juce::Colour Colour(unsigned index);

// The error colour of the current theme.
juce::Colour ErrorColour();

}  // namespace visual

namespace visual_v2 {

// The theme file's largest acceptable size. The file holds one word; anything longer is not a
// theme name, and reading it whole would stall the first paint.
inline constexpr juce::int64 kMaxThemeFileBytes = 4096;

// The current theme. The first call reads the theme file from the preferences folder; later
// calls return the same storage at once. Message thread only; only SetActiveTheme writes it.
SurfaceTheme& ThemeStorage();

// "silver", "obsidian", or "graphite" for every other value.
juce::String ThemeName(SurfaceTheme theme);

// Obsidian when the trimmed, lower-cased text is "obsidian", else graphite ("silver" included:
// the store never holds it).
SurfaceTheme ThemeFromName(const juce::String& text);

// The theme a start of the instrument would read now: the theme file's text through
// ThemeFromName; a missing, unreadable or oversized file gives graphite.
SurfaceTheme ReadStoredTheme();

// Makes `theme` current and writes its name to the theme file. A failed write is not reported:
// the theme stays in force until the process ends.
void SetActiveTheme(SurfaceTheme theme);

}  // namespace visual_v2
}  // namespace vantorel::desktop
