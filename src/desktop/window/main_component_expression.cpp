// The main window's expression edits, the relative macro editor and the mapping of a layout
// selection to a new macro.
#include <algorithm>

#include "desktop/modulation/relative_macro_editor.h"
#include "desktop/window/main_component.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

namespace {

// The status text shown while an expression draft is open and not yet applied.
constexpr const char* kExpressionDraftStatus = "EXPRESSION / DRAFT PREVIEW / APPLY TO HEAR CHANGES";
constexpr const char* kExpressionLivePrefix = "EXPRESSION LIVE / ";
constexpr const char* kExpressionBypassedPrefix = "EXPRESSION BYPASSED / ";
constexpr const char* kExpressionErrorPrefix = "EXPRESSION ERROR / ";
constexpr int kExpressionAppliedTicks = 90;
constexpr int kExpressionErrorTicks = 120;
constexpr const char* kApplyExpressionLabel = "Apply expression";
constexpr const char* kEditMacroLabel = "Edit macro";
constexpr const char* kMapMacroLabel = "Map macro";
// The start of the draft for a new route that reads a send. ExpressionForRoute appends the
// one-based slot, so slot 0 gives "x * sent(1)".
constexpr const char* kSendStarterPrefix = "x * sent(";
// The expression edit's slot argument that starts a new route even where one exists.
constexpr int kNewRouteBesideSlot = -2;

}  // namespace

// Begin decides the edit's control and slot. A control of kNoControl after Begin means the edit
// was refused, so no window opens. The route pointer is set only when the edit holds an existing
// route, and its slot then indexes patch_.mod.route.
void MainComponent::AddExpressionRoute(dsp::ControlId control, int slot, const juce::String& text) {
  expression_edit_.Begin(patch_, control, slot);
  if (expression_edit_.control == dsp::kNoControl) return;
  const dsp::ModRoute* route =
      expression_edit_.route.has_value()
          ? &patch_.mod.route[static_cast<std::size_t>(expression_edit_.slot)]
          : nullptr;
  expression_window_.Open(patch_, control, route, expression_edit_.slot);
  // Non-empty text replaces the draft. Empty text leaves the window's own draft for the route.
  if (text.isNotEmpty()) expression_window_.SetDraftText(text, true);
  expression_window_.SetFeedback(LiveFeedback());
  resized();
  expression_window_.FocusDraft();
  ShowStatusText(kExpressionDraftStatus);
}

void MainComponent::ApplyExpressionRoute(const std::string& text) {
  // Prepare does the compiling. This method only acts on the status it returns.
  const ExpressionEdit::Result result = expression_edit_.Prepare(patch_, text);
  // The text is converted using its byte length, so the status shows exactly the bytes that were
  // submitted.
  const juce::String shown = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
  switch (result.status) {
    case ExpressionEdit::kReady:
      BeginUndoAction(kApplyExpressionLabel);
      // The prepared route is written into its slot inside the undo action. The edit is then
      // cancelled, so the window's session ends.
      patch_.mod.route[static_cast<std::size_t>(result.slot)] = result.route;
      expression_edit_.Cancel();
      ShowStatus((result.route.enabled ? kExpressionLivePrefix : kExpressionBypassedPrefix) + shown,
                 kExpressionAppliedTicks);
      PublishPatch(true);
      UpdateModulationBadges();
      CommitUndoCapture();
      resized();
      RestoreKeyboardFocus();
      return;
    case ExpressionEdit::kNoEdit:
      return;
    // Compile errors go to the status bar, while any other failure status is shown inside the
    // expression window.
    case ExpressionEdit::kCompileError:
      ShowStatus(kExpressionErrorPrefix + juce::String::fromUTF8(result.message.c_str()),
                 kExpressionErrorTicks);
      return;
    default:
      expression_window_.ShowError(juce::String::fromUTF8(result.message.c_str()));
      return;
  }
}

void MainComponent::ExpressionForRoute(std::size_t slot) {
  // A slot past the route table is ignored.
  if (slot >= dsp::kModRouteCount) return;
  const dsp::ModRoute& route = patch_.mod.route[slot];
  // A route that already comes from an expression is reopened for editing in its own slot.
  if (route.source == dsp::ModSourceKind::Expression) {
    AddExpressionRoute(route.destination, static_cast<int>(slot), {});
    return;
  }
  // Otherwise a new route is needed. When every route is assigned, the method refuses with the
  // routes-full status.
  const bool full = std::all_of(patch_.mod.route.begin(), patch_.mod.route.end(),
                                [](const dsp::ModRoute& r) { return r.Assigned(); });
  if (full) {
    ShowStatus(modulation::kRoutesFullStatus, modulation::kRoutesFullTicks);
    return;
  }
  AddExpressionRoute(route.destination, kNewRouteBesideSlot,
                     kSendStarterPrefix + juce::String(static_cast<int>(slot) + 1) + ")");
}

void MainComponent::EditRelativeMacro(dsp::ControlId id) {
  // Ids that are not macros, and macros not present in the patch, open no editor.
  if (!dsp::IsMacroControl(id)) return;
  const auto index = static_cast<std::size_t>(id - dsp::kControlMacro1);
  if (!patch_.macro[index].present) return;
  juce::Component::SafePointer<MainComponent> window(this);
  RelativeMacroEditor::Open(patch_, patch_.macro[index], false, *this,
                            [window, index](dsp::RelativeMacro edited) {
                              // The presence check runs again in the callback, because the macro
                              // can be removed while the editor is open.
                              if (window == nullptr || !window->patch_.macro[index].present) return;
                              window->BeginUndoAction(kEditMacroLabel);
                              modulation::StoreEditedMacro(window->patch_, index, edited);
                              window->PublishPatch(true);
                              window->CommitUndoCapture();
                            });
}

// Wraps a board in callbacks that reach it only through a SafePointer. Once the board is deleted,
// each callback answers false or nullptr, or does nothing.
MacroMappingBoard MacroBoardFor(PerformanceBoard& board) {
  MacroMappingBoard adapter;
  juce::Component::SafePointer<PerformanceBoard> weak(&board);
  adapter.board = &board;
  adapter.ownsLayoutSelection = [weak](const juce::Component* component) {
    return weak != nullptr && component != nullptr && weak->OwnsLayoutSelection(*component);
  };
  adapter.showsControl = [weak](dsp::ControlId id) {
    return weak != nullptr && weak->IsPinned(id);
  };
  adapter.replaceControls = [weak](std::span<const dsp::ControlId> targets, dsp::ControlId macro,
                                   bool pin) {
    if (weak != nullptr) weak->ReplaceControls(targets, macro, pin);
  };
  adapter.controlView = [weak](dsp::ControlId id) -> juce::Component* {
    return weak != nullptr ? weak->ControlView(id) : nullptr;
  };
  return adapter;
}

// The const_cast lets the const accessors hand out adapters that can edit the boards later.
std::vector<MacroMappingBoard> MainComponent::WorkspaceMacroBoards() const {
  // Boxes come and go with the musician's arrangement, so the list is taken when it is needed.
  // The adapters act on the boards only later, when a mapping commits from the macro editor.
  auto& workspace = const_cast<PerformanceWorkspace&>(workspace_);
  std::vector<MacroMappingBoard> boards{MacroBoardFor(workspace.board)};
  // Null boxes are skipped.
  for (const auto& box : workspace.boxes.Boxes())
    if (box != nullptr) boards.push_back(MacroBoardFor(box->board));
  return boards;
}

MacroMappingSelection MainComponent::MacroSelection() const {
  // The boards that show pinned controls belong to the perform workspace; each one is offered
  // the layout editor's selected components here, main board first, then any board handed in.
  MacroMappingSelection selection(layout_editor_.SelectedControls());
  for (const MacroMappingBoard& board : WorkspaceMacroBoards())
    selection.Include(board, layout_editor_.selection);
  for (const MacroMappingBoard& board : macro_boards_)
    selection.Include(board, layout_editor_.selection);
  return selection;
}

// Mapping a macro is offered only in layout editing, and only when some board can take the
// selection.
bool MainComponent::CanMapMacro() const {
  return layout_editing_ && MacroSelection().Available();
}

void MainComponent::CreateMacroFromSelection() {
  const std::vector<dsp::ControlId> controls = layout_editor_.SelectedControls();
  // The selection size is checked first, so an unaccepted selection gets the status before any
  // board is consulted.
  if (!modulation::MacroSelectionSizeAccepted(controls.size())) {
    ShowStatus(modulation::kSelectControlsStatus, modulation::kMacroRefusalTicks);
    return;
  }
  const MacroMappingSelection selection = MacroSelection();
  if (!selection.Available()) return;
  // The macro is created on a copy of the patch. A refusal (a negative index when every macro is
  // in use), or an editor that is closed, leaves patch_ untouched.
  dsp::Patch scratch = patch_;
  const int index = dsp::CreateRelativeMacro(scratch, controls, modulation::kNewMacroName);
  if (index < 0) {
    ShowStatus(modulation::kAllMacrosUsedStatus, modulation::kMacroRefusalTicks);
    return;
  }
  juce::Component::SafePointer<MainComponent> window(this);
  // true here, false for an existing macro in EditRelativeMacro. The editor starts from the
  // scratch macro.
  RelativeMacroEditor::Open(
      patch_, scratch.macro[static_cast<std::size_t>(index)], true, *this,
      [window, index, selection](dsp::RelativeMacro edited) {
        if (window == nullptr) return;
        MainComponent& w = *window;
        MacroMappingSelection::Commit commit;
        // The commit hooks hold a reference to the window. They are handed to selection.Apply,
        // which is called only after the window was checked to be alive.
        commit.beginEdit = [&w] { w.BeginUndoAction(kMapMacroLabel); };
        commit.storeMacro = [&w, index](const dsp::RelativeMacro& macro) {
          w.patch_.macro[static_cast<std::size_t>(index)] = macro;
          w.PublishPatch(true);
        };
        commit.selectView = [&w](juce::Component* view) {
          if (view != nullptr) w.layout_editor_.SelectElement(view, false, false, false);
        };
        commit.finish = [&w] {
          w.layout_editor_.Apply();
          w.resized();
          w.CommitUndoCapture();
        };
        // The created status appears only when Apply reports kDone.
        if (selection.Apply(w.patch_, static_cast<std::size_t>(index), edited, commit) ==
            MacroMappingSelection::kDone)
          w.ShowStatus(modulation::kMacroCreatedStatus, modulation::kMacroCreatedTicks);
      });
}

}  // namespace vantorel::desktop
