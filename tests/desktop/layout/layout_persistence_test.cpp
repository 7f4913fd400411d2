/*
 * Checks how element-layout adjustments and items are read, encoded and saved. Single lines go
 * through LayoutPersistence::ReadAdjustments, whose clamping must agree with StorableAdjustment so
 * that anything stored reads back unchanged. Encode turns a LayoutDocument and the adjustments
 * into a LayoutPersistenceSnapshot holding both texts, and snapshot equality must notice any
 * change to either. The fixture points the preferences directory at a fresh temporary path, so
 * Save, ReadAdjustmentsFile, ReadItemsFile and WriteBackup run on real files there, and the folder
 * is removed afterwards.
 */
#include "desktop/layout/layout_persistence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

// Feeds the text through a string stream, so every case reaches the same stream reader the
// adjustment file uses.
LayoutAdjustments ReadLines(const std::string& text) {
  std::istringstream in(text);
  return LayoutPersistence::ReadAdjustments(in);
}

// Arguments follow the field order x, y, w, h, sourceRelative, version. The defaults false and 0
// are what a line of only four numbers reads as, as the first case below shows.
LayoutAdjustment Adjustment(float x, float y, float w, float h, bool sourceRelative = false,
                            std::int32_t version = 0) {
  return {x, y, w, h, sourceRelative, version};
}

// Loads the raw bytes, so line endings are compared exactly as stored; the items file ends its
// lines with \r\n.
std::string Bytes(const juce::File& file) {
  juce::MemoryBlock block;
  file.loadFileAsData(block);
  return block.toString().toStdString();
}

// Each line is a key in quotes followed by numbers. Without sourceRelative, w and h stop at 10, so
// 25 becomes 10. With it, h may reach 20000 (50000 becomes 20000) and y runs from -20000 to 20000.
// x stays within -2..2, a zero size rises to 0.001, a negative version becomes 0 and text after
// the version is ignored. The line is dropped for a bad or missing number among the first four, a
// value beyond float such as 1e39, nan, inf, an unclosed quote or an empty line.
TEST(LayoutAdjustments, LinesReadWithStrictClamping) {
  struct Case {
    const char* line;
    bool kept;
    LayoutAdjustment expected;
  };
  // A flag that is not a number keeps the line with sourceRelative false, and an unreadable
  // version leaves it at 0. A trailing \r is ignored, so lines ending in \r\n read the same.
  const Case cases[] = {
      {R"("k" 0.5 0.25 1 1)", true, Adjustment(0.5f, 0.25f, 1, 1)},
      {R"("k" 0.5 0.25 1 1 1 3)", true, Adjustment(0.5f, 0.25f, 1, 1, true, 3)},
      {R"("k" 0 0 25 25 0 0)", true, Adjustment(0, 0, 10, 10)},
      {R"("k" 0 0 1 25 1 0)", true, Adjustment(0, 0, 1, 25, true)},
      {R"("k" 0 0 1 50000 1 0)", true, Adjustment(0, 0, 1, 20000, true)},
      {R"("k" 3 -30000 0 0 1 0)", true, Adjustment(2, -20000, 0.001f, 0.001f, true)},
      {R"("k" -3 30000 1 1 0 0)", true, Adjustment(-2, 20000, 1, 1)},
      {R"("k" 0 0 1 1 0 -4)", true, Adjustment(0, 0, 1, 1)},
      // Any flag other than 0 or 1 counts as set and ends the line.
      {R"("k" 0 0 1 1 7 5)", true, Adjustment(0, 0, 1, 1, true, 0)},
      {R"("k" 0 0 1 1 -1 5)", true, Adjustment(0, 0, 1, 1, true, 0)},
      {R"("k" 0 0 1 1 x 5)", true, Adjustment(0, 0, 1, 1)},
      {R"("k" 0 0 1 1 1 v)", true, Adjustment(0, 0, 1, 1, true, 0)},
      {"\"k\" 0 0 1 1 1 2\r", true, Adjustment(0, 0, 1, 1, true, 2)},
      {R"("k" 0 0 1 1 0 2 and more)", true, Adjustment(0, 0, 1, 1, false, 2)},
      {R"("k" 0 zero 1 1)", false, {}},
      {R"("k" 0 0 1)", false, {}},
      {R"("k" 1e39 0 1 1)", false, {}},
      {R"("k" 0 0 1 nan)", false, {}},
      {R"("k" 0 0 1 inf)", false, {}},
      {R"("unclosed 0 0 1 1)", false, {}},
      // Keys name elements; bytes that are not UTF-8 name none.
      {"\"\xff\" 0 0 1 1", false, {}},
      {"", false, {}},
  };
  // ASSERT_EQ stops the whole test at the first case of wrong size, so begin() is never taken on
  // an empty map, and a dropped line needs no further check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LayoutAdjustments read = ReadLines(c.line);
    ASSERT_EQ(read.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(read.begin()->first, "k");
    EXPECT_EQ(read.begin()->second, c.expected);
  }
}

// StorableAdjustment applies the reader's limits before a value is stored, and returns nullopt
// when any of the four numbers is not finite. A plain y stops at ±2 parent heights (5 becomes 2,
// -150 becomes -2), while a source-relative y keeps its pixels up to ±20000. h stops at 10 when
// plain and 20000 when source-relative, and x stops at ±2. A zero size becomes 0.001, and the
// version is held in 0..10000, with a negative one becoming 0.
TEST(LayoutAdjustments, StorableAdjustmentsStayWithinWhatALayoutFileAccepts) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    LayoutAdjustment given;
    std::optional<LayoutAdjustment> expected;
  };
  const Case cases[] = {
      {"in range stays as it is", Adjustment(-2, 2, 10, 0.001f, false, 10000),
       Adjustment(-2, 2, 10, 0.001f, false, 10000)},
      {"a plain vertical offset stops at two parent heights", Adjustment(0, 5, 1, 1),
       Adjustment(0, 2, 1, 1)},
      {"and upwards too", Adjustment(0, -150, 1, 1), Adjustment(0, -2, 1, 1)},
      {"a source-relative top keeps its pixels", Adjustment(0, 150, 1, 300, true, 2),
       Adjustment(0, 150, 1, 300, true, 2)},
      {"pixels stop at the reader's limit", Adjustment(0, -30000, 1, 50000, true),
       Adjustment(0, -20000, 1, 20000, true)},
      {"zero sizes become the smallest factor", Adjustment(0, 0, 0, 0),
       Adjustment(0, 0, 0.001f, 0.001f)},
      {"a plain height factor stops at ten", Adjustment(3, 0, 25, 25), Adjustment(2, 0, 10, 10)},
      {"versions stay between 0 and 10000", Adjustment(0, 0, 1, 1, true, 20000),
       Adjustment(0, 0, 1, 1, true, 10000)},
      {"a negative version is none", Adjustment(0, 0, 1, 1, false, -3), Adjustment(0, 0, 1, 1)},
      {"not a number", Adjustment(nan, 0, 1, 1), std::nullopt},
      {"infinite", Adjustment(0, 0, inf, 1), std::nullopt},
      {"infinite pixels", Adjustment(0, -inf, 1, 1, true), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing optionals makes a value where nullopt was expected, or the reverse, fail as well.
    EXPECT_EQ(StorableAdjustment(c.given), c.expected);
  }
}

// An unquoted key ends at the first blank. The second line reads the key "key" and then fails on
// "with" as a number, so only "bare" is kept.
TEST(LayoutAdjustments, BareKeysReadToTheFirstBlank) {
  const LayoutAdjustments read = ReadLines("bare 0 0 1 1\nkey with space 0 0 1 1\n");
  EXPECT_EQ(read.size(), 1u);
  EXPECT_EQ(read.count("bare"), 1u);
}

// Reading goes on past an unreadable line, and a later line for a key replaces the earlier one
// whole, including its flag and version.
TEST(LayoutAdjustments, TheLastLineOfAKeyWinsAndBadLinesAreSkipped) {
  const LayoutAdjustments read = ReadLines(
      "\"a\" 0.1 0 1 1\n"
      "garbage\n"
      "\"b\" 0 0 2 2\n"
      "\"a\" 0.2 0 1 1 1 4\n");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("a"), Adjustment(0.2f, 0, 1, 1, true, 4));
  EXPECT_EQ(read.at("b"), Adjustment(0, 0, 2, 2));
}

// Lines come out in key order, so "root/a" precedes "root/b" whatever order the map was built in.
// Each float is written with nine significant digits, enough to read back exactly, so 0.1f prints
// as 0.100000001. Every line carries all six fields, with the flag as 1 or 0. An empty document
// still encodes the items header, and no adjustments give an empty text.
TEST(LayoutAdjustments, EncodesOneLinePerKeyInKeyOrder) {
  const LayoutAdjustments adjustments = {
      {"root/b", Adjustment(0.05f, 0, 1, 1)},
      {"root/a", Adjustment(0.1f, 1e-7f, 0.5f, 120, true, 2)},
  };
  const LayoutPersistenceSnapshot snapshot =
      LayoutPersistence::Encode(LayoutDocument{}, adjustments);
  EXPECT_EQ(snapshot.adjustmentsText,
            "\"root/a\" 0.100000001 1.00000001e-07 0.5 120 1 2\n"
            "\"root/b\" 0.0500000007 0 1 1 0 0\n");
  EXPECT_EQ(snapshot.itemsText, "VANTOREL_LAYOUT_ITEMS 1 1\n");
  EXPECT_EQ(snapshot.adjustments, adjustments);
  EXPECT_EQ(LayoutPersistence::Encode(LayoutDocument{}, {}).adjustmentsText, "");
}

// Keys with quotes, a backslash, non-ASCII text and a line break must all read back equal, as must
// a very small value and pixel offsets near the limit. Five keys give exactly five line feeds, so
// the line break inside a key is written escaped, not raw.
TEST(LayoutAdjustments, WhatIsWrittenReadsBackTheSame) {
  const LayoutAdjustments adjustments = {
      {"root/a", Adjustment(0.1f, -0.3f, 0.001f, 10)},
      {"root/key \"quoted\" \\ slash", Adjustment(-2, 2, 3.14159274f, 0.5f)},
      {juce::String::fromUTF8("root/R\xc3\xa9sonance"), Adjustment(1.00000012f, 0, 1, 1)},
      {"root/line\nbreak", Adjustment(0, -19999.5f, 1, 19999.5f, true, 7)},
      {"root/tiny", Adjustment(1e-30f, 0, 1, 1)},
  };
  const LayoutPersistenceSnapshot snapshot =
      LayoutPersistence::Encode(LayoutDocument{}, adjustments);
  EXPECT_EQ(ReadLines(snapshot.adjustmentsText), adjustments);
  EXPECT_EQ(std::count(snapshot.adjustmentsText.begin(), snapshot.adjustmentsText.end(), '\n'), 5);
}

// Equality must take in the document and every adjustment field. Each case makes one change, as
// small as one float step, after which the encoded snapshot must differ from the first, and copy
// assignment must keep the result equal.
TEST(LayoutPersistenceSnapshot, AnyChangeOfTheDocumentOrAFieldMakesItDiffer) {
  LayoutDocument document;
  document.deleted["root/x"] = "X";
  const LayoutAdjustments base = {{"root/a", Adjustment(0.1f, 0.2f, 0.3f, 0.4f, false, 1)}};
  const LayoutPersistenceSnapshot first = LayoutPersistence::Encode(document, base);
  EXPECT_EQ(first, LayoutPersistence::Encode(document, base));

  // Steps a value up by one float toward 2.0. Every base value is below 2, so each change is the
  // smallest one the nine-digit text can still tell apart.
  const auto next = [](float v) { return std::nextafter(v, 2.0f); };
  struct Case {
    const char* what;
    std::function<void(LayoutDocument&, LayoutAdjustments&)> change;
  };
  const Case cases[] = {
      {"x", [&](auto&, auto& a) { a["root/a"].x = next(0.1f); }},
      {"y", [&](auto&, auto& a) { a["root/a"].y = next(0.2f); }},
      {"w", [&](auto&, auto& a) { a["root/a"].w = next(0.3f); }},
      {"h", [&](auto&, auto& a) { a["root/a"].h = next(0.4f); }},
      {"source-relative", [](auto&, auto& a) { a["root/a"].sourceRelative = true; }},
      {"version", [](auto&, auto& a) { a["root/a"].compositionVersion = 2; }},
      {"another key", [](auto&, auto& a) { a["root/b"] = a["root/a"]; }},
      {"no adjustments", [](auto&, auto& a) { a.clear(); }},
      {"the items", [](auto& d, auto&) { d.nextLabel = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh copies for each case keep every change apart from the others.
    LayoutDocument changedDocument = document;
    LayoutAdjustments changed = base;
    c.change(changedDocument, changed);
    const LayoutPersistenceSnapshot other = LayoutPersistence::Encode(changedDocument, changed);
    EXPECT_FALSE(other == first);
    LayoutPersistenceSnapshot assigned;
    assigned = other;
    EXPECT_EQ(assigned, other);
  }
}

// Each test gets an unused temporary path as its preferences folder, which exists only once
// something is written there; MissingFilesReadAsNothing relies on that. folder_ is declared before
// override_, so it is built first and can be handed to the override. The destructor removes
// whatever the test wrote.
class LayoutPreferenceFiles : public ::testing::Test {
 protected:
  LayoutPreferenceFiles()
      : folder_(juce::File::createTempFile("vantorel-layout-prefs")), override_(folder_) {}
  ~LayoutPreferenceFiles() override { folder_.deleteRecursively(); }

  // The adjustments file lies in whichever folder PreferencesDirectory reports, which is the
  // temporary one under the override, and the items file's name is derived from it.
  juce::File File() const { return PreferencesDirectory().getChildFile(kElementLayoutFileName); }
  juce::File Items() const { return ElementLayoutItemsFile(File()); }

  // One label whose text holds a line break, one deletion and one adjustment, so both files get
  // lines. The label's geometry is left as LayoutDocument gives it, which the expected items bytes
  // below show as 0.1 0.1 0.22 0.07.
  static LayoutPersistenceSnapshot Sample() {
    LayoutDocument document;
    document.labels["root/a/layout-label-1"].parent = "root/a";
    document.labels["root/a/layout-label-1"].text = "Two\nlines";
    document.deleted["root/b"] = "B";
    return LayoutPersistence::Encode(document, {{"root/c", Adjustment(0.25f, 0, 1, 1)}});
  }

  juce::File folder_;
  ScopedPreferencesDirectoryOverride override_;
};

// Reading missing files gives empty results and creates nothing, not even the folder.
TEST_F(LayoutPreferenceFiles, MissingFilesReadAsNothing) {
  EXPECT_TRUE(LayoutPersistence::ReadAdjustmentsFile(File()).empty());
  EXPECT_EQ(LayoutPersistence::ReadItemsFile(Items()), LayoutDocument{});
  EXPECT_FALSE(folder_.exists());
}

// Save writes the adjustments text byte for byte. The items are written with \r\n line endings and
// the label's line break escaped. Reading both files and encoding again must give the same
// snapshot, so the readers accept those endings.
TEST_F(LayoutPreferenceFiles, SavedFilesReadBackAsTheEditorStarts) {
  const LayoutPersistenceSnapshot snapshot = Sample();
  ASSERT_TRUE(LayoutPersistence::Save(File(), snapshot));
  EXPECT_EQ(Items().getFileName(), "element-layout-v1-items.txt");
  EXPECT_EQ(Bytes(File()), snapshot.adjustmentsText);
  EXPECT_EQ(Bytes(Items()),
            "VANTOREL_LAYOUT_ITEMS 1 1\r\n"
            "L \"root/a/layout-label-1\" \"root/a\" \"Two\\nlines\" 0.100000001 0.100000001 "
            "0.219999999 0.0700000003\r\n"
            "D \"root/b\" \"B\"\r\n");

  const LayoutDocument document = LayoutPersistence::ReadItemsFile(Items());
  const LayoutAdjustments adjustments = LayoutPersistence::ReadAdjustmentsFile(File());
  EXPECT_EQ(LayoutPersistence::Encode(document, adjustments), snapshot);
  // No temporary file is left beside them.
  EXPECT_EQ(PreferencesDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 2);
}

// Two editors open at once each save their whole state: had only the changed file been
// written, one editor's items could end up beside the other's adjustments.
TEST_F(LayoutPreferenceFiles, EverySaveWritesBothFilesSoTwoEditorsNeverMix) {
  const LayoutPersistenceSnapshot first = Sample();
  ASSERT_TRUE(LayoutPersistence::Save(File(), first));

  // A second editor, started from the same files, moves an element and saves ...
  LayoutPersistenceSnapshot moved = first;
  moved.adjustments["root/c"].x = 0.5f;
  // Only the adjustments text is encoded again, so this snapshot still carries the first editor's
  // items text beside the moved element.
  moved.adjustmentsText =
      LayoutPersistence::Encode(LayoutDocument{}, moved.adjustments).adjustmentsText;
  ASSERT_NE(moved.adjustmentsText, first.adjustmentsText);
  EXPECT_TRUE(LayoutPersistence::Save(File(), moved));
  // ... then the first editor, which only relabelled, saves its whole state after it.
  LayoutPersistenceSnapshot relabelled = first;
  // A header with label number 9 marks this editor's items apart from the sample's number 1.
  relabelled.itemsText = "VANTOREL_LAYOUT_ITEMS 1 9\n";
  EXPECT_TRUE(LayoutPersistence::Save(File(), relabelled));
  EXPECT_EQ(Bytes(File()), first.adjustmentsText) << "the later save wins whole";
  EXPECT_EQ(Bytes(Items()), "VANTOREL_LAYOUT_ITEMS 1 9\r\n");

  // A save with nothing changed still rewrites both files whole.
  ASSERT_TRUE(File().deleteFile() && Items().deleteFile());
  EXPECT_TRUE(LayoutPersistence::Save(File(), relabelled));
  EXPECT_EQ(Bytes(File()), first.adjustmentsText);
  EXPECT_EQ(Bytes(Items()), "VANTOREL_LAYOUT_ITEMS 1 9\r\n");
}

// Save tries both files even when one fails. With a folder in the items file's place it reports
// false, the folder stays, and the adjustments file already holds the new text.
TEST_F(LayoutPreferenceFiles, AFailedWriteReportsFalseAndLeavesTheOldFile) {
  const LayoutPersistenceSnapshot saved = Sample();
  ASSERT_TRUE(LayoutPersistence::Save(File(), saved));
  // The items file's place is taken by a folder: that write fails, the other still happens.
  ASSERT_TRUE(Items().deleteFile());
  ASSERT_TRUE(Items().createDirectory().wasOk());
  LayoutPersistenceSnapshot next = Sample();
  next.itemsText = "VANTOREL_LAYOUT_ITEMS 1 2\n";
  next.adjustmentsText = "\"root/c\" 0.75 0 1 1 0 0\n";
  EXPECT_FALSE(LayoutPersistence::Save(File(), next));
  EXPECT_TRUE(Items().isDirectory());
  EXPECT_EQ(Bytes(File()), next.adjustmentsText);

  // A folder that cannot be made: nothing written, false.
  const juce::File blocked = folder_.getChildFile("plain-file");
  // A plain file where the folder should be means the target's parent cannot be made. Save must
  // give false and leave that file's single byte untouched.
  ASSERT_TRUE(blocked.replaceWithText("x"));
  EXPECT_FALSE(LayoutPersistence::Save(blocked.getChildFile("element-layout-v1.txt"), next));
  EXPECT_EQ(Bytes(blocked), "x");
}

// A second backup under a taken name gets a "(2)" suffix instead of replacing the first, and
// backups are written with \r\n line endings. Writing backups must not create the layout file the
// editor reads.
TEST_F(LayoutPreferenceFiles, BackupsNeverOverwriteEachOther) {
  const std::string first = "\"a\" 0 0 1 1 0 0\n";
  const std::string second = "\"b\" 0 0 1 1 0 0\n";
  const juce::String name = kElementLayoutBeforeFmCompactFileName;
  ASSERT_TRUE(LayoutPersistence::WriteBackup(File(), name, first));
  ASSERT_TRUE(LayoutPersistence::WriteBackup(File(), name, second));
  const juce::File folder = PreferencesDirectory();
  EXPECT_EQ(Bytes(folder.getChildFile(name)), "\"a\" 0 0 1 1 0 0\r\n");
  EXPECT_EQ(Bytes(folder.getChildFile("element-layout-before-fm-compact(2).txt")),
            "\"b\" 0 0 1 1 0 0\r\n");
  // A backup never becomes what the editor reads.
  EXPECT_FALSE(File().exists());
}

}  // namespace
}  // namespace vantorel::desktop
