#pragma once

#include <array>
#include <cstdint>

// The editor's surfaces and their colours as plain ARGB values, so geometry and painters share
// one palette whether or not they draw with the framework.
namespace vantorel::ui {

// Silver is a light surface that exists as a value and a name only: the theme store never holds
// it, so no drawing needs colours of its own for it (its palette is graphite's).
enum class SurfaceTheme : std::uint8_t { Silver = 0, Graphite = 1, Obsidian = 2 };

inline constexpr SurfaceTheme kDefaultSurfaceTheme = SurfaceTheme::Graphite;

// The two surfaces a user can choose, in the order the theme menu offers them.
inline constexpr std::array<SurfaceTheme, 2> kChoosableSurfaceThemes = {SurfaceTheme::Graphite,
                                                                        SurfaceTheme::Obsidian};

// The palette roles: window background; background of buttons, combo boxes, menus and
// tooltips; background of text fields and message boxes, and the card behind a group of
// controls; text and pointer; outlines; secondary marks; focus, hover and selection; the pale
// metal face of a bar that shows a value (the rhythm editor's steps).
enum class PaletteRole : std::uint8_t {
  Window,
  Surface,
  Field,
  Ink,
  Line,
  MutedInk,
  Accent,
  BarFace
};

inline constexpr std::size_t kPaletteRoleCount = 8;

inline constexpr std::array<PaletteRole, kPaletteRoleCount> kPaletteRoles = {
    PaletteRole::Window, PaletteRole::Surface,  PaletteRole::Field,  PaletteRole::Ink,
    PaletteRole::Line,   PaletteRole::MutedInk, PaletteRole::Accent, PaletteRole::BarFace};

// The accent is the same on every surface.
inline constexpr std::uint32_t kAccentArgb = 0xff2597ff;

// The colour panels use for errors, on every surface.
inline constexpr std::uint32_t kErrorArgb = 0xffffa69d;

inline constexpr std::size_t kCategoryColourCount = 6;

// One opaque ARGB value per role.
using SurfacePalette = std::array<std::uint32_t, kPaletteRoleCount>;

// The palette of a surface; silver gets graphite's.
const SurfacePalette& PaletteFor(SurfaceTheme theme);

// The colour of one role on a surface.
std::uint32_t PaletteArgb(SurfaceTheme theme, PaletteRole role);

// The category colour of `index` modulo 6; both dark surfaces share one table. Callers use the
// index as a category number (for sound sources, the layer number).
std::uint32_t CategoryArgb(SurfaceTheme theme, unsigned index);

// The error colour of a surface.
std::uint32_t ErrorArgb(SurfaceTheme theme);

// The role whose colour a panel meant when it set this RGB (alpha ignored) for some surface, or
// false when the colour is not one of the palette colours the panels use.
bool PaletteRoleOfRgb(std::uint32_t argb, PaletteRole& role);

// A colour set for some surface carried over to `theme`: a known palette RGB becomes that role's
// colour on `theme` with the input's alpha; any other colour comes back unchanged.
std::uint32_t ThemedArgb(SurfaceTheme theme, std::uint32_t argb);

}  // namespace vantorel::ui
