/*
 * Checks LayoutDocument's text format and the selection transform. A document is written as a
 * header "VANTOREL_LAYOUT_ITEMS <version> <next label>" followed by one line per item: L for a
 * label (key, parent, text, x, y, w, h), D for a removed element (key, description) and G for a
 * group (member count, then keys). Tests build documents in memory or parse text, then compare the
 * round trip, the escaping and the reader's limits on lines, items, texts and numbers. They also
 * check what the writer shortens so the reader keeps everything. TransformLayoutSelection tests
 * cover moving and scaling a selection inside each item's parent bounds.
 */
#include "desktop/layout/layout_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace vantorel::desktop {
namespace {

// Wraps Read so each test can parse a plain string.
LayoutDocument ReadText(const std::string& text) {
  std::istringstream in(text);
  return LayoutDocument::Read(in);
}

// Wraps Write to capture the exact text; the return value, a count of cut items, is dropped here.
std::string WriteText(const LayoutDocument& document) {
  std::ostringstream out;
  document.Write(out);
  return out.str();
}

// Builds a label field by field so expected values read as one call.
LayoutLabel Label(std::string parent, std::string text, float x, float y, float w, float h) {
  LayoutLabel label;
  label.parent = std::move(parent);
  label.text = std::move(text);
  label.x = x;
  label.y = y;
  label.width = w;
  label.height = h;
  return label;
}

TEST(LayoutDocument, WritesTheItemsTextLineByLine) {
  LayoutDocument document;
  // The next-label counter is written as the header's second number, 3 here; a default document
  // writes 1.
  document.nextLabel = 3;
  document.labels["root/a/layout-label-1"] = Label("root/a", "Hi", 0.1f, 0.5f, 0.22f, 0.07f);
  document.deleted["root/b"] = "Wave \"strip\"";
  document.AddGroup({"root/c", "root/d"});
  // Floats get nine significant digits (0.1f becomes 0.100000001) so they read back bit for bit.
  // Quotes inside values are backslash-escaped, and items appear in the order labels, removed
  // elements, groups.
  EXPECT_EQ(WriteText(document),
            "VANTOREL_LAYOUT_ITEMS 1 3\n"
            "L \"root/a/layout-label-1\" \"root/a\" \"Hi\" 0.100000001 0.5 0.219999999 "
            "0.0700000003\n"
            "D \"root/b\" \"Wave \\\"strip\\\"\"\n"
            "G 2 \"root/c\" \"root/d\"\n");
  EXPECT_EQ(WriteText(LayoutDocument{}), "VANTOREL_LAYOUT_ITEMS 1 1\n");
}

TEST(LayoutDocument, AWrittenDocumentReadsBackEqual) {
  LayoutDocument document;
  // Large counter, quotes, backslashes, UTF-8, newlines, an empty description and a key ending in
  // a newline all have to survive one write and read.
  document.nextLabel = 999999;
  document.labels["root/a/layout-label-7"] =
      Label("root/a", "Attack \"A\" \\ slope", 0.123456789f, 1.0f, 0.01f, 0.333333343f);
  document.labels["root/b/layout-label-x"] =
      Label("root/b", "R\xc3\xa9sonance", 0.0f, 0.0f, 1.0f, 1.0f);
  // Line breaks and other control characters used to split the line and come back wrong.
  document.labels["root/c/layout-label-2"] =
      Label("root/c", "two\nlines\r\tand\x01", 0.5f, 0.5f, 0.2f, 0.2f);
  document.deleted["root/key \"quoted\""] = "Back\\slash";
  document.deleted["root/multi"] = "Filter\nEnvelope";
  document.deleted["root/\xe2\x82\xac"] = "";
  document.AddGroup({"root/x", "root/y y", "root/z\n"});
  document.AddGroup({"root/p", "root/q"});

  // The text must hold 1 + 3 + 3 + 2 = 9 newlines: header, three labels, three removed elements,
  // two groups. An embedded newline that was not escaped would add to that count.
  const std::string text = WriteText(document);
  const LayoutDocument read = ReadText(text);
  EXPECT_EQ(read, document);
  // Writing what was read gives identical bytes, not just an equal document.
  EXPECT_EQ(WriteText(read), text);
  // Every float comes back as the same float.
  EXPECT_EQ(read.labels.at("root/a/layout-label-7").x, 0.123456789f);
  // The stored text still has one line per item, and its lines end the same way.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 + 3 + 2);
}

// Older text still parses: CR LF endings, unquoted tokens such as bare and described, and an
// unquoted group member root/b.
TEST(LayoutDocument, TextsWithoutControlCharactersReadAsBefore) {
  // As an earlier writer stored them: only quotes and backslashes escaped, CR LF line endings.
  const LayoutDocument read = ReadText(
      "VANTOREL_LAYOUT_ITEMS 1 4\r\n"
      "L \"root/a/layout-label-1\" \"root/a\" \"Say \\\"hi\\\" \\\\ there\" 0.25 0.5 0.5 0.25\r\n"
      "D \"root/w\" \"Wave strip\"\r\n"
      "D bare described\r\n"
      "G 2 \"root/a\" root/b\r\n");
  ASSERT_EQ(read.labels.size(), 1u);
  EXPECT_EQ(read.labels.at("root/a/layout-label-1"),
            Label("root/a", "Say \"hi\" \\ there", 0.25f, 0.5f, 0.5f, 0.25f));
  EXPECT_EQ(read.deleted,
            (std::map<std::string, std::string>{{"root/w", "Wave strip"}, {"bare", "described"}}));
  ASSERT_EQ(read.groups.size(), 1u);
  EXPECT_EQ(read.groups[0], (std::set<std::string>{"root/a", "root/b"}));
  EXPECT_EQ(read.nextLabel, 4u);
}

// Cases: a next label of 0 rises to 1 and 5000000 is capped at 1000000. Header fields may be split
// across lines after leading spaces. Another version, a misspelt or lower-case tag, a word, a
// missing number or an overflowing number makes the reader ignore every line and keep the default
// of 1.
TEST(LayoutDocument, TheHeaderDecidesWhetherAnythingIsRead) {
  struct Case {
    const char* text;
    std::uint32_t next;
    bool readsLines;
  };
  const Case cases[] = {
      {"VANTOREL_LAYOUT_ITEMS 1 0\nD \"k\" \"d\"\n", 1, true},
      {"VANTOREL_LAYOUT_ITEMS 1 5000000\nD \"k\" \"d\"\n", 1000000, true},
      {"VANTOREL_LAYOUT_ITEMS 1 1000000\nD \"k\" \"d\"\n", 1000000, true},
      {"  VANTOREL_LAYOUT_ITEMS\n1\n17\nD \"k\" \"d\"\n", 17, true},
      {"VANTOREL_LAYOUT_ITEMS 2 5\nD \"k\" \"d\"\n", 1, false},
      {"VANTOREL_LAYOUT_ITEM 1 5\nD \"k\" \"d\"\n", 1, false},
      {"vantorel_layout_items 1 5\nD \"k\" \"d\"\n", 1, false},
      {"VANTOREL_LAYOUT_ITEMS 1 five\nD \"k\" \"d\"\n", 1, false},
      {"VANTOREL_LAYOUT_ITEMS 1\n", 1, false},
      {"VANTOREL_LAYOUT_ITEMS 1 99999999999\nD \"k\" \"d\"\n", 1, false},
      {"", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LayoutDocument read = ReadText(c.text);
    EXPECT_EQ(read.nextLabel, c.next);
    // Whether the one D line after the header was read shows whether the header was accepted.
    EXPECT_EQ(read.deleted.size(), c.readsLines ? 1u : 0u);
  }
}

// Accepted lines are clamped: x and y to 0..1, width at least 0.01, height at most 1. The text is
// cut to 160 bytes without splitting a UTF-8 sequence, so 159 t's plus the two-byte é keeps 159.
// Extra fields are ignored. A key not under parent + "/layout-label-", an empty parent, an
// unparsable or out-of-range number, or a missing number drops the line instead.
TEST(LayoutDocument, LabelLinesAreCheckedAndClamped) {
  const std::string text160(160, 't');
  struct Case {
    const char* what;
    std::string line;
    bool kept;
    LayoutLabel expected;
  };
  const Case cases[] = {
      {"in range", R"(L "p/layout-label-1" "p" "T" 0.5 0.25 0.5 0.125)", true,
       Label("p", "T", 0.5f, 0.25f, 0.5f, 0.125f)},
      {"clamped", R"(L "p/layout-label-1" "p" "T" 1.5 -3 0.001 7)", true,
       Label("p", "T", 1.0f, 0.0f, 0.01f, 1.0f)},
      {"text cut to 160 bytes", "L \"p/layout-label-1\" \"p\" \"" + text160 + "xyz\" 0 0 1 1", true,
       Label("p", text160, 0.0f, 0.0f, 1.0f, 1.0f)},
      {"text cut before a split character",
       "L \"p/layout-label-1\" \"p\" \"" + std::string(159, 't') + "\xc3\xa9\" 0 0 1 1", true,
       Label("p", std::string(159, 't'), 0.0f, 0.0f, 1.0f, 1.0f)},
      {"trailing fields ignored", R"(L "p/layout-label-1" "p" "T" 0 0 1 1 extra 9)", true,
       Label("p", "T", 0.0f, 0.0f, 1.0f, 1.0f)},
      {"key outside its parent", R"(L "q/layout-label-1" "p" "T" 0 0 1 1)", false, {}},
      {"key without the label infix", R"(L "p/label-1" "p" "T" 0 0 1 1)", false, {}},
      {"empty parent", R"(L "/layout-label-1" "" "T" 0 0 1 1)", false, {}},
      {"sum overflows", R"(L "p/layout-label-1" "p" "T" 3e38 3e38 0.5 0.5)", false, {}},
      {"number too large for a float", R"(L "p/layout-label-1" "p" "T" 1e39 0 0.5 0.5)", false, {}},
      {"word instead of a number", R"(L "p/layout-label-1" "p" "T" 0 zero 0.5 0.5)", false, {}},
      {"a number missing", R"(L "p/layout-label-1" "p" "T" 0 0 0.5)", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is the only line after a valid header, so the count of labels read is 1 or 0.
    const LayoutDocument read = ReadText("VANTOREL_LAYOUT_ITEMS 1 1\n" + c.line + "\n");
    ASSERT_EQ(read.labels.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(read.labels.begin()->second, c.expected);
    }
  }
}

// label-a plus labels 1 to 511 fill the 512-label limit, so "second" replaces "first" but
// label-513 and the later "third" are dropped. Removed elements keep the last description per key,
// reject an empty key, and stop at 2048: k plus d0 to d2046.
TEST(LayoutDocument, LaterLinesWinAndLimitsHold) {
  std::string text = "VANTOREL_LAYOUT_ITEMS 1 1\n";
  text += "L \"p/layout-label-a\" \"p\" \"first\" 0 0 1 1\n";
  text += "L \"p/layout-label-a\" \"p\" \"second\" 0 0 1 1\n";
  for (int i = 1; i < 512; ++i)
    text += "L \"p/layout-label-" + std::to_string(i) + "\" \"p\" \"n\" 0 0 1 1\n";
  text += "L \"p/layout-label-513\" \"p\" \"dropped\" 0 0 1 1\n";
  text += "L \"p/layout-label-a\" \"p\" \"third\" 0 0 1 1\n";
  const LayoutDocument read = ReadText(text);
  EXPECT_EQ(read.labels.size(), 512u);
  EXPECT_EQ(read.labels.count("p/layout-label-513"), 0u);
  // Once 512 are held even a repeat of a held key is dropped.
  EXPECT_EQ(read.labels.at("p/layout-label-a").text, "second");

  std::string deleted =
      "VANTOREL_LAYOUT_ITEMS 1 1\nD \"k\" \"old\"\nD \"k\" \"new\"\nD \"\" \"x\"\n";
  for (int i = 0; i < 2100; ++i) deleted += "D \"d" + std::to_string(i) + "\" \"x\"\n";
  const LayoutDocument readDeleted = ReadText(deleted);
  EXPECT_EQ(readDeleted.deleted.size(), 2048u);
  EXPECT_EQ(readDeleted.deleted.at("k"), "new");
  EXPECT_EQ(readDeleted.deleted.count(""), 0u);
  // A description is cut like a label text.
  const LayoutDocument cut =
      ReadText("VANTOREL_LAYOUT_ITEMS 1 1\nD \"k\" \"" + std::string(170, 'd') + "\"\n");
  EXPECT_EQ(cut.deleted.at("k"), std::string(160, 'd'));
}

// A group line takes exactly the counted number of keys and ignores extra ones. Duplicates
// collapse, so "G 3 a a b" gives {a, b}. Fewer than two distinct keys, an empty key, a count below
// 2 or above 512, a non-number or an unknown tag adds nothing.
TEST(LayoutDocument, GroupLinesAreCheckedBeforeTheyAreAdded) {
  struct Case {
    const char* line;
    std::vector<std::set<std::string>> groups;
  };
  const Case cases[] = {
      {R"(G 2 "a" "b")", {{"a", "b"}}},
      {R"(G 2 "a")", {}},
      {R"(G 3 "a" "a" "b")", {{"a", "b"}}},
      {R"(G 2 "a" "a")", {}},
      {R"(G 2 "a" "b" "c")", {{"a", "b"}}},
      {R"(G 2 "a" "" )", {}},
      {R"(G 1 "a" "b")", {}},
      {R"(G 513 "a" "b")", {}},
      {R"(G -2 "a" "b")", {}},
      {R"(G two "a" "b")", {}},
      {R"(X 2 "a" "b")", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // No newline follows the tested line, so a last line without a line ending must still be read.
    const LayoutDocument read = ReadText(std::string("VANTOREL_LAYOUT_ITEMS 1 1\n") + c.line);
    EXPECT_EQ(read.groups, c.groups);
  }
}

TEST(LayoutDocument, LongLinesAndLinesPastTheLimitAreSkipped) {
  std::string text = "VANTOREL_LAYOUT_ITEMS 1 1 D \"header\" \"counts\"\n";
  text += "D \"long\" \"" + std::string(16400, 'x') + "\"\n";
  text += "D \"ok\" \"" + std::string(16370, 'x') + "\"\n";
  for (int i = 4; i < 4096; ++i) text += "\n";
  text += "D \"last\" \"kept\"\n";  // line 4096
  text += "D \"beyond\" \"dropped\"\n";
  const LayoutDocument read = ReadText(text);
  EXPECT_EQ(read.deleted.count("header"), 1u) << "the rest of the header line is a line";
  EXPECT_EQ(read.deleted.count("long"), 0u);
  EXPECT_EQ(read.deleted.count("ok"), 1u);
  EXPECT_EQ(read.deleted.count("last"), 1u);
  EXPECT_EQ(read.deleted.count("beyond"), 0u);
}

// Escaping makes a line longer than the bytes it holds (a quote takes two bytes, a control
// byte four), so a document read from lines near the limit, or built in the editor, could be
// written back as lines the reader skips. The writer shortens or leaves out what would not fit.
TEST(LayoutDocument, TheWriterNeverProducesALineTheReaderSkips) {
  const std::string controls(5000, '\x01');  // 5,000 bytes in, 20,000 written
  const std::string quotes(9000, '"');       // 9,000 bytes in, 18,000 written
  LayoutDocument document;
  document.labels["root/a/layout-label-1"] = Label("root/a", "kept", 0.1f, 0.1f, 0.2f, 0.1f);
  // This key escapes to about 20,000 bytes, too long for any line, so this label is dropped whole.
  document.labels["root/" + controls + "/layout-label-2"] =
      Label("root/" + controls, "gone", 0.1f, 0.1f, 0.2f, 0.1f);
  // A text longer than the reader keeps, in a line that fits only once cut to that length.
  const std::string longParent = "root/" + std::string(7000, 'p');
  // The key and parent together take about 14,000 bytes. 3000 control bytes escape to 12,000, but
  // cut to 160 they take 640, so the cut line fits.
  document.labels[longParent + "/layout-label-3"] =
      Label(longParent, std::string(3000, '\x02'), 0.1f, 0.1f, 0.2f, 0.1f);
  document.deleted["root/kept"] = "Kept";
  // The quoted key alone escapes to 18,000 bytes, so this removed element is left out; the
  // 6000-byte description below is only cut to 160.
  document.deleted["root/" + quotes] = "Gone";
  document.deleted["root/long-description"] = std::string(6000, '\x03');
  // A group of long keys, of which only some fit in one line.
  std::set<std::string> wide;
  // Eight keys of about 2,400 escaped bytes each cannot all share one line, so only a prefix of
  // them can be written.
  for (char c = 'a'; c <= 'h'; ++c)
    wide.insert("root/" + std::string(2000, c) + controls.substr(0, 100));
  ASSERT_TRUE(document.AddGroup(wide));
  // A group with more members than a group line may count.
  std::set<std::string> many;
  // 600 members against a limit of 512 leaves 88 to cut.
  for (int i = 0; i < 600; ++i) many.insert("root/m" + std::to_string(1000 + i));
  ASSERT_TRUE(document.AddGroup(many));
  // A group of which a single member fits is left out whole.
  ASSERT_TRUE(document.AddGroup({"root/s", "root/" + quotes}));

  std::ostringstream out;
  // Write returns how many items it shortened or left out.
  const std::size_t cut = document.Write(out);
  const std::string text = out.str();
  std::istringstream lines(text);
  // No written line may be longer than the reader accepts.
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), kMaxLayoutItemsLineBytes);

  const LayoutDocument read = ReadText(text);
  EXPECT_EQ(read.labels.size(), 2u);
  EXPECT_TRUE(read.labels.contains("root/a/layout-label-1"));
  EXPECT_EQ(read.labels.at(longParent + "/layout-label-3").text, std::string(160, '\x02'));
  EXPECT_EQ(read.deleted.size(), 2u);
  EXPECT_EQ(read.deleted.at("root/long-description"), std::string(160, '\x03'));
  ASSERT_EQ(read.groups.size(), 2u);
  // Groups come back in written order, so the wide group is first and the large one second.
  const std::set<std::string>& keptWide = read.groups[0];
  EXPECT_GE(keptWide.size(), 2u);
  EXPECT_LT(keptWide.size(), wide.size());
  for (const auto& key : keptWide) EXPECT_TRUE(wide.contains(key));
  EXPECT_EQ(read.groups[1].size(), kMaxLayoutGroupKeys);
  // Everything shortened or left out is counted: two texts, a label, a removed element, the
  // wide group's missing members, 88 of the large group and both members of the last group.
  EXPECT_EQ(cut, 2 + 1 + 1 + (wide.size() - keptWide.size()) + 88 + 2);
  // What was written is now within every limit: it comes back unchanged and nothing is cut.
  std::ostringstream again;
  // A second write of what was read is already within every limit: nothing is cut and the bytes
  // match.
  EXPECT_EQ(read.Write(again), 0u);
  EXPECT_EQ(again.str(), text);
}

// {b, c} touches both {a, b} and {c, d}, so all three merge into one group placed after the
// untouched {e, f}. A set with fewer than two keys returns false and leaves the groups as they
// were.
TEST(LayoutDocument, AddGroupMergesEveryGroupItTouches) {
  LayoutDocument document;
  EXPECT_TRUE(document.AddGroup({"a", "b"}));
  EXPECT_TRUE(document.AddGroup({"c", "d"}));
  EXPECT_TRUE(document.AddGroup({"e", "f"}));
  EXPECT_TRUE(document.AddGroup({"b", "c"}));
  EXPECT_EQ(document.groups,
            (std::vector<std::set<std::string>>{{"e", "f"}, {"a", "b", "c", "d"}}));
  const auto before = document.groups;
  EXPECT_FALSE(document.AddGroup({"e"}));
  EXPECT_FALSE(document.AddGroup({}));
  EXPECT_EQ(document.groups, before);
}

// Moving a label leaves the source's strings empty. A default label has empty strings and the box
// 0.1, 0.1, 0.22, 0.07.
TEST(LayoutDocument, AMovedLabelLeavesItsSourceEmpty) {
  LayoutLabel source = Label("root/a", "Text", 0.3f, 0.4f, 0.5f, 0.6f);
  LayoutLabel target;
  target = std::move(source);
  EXPECT_EQ(target, Label("root/a", "Text", 0.3f, 0.4f, 0.5f, 0.6f));
  EXPECT_TRUE(source.parent.empty());
  EXPECT_TRUE(source.text.empty());
  EXPECT_EQ(LayoutLabel{}, Label("", "", 0.1f, 0.1f, 0.22f, 0.07f));
}

// Each item is its bounds, its parent's bounds and a minimum width and height; false asks for a
// move. Moving right, the first case allows at most 100 - 30 = 70, and upward at most -10, giving
// (80, 0). With two parents the second item can move only 300 - 290 = 10, so both move 10. When
// one item needs dx ≤ 0 and the other dx ≥ 10, the x shift is dropped and only y moves.
TEST(LayoutSelection, MovingClampsTheShiftSoEveryItemStaysInItsParent) {
  using R = juce::Rectangle<int>;
  struct Case {
    const char* what;
    std::vector<LayoutSelectionItem> items;
    int dx, dy;
    std::vector<R> expected;
  };
  const R parent(0, 0, 100, 100);
  const Case cases[] = {
      {"free move", {{R(10, 10, 20, 20), parent, 40, 32}}, 5, -5, {R(15, 5, 20, 20)}},
      {"stops at the right and top edges",
       {{R(10, 10, 20, 20), parent, 40, 32}},
       200,
       -50,
       {R(80, 0, 20, 20)}},
      {"different parents: the tighter one limits both",
       {{R(10, 10, 20, 20), parent, 40, 32}, {R(270, 10, 20, 20), R(200, 0, 100, 100), 40, 32}},
       50,
       0,
       {R(20, 10, 20, 20), R(280, 10, 20, 20)}},
      {"constraints that cross leave that axis alone",
       {{R(80, 10, 20, 20), parent, 40, 32}, {R(90, 10, 20, 20), R(100, 0, 100, 100), 40, 32}},
       5,
       5,
       {R(80, 15, 20, 20), R(90, 15, 20, 20)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TransformLayoutSelection(c.items, c.dx, c.dy, false), c.expected);
  }
  // An empty selection returns an empty list in both modes.
  EXPECT_TRUE(TransformLayoutSelection({}, 5, 5, false).empty());
  EXPECT_TRUE(TransformLayoutSelection({}, 5, 5, true).empty());
}

// With true, dx and dy resize the selection's union, and each item scales about the union's
// top-left corner. Worked pair: the union 10..100 grows from 90 to 190, a factor of about 2.11, so
// widths become 84 and the second item starts at 10 + 50·2.11 ≈ 116. Shrinking the 140-wide union
// by 140 would push the right item left of its parent at 100, so the factor stops at 0.9: 10 +
// 100·0.9 = 100, and widths 40·0.9 = 36. The axes are limited separately: width stops at the
// parent's 150 while height reaches 200.
TEST(LayoutSelection, ScalingKeepsMinimumsAndParentsAboutTheTopLeftCorner) {
  using R = juce::Rectangle<int>;
  struct Case {
    const char* what;
    std::vector<LayoutSelectionItem> items;
    int dx, dy;
    std::vector<R> expected;
  };
  const R big(0, 0, 1000, 1000);
  const Case cases[] = {
      {"one pixel wide uses a width of one",
       {{R(10, 10, 1, 10), big, 1, 1}},
       9,
       0,
       {R(10, 10, 10, 10)}},
      {"shrinking stops at the minimum",
       {{R(0, 0, 100, 100), big, 40, 32}},
       -90,
       -90,
       {R(0, 0, 40, 32)}},
      {"an item below its minimum cannot shrink",
       {{R(0, 0, 20, 20), big, 40, 32}},
       -10,
       10,
       {R(0, 0, 20, 30)}},
      {"growing stops at the parent",
       {{R(0, 0, 100, 100), R(0, 0, 150, 400), 40, 32}},
       100,
       100,
       {R(0, 0, 150, 200)}},
      {"two items scale about the union's corner",
       {{R(10, 10, 40, 40), big, 40, 32}, {R(60, 10, 40, 40), big, 40, 32}},
       100,
       0,
       {R(10, 10, 84, 40), R(116, 10, 84, 40)}},
      {"an item right of the corner keeps its parent's left edge",
       {{R(10, 10, 40, 40), big, 1, 1}, {R(110, 10, 40, 40), R(100, 0, 200, 200), 1, 1}},
       -140,
       0,
       {R(10, 10, 36, 40), R(100, 10, 36, 40)}},
      {"bounds that cross keep the factor at one",
       {{R(0, 0, 100, 100), R(0, 0, 50, 50), 80, 80}},
       30,
       0,
       {R(0, 0, 100, 100)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TransformLayoutSelection(c.items, c.dx, c.dy, true), c.expected);
  }
}

}  // namespace
}  // namespace vantorel::desktop
