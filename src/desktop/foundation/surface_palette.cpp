/*
 * Turns surface themes and palette roles into framework colours and keeps the process-wide current
 * theme. ThemeStorage reads the theme file lazily on its first call and holds the result for the
 * rest of the run. The one-argument colour helpers and the `visual` functions read that storage on
 * every call, so they follow SetActiveTheme at once, while the two-argument forms and
 * SurfaceColourAssignments work on the theme passed to them.
 */
#include "desktop/foundation/surface_palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

// Resolved anew on each call, so reads and writes both go to the preferences folder as it stands
// at that moment.
juce::File ThemeFile() {
  return PreferencesDirectory().getChildFile(kSurfaceThemeFileName);
}

// The accent with its alpha set to `alpha` of full, rounded to the nearest step.
juce::Colour AccentAt(float alpha) {
  // Rounds to the nearest of 256 alpha steps: 0.18 gives 45.9, so 46; 0.35 gives 89.25, so 89.
  const auto level = static_cast<juce::uint8>(std::lround(alpha * 255.0f));
  return juce::Colour(ui::kAccentArgb).withAlpha(level);
}

}  // namespace

juce::Colour PaletteColour(SurfaceTheme theme, PaletteRole role) {
  return juce::Colour(ui::PaletteArgb(theme, role));
}

juce::Colour PaletteColour(PaletteRole role) {
  return PaletteColour(visual_v2::ThemeStorage(), role);
}

juce::Colour ThemedInk(juce::Colour colour, SurfaceTheme theme) {
  return juce::Colour(ui::ThemedArgb(theme, colour.getARGB()));
}

juce::Colour ThemedInk(juce::Colour colour) {
  return ThemedInk(colour, visual_v2::ThemeStorage());
}

std::vector<ThemeColourAssignment> SurfaceColourAssignments(SurfaceTheme theme) {
  // Captures `theme` so that every role resolves on the requested surface, never the current one.
  const auto role = [theme](PaletteRole r) { return PaletteColour(theme, r); };
  const juce::Colour window = role(PaletteRole::Window);
  const juce::Colour surface = role(PaletteRole::Surface);
  const juce::Colour field = role(PaletteRole::Field);
  const juce::Colour ink = role(PaletteRole::Ink);
  const juce::Colour line = role(PaletteRole::Line);
  const juce::Colour muted = role(PaletteRole::MutedInk);
  const juce::Colour accent = role(PaletteRole::Accent);
  // Fully transparent; it hides the slider text box's background and outline.
  const juce::Colour clear(0x00000000u);
  // The on-state button text takes the window colour because it is drawn over the accent fill; the
  // two accent tints come from the fixed accent ARGB at partial alpha, not from this theme's
  // accent role.
  return {
      {juce::ResizableWindow::backgroundColourId, window},
      {juce::TextButton::buttonColourId, surface},
      {juce::TextButton::buttonOnColourId, accent},
      {juce::TextButton::textColourOffId, ink},
      {juce::TextButton::textColourOnId, window},
      {juce::ComboBox::backgroundColourId, surface},
      {juce::ComboBox::outlineColourId, line},
      {juce::ComboBox::textColourId, ink},
      {juce::ComboBox::arrowColourId, muted},
      {juce::PopupMenu::backgroundColourId, surface},
      {juce::PopupMenu::textColourId, ink},
      {juce::PopupMenu::highlightedBackgroundColourId, AccentAt(0.18f)},
      {juce::PopupMenu::highlightedTextColourId, ink},
      {juce::Slider::textBoxTextColourId, ink},
      {juce::Slider::textBoxBackgroundColourId, clear},
      {juce::Slider::textBoxOutlineColourId, clear},
      {juce::Slider::rotarySliderFillColourId, ink},
      {juce::Slider::trackColourId, ink},
      {juce::Slider::thumbColourId, ink},
      {juce::Label::textColourId, ink},
      {juce::TextEditor::backgroundColourId, field},
      {juce::TextEditor::textColourId, ink},
      {juce::TextEditor::outlineColourId, line},
      {juce::TextEditor::focusedOutlineColourId, accent},
      {juce::AlertWindow::backgroundColourId, field},
      {juce::AlertWindow::textColourId, ink},
      {juce::AlertWindow::outlineColourId, line},
      {juce::TextEditor::highlightColourId, AccentAt(0.35f)},
      {juce::TextEditor::highlightedTextColourId, ink},
      {juce::CaretComponent::caretColourId, ink},
      {juce::ToggleButton::textColourId, ink},
      {juce::ToggleButton::tickColourId, accent},
      {juce::ToggleButton::tickDisabledColourId, muted},
      {juce::ScrollBar::thumbColourId, line},
      {juce::ListBox::backgroundColourId, window},
      {juce::ListBox::textColourId, ink},
      {juce::TooltipWindow::backgroundColourId, surface},
      {juce::TooltipWindow::textColourId, ink},
      {juce::TooltipWindow::outlineColourId, line},
  };
}

namespace visual {

// Reads the current theme on every call, so category colours change as soon as SetActiveTheme
// runs.
juce::Colour Colour(unsigned index) {
  return juce::Colour(ui::CategoryArgb(visual_v2::ThemeStorage(), index));
}

juce::Colour ErrorColour() {
  return juce::Colour(ui::ErrorArgb(visual_v2::ThemeStorage()));
}

}  // namespace visual

namespace visual_v2 {

inline constexpr const char* kSilverName = "silver";
inline constexpr const char* kGraphiteName = "graphite";
inline constexpr const char* kObsidianName = "obsidian";

// A function-local static: the file is read once, on the first call, and every caller shares the
// same reference that SetActiveTheme assigns through.
SurfaceTheme& ThemeStorage() {
  static SurfaceTheme current = ReadStoredTheme();
  return current;
}

juce::String ThemeName(SurfaceTheme theme) {
  switch (theme) {
    case SurfaceTheme::Silver:
      return kSilverName;
    case SurfaceTheme::Obsidian:
      return kObsidianName;
    default:
      return kGraphiteName;
  }
}

// For example, "  Obsidian\n" becomes Obsidian, while an empty string from an absent read becomes
// Graphite.
SurfaceTheme ThemeFromName(const juce::String& text) {
  return text.trim().toLowerCase() == kObsidianName ? SurfaceTheme::Obsidian
                                                    : SurfaceTheme::Graphite;
}

SurfaceTheme ReadStoredTheme() {
  const juce::File file = ThemeFile();
  // An oversized file is never read; a file that fails to read reaches ThemeFromName as an empty
  // string through value_or.
  if (file.getSize() > kMaxThemeFileBytes) return ui::kDefaultSurfaceTheme;
  return ThemeFromName(ReadPreferenceText(file).value_or(juce::String()));
}

void SetActiveTheme(SurfaceTheme theme) {
  // On a first call this still reads the file once to build the storage, and then overwrites that
  // value.
  ThemeStorage() = theme;
  // Not reported: the chosen theme holds for this run whatever the disk says.
  WritePreferenceText(ThemeFile(), ThemeName(theme));
}

}  // namespace visual_v2
}  // namespace vantorel::desktop
