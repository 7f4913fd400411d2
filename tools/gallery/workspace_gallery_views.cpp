#include "tools/gallery/workspace_gallery_views.h"

#include "desktop/workspace/performance_workspace.h"

namespace vantorel::gallery {
namespace {

enum class WorkspaceState {
  Surface,
  YourControls,
  SourceEditor,
  Rhythm,
  Design,
  Classic,
  Mix,
  Material,
  InlineMixer,
  Sequencer
};

// Holds the workspace as the window does: as wide as the view, as tall as it asks.
class WorkspaceInHost : public juce::Component {
 public:
  WorkspaceInHost(const GalleryContext& context, WorkspaceState state) {
    addAndMakeVisible(workspace_);
    // Edits in the picture publish straight back, as the window would.
    workspace_.onPatchEdit = [this](const dsp::Patch& edited) { workspace_.SetPatch(edited); };
    workspace_.SetPatch(context.patch);
    switch (state) {
      case WorkspaceState::Surface:
        break;
      case WorkspaceState::YourControls:
        for (const int id : {9, 10, 12, 17, 85, 86, 87, 88})
          workspace_.Pin(static_cast<dsp::ControlId>(id));
        break;
      case WorkspaceState::SourceEditor:
        workspace_.ShowSharedArea(desktop::WorkspacePage::Fx);
        break;
      case WorkspaceState::Rhythm:
        workspace_.ShowRhythm(-1);
        break;
      case WorkspaceState::Design:
        workspace_.SetDesign(true);
        break;
      case WorkspaceState::Classic:
        workspace_.SetClassic(true);
        break;
      case WorkspaceState::Mix:
        workspace_.ShowSharedArea(desktop::WorkspacePage::Mix);
        break;
      case WorkspaceState::Material:
        workspace_.ShowArea(0);
        break;
      case WorkspaceState::InlineMixer:
        workspace_.SetInlineMixerExpanded(true);
        break;
      case WorkspaceState::Sequencer:
        workspace_.SetDesign(true);
        workspace_.ShowRhythm(-1);
        break;
    }
    setSize(1280, 720);
  }

  void resized() override {
    workspace_.SetViewportHeight(getHeight());
    workspace_.setBounds(0, 0, getWidth(), workspace_.PreferredHeight(getWidth(), getHeight()));
  }

 private:
  desktop::PerformanceWorkspace workspace_;
};

}  // namespace

std::unique_ptr<juce::Component> MakePerformWorkspace(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Surface);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceYourControls(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::YourControls);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceSourceEditor(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::SourceEditor);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceRhythm(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Rhythm);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceDesign(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Design);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceDesignArp(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Sequencer);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceClassic(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Classic);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceMix(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Mix);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceMaterial(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Material);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceInlineMixer(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::InlineMixer);
}

}  // namespace vantorel::gallery
