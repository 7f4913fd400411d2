// The window's side of the design launchpad's modulation matrix: its edits become published,
// undoable sessions and a control's "Connections" command opens it focused on that control.
#include "desktop/design/design_launchpad.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {
namespace {

// The launchpad may sit anywhere below the workspace (directly or in an overlay).
DesignLaunchpad* FindLaunchpad(juce::Component& parent) {
  for (juce::Component* child : parent.getChildren()) {
    if (auto* launchpad = dynamic_cast<DesignLaunchpad*>(child)) return launchpad;
    if (DesignLaunchpad* found = FindLaunchpad(*child)) return found;
  }
  return nullptr;
}

}  // namespace

void MainComponent::WireDesignLaunchpad() {
  if (DesignLaunchpad* launchpad = FindLaunchpad(workspace_)) AttachDesignLaunchpad(*launchpad);
}

void MainComponent::AttachDesignLaunchpad(DesignLaunchpad& launchpad) {
  design_launchpad_ = &launchpad;
  ModulationMatrix& matrix = launchpad.Matrix();
  // The same take-over as every other edit of the workspace.
  matrix.onPatchEdit = [this](const dsp::Patch& edited) {
    if (workspace_.onPatchEdit) workspace_.onPatchEdit(edited);
  };
  matrix.onLabelledEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    BeginUndoAction(label);
    if (workspace_.onPatchEdit) workspace_.onPatchEdit(edited);
    CommitUndoCapture();
  };
  matrix.onEditExpression = [this](std::size_t slot) { ExpressionForRoute(slot); };
}

void MainComponent::ShowConnections(dsp::ControlId control) {
  if (design_button_.onClick) design_button_.onClick();
  workspace_.Navigation().CloseEditor();
  workspace_.resized();
  if (design_launchpad_ == nullptr) return;
  ModulationMatrix& matrix = design_launchpad_->Matrix();
  // The workspace hands the launchpad each published sound; the focus must read this one.
  matrix.SetPatch(patch_);
  design_launchpad_->ShowMatrix(true);
  matrix.FocusDestination(control);
}

}  // namespace vantorel::desktop
