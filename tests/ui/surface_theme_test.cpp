/*
 * Pins down the surface palette: each role's ARGB on the graphite and obsidian themes, silver
 * falling back to graphite, a six-colour category cycle and a fixed error colour. It also pins
 * down ThemedArgb, which recolours any known palette RGB to the same role on the chosen theme,
 * keeps the caller's alpha byte, and passes every other colour through unchanged.
 */
#include "ui/surface_theme.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vantorel::ui {
namespace {

TEST(SurfacePalette, GivesEachRoleItsColourOnBothDarkSurfaces) {
  struct Case {
    PaletteRole role;
    std::uint32_t graphite;
    std::uint32_t obsidian;
  };
  // Accent and BarFace are the same on both themes, while every other role has its own value per
  // theme.
  const Case cases[] = {
      {PaletteRole::Window, 0xff0c1114, 0xff05080a},
      {PaletteRole::Surface, 0xff171e23, 0xff0d1216},
      {PaletteRole::Field, 0xff11171b, 0xff090d10},
      {PaletteRole::Ink, 0xffeef2f4, 0xffecf0f2},
      {PaletteRole::Line, 0xff3a454d, 0xff313b42},
      {PaletteRole::MutedInk, 0xff929da5, 0xff89949c},
      {PaletteRole::Accent, 0xff2597ff, 0xff2597ff},
      {PaletteRole::BarFace, 0xffd2dce1, 0xffd2dce1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.role));
    EXPECT_EQ(PaletteArgb(SurfaceTheme::Graphite, c.role), c.graphite);
    EXPECT_EQ(PaletteArgb(SurfaceTheme::Obsidian, c.role), c.obsidian);
    // Silver is never current; anything handed it draws as on graphite.
    EXPECT_EQ(PaletteArgb(SurfaceTheme::Silver, c.role), c.graphite);
  }
}

TEST(SurfacePalette, CategoryColoursRepeatEverySixOnEverySurface) {
  const std::uint32_t expected[] = {0xffe9b46c, 0xff9c9af5, 0xff76c2b1,
                                    0xffd69aaa, 0xff90b9dc, 0xffe1b67b};
  // Iterates kChoosableSurfaceThemes so the category and error values are checked for each theme a
  // user can pick.
  for (SurfaceTheme theme : kChoosableSurfaceThemes) {
    for (unsigned index = 0; index < 14; ++index) {
      SCOPED_TRACE(index);
      // Indices past five wrap around: index 7 gives 7 % 6 = 1, the second entry, which the next
      // check also spells out as a literal.
      EXPECT_EQ(CategoryArgb(theme, index), expected[index % 6]);
    }
    EXPECT_EQ(CategoryArgb(theme, 7), 0xff9c9af5u);
    // The largest unsigned index still wraps without overflow: 4294967295 % 6 is 3, so the fourth
    // entry is expected.
    EXPECT_EQ(CategoryArgb(theme, 0xffffffffu), expected[0xffffffffu % 6]);
    EXPECT_EQ(ErrorArgb(theme), 0xffffa69du);
  }
}

TEST(ThemedArgb, CarriesEveryKnownSurfaceColourOverToTheRoleOnTheTargetSurface) {
  struct Case {
    std::uint32_t rgb;
    PaletteRole role;
  };
  // Several RGB values share each role, including each theme's own colour for it, so a colour
  // taken from either theme, or any other listed value, lands on the target theme's colour for
  // that role.
  const Case cases[] = {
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
  for (const auto& c : cases) {
    for (SurfaceTheme theme : kChoosableSurfaceThemes) {
      // Alpha is tried opaque, half and zero, so even a fully transparent colour is recognised and
      // remapped by its RGB alone.
      for (std::uint32_t alpha : {0xffu, 0x80u, 0x00u}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rgb << " alpha " << alpha << " theme "
                                        << static_cast<int>(theme));
        // The expected value keeps the input's top byte and takes the low 24 bits from the target
        // palette; for example, alpha 0x80 with Window on obsidian gives 0x8005080a.
        const std::uint32_t expected = (alpha << 24) | (PaletteArgb(theme, c.role) & 0x00ffffffu);
        EXPECT_EQ(ThemedArgb(theme, (alpha << 24) | c.rgb), expected);
      }
    }
  }
}

TEST(ThemedArgb, LeavesColoursOutsideThePaletteAlone) {
  // Black, white, the category and error colours, and neighbours of palette entries.
  const std::uint32_t untouched[] = {0xff000000, 0x00000000, 0xffffffff, 0xffe9b46c,
                                     0xffffa69d, 0xff2597fe, 0xff2598ff, 0x800c1115};
  for (std::uint32_t argb : untouched) {
    SCOPED_TRACE(testing::Message() << std::hex << argb);
    EXPECT_EQ(ThemedArgb(SurfaceTheme::Graphite, argb), argb);
    EXPECT_EQ(ThemedArgb(SurfaceTheme::Obsidian, argb), argb);
  }
}

// Remapping runs in both directions between the two inks and keeps the 0x80 alpha each time.
TEST(ThemedArgb, MapsHalfTransparentGraphiteInkOntoObsidianInk) {
  EXPECT_EQ(ThemedArgb(SurfaceTheme::Obsidian, 0x80eef2f4u), 0x80ecf0f2u);
  EXPECT_EQ(ThemedArgb(SurfaceTheme::Graphite, 0x80ecf0f2u), 0x80eef2f4u);
}

}  // namespace
}  // namespace vantorel::ui
