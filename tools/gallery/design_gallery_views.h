#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The sound design views: the DICE and LOCK strip in each of its states.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakePanelActionsSheet(const GalleryContext& context);

}  // namespace vantorel::gallery
