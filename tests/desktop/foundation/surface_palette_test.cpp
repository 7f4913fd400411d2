/*
 * Checks the surface themes: how a theme becomes a stored name and back again, how the stored
 * theme file is read and written in a temporary preferences folder, and which colours each theme
 * gives to the palette and to the widget colour table. A global environment makes the one-time
 * theme read happen against an empty folder before any test runs. The ThemeFile fixture gives each
 * file test a folder that does not exist yet, and afterwards puts the in-memory theme back and
 * deletes the folder. ReadStoredTheme reads the file afresh on every call, as a new start would,
 * while SetActiveTheme changes both the current theme and the file.
 */
#include "desktop/foundation/surface_palette.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

using visual_v2::ReadStoredTheme;
using visual_v2::SetActiveTheme;
using visual_v2::ThemeFromName;
using visual_v2::ThemeName;
using visual_v2::ThemeStorage;

// The current theme is read once per process, on first use. This sets it up from an empty
// temporary preferences folder before any test runs, so no test (here or in any other file of
// this program) ever reads the user's own theme file, and every run starts on graphite.
class ThemeFromEmptyPreferences : public ::testing::Environment {
 public:
  // Runs once, before the first test of the whole program, because gtest calls the SetUp of every
  // registered environment ahead of any test.
  void SetUp() override {
    // createTempFile only names a unique file in the temp directory and does not create it, so the
    // folder seen by the override does not exist and holds no theme file.
    const juce::File folder = juce::File::createTempFile("vantorel-theme-start");
    ScopedPreferencesDirectoryOverride override(folder);
    // The first call to ThemeStorage does the one-time read, so it has to happen while the
    // override is alive; the override ends with this scope, and the value read stays for the rest
    // of the process.
    ThemeStorage();
  }
};
// Registration happens during static initialisation and gtest takes ownership of the environment;
// the pointer is kept only so that this call runs.
[[maybe_unused]] ::testing::Environment* const kThemeEnvironment =
    ::testing::AddGlobalTestEnvironment(new ThemeFromEmptyPreferences);

// A fresh preferences folder that does not exist yet; the current theme is put back afterwards.
class ThemeFile : public ::testing::Test {
 protected:
  // Members are built in declaration order, and each path depends on the one before it: root_,
  // then its preferences child, then the theme file inside that. The override then redirects
  // preferences to folder_, and before_ copies the theme in force when the test starts.
  ThemeFile()
      : root_(juce::File::createTempFile("vantorel-theme-test")),
        folder_(root_.getChildFile(kPreferencesFolderName)),
        file_(folder_.getChildFile("surface-theme.txt")),
        override_(folder_),
        before_(ThemeStorage()) {}
  // Puts the captured theme back through the storage reference, so a test that calls
  // SetActiveTheme does not change what later tests start from, and then removes everything under
  // root_.
  ~ThemeFile() override {
    ThemeStorage() = before_;
    root_.deleteRecursively();
  }

  // createDirectory also succeeds when the folder is already there, so the loops can call this
  // once per case; replaceWithData overwrites the whole file, so no bytes carry over from an
  // earlier case.
  void WriteFile(const void* bytes, size_t size) {
    ASSERT_TRUE(folder_.createDirectory().wasOk());
    ASSERT_TRUE(file_.replaceWithData(bytes, size));
  }
  // Passes the size explicitly so that a string holding NUL bytes is written whole, not cut at its
  // first zero.
  void WriteFile(const std::string& text) { WriteFile(text.data(), text.size()); }

  juce::File root_;
  juce::File folder_;
  juce::File file_;
  ScopedPreferencesDirectoryOverride override_;
  SurfaceTheme before_;
};

TEST(ThemeName, NamesSilverAndObsidianAndCallsEverythingElseGraphite) {
  EXPECT_EQ(ThemeName(SurfaceTheme::Silver), "silver");
  EXPECT_EQ(ThemeName(SurfaceTheme::Graphite), "graphite");
  EXPECT_EQ(ThemeName(SurfaceTheme::Obsidian), "obsidian");
  // A value outside the enumerators still gets a name, the same one Graphite gets.
  EXPECT_EQ(ThemeName(static_cast<SurfaceTheme>(7)), "graphite");
}

// Only obsidian is ever read back as a theme of its own; silver, empty or blank text, and names
// with extra or inner characters all fall back to graphite, while surrounding spaces, tabs and
// line endings are trimmed and case is ignored.
TEST(ThemeFromName, AcceptsObsidianTrimmedInAnyCaseAndTurnsAllElseIntoGraphite) {
  struct Case {
    const char* text;
    SurfaceTheme theme;
  };
  const Case cases[] = {
      {"obsidian", SurfaceTheme::Obsidian},
      {" Obsidian \n", SurfaceTheme::Obsidian},
      {"OBSIDIAN\r\n", SurfaceTheme::Obsidian},
      {"\tobsidian", SurfaceTheme::Obsidian},
      {"graphite", SurfaceTheme::Graphite},
      {"silver", SurfaceTheme::Graphite},
      {"", SurfaceTheme::Graphite},
      {"   ", SurfaceTheme::Graphite},
      {"obsidian2", SurfaceTheme::Graphite},
      {"obsid ian", SurfaceTheme::Graphite},
      {"obsidian graphite", SurfaceTheme::Graphite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ThemeFromName(c.text), c.theme);
  }
}

// Reading with no file must not create the file or the folder as a side effect.
TEST_F(ThemeFile, MissingFileReadsAsGraphiteAndIsNotCreated) {
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Graphite);
  EXPECT_FALSE(file_.exists());
  EXPECT_FALSE(folder_.exists());
}

TEST_F(ThemeFile, ReadsWhatTheFileHolds) {
  struct Case {
    std::string bytes;
    SurfaceTheme theme;
  };
  // The garbled row splits its literal before "b" because a hex escape takes every hex digit after
  // it, so "\x00b" would be a single character; the explicit length of 6 keeps both NULs, which
  // the C-string constructor would cut at.
  const Case cases[] = {
      {"obsidian", SurfaceTheme::Obsidian},
      {" Obsidian \n", SurfaceTheme::Obsidian},
      {"graphite", SurfaceTheme::Graphite},
      {"", SurfaceTheme::Graphite},
      {"silver", SurfaceTheme::Graphite},
      {"sepia", SurfaceTheme::Graphite},
      // Garbled: binary bytes, stray high bytes, a name cut short.
      {std::string("\xff\xfe\x00o\x00"
                   "b",
                   6),
       SurfaceTheme::Graphite},
      {"\x80\x81obsidian\xc3", SurfaceTheme::Graphite},
      {"obsi", SurfaceTheme::Graphite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Each case overwrites the same file before reading, so every case is read on its own.
    WriteFile(c.bytes);
    EXPECT_EQ(ReadStoredTheme(), c.theme);
  }
}

// Silver is read as graphite, but the read does not rewrite the file to match.
TEST_F(ThemeFile, ReadingSilverLeavesTheFileAsItIs) {
  WriteFile("silver");
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Graphite);
  EXPECT_EQ(file_.loadFileAsString(), "silver");
}

// With N standing for kMaxThemeFileBytes, the first file is 8 + N bytes, more than the limit, so
// it reads as graphite even though it begins with a valid name. After the resize it is exactly N
// bytes, "obsidian" followed by N - 8 spaces, which trimming turns back into obsidian.
TEST_F(ThemeFile, OversizedFileReadsAsGraphiteEvenWhenItStartsWithAName) {
  std::string bytes = "obsidian";
  bytes.append(static_cast<size_t>(visual_v2::kMaxThemeFileBytes), ' ');
  WriteFile(bytes);
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Graphite);

  // At the limit it is still read.
  bytes.resize(static_cast<size_t>(visual_v2::kMaxThemeFileBytes));
  WriteFile(bytes);
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Obsidian);
}

// SetActiveTheme must change the in-memory theme and write the file in the same call.
TEST_F(ThemeFile, ChoosingObsidianWritesExactlyItsNameAndSurvivesARestart) {
  SetActiveTheme(SurfaceTheme::Obsidian);
  EXPECT_EQ(ThemeStorage(), SurfaceTheme::Obsidian);

  juce::MemoryBlock bytes;
  ASSERT_TRUE(file_.loadFileAsData(bytes));
  EXPECT_EQ(bytes.toString(), "obsidian");
  // Exactly 8 bytes, the length of "obsidian": no trailing newline or other padding is written.
  EXPECT_EQ(bytes.getSize(), 8u);

  // A new start reads the file afresh.
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Obsidian);

  SetActiveTheme(SurfaceTheme::Graphite);
  EXPECT_EQ(ThemeStorage(), SurfaceTheme::Graphite);
  EXPECT_EQ(file_.loadFileAsString(), "graphite");
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Graphite);
}

// Root is made as a folder and folder_ as a plain file, so the preferences folder cannot be
// created and the theme file cannot be written.
TEST_F(ThemeFile, AFailedWriteKeepsTheChosenThemeForThisRun) {
  // A plain file where the preferences folder should be: neither folder nor file can be made.
  ASSERT_TRUE(root_.createDirectory().wasOk());
  ASSERT_TRUE(folder_.replaceWithText("in the way"));
  SetActiveTheme(SurfaceTheme::Obsidian);
  // The write fails, but the chosen theme still holds in memory for this run.
  EXPECT_EQ(ThemeStorage(), SurfaceTheme::Obsidian);
  EXPECT_TRUE(folder_.existsAsFile());
  // A new start finds no readable theme file, so it gets graphite.
  EXPECT_EQ(ReadStoredTheme(), SurfaceTheme::Graphite);
}

// The category colours, the error colour and the role colours are checked once for every choosable
// theme.
TEST_F(ThemeFile, CategoryErrorAndRoleColoursFollowTheCurrentTheme) {
  for (SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    SetActiveTheme(theme);
    SCOPED_TRACE(ThemeName(theme));
    // Category 7 matches category 1, and both the category colour and the error colour stay the
    // same in every theme.
    EXPECT_EQ(visual::Colour(7), visual::Colour(1));
    EXPECT_EQ(visual::Colour(1).getARGB(), 0xff9c9af5u);
    EXPECT_EQ(visual::ErrorColour().getARGB(), 0xffffa69du);
    // The one-argument PaletteColour must agree with the two-argument form for the theme now in
    // force.
    EXPECT_EQ(PaletteColour(PaletteRole::Ink), PaletteColour(theme, PaletteRole::Ink));
  }
}

// ThemedInk maps a colour from one theme's ink onto the matching ink of the current theme and
// keeps the alpha byte: the 0x80 half ink keeps its 0x80 under Obsidian.
TEST_F(ThemeFile, ThemedInkMapsOntoTheCurrentTheme) {
  const juce::Colour halfInk(0x80eef2f4u);
  SetActiveTheme(SurfaceTheme::Obsidian);
  EXPECT_EQ(ThemedInk(halfInk).getARGB(), 0x80ecf0f2u);
  // The accent and an unrelated colour pass through unchanged in either theme.
  EXPECT_EQ(ThemedInk(juce::Colour(0xff2597ffu)).getARGB(), 0xff2597ffu);
  EXPECT_EQ(ThemedInk(juce::Colour(0xff171e23u)).getARGB(), 0xff0d1216u);
  SetActiveTheme(SurfaceTheme::Graphite);
  EXPECT_EQ(ThemedInk(halfInk).getARGB(), 0x80eef2f4u);
  EXPECT_EQ(ThemedInk(juce::Colour(0xff2597ffu)).getARGB(), 0xff2597ffu);
  EXPECT_EQ(ThemedInk(juce::Colour(0xff0d1216u)).getARGB(), 0xff171e23u);
  EXPECT_EQ(ThemedInk(juce::Colour(0xff123456u)).getARGB(), 0xff123456u);
}

// The table lists the 39 colour assignments in the order they must appear, and the same order must
// hold for every choosable theme; only the colours differ.
TEST(SurfaceColourAssignments, InstallsTheThirtyNineColoursInOrderOnEachSurface) {
  using R = PaletteRole;
  struct Case {
    int id;
    R role;
    int alpha;  // -1: the role's own (opaque); otherwise the accent at this alpha, or clear
  };
  // A second sentinel next to -1: the entry is fully clear, whatever its role colour would be.
  constexpr int kClear = -2;
  const Case cases[] = {
      {0x1005700, R::Window, -1},  {0x1000100, R::Surface, -1}, {0x1000101, R::Accent, -1},
      {0x1000102, R::Ink, -1},     {0x1000103, R::Window, -1},  {0x1000b00, R::Surface, -1},
      {0x1000c00, R::Line, -1},    {0x1000a00, R::Ink, -1},     {0x1000e00, R::MutedInk, -1},
      {0x1000700, R::Surface, -1}, {0x1000600, R::Ink, -1},     {0x1000900, R::Accent, 46},
      {0x1000800, R::Ink, -1},     {0x1001400, R::Ink, -1},     {0x1001500, R::Ink, kClear},
      {0x1001700, R::Ink, kClear}, {0x1001311, R::Ink, -1},     {0x1001310, R::Ink, -1},
      {0x1001300, R::Ink, -1},     {0x1000281, R::Ink, -1},     {0x1000200, R::Field, -1},
      {0x1000201, R::Ink, -1},     {0x1000205, R::Line, -1},    {0x1000206, R::Accent, -1},
      {0x1001800, R::Field, -1},   {0x1001810, R::Ink, -1},     {0x1001820, R::Line, -1},
      {0x1000202, R::Accent, 89},  {0x1000203, R::Ink, -1},     {0x1000204, R::Ink, -1},
      {0x1006501, R::Ink, -1},     {0x1006502, R::Accent, -1},  {0x1006503, R::MutedInk, -1},
      {0x1000400, R::Line, -1},    {0x1002800, R::Window, -1},  {0x1002820, R::Ink, -1},
      {0x1001b00, R::Surface, -1}, {0x1001c00, R::Ink, -1},     {0x1001c10, R::Line, -1},
  };
  for (SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    const auto assignments = SurfaceColourAssignments(theme);
    // The count is checked first, so the loop below cannot index past the end of the assignments.
    ASSERT_EQ(assignments.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      // The row is reported counting from one, so a failure points at the table row directly.
      SCOPED_TRACE(testing::Message() << "row " << i + 1 << " theme " << ThemeName(theme));
      EXPECT_EQ(assignments[i].colour_id, c.id);
      juce::Colour expected = PaletteColour(theme, c.role);
      if (c.alpha == kClear) expected = juce::Colour(0x00000000u);
      // withAlpha with a juce::uint8 replaces the alpha byte directly: 46 for the popup highlight
      // row and 89 for the 0x1000202 row.
      if (c.alpha >= 0) expected = expected.withAlpha(static_cast<juce::uint8>(c.alpha));
      EXPECT_EQ(assignments[i].colour.getARGB(), expected.getARGB());
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
