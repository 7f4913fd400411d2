#pragma once

#include <memory>

#include "tools/gallery/gallery.h"

// The modulation matrix, the expression window and the relative macro editor, each with real
// routes, drafts and targets so their busy states can be looked at.
namespace vantorel::gallery {

// The gallery sound with a spread of routes: sources of every colour, a bypassed and a locked
// route, a MIDI CC route and an expression route.
dsp::Patch ModulationGalleryPatch(const dsp::Patch& sound);

std::unique_ptr<juce::Component> MakeModulationMatrix(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeModulationMatrixFull(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeModulationMatrixCompact(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeExpressionWindow(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeExpressionWindowBuilder(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRelativeMacroEditor(const GalleryContext& context);
std::unique_ptr<juce::Component> MakeRelativeMacroEditorDetails(const GalleryContext& context);

}  // namespace vantorel::gallery
