#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

// A cached housing picture (panels, cards, bands and frames painted once per size and theme)
// drawn in pieces instead of one blend of the whole image: long runs of one colour are filled,
// opaque stretches copied and only the partly covered edges blended. The result is the same to
// the bit. Message thread only.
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

// The physical pixels per unit the graphics draws at, never below one: a picture kept at this
// density looks on a high-density display as painting directly there would.
float DisplayDensity(juce::Graphics& g);

// A picture of a `width` x `height` unit area kept at `density` pixels per unit; `paint` draws
// into it in units. An RGB picture is opaque and `paint` covers it whole; any other starts clear.
template <typename Paint>
juce::Image PaintAtDensity(juce::Image::PixelFormat format, int width, int height, float density,
                           Paint&& paint) {
  juce::Image image(format, std::max(juce::roundToInt(static_cast<float>(width) * density), 1),
                    std::max(juce::roundToInt(static_cast<float>(height) * density), 1),
                    format != juce::Image::RGB);
  juce::Graphics g(image);
  g.addTransform(juce::AffineTransform::scale(density));
  paint(g);
  return image;
}

// Draws a picture kept at `density` pixels per unit at the origin, whole: an image is drawn at
// the current opacity, so whatever colour the caller's last fill left is set aside meanwhile and
// kept for what the caller draws next.
void DrawAtDensity(juce::Graphics& g, const juce::Image& picture, float density);

class HousingPicture {
 public:
  // Cuts an image painted at one pixel per unit into the pieces drawn from now on; they keep
  // their own pixels, so the image may go.
  void Cut(const juce::Image& image);
  void Clear() { draws_.clear(); }
  // Draws the picture at the origin, as drawing the image there would.
  void Draw(juce::Graphics& g) const;

 private:
  // One piece as drawn: a fill of a colour, or a copy of its own pixels.
  struct DrawStep {
    juce::Rectangle<int> area;
    juce::Colour colour;
    juce::Image pixels;
  };
  std::vector<DrawStep> draws_;  // in drawing order
};

}  // namespace vantorel::desktop
