/*
 * Checks the text formats for pinned boards and box layouts, and the geometry that places boxes.
 * ReadBoardText turns text into a BoardFileContent of tagged items plus name-keyed sizes and rack
 * and module flags, and WriteBoardText writes those back. ReadBoxesText and WriteBoxesText do the
 * same for BoxRecord lists, with AcceptBoxRecord and SettleNextId holding the per-record and
 * next-id rules. PlaceBox, NewBoxSpot and Overlaps turn stored fractions into pixel rectangles,
 * and several tests read written text back to show both directions agree.
 */
#include "desktop/board/board_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::desktop::board_files {
namespace {

// Keeps only the ids of 'C' items, in file order, leaving out sizes and the 'K' items that also
// carry ids.
std::vector<int> PinnedIds(const BoardFileContent& content) {
  std::vector<int> ids;
  for (const BoardFileItem& item : content.items)
    if (item.tag == 'C') ids.push_back(item.id);
  return ids;
}

TEST(BoardFileText, ReadsEveryVersionAndItsBody) {
  struct Case {
    const char* text;
    int version;
    std::vector<int> ids;
  };
  // Text without a leading number reads as version 0, and versions 0 and 5 read no items. Version
  // 1 lists bare ids and drops refused ones such as 300, -3 and 226, and a refused C id such as
  // 400 is skipped too. An unknown tag, a short record, an unreadable number or one past int range
  // ends the reading, so every later line is lost.
  const Case cases[] = {
      {"", 0, {}},
      {"hello", 0, {}},
      {"4", 4, {}},
      {"5\nC 1 128 148\n", 5, {}},
      {"0\nC 1 128 148\n", 0, {}},
      {"1\n1 9 10 300 11\n", 1, {1, 9, 10, 11}},
      {"1 -3 225 226", 1, {225}},
      {"2\nC 9 128 148\nC 10 128 148\n", 2, {9, 10}},
      {"3 C 9 128 148 C 400 128 148 C 10 128 148", 3, {9, 10}},
      {"4\nC 9 128 148\nX 1\nC 10 128 148\n", 4, {9}},
      {"4\nC 9 128\n", 4, {}},
      {"4\nC 9 128 148\nC 10 abc 148\nC 11 128 148\n", 4, {9}},
      {"4\nC 99999999999 128 148\nC 9 128 148\n", 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BoardFileContent content = ReadBoardText(c.text);
    EXPECT_EQ(content.version, c.version);
    EXPECT_EQ(PinnedIds(content), c.ids);
  }
}

TEST(BoardFileText, ClampsSizesAndSkipsUnusableSlots) {
  // C widths clamp into 100..600 and heights into 112..360, while section widths clamp into
  // 120..2400 and heights into 0..1800. Of the four K lines for id 9, one item remains, holding
  // kSlotLimit - 1.
  const BoardFileContent content = ReadBoardText(
      "4\nC 9 50 1000\nC 10 700 100\nS \"FX / Delay\" 10 -5\nS big 5000 9000\n"
      "K 9 0\nK 9 2147483647\nK 9 1073741824\nK 9 1073741823\nK 10 7\n");
  ASSERT_EQ(content.items.size(), 4u);
  EXPECT_EQ(content.items[0], (BoardFileItem{'C', 9, 100, 360, 0}));
  EXPECT_EQ(content.items[1], (BoardFileItem{'C', 10, 600, 112, 0}));
  EXPECT_EQ(content.items[2], (BoardFileItem{'K', 9, 0, 0, kSlotLimit - 1}));
  EXPECT_EQ(content.items[3], (BoardFileItem{'K', 10, 0, 0, 7}));
  EXPECT_EQ(content.sections.at("FX / Delay"), (PerformanceSize{120, 0}));
  EXPECT_EQ(content.sections.at("big"), (PerformanceSize{2400, 1800}));
}

TEST(BoardFileText, ReadsRackAndModuleFlagsAndLaterLinesReplaceEarlier) {
  // A later R or S line for the same name overwrites the earlier one.
  const BoardFileContent content =
      ReadBoardText("4\nR \"FM\" 1\nR \"FM\" 0\nM \"FM / Operator 1\" 1\nS a 200 100\nS a 300 50");
  EXPECT_FALSE(content.racks.at("FM"));
  EXPECT_TRUE(content.modules.at("FM / Operator 1"));
  EXPECT_EQ(content.sections.at("a"), (PerformanceSize{300, 50}));
}

TEST(BoardFileText, QuotedNamesWithQuotesAndBackslashesRoundTrip) {
  const std::string name = "A \"quoted\" \\ name / x";
  // Writing escapes each quote and backslash in a name with a backslash, and reading restores
  // them.
  const std::string text = WriteBoardText(false, {}, {{name, {200, 100}}}, {{name, true}}, {});
  EXPECT_EQ(
      text,
      "4\nS \"A \\\"quoted\\\" \\\\ name / x\" 200 100\nR \"A \\\"quoted\\\" \\\\ name / x\" 1\n");
  const BoardFileContent back = ReadBoardText(text);
  EXPECT_EQ(back.sections.at(name), (PerformanceSize{200, 100}));
  EXPECT_TRUE(back.racks.at(name));
}

TEST(BoardFileText, AnUnterminatedNameEndsTheReading) {
  // The open quote swallows the rest of the text, so no section is stored and the later C 10 is
  // lost, while id 9, read before it, stays.
  const BoardFileContent content = ReadBoardText("4\nC 9 128 148\nS \"open 200 100\nC 10 128 148");
  EXPECT_EQ(PinnedIds(content), (std::vector<int>{9}));
  EXPECT_TRUE(content.sections.empty());
}

TEST(BoardFileText, WritesTheExactTextOfMainAndBoxBoards) {
  const std::vector<BoardFileControl> controls = {{9, 128, 148, 1}, {146, 160, 200, 3}};
  const std::map<std::string, PerformanceSize> sections = {
      {"WHOLE SOUND / Shared filter", {300, 200}}, {"FX / Delay", {240, 0}}};
  const std::map<std::string, bool> racks = {{"WHOLE SOUND", true}, {"FX", false}};
  const std::map<std::string, bool> modules = {{"FX / Delay", true}};
  // Main boards write version 4 with lines grouped C, S, R, M, K. Within a group, names follow the
  // maps' sorted order, so FX comes before WHOLE SOUND, and each control's fourth field reaches
  // only its K line.
  EXPECT_EQ(WriteBoardText(false, controls, sections, racks, modules),
            "4\n"
            "C 9 128 148\n"
            "C 146 160 200\n"
            "S \"FX / Delay\" 240 0\n"
            "S \"WHOLE SOUND / Shared filter\" 300 200\n"
            "R \"FX\" 0\n"
            "R \"WHOLE SOUND\" 1\n"
            "M \"FX / Delay\" 1\n"
            "K 9 1\n"
            "K 146 3\n");
  // The true flag writes a box board: version 2 with C lines only.
  EXPECT_EQ(WriteBoardText(true, controls, {}, {}, {}), "2\nC 9 128 148\nC 146 160 200\n");
}

TEST(BoardFileText, WrittenTextReadsBackUnchanged) {
  // Both sizes sit on the clamp limits, so they survive reading and the rewrite matches byte for
  // byte.
  const std::vector<BoardFileControl> controls = {{0, 100, 112, 5}, {225, 600, 360, 7}};
  const std::string text =
      WriteBoardText(false, controls, {{"S", {120, 1800}}}, {{"R", false}}, {{"M / x", true}});
  const BoardFileContent back = ReadBoardText(text);
  EXPECT_EQ(back.version, 4);
  ASSERT_EQ(back.items.size(), 4u);
  EXPECT_EQ(back.items[1], (BoardFileItem{'C', 225, 600, 360, 0}));
  EXPECT_EQ(back.items[3], (BoardFileItem{'K', 225, 0, 0, 7}));
  EXPECT_EQ(WriteBoardText(false, controls, back.sections, back.racks, back.modules), text);
}

// ---- boxes -----------------------------------------------------------------------------------

TEST(BoxesFileText, ReadsHeaderAndNextId) {
  struct Case {
    const char* text;
    int nextId;
    std::size_t boxes;
  };
  // Only version 1 reads boxes, while version 2 still keeps its next id. A next id of 0 or less
  // becomes 1, and 5000000 is capped at 1000001. Ids 0 and 1000001, huge coordinates and repeated
  // ids are skipped while reading goes on, whereas an unreadable field such as zero stops it. The
  // next id ends one past the largest kept id when that is higher, as 7 gives 8.
  const Case cases[] = {
      {"", 1, 0},
      {"word 5", 1, 0},
      {"1 5", 5, 0},
      {"2 9 3 \"A\" 0 0 0.5 0.5", 9, 0},
      {"1 0", 1, 0},
      {"1 -7", 1, 0},
      {"1 5000000", 1000001, 0},
      {"1 3 7 \"A\" 0 0 0.5 0.5", 8, 1},
      {"1 3 0 \"A\" 0 0 0.5 0.5 1000001 \"B\" 0 0 0.5 0.5 4 \"C\" 0 0 0.5 0.5", 5, 1},
      {"1 3 5 \"A\" 3e38 3e38 0.5 0.5 6 \"B\" 0 0 0.5 0.5", 7, 1},
      {"1 3 5 \"A\" 0 0 0.5 0.5 5 \"B\" 0 0 0.5 0.5", 6, 1},
      {"1 3 5 \"A\" 0 0 0.5 0.5 6 \"B\" zero 0 0.5 0.5 7 \"C\" 0 0 0.5 0.5", 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BoxesContent content = ReadBoxesText(c.text);
    EXPECT_EQ(content.nextId, c.nextId);
    EXPECT_EQ(content.boxes.size(), c.boxes);
  }
}

TEST(BoxesFileText, ClampsFractionsAndStopsAtSixtyFourBoxes) {
  // An unquoted name is one word. The x of -0.5 rises to 0, y 2 falls to 1, width 0.01 rises to
  // 0.08 and height 3 falls to 1, each clamped on its own.
  const BoxesContent clamped = ReadBoxesText("1 1 1 word -0.5 2 0.01 3\n");
  ASSERT_EQ(clamped.boxes.size(), 1u);
  EXPECT_EQ(clamped.boxes[0], (BoxRecord{1, "word", 0.0f, 1.0f, 0.08f, 1.0f}));

  std::string text = "1 1\n";
  // Reading stops at kMaxBoxes, which is 64, so ids 65 to 70 are dropped and the next id settles
  // on 65.
  for (int id = 1; id <= 70; ++id) text += std::to_string(id) + " \"B\" 0 0 0.5 0.5\n";
  const BoxesContent many = ReadBoxesText(text);
  EXPECT_EQ(many.boxes.size(), kMaxBoxes);
  EXPECT_EQ(many.boxes.back().id, 64);
  EXPECT_EQ(many.nextId, 65);
}

TEST(BoxesFileText, WritesSixSignificantDigitsAndNamesReadBack) {
  // Output has six significant digits, drops trailing zeros and the bare point, and switches to
  // exponent form for 0.00001.
  EXPECT_EQ(FractionText(0.648f), "0.648");
  EXPECT_EQ(FractionText(230.0f / 600.0f), "0.383333");
  EXPECT_EQ(FractionText(1.0f / 12.0f), "0.0833333");
  EXPECT_EQ(FractionText(1.0f), "1");
  EXPECT_EQ(FractionText(0.00001f), "1e-05");
  EXPECT_EQ(FractionText(0.0f), "0");
  const std::vector<BoxRecord> boxes = {
      {3, "Lead \"hot\" \\ keys", 0.648f, 0.02f, 0.34f, 0.383333f}};
  const std::string text = WriteBoxesText(4, boxes);
  EXPECT_EQ(text, "1 4\n3 \"Lead \\\"hot\\\" \\\\ keys\" 0.648 0.02 0.34 0.383333\n");
  const BoxesContent back = ReadBoxesText(text);
  ASSERT_EQ(back.boxes.size(), 1u);
  EXPECT_EQ(back.boxes[0].name, boxes[0].name);
  EXPECT_EQ(back.nextId, 4);
}

TEST(BoxesRecords, LayoutRecordsObeyTheFileRules) {
  BoxesContent content;
  content.nextId = 0;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Ids 0 and 1000001, an infinite or NaN coordinate and a repeat of id 9 are refused. Only the
  // accepted record is stored, clamped as reading clamps.
  EXPECT_FALSE(AcceptBoxRecord(content, {0, "zero", 0, 0, 0.5f, 0.5f}));
  EXPECT_FALSE(AcceptBoxRecord(content, {1000001, "big", 0, 0, 0.5f, 0.5f}));
  EXPECT_FALSE(AcceptBoxRecord(content, {2, "inf", inf, 0, 0.5f, 0.5f}));
  EXPECT_FALSE(AcceptBoxRecord(content, {2, "nan", 0, nan, 0.5f, 0.5f}));
  EXPECT_TRUE(AcceptBoxRecord(content, {9, "a", -3.0f, 4.0f, 0.0f, 9.0f}));
  EXPECT_FALSE(AcceptBoxRecord(content, {9, "again", 0, 0, 0.5f, 0.5f}));
  ASSERT_EQ(content.boxes.size(), 1u);
  EXPECT_EQ(content.boxes[0], (BoxRecord{9, "a", 0.0f, 1.0f, 0.08f, 1.0f}));
  content.nextId = 3;  // a layout that claims a next id below its own boxes
  // SettleNextId lifts 3 to 10, one past the stored id 9, and caps 2000000000 at kLastBoxId + 1.
  SettleNextId(content);
  EXPECT_EQ(content.nextId, 10);
  content.nextId = 2000000000;
  SettleNextId(content);
  EXPECT_EQ(content.nextId, kLastBoxId + 1);
}

// ---- placement -------------------------------------------------------------------------------

TEST(BoxPlacement, KeepsBoxesInsideAndAtLeastTheMinimumSize) {
  struct Case {
    float fx, fy, fw, fh;
    int width, height;
    PixelRect expected;
  };
  // Fractions of the area round to pixels, so 0.383333 of 600 gives 230. Sizes grow to at least
  // 220 by 150 but never past the area, a box that would spill out slides back inside, and a zero
  // area gives an empty rectangle.
  const Case cases[] = {
      {0.648f, 0.02f, 0.34f, 0.383333f, 1000, 600, {648, 12, 340, 230}},
      {0.0f, 0.0f, 0.01f, 0.01f, 1000, 600, {0, 0, 220, 150}},
      {0.95f, 0.95f, 0.5f, 0.5f, 1000, 600, {500, 300, 500, 300}},
      {-1.0f, -1.0f, 0.5f, 0.5f, 1000, 600, {0, 0, 500, 300}},
      {0.5f, 0.5f, 0.5f, 0.5f, 200, 100, {0, 0, 200, 100}},
      {0.0f, 0.0f, 3.0f, 3.0f, 1000, 600, {0, 0, 1000, 600}},
      {0.0f, 0.0f, 1.0f, 1.0f, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy << " in " << c.width);
    EXPECT_EQ(PlaceBox(c.fx, c.fy, c.fw, c.fh, c.width, c.height), c.expected);
  }
}

TEST(BoxPlacement, NewBoxesFillFreeCellsFromTheTopRight) {
  std::vector<PixelRect> placed;
  // Each call skips spots already taken, in the order right, left, then both one row lower. With
  // all four taken, the fifth call repeats the first.
  const std::vector<PixelRect> expected = {{648, 12, 340, 230},
                                           {296, 12, 340, 230},
                                           {648, 254, 340, 230},
                                           {296, 254, 340, 230},
                                           {648, 12, 340, 230}};
  for (const PixelRect& e : expected) {
    const PixelRect spot = NewBoxSpot(1000, 600, placed);
    EXPECT_EQ(spot, e);
    placed.push_back(spot);
  }
  // Small areas squeeze the 340 by 230 cell to fit, as 300 wide gives x 0, and an empty area still
  // gets a 1 by 1 rectangle.
  EXPECT_EQ(NewBoxSpot(300, 600, {}), (PixelRect{0, 12, 300, 230}));
  EXPECT_EQ(NewBoxSpot(1000, 100, {}), (PixelRect{648, 0, 340, 100}));
  EXPECT_EQ(NewBoxSpot(0, 0, {}), (PixelRect{0, 0, 1, 1}));
}

TEST(BoxPlacement, TouchingEdgesDoNotOverlap) {
  // A shared edge or a zero width counts as no overlap.
  EXPECT_FALSE(Overlaps({0, 0, 10, 10}, {10, 0, 10, 10}));
  EXPECT_TRUE(Overlaps({0, 0, 10, 10}, {9, 9, 10, 10}));
  EXPECT_FALSE(Overlaps({0, 0, 0, 10}, {0, 0, 10, 10}));
}

}  // namespace
}  // namespace vantorel::desktop::board_files
