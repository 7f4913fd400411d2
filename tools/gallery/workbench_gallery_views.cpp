/*
 * Builds gallery views of the source workbench for a chosen source and architecture. For copies
 * the gallery patch, sets its architecture and sanitizes it. WorkbenchSheet loads that patch into
 * a workbench that uses a file in the temp directory. It then opens or folds each group, either
 * focuses the effects area or presses the workbench's toggle, and arranges the content. The sheet
 * grows to the content's height, never below 900, and each resize arranges the workbench again.
 */
#include "tools/gallery/workbench_gallery_views.h"

#include <algorithm>

#include "desktop/workbench/source_workbench.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::gallery {
namespace {

// Rack leaves the toggle unpressed, Open and Folded press it, and Effects focuses area 7 instead.
// Only Folded closes groups.
enum class Show { Rack, Open, Folded, Effects };

// A workbench whose own height grows to its whole content at the natural size, so one picture
// shows every group; at a fixed size it scrolls as in the editor.
class WorkbenchSheet : public juce::Component {
 public:
  WorkbenchSheet(const dsp::Patch& patch, std::size_t source, Show show)
      : workbench_(juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("vantorel-gallery-workbench.txt")) {
    addAndMakeVisible(workbench_);
    workbench_.setSize(1400, 900);
    workbench_.SetHostTempo(0.0);
    workbench_.SetPatch(patch, source);
    for (const auto& group : workbench_.Groups()) {
      // In Folded, only groups whose id starts with "fx-" stay open; in every other mode all
      // groups open.
      const bool open = show != Show::Folded || group->Id().startsWith("fx-");
      if (group->open != open) group->open = open;
    }
    if (show == Show::Effects)
      workbench_.FocusArea(7);
    else if (show != Show::Rack)
      workbench_.Toggle().onClick();
    // Arranging before the height is read lets Content() report the height of the groups as they
    // are now set.
    workbench_.Arrange();
    // Content 1600 high gives a 1400 by 1600 sheet; content 600 high keeps 900.
    setSize(1400, std::max(900, workbench_.Content().getHeight()));
  }

  void resized() override {
    // The workbench follows the sheet's bounds and is arranged again for the new size.
    workbench_.setBounds(getLocalBounds());
    workbench_.Arrange();
  }

 private:
  desktop::SourceWorkbench workbench_;
};

dsp::Patch For(const GalleryContext& context, dsp::Architecture architecture) {
  // The context's patch is copied, so changing the architecture leaves the gallery patch as it
  // was; sanitizing runs after the change.
  dsp::Patch patch = context.patch;
  patch.architecture = architecture;
  dsp::SanitizePatch(patch);
  return patch;
}

}  // namespace

std::unique_ptr<juce::Component> MakeWorkbenchSubtractive(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Subtractive), 0,
                                          Show::Open);
}

std::unique_ptr<juce::Component> MakeWorkbenchFm(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Fm), 1, Show::Open);
}

std::unique_ptr<juce::Component> MakeWorkbenchAdditive(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Additive), 2, Show::Open);
}

std::unique_ptr<juce::Component> MakeWorkbenchWavetable(const GalleryContext& context) {
  // The wavetable views use the Hybrid architecture on source 4, as the rack and folded wavetable
  // views also do.
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Hybrid), 4, Show::Open);
}

std::unique_ptr<juce::Component> MakeWorkbenchRack(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Subtractive), 0,
                                          Show::Rack);
}

std::unique_ptr<juce::Component> MakeWorkbenchRackFm(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Fm), 1, Show::Rack);
}

std::unique_ptr<juce::Component> MakeWorkbenchRackWavetable(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Hybrid), 4, Show::Rack);
}

std::unique_ptr<juce::Component> MakeWorkbenchFolded(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Fm), 1, Show::Folded);
}

std::unique_ptr<juce::Component> MakeWorkbenchFoldedSubtractive(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Subtractive), 0,
                                          Show::Folded);
}

std::unique_ptr<juce::Component> MakeWorkbenchFoldedAdditive(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Additive), 2,
                                          Show::Folded);
}

std::unique_ptr<juce::Component> MakeWorkbenchFoldedWavetable(const GalleryContext& context) {
  return std::make_unique<WorkbenchSheet>(For(context, dsp::Architecture::Hybrid), 4, Show::Folded);
}

std::unique_ptr<juce::Component> MakeWorkbenchEffects(const GalleryContext& context) {
  // Unlike the other views, the effects view keeps the gallery patch as given, with no
  // architecture change or sanitizing.
  return std::make_unique<WorkbenchSheet>(context.patch, 1, Show::Effects);
}

}  // namespace vantorel::gallery
