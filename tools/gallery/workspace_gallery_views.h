#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The Perform workspace on its own: the playing surface, Your Controls with a few pinned
// controls, the source editor open on the FX page, and the rhythm editor.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakePerformWorkspace(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceYourControls(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceSourceEditor(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceRhythm(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceSequence(const GalleryContext& context);
// The sequencer alone, playing a two-page melody, with its options column closed or open.
std::unique_ptr<juce::Component> MakeSequenceCanvas(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeSequenceCanvasOptions(const GalleryContext& context);
// The design view as the main surface, alone and with the arpeggiator panel over it.
std::unique_ptr<juce::Component> MakePerformWorkspaceDesign(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceDesignArp(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceClassic(const GalleryContext& context);
// The source editor on the mix of all sources, and the inline mixer under the surface.
std::unique_ptr<juce::Component> MakePerformWorkspaceMix(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformWorkspaceInlineMixer(const GalleryContext& context);
// The playing surface with the inline mixer, painted at two pixels a unit.
std::unique_ptr<juce::Component> MakePerformWorkspaceAtTwiceDensity(const GalleryContext& context);
// Your Controls' board, painted at two pixels a unit.
std::unique_ptr<juce::Component> MakePerformWorkspaceYourControlsAtTwiceDensity(
    const GalleryContext& context);
// The source editor on the selected source's material, with SOURCE, MUTE and REMOVE.
std::unique_ptr<juce::Component> MakePerformWorkspaceMaterial(const GalleryContext& context);

}  // namespace vantorel::gallery
