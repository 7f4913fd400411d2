#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The main window's Tools menu with its submenus, the MIDI settings pop-up in its call-out box
// under the TOOLS button, and the performance details message.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeToolsMenu(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMidiSettingsCallout(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePerformanceDetails(const GalleryContext& context);

}  // namespace vantorel::gallery
