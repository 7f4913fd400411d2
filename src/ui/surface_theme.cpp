/*
 * Holds the two dark palettes, the category colours and a sorted table that maps an RGB a panel
 * set back to the palette role it meant. PaletteFor returns the obsidian palette only for
 * Obsidian, so Silver and Graphite share graphite's, and PaletteArgb indexes it by role.
 * ThemedArgb joins the parts: PaletteRoleOfRgb binary-searches the sorted table, and a hit is
 * replaced by the role's colour on the target surface while its alpha is kept.
 */
#include "ui/surface_theme.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vantorel::ui {
namespace {

// Indexed by PaletteRole.
constexpr SurfacePalette kGraphitePalette = {0xff0c1114, 0xff171e23, 0xff11171b,  0xffeef2f4,
                                             0xff3a454d, 0xff929da5, kAccentArgb, 0xffd2dce1};
// In PaletteRole order like graphite's; each RGB of both palettes also appears in the ink table
// under the same role, so ThemedArgb converts these colours between the two surfaces in either
// direction.
constexpr SurfacePalette kObsidianPalette = {0xff05080a, 0xff0d1216, 0xff090d10,  0xffecf0f2,
                                             0xff313b42, 0xff89949c, kAccentArgb, 0xffd2dce1};

// Shared by every surface; CategoryArgb wraps the index, so index 7 gives the second entry.
constexpr std::array<std::uint32_t, kCategoryColourCount> kGraphite = {
    0xffe9b46c, 0xff9c9af5, 0xff76c2b1, 0xffd69aaa, 0xff90b9dc, 0xffe1b67b};

struct InkSource {
  std::uint32_t rgb;
  PaletteRole role;
};

// Colours panels set for one surface or another (including retired light and darker variants),
// with the role each stands for.
constexpr InkSource kInkSourceTable[] = {
    {0x05080a, PaletteRole::Window},   {0x0c1114, PaletteRole::Window},
    {0x191a1d, PaletteRole::Window},   {0x1e2024, PaletteRole::Window},
    {0xe8ebed, PaletteRole::Window},   {0x0d1216, PaletteRole::Surface},
    {0x171e23, PaletteRole::Surface},  {0xfcfcfb, PaletteRole::Surface},
    {0x090d10, PaletteRole::Field},    {0x11171b, PaletteRole::Field},
    {0x23252a, PaletteRole::Field},    {0x2d3035, PaletteRole::Field},
    {0xf5f6f6, PaletteRole::Field},    {0x0755a7, PaletteRole::Ink},
    {0x14191d, PaletteRole::Ink},      {0x20ded8, PaletteRole::Ink},
    {0x263f57, PaletteRole::Ink},      {0x2f9bff, PaletteRole::Ink},
    {0x35c9ff, PaletteRole::Ink},      {0x8ed5ff, PaletteRole::Ink},
    {0xa071ff, PaletteRole::Ink},      {0xd9dde1, PaletteRole::Ink},
    {0xecf0f2, PaletteRole::Ink},      {0xeeede8, PaletteRole::Ink},
    {0xeef2f4, PaletteRole::Ink},      {0xf4b44c, PaletteRole::Ink},
    {0x313b42, PaletteRole::Line},     {0x3a454d, PaletteRole::Line},
    {0x41454e, PaletteRole::Line},     {0xaeb5ba, PaletteRole::Line},
    {0x58626a, PaletteRole::MutedInk}, {0x858a94, PaletteRole::MutedInk},
    {0x89949c, PaletteRole::MutedInk}, {0x929da5, PaletteRole::MutedInk},
    {0xaaaeb7, PaletteRole::MutedInk}, {0x2597ff, PaletteRole::Accent},
    {0xaebac1, PaletteRole::BarFace},  {0xd2dce1, PaletteRole::BarFace},
};

// The same, sorted by RGB for the binary search.
constexpr auto kInkSources = [] {
  // Copied and sorted at compile time, so lookups need no runtime setup; the lower_bound in
  // PaletteRoleOfRgb depends on this order.
  std::array<InkSource, std::size(kInkSourceTable)> sources{};
  std::copy(std::begin(kInkSourceTable), std::end(kInkSourceTable), sources.begin());
  std::sort(sources.begin(), sources.end(),
            [](const InkSource& a, const InkSource& b) { return a.rgb < b.rgb; });
  return sources;
}();

}  // namespace

const SurfacePalette& PaletteFor(SurfaceTheme theme) {
  return theme == SurfaceTheme::Obsidian ? kObsidianPalette : kGraphitePalette;
}

std::uint32_t PaletteArgb(SurfaceTheme theme, PaletteRole role) {
  return PaletteFor(theme)[static_cast<std::size_t>(role)];
}

std::uint32_t CategoryArgb(SurfaceTheme /*theme*/, unsigned index) {
  return kGraphite[index % kCategoryColourCount];
}

std::uint32_t ErrorArgb(SurfaceTheme /*theme*/) {
  return kErrorArgb;
}

bool PaletteRoleOfRgb(std::uint32_t argb, PaletteRole& role) {
  const std::uint32_t rgb = argb & 0x00ffffffu;
  // lower_bound returns the first entry not below rgb; the exact match is still checked because a
  // miss lands on the next larger entry or the end.
  const auto* found = std::lower_bound(
      kInkSources.begin(), kInkSources.end(), rgb,
      [](const InkSource& source, std::uint32_t value) { return source.rgb < value; });
  if (found == kInkSources.end() || found->rgb != rgb) return false;
  role = found->role;
  return true;
}

std::uint32_t ThemedArgb(SurfaceTheme theme, std::uint32_t argb) {
  PaletteRole role{};
  if (!PaletteRoleOfRgb(argb, role)) return argb;
  // ThemedArgb(Obsidian, 0x80171e23) finds graphite's Surface colour and returns 0x800d1216,
  // obsidian's Surface with the input's alpha 0x80.
  return (argb & 0xff000000u) | (PaletteArgb(theme, role) & 0x00ffffffu);
}

}  // namespace vantorel::ui
