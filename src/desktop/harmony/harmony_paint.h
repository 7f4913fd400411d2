#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <utility>

// What the harmony and rhythm views keep between paints: an image of a part that only changes
// with its inputs (a panel's housing, a step grid), remade when the key of those inputs, the
// size or the display scale changes. Message thread only.
namespace vantorel::desktop::harmony_paint {

// Folds the bytes of a value into a 64-bit key (FNV-1a).
template <typename T>
std::uint64_t Fold(std::uint64_t key, const T& value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (const unsigned char byte : bytes) key = (key ^ byte) * 1099511628211ull;
  return key;
}
inline constexpr std::uint64_t kKeySeed = 14695981039346656037ull;

class CachedLayer {
 public:
  // Draws the layer into `g` at (0, 0, width, height), calling `draw` on a fresh image only when
  // the key, the size or the scale changed since the last paint. `opaque` is a part of the layer
  // that `draw` covers with opaque colours: it is copied instead of blended, which at the
  // largest window sizes is most of the cost of a frame.
  template <typename Draw>
  void Paint(juce::Graphics& g, int width, int height, std::uint64_t key, Draw&& draw,
             juce::Rectangle<int> opaque = {}) {
    if (width <= 0 || height <= 0) return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt(static_cast<float>(width) * scale);
    const int h = juce::roundToInt(static_cast<float>(height) * scale);
    key = Fold(Fold(key, scale), opaque);
    if (!image_.isValid() || key != key_ || image_.getWidth() != w || image_.getHeight() != h) {
      image_ = juce::Image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true);
      {
        juce::Graphics layer(image_);
        layer.addTransform(juce::AffineTransform::scale(scale));
        std::forward<Draw>(draw)(layer);
      }
      opaque_ = opaque.getIntersection({0, 0, width, height});
      const auto pixels = (opaque_.toFloat() * scale).getSmallestIntegerContainer().reduced(1);
      interior_ = pixels.isEmpty()
                      ? juce::Image()
                      : image_.getClippedImage(pixels).convertedToFormat(juce::Image::RGB);
      interiorArea_ = pixels.toFloat() / scale;
      key_ = key;
    }
    const juce::Rectangle<float> all(0.0f, 0.0f, static_cast<float>(width),
                                     static_cast<float>(height));
    if (!interior_.isValid()) {
      g.drawImage(image_, all);
      return;
    }
    g.drawImage(interior_, interiorArea_);
    juce::Graphics::ScopedSaveState state(g);
    g.excludeClipRegion(interiorArea_.getSmallestIntegerContainer().reduced(1));
    g.drawImage(image_, all);
  }

 private:
  juce::Image image_;
  juce::Image interior_;
  juce::Rectangle<int> opaque_;
  juce::Rectangle<float> interiorArea_;
  std::uint64_t key_ = 0;
};

}  // namespace vantorel::desktop::harmony_paint
