/*
 * Tests of the workspace preferences record. They cover parsing its one-line text form in every
 * version, with clamping and defaults; writing it back as a version 4 line; clamping layout sizes;
 * and saving and loading the file in a temporary preferences folder. Read wraps a string in a
 * stream for ReadWorkspacePreferences. Inode reads a file's inode number, so a test can tell a
 * file left in place from one replaced by a rename.
 */
#include "desktop/workspace/workspace_preferences.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>

#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

ino_t Inode(const juce::File& file) {
  struct stat info {};
  // A failed stat is recorded as a non-fatal failure, and the zero-initialised record then yields
  // inode 0.
  EXPECT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0);
  return info.st_ino;
}

WorkspacePreferences Read(const std::string& text) {
  std::istringstream in(text);
  return ReadWorkspacePreferences(in);
}

TEST(WorkspacePreferences, ReadsEveryVersionAndClampsWhatItReads) {
  struct Case {
    const char* text;
    bool loaded;
    std::uint64_t source;
    int section, panelWidth, panelHeight, rail, drawer, wave;
    bool isDefault;
  };
  // The first number is the version. Versions 1 to 4 load, while 0, 5, words or empty text do not
  // and leave the defaults rail 128, drawer 320 and wave 224. Older lines fill missing fields with
  // rail 184, drawer 320 and wave 360, as does a line cut short by a bad token ("2 1 1 oops").
  // Values are clamped: source 9 becomes 4, -2 and 3 become 0, width 100 becomes 340, drawer 5000
  // becomes 1000.
  const Case cases[] = {
      {"3 4 2 0 0 184 320", true, 4, 2, 0, 0, 184, 320, 360, true},
      {"2 3 1 480 700 200", true, 0, 1, 0, 0, 200, 320, 360, false},
      {"4 1 0 480 0 128 320 284", true, 1, 0, 480, 0, 128, 320, 284, false},
      {"4 1 0 0 0 128 320 284", true, 1, 0, 0, 0, 128, 320, 284, true},
      {"4 1 0 0 0 128 320 248", true, 1, 0, 0, 0, 128, 320, 248, true},
      {"4 1 0 0 0 128 320 224", true, 1, 0, 0, 0, 128, 320, 224, false},
      {"4 9 0 100 2000 50 50 50", true, 4, 0, 340, 1400, 128, 180, 160, false},
      {"4 -2 3 0 0 999 5000 999", true, 0, 3, 0, 0, 360, 1000, 360, false},
      {"1 2 5", true, 2, 5, 0, 0, 184, 320, 360, true},
      {"3 3 0 600 300 184", true, 0, 0, 600, 300, 184, 320, 360, false},
      {"2 1 1 oops", true, 1, 1, 0, 0, 184, 320, 360, true},
      {"0 1 1", false, 0, 0, 0, 0, 128, 320, 224, false},
      {"5 1 1 0 0 128 320 224", false, 0, 0, 0, 0, 128, 320, 224, false},
      {"four one", false, 0, 0, 0, 0, 128, 320, 224, false},
      {"", false, 0, 0, 0, 0, 128, 320, 224, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const WorkspacePreferences p = Read(c.text);
    EXPECT_EQ(p.loaded, c.loaded);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.section, c.section);
    EXPECT_EQ(p.panelWidth, c.panelWidth);
    EXPECT_EQ(p.panelHeight, c.panelHeight);
    EXPECT_EQ(p.rail, c.rail);
    EXPECT_EQ(p.drawer, c.drawer);
    EXPECT_EQ(p.wave, c.wave);
    EXPECT_EQ(p.isDefault, c.isDefault);
  }
}

// The line is version 4 followed by source, section, panelWidth, panelHeight, rail, drawer and
// wave, ending in a newline. Reading it back restores the same sizes.
TEST(WorkspacePreferences, WritesOneVersionFourLineThatReadsBack) {
  WorkspacePreferences p;
  p.source = 4;
  p.section = 3;
  p.panelWidth = 720;
  p.panelHeight = 500;
  p.rail = 200;
  p.drawer = 640;
  p.wave = 300;
  EXPECT_EQ(WorkspacePreferencesText(p), "4 4 3 720 500 200 640 300\n");
  const WorkspacePreferences back = Read(WorkspacePreferencesText(p));
  EXPECT_TRUE(back.loaded);
  EXPECT_EQ(back.Sizes(), p.Sizes());
  EXPECT_EQ(back.source, 4u);
  EXPECT_EQ(back.section, 3);
}

TEST(WorkspacePreferences, LayoutSizesAreBroughtIntoTheHandlesRanges) {
  struct Case {
    WorkspaceSizes in, out;
  };
  // A panel width of exactly 0 is kept, but any other value below 340 becomes 340, so -1 is not
  // treated as zero. The other fields are pinned to their ranges, for example the second field
  // goes from -5 to 0 and from 99999 to 1400.
  const Case cases[] = {
      {{0, 0, 224, 128, 320}, {0, 0, 224, 128, 320}},
      {{100, -5, 10, 10, 10}, {340, 0, 160, 128, 180}},
      {{99999, 99999, 9999, 9999, 2000000000}, {1400, 1400, 360, 360, 1000}},
      {{-1, 700, 300, 250, 640}, {340, 700, 300, 250, 640}},
  };
  for (const auto& c : cases) {
    const WorkspaceSizes out = ClampWorkspaceSizes(c.in);
    EXPECT_EQ(out, c.out) << c.in.panelWidth << " " << c.in.drawer;
  }
}

class WorkspacePreferencesFile : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so folder_ exists before created_ makes it a
  // directory and before the override points the preferences directory at it. The destructor
  // removes the folder after each test.
  WorkspacePreferencesFile()
      : folder_(juce::File::createTempFile("vantorel-workspace-prefs")),
        created_(folder_.createDirectory().wasOk()),
        preferences_(folder_) {}
  ~WorkspacePreferencesFile() override { folder_.deleteRecursively(); }

  juce::File File() const { return folder_.getChildFile(kWorkspacePreferencesFileName); }

  juce::File folder_;
  bool created_;
  ScopedPreferencesDirectoryOverride preferences_;
};

TEST_F(WorkspacePreferencesFile, SavesOnlyWhenTheLineChanged) {
  ASSERT_TRUE(created_);
  WorkspacePreferences p;
  p.rail = 200;
  // A default record with rail 200 is written as its version 4 line, with the other fields at
  // their defaults.
  ASSERT_TRUE(SaveWorkspacePreferences(File(), p));
  EXPECT_EQ(File().loadFileAsString(), "4 0 0 0 0 200 320 224\n");

  // A replacement renames a new file over the old one, so an untouched file keeps its inode.
  const auto written = Inode(File());
  ASSERT_TRUE(SaveWorkspacePreferences(File(), p));
  EXPECT_EQ(Inode(File()), written);

  // A damaged file is repaired by the next save, and a changed record replaces the line.
  ASSERT_TRUE(File().replaceWithText("4 0 0 garbage", false, false, "\n"));
  ASSERT_TRUE(SaveWorkspacePreferences(File(), p));
  EXPECT_EQ(File().loadFileAsString(), "4 0 0 0 0 200 320 224\n");
  p.drawer = 500;
  ASSERT_TRUE(SaveWorkspacePreferences(File(), p));
  // Loading the file again shows the changed drawer value took effect.
  EXPECT_EQ(LoadWorkspacePreferences(File()).drawer, 500);
  // The replacement leaves no temporary file behind.
  EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFiles), 1);
}

// blocker is a plain file, so no folder can be made under it. The save must return false instead
// of throwing.
TEST_F(WorkspacePreferencesFile, AFolderThatCannotBeMadeIsReportedNotThrown) {
  WorkspacePreferences p;
  const juce::File blocker = folder_.getChildFile("blocker");
  ASSERT_TRUE(blocker.replaceWithText("a file, not a folder"));
  EXPECT_FALSE(SaveWorkspacePreferences(blocker.getChildFile(kWorkspacePreferencesFileName), p));
}

TEST_F(WorkspacePreferencesFile, MissingFileGivesDefaults) {
  // A file that does not exist loads as not loaded, with the default sizes.
  const WorkspacePreferences p = LoadWorkspacePreferences(File());
  EXPECT_FALSE(p.loaded);
  EXPECT_EQ(p.Sizes(), WorkspaceSizes{});
}

}  // namespace
}  // namespace vantorel::desktop
