/*
 * Builds RelativeMacroEditor dialogs from macros with a chosen number of targets and checks their
 * size, the rows they show and the macro they hand back on apply. Each row converts between the
 * stored signed depth and mode and what it shows: a direction picker, a mode picker and a
 * magnitude slider, joined again when Apply is pressed. Targets without a row go back unchanged.
 * MacroNameBytes is checked on its own: it trims the name, falls back to "MACRO" and keeps whole
 * UTF-8 characters within 47 bytes.
 */
#include "desktop/modulation/relative_macro_editor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantorel::desktop {
namespace {

// Fills targets 0 to n-1 with controls 9, 10 and so on, each in scale mode at depth 1, on a macro
// named "WARMTH" at amount 0.4.
dsp::RelativeMacro MacroWith(int targets) {
  dsp::RelativeMacro macro;
  macro.present = true;
  std::strcpy(macro.name, "WARMTH");
  macro.amount = 0.4f;
  for (int i = 0; i < targets; ++i) {
    macro.target[static_cast<std::size_t>(i)].control = static_cast<dsp::ControlId>(9 + i);
    macro.target[static_cast<std::size_t>(i)].mode = dsp::RelativeMode::scale;
    macro.target[static_cast<std::size_t>(i)].depth = 1.0f;
  }
  return macro;
}

class RelativeMacroEditorTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
  dsp::Patch patch;
};

// Width is always 650; up to 2 rows the height is 310, each row from 2 to 6 adds 70, and 7 or more
// rows stop at 640.
TEST_F(RelativeMacroEditorTest, SizesItselfByItsMappableTargets) {
  struct Case {
    int targets;
    int height;
  };
  const Case cases[] = {{0, 310}, {1, 310}, {2, 310}, {4, 450}, {6, 590}, {7, 640}, {20, 640}};
  for (const Case& c : cases) {
    RelativeMacroEditor editor(patch, MacroWith(c.targets), false, nullptr);
    EXPECT_EQ(editor.getWidth(), 650) << c.targets;
    EXPECT_EQ(editor.getHeight(), c.height) << c.targets;
    // Every mappable target gets a row, even when the height has stopped growing.
    EXPECT_EQ(static_cast<int>(editor.Rows().size()), c.targets);
  }
}

TEST_F(RelativeMacroEditorTest, ShowsDirectionModeAndAmountAndWritesThemBack) {
  dsp::RelativeMacro macro = MacroWith(2);
  macro.target[0].depth = -1.5f;
  macro.target[1].mode = dsp::RelativeMode::offset;
  macro.target[1].depth = 0.25f;
  macro.target[2].control = dsp::ControlId{178};  // a macro control cannot be a target
  macro.target[2].depth = 0.7f;
  std::vector<dsp::RelativeMacro> delivered;
  RelativeMacroEditor editor(patch, macro, false,
                             [&delivered](dsp::RelativeMacro m) { delivered.push_back(m); });
  ASSERT_EQ(editor.Rows().size(), 2u);
  // A negative depth shows as direction "DOWN / -" with the magnitude on the slider, so -1.5 in
  // scale mode reads "1.50 oct".
  auto& down = *editor.Rows()[0];
  EXPECT_EQ(down.direction.getText(), juce::String("DOWN / -"));
  EXPECT_EQ(down.mode.getText(), juce::String("SCALE / OCT"));
  EXPECT_EQ(down.depth.getTextFromValue(down.depth.getValue()), juce::String("1.50 oct"));
  EXPECT_EQ(down.depth.getComponentID(), juce::String("macro-depth-0"));
  auto& offset = *editor.Rows()[1];
  EXPECT_EQ(offset.depth.getTextFromValue(offset.depth.getValue()), juce::String("25 %"));
  // Mode id 1 is scale; switching from offset keeps the raw 0.25 and only changes its unit.
  offset.mode.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(offset.depth.getTextFromValue(offset.depth.getValue()), juce::String("0.25 oct"));

  editor.ApplyButton().onClick();
  ASSERT_EQ(delivered.size(), 1u);
  const dsp::RelativeMacro& out = delivered[0];
  EXPECT_EQ(out.target[0].mode, dsp::RelativeMode::scale);
  EXPECT_FLOAT_EQ(out.target[0].depth, -1.5f);
  EXPECT_EQ(out.target[1].mode, dsp::RelativeMode::scale);
  EXPECT_FLOAT_EQ(out.target[1].depth, 0.25f);
  // Target 2 has no row, so it is copied back exactly.
  EXPECT_EQ(out.target[2], macro.target[2]);  // no row: written back as it was
  EXPECT_FLOAT_EQ(out.amount, 0.4f);
  EXPECT_TRUE(out.present);
  EXPECT_STREQ(out.name, "WARMTH");
}

// A new macro, the third argument true, labels Apply as create and replace and hides the mode
// picker until details are shown.
TEST_F(RelativeMacroEditorTest, DirectionAndDetailsButtonWork) {
  std::vector<dsp::RelativeMacro> delivered;
  RelativeMacroEditor editor(patch, MacroWith(1), true,
                             [&delivered](dsp::RelativeMacro m) { delivered.push_back(m); });
  EXPECT_EQ(editor.ApplyButton().getButtonText(), juce::String("CREATE + REPLACE"));
  EXPECT_FALSE(editor.Rows()[0]->mode.isVisible());
  editor.DetailsButton().onClick();
  EXPECT_TRUE(editor.Rows()[0]->mode.isVisible());
  EXPECT_EQ(editor.DetailsButton().getButtonText(), juce::String("HIDE DETAILS"));
  // Direction id 2 is down; no notification is sent, so the value is read only when Apply runs.
  editor.Rows()[0]->direction.setSelectedId(2, juce::dontSendNotification);
  editor.Rows()[0]->mode.setSelectedId(2, juce::sendNotificationSync);  // 1 oct is 100 %
  EXPECT_DOUBLE_EQ(editor.Rows()[0]->depth.getValue(), 100.0);
  editor.ApplyButton().onClick();
  EXPECT_EQ(delivered.back().target[0].mode, dsp::RelativeMode::offset);
  EXPECT_FLOAT_EQ(delivered.back().target[0].depth, -1.0f);
  // Opened for an existing macro, Apply reads "APPLY MAPPINGS".
  RelativeMacroEditor existing(patch, MacroWith(1), false, nullptr);
  EXPECT_EQ(existing.ApplyButton().getButtonText(), juce::String("APPLY MAPPINGS"));
  existing.ApplyButton().onClick();  // without a callback it only closes
}

TEST(RelativeMacroName, KeepsAtMost47BytesOfWholeCharacters) {
  const std::string sixty(60, 'a');
  // Sixty bytes are cut to 47.
  EXPECT_EQ(MacroNameBytes(juce::String(sixty)), std::string(47, 'a'));
  const juce::String accented =
      juce::String(std::string(46, 'b')) + juce::String::fromUTF8("\xc3\xa9");
  // 46 bytes plus the two-byte é would make 48, so the whole character is dropped rather than
  // split.
  EXPECT_EQ(MacroNameBytes(accented), std::string(46, 'b'));
  // Blank or empty names fall back to "MACRO"; other names are trimmed.
  EXPECT_EQ(MacroNameBytes("   "), "MACRO");
  EXPECT_EQ(MacroNameBytes(""), "MACRO");
  EXPECT_EQ(MacroNameBytes("  Bright  "), "Bright");
  const juce::String fits = juce::String(std::string(45, 'c')) + juce::String::fromUTF8("\xc3\xa9");
  // 45 bytes plus é is exactly 47, so it is kept.
  EXPECT_EQ(MacroNameBytes(fits), std::string(45, 'c') + "\xc3\xa9");
}

TEST_F(RelativeMacroEditorTest, ApplyStoresTheTrimmedNameOrMacro) {
  std::vector<dsp::RelativeMacro> delivered;
  RelativeMacroEditor editor(patch, MacroWith(1), false,
                             [&delivered](dsp::RelativeMacro m) { delivered.push_back(m); });
  // Whitespace only is stored as "MACRO".
  editor.NameEditor().setText("    ", false);
  editor.ApplyButton().onClick();
  EXPECT_STREQ(delivered.back().name, "MACRO");
  editor.NameEditor().setText(" Air ", false);
  editor.ApplyButton().onClick();
  EXPECT_STREQ(delivered.back().name, "Air");
  // Bytes after "Air" must be zero, so leftovers from "WARMTH" or "MACRO" are cleared, not just
  // cut off by a terminator.
  for (std::size_t i = 4; i < dsp::kMacroNameBytes; ++i) EXPECT_EQ(delivered.back().name[i], 0);
}

}  // namespace
}  // namespace vantorel::desktop
