#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The MIDI settings panel and the learn drop zone, at rest and in use.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeMidiPanelHosted(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMidiPanelHostedLearning(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMidiPanelDevices(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeMidiPanelDevicesActive(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeLearnDropZoneIdle(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeLearnDropZoneHovered(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeLearnDropZoneLearning(const GalleryContext& context);

}  // namespace vantorel::gallery
