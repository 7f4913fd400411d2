#include <gtest/gtest.h>

#include "desktop/host/preferences_directory.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/window_commands_support.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

TEST(LayoutPreferences, SizesAreClampedAndTheOlderFileIsConverted) {
  struct Case {
    const char* current;
    const char* older;
    LayoutSizes expected;
  };
  const Case cases[] = {
      {"500 100 90", "", {480, 180, 112}},
      {"", "162 300 200", {174, 300, 200}},
      {"", "100 300 200", {111, 300, 200}},
      {"200 300", "garbage", {1, 2, 3}},  // neither file complete: sizes kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    const LayoutSizes read = ReadLayoutSizes(c.current, c.older, {1, 2, 3});
    EXPECT_EQ(read.keyHeight, c.expected.keyHeight);
    EXPECT_EQ(read.browserWidth, c.expected.browserWidth);
    EXPECT_EQ(read.inspectorRowHeight, c.expected.inspectorRowHeight);
  }
}

TEST(LayoutPreferences, OnlyAWholePermutationBecomesTheSlotOrder) {
  const std::array<int, 12> start{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (const char* text : {"0 1 2 3 4 5 6 7 8 9 11 11 ", "0 1 2 3 4 5 6 7 8 9 10", "x"}) {
    auto order = start;
    EXPECT_FALSE(ReadSlotOrder(text, order)) << text;
    EXPECT_EQ(order, start);
  }
  const std::array<int, 12> swapped{0, 1, 2, 3, 4, 11, 6, 7, 8, 9, 10, 5};
  auto order = start;
  ASSERT_TRUE(ReadSlotOrder(SlotOrderText(swapped), order));
  EXPECT_EQ(order, swapped);
  EXPECT_EQ(SlotOrderText(start), "0 1 2 3 4 5 6 7 8 9 10 11 ");
}

TEST_F(WindowCommandsTest, LayoutPreferencesSurviveTheWindow) {
  auto& w = Open();
  juce::XmlElement layout("Layout");
  layout.setAttribute("keyHeight", 200);
  layout.setAttribute("browser", 300);
  layout.setAttribute("inspector", 150);
  layout.setAttribute("order", "11 10 9 8 7 6 5 4 3 2 1 0 ");
  w.RestoreLayoutState(layout);
  window.reset();
  const juce::File folder = PreferencesDirectory();
  EXPECT_EQ(folder.getChildFile("layout-v1.txt").loadFileAsString(), "11 10 9 8 7 6 5 4 3 2 1 0 ");
  EXPECT_EQ(folder.getChildFile("layout-sizes-v2.txt").loadFileAsString(), "200 300 150\n");
  auto& reopened = Open();
  EXPECT_EQ(reopened.Sizes().keyHeight, 200);
  EXPECT_EQ(reopened.SlotOrder()[0], 11);
}

TEST_F(WindowCommandsTest, LayoutEditsUndoAndRedo) {
  auto& w = Open();
  const auto before = w.Sizes();
  juce::XmlElement layout("Layout");
  layout.setAttribute("keyHeight", 240);
  layout.setAttribute("browser", 320);
  layout.setAttribute("inspector", 180);
  layout.setAttribute("order", "1 0 2 3 4 5 6 7 8 9 10 11 ");
  w.RestoreLayoutState(layout);
  w.RequestUndoCapture("Layout edit");
  w.CommitUndoCapture();
  ASSERT_EQ(w.Sizes().keyHeight, 240);
  w.UndoEdit(false);
  EXPECT_EQ(w.StatusText(), "UNDO / Layout edit");
  EXPECT_EQ(w.Sizes().keyHeight, before.keyHeight);
  EXPECT_EQ(w.Sizes().browserWidth, before.browserWidth);
  EXPECT_EQ(w.SlotOrder()[0], 0);
  w.UndoEdit(true);
  EXPECT_EQ(w.Sizes().inspectorRowHeight, 180);
  EXPECT_EQ(w.SlotOrder()[0], 1);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(WindowCommandsTest, InvalidLayoutFileShowsTheValidatorsMessageAndChangesNothing) {
  auto& w = Open();
  const auto sizes = w.Sizes();
  const auto entries = w.Session().undo.entries.size();
  const juce::File file = File("Broken.vantorel-layout");
  file.replaceWithText("<VantorelLayout version=\"1\"/>");
  std::string message;
  try {
    LayoutPreset::Read(file);
  } catch (const std::exception& error) {
    message = error.what();
  }
  ASSERT_FALSE(message.empty());
  w.filesDropped({file.getFullPathName()}, 0, 0);
  EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOAD ERROR / ") + message);
  EXPECT_EQ(w.StatusTicks(), 180);
  EXPECT_EQ(w.Sizes().keyHeight, sizes.keyHeight);
  EXPECT_EQ(w.Session().undo.entries.size(), entries);
  EXPECT_FALSE(PreferencesDirectory()
                   .getChildFile("layout-file-v1.txt")
                   .loadFileAsString()
                   .contains("Broken"));
}

}  // namespace
}  // namespace vantorel::desktop
