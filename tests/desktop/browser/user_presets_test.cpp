#include "desktop/browser/user_presets.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/host/preferences_directory.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kKind = "Layouts";

class UserPresetsTest : public ::testing::Test {
 protected:
  UserPresetsTest()
      : preferences_(juce::File::createTempFile("vantorel-user-presets")),
        override_(preferences_),
        files_(juce::File::createTempFile("vantorel-remembered")) {
    files_.createDirectory();
  }
  ~UserPresetsTest() override {
    preferences_.deleteRecursively();
    files_.deleteRecursively();
  }

  // An existing file in the test's own folder.
  juce::File Existing(const juce::String& name) const {
    const juce::File file = files_.getChildFile(name);
    file.replaceWithText("x");
    return file;
  }
  juce::File ListFile() const { return UserPresets::Folder(kKind).getChildFile("locations.xml"); }
  static juce::StringArray Names(const juce::Array<juce::File>& files) {
    juce::StringArray names;
    for (const auto& file : files) names.add(file.getFileName());
    return names;
  }

  juce::File preferences_;
  ScopedPreferencesDirectoryOverride override_;
  juce::File files_;
};

TEST_F(UserPresetsTest, TheKindsFolderLiesInThePresetsFolder) {
  EXPECT_EQ(UserPresets::Folder(kKind), preferences_.getChildFile("Presets").getChildFile(kKind));
  EXPECT_FALSE(UserPresets::Folder(kKind).exists());
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
}

TEST_F(UserPresetsTest, RememberPutsTheFileFirstOnceAndWritesTheList) {
  const juce::File a = Existing("a.vantorel-layout");
  const juce::File b = Existing("b.vantorel-layout");
  UserPresets::Remember(kKind, a);
  UserPresets::Remember(kKind, b);
  EXPECT_EQ(Names(UserPresets::Locations(kKind)),
            juce::StringArray({"b.vantorel-layout", "a.vantorel-layout"}));
  UserPresets::Remember(kKind, a);
  EXPECT_EQ(Names(UserPresets::Locations(kKind)),
            juce::StringArray({"a.vantorel-layout", "b.vantorel-layout"}));

  const auto root = juce::parseXML(ListFile());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getTagName(), "PresetLocations");
  ASSERT_EQ(root->getNumChildElements(), 2);
  EXPECT_EQ(root->getChildElement(0)->getTagName(), "File");
  EXPECT_EQ(root->getChildElement(0)->getStringAttribute("path"), a.getFullPathName());
  // Another kind keeps its own list.
  EXPECT_TRUE(UserPresets::Locations("Sounds").isEmpty());
}

TEST_F(UserPresetsTest, TheOldestEntryGoesWhenTheListIsFull) {
  for (int i = 0; i < UserPresets::kMaxRemembered; ++i)
    UserPresets::Remember(kKind, Existing("file" + juce::String(i)));
  auto files = UserPresets::Locations(kKind);
  ASSERT_EQ(files.size(), 128);
  EXPECT_EQ(files.getFirst().getFileName(), "file127");
  EXPECT_EQ(files.getLast().getFileName(), "file0");

  UserPresets::Remember(kKind, Existing("newest"));
  files = UserPresets::Locations(kKind);
  ASSERT_EQ(files.size(), 128);
  EXPECT_EQ(files.getFirst().getFileName(), "newest");
  EXPECT_EQ(files.getLast().getFileName(), "file1");
}

TEST_F(UserPresetsTest, AFileThatDoesNotExistYetIsRememberedButNotListed) {
  const juce::File later = files_.getChildFile("later.vantorel-layout");
  UserPresets::Remember(kKind, later);
  EXPECT_TRUE(ListFile().loadFileAsString().contains(later.getFullPathName()));
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
  later.replaceWithText("x");
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), juce::StringArray({"later.vantorel-layout"}));
}

TEST_F(UserPresetsTest, LocationsSkipWhatCannotBeARememberedFile) {
  const juce::File kept = Existing("kept");
  const juce::File caseTwin = Existing("KEPT");
  const juce::File second = Existing("second");
  juce::XmlElement root("AnyRoot");
  auto add = [&root](const char* tag, const juce::String& path) {
    root.createNewChildElement(tag)->setAttribute("path", path);
  };
  add("File", "relative/path");
  add("File", files_.getChildFile("missing").getFullPathName());
  add("File", files_.getFullPathName());  // a folder, not a file
  add("File", kept.getFullPathName());
  add("File", caseTwin.getFullPathName());
  add("Folder", files_.getChildFile("x").getFullPathName());
  add("File", second.getFullPathName());
  ListFile().getParentDirectory().createDirectory();
  ASSERT_TRUE(root.writeTo(ListFile()));
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), juce::StringArray({"kept", "second"}));
}

TEST_F(UserPresetsTest, AnOversizedOrDamagedListGivesNone) {
  const juce::File kept = Existing("kept");
  UserPresets::Remember(kKind, kept);
  ASSERT_EQ(UserPresets::Locations(kKind).size(), 1);

  // Padding the valid list with a long comment past 1 MiB makes it unreadable as a whole.
  const juce::String text = ListFile().loadFileAsString();
  ListFile().replaceWithText(text + "<!--" + juce::String::repeatedString("x", 1024 * 1024) +
                             "-->");
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());

  ListFile().replaceWithText("<PresetLocations><File path=");
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
}

TEST_F(UserPresetsTest, AListThatCannotBeWrittenIsReported) {
  // A plain file where the presets folder should be: no folder can be made there.
  preferences_.createDirectory();
  preferences_.getChildFile("Presets").replaceWithText("not a folder");
  try {
    UserPresets::Remember(kKind, Existing("a"));
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not update preset list");
  }
  EXPECT_EQ(preferences_.getChildFile("Presets").loadFileAsString(), "not a folder");
}

}  // namespace
}  // namespace vantorel::desktop
