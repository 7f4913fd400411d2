#pragma once

#include "tools/gallery/gallery.h"

namespace vantorel::gallery {

// One of each widget the look and feel draws: buttons of every kind, toggles, labels, sliders of
// every style with the patch's own control texts, combo boxes, text fields, a scroll bar and a
// pop-up menu's look.
std::unique_ptr<juce::Component> MakeLookAndFeelSheet(const GalleryContext& context);

// The look of the themed message box.
std::unique_ptr<juce::Component> MakeThemedMessageSample(const GalleryContext& context);

}  // namespace vantorel::gallery
