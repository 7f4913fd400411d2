#pragma once

#include "tools/gallery/gallery.h"

namespace vantorel::gallery {

// Sheets of the shared painters, laid out by the sheet's size so each size shows how the
// painters scale.

// The themed panel, the brushed-metal shell, folded grips, data ribbons and tinted sliders.
std::unique_ptr<juce::Component> MakeHousingPainterSheet(const GalleryContext& context);

// Shaded material bodies of every family, glowing, disabled and with reduced detail, and grips.
std::unique_ptr<juce::Component> MakeMaterialPainterSheet(const GalleryContext& context);

// The body of every elastic role, the source materials with a dragged handle, and the sound
// surface with its depth layers.
std::unique_ptr<juce::Component> MakeMaterialGeometrySheet(const GalleryContext& context);

// Morph rails and endpoints in each state, modulation marks and the source glyphs.
std::unique_ptr<juce::Component> MakeMorphPainterSheet(const GalleryContext& context);

}  // namespace vantorel::gallery
