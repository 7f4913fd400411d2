#include "desktop/foundation/draft_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantorel::desktop::visual_v2 {
namespace {

// The tiles a draft is drawn by, in physical pixels: most of a wide picture is empty space.
constexpr int kTile = 48;

// Blends two premultiplied pixels, `weight` (0..256) of the way from a to b, two channels at once.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256u - weight;
  const std::uint32_t evens =
      (((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
  const std::uint32_t odds =
      (((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight) & 0xff00ff00u;
  return evens | odds;
}

// Where target position i samples the source: the lower source index and the weight of the upper.
struct Sample {
  int index = 0;
  int next = 0;
  std::uint32_t weight = 0;
};

Sample SampleAt(int i, int factor, int size) {
  const double at = (static_cast<double>(i) + 0.5) / factor - 0.5;
  const double lower = std::floor(at);
  Sample s;
  if (lower < 0.0) return s;  // before the first source pixel's centre: the edge holds
  s.index = std::min(static_cast<int>(lower), size - 1);
  s.next = std::min(s.index + 1, size - 1);
  s.weight = static_cast<std::uint32_t>(std::lround((at - lower) * 256.0));
  return s;
}

std::uint32_t Read(const juce::uint8* row, int x, int stride) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + x * stride, sizeof pixel);
  return pixel;
}

bool HoldsPaint(const juce::Image::BitmapData& data, juce::Rectangle<int> area) {
  for (int y = area.getY(); y < area.getBottom(); ++y) {
    const juce::uint8* row = data.getLinePointer(y);
    for (int x = area.getX(); x < area.getRight(); ++x)
      if (row[x * data.pixelStride + juce::PixelARGB::indexA] != 0) return true;
  }
  return false;
}

}  // namespace

void UpscaleBilinear(const juce::Image& source, juce::Image& target, int factor,
                     juce::Rectangle<int> area) {
  area = area.getIntersection(target.getBounds());
  if (area.isEmpty() || factor < 1 || !source.isValid() ||
      source.getFormat() != juce::Image::ARGB || target.getFormat() != juce::Image::ARGB)
    return;
  static_assert(sizeof(juce::PixelARGB) == sizeof(std::uint32_t));
  const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
  juce::Image::BitmapData to(target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             juce::Image::BitmapData::writeOnly);
  const int width = area.getWidth();
  std::vector<Sample> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<std::size_t>(x)] = SampleAt(area.getX() + x, factor, source.getWidth());
  // Each source row the area reaches is blended across once; the target rows blend two of them.
  const int firstRow = SampleAt(area.getY(), factor, source.getHeight()).index;
  const int lastRow = SampleAt(area.getBottom() - 1, factor, source.getHeight()).next;
  std::vector<std::uint32_t> across(static_cast<std::size_t>((lastRow - firstRow + 1) * width));
  std::vector<bool> empty(static_cast<std::size_t>(lastRow - firstRow + 1), true);
  const int stride = from.pixelStride;
  for (int r = firstRow; r <= lastRow; ++r) {
    const juce::uint8* line = from.getLinePointer(r);
    std::uint32_t* out = across.data() + static_cast<std::size_t>((r - firstRow) * width);
    bool blank = true;
    for (int x = 0; x < width; ++x) {
      const Sample& column = columns[static_cast<std::size_t>(x)];
      out[x] =
          Blend(Read(line, column.index, stride), Read(line, column.next, stride), column.weight);
      blank = blank && out[x] == 0;
    }
    empty[static_cast<std::size_t>(r - firstRow)] = blank;
  }
  for (int y = 0; y < area.getHeight(); ++y) {
    const Sample row = SampleAt(area.getY() + y, factor, source.getHeight());
    // ARGB images keep their pixels packed, four bytes each.
    auto* out = reinterpret_cast<std::uint32_t*>(to.getLinePointer(y));
    const std::size_t upper = static_cast<std::size_t>(row.index - firstRow);
    const std::size_t lower = static_cast<std::size_t>(row.next - firstRow);
    if (empty[upper] && empty[lower]) {
      std::fill(out, out + width, 0u);
      continue;
    }
    // Two channels at a time in a word: the same sums as channel by channel, as no channel's
    // product reaches into its neighbour.
    const std::uint32_t* above = across.data() + upper * static_cast<std::size_t>(width);
    const std::uint32_t* below = across.data() + lower * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) out[x] = Blend(above[x], below[x], row.weight);
  }
}

juce::Point<int> DraftPicture::SmallSize(juce::Rectangle<int> bounds, float scale, int divisor) {
  const int width = juce::roundToInt(static_cast<float>(bounds.getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(bounds.getHeight()) * scale);
  if (!(scale > 0.0f) || width <= 0 || height <= 0 || divisor < 1) return {};
  return {(width + divisor - 1) / divisor, (height + divisor - 1) / divisor};
}

juce::Image DraftPicture::PaintSmall(juce::Rectangle<int> bounds, float scale, int divisor,
                                     const std::function<void(juce::Graphics&)>& painter) {
  const juce::Point<int> size = SmallSize(bounds, scale, divisor);
  if (size.x <= 0 || size.y <= 0) return {};
  juce::Image small(juce::Image::ARGB, size.x, size.y, true);
  juce::Graphics target(small);
  target.addTransform(juce::AffineTransform::translation(static_cast<float>(-bounds.getX()),
                                                         static_cast<float>(-bounds.getY()))
                          .scaled(scale / static_cast<float>(divisor)));
  painter(target);
  return small;
}

void DraftPicture::Paint(juce::Graphics& g, juce::Rectangle<int> bounds, int divisor,
                         const std::function<void(juce::Graphics&)>& painter) {
  tiles_.clear();
  const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
  const juce::Point<int> size = SmallSize(bounds, scale, divisor);
  if (size.x <= 0 || size.y <= 0) return;
  if (small_.getWidth() != size.x || small_.getHeight() != size.y || small_.getReferenceCount() > 1)
    small_ = juce::Image(juce::Image::ARGB, size.x, size.y, true);
  else
    small_.clear(small_.getBounds());
  {
    juce::Graphics target(small_);
    target.addTransform(juce::AffineTransform::translation(static_cast<float>(-bounds.getX()),
                                                           static_cast<float>(-bounds.getY()))
                            .scaled(scale / static_cast<float>(divisor)));
    painter(target);
  }
  Draw(g, bounds, divisor, small_);
}

void DraftPicture::Draw(juce::Graphics& g, juce::Rectangle<int> bounds, int divisor,
                        const juce::Image& small) {
  tiles_.clear();
  const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
  const int width = juce::roundToInt(static_cast<float>(bounds.getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(bounds.getHeight()) * scale);
  const juce::Point<int> size = SmallSize(bounds, scale, divisor);
  if (size.x <= 0 || size.y <= 0 || !small.isValid() || small.getWidth() != size.x ||
      small.getHeight() != size.y)
    return;
  small_ = small;
  // Every tile drawn is written whole: the large image needs no clearing.
  if (large_.getWidth() != width || large_.getHeight() != height)
    large_ = juce::Image(juce::Image::ARGB, width, height, false);
  {
    const juce::Image::BitmapData pixels(small_, juce::Image::BitmapData::readOnly);
    for (int ty = 0; ty < height; ty += kTile) {
      for (int tx = 0; tx < width; tx += kTile) {
        const juce::Rectangle<int> tile(tx, ty, std::min(kTile, width - tx),
                                        std::min(kTile, height - ty));
        // The source pixels a tile blends from, with one more on each side.
        const juce::Rectangle<int> reach = juce::Rectangle<int>::leftTopRightBottom(
                                               tile.getX() / divisor - 1, tile.getY() / divisor - 1,
                                               (tile.getRight() + divisor - 1) / divisor + 1,
                                               (tile.getBottom() + divisor - 1) / divisor + 1)
                                               .getIntersection(small_.getBounds());
        if (HoldsPaint(pixels, reach)) tiles_.push_back(tile);
      }
    }
  }
  // Neighbouring tiles of a row are scaled up and drawn as one strip: each draw and each scaling
  // has a set-up cost that hundreds of small tiles would pay over and over.
  runs_.clear();
  for (const juce::Rectangle<int>& tile : tiles_) {
    if (!runs_.empty() && runs_.back().getY() == tile.getY() &&
        runs_.back().getRight() == tile.getX())
      runs_.back().setRight(tile.getRight());
    else
      runs_.push_back(tile);
  }
  g.setOpacity(1.0f);
  for (const juce::Rectangle<int>& run : runs_) {
    // Each strip is drawn right after it is scaled up, while its pixels are still in the cache.
    UpscaleBilinear(small_, large_, divisor, run);
    g.drawImageTransformed(
        large_.getClippedImage(run),
        juce::AffineTransform::translation(static_cast<float>(run.getX()),
                                           static_cast<float>(run.getY()))
            .scaled(1.0f / scale)
            .translated(static_cast<float>(bounds.getX()), static_cast<float>(bounds.getY())));
  }
}

void DraftPicture::Release() {
  small_ = {};
  large_ = {};
  tiles_.clear();
  runs_.clear();
}

}  // namespace vantorel::desktop::visual_v2
