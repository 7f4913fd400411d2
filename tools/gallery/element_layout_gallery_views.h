#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// A small editor window in layout-edit mode: a user label, a group and a selection over panels of
// sliders, captions and buttons.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeElementLayoutEditing(const GalleryContext& context);

}  // namespace vantorel::gallery
