#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The visual editor in each of its six areas, and the visual section in its filter area (layer
// and bus scope) and two others.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeVisualEditorSheet(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeVisualSectionSheet(const GalleryContext& context);

}  // namespace vantorel::gallery
