/*
 * Tests PerformanceWorkspace and the free functions it is built on. The first tests work on plain
 * patches: when a source counts as present or routed, when its layer may be removed, what AddLayer
 * and RemoveLayer change, and which sources the add menu offers. The fixture tests drive the
 * workspace through its children's callbacks and its buttons with a PublishingOwner attached,
 * whose counters show how many patch and layout edits reached the owner. They also cover design
 * mode, the floating panels, overlay hosting, the inline mixer, the dial strip, host tempo and the
 * shift mark.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/synthetic_events.h"
#include "desktop/workspace/performance_workspace.h"
#include "desktop/workspace/workspace_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using dsp::Architecture;

// The four hybrid weights are written straight onto a sanitized patch and not sanitized again, so
// each case sees exactly the weights it passes.
dsp::Patch Hybrid(float sub, float fm, float add, float wave) {
  dsp::Patch p = SanitizedPatch();
  p.architecture = Architecture::Hybrid;
  p.hybrid.subtractive = sub;
  p.hybrid.fm = fm;
  p.hybrid.additive = add;
  p.hybrid.wavetable = wave;
  return p;
}

dsp::Patch Plain(Architecture architecture) {
  dsp::Patch p = SanitizedPatch();
  p.architecture = architecture;
  return p;
}

// An additive patch whose FM layer is heard only through an active engine route.
dsp::Patch AdditiveWithRoutedFm() {
  dsp::Patch p = Plain(Architecture::Additive);
  p.route.engine[3].enabled = true;
  p.route.engine[3].source = dsp::EngineSignalSource::FmAudio;
  return p;
}

TEST(WorkspaceLayers, PresenceAndRemovabilityFollowWeightsArchitectureAndRoutes) {
  struct Case {
    const char* name;
    dsp::Patch patch;
    std::array<bool, 5> sounding;  // present or routed
    std::array<bool, 5> removable;
  };
  // Source indices run 0 to 4. In the add menu 0, 2 and 4 are subtractive, additive and wavetable,
  // and AddLayer treats 3 as the retired source. A plain architecture leaves its only layer
  // unremovable. With the routed additive patch, FM counts as sounding and is removable while
  // additive is not. A hybrid layer is removable only when at least two layers are audible, and
  // 0.00001 is below the audibility threshold.
  const std::vector<Case> cases = {
      {"plain subtractive",
       Plain(Architecture::Subtractive),
       {true, false, false, false, false},
       {false, false, false, false, false}},
      {"additive fed by a routed FM layer",
       AdditiveWithRoutedFm(),
       {false, true, true, false, false},
       {false, true, false, false, false}},
      {"hybrid with one audible layer",
       Hybrid(0.5f, 0.0f, 0.0f, 0.0f),
       {true, false, false, false, false},
       {false, false, false, false, false}},
      {"hybrid with two audible layers",
       Hybrid(0.5f, 0.3f, 0.0f, 0.0f),
       {true, true, false, false, false},
       {true, true, false, false, false}},
      {"a weight at the threshold is silent",
       Hybrid(0.5f, 0.00001f, 0.0f, 0.7f),
       {true, false, false, false, true},
       {true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    for (std::size_t s = 0; s < 5; ++s) {
      // A source counts as sounding if its weight or architecture makes it present, or if an
      // engine route feeds it.
      const bool sounding = WorkspaceSourcePresent(c.patch, s) || performance::Routed(c.patch, s);
      EXPECT_EQ(sounding, c.sounding[s]) << c.name << " source " << s;
      EXPECT_EQ(WorkspaceLayerRemovable(c.patch, s), c.removable[s]) << c.name << " source " << s;
    }
    // An index past the five sources is never removable.
    EXPECT_FALSE(WorkspaceLayerRemovable(c.patch, 7)) << c.name;
  }
}

TEST(WorkspaceLayers, AddingKeepsThePlayingSoundAndRemovingCutsRoutes) {
  dsp::Patch sub = Plain(Architecture::Subtractive);
  // The FM mix channel is switched off and set to zero level before adding, so the add must also
  // turn it back on.
  sub.mix.engine[1].enabled = false;
  sub.mix.engine[1].level = 0.0f;
  // Adding FM to a plain subtractive patch turns it into a hybrid. The existing layer is kept at
  // full weight, the new one joins at 0.5, the others stay at 0, and FM's mix channel comes back
  // on at level 1.
  performance::AddLayer(sub, 1);
  EXPECT_EQ(sub.architecture, Architecture::Hybrid);
  EXPECT_FLOAT_EQ(sub.hybrid.subtractive, 1.0f);
  EXPECT_FLOAT_EQ(sub.hybrid.fm, 0.5f);
  EXPECT_FLOAT_EQ(sub.hybrid.additive, 0.0f);
  EXPECT_FLOAT_EQ(sub.hybrid.wavetable, 0.0f);
  EXPECT_TRUE(sub.mix.engine[1].enabled);
  EXPECT_FLOAT_EQ(sub.mix.engine[1].level, 1.0f);

  // A routed layer is already heard: adding changes nothing, nor does the retired source.
  const dsp::Patch routed = AdditiveWithRoutedFm();
  dsp::Patch copy = routed;
  performance::AddLayer(copy, 1);
  performance::AddLayer(copy, 3);
  EXPECT_TRUE(copy == routed);

  // The only engine and the last audible layer stay; a routed-only layer loses its routes,
  // the inactive ones too, and keeps its weight.
  dsp::Patch own = Plain(Architecture::Fm);
  EXPECT_FALSE(performance::RemoveLayer(own, 1));
  dsp::Patch last = Hybrid(0.0f, 0.4f, 0.0f, 0.0f);
  EXPECT_FALSE(performance::RemoveLayer(last, 1));
  dsp::Patch cut = AdditiveWithRoutedFm();
  cut.route.engine[5].source = dsp::EngineSignalSource::FmAudio;
  cut.route.engine[5].enabled = false;
  cut.route.engine[6].enabled = true;
  // An enabled route from additive audio is added to show that removing FM cuts only the routes
  // fed by FM.
  cut.route.engine[6].source = dsp::EngineSignalSource::AdditiveAudio;
  const float weight = cut.hybrid.fm;
  EXPECT_TRUE(performance::RemoveLayer(cut, 1));
  EXPECT_FALSE(cut.route.engine[3].enabled);
  EXPECT_TRUE(cut.route.engine[6].enabled);
  EXPECT_FLOAT_EQ(cut.hybrid.fm, weight);
  dsp::Patch pair = Hybrid(0.5f, 0.3f, 0.0f, 0.0f);
  // Removing one of two audible hybrid layers sets only that layer's weight to 0. The other keeps
  // its 0.3.
  EXPECT_TRUE(performance::RemoveLayer(pair, 0));
  EXPECT_FLOAT_EQ(pair.hybrid.subtractive, 0.0f);
  EXPECT_FLOAT_EQ(pair.hybrid.fm, 0.3f);
}

TEST(WorkspaceLayers, TheSourceMenuOffersOnlyAbsentLayers) {
  const auto ids = [](const dsp::Patch& patch) {
    std::vector<std::pair<std::string, int>> result;
    for (const auto& item : WorkspaceAddSourceItems(patch)) {
      result.emplace_back(item.text, item.id);
      // Every item's id is its layer index plus one, so no offered item has id 0.
      EXPECT_EQ(static_cast<int>(item.layer) + 1, item.id);
    }
    return result;
  };
  using Items = std::vector<std::pair<std::string, int>>;
  // A plain FM patch offers the other three live sources. FM itself and the retired index 3 are
  // not offered.
  EXPECT_EQ(ids(Plain(Architecture::Fm)),
            (Items{{"SUBTRACTIVE", 1}, {"ADDITIVE", 3}, {"WAVETABLE", 5}}));
  // A routed layer is already heard; a switched-off present layer is not offered either.
  dsp::Patch off = AdditiveWithRoutedFm();
  off.mix.engine[2].enabled = false;
  EXPECT_EQ(ids(off), (Items{{"SUBTRACTIVE", 1}, {"WAVETABLE", 5}}));
  // When all four weights are audible there is nothing left to add.
  EXPECT_TRUE(ids(Hybrid(0.2f, 0.2f, 0.2f, 0.2f)).empty());
}

TEST(WorkspaceContext, DialsFollowSourceAreaAndScope) {
  struct Case {
    std::size_t source;
    int area;
    bool bus;
    std::array<int, 3> ids;
  };
  // Each case lists the three control ids for a source, an area and the bus flag. Areas 6 and 0
  // give 0 as the third id, and source 4 on the filter bus gets ids 9 to 11 instead of its layer's
  // own.
  const std::vector<Case> cases = {
      {0, 1, false, {3, 7, 73}},      {1, 1, false, {46, 25, 74}},
      {2, 1, false, {58, 59, 75}},    {4, 1, false, {203, 202, 205}},
      {1, 2, false, {100, 101, 78}},  {4, 2, true, {9, 10, 11}},
      {2, 3, false, {107, 109, 110}}, {0, 4, false, {146, 149, 151}},
      {1, 5, false, {154, 155, 156}}, {2, 6, false, {75, 79, 0}},
      {0, 0, false, {73, 77, 0}},
  };
  for (const Case& c : cases) {
    const auto ids = WorkspaceContextControls(c.source, c.area, c.bus);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(static_cast<int>(ids[i]), c.ids[i])
          << "source " << c.source << " area " << c.area << " dial " << i;
  }
  // The panel chosen depends on both the page and the source. For the Source page, source 1 gives
  // panel 8 and source 4 gives panel 20.
  EXPECT_EQ(WorkspaceEditorPanel(WorkspacePage::Mix, 2), static_cast<dsp::RandomPanel>(5));
  EXPECT_EQ(WorkspaceEditorPanel(WorkspacePage::Fx, 0), static_cast<dsp::RandomPanel>(6));
  EXPECT_EQ(WorkspaceEditorPanel(WorkspacePage::Source, 1), static_cast<dsp::RandomPanel>(8));
  EXPECT_EQ(WorkspaceEditorPanel(WorkspacePage::Source, 4), static_cast<dsp::RandomPanel>(20));
}

TEST_F(PerformanceWorkspaceTest, EveryChildsEditGoesUpThroughTheOwnerAndComesBack) {
  auto w = Make();
  PublishingOwner owner(*w);
  using Send = std::function<void(const dsp::Patch&)>;
  // Each handler is copied out of the workspace after the owner is attached. The ASSERT_TRUE in
  // the loop fails at once if Make left any child unwired.
  const std::vector<std::pair<const char*, Send>> children = {
      {"workbench", w->workbench.onPatchEdit},
      {"board", w->board.onPatchEdit},
      {"woven canvas", w->wovenCanvas.onPatchChange},
      {"rhythm editor", w->rhythmEditor.onChange},
      {"classic view", w->classicView.onChange},
      {"design view", w->designLaunchpad.onPatch},
      {"whole-sound strip", w->wholeSoundStrip.onChange},
      {"mixer", w->mixer.onChange},
      {"inline mixer", w->inlineMixer.onChange},
      {"panel actions", w->panelActions.onChange},
  };
  int expected = 0;
  for (const auto& [name, send] : children) {
    ASSERT_TRUE(send) << name;
    dsp::Patch edited = w->Patch();
    // Each child's edit is told apart by the gain it writes.
    edited.gain = 0.05f + 0.01f * static_cast<float>(expected);
    send(edited);
    ++expected;
    // Exactly one more owner edit after each send means no child's edit is dropped or doubled. The
    // gain then appearing in both Patch and the strip's copy shows that the published patch came
    // back down.
    EXPECT_EQ(owner.edits, expected) << name;
    EXPECT_FLOAT_EQ(w->Patch().gain, edited.gain) << name;
    EXPECT_FLOAT_EQ(w->wholeSoundStrip.PatchCopy().gain, edited.gain) << name;
  }
}

TEST_F(PerformanceWorkspaceTest, MuteRemoveAndLockEditThePatchThroughTheOwner) {
  auto w = Make();
  PublishingOwner owner(*w);
  w->SetPatch(Hybrid(0.5f, 0.3f, 0.0f, 0.0f));
  w->SelectLayer(1);
  // Selecting FM in a two-layer hybrid shows MUTE and enables REMOVE, because a second audible
  // layer remains.
  ASSERT_EQ(w->Navigation().State().source, 1u);
  EXPECT_TRUE(w->muteButton.isVisible());
  EXPECT_EQ(w->muteButton.getButtonText(), "MUTE");
  EXPECT_TRUE(w->removeButton.isEnabled());

  const int before = owner.edits;
  // Muting raises one owner edit, switches FM's mix channel off and relabels the button UNMUTE.
  // The second click switches the channel back on.
  synthetic::Click(w->muteButton);
  EXPECT_EQ(owner.edits, before + 1);
  EXPECT_FALSE(w->Patch().mix.engine[1].enabled);
  EXPECT_EQ(w->muteButton.getButtonText(), "UNMUTE");
  synthetic::Click(w->muteButton);
  EXPECT_TRUE(w->Patch().mix.engine[1].enabled);

  // LOCK flips the section lock of the selected source and area and reads "LOCKED".
  ASSERT_FALSE(w->Patch().lock.source[1]);
  // The handler is called directly, without a synthetic click, and the lock still lands in the
  // patch.
  w->lockButton.onClick();
  EXPECT_TRUE(w->Patch().lock.source[1]);
  EXPECT_EQ(w->lockButton.getButtonText(), "LOCKED");
  EXPECT_TRUE(w->lockButton.getToggleState());

  // REMOVE silences FM; the subtractive layer is then the last one and cannot be removed.
  synthetic::Click(w->removeButton);
  EXPECT_FLOAT_EQ(w->Patch().hybrid.fm, 0.0f);
  // After the remove, the selection falls back to source 0, the only layer still audible.
  EXPECT_EQ(w->Navigation().State().source, 0u);
  EXPECT_FALSE(w->removeButton.isEnabled());
  const int afterRemove = owner.edits;
  // onClick is called directly even though the button is disabled, to show that the handler itself
  // refuses and raises no edit.
  w->removeButton.onClick();
  EXPECT_EQ(owner.edits, afterRemove);
}

TEST_F(PerformanceWorkspaceTest, SelectingAndAddingLayers) {
  auto w = Make();
  PublishingOwner owner(*w);
  w->SetPatch(Hybrid(0.5f, 0.3f, 0.4f, 0.0f));
  // Layout editing is switched on first, so the selections below can show which racks keep it.
  w->SetLayoutEditing(true);
  // The additive rack keeps the arrangement being edited; the subtractive one leaves it.
  w->SelectLayer(2);
  EXPECT_TRUE(w->LayoutEditing());
  EXPECT_TRUE(w->Navigation().State().editorOpen);
  EXPECT_EQ(w->Navigation().State().source, 2u);
  w->SelectLayer(0);
  EXPECT_FALSE(w->LayoutEditing());
  // Absent, retired and unknown layers are not selected.
  w->SelectLayer(4);
  w->SelectLayer(3);
  w->SelectLayer(9);
  EXPECT_EQ(w->Navigation().State().source, 0u);

  // A present layer that is switched off is only switched on.
  dsp::Patch off = Hybrid(0.5f, 0.3f, 0.0f, 0.0f);
  off.mix.engine[1].enabled = false;
  w->SetPatch(off);
  // A present layer whose mix channel is off is only switched back on: its 0.3 weight is not reset
  // to the 0.5 an absent layer gets.
  w->AddLayer(1);
  EXPECT_TRUE(w->Patch().mix.engine[1].enabled);
  EXPECT_FLOAT_EQ(w->Patch().hybrid.fm, 0.3f);
  // An absent layer joins the hybrid at half weight and opens its editor.
  const int before = owner.edits;
  w->AddLayer(4);
  EXPECT_EQ(owner.edits, before + 1);
  EXPECT_FLOAT_EQ(w->Patch().hybrid.wavetable, 0.5f);
  EXPECT_EQ(w->Navigation().State().source, 4u);
  EXPECT_TRUE(w->Navigation().State().editorOpen);
  // Adding a layer that is already on changes nothing.
  w->AddLayer(4);
  EXPECT_EQ(owner.edits, before + 1);
}

TEST_F(PerformanceWorkspaceTest, ANewSourceRebuildsTheHiddenWorkbenchAtOnce) {
  auto w = Make();
  ASSERT_FALSE(w->workbench.isVisible());
  // An additive patch moves the selection to source 2, and the workbench follows at once even
  // though it is hidden. The backdrop stays hidden because no editor was opened.
  w->SetPatch(Plain(Architecture::Additive));
  EXPECT_EQ(w->Navigation().State().source, 2u);
  EXPECT_EQ(w->workbench.ShownSource(), 2u);
  EXPECT_FALSE(w->backdrop.isVisible());
}

TEST_F(PerformanceWorkspaceTest, WholeSoundDialsEditThePatchAndSpaceSwitchesTheReverbOn) {
  auto w = Make();
  PublishingOwner owner(*w);
  dsp::Patch dry = SanitizedPatch();
  dry.fx.reverb_enabled = false;
  w->SetPatch(dry);
  auto& space = w->wholeSoundControls[2];
  ASSERT_EQ(static_cast<int>(space.id), 149);
  EXPECT_EQ(space.caption.getText(), "SPACE");
  const double mid = (space.dial.getMinimum() + space.dial.getMaximum()) / 2.0;
  // The target is whichever end of the range is farther from the dial's current value. That
  // guarantees the value changes, so setValue actually sends its notification.
  const double target =
      space.dial.getValue() > mid ? space.dial.getMinimum() : space.dial.getMaximum();
  space.dial.setValue(target, juce::sendNotificationSync);
  EXPECT_EQ(owner.edits, 1);
  // Moving SPACE with the reverb off also switches the reverb on, all within the same single edit.
  EXPECT_TRUE(w->Patch().fx.reverb_enabled);
  EXPECT_FLOAT_EQ(dsp::ReadControl(w->Patch(), space.id), static_cast<float>(target));
  // The dial shows the published value without raising another edit.
  EXPECT_DOUBLE_EQ(space.dial.getValue(), target);
  EXPECT_EQ(owner.edits, 1);

  // A right-click asks for the control's menu and moves nothing.
  std::vector<int> menus;
  w->onControlMenu = [&menus](dsp::ControlId id, juce::Component*) { menus.push_back(id); };
  auto& cutoff = w->wholeSoundControls[0];
  const double value = cutoff.dial.getValue();
  const auto at = cutoff.dial.getLocalBounds().getCentre().toFloat();
  // Pressing the mouse on the dial directly with a right-button event raises the control's menu
  // without changing its value.
  cutoff.dial.mouseDown(
      synthetic::MouseAt(cutoff.dial, at, juce::ModifierKeys::rightButtonModifier));
  // A Ctrl-click is a popup click too, on the macro dials as on the others.
  auto& macro = w->macroControls[3];
  macro.dial.mouseDown(
      synthetic::MouseAt(macro.dial, macro.dial.getLocalBounds().getCentre().toFloat(),
                         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                            juce::ModifierKeys::ctrlModifier)));
  // The menu callback receives each dial's control id: 185 for the first whole-sound dial and 180
  // for the fourth macro.
  EXPECT_EQ(menus, (std::vector<int>{185, 180}));
  EXPECT_DOUBLE_EQ(cutoff.dial.getValue(), value);
}

TEST_F(PerformanceWorkspaceTest, MixerEditsGoUpAndSwitchTheLayerFilterWithoutAnOwner) {
  auto w = Make();
  PublishingOwner owner(*w);
  dsp::Patch edited = w->Patch();
  edited.mix.engine[0].level = 0.5f;
  // Both mixers' onChange go through the owner, one edit each.
  w->mixer.onChange(edited);
  w->inlineMixer.onChange(edited);
  EXPECT_EQ(owner.edits, 2);
  EXPECT_FLOAT_EQ(w->Patch().mix.engine[0].level, 0.5f);

  // Without a control-change owner the workspace writes the control itself.
  dsp::Patch closed = w->Patch();
  closed.mix.engine[1].filter_enabled = false;
  closed.mix.engine[2].filter_enabled = false;
  w->SetPatch(closed);
  // Writing control 101 switches engine 1's filter on and leaves engine 2's off. Writing 73
  // through the inline mixer also leaves engine 2's filter off.
  w->mixer.onControlChange(static_cast<dsp::ControlId>(101), 0.6f);
  EXPECT_TRUE(w->Patch().mix.engine[1].filter_enabled);
  EXPECT_FALSE(w->Patch().mix.engine[2].filter_enabled);
  EXPECT_NEAR(dsp::ReadControl(w->Patch(), static_cast<dsp::ControlId>(101)), 0.6f, 1e-4f);
  w->inlineMixer.onControlChange(static_cast<dsp::ControlId>(73), 0.7f);
  EXPECT_FALSE(w->Patch().mix.engine[2].filter_enabled);

  // The mixer's source and effects requests open the editors they name.
  w->mixer.onOpenEffects();
  // Opening the effects editor moves to the Fx page and shows every jump button.
  EXPECT_EQ(w->Navigation().State().page, WorkspacePage::Fx);
  for (const auto& jump : w->jumpButtons) EXPECT_TRUE(jump.isVisible());
}

TEST_F(PerformanceWorkspaceTest, DesignModeShowsTheLaunchpadAsTheMainSurface) {
  auto w = Make(1400, 900);
  PublishingOwner owner(*w);
  // An editor is opened first so the test can show that entering design mode closes it.
  w->ShowArea(6);
  ASSERT_TRUE(w->backdrop.isVisible());
  w->SetDesign(true);
  EXPECT_TRUE(w->DesignMode());
  EXPECT_TRUE(w->designLaunchpad.isVisible());
  EXPECT_EQ(w->designLaunchpad.getBounds(), w->getLocalBounds());
  EXPECT_FALSE(w->Navigation().State().editorOpen);
  EXPECT_FALSE(w->backdrop.isVisible());
  for (const juce::Component* hidden : std::initializer_list<const juce::Component*>{
           &w->wovenCanvas, &w->wholeSoundStrip, &w->motionRack, &w->arpsButton, &w->shellTabs[0],
           &w->outputMeter, &w->mixDisclosure})
    EXPECT_FALSE(hidden->isVisible());
  // In design mode the preferred height for 1400 by 300 is 542.
  EXPECT_EQ(w->PreferredHeight(1400, 300), 542);

  // ARP over the design view: the rhythm editor floats in the panel and CLOSE closes it.
  w->designLaunchpad.onArp();
  EXPECT_TRUE(w->Navigation().State().rhythm);
  EXPECT_TRUE(w->designOverlay.isVisible());
  EXPECT_EQ(w->designOverlay.title, "ARP");
  EXPECT_TRUE(w->rhythmViewport.isVisible());
  // The rhythm viewport lies inside the ARP panel's bounds, and the launchpad's ARP button shows
  // as pressed.
  EXPECT_TRUE(w->designOverlay.getBounds().contains(w->rhythmViewport.getBounds()));
  EXPECT_TRUE(w->designLaunchpad.ArpButton().getToggleState());
  // A drag far outside is pulled back inside the design canvas.
  w->designOverlay.onMoved({-5000, -5000});
  EXPECT_GE(w->designOverlay.getX(), 0);
  EXPECT_GE(w->designOverlay.getY(), 0);
  synthetic::Click(w->closeEditorButton);
  EXPECT_FALSE(w->Navigation().State().rhythm);
  EXPECT_FALSE(w->designOverlay.isVisible());

  // The launchpad's edits and mix request go the usual ways.
  dsp::Patch edited = w->Patch();
  edited.lock.voice = true;
  // A launchpad edit reaches the patch, and a mix request switches to the Mix page and shows the
  // backdrop.
  w->designLaunchpad.onPatch(edited);
  EXPECT_TRUE(w->Patch().lock.voice);
  w->designLaunchpad.onMix();
  EXPECT_EQ(w->Navigation().State().page, WorkspacePage::Mix);
  EXPECT_TRUE(w->backdrop.isVisible());

  // Leaving design mode hides the launchpad and brings the playing surface back.
  w->SetDesign(false);
  EXPECT_FALSE(w->designLaunchpad.isVisible());
  EXPECT_TRUE(w->wovenCanvas.isVisible());
  EXPECT_TRUE(w->arpsButton.isVisible());
}

TEST_F(PerformanceWorkspaceTest, TheSequencerPanelStaysWithinItsCaps) {
  struct Case {
    int width;
    int height;
    bool compact;
  };
  // The three sizes cover a large, a small and a common window. The panel is compact only at 900
  // by 400.
  for (const Case& c : {Case{2400, 1600, false}, Case{900, 400, true}, Case{1280, 800, false}}) {
    auto w = Make(c.width, c.height);
    w->Navigation().ShowSequence();
    // resized is called after ShowSequence so the panel is laid out for this size before its
    // bounds are checked.
    w->resized();
    EXPECT_TRUE(w->designOverlay.isVisible()) << c.width;
    EXPECT_EQ(w->designOverlay.title, "SEQUENCER");
    EXPECT_LE(w->designOverlay.getWidth(), 1200);
    EXPECT_LE(w->designOverlay.getHeight(), 760);
    EXPECT_EQ(w->designOverlay.compact, c.compact) << c.width << "x" << c.height;
    EXPECT_TRUE(w->getLocalBounds().contains(w->designOverlay.getBounds())) << c.width;
    const auto content = w->SequencerContentBounds();
    EXPECT_FALSE(content.isEmpty());
    EXPECT_TRUE(w->designOverlay.getLocalBounds().contains(content));
    // The content area stays clear of the close button, so content never lies under it.
    EXPECT_FALSE(content.intersects(w->closeEditorButton.getBounds()));
    synthetic::Click(w->closeEditorButton);
    EXPECT_FALSE(w->Navigation().State().sequence);
    EXPECT_FALSE(w->designOverlay.isVisible());
  }
}

TEST_F(PerformanceWorkspaceTest, TheSequenceCanvasFillsTheFloatingPanel) {
  auto w = Make(1400, 900);
  ASSERT_TRUE(w->SequencerAvailable());
  // The sequence canvas is a child of the floating panel, but the panel stays hidden until asked
  // for.
  EXPECT_EQ(w->sequenceCanvas.getParentComponent(), &w->designOverlay);
  EXPECT_TRUE(w->sequenceButton.isVisible());
  EXPECT_FALSE(w->designOverlay.isVisible());
  // Kind 2 from the motion rack opens the sequencer, and the canvas fills exactly the content
  // bounds.
  w->motionRack.onOpen(2);
  EXPECT_TRUE(w->Navigation().State().sequence);
  EXPECT_TRUE(w->designOverlay.isVisible());
  EXPECT_EQ(w->sequenceCanvas.getBounds(), w->SequencerContentBounds());
  // The sequence button also closes the panel it opened.
  synthetic::Click(w->sequenceButton);
  EXPECT_FALSE(w->Navigation().State().sequence);
  EXPECT_FALSE(w->designOverlay.isVisible());
}

TEST_F(PerformanceWorkspaceTest, AnOverlayHostCarriesTheSourceEditor) {
  juce::Component host;
  host.setSize(1600, 1000);
  auto w = Make(1400, 900);
  host.addAndMakeVisible(*w);
  int applied = 0;
  w->onApplyElementLayout = [&applied] { ++applied; };
  // Setting the host moves the backdrop into the host but leaves it hidden until an area is shown.
  w->SetSourceOverlayHost(host);
  EXPECT_EQ(w->backdrop.getParentComponent(), &host);
  EXPECT_FALSE(w->backdrop.isVisible());
  w->ShowSharedArea(WorkspacePage::Fx);
  EXPECT_TRUE(w->backdrop.isVisible());
  // The shown editor stays at least 18 px inside each edge of the host, and placing it calls
  // onApplyElementLayout.
  EXPECT_TRUE(host.getLocalBounds().reduced(18).contains(w->backdrop.getBounds()));
  EXPECT_GT(applied, 0);
  // Hiding the workspace hides the editor it placed in the host.
  w->setVisible(false);
  EXPECT_FALSE(w->backdrop.isVisible());
  w->setVisible(true);
  EXPECT_TRUE(w->backdrop.isVisible());
  // The backdrop is taken back out of the host before the host, a local, goes out of scope.
  host.removeChildComponent(&w->backdrop);
}

TEST_F(PerformanceWorkspaceTest, TheInlineMixerOpensUnderTheSurface) {
  auto w = Make(1400, 900);
  EXPECT_FALSE(w->inlineMixer.isVisible());
  // The height with the mixer folded is recorded so the expanded height can be compared with it.
  const int closed = w->PreferredHeight(1400, 0);
  synthetic::Click(w->mixDisclosure);
  EXPECT_TRUE(w->InlineMixerExpanded());
  EXPECT_TRUE(w->mixDisclosure.getToggleState());
  EXPECT_EQ(w->mixDisclosure.getButtonText(), "Hide mixer");
  EXPECT_TRUE(w->inlineMixer.isVisible());
  EXPECT_GT(w->PreferredHeight(1400, 0), closed);
  // The inline mixer opens below the disclosure button, and the workspace asks for more height to
  // fit it.
  EXPECT_GE(w->inlineMixer.getY(), w->mixDisclosure.getBottom());
  // Asking to expand a mixer that is already open leaves it open.
  w->SetInlineMixerExpanded(true);
  EXPECT_TRUE(w->InlineMixerExpanded());
  // A layout reset folds it away again.
  w->ResetLayout();
  EXPECT_FALSE(w->InlineMixerExpanded());
  EXPECT_EQ(w->mixDisclosure.getButtonText(), "Show mixer");
  EXPECT_FALSE(w->inlineMixer.isVisible());
}

TEST_F(PerformanceWorkspaceTest, TheDialStripShowsTheMacrosInUse) {
  auto w = Make(1400, 900);
  dsp::Patch withMacro = SanitizedPatch();
  const std::array<dsp::ControlId, 1> targets = {static_cast<dsp::ControlId>(9)};
  // The macro is created with control 9 as its only target and gets index 0.
  ASSERT_EQ(dsp::CreateRelativeMacro(withMacro, targets, "BRIGHT"), 0);
  w->SetPatch(withMacro);
  // Macro dials stay hidden until Your Controls shows the rail.
  EXPECT_FALSE(w->macroControls[0].dial.isVisible());
  w->ToggleYourControls();
  ASSERT_FALSE(w->RailBounds().isEmpty());
  EXPECT_TRUE(w->macroControls[0].dial.isVisible());
  // Only the first macro exists, so only its dial shows. Its caption is the macro's name, and its
  // detail ends in " / MACRO".
  EXPECT_FALSE(w->macroControls[1].dial.isVisible());
  EXPECT_EQ(w->macroControls[0].caption.getText(), "BRIGHT");
  EXPECT_TRUE(w->macroControls[0].detail.getText().endsWith(" / MACRO"));
  for (const auto& c : w->wholeSoundControls)
    EXPECT_TRUE(w->RailBounds().contains(c.dial.getBounds()));
  // A caption the user removed from the arrangement stays hidden.
  w->isRemovedFromLayout = [&w](juce::Component& c) {
    return &c == &w->wholeSoundControls[1].detail;
  };
  w->SetPatch(w->Patch());
  EXPECT_FALSE(w->wholeSoundControls[1].detail.isVisible());
  EXPECT_TRUE(w->wholeSoundControls[1].dial.isVisible());
}

}  // namespace
TEST_F(PerformanceWorkspaceTest, TheContextDialsFollowTheVisualSectionsFilterScope) {
  auto w = Make();
  const std::size_t source = w->Navigation().State().source;
  // The same source and area give different first controls for the layer and for the filter bus,
  // so the checks below can tell which scope is bound.
  const auto layer = WorkspaceContextControls(source, 2, false);
  const auto bus = WorkspaceContextControls(source, 2, true);
  ASSERT_NE(layer[0], bus[0]);
  // ShowArea(1) binds the dials listed for context area 2.
  w->ShowArea(1);
  EXPECT_EQ(w->contextControls[0].id, layer[0]);
  // The section's scope row picks the filter bus; the dials and LOCK then act on the bus.
  w->visualSection.scopeSelector.setSelectedId(kVisualBusScopeId, juce::sendNotificationSync);
  w->ShowArea(1);
  EXPECT_EQ(w->contextControls[0].id, bus[0]);
  w->visualSection.ShowLayerScope();
  w->ShowArea(1);
  EXPECT_EQ(w->contextControls[0].id, layer[0]);
}

}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(PerformanceWorkspaceTest, ChoosingTheBusInTheVisualSectionRebindsTheContextDials) {
  auto w = Make();
  PublishingOwner owner(*w);
  const std::size_t source = w->Navigation().State().source;
  w->ShowArea(1);
  ASSERT_EQ(w->contextControls[0].id, WorkspaceContextControls(source, 2, false)[0]);
  const int saves = owner.layoutEdits;
  // The musician picks FILTER BUS in the section's scope row; nothing else is pressed.
  w->visualSection.scopeSelector.setSelectedId(kVisualBusScopeId, juce::sendNotificationSync);
  const auto bus = WorkspaceContextControls(source, 2, true);
  for (std::size_t i = 0; i < bus.size(); ++i) EXPECT_EQ(w->contextControls[i].id, bus[i]);
  EXPECT_GT(owner.layoutEdits, saves) << "the choice is saved";
}

TEST_F(PerformanceWorkspaceTest, SelectingALayerOpensItsMaterialOnItsOwnFilter) {
  auto w = Make();
  PublishingOwner owner(*w);
  // A two-layer hybrid, so FM can be selected while the subtractive filter is showing on the bus.
  dsp::Patch hybrid = w->Patch();
  hybrid.architecture = Architecture::Hybrid;
  hybrid.hybrid.subtractive = 0.5f;
  hybrid.hybrid.fm = 0.5f;
  w->SetPatch(hybrid);
  // The subtractive filter on the bus, then the FM source chosen.
  w->ShowArea(1);
  w->visualSection.scopeSelector.setSelectedId(kVisualBusScopeId, juce::sendNotificationSync);
  ASSERT_EQ(w->visualSection.area, 1);
  // Selecting FM resets the visual section to area 0 on its layer scope, and the dials show the
  // controls listed for source 1, area 1.
  w->SelectLayer(1);
  EXPECT_EQ(w->Navigation().State().source, 1u);
  EXPECT_EQ(w->visualSection.area, 0);
  EXPECT_FALSE(w->visualSection.BusScope());
  const auto material = WorkspaceContextControls(1, 1, false);
  for (std::size_t i = 0; i < material.size(); ++i)
    EXPECT_EQ(w->contextControls[i].id, material[i]);
  // The sequencer's panel is protected from the arrangement only while it shows.
  EXPECT_FALSE(w->designOverlay.getProperties()[layout_property::kProtected]);
  // Opening the sequencer marks its panel protected, where before it was not.
  synthetic::Click(w->sequenceButton);
  EXPECT_TRUE(w->designOverlay.getProperties()[layout_property::kProtected]);
}

TEST_F(PerformanceWorkspaceTest, TheDesignViewsRequestsReachTheWorkspaceAndItsOwner) {
  auto w = Make(900, 700);
  PublishingOwner owner(*w);
  int matrixShown = 0, layouts = 0;
  std::vector<int> menus;
  w->onMatrixShown = [&matrixShown] { ++matrixShown; };
  w->onCanvasLayout = [&layouts] { ++layouts; };
  w->onControlMenu = [&menus](dsp::ControlId id, juce::Component*) {
    menus.push_back(static_cast<int>(id));
  };
  w->SetDesign(true);

  // MATRIX opens the matrix over the canvas and tells the owner, which takes focus back; a
  // second press closes it without another report.
  synthetic::Click(w->designLaunchpad.MatrixButton());
  EXPECT_TRUE(w->designLaunchpad.MatrixShown());
  EXPECT_TRUE(w->designLaunchpad.Matrix().isVisible());
  EXPECT_EQ(matrixShown, 1);
  synthetic::Click(w->designLaunchpad.MatrixButton());
  EXPECT_FALSE(w->designLaunchpad.MatrixShown());
  EXPECT_EQ(matrixShown, 1);

  // Folding the tools rail widens the canvas; the floating ARP panel follows at once.
  w->designLaunchpad.onArp();
  ASSERT_TRUE(w->designOverlay.isVisible());
  const int before = w->designOverlay.getWidth();
  layouts = 0;
  // Folding the tools rail widens the floating ARP panel by exactly 80 px, and the canvas layout
  // callback fires.
  synthetic::Click(w->designLaunchpad.ToolsToggle());
  EXPECT_FALSE(w->designLaunchpad.ToolsExpanded());
  EXPECT_EQ(w->designOverlay.getWidth(), before + 80);
  EXPECT_GT(layouts, 0);
  synthetic::Click(w->closeEditorButton);

  // A control menu asked for in the design view is the owner's.
  w->designLaunchpad.onControlMenu(dsp::ControlId{9}, &w->designLaunchpad);
  EXPECT_EQ(menus, std::vector<int>{9});

  // Your Controls from the design view: the board replaces the design view, and its button
  // leads back. Nothing can be arranged there while the design view waits underneath.
  w->designLaunchpad.onYourControls();
  EXPECT_TRUE(w->Navigation().State().yourControls);
  EXPECT_FALSE(w->designLaunchpad.isVisible());
  EXPECT_TRUE(w->board.isVisible());
  EXPECT_EQ(w->yourControlsButton.getButtonText(), "BACK TO DESIGN");
  // The arrange button stays hidden while Your Controls is opened from the design view.
  EXPECT_FALSE(w->arrangeButton.isVisible());
  synthetic::Click(w->yourControlsButton);
  EXPECT_FALSE(w->Navigation().State().yourControls);
  EXPECT_TRUE(w->designLaunchpad.isVisible());

  // On the playing surface the same board can be arranged.
  w->SetDesign(false);
  // Opened from the playing surface, the same board shows the arrange button.
  synthetic::Click(w->yourControlsButton);
  EXPECT_TRUE(w->arrangeButton.isVisible());
}

TEST_F(PerformanceWorkspaceTest, AHostTempoLocksTheArpeggiatorsTempo) {
  auto w = Make();
  PublishingOwner owner(*w);
  // An index of -1 still opens the rhythm editor with a module, so the tempo value row exists.
  w->ShowRhythm(-1);
  ASSERT_NE(w->rhythmEditor.Module(), nullptr);
  auto& tempo = w->rhythmEditor.values[RhythmEditor::kTempoValue];
  ASSERT_TRUE(tempo.slider.isEnabled());
  const float patchTempo = w->Patch().performance.bpm;

  // A host tempo disables the tempo slider, shows the host's value on it, and relabels the row
  // HOST BPM.
  w->SetHostTempo(133.0);
  EXPECT_EQ(w->rhythmEditor.hostTempo, 133.0f);
  EXPECT_FALSE(tempo.slider.isEnabled());
  EXPECT_EQ(tempo.slider.getValue(), 133.0);
  EXPECT_EQ(tempo.label.getText(), "HOST BPM");
  // A new sound keeps the lock: the slider still shows the host's tempo.
  w->SetPatch(w->Patch());
  w->rhythmEditor.Select(w->rhythmEditor.selected);
  EXPECT_FALSE(tempo.slider.isEnabled());
  EXPECT_EQ(tempo.slider.getValue(), 133.0);

  // A host tempo of 0 releases the lock. After the next patch the slider shows the patch's own
  // BPM, and the sequence canvas's tempo slider is enabled.
  w->SetHostTempo(0.0);
  EXPECT_TRUE(tempo.slider.isEnabled());
  EXPECT_EQ(tempo.label.getText(), "BPM");
  w->SetPatch(w->Patch());
  EXPECT_EQ(tempo.slider.getValue(), static_cast<double>(patchTempo));
  EXPECT_TRUE(w->sequenceCanvas.tempoSlider.isEnabled());
}

TEST_F(PerformanceWorkspaceTest, DisplayShiftMarksTheWovenCanvasAsSelectingARegion) {
  test::PrepareBareDisplay();
  auto w = Make();
  // The workspace is put on the desktop so the woven canvas is showing, which the shift check
  // below requires.
  w->addToDesktop(0);
  w->setVisible(true);
  ASSERT_TRUE(w->wovenCanvas.isShowing());
  const std::array<float, 64> silence{};
  // currentModifiers is process-wide. The original is saved and put back at the end so that later
  // tests do not see shift held.
  const auto restore = juce::ModifierKeys::currentModifiers;
  juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
  // Each SetScope reads the current modifiers and sets shiftHeld from them.
  w->SetScope(silence, silence);
  EXPECT_TRUE(w->wovenCanvas.shiftHeld) << "the title reads SELECT A REGION";
  juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
  w->SetScope(silence, silence);
  EXPECT_FALSE(w->wovenCanvas.shiftHeld);
  // A new layout starts without the mark until the next tick reads the key again.
  juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
  w->SetScope(silence, silence);
  // A relayout clears the mark even while shift stays held, and it stays clear until the next
  // SetScope.
  w->resized();
  EXPECT_FALSE(w->wovenCanvas.shiftHeld);
  juce::ModifierKeys::currentModifiers = restore;
  w->removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
