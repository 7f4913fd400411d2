/*
 * Drives a ModulationMatrix component through its public controls and checks the patches it
 * reports, the rows it lists and the texts it shows. The fixture gives the matrix a fixed size and
 * records every reported patch, with a label or an empty string, in two vectors that stay
 * index-aligned. Each test starts from SetPatch, then clicks buttons, changes pickers or types a
 * search, and reads back Rows, SelectedSlot and the edited route. Free tests below check the text
 * helpers, the source colour groups and LayoutModulationMatrix directly, without a component.
 */
#include "desktop/modulation/modulation_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

#include "desktop/foundation/control_texts.h"
#include "desktop/synthetic_events.h"
#include "desktop/test_control_ids.h"
#include "dsp/expression.h"

namespace vantorel::desktop {
namespace {

using dsp::ControlId;
using dsp::ModSourceKind;

using test::kCutoff;
using test::kResonance;
constexpr ControlId kMacro1{177};

// Builds an enabled route from source to target; depth defaults to 0.25, which the matrix shows as
// "+25%".
dsp::ModRoute Route(ControlId target, ModSourceKind source, float depth = 0.25f) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = source;
  route.destination = target;
  route.depth = depth;
  return route;
}

// JUCE GUI initialisation is declared before the matrix so it is set up before the component is
// built and torn down after it.
class ModulationMatrixTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
  ModulationMatrix matrix;
  std::vector<dsp::Patch> edits;
  std::vector<juce::String> labels;

  void SetUp() override {
    matrix.setSize(900, 620);
    // Unlabelled edits push an empty label so that labels[i] always belongs to edits[i].
    matrix.onPatchEdit = [this](const dsp::Patch& p) {
      edits.push_back(p);
      labels.push_back({});
    };
    matrix.onLabelledEdit = [this](const dsp::Patch& p, const juce::String& label) {
      edits.push_back(p);
      labels.push_back(label);
    };
  }

  // Sending the change notification and then delivering pending messages lets any posted reaction
  // to the new search text run before the test reads Rows.
  void Type(const juce::String& text) {
    matrix.Search().setText(text, true);
    synthetic::DeliverPendingMessages();
  }
};

// With no assigned route the list is empty and nothing is selected; Add creates an Lfo1 route to
// kCutoff at depth 0.25 in slot 0 and selects it.
TEST_F(ModulationMatrixTest, AnEmptyPatchShowsTheStarterTextAndAddCreatesSlotZero) {
  matrix.SetPatch(dsp::Patch{});
  EXPECT_TRUE(matrix.Rows().empty());
  EXPECT_EQ(matrix.SelectedSlot(), -1);
  EXPECT_TRUE(matrix.EmptyText().getText().startsWith("No connections yet."));
  EXPECT_TRUE(matrix.EmptyText().isVisible());
  EXPECT_FALSE(matrix.ExpressionButton().isEnabled());
  EXPECT_EQ(matrix.RouteState().getText(), juce::String("Add a connection to start routing."));

  // Calling onClick directly runs the button's handler without a mouse event.
  matrix.AddButton().onClick();
  ASSERT_EQ(edits.size(), 1u);
  const dsp::ModRoute& added = edits.back().mod.route[0];
  EXPECT_TRUE(added.enabled);
  EXPECT_EQ(added.source, ModSourceKind::Lfo1);
  EXPECT_EQ(added.destination, kCutoff);
  EXPECT_FLOAT_EQ(added.depth, 0.25f);
  EXPECT_EQ(matrix.SelectedSlot(), 0);
  EXPECT_EQ(matrix.Rows(), std::vector<int>{0});
  EXPECT_FALSE(matrix.EmptyText().isVisible());
  EXPECT_TRUE(matrix.ExpressionButton().isEnabled());
  // The header counts rows shown, routes connected and all 24 slots.
  EXPECT_EQ(matrix.ListHeader(), juce::String("1 SHOWN  /  1 CONNECTED  /  24 SLOTS"));
}

// Slots 0 to 2 are in use and slot 3 is unassigned but locked for randomisation, so Add must pass
// over it and land in slot 4.
TEST_F(ModulationMatrixTest, AddSkipsLockedSlotsTakesTheSelectedTargetAndStopsWhenFull) {
  dsp::Patch patch;
  for (std::size_t s = 0; s < 3; ++s) patch.mod.route[s] = Route(kResonance, ModSourceKind::Key);
  patch.mod.route[3].random_locked = true;
  matrix.SetPatch(patch);
  matrix.SelectRoute(1);
  // Slot 1 is selected, so the new route copies its destination, kResonance, rather than the
  // kCutoff default.
  matrix.AddButton().onClick();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits.back().mod.route[4].destination, kResonance);
  EXPECT_EQ(matrix.SelectedSlot(), 4);

  // Assigning all 24 slots leaves no free slot: Add is disabled and a direct onClick reports no
  // edit.
  for (auto& route : patch.mod.route) route = Route(kCutoff, ModSourceKind::Velocity);
  matrix.SetPatch(patch);
  EXPECT_FALSE(matrix.AddButton().isEnabled());
  matrix.AddButton().onClick();
  EXPECT_EQ(edits.size(), 1u);
  EXPECT_EQ(matrix.ListHeader(), juce::String("24 SHOWN  /  24 CONNECTED  /  24 SLOTS"));
}

// Search text is matched against the source name, the destination name and the mode name, ignoring
// case.
TEST_F(ModulationMatrixTest, SearchMatchesSourceDestinationAndModeIgnoringCase) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[1] = Route(kCutoff, ModSourceKind::Lfo2);
  patch.mod.route[2] = Route(kCutoff, ModSourceKind::Velocity);
  patch.mod.route[3] = Route(kResonance, ModSourceKind::Envelope);
  patch.mod.route[3].mode = dsp::ModMode::Absolute;
  matrix.SetPatch(patch);
  struct Case {
    const char* search;
    std::vector<int> rows;
  };
  // "LFO 2" matching only slot 1 shows the source is named with a space before its number; the
  // empty search shows every assigned route.
  const Case cases[] = {
      {"lfo", {0, 1}}, {"LFO 2", {1}},  {"absolute", {3}},
      {"veloc", {2}},  {"nothing", {}}, {"", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    Type(c.search);
    std::vector<int> rows = matrix.Rows();
    // Rows come back in the list's sort order, so they are sorted by slot before comparing with
    // the expected sets.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows);
  }
  Type("nothing");
  EXPECT_TRUE(matrix.EmptyText().getText().startsWith("No connections match this search."));
  EXPECT_TRUE(edits.empty());  // searching never edits
}

// Rows order by ControlName of the destination, ignoring case, with slot number breaking ties.
TEST_F(ModulationMatrixTest, RowsSortByDestinationNameIgnoringCaseThenSlot) {
  dsp::Patch patch;
  // The macro destination sorts by the name stored in the patch, so "alpha" comes before the other
  // destination names.
  std::strcpy(patch.macro[0].name, "alpha");  // a lower-case macro name sorts by its letter
  patch.macro[0].present = true;
  patch.mod.route[0] = Route(kResonance, ModSourceKind::Lfo1);
  patch.mod.route[1] = Route(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[2] = Route(kMacro1, ModSourceKind::Lfo1);
  patch.mod.route[3] = Route(kCutoff, ModSourceKind::Key);
  matrix.SetPatch(patch);
  std::vector<juce::String> names;
  for (int slot : matrix.Rows())
    names.push_back(
        ControlName(patch, patch.mod.route[static_cast<std::size_t>(slot)].destination));
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_LE(names[i - 1].compareIgnoreCase(names[i]), 0) << names[i - 1] << " / " << names[i];
  // Two routes to one destination keep slot order.
  const auto& rows = matrix.Rows();
  // Slots 1 and 3 both go to kCutoff, so slot 1 must appear first.
  EXPECT_LT(std::find(rows.begin(), rows.end(), 1), std::find(rows.begin(), rows.end(), 3));
  EXPECT_EQ(rows.front(), 2);  // "alpha"
}

// A change that keeps RowIdentity keeps the row list and selection; a change of destination gives
// a new identity and rebuilds the sorted list.
TEST_F(ModulationMatrixTest, DepthEditsKeepTheListWhileDestinationEditsResortIt) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[1] = Route(kResonance, ModSourceKind::Lfo2);
  matrix.SetPatch(patch);
  matrix.SelectRoute(1);
  const std::vector<int> before = matrix.Rows();
  // RowIdentity is taken before the edit so it can be compared with the edited route's identity.
  const std::uint64_t identity = ModulationMatrix::RowIdentity(patch.mod.route[1]);

  // A synchronous notification makes the slider report the edit before the next line reads it.
  matrix.DepthSlider().setValue(-0.5, juce::sendNotificationSync);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_FLOAT_EQ(edits.back().mod.route[1].depth, -0.5f);
  EXPECT_EQ(ModulationMatrix::RowIdentity(edits.back().mod.route[1]), identity);
  EXPECT_EQ(matrix.Rows(), before);
  EXPECT_EQ(matrix.SelectedSlot(), 1);
  // SameRouteList("") confirms the current list still matches an unfiltered rebuild.
  EXPECT_TRUE(matrix.SameRouteList(""));

  // The destination picker lists only modulatable controls, id + 1.
  matrix.DestinationPicker().setSelectedId(kCutoff + 1, juce::sendNotificationSync);
  // The picker id kCutoff + 1 maps back to kCutoff in the edited route.
  EXPECT_EQ(edits.back().mod.route[1].destination, kCutoff);
  EXPECT_NE(ModulationMatrix::RowIdentity(edits.back().mod.route[1]), identity);
  EXPECT_EQ(matrix.SelectedSlot(), 1);
  // Both routes now go to kCutoff, so slot order decides and slot 1 stays selected.
  EXPECT_EQ(matrix.Rows(), (std::vector<int>{0, 1}));
}

TEST_F(ModulationMatrixTest, RenamingAMacroDestinationRebuildsTheList) {
  dsp::Patch patch;
  patch.macro[0].present = true;
  std::strcpy(patch.macro[0].name, "WARMTH");
  patch.mod.route[0] = Route(kMacro1, ModSourceKind::Lfo1);
  matrix.SetPatch(patch);
  EXPECT_TRUE(matrix.RouteLabel(0).contains("WARMTH"));
  std::strcpy(patch.macro[0].name, "BITE");
  // A second SetPatch with only the macro name changed must still refresh the labels built from
  // it.
  matrix.SetPatch(patch);
  EXPECT_TRUE(matrix.RoutePicker().getItemText(0).contains("BITE"));
}

TEST_F(ModulationMatrixTest, BypassKeepsTheSlotAssignedAndLabelsTheEdit) {
  dsp::Patch patch;
  patch.mod.route[2].enabled = true;  // otherwise the idle default
  matrix.SetPatch(patch);
  ASSERT_EQ(matrix.Rows(), std::vector<int>{2});
  // Bypassing clears enabled and sets bypassed but keeps the route assigned, so its depth and
  // destination are kept.
  matrix.ToggleBypass(2);
  ASSERT_EQ(labels.back(), juce::String("Bypass modulation connection"));
  const dsp::ModRoute& bypassed = edits.back().mod.route[2];
  EXPECT_FALSE(bypassed.enabled);
  EXPECT_TRUE(bypassed.bypassed);
  EXPECT_TRUE(bypassed.Assigned());
  // The route state shows the kept depth as "Saved depth" and ends with the bypass line, and the
  // slider's name follows.
  EXPECT_TRUE(matrix.RouteState().getText().startsWith("Saved depth +25%"));
  EXPECT_TRUE(matrix.RouteState().getText().endsWith("\nBypassed / send is zero"));
  EXPECT_TRUE(matrix.RoutePicker().getItemText(0).endsWith(" (bypassed)"));
  EXPECT_EQ(matrix.DepthSlider().getName(), juce::String("Saved depth"));

  // Toggling again restores enabled and clears bypassed; each toggle carries its own undo label.
  matrix.ToggleBypass(2);
  EXPECT_EQ(labels.back(), juce::String("Enable modulation connection"));
  EXPECT_TRUE(edits.back().mod.route[2].enabled);
  EXPECT_FALSE(edits.back().mod.route[2].bypassed);

  // The row lock toggles random_locked with a lock or unlock label.
  matrix.ToggleRowLock(2);
  EXPECT_EQ(labels.back(), juce::String("Lock modulation connection"));
  EXPECT_TRUE(edits.back().mod.route[2].random_locked);
  matrix.ToggleRowLock(2);
  EXPECT_EQ(labels.back(), juce::String("Unlock modulation connection"));
}

TEST_F(ModulationMatrixTest, RowButtonsDescribeAndToggleTheirSlot) {
  dsp::Patch patch;
  patch.mod.route[6] = Route(kCutoff, ModSourceKind::Random);
  patch.mod.route[6].random_locked = true;
  matrix.SetPatch(patch);
  // Row 0 is the only row, slot 6; refreshComponentForRow creates a fresh RowActions when given no
  // component to reuse.
  std::unique_ptr<juce::Component> row(matrix.refreshComponentForRow(0, false, nullptr));
  auto* actions = dynamic_cast<ModulationMatrix::RowActions*>(row.get());
  ASSERT_NE(actions, nullptr);
  // Ids, texts and names number connections from 1, so slot 6 reads as connection 7.
  EXPECT_EQ(actions->bypass.getComponentID(), juce::String("mod-matrix-row-bypass-7"));
  EXPECT_EQ(actions->bypass.getButtonText(), juce::String("Bypass connection 7"));
  // A locked row's button shows "Locked" while its name and tooltip give the action a click would
  // take.
  EXPECT_EQ(actions->lock.getButtonText(), juce::String("Locked"));
  EXPECT_EQ(actions->lock.getName(), juce::String("Unlock connection 7"));
  EXPECT_EQ(actions->lock.getTooltip(), juce::String("Unlock connection 7 for randomization."));
  // The row's bypass button edits its own slot, 6, without the row being selected.
  actions->bypass.onClick();
  EXPECT_FALSE(edits.back().mod.route[6].enabled);
  // Row 5 does not exist, so nullptr comes back; under the JUCE ListBoxModel contract the model
  // then owns and deletes the passed component, which is why it is released.
  EXPECT_EQ(matrix.refreshComponentForRow(5, false, row.release()), nullptr);
}

TEST_F(ModulationMatrixTest, RemoveAndReverseEditTheSelectedRoute) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Key, 0.3f);
  patch.mod.route[0].random_locked = true;
  matrix.SetPatch(patch);
  // With one route the matrix selects slot 0 on SetPatch; Reverse negates the depth, 0.3 to -0.3.
  matrix.ReverseButton().onClick();
  EXPECT_FLOAT_EQ(edits.back().mod.route[0].depth, -0.3f);
  // Remove resets the slot to a default ModRoute even though it was locked, and clears the
  // selection.
  matrix.RemoveButton().onClick();
  EXPECT_EQ(edits.back().mod.route[0], dsp::ModRoute{});
  EXPECT_EQ(matrix.SelectedSlot(), -1);
  const std::size_t count = edits.size();
  // Reverse with no selection reports no edit.
  matrix.ReverseButton().onClick();  // nothing selected: nothing happens
  EXPECT_EQ(edits.size(), count);
}

TEST_F(ModulationMatrixTest, ChoosingExpressionCompilesAStarterOnlyWhenNeeded) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1, 0.4f);
  patch.mod.route[1] = Route(kResonance, ModSourceKind::Lfo1, 0.4f);
  patch.mod.route[1].expression = dsp::CompileExpression("x*0.5");
  matrix.SetPatch(patch);
  matrix.SelectRoute(0);
  // Picker id 10 chooses the Expression source.
  matrix.SourcePicker().setSelectedId(10, juce::sendNotificationSync);
  const dsp::ModRoute& fresh = edits.back().mod.route[0];
  EXPECT_EQ(fresh.source, ModSourceKind::Expression);
  EXPECT_STREQ(fresh.expression.text, "x");
  EXPECT_EQ(fresh.mode, dsp::ModMode::Transform);
  // A route with no expression gets the starter "x" in Transform mode at full depth.
  EXPECT_FLOAT_EQ(fresh.depth, 1.0f);
  EXPECT_EQ(matrix.ExpressionButton().getButtonText(), juce::String("EDIT EXPRESSION"));
  EXPECT_TRUE(matrix.ShowsMidiCc());

  // Slot 1 already holds a compiled expression, so choosing Expression keeps its text, its Add
  // mode and its 0.4 depth.
  matrix.SelectRoute(1);
  EXPECT_EQ(matrix.ExpressionButton().getButtonText(), juce::String("USE SEND IN EXPR"));
  matrix.SourcePicker().setSelectedId(10, juce::sendNotificationSync);
  const dsp::ModRoute& kept = edits.back().mod.route[1];
  EXPECT_STREQ(kept.expression.text, "x*0.5");
  EXPECT_EQ(kept.mode, dsp::ModMode::Add);
  EXPECT_FLOAT_EQ(kept.depth, 0.4f);

  std::size_t asked = 99;
  // The button hands the selected slot to onEditExpression; 99 is only a value no slot here can
  // take.
  matrix.onEditExpression = [&asked](std::size_t slot) { asked = slot; };
  matrix.ExpressionButton().onClick();
  EXPECT_EQ(asked, 1u);
}

TEST_F(ModulationMatrixTest, FocusShowsOneDestinationAndAddTargetsIt) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[1] = Route(kResonance, ModSourceKind::Lfo1);
  matrix.SetPatch(patch);
  // Focusing a destination shows only its routes and selects the first of them.
  matrix.FocusDestination(kResonance);
  EXPECT_TRUE(matrix.FocusActive());
  EXPECT_EQ(matrix.Rows(), std::vector<int>{1});
  EXPECT_EQ(matrix.SelectedSlot(), 1);

  // Control 11 has no route, so the list is empty and the empty text names that control.
  const ControlId unrouted{11};
  matrix.FocusDestination(unrouted);
  EXPECT_TRUE(matrix.Rows().empty());
  EXPECT_EQ(matrix.EmptyText().getText(),
            "No connections for this parameter yet.\nAdd one here to route a source into " +
                ControlName(patch, unrouted) + ".");
  // Add while focused targets the focused control and takes slot 2, the first free slot.
  matrix.AddButton().onClick();
  EXPECT_EQ(edits.back().mod.route[2].destination, unrouted);

  // Typing other text ends the focus, so Rows is filtered by the search again.
  Type("lfo");  // any other search text ends the focus
  EXPECT_FALSE(matrix.FocusActive());
}

TEST_F(ModulationMatrixTest, CompactModeClearsSearchAndFocusAndSwapsTheList) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[4] = Route(kResonance, ModSourceKind::Lfo2);
  matrix.SetPatch(patch);
  matrix.FocusDestination(kCutoff);
  // Compact mode clears both search and focus, so all routes show, and swaps the list and route
  // state for a route picker.
  matrix.SetCompact(true);
  EXPECT_TRUE(matrix.Search().getText().isEmpty());
  EXPECT_FALSE(matrix.FocusActive());
  EXPECT_EQ(matrix.Rows().size(), 2u);
  EXPECT_TRUE(matrix.RoutePicker().isVisible());
  EXPECT_FALSE(matrix.List().isVisible());
  EXPECT_FALSE(matrix.RouteState().isVisible());
  EXPECT_EQ(matrix.AddButton().getButtonText(), juce::String("ADD"));
  // Route picker ids are slot + 1, so id 5 selects slot 4.
  matrix.RoutePicker().setSelectedId(5, juce::sendNotificationSync);
  EXPECT_EQ(matrix.SelectedSlot(), 4);
  EXPECT_EQ(matrix.ExpressionButton().getButtonText(), juce::String("USE SEND"));
  // In compact mode bypass goes through a button for the selected route.
  matrix.SelectedBypassButton().onClick();
  EXPECT_FALSE(edits.back().mod.route[4].enabled);
  matrix.SetCompact(false);
  EXPECT_TRUE(matrix.List().isVisible());
  EXPECT_EQ(matrix.AddButton().getButtonText(), juce::String("+ CONNECTION"));
}

TEST_F(ModulationMatrixTest, RouteStateFollowsTheFeedback) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  matrix.SetPatch(patch);
  // Without feedback the route state ends with the preview line.
  EXPECT_TRUE(matrix.RouteState().getText().endsWith("\nPreview / no audio snapshot"));
  dsp::ControlFeedback feedback;
  feedback.live[kCutoff] = 440.0f;
  feedback.voice_sounding = true;
  // With a sounding voice the destination's live value is shown with one decimal and its unit.
  matrix.SetFeedback(&feedback);
  EXPECT_TRUE(
      matrix.RouteState().getText().endsWith("\nDestination target (all modulation): 440.0 Hz"));
  feedback.voice_sounding = false;
  matrix.SetFeedback(&feedback);
  // The feedback object was changed in place behind the same pointer, so the state is refreshed
  // explicitly to read it again.
  matrix.RefreshRouteState();
  EXPECT_TRUE(matrix.RouteState().getText().endsWith(
      "\nPreview / no sounding voice for destination target"));
  // Clearing the feedback returns to the preview line, and clearing it twice changes nothing.
  matrix.SetFeedback(nullptr);
  EXPECT_TRUE(matrix.RouteState().getText().endsWith("\nPreview / no audio snapshot"));
  matrix.SetFeedback(nullptr);
  EXPECT_TRUE(matrix.RouteState().getText().endsWith("\nPreview / no audio snapshot"));
  EXPECT_TRUE(edits.empty());
}

TEST_F(ModulationMatrixTest, TheDiceAndLockStripRollsOrLocksTheMatrix) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  matrix.SetPatch(patch);
  EXPECT_EQ(matrix.Actions().getComponentID(), juce::String("mod-matrix-actions"));
  // The actions strip sits at the strip rectangle the layout computes.
  EXPECT_EQ(matrix.Actions().getBounds(), matrix.Layout().strip);
  matrix.Actions().LockButton().onClick();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels.back(), juce::String("Modulation matrix lock"));
  // The lock is read back both from the reported patch and from the matrix's own patch, so the
  // matrix applies the edit to itself as well.
  EXPECT_TRUE(ModulationMatrix::MatrixLocked(edits.back()));
  EXPECT_TRUE(ModulationMatrix::MatrixLocked(matrix.Patch()));
  matrix.Actions().LockButton().onClick();
  EXPECT_FALSE(ModulationMatrix::MatrixLocked(edits.back()));
  matrix.Actions().DiceButton().onClick();
  EXPECT_EQ(labels.back(), juce::String("Roll modulation matrix"));
  // Lock, unlock and roll make three edits in all.
  EXPECT_EQ(edits.size(), 3u);
}

// Magnitudes under 10% keep one decimal and larger ones round to whole percents, 12.5 becoming 13;
// zero and negative zero both read "+0.0%".
TEST(ModulationMatrixText, SignedDepthReadsAsAPercentWithItsSign) {
  struct Case {
    float amount;
    const char* text;
  };
  const Case cases[] = {
      {0.25f, "+25%"}, {-0.05f, "-5.0%"}, {0.0f, "+0.0%"},   {-0.0f, "+0.0%"},
      {1.0f, "+100%"}, {-1.0f, "-100%"},  {0.099f, "+9.9%"}, {-0.125f, "-13%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ModulationMatrix::SignedDepth(c.amount), juce::String(c.text));
  }
}

TEST(ModulationMatrixText, SourceColoursGroupTheSources) {
  // Expected colour group for each of the 11 source kinds, in enum order.
  const unsigned expected[] = {0, 1, 1, 2, 2, 2, 2, 4, 2, 3, 2};
  for (unsigned k = 0; k < 11; ++k)
    EXPECT_EQ(ModulationMatrix::SourceColour(static_cast<ModSourceKind>(k)), expected[k]) << k;
}

TEST(ModulationMatrixLayout, WideFromAnInnerWidthOf760AndAListAreaOf280) {
  // Width 792 and a list area 280 high (387 - 107 of header rows) is the smallest wide layout.
  EXPECT_TRUE(LayoutModulationMatrix(792, 387, false, false, false).wide);
  // One pixel narrower, or one pixel shorter, gives the narrow layout.
  EXPECT_FALSE(LayoutModulationMatrix(791, 387, false, false, false).wide);
  EXPECT_FALSE(LayoutModulationMatrix(792, 386, false, false, false).wide);
  // The graphic is 78 high in the wide layout and 64 in the narrow one.
  EXPECT_FLOAT_EQ(LayoutModulationMatrix(792, 387, false, false, false).graphic.getHeight(), 78.0f);
  EXPECT_FLOAT_EQ(LayoutModulationMatrix(791, 387, false, false, false).graphic.getHeight(), 64.0f);
  // The panel width grows past 389 once the width exceeds 960.
  EXPECT_FLOAT_EQ(LayoutModulationMatrix(961, 500, false, false, false).panel.getWidth(), 390.0f);
  EXPECT_FLOAT_EQ(LayoutModulationMatrix(960, 500, false, false, false).panel.getWidth(), 389.0f);
}

// Sweeps widths in steps of 37 from 0, six heights from 0 to 1600 and all eight combinations of
// the three flags.
TEST(ModulationMatrixLayout, EveryRectangleStaysInsideAtEverySize) {
  for (int w = 0; w <= 2400; w += 37)
    for (int h : {0, 40, 160, 387, 620, 1600})
      for (int flags = 0; flags < 8; ++flags) {
        // Each bit of flags drives one of the three boolean arguments.
        const MatrixLayout l = LayoutModulationMatrix(w, h, flags & 1, flags & 2, flags & 4);
        const juce::Rectangle<int> bounds(0, 0, w, h);
        for (const auto& r : {l.strip, l.details, l.add, l.remove, l.reverse, l.expression,
                              l.search, l.list, l.routePicker, l.source, l.destination, l.depth,
                              l.midiCc, l.mode, l.bias, l.smoothing, l.routeState}) {
          EXPECT_GE(r.getWidth(), 0);
          EXPECT_GE(r.getHeight(), 0);
          // Empty rectangles may sit anywhere; any non-empty one must lie within the component.
          if (!r.isEmpty()) {
            EXPECT_TRUE(bounds.contains(r)) << w << "x" << h << " " << flags << " " << r.toString();
          }
        }
      }
}

// The row is painted into a transparent image, so any pixel with non-zero alpha means something
// was drawn.
TEST_F(ModulationMatrixTest, NarrowRowsPaintNothing) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(kCutoff, ModSourceKind::Lfo1);
  matrix.SetPatch(patch);
  auto painted = [this](int width) {
    juce::Image image(juce::Image::ARGB, width, 48, true);
    juce::Graphics g(image);
    matrix.paintListBoxItem(0, g, width, 48, true);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < width; ++x)
        if (image.getPixelAt(x, y).getAlpha() != 0) return true;
    return false;
  };
  // 149 pixels paints nothing and 150 paints the row, which puts the cut-off at 150.
  EXPECT_FALSE(painted(149));
  EXPECT_TRUE(painted(150));
}

}  // namespace
}  // namespace vantorel::desktop
