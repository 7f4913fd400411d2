#include "io/patch_tags.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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
      {std::string(47, 'a') + " \xC3\xA9", {std::string(47, 'a') + " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTags(c.text), c.tags);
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
