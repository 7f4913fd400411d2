#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Text in pictures that workers paint. JUCE 7's typefaces load glyphs lazily and without a lock
// (a glyph's first use grows the typeface's tables), so a worker that makes a font or lays out,
// measures or draws text races the message thread and corrupts the heap. A picture painted on a
// worker therefore names its fonts by value and writes its texts through a pen: the message
// thread sets every text of the picture into a mask of glyph coverage beforehand, and the worker
// puts the masks where the texts go, in the ink the text would have had. The worker makes no font
// of its own and lays out no text. The one font it still touches is the default one that a
// `juce::Graphics` on an image gives its software renderer: making that copies the default
// typeface's pointer under the typeface cache's lock and loads no glyph.
namespace vantorel::desktop::visual_v2 {

// A font of the editor's, described by value: a worker's painting may hold and compare one, and
// only the message thread makes the font.
struct TextFont {
  float height = 11.0f;
  bool bold = false;

  // Message thread only.
  juce::Font Make() const;
  bool operator==(const TextFont&) const = default;
};

// The text work done off the message thread since the program started, counted as it happens so
// that the tests can watch the workers' real pictures: a worker may put stamps down, and nothing
// else. Cheap enough to count always (a thread check and a relaxed increment).
struct TextsOffMessageThread {
  // Fonts made (the pen makes one for every text it lays out or draws straight): each one a
  // fault.
  std::uint64_t fontWork = 0;
  // Stamps put down: a worker's picture writing its texts as it should.
  std::uint64_t stamps = 0;
};
TextsOffMessageThread CountTextsOffMessageThread();

// A graphics context that paints nothing. It follows the transform as the software renderer does,
// reports the bounds it was given as its clip, and counts the text work asked of it: the pen
// collects a picture's texts against it on the message thread, and tests paint a worker's picture
// through it to prove that the picture asks for no font.
class TracingGraphicsContext : public juce::LowLevelGraphicsContext {
 public:
  // The device pixels the picture covers; `transform` is what the picture's own painter sets
  // before it paints (the physical pixel scale and the picture's offset).
  explicit TracingGraphicsContext(juce::Rectangle<int> devicePixels,
                                  juce::AffineTransform transform = {});

  // From user space to the picture's device pixels, as it stands now.
  juce::AffineTransform Transform() const;
  // Calls that set, read or draw with a font: setFont, getFont, drawGlyph(s) and text layouts.
  int TextCalls() const { return textCalls_; }
  // Fills, paths and lines.
  int ShapeCalls() const { return shapeCalls_; }
  // Images drawn or filled through as a mask (a stamp put down is one).
  int ImageCalls() const { return imageCalls_; }

  bool isVectorDevice() const override { return false; }
  void setOrigin(juce::Point<int> origin) override;
  void addTransform(const juce::AffineTransform& transform) override;
  float getPhysicalPixelScaleFactor() override;
  bool clipToRectangle(const juce::Rectangle<int>&) override { return true; }
  bool clipToRectangleList(const juce::RectangleList<int>&) override { return true; }
  void excludeClipRectangle(const juce::Rectangle<int>&) override {}
  void clipToPath(const juce::Path&, const juce::AffineTransform&) override {}
  void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override {
    ++imageCalls_;
  }
  bool clipRegionIntersects(const juce::Rectangle<int>&) override { return true; }
  juce::Rectangle<int> getClipBounds() const override;
  bool isClipEmpty() const override { return false; }
  void saveState() override;
  void restoreState() override;
  void beginTransparencyLayer(float) override { saveState(); }
  void endTransparencyLayer() override { restoreState(); }
  void setFill(const juce::FillType&) override {}
  void setOpacity(float) override {}
  void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
  void fillRect(const juce::Rectangle<int>&, bool) override { ++shapeCalls_; }
  void fillRect(const juce::Rectangle<float>&) override { ++shapeCalls_; }
  void fillRectList(const juce::RectangleList<float>&) override { ++shapeCalls_; }
  void fillPath(const juce::Path&, const juce::AffineTransform&) override { ++shapeCalls_; }
  void drawImage(const juce::Image&, const juce::AffineTransform&) override { ++imageCalls_; }
  void drawLine(const juce::Line<float>&) override { ++shapeCalls_; }
  void setFont(const juce::Font& font) override;
  const juce::Font& getFont() override;
#if JUCE_MAJOR_VERSION < 8
  void drawGlyph(int, const juce::AffineTransform&) override {
    ++textCalls_;
  }
  bool drawTextLayout(const juce::AttributedString&, const juce::Rectangle<float>&) override;
#else
  std::uint64_t getFrameId() const override {
    return 0;
  }
  void drawGlyphs(juce::Span<const juce::uint16>, juce::Span<const juce::Point<float> >,
                  const juce::AffineTransform&) override {
    ++textCalls_;
  }
#endif

 private:
  // The transform kept as the software renderer keeps it: whole-pixel offsets while nothing
  // but whole translations were added, so that glyphs and stamps land on the same pixels.
  struct State {
    juce::Point<int> offset;
    juce::AffineTransform complex;
    bool onlyTranslated = true;
  };
  juce::Rectangle<int> devicePixels_;
  State state_;
  std::vector<State> saved_;
  std::optional<juce::Font> font_;
  int textCalls_ = 0;
  int shapeCalls_ = 0;
  int imageCalls_ = 0;
};

// Where a picture's texts go. The default pen draws them straight into the picture, as
// `juce::Graphics::drawText` and `drawFittedText` do (message thread). A pen made by `ForWorker`
// first collects: `Collect` paints the picture's text-bearing parts on the message thread against
// a tracing context and sets every text into a stamp. The worker then paints with a copy of the
// same pen, which puts each text's stamp in its place and makes no font. A text the collection
// did not see is left out of the worker's picture.
//
// A stamp is found by everything its mask depends on but the transform: the text, its font, area
// and layout, and its ink (the renderer thickens glyphs drawn in a bright colour). It is set under
// the transform its text was first collected under; the same text asked again under another
// transform is still put where its area lies, resampled.
class TextPen {
 public:
  TextPen() = default;
  static TextPen ForWorker();

  // Paints `painter` against a tracing context whose device transform is `transform` (what the
  // worker's picture sets before it paints) and keeps every text this pen is asked for as a
  // stamp; the pen stamps from then on. Message thread.
  void Collect(juce::Rectangle<int> devicePixels, const juce::AffineTransform& transform,
               const std::function<void(juce::Graphics&)>& painter) const;

  // Writes the text in `ink`, which stays the graphics' colour afterwards, as `setColour` leaves
  // it.
  void Text(juce::Graphics& g, const juce::String& text, TextFont font, juce::Colour ink,
            juce::Rectangle<float> area, juce::Justification justification, bool ellipses) const;
  void FittedText(juce::Graphics& g, const juce::String& text, TextFont font, juce::Colour ink,
                  juce::Rectangle<int> area, juce::Justification justification, int lines,
                  float minimumHorizontalScale) const;

  // How many stamps the pen holds (none for a pen that draws straight).
  std::size_t StampCount() const;

 private:
  struct Request;
  struct Stamp;
  struct Stamps;
  void Write(juce::Graphics& g, const Request& request) const;
  // The stamp kept for a request, or null.
  const Stamp* Find(const Request& request) const;
  // The request's glyphs laid out as the framework's drawText and drawFittedText lay them out.
  static juce::GlyphArrangement Arrange(const Request& request, const juce::Font& font);
  // The request's glyphs drawn into a mask as the picture under the context's transform would
  // draw them in the request's ink. Message thread.
  static Stamp SetIntoStamp(const Request& request, const TracingGraphicsContext& context);
  std::shared_ptr<Stamps> stamps_;
};

}  // namespace vantorel::desktop::visual_v2
