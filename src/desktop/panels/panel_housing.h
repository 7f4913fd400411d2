#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "desktop/foundation/surface_palette.h"

// The static housing of an engine panel (section panels, card fills and borders), painted into
// an image once per size, theme and pixel scale and drawn from there on every frame. Message
// thread only.
namespace vantorel::desktop {

// One piece of a housing image as it is drawn: a rectangle of one colour (filled), of opaque
// pixels (copied) or of partly covered pixels (blended). Fully transparent pixels belong to no
// piece.
struct HousingPiece {
  enum class Kind { Fill, Opaque, Partial };
  juce::Rectangle<int> area;
  Kind kind = Kind::Fill;
  juce::Colour colour;  // a fill's colour
};
// The pieces of an ARGB image, in rows top to bottom; none overlap, and together they cover every
// pixel that is not fully transparent.
std::vector<HousingPiece> MeasureHousingPieces(const juce::Image& image);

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
      if (scale == 1.0f) Split();
    }
    if (scale == 1.0f)
      DrawSplit(g);
    else
      g.drawImageTransformed(image_, juce::AffineTransform::scale(1.0f / scale));
  }

 private:
  // Cuts the image into pieces: blending a whole panel-sized image costs most of a large frame,
  // while filling long runs of one colour and copying opaque pixels cost far less.
  void Split();
  void DrawSplit(juce::Graphics& g) const;

  juce::Image image_;
  // One piece as drawn: a fill of a colour, or a copy of its own pixels.
  struct DrawStep {
    juce::Rectangle<int> area;
    juce::Colour colour;
    juce::Image pixels;
  };
  std::vector<DrawStep> draws_;  // in drawing order
  int width_ = 0;
  int height_ = 0;
  SurfaceTheme theme_ = SurfaceTheme::Graphite;
  float scale_ = 0.0f;
};

}  // namespace vantorel::desktop
