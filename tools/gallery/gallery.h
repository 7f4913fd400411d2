#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/patch.h"
#include "ui/surface_theme.h"

// The off-screen gallery: every registered view is built with a real patch, painted with the
// software renderer in each surface theme and at each of its sizes, and written as a PNG.
namespace vantorel::gallery {

// What a view is built from. The theme is already current when the factory runs.
struct GalleryContext {
  const dsp::Patch& patch;
  std::string patch_name;
  ui::SurfaceTheme theme;
};

// One size a view is painted at. Width or height 0 keeps what the view chose for itself.
struct GallerySize {
  const char* label;  // "natural", "smallest", "largest", ...
  int width = 0;
  int height = 0;
};

struct GalleryView {
  const char* name;  // file-name safe: the PNGs are <name>-<theme>-<size>[-<sound>].png
  std::function<std::unique_ptr<juce::Component>(const GalleryContext&)> make;
  std::vector<GallerySize> sizes;
  // Whether the view shows the patch: then its natural size is painted once per gallery sound.
  bool shows_patch = true;
};

// Every view the gallery paints; add one line per view in gallery_views.cpp.
const std::vector<GalleryView>& GalleryViews();

}  // namespace vantorel::gallery
