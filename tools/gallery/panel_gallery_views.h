#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The engine panels: the source mixer as the full Mix editor and as the inline mixer, and the
// routing deck with and without routes.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeSourceMixer(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeInlineSourceMixer(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRoutingDeck(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRoutingDeckEmpty(const GalleryContext& context);

}  // namespace vantorel::gallery
