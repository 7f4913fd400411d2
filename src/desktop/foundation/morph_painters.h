#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/control_catalogue.h"
#include "ui/material_geometry.h"
#include "ui/surface_theme.h"

// Small shared painters and lookups: the A/B morph rail and its endpoint buttons, the live
// modulation marks over linear controls, the glyphs of the sound-source families, and which body
// an elastic control wears. No state; the forms without a theme read the current surface theme.
// Message thread only.
namespace vantorel::desktop::visual_v2 {

inline constexpr juce::uint32 kRailLightArgb = 0xffe6f1f7;
inline constexpr juce::uint32 kRailDarkArgb = 0xff070d13;
inline constexpr juce::uint32 kModulationVioletArgb = 0xffb394ff;

// The slider properties the modulation marks read; the live modulation feedback sets them.
inline constexpr const char* kModAssignedProperty = "modAssigned";
inline constexpr const char* kModFeedbackAvailableProperty = "modFeedbackAvailable";
inline constexpr const char* kModTargetProperty = "modTarget";

// The horizontal morph slider between endpoints A and B. `thumbX` is the thumb's x in pixels;
// `engaged` means the pointer is over it or dragging it; `preview` is the slider's morph preview
// state. Tracks narrower or lower than 12 pixels draw nothing.
void PaintMorphRail(juce::Graphics& g, juce::Rectangle<float> track, float thumbX, bool engaged,
                    bool focused, bool enabled, bool preview);
void PaintMorphRail(juce::Graphics& g, juce::Rectangle<float> track, float thumbX, bool engaged,
                    bool focused, bool enabled, bool preview, ui::SurfaceTheme theme);

// Where the rail's thumb sits: thumbX held inside the track.
float MorphThumbX(juce::Rectangle<float> track, float thumbX);

// How strongly the rail's thumb glows: engaged, then focused, then preview, else resting.
float MorphThumbEmphasis(bool engaged, bool focused, bool preview);

// The background of an endpoint button (A or B); `selected` is its toggle state.
void PaintMorphEndpoint(juce::Graphics& g, juce::Rectangle<float> bounds, bool selected,
                        bool highlighted, bool down, bool focused, bool enabled);
void PaintMorphEndpoint(juce::Graphics& g, juce::Rectangle<float> bounds, bool selected,
                        bool highlighted, bool down, bool focused, bool enabled,
                        ui::SurfaceTheme theme);

// The modulation marks of a control along the line from start (value 0) to end (value 1). Drawn
// only while the control has a modulation assigned.
void PaintLinearModulation(juce::Graphics& g, const juce::Slider& control, juce::Point<float> start,
                           juce::Point<float> end, float value, bool compact);

// Where along the control (0..1) the modulation mark sits: the live modulated value while
// feedback arrives and is a finite number, else the control's own value.
float ModulationMarkPosition(const juce::Slider& control, float value);

enum class SourceGlyph : int {
  kWave = 0,       // subtractive and wavetable sources
  kOperators = 1,  // FM
  kPartials = 2,   // additive
};

// Draws a glyph into the box; any other glyph value draws nothing.
void DrawSourceGlyph(juce::Graphics& g, juce::Rectangle<float> box, SourceGlyph glyph,
                     juce::Colour colour);

// The glyph of a sound source by its index: 1 FM, 2 additive, every other index the wave.
SourceGlyph GlyphForEngine(int sourceIndex);

// The body an elastic control wears for a control id.
ui::ElasticRole RoleFor(dsp::ControlId id);

}  // namespace vantorel::desktop::visual_v2
