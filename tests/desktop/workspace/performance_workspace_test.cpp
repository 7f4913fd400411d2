/*
 * Drives a whole PerformanceWorkspace through its fixture, with a PublishingOwner standing in for
 * the owner that publishes patches. Edits made by child views (board, boxes, workbench, rhythm
 * editor, sequencer, woven canvas) travel up through the owner's callbacks and come back through
 * SetPatch; without an owner they apply directly. The tests also follow navigation buttons through
 * to which children are visible, and the workspace sizes through RestoreLayout, clamping, the
 * preferences file and its migration. Further checks cover children staying inside the workspace
 * at many sizes, the meter caption and paint-time reporting. Each fixture test starts from its own
 * preferences folder.
 */
#include "desktop/workspace/performance_workspace.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/synthetic_events.h"
#include "desktop/workspace/workspace_test_support.h"
#include "dsp/patch_sanitize.h"
#include "dsp/rhythm_rules.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

TEST_F(PerformanceWorkspaceTest, StartsWithDefaultsWhenNoPreferencesExist) {
  // The fixture must have created its empty preferences folder, so construction finds no saved
  // file.
  ASSERT_TRUE(created_);
  auto w = Make();
  EXPECT_EQ(w->Sizes(), WorkspaceSizes{});
  EXPECT_EQ(w->Navigation().State(), WorkspaceNavigationState{});
  EXPECT_EQ(w->getComponentID(), "workspace");
  // The playing surface shows; the full-area views stay closed.
  EXPECT_TRUE(w->outputMeter.isVisible());
  EXPECT_FALSE(w->board.isVisible());
  EXPECT_FALSE(w->rhythmViewport.isVisible());
  EXPECT_FALSE(w->backdrop.isVisible());
  EXPECT_FALSE(w->PlayingSurfaceBounds().isEmpty());
}

TEST_F(PerformanceWorkspaceTest, ChildEditsGoUpThroughTheOwnerAndComeBack) {
  auto w = Make();
  PublishingOwner owner(*w);
  const dsp::ControlId id = static_cast<dsp::ControlId>(9);
  // Id 9 must start unlocked so the two toggles below can be told apart.
  ASSERT_FALSE(w->Patch().lock.control[id]);
  // The board's lock toggle edits a copy and hands it up; the published patch returns.
  w->board.onToggleLock(id);
  EXPECT_EQ(owner.edits, 1);
  EXPECT_TRUE(w->Patch().lock.control[id]);
  // The boxes toggle the same id back, proving that both children hand their copy to the owner
  // rather than flipping shared state.
  w->boxes.onToggleLock(id);
  EXPECT_EQ(owner.edits, 2);
  EXPECT_FALSE(w->Patch().lock.control[id]);

  // A labelled edit of the workbench keeps its label on the way up.
  dsp::Patch louder = w->Patch();
  louder.lock.space = true;
  w->workbench.onLabelledEdit(louder, "Randomize filter");
  ASSERT_EQ(owner.labels.size(), 1u);
  EXPECT_EQ(owner.labels[0], "Randomize filter");
  EXPECT_TRUE(w->Patch().lock.space);

  // The rhythm editor's edit reaches the owner the same way.
  dsp::Patch rhythm = w->Patch();
  rhythm.lock.motion = true;
  // The third edit counts as one more owner edit, so the rhythm editor is not routed around the
  // owner.
  w->rhythmEditor.onChange(rhythm);
  EXPECT_EQ(owner.edits, 3);
  EXPECT_TRUE(w->Patch().lock.motion);
}

TEST_F(PerformanceWorkspaceTest, WithoutAnOwnerEditsApplyDirectlyAndLabelsFallBack) {
  auto w = Make();
  dsp::Patch edited = w->Patch();
  edited.lock.voice = true;
  // With no callbacks set the edit lands in the workspace's own patch immediately.
  w->board.onComponentEdit(edited, "Dice");
  EXPECT_TRUE(w->Patch().lock.voice);
  int plain = 0;
  w->onPatchEdit = [&plain](const dsp::Patch&) { ++plain; };
  // With only onPatchEdit set, a labelled edit still arrives through it without its label.
  w->board.onComponentEdit(edited, "Dice");
  EXPECT_EQ(plain, 1);
}

TEST_F(PerformanceWorkspaceTest, ControlChangesAndMenusAreForwarded) {
  auto w = Make();
  std::vector<std::pair<int, float>> changes;
  std::vector<int> menus;
  w->onControlChange = [&changes](dsp::ControlId id, float v) { changes.emplace_back(id, v); };
  w->onControlMenu = [&menus](dsp::ControlId id, juce::Component*) { menus.push_back(id); };
  // Two control changes and two menu requests from different children must reach the workspace
  // callbacks in the order they were raised.
  w->board.onControlChange(static_cast<dsp::ControlId>(12), 0.25f);
  w->boxes.onControlChange(static_cast<dsp::ControlId>(13), 0.5f);
  w->board.onControlMenu(static_cast<dsp::ControlId>(14), nullptr);
  w->workbench.onControlContext(static_cast<dsp::ControlId>(15), nullptr);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(12, 0.25f));
  EXPECT_EQ(changes[1], std::make_pair(13, 0.5f));
  EXPECT_EQ(menus, (std::vector<int>{14, 15}));
}

TEST_F(PerformanceWorkspaceTest, ButtonsOpenAndCloseTheViewsTheyName) {
  auto w = Make();
  PublishingOwner owner(*w);
  // Opening Your Controls hides the output meter and relabels the button.
  synthetic::Click(w->yourControlsButton);
  EXPECT_TRUE(w->Navigation().State().yourControls);
  EXPECT_TRUE(w->board.isVisible());
  // With no box of the musician's own the whole-sound dials take a strip at the top; the board
  // the rest.
  EXPECT_EQ(w->RailBounds(), w->MainBounds().withHeight(132));
  EXPECT_EQ(w->board.getBounds(), w->MainBounds().withTrimmedTop(132));
  EXPECT_TRUE(w->wholeSoundControls[0].dial.isVisible());
  EXPECT_EQ(w->yourControlsButton.getButtonText(), "BACK TO WAVE");
  EXPECT_FALSE(w->outputMeter.isVisible());

  // ARPS replaces Your Controls with the rhythm editor, adding a module when none is in use.
  synthetic::Click(w->arpsButton);
  EXPECT_TRUE(w->Navigation().State().rhythm);
  EXPECT_FALSE(w->Navigation().State().yourControls);
  EXPECT_TRUE(w->rhythmViewport.isVisible());
  EXPECT_FALSE(w->board.isVisible());
  EXPECT_EQ(w->arpsButton.getButtonText(), "BACK TO PLAY");
  EXPECT_TRUE(w->Patch().rhythm.modules[0].present);
  EXPECT_EQ(owner.edits, 1);
  // Closing the rhythm editor again makes no further edit.
  synthetic::Click(w->arpsButton);
  EXPECT_FALSE(w->rhythmViewport.isVisible());
  EXPECT_EQ(owner.edits, 1);

  // The shell tabs open the source editor on their page.
  synthetic::Click(w->shellTabs[2]);
  EXPECT_TRUE(w->backdrop.isVisible());
  EXPECT_EQ(w->editorCaption.getText(), "FX / WHOLE SOUND");
  EXPECT_TRUE(w->shellTabs[2].getToggleState());
  EXPECT_FALSE(w->shellTabs[0].getToggleState());
  EXPECT_TRUE(w->workbench.isVisible());
  synthetic::Click(w->shellTabs[1]);
  EXPECT_EQ(w->editorCaption.getText(), "MIX / ALL SOURCES");
  EXPECT_FALSE(w->workbench.isVisible());
  synthetic::Click(w->shellTabs[0]);
  EXPECT_EQ(w->editorCaption.getText(), "SUBTRACTIVE / MATERIAL");
  EXPECT_TRUE(w->workbench.isVisible());
  EXPECT_EQ(w->workbench.ShownSource(), 0u);
  // The subtractive material fills the area below the toolbar.
  EXPECT_EQ(w->SourceEditorBounds().getWidth(), w->getWidth() - 24);
  // Close hides the backdrop and clears the tab toggles, and the source button stays toggled on.
  synthetic::Click(w->closeButton);
  EXPECT_FALSE(w->backdrop.isVisible());
  EXPECT_FALSE(w->shellTabs[0].getToggleState());
  EXPECT_TRUE(w->editorSourceButton.getToggleState());
}

TEST_F(PerformanceWorkspaceTest, PinningOpensYourControlsExceptForMacros) {
  auto w = Make();
  // Pinning Macro 1 leaves the navigation as it was, while pinning any other shown id opens Your
  // Controls.
  w->Pin(dsp::kControlMacro1);
  EXPECT_TRUE(w->board.IsPinned(dsp::kControlMacro1));
  EXPECT_FALSE(w->Navigation().State().yourControls);
  w->Pin(static_cast<dsp::ControlId>(9));
  EXPECT_TRUE(w->Navigation().State().yourControls);
  EXPECT_TRUE(w->board.isVisible());
}

TEST_F(PerformanceWorkspaceTest, AddAllSkipsBoxedAndFixedHomeControls) {
  auto w = Make();
  auto* box = w->boxes.AddBox({});
  ASSERT_NE(box, nullptr);
  // Id 9 is pinned inside a box, so Add All must skip it on the main board.
  box->board.Pin(static_cast<dsp::ControlId>(9));
  const auto skipped = WorkspaceAddAllSkipList(w->boxes);
  const auto has = [&skipped](int id) {
    return std::find(skipped.begin(), skipped.end(), static_cast<dsp::ControlId>(id)) !=
           skipped.end();
  };
  // The skip list holds the boxed id together with a fixed set of ids that are never added.
  for (const int id : {0, 9, 73, 74, 75, 131, 135, 205, 219, 220}) EXPECT_TRUE(has(id)) << id;
  const int added = w->AddAllControls();
  EXPECT_GT(added, 0);
  EXPECT_FALSE(w->board.IsPinned(static_cast<dsp::ControlId>(9)));
  EXPECT_FALSE(w->board.IsPinned(static_cast<dsp::ControlId>(73)));
  EXPECT_TRUE(w->Navigation().State().yourControls);
  // Once everything allowed is pinned, a second Add All adds nothing.
  EXPECT_EQ(w->AddAllControls(), 0);
}

TEST_F(PerformanceWorkspaceTest, SizesAndSourceSurviveARestart) {
  {
    auto w = Make();
    w->Navigation().FocusSource(2);
    dsp::Patch hybrid = w->Patch();
    // A layout captured and restored unchanged must leave the source focus at 2.
    w->RestoreLayout(*w->CaptureLayout());
    juce::XmlElement sizes("Workspace");
    sizes.setAttribute("panelWidth", 700);
    sizes.setAttribute("panelHeight", 500);
    sizes.setAttribute("wave", 300);
    sizes.setAttribute("rail", 200);
    sizes.setAttribute("drawer", 640);
    w->RestoreLayout(sizes);
    (void)hybrid;
  }
  // The file is written when the workspace goes out of scope. Its fields run: a leading 4, source
  // 2, area 0, panel width 700, panel height 500, rail 200, drawer 640, wave 300.
  EXPECT_EQ(PreferencesFile().loadFileAsString(), "4 2 0 700 500 200 640 300\n");
  // A workspace built directly, outside Make, reads that file back.
  auto w = std::make_unique<PerformanceWorkspace>();
  // WorkspaceSizes are ordered panel width, panel height, wave, rail, drawer.
  EXPECT_EQ(w->Sizes(), (WorkspaceSizes{700, 500, 300, 200, 640}));
  EXPECT_EQ(w->Navigation().State().source, 2u);
}

TEST_F(PerformanceWorkspaceTest, RestoringALayoutClampsItsSizes) {
  struct Case {
    const char* name;
    int panelWidth, panelHeight, drawer, wave, rail;
    WorkspaceSizes expected;
  };
  const Case cases[] = {
      {"huge", 99999, 99999, 2000000000, 9999, 9999, {1400, 1400, 360, 360, 1000}},
      {"tiny", 5, -40, -7, 10, 10, {340, 0, 160, 128, 180}},
      {"automatic", 0, 0, 320, 224, 128, {0, 0, 224, 128, 320}},
  };
  auto w = Make(1200, 800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    juce::XmlElement element("Workspace");
    element.setAttribute("panelWidth", c.panelWidth);
    element.setAttribute("panelHeight", c.panelHeight);
    element.setAttribute("drawer", c.drawer);
    element.setAttribute("wave", c.wave);
    element.setAttribute("rail", c.rail);
    w->RestoreLayout(element);
    EXPECT_EQ(w->Sizes(), c.expected);
    // The rhythm drawer never asks the window for more than its largest size.
    w->Navigation().ShowRhythm();
    // Even with the drawer clamped to 1000, the rhythm view's preferred height stays within 1200.
    EXPECT_LE(w->PreferredHeight(1200, 0), 200 + 1000);
    w->Navigation().CloseRhythm();
  }
  // Missing attributes take the layout defaults.
  w->RestoreLayout(juce::XmlElement("Workspace"));
  // Missing attributes give wave 360 and rail 184, the values the migration test treats as the old
  // untouched default.
  EXPECT_EQ(w->Sizes(), (WorkspaceSizes{0, 0, 360, 184, 320}));
}

TEST_F(PerformanceWorkspaceTest, ACustomisedLayoutOpensToTheSameWorkspace) {
  std::unique_ptr<juce::XmlElement> saved;
  {
    auto w = Make();
    // The box, the pin and the sizes all have to travel inside the captured element.
    w->boxes.AddBox("Hands");
    w->board.Pin(static_cast<dsp::ControlId>(12));
    juce::XmlElement sizes("Workspace");
    sizes.setAttribute("wave", 280);
    sizes.setAttribute("rail", 240);
    sizes.setAttribute("drawer", 500);
    sizes.setAttribute("panelWidth", 800);
    w->RestoreLayout(sizes);
    saved = w->CaptureLayout();
  }
  // A fresh folder: nothing of the first workspace remains but the layout element.
  folder_.deleteRecursively();
  ASSERT_TRUE(folder_.createDirectory().wasOk());
  auto w = Make();
  // The fresh folder proves the boxes come from the element and not from saved files.
  EXPECT_TRUE(w->boxes.Boxes().empty());
  w->RestoreLayout(*saved);
  EXPECT_EQ(w->Sizes(), (WorkspaceSizes{800, 0, 280, 240, 500}));
  ASSERT_EQ(w->boxes.Boxes().size(), 1u);
  EXPECT_EQ(w->boxes.Boxes()[0]->name, "Hands");
  EXPECT_TRUE(w->board.IsPinned(static_cast<dsp::ControlId>(12)));
  // Capturing again reproduces the saved element, so a round trip loses nothing.
  EXPECT_TRUE(w->CaptureLayout()->isEquivalentTo(saved.get(), false));
}

TEST_F(PerformanceWorkspaceTest, DestructionSavesOnceWithoutCallingTheOwner) {
  auto w = Make();
  int layoutEdits = 0;
  w->onLayoutEdit = [&layoutEdits] { ++layoutEdits; };
  juce::XmlElement sizes("Workspace");
  sizes.setAttribute("drawer", 777);
  w->RestoreLayout(sizes);
  // Restoring a layout raises onLayoutEdit exactly once.
  EXPECT_EQ(layoutEdits, 1);
  // The file is deleted first, so finding drawer 777 afterwards shows that destruction wrote it
  // without calling the owner.
  ASSERT_TRUE(PreferencesFile().deleteFile());
  w.reset();
  EXPECT_EQ(layoutEdits, 1);
  EXPECT_EQ(LoadWorkspacePreferences(PreferencesFile()).drawer, 777);
}

TEST_F(PerformanceWorkspaceTest, ClearedCallbacksAreNeverRaised) {
  auto w = Make();
  bool raised = false;
  w->onLayoutEdit = [&raised] { raised = true; };
  w->onPatchEdit = [&raised](const dsp::Patch&) { raised = true; };
  w->onCanvasLayout = [&raised] { raised = true; };
  // After clearing, a lock toggle, a reset and a resize must raise none of the three callbacks.
  w->ClearOwnerCallbacks();
  w->board.onToggleLock(static_cast<dsp::ControlId>(3));
  w->ResetLayout();
  w->resized();
  EXPECT_FALSE(raised);
  // Without an owner the edit applied itself.
  EXPECT_TRUE(w->Patch().lock.control[3]);
}

TEST_F(PerformanceWorkspaceTest, PreferencesAreWrittenOnlyWhenTheyChange) {
  auto w = Make();
  w->ResetLayout();
  // A reset writes the current defaults: rail 128, drawer 320, wave 224.
  ASSERT_EQ(PreferencesFile().loadFileAsString(), "4 0 0 0 0 128 320 224\n");
  const juce::Time old(2001, 0, 1, 0, 0);
  // The modification time is pushed into the past so that any later write would show up as a
  // changed time.
  ASSERT_TRUE(PreferencesFile().setLastModificationTime(old));
  const juce::Time stamped = PreferencesFile().getLastModificationTime();
  // Navigation saves that change nothing leave the file alone.
  w->ToggleYourControls();
  // Toggling twice ends where it began, so the save finds nothing changed.
  w->ToggleYourControls();
  w->ResetLayout();
  EXPECT_EQ(PreferencesFile().getLastModificationTime(), stamped);
  w->Navigation().FocusSource(4);
  w->ToggleYourControls();
  // A real change, source 4, rewrites the second field.
  EXPECT_EQ(PreferencesFile().loadFileAsString(), "4 4 0 0 0 128 320 224\n");
}

TEST_F(PerformanceWorkspaceTest, MigrationMovesAnUntouchedDefaultOnce) {
  // An older file led by 3, with the old default rail 184 and drawer 320 and no wave field, loads
  // with wave 360.
  ASSERT_TRUE(PreferencesFile().replaceWithText("3 0 0 0 0 184 320", false, false, "\n"));
  {
    auto w = Make();
    EXPECT_TRUE(w->IsDefault());
    EXPECT_EQ(w->Sizes().wave, 360);
    // Migration moves the old default to the current one once; a second call finds nothing left to
    // move.
    EXPECT_TRUE(w->MigrateUnmodifiedDefault());
    EXPECT_EQ(w->Sizes(), (WorkspaceSizes{0, 0, 224, 128, 320}));
    EXPECT_FALSE(w->MigrateUnmodifiedDefault());
  }
  // The migrated sizes are saved in the format led by 4.
  EXPECT_EQ(PreferencesFile().loadFileAsString(), "4 0 0 0 0 128 320 224\n");

  ASSERT_TRUE(PreferencesFile().replaceWithText("3 1 0 0 0 184 320", false, false, "\n"));
  auto w = Make();
  w->boxes.AddBox({});
  // With source 1 in the file and a box added, the layout no longer counts as untouched and
  // migration refuses.
  EXPECT_FALSE(w->MigrateUnmodifiedDefault());
  EXPECT_EQ(w->Sizes().wave, 360);
}

TEST_F(PerformanceWorkspaceTest, HandlesResizeWithinTheirRanges) {
  auto w = Make(1400, 900);
  w->boxes.AddBox({});
  w->SetLayoutEditing(true);
  w->resized();
  ASSERT_TRUE(w->railHandle.isVisible());
  // The rail handle needs a box and layout editing before it shows. Dragging up 1000 pixels stops
  // at 360 and down stops at 128.
  w->railHandle.onBegin();
  w->railHandle.onDrag({0, -1000});
  EXPECT_EQ(w->Sizes().rail, 360);
  w->railHandle.onDrag({0, 1000});
  EXPECT_EQ(w->Sizes().rail, 128);
  w->railHandle.onEnd();
  // Only onEnd writes the dragged size to the preferences file.
  EXPECT_EQ(LoadWorkspacePreferences(PreferencesFile()).rail, 128);
  w->SetLayoutEditing(false);
  EXPECT_FALSE(w->railHandle.isVisible());
  EXPECT_EQ(w->arrangeButton.getButtonText(), "ARRANGE");
}

TEST_F(PerformanceWorkspaceTest, ChildrenStayInsideAtEverySize) {
  auto w = Make();
  // The toolbar buttons keep their sizes; below about 290 pixels they cannot all fit.
  for (int width = 291; width <= 2400; width += 97) {
    for (const bool your : {false, true}) {
      w->Navigation().Load({});
      if (your) w->Navigation().ShowYourControls(false);
      w->setSize(width, w->PreferredHeight(width, 600));
      for (auto* child : w->getChildren()) {
        if (!child->isVisible()) continue;
        EXPECT_GE(child->getX(), 0) << width;
        // The right edge is compared with at least 24 so the two 12-pixel margins are always
        // allowed.
        EXPECT_LE(child->getRight(), std::max(width, 24)) << width << " " << child->getName();
      }
    }
  }
}

TEST_F(PerformanceWorkspaceTest, TheMotionRackFollowsThePatchAndOpensItsEditors) {
  auto w = Make(1400, 900);
  EXPECT_TRUE(w->motionRack.isVisible());
  // At 1400 wide the rack is a single 96-pixel row.
  EXPECT_EQ(w->motionRack.getHeight(), 96);
  dsp::Patch slow = w->Patch();
  slow.mod.lfo[0].rate = 3.25f;
  w->SetPatch(slow);
  EXPECT_EQ(w->motionRack.patch.mod.lfo[0].rate, 3.25f);
  int inspector = 0;
  w->onToggleInspector = [&inspector] { ++inspector; };
  // Preview 1 toggles the inspector, preview 0 opens the editor on area 2, and preview 3 opens the
  // rhythm editor, which hides the rack.
  synthetic::Click(*w->motionRack.previews[1]);
  EXPECT_EQ(inspector, 1);
  synthetic::Click(*w->motionRack.previews[0]);
  EXPECT_TRUE(w->backdrop.isVisible());
  EXPECT_EQ(w->workbench.Area(), 2);
  synthetic::Click(*w->motionRack.previews[3]);
  EXPECT_TRUE(w->rhythmViewport.isVisible());
  EXPECT_FALSE(w->motionRack.isVisible());
  // The sequence preview opens the sequencer in place of the rhythm editor.
  synthetic::Click(*w->motionRack.previews[2]);
  EXPECT_TRUE(w->Navigation().State().sequence);
  EXPECT_FALSE(w->Navigation().State().rhythm);
  EXPECT_TRUE(w->designOverlay.isVisible());
}

// A grid cell of the sequencer's shown page, in the canvas's coordinates.
juce::Point<float> SequencerCell(const SequenceCanvas& canvas, int column, int row) {
  const auto grid = canvas.Grid().toFloat();
  return {grid.getX() + (static_cast<float>(column) + 0.5f) * grid.getWidth() / 16.0f,
          grid.getY() + (static_cast<float>(row) + 0.5f) * grid.getHeight() / 13.0f};
}

TEST_F(PerformanceWorkspaceTest, TheSequenceButtonShowsTheSequencerWhoseEditsComeBack) {
  auto w = Make(1400, 900);
  PublishingOwner owner(*w);
  auto& canvas = w->sequenceCanvas;
  EXPECT_TRUE(w->sequenceButton.isVisible());
  EXPECT_FALSE(w->designOverlay.isVisible());
  // The canvas must not take keyboard focus while the sequencer is closed.
  EXPECT_FALSE(canvas.getWantsKeyboardFocus());

  synthetic::Click(w->sequenceButton);
  EXPECT_TRUE(w->Navigation().State().sequence);
  EXPECT_TRUE(w->sequenceButton.getToggleState());
  ASSERT_TRUE(w->designOverlay.isVisible());
  EXPECT_TRUE(w->getLocalBounds().contains(w->designOverlay.getBounds()));
  // At 1400 wide the overlay reaches its 1200-pixel maximum.
  EXPECT_EQ(w->designOverlay.getWidth(), 1200);  // the panel's widest
  EXPECT_EQ(canvas.getBounds(), w->SequencerContentBounds());
  // As the last child, the overlay paints above every other view.
  EXPECT_EQ(w->getChildren().getLast(), &w->designOverlay);

  // A click on the grid goes up through the owner and returns with SetPatch.
  const auto at = SequencerCell(canvas, 5, 3);
  // Both press and release are needed before the step is written.
  canvas.mouseDown(synthetic::MouseAt(canvas, at));
  canvas.mouseUp(synthetic::MouseAt(canvas, at, {}));
  EXPECT_EQ(owner.edits, 1);
  const auto& step = w->Patch().performance.step[5];
  EXPECT_TRUE(step.enabled);
  // Row 3 lands 9 semitones above the lowest shown note, counted from the sequence root.
  EXPECT_EQ(w->Patch().performance.sequence_root + step.note, canvas.ViewLowNote() + 9);
  EXPECT_TRUE(canvas.Patch().performance == w->Patch().performance);

  // The transport is the owner's.
  std::vector<bool> loops, keyed;
  w->onPlayLoop = [&loops](bool run) { loops.push_back(run); };
  w->onKeyTrigger = [&keyed](bool on) { keyed.push_back(on); };
  // The transport buttons only raise the owner's callbacks; each click reports a start.
  canvas.playButton.onClick();
  canvas.keyTriggerButton.onClick();
  EXPECT_EQ(loops, std::vector<bool>{true});
  EXPECT_EQ(keyed, std::vector<bool>{true});

  // A host tempo reaches the sequencer's tempo slider.
  w->SetHostTempo(140.0);
  // A host tempo takes over, so the slider is disabled.
  EXPECT_FALSE(canvas.tempoSlider.isEnabled());

  synthetic::Click(w->sequenceButton);
  EXPECT_FALSE(w->Navigation().State().sequence);
  EXPECT_FALSE(w->designOverlay.isVisible());
  // Closing the sequencer makes no edit.
  EXPECT_EQ(owner.edits, 1);
}

TEST_F(PerformanceWorkspaceTest, OpeningTheSequencerRevealsItsNotesAndLeavesOtherViews) {
  auto w = Make(1000, 700);
  dsp::Patch high = w->Patch();
  high.performance.sequence_length = 32;
  // Step 16 lies on page 1, well above the 60-based view.
  high.performance.step[0] = {true, 0, 100};
  high.performance.step[16] = {true, 30, 100};  // note 90
  w->SetPatch(high);
  w->sequenceCanvas.ShowPage(1);
  ASSERT_EQ(w->sequenceCanvas.ViewLowNote(), 60);
  w->ToggleYourControls();
  ASSERT_TRUE(w->Navigation().State().yourControls);
  w->ShowSequence();
  EXPECT_FALSE(w->Navigation().State().yourControls);
  EXPECT_TRUE(w->designOverlay.isVisible());
  // Opening the sequencer moves the view up to 84 so that note 90 is on screen.
  EXPECT_EQ(w->sequenceCanvas.ViewLowNote(), 84);
  // The panel keeps inside a small workspace too.
  EXPECT_TRUE(w->getLocalBounds().contains(w->designOverlay.getBounds()));
  // At 1000 wide the overlay is narrowed to the workspace less its margins.
  EXPECT_EQ(w->designOverlay.getWidth(), 1000 - 24);
}

TEST_F(PerformanceWorkspaceTest, NewPatchesNeverReportAnEditAndKeepChildrenInside) {
  auto w = Make();
  int reported = 0;
  w->onPatchEdit = [&reported](const dsp::Patch&) { ++reported; };
  w->onComponentEdit = [&reported](const dsp::Patch&, const juce::String&) { ++reported; };
  w->onControlChange = [&reported](dsp::ControlId, float) { ++reported; };
  // Fixed seed 31, so any failure repeats exactly.
  juce::Random random(31);
  for (int round = 0; round < 24; ++round) {
    dsp::Patch patch = SanitizedPatch();
    const dsp::Architecture kinds[] = {dsp::Architecture::Subtractive, dsp::Architecture::Fm,
                                       dsp::Architecture::Additive, dsp::Architecture::Hybrid};
    patch.architecture = kinds[random.nextInt(4)];
    patch.hybrid.wavetable = random.nextFloat();
    patch.hybrid.fm = random.nextFloat();
    patch.mod.lfo[0].rate = random.nextFloat() * 20.0f;
    // Half the rounds add a rhythm module before sanitising.
    if (random.nextBool()) dsp::AddRhythmModule(patch.rhythm, random.nextBool());
    dsp::SanitizePatch(patch);
    w->SetPatch(patch);
    // Whatever opens, the selected source is one the new patch plays.
    EXPECT_TRUE(WorkspaceSourcePresent(patch, w->Navigation().State().source) ||
                w->Navigation().State().source == 0);
    const int width = 300 + random.nextInt(2100);
    // The rounds cycle through four navigation actions, so each state meets random patches and
    // widths.
    switch (round % 4) {
      case 0:
        w->ShowArea(random.nextInt(7));
        break;
      case 1:
        w->ToggleYourControls();
        break;
      case 2:
        w->ShowSharedArea(WorkspacePage::Fx);
        break;
      default:
        w->Navigation().CloseEditor();
        break;
    }
    w->setSize(width, w->PreferredHeight(width, 600));
    for (auto* child : w->getChildren()) {
      if (!child->isVisible()) continue;
      // Empty bounds are allowed, for children given no room at that size.
      EXPECT_TRUE(w->getLocalBounds().contains(child->getBounds()) || child->getBounds().isEmpty())
          << width << " " << child->getName() << " " << child->getBounds().toString();
    }
  }
  // Loading patches and navigating must never raise an edit or a control change.
  EXPECT_EQ(reported, 0);
}

TEST(WorkspaceMeter, CaptionShowsTheLouderSideInDecibels) {
  struct Case {
    float left, right;
    bool clipped;
    const char* caption;
  };
  const Case cases[] = {
      {0.5f, 0.25f, false, "Peak -6.0 dBFS"},
      {0.0f, 0.0f, false, "Peak -60.0 dBFS"},
      {1.5f, 0.1f, true, "CLIP 3.5 dBFS"},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, false, "Peak 0.0 dBFS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WorkspaceMeterCaption(c.left, c.right, c.clipped), juce::String(c.caption));
  EXPECT_EQ(WorkspacePeakDecibels(-1.0f), -60.0f);
}

TEST_F(PerformanceWorkspaceTest, AreasOpenTheMaterialOrTheMix) {
  auto w = Make();
  // Area 6 opens the mix page, and areas such as 2 open the source page on that area.
  w->ShowArea(6);
  EXPECT_EQ(w->Navigation().State().page, WorkspacePage::Mix);
  EXPECT_TRUE(w->Navigation().State().editorOpen);
  w->ShowArea(2);
  EXPECT_EQ(w->Navigation().State().page, WorkspacePage::Source);
  EXPECT_EQ(w->workbench.Area(), 2);
  w->ShowSharedArea(WorkspacePage::Fx);
  EXPECT_EQ(w->workbench.Area(), kWorkbenchEffectsArea);
  EXPECT_TRUE(w->workbench.isVisible());
  // The area is remembered for the next session.
  EXPECT_EQ(LoadWorkspacePreferences(PreferencesFile()).section, 2);
}

TEST_F(PerformanceWorkspaceTest, ShowingTheRhythmEditorWithAModuleInUseChangesNothing) {
  auto w = Make();
  PublishingOwner owner(*w);
  dsp::Patch withModule = w->Patch();
  const int module = dsp::AddRhythmModule(withModule.rhythm, true);
  ASSERT_GE(module, 0);
  w->SetPatch(withModule);
  // With a module already in use, showing the rhythm editor makes no edit.
  w->ShowRhythm(-1);
  EXPECT_EQ(owner.edits, 0);
  EXPECT_TRUE(w->rhythmViewport.isVisible());
  std::array<int, dsp::kRhythmModuleCount> playheads{};
  playheads.fill(-1);
  w->rhythmEditor.Select(module);
  // Playheads are indexed by module, and -1 fills the unused ones; the selected module's value
  // reaches the editor.
  playheads[static_cast<std::size_t>(module)] = 5;
  w->SetRhythmPlayheads(playheads);
  EXPECT_EQ(w->rhythmEditor.playhead, 5);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(PerformanceWorkspaceTest, TheWovenCanvasShapesTheSoundThroughTheOwner) {
  auto w = Make();
  PublishingOwner owner(*w);
  ASSERT_TRUE(w->wovenCanvas.isVisible());
  ASSERT_FALSE(w->wovenCanvas.getBounds().isEmpty());
  dsp::Patch shaped = w->Patch();
  shaped.gain = 0.5f;
  // A canvas edit goes up through the owner and comes back as the published patch.
  w->wovenCanvas.onPatchChange(shaped);
  EXPECT_EQ(owner.edits, 1);
  EXPECT_EQ(w->Patch().gain, 0.5f);
}

TEST_F(PerformanceWorkspaceTest, DisplayTheCanvasPaintTimeReachesTheGovernorOnlyWhileItShows) {
  // Prepares a display so the workspace can be put on the desktop and painted.
  test::PrepareBareDisplay();
  auto w = Make();
  // Off screen, no paint time is reported.
  EXPECT_EQ(w->TakeVisualPaintMilliseconds(), 0.0) << "not on screen";
  w->addToDesktop(0);
  w->setVisible(true);
  const juce::Image frame = w->wovenCanvas.createComponentSnapshot(w->wovenCanvas.getLocalBounds());
  ASSERT_TRUE(frame.isValid());
  // A snapshot paints the canvas; its time is reported once and reset by the take.
  EXPECT_GT(w->TakeVisualPaintMilliseconds(), 0.0);
  EXPECT_EQ(w->TakeVisualPaintMilliseconds(), 0.0) << "each paint is reported once";
  w->removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
