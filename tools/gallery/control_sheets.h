#pragma once

#include "tools/gallery/gallery.h"

namespace vantorel::gallery {

// Sheets of the shared controls, each shown with the gallery sound at rest beside a copy held in
// the middle of a drag, so the active handles, crosshairs and pulled bodies can be looked at.

std::unique_ptr<juce::Component> MakeEnvelopeControlSheet(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeFilterControlSheet(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWaveBlendControlSheet(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeCharacterControlSheet(const GalleryContext& context);
// Precision, dial and sculpted presentations, at rest and dragged.
std::unique_ptr<juce::Component> MakeElasticControlSheet(const GalleryContext& context);
// Stereo, mono and compact meters at quiet, loud and clipped levels.
std::unique_ptr<juce::Component> MakeLevelMeterSheet(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeSourceSculptureSheet(const GalleryContext& context);

}  // namespace vantorel::gallery
