#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "desktop/foundation/volume_cache.h"
#include "ui/material_geometry.h"
#include "ui/material_shade.h"
#include "ui/surface_theme.h"

// Bodies of shaded material: a solid lump with a soft shadow, a lit, slightly glossy texture,
// engraved contour lines, a bright rim and an accent glow where the user is working. Outlines are
// closed bodies in the unit square (top edge left to right, then bottom edge right to left, at
// least 32 points); the area is where the unit square lands. Graphite and obsidian are painted
// alike. Message thread only.
namespace vantorel::desktop::visual_v2 {

inline constexpr juce::uint32 kMaterialEdgeArgb = 0xffeef7ff;
inline constexpr juce::uint32 kMaterialSecondaryArgb = 0xff90b7d6;

// Paints a body. `glow` (0..1) is the strength of the accent glow and `glowX` its normalised x;
// `reduced` asks for the lighter drawing of reduced visual detail; `live` skips the render cache
// while the body changes every frame; `opacity` (0..1) scales the body, and a disabled body is
// drawn at 0.3 of it. The accent defaults to the theme accent. `draft` asks for the quick stand-in
// painted while a gesture reshapes the body on every frame, meant for a graphics context at a
// fraction of the display's resolution: exact outline, shadow, rim and glow, the lighting blended
// between coarse samples and fewer contour lines. It reuses nothing and keeps its texture in the
// cache, so a draft and a still body should not share one.
void PaintVolumetricMaterial(juce::Graphics& g, std::span<const ui::Point> outline,
                             juce::Rectangle<float> area, ui::SurfaceTheme theme,
                             ui::material::Kind kind, float glow, float glowX, VolumeCache& cache,
                             bool enabled, bool reduced, float opacity, bool live,
                             std::optional<juce::Colour> accent = std::nullopt, bool draft = false);

// Whether a still body (not live, not a draft) painted by `PaintVolumetricMaterial` with these
// inputs, on a graphics context of this physical pixel scale, would be drawn from `cache` as it
// stands, without rendering anything.
bool HoldsStillMaterial(std::span<const ui::Point> outline, juce::Rectangle<float> area,
                        ui::SurfaceTheme theme, ui::material::Kind kind, const VolumeCache& cache,
                        bool enabled, bool reduced, float opacity, float pixelScale);

// Renders into `cache` what `PaintVolumetricMaterial` renders for a still body with these inputs
// at this physical pixel scale, so that the paint only draws it (the glow is drawn by the paint).
// It touches nothing but its arguments and the painters' constant tables: it may run on a worker
// thread, given a cache that no other thread uses meanwhile.
void PrepareStillMaterial(std::span<const ui::Point> outline, juce::Rectangle<float> area,
                          ui::SurfaceTheme theme, ui::material::Kind kind, VolumeCache& cache,
                          bool enabled, bool reduced, float opacity, float pixelScale);

// The disc of light behind the accent glow, rendered once and kept: `PaintVolumetricGlow` draws
// it at the glow's strength instead of filling a radial gradient on every frame.
struct GlowPicture {
  juce::Image disc;
  std::uint64_t key = 0;
};

// The accent glow that `PaintVolumetricMaterial` paints over a body with the same inputs (paint
// the body with no glow first), for frames that move the glow while the body holds still: the
// light is drawn from `picture` (made again only when the glow's radius, colour or the display's
// pixel scale change) at whole display pixels. It differs from the painted glow by at most half
// a pixel in place and a step or two of each channel.
void PaintVolumetricGlow(juce::Graphics& g, std::span<const ui::Point> outline,
                         juce::Rectangle<float> area, ui::material::Kind kind, float glow,
                         float glowX, bool enabled, float opacity, GlowPicture& picture,
                         std::optional<juce::Colour> accent = std::nullopt);

// The area the accent glow of `PaintVolumetricMaterial` can reach for the same outline, area,
// kind and `glowX`: beyond it the glow leaves every pixel as it was.
juce::Rectangle<float> VolumetricGlowBounds(std::span<const ui::Point> outline,
                                            juce::Rectangle<float> area, ui::material::Kind kind,
                                            float glowX);

// The elastic control's sculpted body, with its glow at the marker.
void PaintSculptedObject(juce::Graphics& g, std::span<const ui::Point> outline,
                         juce::Rectangle<float> area, ui::SurfaceTheme theme, float emphasis,
                         bool enabled, VolumeCache& cache, float markerX);

// A round grip that can be dragged, `size` being its radius. The theme is accepted and does not
// change the drawing.
void PaintMaterialGrip(juce::Graphics& g, juce::Point<float> centre, float size,
                       ui::SurfaceTheme theme, float emphasis, bool enabled, float glowLimit,
                       std::optional<juce::Colour> accent = std::nullopt);

// The radius of a grip's halo: it grows with the emphasis and stops at a positive glow limit.
float GripHaloRadius(float size, float emphasis, float glowLimit);

// The size of the texture a body of this integer size gets: full size up to 320 x 240 (and for
// the plain body with reduced detail), half size beyond.
juce::Point<int> MaterialTextureSize(int width, int height, ui::material::Kind kind, bool reduced);

// The runs of square tiles of an image that hold any pixel whose alpha is not zero, row of tiles
// by row, left to right; neighbouring painted tiles of a row are one run. Drawing these alone
// leaves every pixel as drawing the whole image would. Tiles at the right and bottom edges are
// cut to the image.
std::vector<juce::Rectangle<int>> FindPaintedTileRuns(const juce::Image& image, int tile = 32);

}  // namespace vantorel::desktop::visual_v2
