// The window's side of the main board and the user's boxes: their edits become published
// sessions like any other view's, and the window's pin, reveal and add-box commands reach them.
#include <string>

#include "desktop/foundation/control_texts.h"
#include "desktop/window/main_component.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

void MainComponent::WireBoard() {
  workspace_.addAndMakeVisible(performance_board_);
  workspace_.addAndMakeVisible(performance_boxes_);
  performance_board_.onLayoutEdit = [this] { RequestUndoCapture(kLayoutEditLabel); };
  performance_board_.onResetPositions = [this](const std::vector<juce::Component*>& elements) {
    layout_editor_.ResetElementPositions(elements);
  };
  performance_board_.onControlChange = [this](dsp::ControlId id, float value) {
    BoardControlChange(id, value);
  };
  performance_board_.onPatchEdit = [this](const dsp::Patch& edited) { BoardPatchEdit(edited, {}); };
  performance_board_.onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    BoardPatchEdit(edited, label);
  };
  performance_board_.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    ShowModulationMenuFor(id, view);
  };
  performance_board_.onToggleLock = [this](dsp::ControlId id) {
    patch_.lock.control[id] = !patch_.lock.control[id];
    PublishPatch(true);
  };
  performance_board_.onNewMacro = [this](dsp::ControlId id) {
    const int macro = modulation::MapToMacro(patch_, id, -1, ControlName(patch_, id).toStdString());
    if (macro < 0) {
      ShowStatus(modulation::kMacroCapacityStatus, modulation::kMacroCapacityTicks);
      return;
    }
    PublishPatch(true);
    PinToBoard(static_cast<dsp::ControlId>(dsp::kControlMacro1 + macro));
  };
  performance_board_.onControlsChanged = [this] { LayoutBoard(); };

  performance_boxes_.onControlChange = performance_board_.onControlChange;
  performance_boxes_.onControlEdit = performance_board_.onControlMenu;
  performance_boxes_.onToggleLock = performance_board_.onToggleLock;
  performance_boxes_.onMakeMacro = [this](dsp::ControlId id) {
    const int macro = modulation::MapToMacro(patch_, id, -1, ControlName(patch_, id).toStdString());
    if (macro < 0) {
      ShowStatus(modulation::kMacroCapacityStatus, modulation::kMacroCapacityTicks);
      return -1;
    }
    PublishPatch(true);
    return macro;
  };
  performance_boxes_.onChanged = [this] { RequestUndoCapture(kLayoutEditLabel); };
  performance_boxes_.onBoxAdded = [this](juce::Component* box) {
    layout_editor_.SelectElement(box, false, false, false);
  };
  layout_editor_.onAddBox = [this] { performance_boxes_.AddBox({}); };
}

void MainComponent::LayoutBoard() {
  const juce::Rectangle<int> area = workspace_.getLocalBounds();
  performance_board_.setBounds(area);
  performance_boxes_.setBounds(area);
}

void MainComponent::BoardControlChange(dsp::ControlId id, float value) {
  dsp::WriteControl(patch_, id, value);
  MarkCustom();
  PublishPatch(true);
}

void MainComponent::BoardPatchEdit(const dsp::Patch& edited, const juce::String& label) {
  if (label.isNotEmpty()) BeginUndoAction(label);
  patch_ = edited;
  MarkCustom();
  PublishPatch(true);
  if (label.isNotEmpty()) CommitUndoCapture();
}

void MainComponent::PinToBoard(dsp::ControlId id) {
  performance_board_.Pin(id);
  LayoutBoard();
}

}  // namespace vantorel::desktop
