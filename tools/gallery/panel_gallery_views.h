#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The engine panels: the source mixer as the full Mix editor and as the inline mixer, and the
// routing deck with and without routes, the classic view closed and with its patch bay open,
// the FM routing grid, the wavetable control, the additive spectrum, the sound field and the
// whole-sound strip and the graph view.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeSourceMixer(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeInlineSourceMixer(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRoutingDeck(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeClassicView(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeFmRoutingGrid(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeFmCompactRack(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeFmCompactRackFree(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeFmCompactRackTwoPairs(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWavetableControl(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeAdditiveSpectrum(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeSoundField(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWholeSoundStrip(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeGraphView(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeClassicViewPatchBay(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRoutingDeckEmpty(const GalleryContext& context);

}  // namespace vantorel::gallery
