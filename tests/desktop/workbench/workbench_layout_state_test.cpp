/*
 * Checks how WorkbenchLayoutState saves and loads itself, in a line-based text format and as a
 * juce XML element tagged Workbench, and also covers its key-migration helpers and the file round
 * trip. In the text format, S lines carry a size and F lines carry a fold. Read and Written wrap
 * the stream calls, so each text case goes in as a string and comes out as a string. Together the
 * cases pin down clamping ranges, where parsing stops, which keys are kept, the order of output,
 * and that Restore replaces earlier state instead of merging into it.
 */
#include "desktop/workbench/workbench_layout_state.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantorel::desktop {
namespace {

// Starts from a default state, so the only sizes or folds in the result are the ones the text
// produced.
WorkbenchLayoutState Read(const std::string& text) {
  WorkbenchLayoutState state;
  std::istringstream in(text);
  state.ReadPreferences(in);
  return state;
}

// Writes into a string so a test can compare the exact output, whitespace and order included.
std::string Written(const WorkbenchLayoutState& state) {
  std::ostringstream out;
  state.WritePreferences(out);
  return out.str();
}

TEST(WorkbenchLayoutText, ReadsSizesClampedAndFoldsAsFlags) {
  struct Case {
    const char* line;
    const char* key;
    WorkbenchSize size;
  };
  // In text, widths clamp to 0..2400 and heights to 32..2400. So -5 becomes 0, 9000 becomes 2400,
  // a height of 10 becomes 32, and the int extremes land on 2400 and 32. The last case shows that
  // extra spaces and a missing final newline are accepted, and that a zero height read from text
  // is raised to 32.
  const Case cases[] = {
      {"S \"1/op-0\" 300 200\n", "1/op-0", {300, 200}},
      {"S \"1/op-0\" -5 9000\n", "1/op-0", {0, 2400}},
      {"S \"1/op-0\" 300 10\n", "1/op-0", {300, 32}},
      {"S \"2/source\" 2147483647 -2147483647\n", "2/source", {2400, 32}},
      {"  S   \"4/source\"   0   0", "4/source", {0, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const WorkbenchLayoutState state = Read(c.line);
    ASSERT_TRUE(state.HasSize(c.key));
    EXPECT_EQ(state.size(c.key), c.size);
  }
  // A fold value of 7 reads as true and 0 as false. For a key with no entry, Fold returns its
  // second argument, so "1/missing" gives back the true that was passed.
  const WorkbenchLayoutState folds = Read("F \"1/op-2\" 0\nF \"1/op-3\" 7\n");
  EXPECT_FALSE(folds.Fold("1/op-2", true));
  EXPECT_TRUE(folds.Fold("1/op-3", false));
  EXPECT_TRUE(folds.Fold("1/missing", true));
}

TEST(WorkbenchLayoutText, StopsAtTheFirstMalformedLineAndKeepsWhatCameBefore) {
  struct Case {
    const char* text;
    std::size_t sizes;
    std::size_t folds;
  };
  // Each case has one bad line: an unknown tag X, a size missing its height, an unquoted key, an
  // unterminated quote, or a fold value that is not a number. Lines before it are kept and nothing
  // after it is read, even valid lines. When the bad line is first, as with "one", the state stays
  // empty, and so does it for empty text.
  const Case cases[] = {
      {"S \"1/a\" 300 200\nX \"1/b\" 1 2\nS \"1/c\" 300 200\n", 1, 0},
      {"S \"1/a\" 300 200\nS \"1/b\" 300\nF \"1/c\" 1\n", 1, 0},
      {"F \"1/a\" 1\nS 1/b 300 200\nF \"1/c\" 1\n", 0, 1},
      {"S \"1/a\" 300 200\nS \"1/unterminated 300 200\n", 1, 0},
      {"F \"1/a\" one\nF \"1/b\" 1\n", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WorkbenchLayoutState state = Read(c.text);
    EXPECT_EQ(state.Sizes().size(), c.sizes);
    EXPECT_EQ(state.Folds().size(), c.folds);
  }
}

TEST(WorkbenchLayoutText, StoresSubtractiveKeysOnlyForItsEffectGroups) {
  struct Case {
    const char* key;
    bool stored;
  };
  // Keys under "0/" are stored only when their group begins with "fx-", both for the group itself
  // and for paths below it. Keys under any other number are stored, including the two-digit "10/",
  // so the check compares the whole leading number rather than its first character.
  const Case cases[] = {{"0/oscillator-2", false}, {"0/source/control-158", false},
                        {"0/fx-delay", true},      {"0/fx-output/character", true},
                        {"1/fm-matrix", true},     {"4/source", true},
                        {"10/source", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    WorkbenchLayoutState state;
    state.SetSize(c.key, {300, 200});
    state.SetFold(c.key, false);
    EXPECT_EQ(state.HasSize(c.key), c.stored);
    EXPECT_EQ(state.Folds().contains(c.key), c.stored);
    // The same key rule is applied when a size arrives as a text line.
    const std::string line = "S \"" + std::string(c.key) + "\" 300 200\n";
    EXPECT_EQ(Read(line).HasSize(c.key), c.stored);
    // The captured element gets an extra Size child that has only a key. After Restore the check
    // looks only at folds, so the XML path must keep or drop the fold by the same rule as SetFold.
    auto element = state.Capture();
    element->createNewChildElement("Size")->setAttribute("key", c.key);
    WorkbenchLayoutState restored;
    restored.Restore(*element);
    EXPECT_EQ(restored.Folds().contains(c.key), c.stored);
  }
  // A filtered key does not count as a malformed line: the read goes on, and the valid fx line
  // after it is stored.
  const WorkbenchLayoutState mixed =
      Read("S \"0/oscillator-2\" 300 200\nS \"0/fx-delay\" 500 300\n");
  ASSERT_EQ(mixed.Sizes().size(), 1u);
  EXPECT_EQ(mixed.size("0/fx-delay"), (WorkbenchSize{500, 300}));
}

// Insertion order here is deliberately mixed. The expected text shows every S line before any F
// line, with each group sorted by key.
TEST(WorkbenchLayoutText, WritesSizesBeforeFoldsInKeyOrderAndReadsItBack) {
  WorkbenchLayoutState state;
  state.SetFold("1/op-0", false);
  state.SetSize("1/fm-matrix", {600, 300});
  state.SetSize("0/fx-delay", {400, 324});
  state.SetSize("0/fx-chorus", {500, 166});
  state.SetFold("0/fx-chorus", true);
  // The key contains a double quote and a backslash, so escaping is exercised on both write and
  // read.
  state.SetSize("2/odd \"quoted\" \\ key", {300, 100});
  const std::string text = Written(state);
  EXPECT_EQ(text,
            "S \"0/fx-chorus\" 500 166\n"
            "S \"0/fx-delay\" 400 324\n"
            "S \"1/fm-matrix\" 600 300\n"
            "S \"2/odd \\\"quoted\\\" \\\\ key\" 300 100\n"
            "F \"0/fx-chorus\" 1\n"
            "F \"1/op-0\" 0\n");
  // Reading the written text gives back equal maps, so the escaping is undone exactly.
  const WorkbenchLayoutState back = Read(text);
  EXPECT_EQ(back.Sizes(), state.Sizes());
  EXPECT_EQ(back.Folds(), state.Folds());
}

TEST(WorkbenchLayoutText, ResetSizesLeavesOnlyFoldLines) {
  WorkbenchLayoutState state = Read("S \"1/op-0\" 300 200\nF \"1/op-0\" 0\n");
  // ResetSizes clears every size but leaves folds untouched, so only the F line is written.
  state.ResetSizes();
  EXPECT_EQ(Written(state), "F \"1/op-0\" 0\n");
}

TEST(WorkbenchLayoutXml, RoundTripsAndRestoreReplacesEverything) {
  WorkbenchLayoutState state;
  state.SetSize("1/op-0", {300, 200});
  // A zero height survives the XML round trip as zero, whereas in text a zero height is read back
  // as 32.
  state.SetSize("1/op-0/control-18", {150, 0});
  state.SetFold("2/source", false);
  const auto element = state.Capture();
  EXPECT_TRUE(element->hasTagName("Workbench"));
  // The target already holds a 4/source size and fold. After Restore the maps equal the captured
  // ones exactly, so those earlier entries are discarded.
  WorkbenchLayoutState restored = Read("S \"4/source\" 300 200\nF \"4/source\" 1\n");
  restored.Restore(*element);
  EXPECT_EQ(restored.Sizes(), state.Sizes());
  EXPECT_EQ(restored.Folds(), state.Folds());

  // An empty Workbench element clears both maps, and writing that state produces no text at all.
  restored.Restore(juce::XmlElement("Workbench"));
  EXPECT_TRUE(restored.Sizes().empty());
  EXPECT_TRUE(restored.Folds().empty());
  EXPECT_EQ(Written(restored), "");
}

// Layout elements come from files users load and share: their sizes are held to the range the
// preference file uses, while 0 keeps meaning "not set". A number no int holds, or one with a
// fraction, is no size (a layout file holding one is refused before it gets here), and a size
// spelt with an exponent is the number it spells.
TEST(WorkbenchLayoutXml, RestoreClampsSizesButKeepsZeroAsNotSet) {
  struct Case {
    const char* w;
    const char* h;
    WorkbenchSize expected;
  };
  // Traces: int max gives 2400 on both axes. int min gives width 0 and height 32, because a
  // negative width falls to 0 and a nonzero height below 32 rises to 32. The oversized width
  // becomes 0 while the height of 5 is raised to 32. "600.5" becomes 0 and "1.2e2" becomes 120.
  // Only a zero written as zero stays zero on an axis, and unreadable text or an empty value also
  // gives 0.
  const Case cases[] = {
      {"2147483647", "2147483647", {2400, 2400}},
      {"-2147483648", "-2147483648", {0, 32}},
      {"99999999999999", "5", {0, 32}},
      {"600.5", "1.2e2", {0, 120}},
      {"0", "0", {0, 0}},
      {"600", "0", {600, 0}},
      {"0", "300", {0, 300}},
      {"junk", "", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.w) + " x " + c.h);
    juce::XmlElement element("Workbench");
    auto* size = element.createNewChildElement("Size");
    size->setAttribute("key", "1/op-0");
    size->setAttribute("w", c.w);
    size->setAttribute("h", c.h);
    WorkbenchLayoutState state;
    state.Restore(element);
    EXPECT_EQ(state.size("1/op-0"), c.expected);
  }
  // A Size with no w or h makes size report {0,0} rather than the {9,9} fallback passed in. A Fold
  // with no value reads false even though true is the fallback. A child with any other tag is
  // ignored, so "1/op-2" gets no size.
  juce::XmlElement missing("Workbench");
  missing.createNewChildElement("Size")->setAttribute("key", "1/op-1");
  missing.createNewChildElement("Fold")->setAttribute("key", "1/op-1");
  missing.createNewChildElement("Other")->setAttribute("key", "1/op-2");
  WorkbenchLayoutState state;
  state.Restore(missing);
  EXPECT_EQ(state.size("1/op-1", {9, 9}), (WorkbenchSize{0, 0}));
  EXPECT_FALSE(state.Fold("1/op-1", true));
  EXPECT_FALSE(state.HasSize("1/op-2"));
}

TEST(WorkbenchLayoutMigration, MovesTileSizesAndInheritsFolds) {
  WorkbenchLayoutState state = Read(
      "S \"1/filter/control-106\" 200 58\n"
      "S \"2/source/control-61\" 300 70\n"
      "S \"2/source/control-62\" 310 70\n"
      "S \"2/harmonic-motion/control-62\" 150 60\n");
  // Each call moves the size stored under number/old-group/tile to number/new-group/tile and
  // removes the old key.
  state.MigrateSize(1, "filter", "filter-envelope", "control-106");
  state.MigrateSize(2, "source", "harmonic-motion", "control-61");
  // "2/harmonic-motion/control-62" already has a size, so the existing 150x60 is kept and the
  // source's 310x70 is dropped along with its key.
  state.MigrateSize(2, "source", "harmonic-motion", "control-62");
  // No size exists for control-60, so nothing is created at the destination. That is why three
  // sizes remain in total.
  state.MigrateSize(2, "source", "harmonic-motion", "control-60");
  EXPECT_EQ(state.size("1/filter-envelope/control-106"), (WorkbenchSize{200, 58}));
  EXPECT_FALSE(state.HasSize("1/filter/control-106"));
  EXPECT_EQ(state.size("2/harmonic-motion/control-61"), (WorkbenchSize{300, 70}));
  EXPECT_EQ(state.size("2/harmonic-motion/control-62"), (WorkbenchSize{150, 60}));
  EXPECT_FALSE(state.HasSize("2/source/control-62"));
  EXPECT_FALSE(state.HasSize("2/harmonic-motion/control-60"));
  EXPECT_EQ(state.Sizes().size(), 3u);

  state.SetFold("1/op-0", false);
  // InheritFold copies the fold to a key that has none and keeps the source's own entry.
  state.InheritFold("1/op-0", "1/op-1");
  EXPECT_FALSE(state.Fold("1/op-1", true));
  EXPECT_TRUE(state.Folds().contains("1/op-0"));
  state.SetFold("1/op-2", true);
  // A target that already has a fold keeps it, so "1/op-2" stays true.
  state.InheritFold("1/op-0", "1/op-2");
  EXPECT_TRUE(state.Fold("1/op-2", false));
  // A source with no fold gives nothing to inherit, so no entry is made for the target.
  state.InheritFold("1/none", "1/op-3");
  EXPECT_FALSE(state.Folds().contains("1/op-3"));
}

TEST(WorkbenchLayoutFile, SurvivesAWriteAndAFreshRead) {
  // createTempFile only produces a unique path and does not create it. Neither the folder nor
  // "nested" exists before the write, so the write itself must create the missing parent folders.
  const juce::File folder = juce::File::createTempFile("vantorel-workbench-state");
  const juce::File file = folder.getChildFile("nested").getChildFile("workbench.txt");
  WorkbenchLayoutState state;
  state.SetSize("1/op-0", {320, 210});
  state.SetFold("2/source", false);
  ASSERT_TRUE(WriteWorkbenchLayoutFile(state, file));
  WorkbenchLayoutState back;
  ReadWorkbenchLayoutFile(back, file);
  EXPECT_EQ(back.Sizes(), state.Sizes());
  EXPECT_EQ(back.Folds(), state.Folds());
  WorkbenchLayoutState none;
  // Reading a file that does not exist leaves the state empty and does not fail.
  ReadWorkbenchLayoutFile(none, folder.getChildFile("missing.txt"));
  EXPECT_TRUE(none.Sizes().empty());
  folder.deleteRecursively();
}

}  // namespace
}  // namespace vantorel::desktop
