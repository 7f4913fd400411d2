#include "desktop/panels/panel_housing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace vantorel::desktop {
namespace {

// Runs of one pixel shorter than this are copied from the image: a fill per few pixels costs
// more than it saves.
constexpr int kMinimumFillRun = 16;

using Kind = HousingPiece::Kind;

juce::PixelARGB PixelAt(const juce::Image::BitmapData& pixels, int x, int y) {
  return *reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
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
    const int width = pixels_.width;
    int x = 0;
    while (x < width) {
      const juce::PixelARGB first = PixelAt(pixels_, x, y);
      if (Transparent(first)) {
        ++x;
        continue;
      }
      const int end = SameUntil(x, y, width);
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
        const juce::PixelARGB here = PixelAt(pixels_, x, y);
        if (Transparent(here) || CopyKind(here) != kind) break;
        const int same = SameUntil(x, y, std::min(width, x + kMinimumFillRun));
        if (same - x >= kMinimumFillRun && Fillable(here)) break;
        x = same;
      }
      runs.push_back({start, x - start, kind, 0});
    }
  }

  const juce::Colour& ColourFor(juce::uint32 pixel) const { return *colours_.at(pixel); }

 private:
  int SameUntil(int x, int y, int limit) const {
    const juce::uint32 value = PixelAt(pixels_, x, y).getNativeARGB();
    int end = x + 1;
    while (end < limit && PixelAt(pixels_, end, y).getNativeARGB() == value) ++end;
    return end;
  }

  bool Fillable(juce::PixelARGB pixel) {
    const auto [entry, added] = colours_.try_emplace(pixel.getNativeARGB());
    if (added) entry->second = ColourOf(pixel);
    return entry->second.has_value();
  }

  const juce::Image::BitmapData& pixels_;
  std::map<juce::uint32, std::optional<juce::Colour>> colours_;
};

}  // namespace

std::vector<HousingPiece> MeasureHousingPieces(const juce::Image& image) {
  std::vector<HousingPiece> pieces;
  if (!image.isValid() || image.getFormat() != juce::Image::ARGB) return pieces;
  const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
  RowReader reader(pixels);
  // A run that continues one of the row above, in place, kind and pixel, makes its piece taller.
  using Key = std::tuple<int, int, int, juce::uint32>;
  std::map<Key, std::size_t> above;
  std::map<Key, std::size_t> here;
  std::vector<Run> runs;
  for (int y = 0; y < pixels.height; ++y) {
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

void PanelHousing::Split() {
  pieces_ = MeasureHousingPieces(image_);
  solid_ = {};
  const bool opaque = std::any_of(pieces_.begin(), pieces_.end(), [](const HousingPiece& piece) {
    return piece.kind == Kind::Opaque;
  });
  if (!opaque) return;
  solid_ = juce::Image(juce::Image::RGB, image_.getWidth(), image_.getHeight(), false);
  juce::Graphics copy(solid_);
  copy.drawImageAt(image_, 0, 0);
}

void PanelHousing::DrawSplit(juce::Graphics& g) const {
  // Long runs of one pixel are filled with its colour, which blends exactly as the image does
  // but reads no image; opaque stretches are copied from an image without alpha; only the rest
  // is blended from the image. Fully transparent pixels cost nothing.
  // The pieces never overlap, so the copies go first, drawn as the image itself would be; the
  // fills then change the current colour.
  const juce::Graphics::ScopedSaveState state(g);
  const juce::Rectangle<int> visible = g.getClipBounds();
  for (const HousingPiece& piece : pieces_) {
    const juce::Rectangle<int>& a = piece.area;
    if (piece.kind == Kind::Fill || !a.intersects(visible)) continue;
    g.drawImage(piece.kind == Kind::Opaque ? solid_ : image_, a.getX(), a.getY(), a.getWidth(),
                a.getHeight(), a.getX(), a.getY(), a.getWidth(), a.getHeight());
  }
  for (const HousingPiece& piece : pieces_) {
    if (piece.kind != Kind::Fill || !piece.area.intersects(visible)) continue;
    g.setColour(piece.colour);
    g.fillRect(piece.area);
  }
}

}  // namespace vantorel::desktop
