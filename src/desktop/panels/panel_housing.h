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
      image_ = juce::Image(juce::Image::ARGB, std::max(1, juce::roundToInt(width * scale)),
                           std::max(1, juce::roundToInt(height * scale)), true);
      {
        juce::Graphics cg(image_);
        cg.addTransform(juce::AffineTransform::scale(scale));
        paint(cg, theme);
      }
      // Unscaled, the picture is drawn in pieces: blending a whole panel-sized image costs most
      // of a large frame.
      picture_.Clear();
      if (scale == 1.0f) picture_.Cut(image_);
    }
    if (scale == 1.0f) {
      picture_.Draw(g);
      return;
    }
    // The picture is drawn whole, whatever colour the caller's last fill left behind: an image
    // is drawn at the current opacity.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    g.drawImageTransformed(image_, juce::AffineTransform::scale(1.0f / scale));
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
