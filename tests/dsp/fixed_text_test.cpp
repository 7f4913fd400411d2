/*
 * Tests the fixed-size text sanitiser and the UTF-8 prefix measure. SanitizeFixedText cuts a char
 * field at the first ill-formed sequence, or where a character would cross the field's last byte,
 * and zero-fills the rest. ValidUtf8Prefix returns how many leading bytes are well formed. The
 * last test runs SanitizePatch to show that chord labels and macro names get the same repair.
 */
#include "dsp/fixed_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dsp/keyboard_chords.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

// Each case pairs input bytes with the prefix that must survive. One broken sequence drops itself
// and everything after it, even valid text that follows, as the "stray continuation byte" and
// "invalid lead" cases show.
TEST(FixedText, KeepsValidTextAndEndsBeforeTheFirstBrokenSequence) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"plain", "MY MACRO", "MY MACRO"},
      {"accents and symbols", "Ba\xc3\x9f \xe2\x99\xaf \xf0\x9f\x8e\xb9",
       "Ba\xc3\x9f \xe2\x99\xaf \xf0\x9f\x8e\xb9"},
      {"stray continuation byte",
       "AB\x80"
       "CD",
       "AB"},
      {"lead byte at the end", "PAD\xe2", "PAD"},
      {"lead byte before ascii", "X\xc3Y", "X"},
      {"two-byte overlong", "A\xc0\xaf", "A"},
      {"three-byte overlong", "A\xe0\x80\xaf", "A"},
      {"surrogate", "A\xed\xa0\x80", "A"},
      {"beyond the last code point", "A\xf4\x90\x80\x80", "A"},
      {"invalid lead",
       "A\xff"
       "B",
       "A"},
      {"largest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The field starts zeroed, and every case is well under 32 bytes, so each text is terminated
    // before the sanitiser runs.
    std::array<char, 32> field{};
    for (std::size_t i = 0; i < c.text.size(); ++i) field[i] = c.text[i];
    // Garbage after the terminator must not survive a cut either.
    field[30] = 'z';
    SanitizeFixedText(field.data(), field.size());
    EXPECT_EQ(std::string(field.data()), c.kept);
    // The measure on the raw bytes must agree with the sanitiser's cut, so both functions share
    // one notion of where the valid prefix ends.
    EXPECT_EQ(ValidUtf8Prefix(c.text.data(), c.text.size()), c.kept.size());
    // Only cut cases check the tail: when the whole text is kept, the 'z' planted past it is left
    // in place, and this loop would reject it.
    if (c.kept.size() < c.text.size()) {
      for (std::size_t i = c.kept.size(); i < field.size(); ++i) EXPECT_EQ(field[i], '\0') << i;
    }
  }
}

// An 8-byte field full of 'A' has no terminator, so the sanitiser spends the last byte on one and
// seven characters remain.
TEST(FixedText, AFullFieldGetsItsTerminatorAndNeverSplitsACharacter) {
  std::array<char, 8> field;
  field.fill('A');
  SanitizeFixedText(field.data(), field.size());
  EXPECT_EQ(std::string(field.data()), "AAAAAAA");

  // A three-byte character across the terminator's place is dropped whole.
  const std::string text = "ABCDE\xe2\x99\xaf";
  // This copies exactly eight bytes: five ASCII letters, then the three bytes of one character,
  // whose last byte lands on index 7, the terminator's place.
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = text[i];
  SanitizeFixedText(field.data(), field.size());
  EXPECT_EQ(std::string(field.data()), "ABCDE");
}

TEST(FixedText, SanitisingAPatchRepairsChordLabelsAndMacroNames) {
  auto patch = std::make_unique<Patch>();
  const std::string broken = "LEAD\xc3";
  // Only the string's five bytes are copied, so the field ends in a lead byte with nothing after
  // it, as in the "lead byte at the end" case.
  std::copy(broken.begin(), broken.end(), patch->performance.keyboard.label[2]);
  std::copy(broken.begin(), broken.end(), patch->macro[5].name);
  SanitizePatch(*patch);
  EXPECT_STREQ(patch->performance.keyboard.label[2], "LEAD");
  EXPECT_STREQ(patch->macro[5].name, "LEAD");
}

}  // namespace
}  // namespace vantorel::dsp
