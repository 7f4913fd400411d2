// The window's side of the Perform workspace: its edits become published sessions like any
// other view's, and the window's pin, reveal and add-box commands reach its board and boxes.
#include <algorithm>
#include <string>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/window/main_component.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kAddAllControlsLabel = "Add all controls";
constexpr const char* kControlsAddedPrefix = "RACKS / ";
constexpr const char* kControlsAddedSuffix = " CONTROLS ADDED";
constexpr const char* kAllControlsAvailableStatus = "RACKS / ALL CONTROLS ARE ALREADY AVAILABLE";
constexpr int kAddAllStatusTicks = 120;

}  // namespace

// Each workspace, board, box and layout-editor request is routed to a window method here. The
// design launchpad is handed the edit session's design history last.
void MainComponent::WireBoard() {
  workspace_.SetIdentityOwner(this);
  workspace_.onCanvasLayout = [this] { LayoutPerformanceCanvas(); };
  // A layout edit only requests an undo capture under the layout label; it opens no action of its
  // own.
  workspace_.onLayoutEdit = [this] { RequestUndoCapture(kLayoutEditLabel); };
  workspace_.onResetPositions = [this](const std::vector<juce::Component*>& elements) {
    layout_editor_.ResetElementPositions(elements);
  };
  workspace_.onControlChange = [this](dsp::ControlId id, float value) {
    BoardControlChange(id, value);
  };
  // An unlabelled edit takes BoardPatchEdit's plain path. The labelled component edit below
  // becomes an undoable variation instead.
  workspace_.onPatchEdit = [this](const dsp::Patch& edited) { BoardPatchEdit(edited, {}); };
  workspace_.onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    BoardPatchEdit(edited, label);
  };
  workspace_.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    ShowModulationMenuFor(id, view);
  };
  workspace_.onLayoutEditing = [this](bool on) { SetLayoutEditing(on); };
  workspace_.onSelectElement = [this](juce::Component* box) {
    // A null box is ignored rather than passed to the layout editor.
    if (box != nullptr) layout_editor_.SelectElement(box, false, false, false);
  };
  workspace_.onGesture = [this](bool begin) {
    // A gesture's begin opens an undo action and its end closes it. The bridge is told too, but
    // only when one exists; without it only the undo bookkeeping happens.
    if (begin)
      BeginUndoAction(kSoundEditLabel);
    else
      edit_session_.EndAction();
    if (bridge_ != nullptr) {
      if (begin)
        bridge_->BeginUiGesture();
      else
        bridge_->EndUiGesture();
    }
  };
  workspace_.onChooseReference = [this] { ChooseLearnFile(); };
  workspace_.onAddAllControls = [this] { AddAllControlsToBoard(); };
  workspace_.onPlayLoop = [this](bool running) { SwitchSequenceRun(running); };
  workspace_.onKeyTrigger = [this](bool keyTriggered) { SwitchSequenceMode(keyTriggered); };

  // Macros need the window's status line when every macro is taken.
  const auto map_to_new_macro = [this](dsp::ControlId id) {
    const int macro = modulation::MapToMacro(patch_, id, -1, ControlName(patch_, id).toStdString());
    // A negative index means no macro was taken. The capacity status is shown and nothing is
    // published, and callers get -1 so they can skip their own follow-up.
    if (macro < 0) {
      ShowStatus(modulation::kMacroCapacityStatus, modulation::kMacroCapacityTicks);
      return -1;
    }
    PublishPatch(true);
    return macro;
  };
  workspace_.board.onNewMacro = [this, map_to_new_macro](dsp::ControlId id) {
    const int macro = map_to_new_macro(id);
    // The returned index is an offset from the first macro control. For example, macro 2 pins
    // kControlMacro1 + 2.
    if (macro >= 0) PinToBoard(static_cast<dsp::ControlId>(dsp::kControlMacro1 + macro));
  };
  // Boxes only map the control to a new macro; unlike the board they pin nothing.
  workspace_.boxes.onMakeMacro = map_to_new_macro;
  layout_editor_.onAddBox = [this] { workspace_.boxes.AddBox({}); };

  // The design view inside the workspace and the workspace's remaining requests.
  workspace_.onRandomize = [this] {
    RandomizePatch();
    RestoreKeyboardFocus();
  };
  workspace_.onMutate = [this] {
    MutatePatch();
    RestoreKeyboardFocus();
  };
  workspace_.onMatrixShown = [this] {
    // Focus is taken back only when none of the performance, classic or modelling views is shown.
    if (!performance_shown_ && !classic_shown_ && !modelling_shown_) RestoreKeyboardFocus();
  };
  workspace_.onExpressionPicker = [this] { ShowDesignExpressionPicker(); };
  workspace_.onRecallVariation = [this](std::uint64_t node) { RecallDesignVariation(node); };
  workspace_.onVariationMenu = [this](std::uint64_t node, juce::Component* anchor) {
    ShowDesignVariationMenu(node, anchor);
  };
  workspace_.onMorphMenu = [this](dsp::ControlId id, juce::Component* anchor) {
    ShowMorphMenu(anchor, id);
  };
  workspace_.onEditDesignText = [this](std::uint64_t node, const std::string& text, bool notes) {
    edit_session_.EditDesignText(node, text, notes);
  };
  workspace_.isRemovedFromLayout = [this](juce::Component& component) {
    return layout_editor_.IsRemovedFromLayout(component);
  };
  workspace_.onArpConversion = [this](unsigned long module) { RequestArpConversion(module); };
  workspace_.onToggleInspector = [this] {
    // Toggles the routing request and always closes the inspector, then lays the window out again.
    routing_requested_ = !routing_requested_;
    inspector_shown_ = false;
    resized();
  };
  workspace_.onApplyElementLayout = [this] {
    layout_editor_.Apply();
    // Exactly one window is raised: the layout editor while layout editing, otherwise the
    // expression window if it is visible.
    if (layout_editing_) layout_editor_.toFront(false);
    if (expression_window_.isVisible() && !layout_editing_) expression_window_.toFront(false);
  };
  workspace_.designLaunchpad.SetHistory(edit_session_.design);
}

void MainComponent::WireLayoutHandles() {
  key_height_handle_.onBegin = [this] { drag_start_size_ = key_height_; };
  // Dragging the keyboard's grip upwards makes the keyboard taller.
  key_height_handle_.onDrag = [this](juce::Point<int> offset) {
    // drag_start_size_ is captured by onBegin, so each drag is measured from where it started.
    // Dragging up gives a negative y: starting at 200 and moving up 50 gives 250, kept within
    // 80..480.
    key_height_ = std::clamp(drag_start_size_ - offset.y, 80, 480);
    resized();
  };
  browser_handle_.onBegin = [this] { drag_start_size_ = browser_width_; };
  browser_handle_.onDrag = [this](juce::Point<int> offset) {
    // Dragging right widens the browser, kept within 180..480.
    browser_width_ = std::clamp(drag_start_size_ + offset.x, 180, 480);
    resized();
  };
  inspector_handle_.onBegin = [this] { drag_start_size_ = inspector_row_height_; };
  inspector_handle_.onDrag = [this](juce::Point<int> offset) {
    inspector_row_height_ = std::clamp(drag_start_size_ + offset.y, 112, 300);
    resized();
  };
  // All three handles save the layout preferences once a drag ends.
  inspector_handle_.onEnd = [this] { SaveLayoutPreferences(); };
  key_height_handle_.onEnd = inspector_handle_.onEnd;
  browser_handle_.onEnd = inspector_handle_.onEnd;
  // addChildComponent adds the handles without making them visible.
  for (auto* handle : {&key_height_handle_, &browser_handle_, &inspector_handle_})
    addChildComponent(*handle);
}

void MainComponent::AddAllControlsToBoard() {
  // The action opens before the controls are added, so the addition falls inside it.
  BeginUndoAction(kAddAllControlsLabel);
  const int added = workspace_.AddAllControls();
  // When something was added, it is captured and committed. When nothing was, the action is closed
  // without a capture and the "already available" status is shown instead.
  if (added > 0) {
    RequestUndoCapture(kAddAllControlsLabel);
    CommitUndoCapture();
    // For example, 7 added gives "RACKS / 7 CONTROLS ADDED".
    ShowStatus(kControlsAddedPrefix + juce::String(added) + kControlsAddedSuffix,
               kAddAllStatusTicks);
  } else {
    edit_session_.EndAction();
    ShowStatus(kAllControlsAvailableStatus, kAddAllStatusTicks);
  }
  resized();
  RestoreKeyboardFocus();
}

void MainComponent::BoardControlChange(dsp::ControlId id, float value) {
  // A layer's cutoff or resonance moved with its filter off would change nothing audible.
  for (std::size_t s = 0; s < performance::kFilterStarts.size(); ++s) {
    // Each layer with a filter start has its cutoff at that id and the next control at id + 1;
    // either one switches that layer's filter on. Layers whose start is kNoControl are skipped.
    const dsp::ControlId cutoff = performance::kFilterStarts[s];
    if (cutoff != dsp::kNoControl && (id == cutoff || id == cutoff + 1))
      patch_.mix.engine[s].filter_enabled = true;
  }
  // The value is written only after the filter flag is set, so one publish carries both.
  dsp::WriteControl(patch_, id, value);
  MarkCustom();
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::BoardPatchEdit(const dsp::Patch& edited, const juce::String& label) {
  // An unlabelled edit replaces the patch and publishes it with no undo action of its own.
  if (label.isEmpty()) {
    patch_ = edited;
    MarkCustom();
    PublishPatch(true);
    RestoreKeyboardFocus();
    return;
  }
  // A labelled edit is a variation of the sound: the rail offers it for A/B comparison, and
  // the endpoints stay as they were.
  BeginUndoAction(label);
  patch_ = edited;
  // The variation is auditioned after the edited patch is in place and before it is published and
  // committed.
  edit_session_.AuditionVariation();
  MarkCustom();
  PublishPatch(false);
  CommitUndoCapture();
  RestoreKeyboardFocus();
}

void MainComponent::PinToBoard(dsp::ControlId id) {
  workspace_.Pin(id);
}

void MainComponent::SwitchSequenceRun(bool running) {
  // Starting sets sequence mode and stopping sets Off.
  patch_.performance.mode = running ? dsp::PerformanceMode::Sequence : dsp::PerformanceMode::Off;
  // The audio thread stops a run whose patch is not in sequence mode, so the patch goes first.
  PublishPatch(true);
  // The run flag is released only after the patch is published, matching the order the comment
  // above requires.
  audio_->sequenceRunning.store(running ? 1 : 0, std::memory_order_release);
  workspace_.sequenceCanvas.SetRunning(running);
  RestoreKeyboardFocus();
}

void MainComponent::SwitchSequenceMode(bool keyTriggered) {
  // Switching mode always stops a running sequence and clears the canvas first, then sets the mode
  // and publishes.
  audio_->sequenceRunning.store(0, std::memory_order_release);
  workspace_.sequenceCanvas.SetRunning(false);
  patch_.performance.mode =
      keyTriggered ? dsp::PerformanceMode::Sequence : dsp::PerformanceMode::Off;
  PublishPatch(true);
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
