/*
 * Drives MainComponent's expression editor and macro mapping through the window WindowCommandsTest
 * opens. The expression tests open the editor from a control, the modulation menu or a matrix row,
 * then apply or cancel a draft. They check the patch's mod routes, the published session, undo and
 * the status line, including what is refused once all 24 routes are filled. The macro tests select
 * controls in the layout editor and run its map-macro callback. They find the relative macro
 * editor among the desktop's windows, apply it, and check the created macro, which board views
 * were replaced and the single undo entry.
 */
#include <gtest/gtest.h>

#include "desktop/foundation/layout_element.h"
#include "desktop/modulation/relative_macro_editor.h"
#include "desktop/synthetic_events.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/window_commands_support.h"
#include "dsp/expression.h"

namespace vantorel::test {
namespace {

using dsp::ControlId;
using test::kCutoff;

class WindowExpressionTest : public WindowCommandsTest {
 protected:
  // Open comes from the base fixture. The 1280 by 800 size gives the expression panel room to lay
  // out, and the first test checks its bounds are not empty.
  desktop::MainComponent& Ready() {
    desktop::MainComponent& w = Open();
    w.setSize(1280, 800);
    return w;
  }
  // Counts assigned routes whose source is Expression and whose destination is the given control.
  // Each boolean adds 0 or 1, so two such routes give 2.
  int ExpressionRoutesOn(ControlId control) const {
    int count = 0;
    for (const dsp::ModRoute& route : window->Patch().mod.route)
      count += route.Assigned() && route.source == dsp::ModSourceKind::Expression &&
               route.destination == control;
    return count;
  }
};

TEST_F(WindowExpressionTest, ApplyingADraftStoresTheRouteAsOneUndoableEdit) {
  desktop::MainComponent& w = Ready();
  // Opening the editor only previews. The status line asks for an apply, and the draft starts as
  // the plain "x".
  w.AddExpressionRoute(kCutoff, -1, {});
  ASSERT_EQ(w.ExpressionEditState().control, kCutoff);
  EXPECT_TRUE(w.Expression().isVisible());
  EXPECT_FALSE(w.Expression().getBounds().isEmpty());
  EXPECT_EQ(w.StatusText(), juce::String("EXPRESSION / DRAFT PREVIEW / APPLY TO HEAR CHANGES"));
  EXPECT_EQ(w.Expression().DraftText(), "x");

  // The sound before any route, compared after undo to show the undo restored it exactly.
  const std::string before = SoundText();
  w.Expression().SetDraftText("x*0.5", true);
  w.Expression().ApplyButton().onClick();
  EXPECT_EQ(ExpressionRoutesOn(kCutoff), 1);
  EXPECT_EQ(w.StatusText(), juce::String("EXPRESSION LIVE / x*0.5"));
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
  EXPECT_FALSE(w.Expression().isVisible());
  // The published session carries it as well.
  int published = 0;
  for (const dsp::ModRoute& route : w.Session().current.patch.mod.route)
    published += route.source == dsp::ModSourceKind::Expression && route.destination == kCutoff &&
                 std::string(route.expression.text) == "x*0.5";
  EXPECT_EQ(published, 1);

  // Reopens the editor on the same control before undoing, so the test can see what the undo step
  // does to an open edit.
  w.AddExpressionRoute(kCutoff, -1, {});
  ASSERT_EQ(w.ExpressionEditState().control, kCutoff);
  w.UndoEdit(false);
  EXPECT_EQ(ExpressionRoutesOn(kCutoff), 0);
  EXPECT_EQ(SoundText(), before);
  // The undone route was the one the open edit captured: the edit ends with the step.
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
  EXPECT_FALSE(w.Expression().isVisible());
}

TEST_F(WindowExpressionTest, RefusalsGoToTheStatusLineOrTheWindow) {
  desktop::MainComponent& w = Ready();
  w.AddExpressionRoute(kCutoff, -1, {});
  // A malformed draft is refused with the compiler's own error text. The status is held for 120
  // ticks, and the edit stays open on the control.
  w.ApplyExpressionRoute("x +* 2");
  EXPECT_EQ(w.StatusText(),
            "EXPRESSION ERROR / " + juce::String(dsp::CompileExpression("x +* 2").error));
  EXPECT_EQ(w.StatusTicks(), 120);
  EXPECT_EQ(w.ExpressionEditState().control, kCutoff);

  // The matrix fills up while the editor of a new route is open.
  for (int c = 10; c < 226 && w.Patch().mod.route[23].Assigned() == false; ++c)
    if (dsp::DescriptorFor(static_cast<ControlId>(c)) != nullptr && (c < 177 || c > 184))
      w.AddModulationRoute(static_cast<ControlId>(c), dsp::ModSourceKind::Lfo1);
  // The loop adds Lfo1 routes on each control from 10 up that has a descriptor, skipping ids 177
  // to 184. It stops once slot 23, the last of 24, is assigned; this assert proves the matrix
  // filled before 226 was reached.
  ASSERT_TRUE(w.Patch().mod.route[23].Assigned());
  w.Expression().SetDraftText("x*0.2", true);
  w.Expression().ApplyButton().onClick();
  // With the matrix full, the refusal stays inside the editor. The readout explains, apply is
  // disabled and no expression route is written.
  EXPECT_EQ(w.Expression().Readout().getText(),
            juce::String("All 24 routes are in use. Remove an assignment first."));
  EXPECT_FALSE(w.Expression().ApplyButton().isEnabled());
  EXPECT_EQ(ExpressionRoutesOn(kCutoff), 0);
}

TEST_F(WindowExpressionTest, TheControlMenuAndTheRouteActionsOpenTheEditor) {
  desktop::MainComponent& w = Ready();
  desktop::MainComponent::ModulationMenuContext context;
  context.control = kCutoff;
  // The menu command passed here opens the editor on the context's control with slot -1, as
  // checked below.
  w.HandleModulationMenu(context, 9);
  EXPECT_EQ(w.ExpressionEditState().control, kCutoff);
  EXPECT_EQ(w.ExpressionEditState().slot, -1);
  w.Expression().CancelButton().onClick();
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
  EXPECT_FALSE(w.Expression().isVisible());

  // Slot -2 with a text opens the editor with that text as its draft, and the draft compiles.
  w.AddExpressionRoute(kCutoff, -2, "x * sent(3)");
  EXPECT_EQ(w.Expression().DraftText(), "x * sent(3)");
  EXPECT_TRUE(w.Expression().Compiled().valid);

  // A macro control cannot carry an expression: nothing opens.
  w.Expression().CancelButton().onClick();
  w.AddExpressionRoute(ControlId{180}, -1, {});
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
  EXPECT_FALSE(w.Expression().isVisible());
}

TEST_F(WindowExpressionTest, AMatrixRowOpensItsExpressionOrStartsOneOnItsSend) {
  desktop::MainComponent& w = Ready();
  // Adds an Lfo2 route on control 10, and the loop finds whichever slot it landed in. The start
  // value 99 lies outside the route range, so ASSERT_LT catches a missing route.
  w.AddModulationRoute(ControlId{10}, dsp::ModSourceKind::Lfo2);
  std::size_t lfo = 99;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    if (w.Patch().mod.route[s].source == dsp::ModSourceKind::Lfo2 &&
        w.Patch().mod.route[s].destination == ControlId{10} && w.Patch().mod.route[s].Assigned())
      lfo = s;
  ASSERT_LT(lfo, dsp::kModRouteCount);
  // Asking for an expression on a plain route starts a draft on its destination that reads that
  // route's send, numbered from 1. For example, slot 0 gives "x * sent(1)".
  w.ExpressionForRoute(lfo);
  EXPECT_EQ(w.ExpressionEditState().control, ControlId{10});
  EXPECT_EQ(w.Expression().DraftText(), "x * sent(" + std::to_string(lfo + 1) + ")");
  // Applying adds an Expression route on control 10, and the loop below finds its slot.
  w.Expression().ApplyButton().onClick();
  std::size_t fx = 99;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    if (w.Patch().mod.route[s].source == dsp::ModSourceKind::Expression &&
        w.Patch().mod.route[s].destination == ControlId{10})
      fx = s;
  ASSERT_LT(fx, dsp::kModRouteCount);
  // Reopening the expression route edits that very slot and shows the text it stores.
  w.ExpressionForRoute(fx);
  EXPECT_EQ(w.ExpressionEditState().slot, static_cast<int>(fx));
  EXPECT_EQ(w.Expression().DraftText(), "x * sent(" + std::to_string(lfo + 1) + ")");
  w.Expression().CancelButton().onClick();

  // Fills the matrix with Velocity routes the same way as the refusal test, starting at 11.
  for (int c = 11; c < 226 && !w.Patch().mod.route[23].Assigned(); ++c)
    if (dsp::DescriptorFor(static_cast<ControlId>(c)) != nullptr && (c < 177 || c > 184))
      w.AddModulationRoute(static_cast<ControlId>(c), dsp::ModSourceKind::Velocity);
  ASSERT_TRUE(w.Patch().mod.route[23].Assigned());
  // With no free slot the request is refused in the status line for 120 ticks, and no edit opens.
  w.ExpressionForRoute(lfo);
  EXPECT_EQ(w.StatusText(), juce::String("ALL 24 ROUTES ARE IN USE / REMOVE AN ASSIGNMENT FIRST"));
  EXPECT_EQ(w.StatusTicks(), 120);
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
}

TEST_F(WindowExpressionTest, AMappingNeedsTwoToThirtyTwoSelectedControls) {
  desktop::MainComponent& w = Ready();
  // With nothing selected, mapping is unavailable, and asking anyway only states the 2 to 32 rule
  // in the status line for 90 ticks.
  EXPECT_FALSE(w.CanMapMacro());
  w.CreateMacroFromSelection();
  EXPECT_EQ(w.StatusText(), juce::String("SELECT 2-32 CONTROLS TO MAP"));
  EXPECT_EQ(w.StatusTicks(), 90);
}

// Boards of pinned sliders, as the perform workspace shows them.
struct SliderBoard {
  juce::Component board;
  std::vector<std::unique_ptr<juce::Slider>> sliders;

  // Each id is stored in the slider's kControl property, which View and the adapter's callbacks
  // read back.
  explicit SliderBoard(std::initializer_list<int> ids) {
    for (int id : ids) {
      sliders.push_back(std::make_unique<juce::Slider>());
      sliders.back()->getProperties().set(desktop::layout_property::kControl, id);
      board.addAndMakeVisible(*sliders.back());
    }
  }
  // Linear search that returns null when no slider carries the id; this is how the test sees a
  // control leave the board.
  juce::Component* View(ControlId id) {
    for (auto& s : sliders)
      if (static_cast<int>(s->getProperties()[desktop::layout_property::kControl]) == id)
        return s.get();
    return nullptr;
  }
  // Every callback captures this, so the SliderBoard must outlive the adapter handed to the
  // window.
  desktop::MacroMappingBoard Adapter() {
    desktop::MacroMappingBoard b;
    b.board = &board;
    // A component belongs to this board only when it is a direct child of it.
    b.ownsLayoutSelection = [this](const juce::Component* c) {
      return c != nullptr && c->getParentComponent() == &board;
    };
    b.showsControl = [this](ControlId id) { return View(id) != nullptr; };
    // With pin set, the first selected slider in board order takes the macro's id. Every other
    // selected slider is hidden and given -1, so View no longer finds it. For example, ids 9, 10,
    // 14 and 20 with 9, 10 and 14 selected and macro 177 become 177, -1, -1 and 20.
    b.replaceControls = [this](std::span<const ControlId> ids, ControlId macro, bool pin) {
      bool pinned = false;
      for (auto& s : sliders) {
        const auto id = static_cast<ControlId>(
            static_cast<int>(s->getProperties()[desktop::layout_property::kControl]));
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
        if (pin && !pinned) {
          s->getProperties().set(desktop::layout_property::kControl, static_cast<int>(macro));
          pinned = true;
        } else {
          s->setVisible(false);
          s->getProperties().set(desktop::layout_property::kControl, -1);
        }
      }
    };
    b.controlView = [this](ControlId id) { return View(id); };
    return b;
  }
};

TEST_F(WindowExpressionTest, DisplayMapMacroTurnsThreeSelectedControlsIntoOneMacro) {
  desktop::MainComponent& w = Ready();
  SliderBoard board({9, 10, 14, 20});
  // The window is given only this board, so the selection below is judged against it.
  w.SetMacroBoards({board.Adapter()});
  w.SetLayoutEditing(true);
  // The selection is set directly to the first three sliders, controls 9, 10 and 14.
  w.LayoutEditor().selection = {board.sliders[0].get(), board.sliders[1].get(),
                                board.sliders[2].get()};
  ASSERT_EQ(w.LayoutEditor().SelectedControls().size(), 3u);
  ASSERT_TRUE(w.CanMapMacro());
  ASSERT_TRUE(w.LayoutEditor().onMapMacro);
  w.LayoutEditor().onMapMacro();

  desktop::RelativeMacroEditor* editor = nullptr;
  // First looks for the editor by its component id among each top-level desktop component's
  // children. Failing that, it looks for a dialog window whose content is the editor.
  for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && editor == nullptr; ++i)
    if (auto* top = juce::Desktop::getInstance().getComponent(i))
      editor = dynamic_cast<desktop::RelativeMacroEditor*>(
          top->findChildWithID("relative-macro-editor") != nullptr
              ? top->findChildWithID("relative-macro-editor")
              : nullptr);
  if (editor == nullptr) {
    // The dialog's content sits inside its content component.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && editor == nullptr; ++i)
      if (auto* dialog =
              dynamic_cast<juce::DialogWindow*>(juce::Desktop::getInstance().getComponent(i)))
        editor = dynamic_cast<desktop::RelativeMacroEditor*>(dialog->getContentComponent());
  }
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ApplyButton().getButtonText(), juce::String("CREATE + REPLACE"));
  EXPECT_EQ(editor->Rows().size(), 3u);
  EXPECT_FALSE(w.Patch().macro[0].present);  // nothing changes until the editor delivers
  editor->ApplyButton().onClick();
  // Delivers posted messages so what the apply queued reaches the window before the patch is read.
  desktop::synthetic::DeliverPendingMessages();

  ASSERT_TRUE(w.Patch().macro[0].present);
  EXPECT_STREQ(w.Patch().macro[0].name, "MY MACRO");
  int targets = 0;
  for (const auto& t : w.Patch().macro[0].target) targets += t.control != dsp::kNoControl;
  // Each selected control becomes one target, so three selected give 3. Control 177 now shows
  // where 9 was, 10 is gone, and the unselected 20 remains.
  EXPECT_EQ(targets, 3);
  EXPECT_EQ(w.StatusText(), juce::String("MACRO CREATED / NEUTRAL PRESERVES ALL BASE VALUES"));
  EXPECT_NE(board.View(ControlId{177}), nullptr);
  EXPECT_EQ(board.View(ControlId{10}), nullptr);
  EXPECT_NE(board.View(ControlId{20}), nullptr);
  w.SetLayoutEditing(false);
}

// The dialog the macro editor opens on the desktop.
desktop::RelativeMacroEditor* OpenMacroEditor() {
  auto& desktop = juce::Desktop::getInstance();
  for (int i = 0; i < desktop.getNumComponents(); ++i)
    if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
      if (auto* editor = dynamic_cast<desktop::RelativeMacroEditor*>(dialog->getContentComponent()))
        return editor;
  return nullptr;
}

// MAP MACRO on the real boards of the perform workspace: the main board takes the macro control
// in place of the selection, a box that showed one of the controls only loses it.
TEST_F(WindowExpressionTest, DisplayMapMacroOnTheWorkspaceBoardsCreatesTheRelativeMacro) {
  desktop::MainComponent& w = Ready();
  const ControlId picked[] = {ControlId{9}, ControlId{10}, ControlId{14}};
  // Pins 9, 10 and 14 on the main board and 14 again on a new box. It then pushes the patch to the
  // workspace and lays out again so each pinned control has a view to select.
  for (ControlId id : picked) w.Board().Pin(id);
  auto* box = w.Boxes().AddBox("MAPPED");
  ASSERT_NE(box, nullptr);
  box->board.Pin(ControlId{14});
  w.Workspace().SetPatch(w.Patch());
  w.resized();
  w.SetLayoutEditing(true);

  w.LayoutEditor().selection.clear();
  for (ControlId id : picked) {
    juce::Component* view = w.Board().ControlView(id);
    ASSERT_NE(view, nullptr) << static_cast<int>(id);
    w.LayoutEditor().selection.push_back(view);
  }
  ASSERT_NE(box->board.ControlView(ControlId{14}), nullptr);
  w.LayoutEditor().selection.push_back(box->board.ControlView(ControlId{14}));
  ASSERT_EQ(w.LayoutEditor().SelectedControls().size(), 3u);  // 14 on both boards counts once
  // Groups the selected views by board: three distinct controls spread over two boards.
  const desktop::MacroMappingSelection selection = w.MacroSelection();
  EXPECT_EQ(selection.Controls().size(), 3u);
  EXPECT_EQ(selection.BoardCount(), 2u);
  ASSERT_TRUE(w.CanMapMacro());

  ASSERT_TRUE(w.LayoutEditor().onMapMacro);
  w.LayoutEditor().onMapMacro();
  desktop::RelativeMacroEditor* editor = OpenMacroEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Rows().size(), 3u);
  w.CommitUndoCapture();  // the pinning above is its own step
  // The count is taken after the commit, so the single extra entry after apply is the mapping
  // alone.
  const auto entries = w.Session().undo.entries.size();
  editor->ApplyButton().onClick();
  desktop::synthetic::DeliverPendingMessages();

  const dsp::RelativeMacro& macro = w.Patch().macro[0];
  ASSERT_TRUE(macro.present);
  std::vector<int> targets;
  for (const auto& t : macro.target)
    if (t.control != dsp::kNoControl) targets.push_back(t.control);
  // Targets come out in slot order, here 9, 10 and 14.
  EXPECT_EQ(targets, (std::vector<int>{9, 10, 14}));
  EXPECT_TRUE(w.Board().IsPinned(ControlId{177}));
  for (ControlId id : picked) EXPECT_FALSE(w.Board().IsPinned(id)) << static_cast<int>(id);
  // The main board gets 177 in place of the picked controls, while the box only loses 14 and gets
  // no macro pinned.
  EXPECT_FALSE(box->board.IsPinned(ControlId{14}));
  EXPECT_FALSE(box->board.IsPinned(ControlId{177}));
  EXPECT_EQ(w.StatusText(), juce::String("MACRO CREATED / NEUTRAL PRESERVES ALL BASE VALUES"));
  ASSERT_EQ(w.Session().undo.entries.size(), entries + 1);
  EXPECT_EQ(w.Session().undo.entries.back().label, "Map macro");
  w.SetLayoutEditing(false);
}

}  // namespace
}  // namespace vantorel::test
