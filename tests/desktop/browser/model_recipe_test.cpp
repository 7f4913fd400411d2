/*
 * Tests Recipe::Parse and Recipe::Serialize on the recipe text format. That format is a header
 * line with a version, then field lines such as name, patch, section and control, with quoted or
 * bare values. ErrorOf turns one parse into its error message, or an empty string on success, so a
 * single table loop checks each fault and each accepted edge. Further tests cover how numeric ids
 * are read, CRLF input, escaping of quotes and backslashes, random round trips and the embedded
 * example recipe.
 */
#include "desktop/browser/model_recipe.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "vantorel_model_data.h"

namespace vantorel::desktop::modelling {
namespace {

// A valid header, name, patch and one section with no controls yet, so it only becomes complete
// once a control line is appended. Its header line is 17 characters long, which is why later tests
// use kHead + 17 or substr(17) to replace it.
constexpr const char* kHead =
    "VANTOREL_MODEL 1\nname \"Test\"\npatch \"sound.vantorel\"\nsection \"ONE\" \"\"\n";

// Only std::runtime_error is caught, so any other exception from Parse fails the test instead of
// reading as a message.
std::string ErrorOf(std::string_view text) {
  try {
    Recipe::Parse(text);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// Section i holds one control with id i, so the ids stay distinct and a count of 17 breaks only
// the section limit, not any id rule.
std::string ManySections(int count) {
  std::string text = "VANTOREL_MODEL 1\nname n\npatch a.vantorel\n";
  for (int i = 0; i < count; ++i) {
    text += "section \"S" + std::to_string(i) + "\" \"\"\ncontrol " + std::to_string(i) +
            " \"L\" \"\" \"\"\n";
  }
  return text;
}

TEST(ModelRecipe, ParserMessagesForEveryKindOfFault) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // ok is a complete one-control recipe, so anything appended to it is the only possible cause of
  // a failure.
  const std::string ok = std::string(kHead) + "control 0 \"Out\" \"\" \"\"\n";
  // Besides size and field faults, the ids cover numbers that a plain unsigned conversion would
  // wrap or truncate. For example, -18446744073709551615 wraps to 1 in 64 bits and 4294967297
  // reduces to 1 in 32 bits. The first is refused as a malformed control line; 4294967297 and 226
  // are refused as bad ids. Macro rules run both ways: id 177 needs a macro name, while id 0 must
  // have none. An unknown field counts as unknown only when it has a value; without one, like a
  // blank or space-only line, it is a field fault.
  const Case cases[] = {
      {"too large", std::string(kMaxRecipeBytes + 1, ' '), kRecipeTooLargeMessage},
      {"empty", "", kRecipeEmptyMessage},
      {"version 2", "VANTOREL_MODEL 2\n", kRecipeUnsupportedMessage},
      {"lower-case header", "vantorel_model 1\n", kRecipeUnsupportedMessage},
      {"header alone", "VANTOREL_MODEL 1\n", kRecipeIncompleteMessage},
      {"section unterminated", std::string(kHead) + "section \"A\" \"open\n",
       kRecipeSectionMessage},
      {"section missing description", std::string(kHead) + "section \"A\"\n",
       kRecipeSectionMessage},
      {"section empty title", ok + "section \"\" \"\"\n", kRecipeSectionSizeMessage},
      {"section title 81", ok + "section \"" + Repeat('t', 81) + "\" \"\"\n",
       kRecipeSectionSizeMessage},
      {"section description 513", ok + "section T \"" + Repeat('d', 513) + "\"\n",
       kRecipeSectionSizeMessage},
      {"17th section", ManySections(17), kRecipeSectionSizeMessage},
      {"control before section",
       "VANTOREL_MODEL 1\nname n\npatch a.vantorel\ncontrol 0 \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control missing macro", std::string(kHead) + "control 0 \"L\" \"\"\n",
       kRecipeControlMessage},
      {"control id not a number", std::string(kHead) + "control x \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control id 226", std::string(kHead) + "control 226 \"L\" \"\" \"\"\n",
       kRecipeControlIdMessage},
      {"control id -1", std::string(kHead) + "control -1 \"L\" \"\" \"\"\n", kRecipeControlMessage},
      {"control id wrapping to 1",
       std::string(kHead) + "control -18446744073709551615 \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control id beyond every integer",
       std::string(kHead) + "control 18446744073709551617 \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control id with a fraction", std::string(kHead) + "control 1.5 \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control id joined to text", std::string(kHead) + "control 1x \"L\" \"\" \"\"\n",
       kRecipeControlMessage},
      {"control id 2^32 + 1", std::string(kHead) + "control 4294967297 \"L\" \"\" \"\"\n",
       kRecipeControlIdMessage},
      {"version with text", "VANTOREL_MODEL 1x\n", kRecipeUnsupportedMessage},
      {"version 1.5", "VANTOREL_MODEL 1.5\n", kRecipeUnsupportedMessage},
      {"duplicate id across sections", ok + "section \"TWO\" \"\"\ncontrol 0 \"L\" \"\" \"\"\n",
       kRecipeControlIdMessage},
      {"empty label", std::string(kHead) + "control 0 \"\" \"\" \"\"\n",
       kRecipeControlDescriptionMessage},
      {"label 81", std::string(kHead) + "control 0 \"" + Repeat('l', 81) + "\" \"\" \"\"\n",
       kRecipeControlDescriptionMessage},
      {"description 513",
       std::string(kHead) + "control 0 \"L\" \"" + Repeat('d', 513) + "\" \"\"\n",
       kRecipeControlDescriptionMessage},
      {"macro 48", std::string(kHead) + "control 177 \"L\" \"\" \"" + Repeat('m', 48) + "\"\n",
       kRecipeMacroBindingMessage},
      {"macro without name", std::string(kHead) + "control 177 \"L\" \"\" \"\"\n",
       kRecipeMacroNameMessage},
      {"macro on plain control", std::string(kHead) + "control 0 \"L\" \"\" \"M\"\n",
       kRecipeMacroBindingMessage},
      {"name twice", ok + "name \"again\"\n", kRecipeFieldMessage},
      {"broken repeat", ok + "name\n", kRecipeFieldMessage},
      {"white-space line", ok + "   \n", kRecipeFieldMessage},
      {"unknown field with value", ok + "colour \"red\"\n", kRecipeUnknownFieldMessage},
      {"unknown field without value", ok + "colour\n", kRecipeFieldMessage},
      {"field over 1024", ok + "note \"" + Repeat('n', 1025) + "\"\n", kRecipeFieldMessage},
      {"two unquoted words", ok + "note two words\n", kRecipeUnexpectedDataMessage},
      {"data after control", std::string(kHead) + "control 0 \"L\" \"\" \"\" extra\n",
       kRecipeUnexpectedDataMessage},
      {"no control", std::string(kHead), kRecipeIncompleteMessage},
      {"no name", "VANTOREL_MODEL 1\npatch a.vantorel\nsection S \"\"\ncontrol 0 L \"\" \"\"\n",
       kRecipeIncompleteMessage},
      {"parent folder",
       "VANTOREL_MODEL 1\nname n\npatch \"../a.vantorel\"\nsection S \"\"\n"
       "control 0 L \"\" \"\"\n",
       kRecipeSiblingMessage},
      {"drive prefix",
       "VANTOREL_MODEL 1\nname n\npatch \"C:a.vantorel\"\nsection S \"\"\n"
       "control 0 L \"\" \"\"\n",
       kRecipeSiblingMessage},
      {"wrong ending",
       "VANTOREL_MODEL 1\nname n\npatch \"a.vnmodel\"\nsection S \"\"\n"
       "control 0 L \"\" \"\"\n",
       kRecipeSiblingMessage},
      {"empty section", ok + "section \"TWO\" \"\"\n", kRecipeEmptySectionMessage},
  };
  // All cases share one assertion, so SCOPED_TRACE labels each failure with its case name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.text), c.message);
  }
}

TEST(ModelRecipe, RetiredControlsAreRefused) {
  int retired = -1;
  // Finds the lowest id below dsp::kControlCount that has no descriptor and stops at the first
  // such id.
  for (int id = 0; id < dsp::kControlCount && retired < 0; ++id) {
    if (dsp::DescriptorFor(static_cast<dsp::ControlId>(id)) == nullptr) retired = id;
  }
  // If every id has a descriptor there is nothing to refuse, so the test stops here.
  ASSERT_GE(retired, 0);
  // A well-formed line with such an id is refused with the description message, not the id
  // message.
  EXPECT_EQ(ErrorOf(std::string(kHead) + "control " + std::to_string(retired) + " L \"\" \"\"\n"),
            kRecipeControlDescriptionMessage);
}

TEST(ModelRecipe, AnIdIsTheOneWholeNumberItsTextDenotes) {
  // Written as the instrument never writes it but denoting exactly one id, the id is that one.
  const std::pair<const char*, int> cases[] = {{"+149", 149},   {"0149", 149}, {"149.0", 149},
                                               {"1.49e2", 149}, {"15e1", 150}, {"0e5", 0}};
  // Each text denotes exactly one whole number, so a sign, a leading zero, a zero fraction or an
  // exponent is accepted. For example, 15e1 gives 150 and 0e5 gives 0, whereas 1.5 in the fault
  // table is refused.
  for (const auto& [text, id] : cases) {
    SCOPED_TRACE(text);
    // Swaps kHead's 17-character header for VANTOREL_MODEL +1, so the version is also read as a
    // signed number.
    const Recipe recipe = Recipe::Parse(std::string("VANTOREL_MODEL +1\n") + (kHead + 17) +
                                        "control " + text + " \"L\" \"\" \"\"\n");
    ASSERT_EQ(recipe.sections.size(), 1u);
    ASSERT_EQ(recipe.sections[0].controls.size(), 1u);
    EXPECT_EQ(static_cast<int>(recipe.sections[0].controls[0].id), id);
  }
}

TEST(ModelRecipe, AcceptsTheEdgesOfEveryLimit) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string ok = std::string(kHead) + "control 0 \"Out\" \"\" \"\"\n";
  // The padding is a comment line of x characters with no final newline, sized to end exactly at
  // kMaxRecipeBytes. Its acceptance shows the limit is inclusive, one byte below the too-large
  // fault case.
  std::string padded = ok + "#";
  padded += std::string(kMaxRecipeBytes - padded.size(), 'x');
  std::string hundredTwentyEight = "VANTOREL_MODEL 1\nname n\npatch a.vantorel\n";
  int id = 0;
  // Builds 16 sections of 8 controls, 128 in all. Ids without a descriptor are skipped, and so are
  // relative-macro ids, since those would need a macro name.
  for (int section = 0; section < 16; ++section) {
    hundredTwentyEight += "section S \"\"\n";
    for (int i = 0; i < 8; ++i, ++id) {
      while (dsp::DescriptorFor(static_cast<dsp::ControlId>(id)) == nullptr ||
             IsRelativeMacro(static_cast<unsigned>(id)))
        ++id;
      hundredTwentyEight += "control " + std::to_string(id) + " L \"\" \"\"\n";
    }
  }
  const Case cases[] = {
      {"exactly the size limit", padded},
      {"header with more words", "VANTOREL_MODEL 1 extra words\n" + ok.substr(17)},
      {"comment line", ok + "# a comment\n"},
      {"macro of 47", std::string(kHead) + "control 177 L \"\" \"" + Repeat('m', 47) + "\"\n"},
      {"bare ending",
       "VANTOREL_MODEL 1\nname n\npatch .vantorel\nsection S \"\"\ncontrol 0 L "
       "\"\" \"\"\n"},
      {"sixteen sections", ManySections(16)},
      {"128 controls", hundredTwentyEight},
      {"unquoted word", ok + "note word\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.text), "");
  }
  // A 129th control over the same sections.
  std::string tooMany = hundredTwentyEight;
  // Carries on from the id after the last one used and skips the same kinds of ids. The extra
  // control is therefore valid on its own, and only the total of 129 is refused, reported with the
  // id message.
  for (++id; dsp::DescriptorFor(static_cast<dsp::ControlId>(id)) == nullptr ||
             IsRelativeMacro(static_cast<unsigned>(id));
       ++id) {
  }
  tooMany += "control " + std::to_string(id) + " L \"\" \"\"\n";
  EXPECT_EQ(ErrorOf(tooMany), kRecipeControlIdMessage);
}

TEST(ModelRecipe, CarriageReturnsReadAsWhiteSpace) {
  const std::string crlf =
      "VANTOREL_MODEL 1\r\nname \"Test\"\r\npatch \"sound.vantorel\"\r\nsection \"ONE\" "
      "\"\"\r\ncontrol 0 \"Out\" \"\" \"\"\r\n";
  // A CR before each newline reads as trailing white space, so the parsed name and label carry no
  // CR.
  const Recipe recipe = Recipe::Parse(crlf);
  EXPECT_EQ(recipe.name, "Test");
  EXPECT_EQ(recipe.sections.at(0).controls.at(0).label, "Out");
  // A line holding only a CR fails like any other white-space-only line.
  EXPECT_EQ(ErrorOf(crlf + "\r\n"), kRecipeFieldMessage);
}

TEST(ModelRecipe, WritesQuotesAndBackslashesEscapedAndReadsThemBack) {
  Recipe recipe;
  recipe.name = "Say \"hi\" \\ there";
  recipe.patch = "a b.vantorel";
  recipe.note = "note";
  // The macro control 177 needs a macro name, given here with quotes inside it; the plain control
  // 0 gets none.
  recipe.sections.push_back({"T\"itle\\", "line", {{dsp::kControlMacro1, "M", "d", "Mac \"1\""}}});
  recipe.sections.push_back({"Two", "", {{static_cast<dsp::ControlId>(0), "Out", "", ""}}});
  const std::string text = recipe.Serialize();
  // Within quoted values a quote is written as backslash-quote and a backslash as two backslashes.
  EXPECT_NE(text.find("section \"T\\\"itle\\\\\" \"line\"\n"), std::string::npos);
  EXPECT_NE(text.find("control 177 \"M\" \"d\" \"Mac \\\"1\\\"\"\n"), std::string::npos);
  // The description is left unset, yet it is still written as a quoted empty value.
  EXPECT_NE(text.find("description \"\"\n"), std::string::npos);
  EXPECT_EQ(Recipe::Parse(text), recipe);
}

TEST(ModelRecipe, EveryParsedRecipeRoundTripsThroughItsText) {
  // Recipes built from random pieces: whatever parses must parse again, equal, from its text.
  std::mt19937_64 random(7);
  // Quote, backslash, space, comment sign and a non-ASCII letter are mixed in to stress quoting
  // and escaping.
  const char* pieces[] = {"\"", "\\", " ", "a", "Z", "#", "é"};
  int parsed = 0;
  for (int round = 0; round < 300; ++round) {
    Recipe recipe;
    const auto text = [&] {
      std::string s;
      const int length = static_cast<int>(random() % 6) + 1;
      for (int i = 0; i < length; ++i) s += pieces[random() % std::size(pieces)];
      return s;
    };
    recipe.name = text();
    recipe.patch = text() + ".vantorel";
    recipe.description = text();
    const int sections = static_cast<int>(random() % 3) + 1;
    // Ids only increase across sections, so each section's single control gets a distinct id that
    // has a descriptor.
    unsigned id = 0;
    for (int s = 0; s < sections; ++s) {
      Section section{text(), text(), {}};
      while (dsp::DescriptorFor(static_cast<dsp::ControlId>(id)) == nullptr) ++id;
      section.controls.push_back(
          {static_cast<dsp::ControlId>(id), text(), text(), IsRelativeMacro(id) ? text() : ""});
      ++id;
      recipe.sections.push_back(section);
    }
    Recipe read;
    try {
      read = Recipe::Parse(recipe.Serialize());
    } catch (const std::runtime_error&) {
      continue;  // a random title with only spaces, say, is not a recipe
    }
    ++parsed;
    // Compares against the first parse rather than the built recipe, so the check holds even where
    // the two differ.
    EXPECT_EQ(Recipe::Parse(read.Serialize()), read);
  }
  // More than a third of the 300 rounds must parse, so the round-trip check cannot pass just
  // because every round was skipped.
  EXPECT_GT(parsed, 100);
}

TEST(ModelRecipe, TheEmbeddedExampleParses) {
  // The embedded example is given as a pointer and a byte count, and it is read through a
  // string_view of exactly that length.
  const Recipe recipe = Recipe::Parse(std::string_view(
      VantorelModelData::plucked_body_vnmodel, VantorelModelData::plucked_body_vnmodelSize));
  EXPECT_EQ(recipe.name, "Plucked body / oud study");
  EXPECT_EQ(recipe.patch, "plucked_body.vantorel");
  ASSERT_EQ(recipe.sections.size(), 3u);
  EXPECT_EQ(recipe.sections[0].controls[0].id, dsp::kControlMacro1);
  EXPECT_EQ(recipe.sections[0].controls[0].macro, "Excitation");
  EXPECT_EQ(recipe.sections[2].controls.back().label, "Output");
  EXPECT_EQ(Recipe::Parse(recipe.Serialize()), recipe);
}

}  // namespace
}  // namespace vantorel::desktop::modelling
