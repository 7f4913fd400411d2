#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The patch browser and the modelling page. The browser over a scanned folder of tagged patches: as
// a tree, filtered by a tag, and listing the factory sounds.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakePatchBrowserTree(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePatchBrowserTagged(const GalleryContext& context);
std::unique_ptr<juce::Component> MakePatchBrowserFactory(const GalleryContext& context);
// The modelling page playing a started instrument, and a heritage layout over the gallery sound.
std::unique_ptr<juce::Component> MakeModellingInstrument(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeModellingHeritage(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeModellingHeritageCollapsed(const GalleryContext& context);

}  // namespace vantorel::gallery
