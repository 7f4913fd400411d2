#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The main window as the plug-in shows it, with the inspector page closed and open, and with
// layout editing on over the inspector.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeMainWindow(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowWithInspector(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowEditingLayout(const GalleryContext& context);
// With the patch browser open, and on the modelling page.
std::unique_ptr<juce::Component> MakeMainWindowWithBrowser(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowModelling(const GalleryContext& context);
// On the learn page, where the drop zone takes the workspace's place.
std::unique_ptr<juce::Component> MakeMainWindowLearning(const GalleryContext& context);
// Arranging the layout over the source editor's subtractive material.
std::unique_ptr<juce::Component> MakeMainWindowSourceEditingLayout(const GalleryContext& context);
// The window in DESIGN mode: the design view is the workspace's main surface.
std::unique_ptr<juce::Component> MakeMainWindowDesign(const GalleryContext& context);

}  // namespace vantorel::gallery
