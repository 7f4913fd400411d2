#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/text_stamps.h"
#include "ui/surface_theme.h"

// Shared helpers for the painter tests: paint into an off-screen image, look at what landed, and
// make a surface theme current without touching the user's preferences folder.
namespace vantorel::desktop::paint_probe {

// Silver too: the store never holds it, but a painter handed it must still draw.
inline constexpr std::array<ui::SurfaceTheme, 3> kEveryTheme = {
    ui::SurfaceTheme::Silver, ui::SurfaceTheme::Graphite, ui::SurfaceTheme::Obsidian};

// The rectangles every painter must survive: nothing, a sliver, a few pixels, an ordinary size,
// the largest editor and bounds far beyond the image.
struct ProbeArea {
  const char* name;
  juce::Rectangle<float> area;
  bool insideImage;  // whether the area lies within the probe image
};
inline const ProbeArea kProbeAreas[] = {
    {"empty", {10.0f, 10.0f, 0.0f, 0.0f}, true},
    {"no height", {10.0f, 10.0f, 80.0f, 0.0f}, true},
    {"negative", {50.0f, 50.0f, -20.0f, -20.0f}, true},
    {"tiny", {5.0f, 5.0f, 3.0f, 3.0f}, true},
    {"small", {4.5f, 4.5f, 13.0f, 13.0f}, true},
    {"typical", {20.0f, 20.0f, 200.0f, 60.0f}, true},
    {"editor", {-40.0f, -30.0f, 2400.0f, 1600.0f}, false},
};

inline constexpr int kImageWidth = 256;
inline constexpr int kImageHeight = 160;

template <typename Paint>
juce::Image PaintInto(Paint&& paint, int width = kImageWidth, int height = kImageHeight) {
  juce::Image image(juce::Image::ARGB, width, height, true);
  {
    juce::Graphics g(image);
    paint(g);
  }
  return image;
}

// A picture of `width` x `height` units at `scale` pixels a unit, as a display of that density
// shows what `paint` draws in units.
template <typename Paint>
juce::Image PaintAtScale(float scale, int width, int height, Paint&& paint) {
  juce::Image image(juce::Image::ARGB,
                    std::max(juce::roundToInt(scale * static_cast<float>(width)), 1),
                    std::max(juce::roundToInt(scale * static_cast<float>(height)), 1), true);
  {
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    paint(g);
  }
  return image;
}

// Pixels with any coverage inside the rectangle.
inline int InkedPixels(const juce::Image& image, juce::Rectangle<int> within) {
  const juce::Rectangle<int> area = within.getIntersection(image.getBounds());
  int count = 0;
  for (int y = area.getY(); y < area.getBottom(); ++y)
    for (int x = area.getX(); x < area.getRight(); ++x)
      if (image.getPixelAt(x, y).getAlpha() > 0) ++count;
  return count;
}
inline int InkedPixels(const juce::Image& image) {
  return InkedPixels(image, image.getBounds());
}

inline bool SamePixels(const juce::Image& a, const juce::Image& b) {
  if (a.getBounds() != b.getBounds()) return false;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
  return true;
}

// The largest difference of any channel's mean over any 16 x 16 block of two pictures of one
// size: what a glance at them sees, without their finest detail. Only the alpha channel when
// asked: where the pictures lie rather than how they are lit.
inline int BlockDifference(const juce::Image& a, const juce::Image& b, bool alphaOnly = false) {
  constexpr int kBlock = 16;
  int worst = 0;
  for (int by = 0; by + kBlock <= a.getHeight(); by += kBlock)
    for (int bx = 0; bx + kBlock <= a.getWidth(); bx += kBlock) {
      std::array<int, 4> sums{};
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) {
          const juce::Colour p = a.getPixelAt(x, y);
          const juce::Colour q = b.getPixelAt(x, y);
          sums[0] += p.getAlpha() - q.getAlpha();
          sums[1] += p.getRed() - q.getRed();
          sums[2] += p.getGreen() - q.getGreen();
          sums[3] += p.getBlue() - q.getBlue();
        }
      for (std::size_t c = 0; c < (alphaOnly ? 1 : sums.size()); ++c)
        worst = std::max(worst, std::abs(sums[c]) / (kBlock * kBlock));
    }
  return worst;
}

// The largest difference of any channel at any pixel of two pictures of one size.
inline int LargestDifference(const juce::Image& a, const juce::Image& b) {
  int worst = 0;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x) {
      const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB();
      const juce::PixelARGB q = b.getPixelAt(x, y).getPixelARGB();
      worst =
          std::max({worst, std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                    std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
    }
  return worst;
}

// The mean of the red, green and blue levels over the whole picture.
inline double Brightness(const juce::Image& image) {
  double sum = 0.0;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x) {
      const juce::Colour p = image.getPixelAt(x, y);
      sum += p.getRed() + p.getGreen() + p.getBlue();
    }
  return sum / std::max(3.0 * image.getWidth() * image.getHeight(), 1.0);
}

// Each channel within `tolerance` levels.
inline bool NearColour(juce::Colour a, juce::Colour b, int tolerance) {
  return std::abs(a.getRed() - b.getRed()) <= tolerance &&
         std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
         std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
         std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// The text work done off the message thread from its making on: what a worker's picture did
// while the test watched.
class TextsOffMessageThreadSince {
 public:
  TextsOffMessageThreadSince() : start_(visual_v2::CountTextsOffMessageThread()) {}
  visual_v2::TextsOffMessageThread Now() const {
    const visual_v2::TextsOffMessageThread now = visual_v2::CountTextsOffMessageThread();
    return {now.fontWork - start_.fontWork, now.stamps - start_.stamps};
  }

 private:
  visual_v2::TextsOffMessageThread start_;
};

// While one lives, the preferences folder is a fresh temporary one, so a test can make themes
// current with SetActiveTheme without touching the user's files; the theme that was current
// before comes back when it ends.
class ScopedThemeChanges {
 public:
  ScopedThemeChanges()
      : root_(juce::File::createTempFile("vantorel-painter-test")),
        override_(root_.getChildFile("Vantorel")),
        previous_(visual_v2::ThemeStorage()) {}
  ~ScopedThemeChanges() {
    visual_v2::SetActiveTheme(previous_);
    root_.deleteRecursively();
  }
  ScopedThemeChanges(const ScopedThemeChanges&) = delete;
  ScopedThemeChanges& operator=(const ScopedThemeChanges&) = delete;

 private:
  juce::File root_;
  ScopedPreferencesDirectoryOverride override_;
  ui::SurfaceTheme previous_;
};

}  // namespace vantorel::desktop::paint_probe
