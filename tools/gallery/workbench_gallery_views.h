/*
 * Declares the factories for workbench gallery views; each takes the gallery context and returns a
 * new component owned by the caller. The views cover open, rack and folded workbenches for the
 * subtractive, FM, additive and wavetable sources, plus one effects view; the plain Rack and
 * Folded views show the subtractive and FM sources.
 */
#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The source workbench of each source, with its groups open and folded, and its effects area.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeWorkbenchSubtractive(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchFm(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchAdditive(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchWavetable(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchRack(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchRackFm(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchRackWavetable(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchFolded(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchFoldedSubtractive(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchFoldedAdditive(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchFoldedWavetable(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeWorkbenchEffects(const GalleryContext& context);

}  // namespace vantorel::gallery
