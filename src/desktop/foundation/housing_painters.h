#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>

#include "ui/surface_theme.h"
#include "ui/visual_data.h"

// Painters many panels share: the themed panel background, the brushed-metal shell behind racks
// and strips, accent tinting of a component tree, the folded grip handle and the shaded data
// ribbon under a curve. They keep no state beyond the grip shapes, built once; the forms without
// a theme read the current surface theme at each call. Message thread only.
namespace vantorel::desktop::visual {

// A framework path from drawing commands. Non-zero winding unless `evenOdd`; a `subPathLimit` of
// n > 0 stops reading at the (n + 1)-th move command, 0 reads every command.
juce::Path PathFromData(std::span<const visual_data::PathCommand> commands, bool evenOdd,
                        int subPathLimit);

// The themed panel background. The colour is accepted for the callers' sake; every colour comes
// from the theme, so two panels with different colours look the same.
void Panel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
void Panel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
           ui::SurfaceTheme theme);

// The corner radius of a panel of the given height.
float PanelCorner(float height);

// Brushed metal, alike on every surface.
void FillMetallicShell(juce::Graphics& g, juce::Rectangle<float> area);

// The pixel rows of the shell's fine brushing lines in a rectangle from `top`, `height` high:
// light lines start 3 rows down and dark ones 5 rows down, one every 5 rows.
inline constexpr float kShellLightLineStart = 3.0f;
inline constexpr float kShellDarkLineStart = 5.0f;
template <typename Visit>
void ForEachShellLine(float top, float height, float start, Visit&& visit) {
  for (float row = top + start; row < top + height; row += 5.0f) visit(static_cast<int>(row));
}

// Slider properties that choose a tinted slider's colour: the shared accent when true, else the
// category colour of a source index 0 or more.
inline constexpr const char* kSharedAccentProperty = "vantorelSharedAccent";
inline constexpr const char* kSourceAccentProperty = "vantorelSourceAccent";

// Sets accent colours on a component and, recursively, its children. A transparent colour stands
// for the theme's ink and accent.
void Tint(juce::Component& component, juce::Colour colour);
void Tint(juce::Component& component, juce::Colour colour, ui::SurfaceTheme theme);

// The grip handle of graph controls and canvases, centred on `centre`. Sizes below 6 draw at 6;
// a size that is not a positive number draws nothing.
void DrawFoldedGrip(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour,
                    bool active, bool focused);

// The path as a curve with a shaded band below it, clipped to the area; the band is the
// thickness deep, held to 1..12 pixels.
void DrawDataRibbon(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area,
                    juce::Colour colour, float thickness);

}  // namespace vantorel::desktop::visual
