/*
 * Checks the layout text helpers. LimitLayoutText cuts text to kLayoutTextLimit bytes at a UTF-8
 * character boundary. WriteLayoutQuoted writes a quoted field on a single line, and
 * ReadLayoutQuoted reads it back and leaves the stream just past the field. Each test walks a
 * table of cases under SCOPED_TRACE, so a failure names its case.
 */
#include "desktop/layout/layout_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vantorel::desktop {
namespace {

// Concatenates piece the given number of times; a count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(LayoutText, CutsAt160BytesWithoutSplittingACharacter) {
  const std::string e_acute = "\xc3\xa9";        // 2 bytes
  const std::string euro = "\xe2\x82\xac";       // 3 bytes
  const std::string emoji = "\xf0\x9f\x8e\xb9";  // 4 bytes
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The limit is 160 bytes, and a character that would end past it is dropped whole. For example,
  // 158 a's plus the 3-byte euro would need bytes 158 to 160, so only the a's stay, while after
  // 157 a's the euro ends on byte 160 and stays. Eighty-one e-acutes make 162 bytes and keep 80.
  const Case cases[] = {
      {"short ASCII stays", "Cutoff", "Cutoff"},
      {"160 ASCII bytes stay", Repeat("a", 160), Repeat("a", 160)},
      {"long ASCII is cut at 160", Repeat("a", 200), Repeat("a", 160)},
      {"a two-byte character across the limit goes whole", Repeat("a", 159) + e_acute,
       Repeat("a", 159)},
      {"a three-byte character across the limit goes whole", Repeat("a", 158) + euro + "b",
       Repeat("a", 158)},
      {"a four-byte character across the limit goes whole", Repeat("a", 157) + emoji,
       Repeat("a", 157)},
      {"a character ending at the limit stays", Repeat("a", 157) + euro + "zz",
       Repeat("a", 157) + euro},
      {"eighty two-byte characters fill the limit", Repeat(e_acute, 81), Repeat(e_acute, 80)},
      {"bytes that are no UTF-8 are cut where they stand", Repeat("\x80", 200),
       Repeat("\x80", 160)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = LimitLayoutText(c.text);
    EXPECT_EQ(cut, c.expected);
    // Whatever the input, the cut never exceeds the limit.
    EXPECT_LE(cut.size(), kLayoutTextLimit);
  }
}

TEST(LayoutText, QuotedStringsEscapeQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string bytes;
    const char* written;
  };
  // Newline, carriage return and tab get letter escapes, other control bytes and DEL a two-digit
  // hex escape, while bytes from 0x80 up are written raw.
  const Case cases[] = {
      {"", R"("")"},
      {"root/panel", R"("root/panel")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"two\nlines", R"("two\nlines")"},
      {"cr\rtab\t", R"("cr\rtab\t")"},
      {std::string("nul") + '\0' + "bell" + '\x07' + "del" + '\x7f', R"("nul\x00bell\x07del\x7f")"},
      {"R\xc3\xa9sonance", "\"R\xc3\xa9sonance\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::ostringstream out;
    WriteLayoutQuoted(out, c.bytes);
    EXPECT_EQ(out.str(), c.written);
    // The written field holds no raw newline, so it stays on one line.
    EXPECT_EQ(out.str().find('\n'), std::string::npos);

    // A trailing word shows that the reader stops right after the closing quote.
    std::istringstream in(out.str() + " next");
    std::string read;
    ASSERT_TRUE(ReadLayoutQuoted(in, read));
    EXPECT_EQ(read, c.bytes);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "next");
  }
}

TEST(LayoutText, ReadsFieldsAsTheFormatAlwaysHas) {
  struct Case {
    const char* text;
    bool reads;
    std::string expected;
  };
  // An unquoted field reads up to whitespace. An unclosed quote fails, as does a trailing lone
  // backslash or input that is only whitespace.
  const Case cases[] = {
      {R"(   "spaced out" rest)", true, "spaced out"},
      {"bare-word rest", true, "bare-word"},
      {R"("a\qb")", true, "aqb"},  // any other escaped character stands for itself
      {R"("\x4")", true, "x4"},    // an incomplete byte escape is just an x
      {R"("\xZ1")", true, "xZ1"},
      {R"("\X41")", true, "X41"},  // only the lower-case x escapes a byte
      {R"("\x41\x6a")", true, "Aj"},
      {"\"raw\ttab\"", true, "raw\ttab"},
      {R"("never closed)", false, ""},
      {R"("ends in escape\)", false, ""},
      {"   ", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    std::string read;
    EXPECT_EQ(static_cast<bool>(ReadLayoutQuoted(in, read)), c.reads);
    if (c.reads) {
      EXPECT_EQ(read, c.expected);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
