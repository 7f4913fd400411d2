/*
 * Builds gallery views of the performance workspace and the sequence canvas. WithMelody writes a
 * 24-step melody into a copy of a patch. Sequencer shows that melody on a SequenceCanvas with a
 * playhead and a pointer hovering over the grid. WorkspaceInHost loads the patch into a workspace,
 * feeds its edits back into it, and sets one WorkspaceState. On resize it gives the workspace the
 * host's width and whatever height the workspace asks for. WorkspaceAtTwiceDensity paints such a
 * host at scale 2 into a view twice its size.
 */
#include "tools/gallery/workspace_gallery_views.h"

#include "desktop/workspace/performance_workspace.h"

namespace vantorel::gallery {
namespace {

// The gallery sound with a 24-step melody in sixteenths around C4, accented on the beats.
dsp::Patch WithMelody(const dsp::Patch& sound) {
  dsp::Patch patch = sound;
  auto& p = patch.performance;
  p.sequence_length = 24;
  p.sequence_rate = 4;
  p.sequence_root = 60;
  // Semitones above the root; a rest is marked by kRest. One note above and one below the
  // shown octave show how the grid marks pitches out of view.
  constexpr int kRest = 99;
  // The offsets run from -5 to 15 semitones, which is 55 to 75 on a root of 60.
  constexpr int kNotes[24] = {0, 3,  7,     10, kRest, 7,     12, 10, 7, kRest, 3,  5,
                              7, 15, kRest, 14, 12,    kRest, 10, 7,  5, 3,     -5, 0};
  for (int s = 0; s < 24; ++s) {
    auto& step = p.step[static_cast<std::size_t>(s)];
    // Rest steps are disabled and store note 0, so the value 99 never reaches a step's int8 note.
    step.enabled = kNotes[s] != kRest;
    step.note = static_cast<std::int8_t>(step.enabled ? kNotes[s] : 0);
    // Steps 0, 4, 8 and so on get 118. The others get 64 plus (s × 13) % 40: step 1 gets 77, step
    // 2 gets 90, step 3 gets 103, so off-beat velocities stay within 64 to 103.
    step.velocity = static_cast<std::uint8_t>(s % 4 == 0 ? 118 : 64 + (s * 13) % 40);
  }
  return patch;
}

std::unique_ptr<juce::Component> Sequencer(const GalleryContext& context, bool options) {
  auto canvas = std::make_unique<desktop::SequenceCanvas>();
  canvas->setSize(1180, 640);
  canvas->SetPatch(WithMelody(context.patch));
  // Places the playhead on step 6.
  canvas->SetPlayhead(6);
  // Sends a synthetic mouse move at the grid's centre straight to the handler, so the canvas draws
  // its hover state with no real pointer. The canvas is both the event and the origin component,
  // with no modifiers or clicks.
  canvas->mouseMove(juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), canvas->Grid().getCentre().toFloat(), {},
      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, canvas.get(), canvas.get(),
      juce::Time(), canvas->Grid().getCentre().toFloat(), juce::Time(), 0, false));
  // The options view opens by running the more button's click handler, as a click would.
  if (options) canvas->moreButton.onClick();
  return canvas;
}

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
  Sequencer,
  Sequence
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
        // Pins eight control ids, turned from plain ints into dsp::ControlId.
        for (const int id : {9, 10, 12, 17, 85, 86, 87, 88})
          workspace_.Pin(static_cast<dsp::ControlId>(id));
        break;
      case WorkspaceState::SourceEditor:
        workspace_.ShowSharedArea(desktop::WorkspacePage::Fx);
        break;
      case WorkspaceState::Rhythm:
        workspace_.ShowRhythm(-1);
        break;
      case WorkspaceState::Sequence:
        // The melody patch replaces the plain one before the sequence is toggled, so the sequence
        // view has enabled steps to show.
        workspace_.SetPatch(WithMelody(context.patch));
        workspace_.ToggleSequence();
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
        // The arp view turns on design first and shows the rhythm second, in that order.
        workspace_.SetDesign(true);
        workspace_.ShowRhythm(-1);
        break;
    }
    // Sizing comes last, so the first layout runs after the state is set.
    setSize(1280, 720);
  }

  void resized() override {
    // The viewport height is set before PreferredHeight is asked. A workspace taller than the host
    // extends past its bottom edge.
    workspace_.SetViewportHeight(getHeight());
    workspace_.setBounds(0, 0, getWidth(), workspace_.PreferredHeight(getWidth(), getHeight()));
  }

 private:
  desktop::PerformanceWorkspace workspace_;
};

// The workspace painted at two pixels a unit, as a high-density display shows it: the picture is
// twice the unit size in each direction.
class WorkspaceAtTwiceDensity : public juce::Component {
 public:
  WorkspaceAtTwiceDensity(const GalleryContext& context, WorkspaceState state)
      : host_(context, state) {
    // A hidden child: it draws with this view's look and feel, but only through paint below.
    addChildComponent(host_);
    // The host sizes itself to 1280 by 720 in its constructor, so this view starts at 2560 by
    // 1440.
    setSize(2 * host_.getWidth(), 2 * host_.getHeight());
  }

  // Halves the view's size, so 2560 by 1440 gives a 1280 by 720 host.
  void resized() override { host_.setSize(getWidth() / 2, getHeight() / 2); }

  void paint(juce::Graphics& g) override {
    // With the scale applied, each of the host's units covers two pixels. paintEntireComponent
    // then paints the host and its children, even though the host is hidden.
    g.addTransform(juce::AffineTransform::scale(2.0f));
    host_.paintEntireComponent(g, true);
  }

 private:
  WorkspaceInHost host_;
};

}  // namespace

std::unique_ptr<juce::Component> MakePerformWorkspaceAtTwiceDensity(const GalleryContext& context) {
  // The twice-density view shows the workspace with its inline mixer expanded.
  return std::make_unique<WorkspaceAtTwiceDensity>(context, WorkspaceState::InlineMixer);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceYourControlsAtTwiceDensity(
    const GalleryContext& context) {
  return std::make_unique<WorkspaceAtTwiceDensity>(context, WorkspaceState::YourControls);
}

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

std::unique_ptr<juce::Component> MakePerformWorkspaceSequence(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Sequence);
}

std::unique_ptr<juce::Component> MakeSequenceCanvas(const GalleryContext& context) {
  return Sequencer(context, false);
}

std::unique_ptr<juce::Component> MakeSequenceCanvasOptions(const GalleryContext& context) {
  return Sequencer(context, true);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceDesign(const GalleryContext& context) {
  return std::make_unique<WorkspaceInHost>(context, WorkspaceState::Design);
}

std::unique_ptr<juce::Component> MakePerformWorkspaceDesignArp(const GalleryContext& context) {
  // The design arp view uses the Sequencer state, which combines design with the rhythm view.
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
