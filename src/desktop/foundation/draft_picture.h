#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The quick stand-in for a costly picture that a gesture changes on every frame: painted at a
// fraction of the display's resolution, scaled up with bilinear blending and drawn by the tiles
// that hold paint. The small picture may be painted on any thread (`PaintSmall`); drawing it is
// for the message thread.
namespace vantorel::desktop::visual_v2 {

// Scales the premultiplied ARGB `source` up by `factor` into the pixels of `target` within
// `area`, blending the four nearest source pixels: target pixel (x, y) samples the source at
// ((x + 0.5) / factor - 0.5, (y + 0.5) / factor - 0.5), edges held. Both images must be ARGB;
// the area is clipped to the target.
void UpscaleBilinear(const juce::Image& source, juce::Image& target, int factor,
                     juce::Rectangle<int> area);

class DraftPicture {
 public:
  // Paints `painter` (in the coordinates of `g`) over `bounds` at 1/divisor of the graphics'
  // pixel scale and draws the result onto `g` scaled back up. The images are kept for the next
  // frame.
  void Paint(juce::Graphics& g, juce::Rectangle<int> bounds, int divisor,
             const std::function<void(juce::Graphics&)>& painter);
  // The size in pixels of the small picture for bounds at a pixel scale and divisor (empty when
  // there is nothing to paint).
  static juce::Point<int> SmallSize(juce::Rectangle<int> bounds, float scale, int divisor);
  // Paints `painter` (in the coordinates of the bounds' owner) into a fresh small picture for
  // bounds at a pixel scale and divisor. Touches nothing shared: any thread.
  static juce::Image PaintSmall(juce::Rectangle<int> bounds, float scale, int divisor,
                                const std::function<void(juce::Graphics&)>& painter);
  // Scales a small picture painted by `PaintSmall` for these bounds, the pixel scale of `g` and
  // this divisor up onto `g`, keeping it for the next frame.
  void Draw(juce::Graphics& g, juce::Rectangle<int> bounds, int divisor, const juce::Image& small);
  // The picture at low resolution from the last paint, and the tiles (in physical pixels from
  // the bounds' corner) that were scaled up and drawn.
  const juce::Image& Small() const { return small_; }
  const std::vector<juce::Rectangle<int>>& Tiles() const { return tiles_; }
  // Lets go of the images, once the gesture is over.
  void Release();

 private:
  juce::Image small_;
  juce::Image large_;
  std::vector<juce::Rectangle<int>> tiles_;
  std::vector<juce::Rectangle<int>> runs_;
};

}  // namespace vantorel::desktop::visual_v2
