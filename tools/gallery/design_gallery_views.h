#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The sound design views.
namespace vantorel::gallery {

// The DICE and LOCK strip in each of its states.
std::unique_ptr<juce::Component> MakePanelActionsSheet(const GalleryContext& context);

// The design launchpad over a branching history of more than twenty variations.
std::unique_ptr<juce::Component> MakeDesignLaunchpad(const GalleryContext& context);
// The same launchpad with its modulation matrix open over the canvas.
std::unique_ptr<juce::Component> MakeDesignLaunchpadMatrix(const GalleryContext& context);
// The mini map alone, over the same history, with the canvas zoomed in.
std::unique_ptr<juce::Component> MakeDesignMiniMap(const GalleryContext& context);

// The woven canvas over a hybrid of three sources, with the Cutoff grip hovered.
std::unique_ptr<juce::Component> MakeWovenCanvas(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWovenCanvasDragging(const GalleryContext& context);

}  // namespace vantorel::gallery
