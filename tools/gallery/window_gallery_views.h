#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The main window as the plug-in shows it, with the inspector page closed and open.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeMainWindow(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMainWindowWithInspector(const GalleryContext& context);

}  // namespace vantorel::gallery
