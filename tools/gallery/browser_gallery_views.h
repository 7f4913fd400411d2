#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The patch browser over a scanned folder of tagged patches: as a tree, filtered by a tag, and
// listing the factory sounds.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakePatchBrowserTree(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePatchBrowserTagged(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePatchBrowserFactory(const GalleryContext& context);

}  // namespace vantorel::gallery
