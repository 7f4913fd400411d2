/*
 * Exercises UserPresets against a real temporary preferences folder: the per-kind list of
 * remembered preset locations, the preset files themselves, and the modal name prompt. Each test
 * gets a fresh preferences folder, installed through ScopedPreferencesDirectoryOverride, and a
 * separate scratch folder for the files it remembers. Both folders are deleted afterwards, so no
 * list or preset carries over from one test to the next. The list tests read and write
 * locations.xml in the kind's folder directly, both to check its format and to plant damaged
 * copies. The file tests save presets with Write and read them back with Read, or hand-write XML
 * to probe Read's refusals, while the prompt tests need a display and are skipped without one.
 */
#include "desktop/browser/user_presets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/ends_in_time.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/hostile_xml.h"
#include "desktop/synthetic_events.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kKind = "Layouts";

class UserPresetsTest : public ::testing::Test {
 protected:
  // createTempFile only picks an unused name and does not create the preferences folder, which is
  // why the first test can expect the kind's folder not to exist yet. override_ is built from
  // preferences_, which works only because preferences_ is declared before it.
  UserPresetsTest()
      : preferences_(juce::File::createTempFile("vantorel-user-presets")),
        override_(preferences_),
        files_(juce::File::createTempFile("vantorel-remembered")) {
    // The scratch folder must exist before Existing writes files into it; the preferences folder
    // is left for UserPresets to create on demand.
    files_.createDirectory();
  }
  // Both folders are removed recursively so that lists, presets and links made by one test never
  // reach another.
  ~UserPresetsTest() override {
    preferences_.deleteRecursively();
    files_.deleteRecursively();
  }

  // An existing file in the test's own folder.
  juce::File Existing(const juce::String& name) const {
    // The content is a placeholder; the tests only need the file to exist, because Locations lists
    // existing files only.
    const juce::File file = files_.getChildFile(name);
    file.replaceWithText("x");
    return file;
  }
  // The list lives beside the kind's presets, so every kind has its own locations.xml.
  juce::File ListFile() const { return UserPresets::Folder(kKind).getChildFile("locations.xml"); }
  // Compares by file name only, since the full paths contain the random temporary folder.
  static juce::StringArray Names(const juce::Array<juce::File>& files) {
    juce::StringArray names;
    for (const auto& file : files) names.add(file.getFileName());
    return names;
  }

  juce::File preferences_;
  ScopedPreferencesDirectoryOverride override_;
  juce::File files_;
};

// Asking for the folder must not create it, and a kind with no list reads as empty rather than
// failing.
TEST_F(UserPresetsTest, TheKindsFolderLiesInThePresetsFolder) {
  EXPECT_EQ(UserPresets::Folder(kKind), preferences_.getChildFile("Presets").getChildFile(kKind));
  EXPECT_FALSE(UserPresets::Folder(kKind).exists());
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
}

// Remember moves a file that is already listed to the front instead of adding it twice: b, a
// becomes a, b.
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

  // The list is checked on disk as well: root PresetLocations, one File element per entry, newest
  // first, each with the absolute path in its path attribute.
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
  // Fills the list to its limit with file0 first, so file127 ends up newest at the front.
  for (int i = 0; i < UserPresets::kMaxRemembered; ++i)
    UserPresets::Remember(kKind, Existing("file" + juce::String(i)));
  auto files = UserPresets::Locations(kKind);
  ASSERT_EQ(files.size(), 128);
  EXPECT_EQ(files.getFirst().getFileName(), "file127");
  EXPECT_EQ(files.getLast().getFileName(), "file0");

  // At 128 entries one more pushes out the oldest: file0 goes, file1 becomes last and newest
  // leads.
  UserPresets::Remember(kKind, Existing("newest"));
  files = UserPresets::Locations(kKind);
  ASSERT_EQ(files.size(), 128);
  EXPECT_EQ(files.getFirst().getFileName(), "newest");
  EXPECT_EQ(files.getLast().getFileName(), "file1");
}

// Remember stores the path even though the file is missing; Locations checks existence each time
// it reads, so the entry shows up once the file is created.
TEST_F(UserPresetsTest, AFileThatDoesNotExistYetIsRememberedButNotListed) {
  const juce::File later = files_.getChildFile("later.vantorel-layout");
  UserPresets::Remember(kKind, later);
  EXPECT_TRUE(ListFile().loadFileAsString().contains(later.getFullPathName()));
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
  later.replaceWithText("x");
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), juce::StringArray({"later.vantorel-layout"}));
}

// Planted by hand to show the filters Locations applies. A relative path, a missing file, a folder
// and a non-File element are skipped. KEPT names a distinct existing file but is still dropped
// after kept, so duplicates are matched without regard to case. The root element's name is not
// checked.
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
  // The kind's folder does not exist yet because nothing was remembered, and writeTo would fail
  // without it.
  ListFile().getParentDirectory().createDirectory();
  ASSERT_TRUE(root.writeTo(ListFile()));
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), juce::StringArray({"kept", "second"}));
}

// Each damaged form of the list makes Locations give an empty list instead of throwing or
// returning the entries read so far.
TEST_F(UserPresetsTest, AnOversizedOrDamagedListGivesNone) {
  const juce::File kept = Existing("kept");
  UserPresets::Remember(kKind, kept);
  ASSERT_EQ(UserPresets::Locations(kKind).size(), 1);

  // Padding the valid list with a long comment past 1 MiB makes it unreadable as a whole.
  const juce::String text = ListFile().loadFileAsString();
  ListFile().replaceWithText(text + "<!--" + juce::String::repeatedString("x", 1024 * 1024) +
                             "-->");
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());

  // A list cut off inside an attribute is refused as a whole.
  ListFile().replaceWithText("<PresetLocations><File path=");
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());

  // A list that is a link to an endless device gives none, without reading on forever.
  ListFile().deleteFile();
  // Needs a system with /dev/zero. The size limit must be enforced while reading, since a device
  // reports no useful size.
  ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(ListFile(), true));
  EXPECT_TRUE(UserPresets::Locations(kKind).isEmpty());
}

// A list another program damaged gives none, in time: the framework's parser would loop for ever
// on the first, read past the end of the second and read the third as a list of one file.
TEST_F(UserPresetsTest, ADamagedListGivesNoneInTime) {
  // Each case below is written byte for byte, so the raw std::string is used rather than
  // juce::String, which would re-encode it.
  const std::string kept = Existing("kept").getFullPathName().toStdString();
  const std::string list = "<PresetLocations><File path=\"" + kept + "\"/></PresetLocations>";
  const std::string cases[] = {
      "<PresetLocations><?\?>x",
      list + "\xf4",
      "<PresetLocations><x><y>< </y><File path=\"" + kept +
          "\"/><File path=\"&a-b;\"/></PresetLocations>",
      test::kByteOrderMarkInAName,
      // The whole list is refused, not read up to the damage.
      "<PresetLocations><File path=\"" + kept + "\"/>" + test::kByteOrderMarkInAName +
          "</PresetLocations>",
  };
  // Created once here, because replaceWithData does not create missing parent folders.
  ListFile().getParentDirectory().createDirectory();
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(ListFile().replaceWithData(bytes.data(), bytes.size()));
    // EndsInTime fails the case if Locations does not return within its limit, which catches a
    // parser that never stops.
    EXPECT_TRUE(test::EndsInTime([] { return UserPresets::Locations(kKind).isEmpty(); }));
  }
  // Restoring the intact list afterwards shows that the refusals came from the damage and not from
  // a broken setup.
  ASSERT_TRUE(ListFile().replaceWithData(list.data(), list.size()));
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), juce::StringArray({"kept"}));
}

// Whatever a path holds, the list reads back as it was written, so no remembered file is lost;
// a path holding a character XML cannot hold is left out, as the list would no longer read.
TEST_F(UserPresetsTest, TheListReadsBackWhateverItsPathsHold) {
  // A name holding a character XML cannot hold; the test expects it to be left out of the list
  // entirely.
  const juce::File unwritable =
      Existing(juce::String::fromUTF8("control\x01"
                                      "character"));
  const juce::String names[] = {
      "plain",
      "quotes \" and ' and <markup> & more",
      "tab\tnew line\ncarriage return\r",
      juce::String::fromUTF8("\xc3\xa9t\xc3\xa9 \xe2\x99\xaf \xf0\x9f\x8e\xb9"),
      "  blanks around  ",
  };
  juce::StringArray expected;
  // Each name probes XML escaping of the path attribute: quotes, markup, whitespace including line
  // breaks, multi-byte UTF-8, and blanks at the ends, which must not be trimmed.
  for (const juce::String& name : names) {
    UserPresets::Remember(kKind, Existing(name));
    // Every Remember puts its file first, so the expected order is the reverse of the loop's
    // order.
    expected.insert(0, name);
  }
  // Remembered last, after the valid names, to show that it neither appears in the list nor
  // damages the entries already written.
  UserPresets::Remember(kKind, unwritable);
  EXPECT_EQ(Names(UserPresets::Locations(kKind)), expected);
  // The path is absent from the file itself, not just filtered on reading.
  EXPECT_FALSE(ListFile().loadFileAsString().contains("control"));
}

TEST_F(UserPresetsTest, AListThatCannotBeWrittenIsReported) {
  // A plain file where the presets folder should be: no folder can be made there.
  preferences_.createDirectory();
  // A plain file named Presets blocks creating the kind's folder beneath it.
  preferences_.getChildFile("Presets").replaceWithText("not a folder");
  try {
    UserPresets::Remember(kKind, Existing("a"));
    // Reached only if Remember returns normally. A thrown exception that is not a runtime_error
    // escapes the test and fails it as well.
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not update preset list");
  }
  // The failed write must leave the blocking file's content untouched.
  EXPECT_EQ(preferences_.getChildFile("Presets").loadFileAsString(), "not a folder");
}

// ---- preset files --------------------------------------------------------------------------

constexpr const char* kChords = "Chords";

// The message a call raised, or nothing when it returned.
template <typename Call>
std::optional<std::string> ErrorOf(Call&& call) {
  // Only runtime_error is caught; any other exception propagates. The optional lets tests compare
  // the result with a message string or with std::nullopt.
  try {
    call();
  } catch (const std::runtime_error& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

class PresetFilesTest : public UserPresetsTest {
 protected:
  // Every test in this fixture uses the Chords kind only.
  juce::File Folder() const { return UserPresets::Folder(kChords); }
  // A preset file of the chord folder with the given XML text.
  juce::File Handmade(const juce::String& name, const juce::String& xml) const {
    // Created first, since hand-made files may be written before any Write has made the folder.
    Folder().createDirectory();
    const juce::File file = Folder().getChildFile(name);
    file.replaceWithText(xml);
    return file;
  }
};

TEST_F(PresetFilesTest, WritingTrimsTheNameAndNeverOverwrites) {
  // The surrounding blanks are trimmed from the file name.
  const juce::File first = UserPresets::Write(kChords, "  Night pads  ", "C3 E3 G3");
  EXPECT_EQ(first, Folder().getChildFile("Night pads.vantorel-preset"));
  const juce::File second = UserPresets::Write(kChords, "Night pads", "D3 F3 A3");
  // Saving under a taken name never overwrites it: the name gets " (2)" and the first file keeps
  // its data.
  EXPECT_EQ(second, Folder().getChildFile("Night pads (2).vantorel-preset"));
  EXPECT_EQ(UserPresets::Read(first, kChords), "C3 E3 G3");
  EXPECT_EQ(UserPresets::Read(second, kChords), "D3 F3 A3");

  const auto root = juce::parseXML(first);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getTagName(), "VantorelPreset");
  // The attributes must appear in the order version, then kind.
  EXPECT_EQ(root->getAttributeName(0), "version");
  EXPECT_EQ(root->getAttributeName(1), "kind");
  EXPECT_EQ(root->getIntAttribute("version"), 1);
  EXPECT_EQ(root->getStringAttribute("kind"), kChords);
  // The data is stored as Base64 text in the element body, not as the raw notes.
  EXPECT_EQ(root->getAllSubText(), "QzMgRTMgRzM=");
  EXPECT_TRUE(first.loadFileAsString().startsWith("<?xml"));
}

// Write strips characters that cannot appear in a file name, including path separators, so a name
// can never leave the kind's folder. A name left empty after stripping and trimming is refused.
TEST_F(PresetFilesTest, NamesBecomeOneLegalFileInsideTheKindsFolder) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: refused with the name message
  };
  const Case cases[] = {
      {"", nullptr},
      {"    ", nullptr},
      {"\\\"/:*?<>|", nullptr},
      {"\n\t\r", nullptr},
      {"../../escape", "....escape.vantorel-preset"},
      {"/etc/passwd", "etcpasswd.vantorel-preset"},
      {"line\nbreak", "linebreak.vantorel-preset"},
      {"Pad: minor #2", "Pad minor 2.vantorel-preset"},
      {"Akkord \xc3\xa4", "Akkord \xc3\xa4.vantorel-preset"},
  };
  // Four cases are refused and five are written, each under a distinct file name, which the count
  // after the loop relies on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const juce::String name = juce::String::fromUTF8(c.name);
    if (c.file == nullptr) {
      // Empty names and oversized data share this one message.
      EXPECT_EQ(ErrorOf([&] { UserPresets::Write(kChords, name, "x"); }),
                "Enter a preset name; preset data must be under 1 MB");
      continue;
    }
    const juce::File written = UserPresets::Write(kChords, name, "x");
    EXPECT_EQ(written.getParentDirectory(), Folder());
    EXPECT_EQ(written.getFileName(), juce::String::fromUTF8(c.file));
  }
  // Refused names leave nothing behind.
  EXPECT_EQ(UserPresets::List(kChords).size(), 5);
}

TEST_F(PresetFilesTest, ALongNameIsCutToEightyCharacters) {
  // 100 characters long; only the first 80 become the file name.
  const juce::String name = juce::String::repeatedString("abcdefghij", 10);
  const juce::File file = UserPresets::Write(kChords, name, "x");
  EXPECT_EQ(file.getFileNameWithoutExtension(), name.substring(0, 80));
}

TEST_F(PresetFilesTest, DataUpToOneMebibyteIsSaved) {
  // Exactly 1,048,576 bytes is allowed; one more byte is refused.
  const std::string limit(1024 * 1024, 'a');
  const juce::File file = UserPresets::Write(kChords, "big", juce::String(limit));
  EXPECT_EQ(UserPresets::Read(file, kChords).length(), 1024 * 1024);
  EXPECT_EQ(ErrorOf([&] { UserPresets::Write(kChords, "bigger", juce::String(limit + "a")); }),
            "Enter a preset name; preset data must be under 1 MB");
  // Multi-byte characters count by their UTF-8 bytes: 524,289 two-byte characters are too many.
  const juce::String umlauts =
      juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa4"), 512 * 1024 + 1);
  EXPECT_EQ(ErrorOf([&] { UserPresets::Write(kChords, "umlauts", umlauts); }),
            "Enter a preset name; preset data must be under 1 MB");
  // Only "big" was saved, so the refused writes left no file behind.
  EXPECT_EQ(UserPresets::List(kChords).size(), 1);
}

TEST_F(PresetFilesTest, ReadGivesBackExactlyWhatWasWritten) {
  // Read must return the text unchanged, including line endings, markup, control characters and
  // the empty string, because the Base64 body carries any bytes. This differs from the location
  // list, which drops control characters.
  const juce::String texts[] = {
      "C3 E3 G3\nD3 F3 A3\r\n\tlast line\n",
      juce::String::fromUTF8("Moll \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x99\xaf \xf0\x9f\x8e\xb9"),
      "<Chords><Pad note=\"60\"/></Chords>",
      "control \x01\x06\x1f\x7f characters",
      "",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(UserPresets::Read(UserPresets::Write(kChords, "p", text), kChords), text);
  }
}

TEST_F(PresetFilesTest, ReadRefusesOtherSectionsAndFormats) {
  // The kind is compared case-sensitively: "chords" is refused for a Chords preset.
  const juce::File chords = UserPresets::Write(kChords, "mine", "C3");
  EXPECT_EQ(ErrorOf([&] { UserPresets::Read(chords, "Expressions"); }),
            "This preset belongs to a different section or has an unsupported format");
  EXPECT_EQ(ErrorOf([&] { UserPresets::Read(chords, "chords"); }),
            "This preset belongs to a different section or has an unsupported format");

  struct Case {
    const char* xml;
    const char* message;
  };
  // A missing or unsupported version, or a wrong root element, gives the format message. A body
  // that is not valid Base64 gives "Invalid preset data". The root name itself is matched without
  // regard to case.
  const Case cases[] = {
      {"<VantorelPreset kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"<VantorelPreset version=\"2\" kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"<OtherPreset version=\"1\" kind=\"Chords\">QzM=</OtherPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"not xml at all", "This preset belongs to a different section or has an unsupported format"},
      {"<VantorelPreset version=\"1\" kind=\"Chords\">QzM</VantorelPreset>", "Invalid preset data"},
      {"<VantorelPreset version=\"1\" kind=\"Chords\">Q=M=</VantorelPreset>",
       "Invalid preset data"},
      {"<VantorelPreset version=\"1\" kind=\"Chords\">QzM*</VantorelPreset>",
       "Invalid preset data"},
      {"<vantorelpreset version=\"1\" kind=\"Chords\">QzM=</vantorelpreset>", nullptr},
      // The version is one whole number: any text that denotes exactly 1 is version 1, any
      // other text is refused, never read as its leading digits.
      {"<VantorelPreset version=\"+1\" kind=\"Chords\">QzM=</VantorelPreset>", nullptr},
      {"<VantorelPreset version=\"1e0\" kind=\"Chords\">QzM=</VantorelPreset>", nullptr},
      {"<VantorelPreset version=\" 1.0 \" kind=\"Chords\">QzM=</VantorelPreset>", nullptr},
      {"<VantorelPreset version=\"1.9\" kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"<VantorelPreset version=\"1x\" kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"<VantorelPreset version=\"4294967297\" kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
      {"<VantorelPreset version=\"1e99999999999\" kind=\"Chords\">QzM=</VantorelPreset>",
       "This preset belongs to a different section or has an unsupported format"},
  };
  // Each case overwrites the same file, so the cases do not interfere with one another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const juce::File file = Handmade("case.vantorel-preset", c.xml);
    const auto error = ErrorOf([&] { UserPresets::Read(file, kChords); });
    if (c.message == nullptr) {
      EXPECT_EQ(error, std::nullopt);
      // Accepted cases must also decode the body, which is the Base64 of "C3" that Write produces
      // for the same data.
      EXPECT_EQ(UserPresets::Read(file, kChords), "C3");
    } else {
      EXPECT_EQ(error, c.message);
    }
  }
}

TEST_F(PresetFilesTest, ReadRefusesMissingOversizedAndOverlongFiles) {
  EXPECT_EQ(
      ErrorOf([&] { UserPresets::Read(Folder().getChildFile("none.vantorel-preset"), kChords); }),
      "Preset is missing or too large");
  // A folder with the preset extension is not a regular file and is refused like a missing one.
  Folder().getChildFile("dir.vantorel-preset").createDirectory();
  EXPECT_EQ(
      ErrorOf([&] { UserPresets::Read(Folder().getChildFile("dir.vantorel-preset"), kChords); }),
      "Preset is missing or too large");

  // Data decoding to one byte past 1 MiB, in a file still under 2 MiB.
  const juce::MemoryBlock bytes(1024 * 1024 + 3, true);
  // 1,048,579 bytes encode to 4 × 349,527 = 1,398,108 characters, well under the 2 MiB file limit,
  // so this case reaches the decoded-size check.
  const juce::String encoded = juce::Base64::toBase64(bytes.getData(), bytes.getSize());
  const juce::File overlong =
      Handmade("overlong.vantorel-preset",
               "<VantorelPreset version=\"1\" kind=\"Chords\">" + encoded + "</VantorelPreset>");
  ASSERT_LT(overlong.getSize(), 2 * 1024 * 1024);
  EXPECT_EQ(ErrorOf([&] { UserPresets::Read(overlong, kChords); }), "Invalid preset data");

  // The data is valid, but the comment pushes the file past 2 MiB, so Read refuses it on size
  // before parsing.
  const juce::File oversized =
      Handmade("oversized.vantorel-preset",
               "<VantorelPreset version=\"1\" kind=\"Chords\">QzM=<!--" +
                   juce::String::repeatedString("x", 2 * 1024 * 1024) + "--></VantorelPreset>");
  EXPECT_EQ(ErrorOf([&] { UserPresets::Read(oversized, kChords); }),
            "Preset is missing or too large");

  // A link to a device that never ends is not a regular file: refused before any reading.
  const juce::File endless = Folder().getChildFile("endless.vantorel-preset");
  // Needs /dev/zero. The link is refused because its target is not a regular file, so no read can
  // start.
  ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(endless, true));
  EXPECT_EQ(ErrorOf([&] { UserPresets::Read(endless, kChords); }),
            "Preset is missing or too large");
}

// Preset files another program damaged are refused with the preset's own messages, in time:
// the framework's parser would loop for ever on some, read past the end of others, and read the
// stray '<' followed by an unknown entity as a preset of "C3".
TEST_F(PresetFilesTest, ReadRefusesDamagedFilesInTime) {
  // Damage to the XML structure gives the wrong-section message; damage only inside the decoded
  // data gives "Invalid preset data".
  constexpr const char* kWrongSection =
      "This preset belongs to a different section or has an unsupported format";
  const std::string open = "<VantorelPreset version=\"1\" kind=\"Chords\">";
  const std::string whole = open + "QzM=</VantorelPreset>";
  // Wraps raw bytes as valid Base64 in an intact preset, so any refusal must come from the decoded
  // content.
  const auto data = [&open](const std::string& bytes) {
    return open + juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString() +
           "</VantorelPreset>";
  };
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"<a><?\?>x", kWrongSection},
      {open + "QzM=<?p?>x</VantorelPreset>", kWrongSection},
      {"<a>\xf4", kWrongSection},
      {whole + "\xf4", kWrongSection},
      {whole + "\n<!-- \xb3 -->", kWrongSection},
      {open + "<x><y>< </y>QzM=<z k=\"&a-b;\"/></VantorelPreset>", kWrongSection},
      {data("C3\xf4"), "Invalid preset data"},
      {data("C3 \xed\xa0\x80"), "Invalid preset data"},
      {data(std::string("C3\0E3", 5)), "Invalid preset data"},
      {test::kByteOrderMarkInAName, kWrongSection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const juce::File file = Folder().getChildFile("damaged.vantorel-preset");
    Folder().createDirectory();
    ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
    // The check copies the file and the message, so it does not depend on the loop's case while
    // EndsInTime runs it.
    EXPECT_TRUE(test::EndsInTime([file, message = std::string(c.message)] {
      return ErrorOf([&] { UserPresets::Read(file, kChords); }) == message;
    }));
  }
  // A byte order mark before an intact file is no damage.
  const std::string marked = "\xef\xbb\xbf" + whole;
  const juce::File file = Folder().getChildFile("marked.vantorel-preset");
  ASSERT_TRUE(file.replaceWithData(marked.data(), marked.size()));
  // A leading byte order mark is skipped before parsing, and the intact preset behind it reads
  // normally.
  EXPECT_EQ(UserPresets::Read(file, kChords), "C3");
}

// List returns only the regular files with the preset extension directly in the kind's folder.
// Other kinds, other extensions and anything inside a nested folder are left out. Names are sorted
// without regard to case, so Alpha comes before beta.
TEST_F(PresetFilesTest, ListShowsOnlyThePresetFilesOfTheKindSorted) {
  EXPECT_TRUE(UserPresets::List(kChords).isEmpty());
  UserPresets::Write(kChords, "beta", "b");
  UserPresets::Write(kChords, "Alpha", "a");
  UserPresets::Write(kChords, "gamma", "c");
  UserPresets::Write("Progressions", "other kind", "p");
  Folder().getChildFile("notes.txt").replaceWithText("x");
  Folder().getChildFile("nested.vantorel-preset").createDirectory();
  Folder()
      .getChildFile("nested.vantorel-preset")
      .getChildFile("deep.vantorel-preset")
      .replaceWithText("x");
  juce::StringArray names;
  for (const auto& file : UserPresets::List(kChords)) names.add(file.getFileName());
  EXPECT_EQ(names, juce::StringArray(
                       {"Alpha.vantorel-preset", "beta.vantorel-preset", "gamma.vantorel-preset"}));
}

TEST_F(PresetFilesTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  preferences_.createDirectory();
  preferences_.getChildFile("Presets").replaceWithText("not a folder");
  // Failing to make the folder has its own message, separate from the list's update error.
  EXPECT_EQ(ErrorOf([&] { UserPresets::Write(kChords, "p", "x"); }),
            "Could not create preset folder");
  // The blocking file keeps its content, so Write wrote nothing into it.
  EXPECT_EQ(preferences_.getChildFile("Presets").loadFileAsString(), "not a folder");
}

// ---- the name prompt (a real window) ----------------------------------------------------------

class PresetPromptDisplay : public UserPresetsTest {
 protected:
  // Skipped when DISPLAY is unset, because the prompt opens a real window.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    vantorel::test::PrepareBareDisplay();
  }
  // Keeps JUCE's GUI initialised for the whole test, which the AlertWindow and message delivery
  // need.
  juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F(PresetPromptDisplay, SaveHandsTheNameOnAndCancelDoesNothing) {
  juce::Component parent;
  std::vector<juce::String> names;
  const auto onName = [&names](const juce::String& name) { names.push_back(name); };

  juce::AlertWindow* prompt = UserPresets::AskName(&parent, "SAVE CHORDS", "Night pads", onName);
  ASSERT_NE(prompt, nullptr);
  // The prompt's text field is named "name" and starts with the suggested name.
  EXPECT_EQ(prompt->getTextEditorContents("name"), "Night pads");
  // A result of 0 is cancel and 1 is save. The callback runs on the message loop, so pending
  // messages must be delivered before checking.
  prompt->exitModalState(0);
  synthetic::DeliverPendingMessages();
  EXPECT_TRUE(names.empty());

  prompt = UserPresets::AskName(&parent, "SAVE CHORDS", "Night pads", onName);
  // The callback receives the field's text at the moment of saving, not the suggested name.
  prompt->getTextEditor("name")->setText("Dawn");
  prompt->exitModalState(1);
  synthetic::DeliverPendingMessages();
  EXPECT_EQ(names, std::vector<juce::String>({"Dawn"}));
}

TEST_F(PresetPromptDisplay, NothingIsCalledOnceTheParentHasGone) {
  auto parent = std::make_unique<juce::Component>();
  bool called = false;
  juce::AlertWindow* prompt = UserPresets::AskName(
      parent.get(), "SAVE", "x", [&called](const juce::String&) { called = true; });
  // The parent is destroyed before the prompt closes; saving must then call nothing rather than
  // reach a dead owner.
  parent.reset();
  prompt->exitModalState(1);
  synthetic::DeliverPendingMessages();
  EXPECT_FALSE(called);
}

TEST_F(PresetPromptDisplay, AFailedSaveIsShownAsAMessage) {
  juce::Component parent;
  // A runtime_error thrown by the callback is caught by the prompt and turned into a message
  // window.
  juce::AlertWindow* prompt = UserPresets::AskName(&parent, "SAVE", "x", [](const juce::String&) {
    throw std::runtime_error("Could not save preset");
  });
  prompt->exitModalState(1);
  synthetic::DeliverPendingMessages();
  juce::AlertWindow* shown = nullptr;
  // Finds the message window among the top-level windows by its title.
  for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
    if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
      if (alert->getName() == "Preset could not be saved") shown = alert;
  ASSERT_NE(shown, nullptr);
  // Closed so no window outlives the test's GUI initialiser.
  shown->exitModalState(1);
  synthetic::DeliverPendingMessages();
}

}  // namespace
}  // namespace vantorel::desktop
