/*
 * Tests the element layout editor's state against the small window that EditorTest builds. It
 * covers the closed start, saving only on change, capture and restore of the Elements tree, reset,
 * leaving editing, and the tree predicates that decide what can be selected, moved or deleted.
 * Each test gets its own temporary preferences folder and a fresh editor. A second MakeEditor call
 * stands for a restart: a new editor reads the same files. Tests often set the editor's fields
 * (adjustments, document, selection) directly before calling its methods.
 */
#include "desktop/layout/element_layout_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "desktop/layout/element_layout_test_tree.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop::testing {
namespace {

namespace lp = layout_property;

using ElementLayoutEditorState = EditorTest;

// Until SetEditing(true) the overlay must refuse hit tests, so every click reaches the window
// beneath it. None of its tool buttons may take keyboard focus while hidden.
TEST_F(ElementLayoutEditorState, StartsClosedWithItsToolsHiddenAndLetsClicksThrough) {
  EXPECT_EQ(editor_->getComponentID(), "layout-overlay");
  EXPECT_FALSE(editor_->editing);
  EXPECT_FALSE(editor_->hitTest(10, 10));
  for (auto* c : std::initializer_list<juce::Component*>{
           &editor_->layoutTab, &editor_->doneButton, &editor_->addButton, &editor_->groupButton,
           &editor_->ungroupButton, &editor_->deleteButton, &editor_->selectAreaButton,
           &editor_->moreButton, &editor_->mapMacroButton}) {
    EXPECT_FALSE(c->isVisible()) << c->getComponentID();
    EXPECT_FALSE(c->getWantsKeyboardFocus()) << c->getComponentID();
  }
  // The items file name comes from the layout file's name, and the layout file resolves into the
  // fixture's temporary preferences folder.
  EXPECT_EQ(editor_->ItemsFile().getFileName(), "element-layout-v1-items.txt");
  EXPECT_EQ(editor_->file.getParentDirectory(), folder_);
}

TEST_F(ElementLayoutEditorState, ApplyWithNothingStoredLeavesTheTreeAlone) {
  // A group alone is not stored placement: with no adjustments and nothing deleted, Apply returns
  // before touching any bounds.
  editor_->document.groups.push_back({"root/workspace/cutoff", "root/workspace/play"});
  window_->cutoff.setBounds(1, 2, 3, 4);
  editor_->Apply();
  EXPECT_EQ(window_->cutoff.getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
  // The registry staying dirty shows the identity index was never rebuilt on this early return.
  EXPECT_TRUE(editor_->registry.dirty) << "the walk must not even index the tree";
}

TEST_F(ElementLayoutEditorState, SaveWritesOnlyWhenSomethingChanged) {
  // onLayoutChanged counts writes, so it shows whether Save judged the state changed.
  int changes = 0;
  editor_->onLayoutChanged = [&] { ++changes; };
  editor_->Save();
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(LayoutFile().exists());
  EXPECT_FALSE(ItemsFile().exists());

  // The fields are x, y, w, h, sourceRelative and compositionVersion, as the capture test below
  // reads them back.
  editor_->adjustments["root/workspace/play"] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  editor_->Save();
  // The second Save has nothing new, so the count stays at 1.
  editor_->Save();
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(LayoutFile().exists());

  // A file that is written again reappears; one that is not stays gone.
  LayoutFile().deleteFile();
  ItemsFile().deleteFile();
  for (int tick = 0; tick < 5; ++tick) editor_->Apply();
  editor_->Save();
  EXPECT_FALSE(LayoutFile().exists());
  EXPECT_FALSE(ItemsFile().exists());
  EXPECT_EQ(changes, 1);

  // A new deletion is a change; it writes the items file and the layout file alongside it.
  editor_->document.deleted["root/workspace/resonance"] = "RES";
  editor_->Save();
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(ItemsFile().exists());
  // Both files are written whole, so that two editors' saves never mix.
  EXPECT_TRUE(LayoutFile().exists());
}

TEST_F(ElementLayoutEditorState, AFailedSaveIsTriedAgainByTheNextOne) {
  // The parent path is made a plain file, so every write into it fails.
  editor_->file = folder_.getChildFile("missing-folder-blocked").getChildFile("layout.txt");
  folder_.getChildFile("missing-folder-blocked").replaceWithText("a file, not a folder");
  editor_->adjustments["root/workspace/play"] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  int changes = 0;
  editor_->onLayoutChanged = [&] { ++changes; };
  editor_->Save();
  // A failed write is not remembered as saved, so the identical second Save tries again; the
  // callback fires for each attempt, giving 2.
  editor_->Save();
  EXPECT_EQ(changes, 2);
}

TEST_F(ElementLayoutEditorState, ArrangementSurvivesPanelRelayoutsOnEveryTickAndARestart) {
  editor_->SetEditing(true);
  // Each kind of stored state is set through the editor's own actions: a move, a new label and a
  // deletion.
  editor_->Adjust(window_->play, {550, 120, 200, 40});
  editor_->AddLabel("Strings");
  editor_->selection.clear();
  editor_->SelectElement(&window_->resonance, false, false, false);
  editor_->DeleteSelection();
  editor_->SetEditing(false);

  // Panel resized() puts children back at their fixed places, so each Apply must lay the stored
  // arrangement over that relayout again.
  for (int tick = 0; tick < 3; ++tick) {
    window_->resized();
    window_->workspace.resized();
    editor_->Apply();
    EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(550, 120, 200, 40));
    EXPECT_FALSE(window_->resonance.isVisible());
  }

  // Restart: a fresh window and a fresh editor reading the same files.
  editor_.reset();
  window_ = std::make_unique<Window>();
  MakeEditor();
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(550, 120, 200, 40));
  EXPECT_FALSE(window_->resonance.isVisible());
  ASSERT_EQ(editor_->labelViews.size(), 1u);
  // The label view is rebuilt from the items file and reparented to the workspace it was added to.
  const auto& view = *editor_->labelViews.begin()->second;
  EXPECT_EQ(view.getText(), "Strings");
  EXPECT_EQ(view.getParentComponent(), &window_->workspace);
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(100, 60, 200, 36));
}

TEST_F(ElementLayoutEditorState, CaptureWithoutAdjustmentsHoldsOnlyTheItems) {
  // With no adjustments there are no Adjustment children, only the Items element with its
  // versioned header text.
  const auto elements = editor_->CaptureLayout();
  EXPECT_EQ(elements->getTagName(), "Elements");
  ASSERT_EQ(elements->getNumChildElements(), 1);
  EXPECT_EQ(elements->getChildElement(0)->getTagName(), "Items");
  EXPECT_TRUE(elements->getChildElement(0)->getAllSubText().startsWith("VANTOREL_LAYOUT_ITEMS 1"));
}

TEST_F(ElementLayoutEditorState, CaptureAndRestoreCarryTheWholeLayout) {
  // Every field is non-default, so the round trip proves each one is carried.
  editor_->adjustments["root/workspace/play"] = {0.25f, -0.5f, 2.0f, 1.5f, true, 3};
  editor_->document.deleted["root/workspace/resonance"] = "RES";
  const auto captured = editor_->CaptureLayout();
  const auto* adjustment = captured->getChildByName("Adjustment");
  ASSERT_NE(adjustment, nullptr);
  EXPECT_EQ(adjustment->getStringAttribute("key"), "root/workspace/play");
  // The boolean sourceRelative is written as the integer 1.
  EXPECT_EQ(adjustment->getIntAttribute("sourceRelative"), 1);
  EXPECT_EQ(adjustment->getIntAttribute("compositionVersion"), 3);

  // The fresh editor has read nothing useful, so all state after this comes from RestoreLayout.
  MakeEditor();
  editor_->RestoreLayout(*captured);
  EXPECT_EQ(editor_->adjustments,
            (LayoutAdjustments{{"root/workspace/play", {0.25f, -0.5f, 2.0f, 1.5f, true, 3}}}));
  EXPECT_EQ(editor_->document.deleted.at("root/workspace/resonance"), "RES");
  EXPECT_FALSE(window_->resonance.isVisible());
  EXPECT_TRUE(LayoutFile().exists()) << "restoring saves";
}

TEST_F(ElementLayoutEditorState, RestoreTakesValuesAsGivenAndTheFileReaderClampsThemLater) {
  // The first Adjustment has no attributes at all, and the second has a width far above what the
  // file reader allows.
  auto elements =
      juce::parseXML(R"(<Elements><Adjustment/><Adjustment key="k" w="50"/></Elements>)");
  ASSERT_NE(elements, nullptr);
  editor_->RestoreLayout(*elements);
  // With no Items element, restore leaves the document at its default.
  EXPECT_EQ(editor_->document, LayoutDocument{});
  // A keyless, attribute-free entry is still kept, with default values.
  EXPECT_EQ(editor_->adjustments.at(""), (LayoutAdjustment{0, 0, 1, 1, false, 0}));
  EXPECT_EQ(editor_->adjustments.at("k").w, 50.0f);

  MakeEditor();
  // Read back from the saved file, the width of 50 is clamped to 10.
  EXPECT_EQ(editor_->adjustments.at("k").w, 10.0f);
}

TEST_F(ElementLayoutEditorState, AStoredPlacementALayoutFileWouldRefuseIsRepairedOnSave) {
  // The preference file lets a plain offset reach 20000 parent heights; a layout file allows
  // two. Such an entry, or one without a number, must not make every layout save fail.
  ASSERT_TRUE(
      LayoutFile().replaceWithText("\"root/workspace/play\" 0.1 500 0 1 0 0\n"
                                   "\"root/workspace/resonance\" 0 0 1 1 1 20000\n"));
  // The fresh editor reads the hand-written file above, with y = 500 and compositionVersion =
  // 20000.
  MakeEditor();
  // A NaN y stands for an entry without a number.
  editor_->adjustments["root/workspace/cutoff"] = {0.0f, std::nanf(""), 1.0f, 1.0f, false, 0};
  const auto captured = editor_->CaptureLayout();
  // The capture must pass the same check a layout preset save runs.
  ASSERT_NO_THROW(ValidateAsLayoutFile(*captured));

  std::map<juce::String, const juce::XmlElement*> byKey;
  for (const auto* child : captured->getChildWithTagNameIterator("Adjustment"))
    byKey[child->getStringAttribute("key")] = child;
  ASSERT_EQ(byKey.size(), 2u) << "the entry without a number is left out";
  const auto* play = byKey.at("root/workspace/play");
  EXPECT_DOUBLE_EQ(play->getDoubleAttribute("x"), static_cast<double>(0.1f));
  // The y of 500 parent heights is cut to the two a layout file allows.
  EXPECT_DOUBLE_EQ(play->getDoubleAttribute("y"), 2.0);
  // The zero width in the file is raised to the minimum adjustment size.
  EXPECT_DOUBLE_EQ(play->getDoubleAttribute("w"), static_cast<double>(kAdjustmentMinSize));
  // The compositionVersion of 20000 is cut to 10000.
  EXPECT_EQ(byKey.at("root/workspace/resonance")->getIntAttribute("compositionVersion"), 10000);

  // What was captured applies again, and the editor's own preference file keeps its entries.
  MakeEditor();
  editor_->RestoreLayout(*captured);
  // The repaired y of 2 is what restore stores.
  EXPECT_FLOAT_EQ(editor_->adjustments.at("root/workspace/play").y, 2.0f);
}

TEST_F(ElementLayoutEditorState, RestoreBringsDeletedElementsBackAndDropsLabelViews) {
  editor_->SetEditing(true);
  editor_->AddLabel("A");
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->DeleteSelection();
  ASSERT_FALSE(window_->play.isVisible());
  // Six panel children plus the one label view make seven.
  ASSERT_EQ(window_->workspace.getNumChildComponents(), 7);

  auto empty = juce::parseXML("<Elements/>");
  editor_->RestoreLayout(*empty);
  EXPECT_TRUE(window_->play.isVisible());
  EXPECT_TRUE(editor_->labelViews.empty());
  // Restoring an empty tree unhides the deleted button, removes the label view (back to six
  // children) and clears the selection.
  EXPECT_EQ(window_->workspace.getNumChildComponents(), 6);
  EXPECT_TRUE(editor_->selection.empty());
}

TEST_F(ElementLayoutEditorState, ResetAllKeepsLabelsAndDropsTheRest) {
  editor_->SetEditing(true);
  editor_->Adjust(window_->play, {550, 120, 200, 40});
  editor_->AddLabel("Keep me");
  editor_->document.groups.push_back({"root/workspace/cutoff", "root/workspace/resonance"});
  editor_->SelectElement(&window_->resonance, false, false, true);
  editor_->DeleteSelection();

  // ResetAll drops adjustments, deletions and groups but keeps document labels.
  editor_->ResetAll();
  EXPECT_TRUE(editor_->adjustments.empty());
  EXPECT_TRUE(editor_->document.deleted.empty());
  EXPECT_TRUE(editor_->document.groups.empty());
  EXPECT_EQ(editor_->document.labels.size(), 1u);
  EXPECT_TRUE(window_->resonance.isVisible());
  // Without its adjustment, play returns to its panel place.
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 100, 100, 40));
}

TEST_F(ElementLayoutEditorState, DoneAndEscapeLeaveEditingAndRestoreTheNormalView) {
  int done = 0;
  // The callback itself leaves editing, so these tests check the Done button and Escape only route
  // into onDone.
  editor_->onDone = [&] {
    ++done;
    editor_->SetEditing(false);
  };
  // Round 0 closes via the Done button and round 1 via Escape; both must give the same closed
  // state.
  for (int way = 0; way < 2; ++way) {
    editor_->SetEditing(true);
    editor_->SelectElement(&window_->play, false, false, false);
    EXPECT_TRUE(editor_->hitTest(5, 5));
    EXPECT_TRUE(editor_->doneButton.isVisible());
    if (way == 0)
      editor_->doneButton.onClick();
    else
      EXPECT_TRUE(editor_->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(done, way + 1);
    EXPECT_FALSE(editor_->editing);
    EXPECT_FALSE(editor_->hitTest(5, 5));
    EXPECT_TRUE(editor_->selection.empty());
    EXPECT_FALSE(editor_->doneButton.isVisible());
    EXPECT_FALSE(editor_->layoutTab.isVisible());
  }
  // With editing off, Escape is passed on unused.
  EXPECT_FALSE(editor_->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)))
      << "keys are not used while editing is off";
}

TEST_F(ElementLayoutEditorState, EscapeFirstDropsAPendingPlacement) {
  int done = 0;
  editor_->onDone = [&] { ++done; };
  editor_->SetEditing(true);
  // Passing true leaves a pending placement, shown by the placing help text.
  editor_->RestoreElement(&window_->play, true);
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpPlacing);
  // The first Escape only cancels the pending placement and does not reach onDone; the second one
  // does.
  EXPECT_TRUE(editor_->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_EQ(done, 0);
  EXPECT_EQ(editor_->pendingPlacement, nullptr);
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpPlain);
  EXPECT_TRUE(editor_->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_EQ(done, 1);
}

TEST_F(ElementLayoutEditorState, PredicatesOnTheTree) {
  window_->workspace.setComponentID({});
  // Protection comes from the kProtected property, on the button and on its panel.
  EXPECT_TRUE(editor_->ProtectedItem(window_->lockedButton));
  EXPECT_TRUE(editor_->ProtectedItem(window_->locked));
  EXPECT_FALSE(editor_->ProtectedItem(window_->box));
  EXPECT_TRUE(editor_->Atomic(window_->cutoff));
  EXPECT_FALSE(editor_->Atomic(window_->workspace));
  // The box is registered as a layout box, so it is looked into until it is marked as a single
  // item.
  EXPECT_FALSE(editor_->Atomic(window_->box)) << "a box is looked into";
  window_->box.getProperties().set(lp::kItem, true);
  EXPECT_TRUE(editor_->Atomic(window_->box));

  juce::Viewport viewport;
  juce::Component content;
  viewport.setViewedComponent(&content, false);
  // A viewport's viewed component counts as protected.
  EXPECT_TRUE(editor_->ViewportContent(content));
  EXPECT_TRUE(editor_->ProtectedItem(content));

  window_->box.setVisible(false);
  // Visibility in the root looks up the ancestors, so hiding the box hides its button too.
  EXPECT_FALSE(editor_->VisibleInRoot(window_->boxButton));
  EXPECT_TRUE(editor_->VisibleInRoot(window_->play));
}

TEST_F(ElementLayoutEditorState, ControlUnitTakesLinkedCaptionsAndContainers) {
  // A control and its linked caption form one unit, with the queried component listed first.
  EXPECT_EQ(editor_->ControlUnit(window_->cutoffCaption),
            (std::vector<juce::Component*>{&window_->cutoffCaption, &window_->cutoff}));
  EXPECT_EQ(editor_->ControlUnit(window_->cutoff),
            (std::vector<juce::Component*>{&window_->cutoff, &window_->cutoffCaption}));
  window_->box.getProperties().set(lp::kControlContainer, true);
  // A control-container ancestor stands for the whole unit in place of the button.
  EXPECT_EQ(editor_->ControlUnit(window_->boxButton),
            (std::vector<juce::Component*>{&window_->box}));
  window_->workspace.getProperties().set(lp::kComponent, true);
  // When an outer component element encloses the container, the outer one wins.
  EXPECT_EQ(editor_->ControlUnit(window_->boxButton),
            (std::vector<juce::Component*>{&window_->workspace}));
}

TEST_F(ElementLayoutEditorState, DescriptionsFirstMatchWins) {
  juce::Component unnamed;
  window_->workspace.addAndMakeVisible(unnamed);
  // The caption's text and the button's text serve as descriptions.
  EXPECT_EQ(editor_->Description(window_->cutoffCaption), "CUTOFF");
  EXPECT_EQ(editor_->Description(window_->play), "PLAY");
  // With no name, text or labelled child, the seventh workspace child gets item-6.
  EXPECT_EQ(editor_->Description(unnamed), "item-6");
  juce::Label inner;
  inner.setText("INNER", juce::dontSendNotification);
  unnamed.addAndMakeVisible(inner);
  // A text-bearing child label is used before the fallback.
  EXPECT_EQ(editor_->Description(unnamed), "INNER");
  unnamed.setName("Named");
  // A component name takes precedence over the child label's text.
  EXPECT_EQ(editor_->Description(unnamed), "Named");
  // The stack-local child is detached before it goes out of scope.
  window_->workspace.removeChildComponent(&unnamed);
}

TEST_F(ElementLayoutEditorState, SelectedControlsListEachMappableControlOnce) {
  juce::Component panel;
  juce::Slider a, b, macro;
  // Two sliders share control 1, and a third carries a macro control.
  for (auto* s : {&a, &b}) s->getProperties().set(lp::kControl, 1);
  macro.getProperties().set(lp::kControl, static_cast<int>(dsp::kControlMacro1));
  panel.addAndMakeVisible(a);
  panel.addAndMakeVisible(b);
  panel.addAndMakeVisible(macro);
  window_->workspace.addAndMakeVisible(panel);
  panel.setBounds(0, 0, 10, 10);
  editor_->selection.emplace_back(&panel);
  // Control 1 must be mappable for this expectation to mean anything.
  ASSERT_TRUE(dsp::CanMapRelative(static_cast<dsp::ControlId>(1)));
  EXPECT_EQ(editor_->SelectedControls(),
            (std::vector<dsp::ControlId>{static_cast<dsp::ControlId>(1)}));
  window_->workspace.removeChildComponent(&panel);
}

TEST_F(ElementLayoutEditorState, PruneDropsHiddenGoneAndOutsideEntries) {
  auto loose = std::make_unique<juce::Component>();
  juce::Component outside;
  // Each entry breaks one rule: destroyed, outside the window, hidden through its parent, or kept.
  editor_->selection = {&window_->play, loose.get(), &outside, &window_->boxButton,
                        &window_->resonance};
  loose.reset();
  window_->box.setVisible(false);
  editor_->PruneSelection();
  // Survivors keep their original order.
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->play, &window_->resonance}));
}

TEST_F(ElementLayoutEditorState, IsRemovedFromLayoutOnlyForUnprotectedDeletedElements) {
  editor_->document.deleted["root/workspace/play"] = "PLAY";
  editor_->document.deleted["root/workspace/locked/locked-button"] = "LOCKED";
  // Only an unprotected element listed in the deleted map counts as removed; protection wins over
  // the map.
  EXPECT_TRUE(editor_->IsRemovedFromLayout(window_->play));
  EXPECT_FALSE(editor_->IsRemovedFromLayout(window_->lockedButton));
  EXPECT_FALSE(editor_->IsRemovedFromLayout(window_->resonance));
}

TEST_F(ElementLayoutEditorState, ActionsFollowTheSelection) {
  editor_->SetEditing(true);
  // With nothing selected, every selection action is off.
  editor_->UpdateActions();
  EXPECT_FALSE(editor_->mapMacroButton.isEnabled());
  EXPECT_FALSE(editor_->groupButton.isEnabled());
  EXPECT_FALSE(editor_->deleteButton.isEnabled());
  EXPECT_FALSE(editor_->ungroupButton.isEnabled());
  editor_->onMapMacro = [] {};
  // One selection enables map-macro, because onMapMacro is set, and delete, but not group.
  editor_->SelectElement(&window_->play, false, false, false);
  EXPECT_TRUE(editor_->mapMacroButton.isEnabled());
  EXPECT_TRUE(editor_->deleteButton.isEnabled());
  EXPECT_FALSE(editor_->groupButton.isEnabled());
  editor_->SelectElement(&window_->resonance, true, false, false);
  // A second, added selection enables grouping.
  EXPECT_TRUE(editor_->groupButton.isEnabled());
  editor_->GroupSelection();
  editor_->UpdateActions();
  EXPECT_TRUE(editor_->ungroupButton.isEnabled());
  // canMapMacro returning false disables the button even with a selection.
  editor_->canMapMacro = [] { return false; };
  editor_->UpdateActions();
  EXPECT_FALSE(editor_->mapMacroButton.isEnabled());
}

TEST_F(ElementLayoutEditorState, MapMacroAsksFirst) {
  int mapped = 0;
  bool can = false;
  editor_->onMapMacro = [&] { ++mapped; };
  editor_->canMapMacro = [&] { return can; };
  // The click consults canMapMacro before calling onMapMacro.
  editor_->mapMacroButton.onClick();
  EXPECT_EQ(mapped, 0);
  can = true;
  editor_->mapMacroButton.onClick();
  EXPECT_EQ(mapped, 1);
}

}  // namespace
}  // namespace vantorel::desktop::testing
