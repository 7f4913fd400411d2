#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The main window as the plug-in shows it, with the inspector page closed and open, and with
// layout editing on over the inspector.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeMainWindow(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowWithInspector(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowEditingLayout(const GalleryContext& context);

}  // namespace vantorel::gallery
