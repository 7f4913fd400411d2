#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The chord sketchpad with a progression (closed and with its editing area), the chord keyboard
// with a pad sounding, and the rhythm editor with a drawn module.
namespace vantorel::gallery {

std::unique_ptr<juce::Component> MakeChordSketchpad(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeChordSketchpadEditing(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeChordKeyboard(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRhythmEditor(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRhythmEditorMore(const GalleryContext& context);

}  // namespace vantorel::gallery
