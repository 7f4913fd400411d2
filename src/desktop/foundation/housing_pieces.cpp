#include "desktop/foundation/housing_pieces.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace vantorel::desktop {
namespace {

// Runs of one pixel shorter than this are copied from the image: a fill per few pixels costs
// more than it saves.
constexpr int kMinimumFillRun = 16;
// Rows drawn together: a band of a large panel stays in the cache between its fills and copies.
constexpr int kImageBand = 128;

using Kind = HousingPiece::Kind;

const juce::PixelARGB* Row(const juce::Image::BitmapData& pixels, int y) {
  return reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y));
}

bool Transparent(juce::PixelARGB pixel) {
  return pixel.getAlpha() == 0;
}

Kind CopyKind(juce::PixelARGB pixel) {
  return pixel.getAlpha() == 255 ? Kind::Opaque : Kind::Partial;
}

// The colour whose premultiplied pixel is exactly `pixel`, when there is one: a fill with it then
// blends exactly as the image's own pixel does.
std::optional<juce::Colour> ColourOf(juce::PixelARGB pixel) {
  const juce::uint8 alpha = pixel.getAlpha();
  if (alpha == 0) return std::nullopt;
  const juce::uint8 premultiplied[3] = {pixel.getRed(), pixel.getGreen(), pixel.getBlue()};
  juce::uint8 plain[3] = {};
  for (int k = 0; k < 3; ++k) {
    if (alpha == 255) {
      plain[k] = premultiplied[k];
      continue;
    }
    int found = -1;
    for (int c = 0; c < 256 && found < 0; ++c)
      if (((c * alpha + 0x7f) >> 8) == premultiplied[k]) found = c;
    if (found < 0) return std::nullopt;
    plain[k] = static_cast<juce::uint8>(found);
  }
  const juce::Colour colour(plain[0], plain[1], plain[2], alpha);
  if (colour.getPixelARGB().getNativeARGB() != pixel.getNativeARGB()) return std::nullopt;
  return colour;
}

struct Run {
  int x = 0;
  int width = 0;
  Kind kind = Kind::Fill;
  juce::uint32 pixel = 0;
};

class RowReader {
 public:
  explicit RowReader(const juce::Image::BitmapData& pixels) : pixels_(pixels) {}

  void Read(int y, std::vector<Run>& runs) {
    runs.clear();
    row_ = Row(pixels_, y);
    const int width = pixels_.width;
    int x = 0;
    while (x < width) {
      const juce::PixelARGB first = row_[x];
      if (Transparent(first)) {
        ++x;
        continue;
      }
      const int end = SameUntil(x, width);
      if (end - x >= kMinimumFillRun && Fillable(first)) {
        runs.push_back({x, end - x, Kind::Fill, first.getNativeARGB()});
        x = end;
        continue;
      }
      // Mixed pixels of one kind, up to where a long run of one fillable pixel begins.
      const Kind kind = CopyKind(first);
      const int start = x;
      x = end;
      while (x < width) {
        const juce::PixelARGB here = row_[x];
        if (Transparent(here) || CopyKind(here) != kind) break;
        const int same = SameUntil(x, std::min(width, x + kMinimumFillRun));
        if (same - x >= kMinimumFillRun && Fillable(here)) break;
        x = same;
      }
      runs.push_back({start, x - start, kind, 0});
    }
  }

  const juce::Colour& ColourFor(juce::uint32 pixel) const { return *colours_.at(pixel); }

 private:
  int SameUntil(int x, int limit) const {
    const juce::uint32 value = row_[x].getNativeARGB();
    int end = x + 1;
    while (end < limit && row_[end].getNativeARGB() == value) ++end;
    return end;
  }

  bool Fillable(juce::PixelARGB pixel) {
    const auto [entry, added] = colours_.try_emplace(pixel.getNativeARGB());
    if (added) entry->second = ColourOf(pixel);
    return entry->second.has_value();
  }

  const juce::Image::BitmapData& pixels_;
  const juce::PixelARGB* row_ = nullptr;
  std::map<juce::uint32, std::optional<juce::Colour>> colours_;
};

}  // namespace

std::vector<HousingPiece> MeasureHousingPieces(const juce::Image& image) {
  std::vector<HousingPiece> pieces;
  if (!image.isValid()) return pieces;
  const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
  if (image.getFormat() != juce::Image::ARGB ||
      pixels.pixelStride != static_cast<int>(sizeof(juce::PixelARGB))) {
    // A layout this reader does not know is drawn whole, as it always was.
    pieces.push_back({image.getBounds(), Kind::Partial, {}});
    return pieces;
  }
  RowReader reader(pixels);
  // A run that continues one of the row above, in place, kind and pixel, makes its piece taller.
  using Key = std::tuple<int, int, int, juce::uint32>;
  std::map<Key, std::size_t> above;
  std::map<Key, std::size_t> here;
  std::vector<Run> runs;
  const auto rowBytes = static_cast<std::size_t>(pixels.width) * sizeof(juce::PixelARGB);
  for (int y = 0; y < pixels.height; ++y) {
    // A row like the one above (most rows of a vertical gradient are) makes every piece taller.
    if (y > 0 && std::memcmp(Row(pixels, y), Row(pixels, y - 1), rowBytes) == 0) {
      for (const auto& [key, index] : above)
        pieces[index].area.setHeight(pieces[index].area.getHeight() + 1);
      continue;
    }
    reader.Read(y, runs);
    here.clear();
    for (const Run& run : runs) {
      const Key key{run.x, run.width, static_cast<int>(run.kind), run.pixel};
      const auto open = above.find(key);
      if (open != above.end()) {
        pieces[open->second].area.setHeight(pieces[open->second].area.getHeight() + 1);
        here.emplace(key, open->second);
        continue;
      }
      HousingPiece piece;
      piece.area = {run.x, y, run.width, 1};
      piece.kind = run.kind;
      if (run.kind == Kind::Fill) piece.colour = reader.ColourFor(run.pixel);
      here.emplace(key, pieces.size());
      pieces.push_back(piece);
    }
    above.swap(here);
  }
  return pieces;
}

namespace {

// The pixels of one piece as an image of their own: rows that follow each other in memory read
// far faster than a thin column of a large image.
juce::Image PiecePixels(const juce::Image& image, juce::Rectangle<int> area, bool opaque) {
  if (image.getFormat() != juce::Image::ARGB) return image.getClippedImage(area).createCopy();
  juce::Image argb(juce::Image::ARGB, area.getWidth(), area.getHeight(), false,
                   juce::SoftwareImageType());
  {
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(argb, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
      std::memcpy(to.getLinePointer(y), from.getPixelPointer(area.getX(), area.getY() + y),
                  static_cast<std::size_t>(area.getWidth()) * sizeof(juce::PixelARGB));
  }
  if (!opaque) return argb;
  // Opaque pixels drawn over black stay exactly what they are.
  juce::Image rgb(juce::Image::RGB, area.getWidth(), area.getHeight(), true,
                  juce::SoftwareImageType());
  juce::Graphics copy(rgb);
  copy.drawImageAt(argb, 0, 0);
  return rgb;
}

}  // namespace

void HousingPicture::Cut(const juce::Image& image) {
  // Drawn band by band from the top, each band's fills and copies together, so the few pixels a
  // copy touches beside a fill are still in the cache; copies are cut into bands as well.
  draws_.clear();
  for (const HousingPiece& piece : MeasureHousingPieces(image)) {
    if (piece.kind == Kind::Fill) {
      draws_.push_back({piece.area, piece.colour, {}});
      continue;
    }
    for (int top = piece.area.getY(); top < piece.area.getBottom(); top += kImageBand) {
      const juce::Rectangle<int> band =
          piece.area.withTop(top).withHeight(std::min(kImageBand, piece.area.getBottom() - top));
      draws_.push_back({band, {}, PiecePixels(image, band, piece.kind == Kind::Opaque)});
    }
  }
  // Within a band the fills go first: the copies beside them then find their rows cached.
  std::stable_sort(draws_.begin(), draws_.end(), [](const DrawStep& a, const DrawStep& b) {
    const int bandA = a.area.getY() / kImageBand;
    const int bandB = b.area.getY() / kImageBand;
    if (bandA != bandB) return bandA < bandB;
    return a.pixels.isNull() && !b.pixels.isNull();
  });
}

void HousingPicture::Draw(juce::Graphics& g) const {
  // Long runs of one pixel are filled with its colour, which blends exactly as the image does
  // but reads no image; opaque stretches are copied from images without alpha; only the rest
  // is blended. Fully transparent pixels cost nothing.
  const juce::Graphics::ScopedSaveState state(g);
  const juce::Rectangle<int> visible = g.getClipBounds();
  for (const DrawStep& draw : draws_) {
    if (!draw.area.intersects(visible)) continue;
    if (draw.pixels.isNull()) {
      g.setColour(draw.colour);
      g.fillRect(draw.area);
      continue;
    }
    // Copies are drawn whole, whatever colour the last fill left behind.
    g.setOpacity(1.0f);
    g.drawImageAt(draw.pixels, draw.area.getX(), draw.area.getY());
  }
}

float DisplayDensity(juce::Graphics& g) {
  return std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}

void DrawAtDensity(juce::Graphics& g, const juce::Image& picture, float density) {
  const juce::Graphics::ScopedSaveState state(g);
  g.setOpacity(1.0f);
  if (density == 1.0f)
    g.drawImageAt(picture, 0, 0);
  else
    g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / density));
}

}  // namespace vantorel::desktop
