#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace vantorel::desktop::visual_v2 {

// What the material painters keep between paints of one shaded body: the per-pixel texture and
// the whole rendered body (shadow, texture, contours, rims) at the display's pixel scale, each
// with the key of the inputs it was made from. The owning component keeps one per painted body,
// passes it to every paint and never reads it.
struct VolumeCache {
  juce::Image texture;
  std::uint64_t textureKey = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  juce::Image render;
  std::uint64_t renderKey = 0;
  int renderWidth = 0;
  int renderHeight = 0;
  std::uint64_t styleKey = 0;
};

}  // namespace vantorel::desktop::visual_v2
