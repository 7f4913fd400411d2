#include "io/patch_tags.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/patch_document.h"
#include "io/patch_file.h"

namespace vantorel::io {
namespace {

using Tags = std::vector<std::string>;

TEST(PatchTags, ParsingTrimsLowerCasesAndSkipsRepeats) {
  struct Case {
    std::string text;
    Tags tags;
  };
  const std::string accented_capital = "\xC3\x89t\xC3\xA9";  // capital E acute stays capital
  const Case cases[] = {
      {" Rock , POP,rock,, ", {"rock", "pop"}},
      {"", {}},
      {",,, ,\t,", {}},
      {"\tDeep\r\n", {"deep"}},
      {"a\nb,c", {"c"}},
      {"a\rb", {}},
      {accented_capital, {accented_capital}},
      {std::string(60, 'Q'), {std::string(48, 'q')}},
      // Byte 48 continues a two-byte character that starts at byte 47: cut before it.
      {std::string(47, 'a') + "\xC3\xA9" + "zz", {std::string(47, 'a')}},
      {"x" + std::string(50, '\x80'), {}},
      // The cut leaves a blank at the end, which goes too.
      {std::string(47, 'a') + " \xC3\xA9", {std::string(47, 'a')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTags(c.text), c.tags);
  }
}

// A tag read back from the text it was saved as is the same tag, also when the 48-byte cut
// falls just after a blank.
TEST(PatchTags, ATagReadsBackAsItWasSaved) {
  struct Case {
    std::string piece;
    Tags tags;
  };
  const Case cases[] = {
      {std::string(47, 'a') + " " + std::string(10, 'b'), {std::string(47, 'a')}},
      {std::string(45, 'a') + "  \t" + std::string(10, 'b'), {std::string(45, 'a')}},
      // Blanks before the tag do not count towards its 48 bytes.
      {"  " + std::string(47, 'a') + " bc", {std::string(47, 'a')}},
      // The cut backs off before a two-byte character and lands after a blank.
      {std::string(46, 'a') + " \xC3\xA9z", {std::string(46, 'a')}},
      {std::string(40, 'a') + " " + std::string(7, 'b') + " c",
       {std::string(40, 'a') + " bbbbbbb"}},
      // A line break inside the kept bytes still drops the piece whole.
      {std::string(47, 'a') + "\nxyz", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    const Tags tags = ParseTags(c.piece + ", Other");
    Tags expected = c.tags;
    expected.push_back("other");
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(NormalizeTags(tags), tags);
    EXPECT_EQ(ParseTags(JoinTags(tags)), tags);

    PatchDocument document;
    document.tags = tags;
    const std::string text = PatchFile::Serialize(document);
    const PatchDocument loaded = PatchFile::Parse(text);
    EXPECT_EQ(loaded.tags, tags);
    EXPECT_EQ(PatchFile::Serialize(loaded), text);
  }
}

std::string Numbered(char letter, int number) {
  std::string tag(1, letter);
  tag += std::to_string(number);
  return tag;
}

TEST(PatchTags, ListsHoldAtMostThirtyTwoTagsCountingOnlyKeptOnes) {
  // Forty distinct pieces after a repeat and an empty piece: the repeat and the empty piece take
  // no place, so the list ends with the 31st numbered tag.
  std::string text = "dup, ,DUP,";
  Tags expected = {"dup"};
  for (int i = 0; i < 40; ++i) {
    text += Numbered('t', i);
    text += ',';
    if (expected.size() < kMaxTags) expected.push_back(Numbered('t', i));
  }
  EXPECT_EQ(ParseTags(text), expected);

  Tags pieces = {"", "Dup", "dup"};
  for (int i = 0; i < 40; ++i) pieces.push_back(Numbered('T', i));
  EXPECT_EQ(NormalizeTags(pieces), expected);
}

TEST(PatchTags, JoiningNormalisesFirst) {
  EXPECT_EQ(JoinTags({"B", "a", "b"}), "b, a");
  EXPECT_EQ(JoinTags({}), "");
  EXPECT_EQ(JoinTags({" ", ","}), "");
}

TEST(PatchTags, FilterNeedsEveryTagItNames) {
  struct Case {
    Tags tags;
    const char* filter;
    bool matches;
  };
  const Case cases[] = {
      {{"rock"}, "Rock", true},
      {{"rock"}, "rock, pop", false},
      {{"pop", "rock"}, "rock,pop", true},
      {{}, ", ,", true},
      {{"rock"}, "", true},
      {{}, "rock", false},
      {{"Rock"}, "rock", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(MatchesTag(c.tags, c.filter), c.matches);
  }
}

TEST(PatchTags, EditFailureNamesItsCauseAndTheFilesToCheck) {
  const auto cause = std::make_exception_ptr(std::runtime_error("cannot write Vantorel patch"));
  EXPECT_EQ(TagEditFailure::Message(cause, {}),
            "Could not update saved patch tags: cannot write Vantorel patch");
  const TagEditFailure failure(cause, {"/a/one.vantorel", "/b/two.vantorel"});
  EXPECT_STREQ(failure.what(),
               "Could not update saved patch tags: cannot write Vantorel patch. Recovery "
               "incomplete; check these files: /a/one.vantorel /b/two.vantorel");
  EXPECT_EQ(failure.unrecovered_files.size(), 2u);
  EXPECT_EQ(failure.cause, cause);

  EXPECT_EQ(TagEditFailure::Message(std::make_exception_ptr(42), {}),
            "Could not update saved patch tags");
  EXPECT_EQ(TagEditFailure::Message(std::make_exception_ptr(42), {"/c"}),
            "Could not update saved patch tags. Recovery incomplete; check these files: /c");
  EXPECT_EQ(TagEditFailure::Message(nullptr, {}), "Could not update saved patch tags");
}

}  // namespace
}  // namespace vantorel::io
