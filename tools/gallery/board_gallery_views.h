#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The performance board with its racks open and closed, in arrange mode, and two user boxes over
// the perform area. Each view keeps its files in a temporary folder of its own.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeBoardRacksOpen(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardEngineModules(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardRacksClosed(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardArranging(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardBoxes(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardFmRack(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeBoardFmSourceRack(const GalleryContext& context);

}  // namespace vantorel::gallery
