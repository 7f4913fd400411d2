/*
 * Tests where preference files live and how they are read and written. PreferencesDirectory names
 * the folder, and ScopedPreferencesDirectoryOverride redirects it for its lifetime, restoring the
 * outer path when it ends. PreferenceFileOr picks a given file, or a named file in that folder.
 * ReadPreferenceText and WritePreferenceText return no value or false on a missing or blocked
 * place. The fixture points the folder into a temporary location for each test.
 */
#include "desktop/foundation/preferences_directory.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

// A fresh account: the preferences folder is a child of a temporary folder that does not exist
// yet. Every test here goes through it, never through the user's real folder.
class FreshPreferences : public ::testing::Test {
 protected:
  // folder_ is declared before override_, so the override receives an already built path.
  FreshPreferences()
      : root_(juce::File::createTempFile("vantorel-preferences-test")),
        folder_(root_.getChildFile(kPreferencesFolderName)),
        override_(folder_) {}
  // Deleting the whole root also removes any folder and files a test wrote.
  ~FreshPreferences() override { root_.deleteRecursively(); }

  juce::File root_;
  juce::File folder_;
  ScopedPreferencesDirectoryOverride override_;
};

TEST(PreferencesDirectory, IsTheVantorelChildOfTheUsersApplicationDataOnEveryCall) {
  // Only the path is computed; nothing is created or read.
  const juce::File expected =
      juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
          .getChildFile(kPreferencesFolderName);
  EXPECT_EQ(PreferencesDirectory(), expected);
  // Two calls compare equal, so nothing in the path changes between calls.
  EXPECT_EQ(PreferencesDirectory(), PreferencesDirectory());
}

TEST(PreferencesDirectory, AnOverrideHoldsForItsScopeAndNestedOnesRestoreTheOuter) {
  const juce::File real = PreferencesDirectory();
  const juce::File temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
  const juce::File outer = temp.getChildFile("vantorel-outer");
  const juce::File inner = temp.getChildFile("vantorel-inner");
  {
    ScopedPreferencesDirectoryOverride outerScope(outer);
    EXPECT_EQ(PreferencesDirectory(), outer);
    {
      ScopedPreferencesDirectoryOverride innerScope(inner);
      EXPECT_EQ(PreferencesDirectory(), inner);
    }
    EXPECT_EQ(PreferencesDirectory(), outer);
  }
  // Leaving the outer scope restores the real folder. Setting an override never created either
  // path.
  EXPECT_EQ(PreferencesDirectory(), real);
  EXPECT_FALSE(outer.exists());
  EXPECT_FALSE(inner.exists());
}

TEST_F(FreshPreferences, ReadersGetNothingAndTheFirstWriteCreatesTheFolder) {
  const char* const owners[] = {kSurfaceThemeFileName,        kMidiSettingsFileName,
                                kLayoutSizesFileName,         kElementLayoutFileName,
                                kPerformanceControlsFileName, kBrowserFolderFileName};
  for (const char* name : owners) {
    SCOPED_TRACE(name);
    // An empty file means the named file in the preferences folder, which does not exist yet, so
    // every read yields no value.
    EXPECT_FALSE(ReadPreferenceText(PreferenceFileOr(juce::File(), name)).has_value());
  }
  EXPECT_FALSE(folder_.exists()) << "no reader creates the folder";

  const juce::File theme = PreferenceFileOr(juce::File(), kSurfaceThemeFileName);
  EXPECT_EQ(theme, folder_.getChildFile(kSurfaceThemeFileName));
  // This first write creates the missing folder, and the root above it, on the way.
  ASSERT_TRUE(WritePreferenceText(theme, "graphite\nsecond line\n"));
  EXPECT_TRUE(folder_.isDirectory());
  EXPECT_EQ(ReadPreferenceText(theme), juce::String("graphite\nsecond line\n"));

  // A shorter text replaces the whole file: nothing of the longer one is left behind.
  ASSERT_TRUE(WritePreferenceText(theme, "silver"));
  EXPECT_EQ(ReadPreferenceText(theme), juce::String("silver"));
}

TEST_F(FreshPreferences, AnOwnerGivenAFileNeverTouchesThePreferencesFolder) {
  const juce::File given = root_.getChildFile("elsewhere").getChildFile("boxes.txt");
  // A non-empty given file wins over the preferences folder, and writing there leaves that folder
  // uncreated.
  const juce::File used = PreferenceFileOr(given, kPerformanceBoxesFileName);
  EXPECT_EQ(used, given);
  ASSERT_TRUE(WritePreferenceText(used, "box"));
  EXPECT_EQ(ReadPreferenceText(given), juce::String("box"));
  EXPECT_FALSE(folder_.exists());

  EXPECT_EQ(PreferenceFileOr(juce::File(), kPerformanceBoxesFileName),
            folder_.getChildFile(kPerformanceBoxesFileName));
}

TEST_F(FreshPreferences, UnreadableAndUnwritablePlacesFallBackQuietly) {
  // A folder where the file should be cannot be read as text.
  const juce::File blocked = folder_.getChildFile(kWovenWorkspaceFileName);
  ASSERT_TRUE(blocked.createDirectory().wasOk());
  EXPECT_FALSE(ReadPreferenceText(blocked).has_value());

  // A file where the folder should be cannot be written into.
  const juce::File notAFolder = root_.getChildFile("not-a-folder");
  ASSERT_TRUE(notAFolder.create().wasOk());
  const juce::File inside = notAFolder.getChildFile(kSourceWorkbenchFileName);
  // Writing beneath a plain file returns false. An empty file also makes the write return false.
  EXPECT_FALSE(WritePreferenceText(inside, "text"));
  EXPECT_FALSE(ReadPreferenceText(inside).has_value());
  EXPECT_FALSE(WritePreferenceText(juce::File(), "text"));
}

TEST(ElementLayoutItemsFile, SitsBesideTheLayoutFileNamedAfterItWithoutItsExtension) {
  struct Case {
    const char* layout;
    const char* items;
  };
  // The items name drops only the last extension and adds "-items.txt": "my.layout.txt" becomes
  // "my.layout-items.txt". A name with no extension, such as "plain", becomes "plain-items.txt".
  const Case cases[] = {
      {kElementLayoutFileName, "element-layout-v1-items.txt"},
      {kElementLayoutBeforeFmCompactFileName, "element-layout-before-fm-compact-items.txt"},
      {"my.layout.txt", "my.layout-items.txt"},
      {"plain", "plain-items.txt"},
  };
  const juce::File folder =
      juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("layouts");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(ElementLayoutItemsFile(folder.getChildFile(c.layout)), folder.getChildFile(c.items));
  }
}

}  // namespace
}  // namespace vantorel::desktop
