#pragma once

#include <juce_graphics/juce_graphics.h>

#include "desktop/foundation/housing_pieces.h"
#include "desktop/foundation/surface_palette.h"

// The static housing of an engine panel (section panels, card fills and borders), painted into
// an image once per size, theme and pixel scale and drawn from there on every frame. Message
// thread only.
namespace vantorel::desktop {

class PanelHousing {
 public:
  // Forgets the image: the next Draw paints the housing again (its layout changed).
  void Invalidate() { image_ = {}; }

  // Draws the housing of a `width` x `height` area at the origin; `paint` is called to render
  // it again only when the size, the theme or the pixel scale changed.
  template <typename Paint>
  void Draw(juce::Graphics& g, int width, int height, Paint&& paint) {
    const SurfaceTheme theme = visual_v2::ThemeStorage();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (width <= 0 || height <= 0) return;
    if (image_.isNull() || width_ != width || height_ != height || theme_ != theme ||
        scale_ != scale) {
      width_ = width;
      height_ = height;
      theme_ = theme;
      scale_ = scale;
      image_ = PaintAtDensity(juce::Image::ARGB, width, height, scale,
                              [&](juce::Graphics& cg) { paint(cg, theme); });
      // Unscaled, the picture is drawn in pieces: blending a whole panel-sized image costs most
      // of a large frame.
      picture_.Clear();
      if (scale == 1.0f) picture_.Cut(image_);
    }
    if (scale == 1.0f)
      picture_.Draw(g);
    else
      DrawAtDensity(g, image_, scale);
  }

 private:
  juce::Image image_;
  HousingPicture picture_;
  int width_ = 0;
  int height_ = 0;
  SurfaceTheme theme_ = SurfaceTheme::Graphite;
  float scale_ = 0.0f;
};

}  // namespace vantorel::desktop
