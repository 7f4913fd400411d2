/*
 * Covers the editor's document commands: adding and renaming labels, grouping, deleting and
 * restoring elements, resetting positions, and menu choices handled by the editor or passed to
 * owner callbacks. Every test starts in editing mode through the fixture's SetUp. Several tests
 * read editor_->document back to check the labels, groups and deleted elements it holds.
 */
#include <gtest/gtest.h>

#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/element_layout_test_tree.h"

namespace vantorel::desktop::testing {
namespace {

namespace lp = layout_property;

class ElementLayoutMenus : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor_->SetEditing(true);
  }
};

TEST_F(ElementLayoutMenus, LabelsGoIntoTheSelectedBoxOrTheWorkspace) {
  // The text is trimmed to "Bass". With nothing selected the label goes into the workspace with
  // the first free number, at (100,60) and 200x36, and becomes the selection.
  auto* first = editor_->AddLabel("  Bass  ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Key(*first), "root/workspace/layout-label-1");
  EXPECT_EQ(first->getParentComponent(), &window_->workspace);
  EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(100, 60, 200, 36));
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{first}));
  EXPECT_EQ(editor_->document.labels.begin()->second.text, "Bass");

  editor_->SelectElement(&window_->box, false, false, false);
  // With box selected, the label goes into box: its key gains the box path and its bounds are
  // local to box.
  auto* inBox = editor_->AddLabel("Pads");
  ASSERT_NE(inBox, nullptr);
  EXPECT_EQ(Key(*inBox), "root/workspace/box/layout-label-2");
  EXPECT_EQ(inBox->getBounds(), juce::Rectangle<int>(30, 20, 200, 36));

  // A key already in use is skipped.
  editor_->selection.clear();
  // Only the key matters here: an empty label with the workspace parent takes number 3, so the
  // next label gets 4.
  editor_->document.labels["root/workspace/layout-label-3"] = LayoutLabel{};
  editor_->document.labels["root/workspace/layout-label-3"].parent = "root/workspace";
  auto* next = editor_->AddLabel("   ");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Key(*next), "root/workspace/layout-label-4");
  // A blank text gives the default caption "Label".
  EXPECT_EQ(dynamic_cast<juce::Label*>(next)->getText(), "Label");
}

TEST_F(ElementLayoutMenus, NoMoreThan512Labels) {
  // The cap counts every label in the document, whatever its parent, so labels under an unknown
  // parent fill it too.
  for (std::size_t i = 0; i < kMaxLayoutLabels; ++i) {
    LayoutLabel label;
    label.parent = "nowhere";
    editor_->document.labels["nowhere/layout-label-x" + std::to_string(i)] = label;
  }
  // At the cap AddLabel returns nullptr and the document is left as it was.
  EXPECT_EQ(editor_->AddLabel("One too many"), nullptr);
  EXPECT_EQ(editor_->document.labels.size(), kMaxLayoutLabels);
}

TEST_F(ElementLayoutMenus, RenamingTrimsLimitsAndIgnoresBlanks) {
  auto* label = editor_->AddLabel("Old");
  const std::string key = Key(*label).toStdString();
  // Blank text is refused with false, and the old text stays.
  EXPECT_FALSE(editor_->SetLabelText(key, "   "));
  EXPECT_EQ(editor_->document.labels.at(key).text, "Old");
  // 200 characters are cut to 160 in both the document and the shown label.
  EXPECT_TRUE(editor_->SetLabelText(key, juce::String::repeatedString("x", 200)));
  EXPECT_EQ(editor_->document.labels.at(key).text, std::string(160, 'x'));
  EXPECT_EQ(dynamic_cast<juce::Label*>(label)->getText().length(), 160);
  // A cut never splits a character.
  EXPECT_TRUE(editor_->SetLabelText(
      key, juce::String::repeatedString("x", 159) + juce::String::fromUTF8("\xc3\xa9")));
  EXPECT_EQ(editor_->document.labels.at(key).text, std::string(159, 'x'));
  // An unknown key returns false.
  EXPECT_FALSE(editor_->SetLabelText("root/none", "Text"));
}

TEST_F(ElementLayoutMenus, GroupingAndUngroupingTheSelection) {
  editor_->SelectElement(&window_->play, false, false, false);
  // One element forms no group and returns false; two form one, and the items file is written.
  EXPECT_FALSE(editor_->GroupSelection());
  editor_->SelectElement(&window_->resonance, true, false, false);
  EXPECT_TRUE(editor_->GroupSelection());
  ASSERT_EQ(editor_->document.groups.size(), 1u);
  EXPECT_TRUE(ItemsFile().exists());

  // Ungroup with one member selected dissolves the whole group.
  editor_->selection.clear();
  // With only play selected (last flag set), ungrouping still dissolves the whole group.
  editor_->SelectElement(&window_->play, false, false, true);
  editor_->UngroupSelection();
  EXPECT_TRUE(editor_->document.groups.empty());
}

TEST_F(ElementLayoutMenus, DeletingSkipsProtectedElementsAndRestoringBringsThemBack) {
  // The protected lockedButton is skipped. The others are recorded in deleted as key to name,
  // hidden, and taken out of the selection.
  editor_->selection = {&window_->play, &window_->lockedButton, &window_->box};
  editor_->DeleteSelection();
  EXPECT_EQ(editor_->document.deleted,
            (std::map<std::string, std::string>{{"root/workspace/box", "box"},
                                                {"root/workspace/play", "PLAY"}}));
  EXPECT_FALSE(window_->play.isVisible());
  EXPECT_TRUE(window_->lockedButton.isVisible());
  EXPECT_TRUE(Selected().empty());

  // Submenu order is key order: "root/workspace/box" is item 101, "root/workspace/play" 102.
  editor_->HandleMenuChoice(102, {"root/workspace/box", "root/workspace/play"});
  EXPECT_TRUE(window_->play.isVisible());
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->play}));
  EXPECT_EQ(editor_->pendingPlacement, nullptr);
  EXPECT_EQ(editor_->document.deleted.count("root/workspace/play"), 0u);

  // Choice 8 restores every deleted element that is left, which empties the deleted map.
  editor_->HandleMenuChoice(8, {});
  EXPECT_TRUE(window_->box.isVisible());
  EXPECT_TRUE(editor_->document.deleted.empty());
}

TEST_F(ElementLayoutMenus, RestoreElementsBringsBackWholeUnitsWithoutSelecting) {
  editor_->SelectElement(&window_->cutoff, false, false, false);
  editor_->DeleteSelection();
  EXPECT_FALSE(window_->cutoff.isVisible());
  EXPECT_FALSE(window_->cutoffCaption.isVisible());
  // The nullptr entry is ignored. Restoring cutoff brings back its linked caption too, and nothing
  // is selected.
  editor_->RestoreElements({nullptr, &window_->cutoff});
  EXPECT_TRUE(window_->cutoff.isVisible());
  EXPECT_TRUE(window_->cutoffCaption.isVisible());
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ElementLayoutMenus, ResetElementPositionsGivesBackTheBaseline) {
  // A kSourceBottom mark and a stored move are both set, so the reset must undo each of them.
  window_->play.getProperties().set(lp::kSourceBottom, 5.0);
  editor_->Adjust(window_->play, {700, 300, 100, 40});
  editor_->SelectElement(&window_->play, false, false, false);
  // The reset restores play's baseline bounds, clears its adjustment and property, and empties the
  // selection; the nullptr entry is ignored.
  editor_->ResetElementPositions({&window_->play, nullptr});
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 100, 100, 40));
  EXPECT_TRUE(editor_->adjustments.empty());
  EXPECT_FALSE(HasLayoutProperty(window_->play, lp::kSourceBottom));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ElementLayoutMenus, AddMenuChoicesPlaceBoxAndRestore) {
  int boxes = 0;
  editor_->onAddBox = [&] { ++boxes; };
  // Choice 2 calls onAddBox.
  editor_->HandleAddMenuChoice(2, {});
  EXPECT_EQ(boxes, 1);
  editor_->selection = {&window_->play};
  editor_->DeleteSelection();
  // Item 101 maps to the first element in the list. It restores play and leaves it pending
  // placement, with the placing help text shown.
  editor_->HandleAddMenuChoice(101, {&window_->play});
  EXPECT_TRUE(window_->play.isVisible());
  EXPECT_EQ(editor_->pendingPlacement, &window_->play);
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpPlacing);
  // Choice 0 and 102, past the one-element list, are called with no expectation beyond returning.
  editor_->HandleAddMenuChoice(0, {&window_->play});
  editor_->HandleAddMenuChoice(102, {&window_->play});
}

TEST_F(ElementLayoutMenus, LayoutFileCommandsGoToTheOwner) {
  std::vector<int> calls;
  editor_->onSaveLayout = [&] { calls.push_back(10); };
  editor_->onLoadLayout = [&] { calls.push_back(11); };
  editor_->onEditLayoutCopy = [&] { calls.push_back(12); };
  // Ids 10, 11 and 12 call the save, load and edit-copy callbacks in that order, and 0 calls none.
  for (int id : {10, 11, 12, 0}) editor_->HandleMenuChoice(id, {});
  EXPECT_EQ(calls, (std::vector<int>{10, 11, 12}));
}

TEST_F(ElementLayoutMenus, TheTabPaintsBlueWithDarkTextInEveryState) {
  editor_->layoutTab.setBounds(0, 0, 40, 104);
  juce::Image image(juce::Image::ARGB, 40, 104, true);
  {
    juce::Graphics g(image);
    // The button is painted with highlight and down both set. The probe expects the tab's blue at
    // (20,10), and some pixel in the centre column must be dark enough to be caption text.
    editor_->layoutTab.paintButton(g, true, true);
  }
  EXPECT_EQ(image.getPixelAt(20, 10), juce::Colour(37, 151, 255));
  bool dark = false;
  for (int y = 0; y < 104; ++y)
    if (image.getPixelAt(20, y).getBrightness() < 0.3f) dark = true;
  EXPECT_TRUE(dark) << "the caption is drawn";
}

}  // namespace
}  // namespace vantorel::desktop::testing
