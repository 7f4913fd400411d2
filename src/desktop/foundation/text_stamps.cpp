#include "desktop/foundation/text_stamps.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vantorel::desktop::visual_v2 {

namespace {

std::atomic<std::uint64_t> fontWorkOffMessageThread{0};
std::atomic<std::uint64_t> stampsOffMessageThread{0};

void CountOffMessageThread(std::atomic<std::uint64_t>& count) {
  if (!juce::MessageManager::existsAndIsCurrentThread())
    count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

TextsOffMessageThread CountTextsOffMessageThread() {
  return {fontWorkOffMessageThread.load(std::memory_order_relaxed),
          stampsOffMessageThread.load(std::memory_order_relaxed)};
}

juce::Font TextFont::Make() const {
  JUCE_ASSERT_MESSAGE_THREAD
  CountOffMessageThread(fontWorkOffMessageThread);
  return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

// ---- tracing context ------------------------------------------------------------------------

TracingGraphicsContext::TracingGraphicsContext(juce::Rectangle<int> devicePixels,
                                               juce::AffineTransform transform)
    : devicePixels_(devicePixels) {
  addTransform(transform);
}

juce::AffineTransform TracingGraphicsContext::Transform() const {
  return state_.onlyTranslated ? juce::AffineTransform::translation(state_.offset) : state_.complex;
}

void TracingGraphicsContext::setOrigin(juce::Point<int> origin) {
  if (state_.onlyTranslated)
    state_.offset += origin;
  else
    state_.complex = juce::AffineTransform::translation(origin).followedBy(state_.complex);
}

void TracingGraphicsContext::addTransform(const juce::AffineTransform& transform) {
  // A translation by whole pixels (give or take the renderer's 1/32 of a pixel) stays an offset,
  // exactly as the software renderer keeps it.
  if (state_.onlyTranslated && transform.isOnlyTranslation()) {
    const auto tx = static_cast<int>(transform.getTranslationX() * 256.0f);
    const auto ty = static_cast<int>(transform.getTranslationY() * 256.0f);
    if (((tx | ty) & 0xf8) == 0) {
      state_.offset += juce::Point<int>(tx >> 8, ty >> 8);
      return;
    }
  }
  state_.complex = state_.onlyTranslated ? transform.translated(state_.offset)
                                         : transform.followedBy(state_.complex);
  state_.onlyTranslated = false;
}

float TracingGraphicsContext::getPhysicalPixelScaleFactor() {
  return state_.onlyTranslated ? 1.0f : std::sqrt(std::abs(state_.complex.getDeterminant()));
}

juce::Rectangle<int> TracingGraphicsContext::getClipBounds() const {
  return devicePixels_.toFloat()
      .transformedBy(Transform().inverted())
      .getSmallestIntegerContainer();
}

void TracingGraphicsContext::saveState() {
  saved_.push_back(state_);
}

void TracingGraphicsContext::restoreState() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void TracingGraphicsContext::setFont(const juce::Font& font) {
  ++textCalls_;
  font_ = font;
}

const juce::Font& TracingGraphicsContext::getFont() {
  ++textCalls_;
  if (!font_.has_value()) font_.emplace();
  return *font_;
}

#if JUCE_MAJOR_VERSION < 8
bool TracingGraphicsContext::drawTextLayout(const juce::AttributedString&,
                                            const juce::Rectangle<float>&) {
  ++textCalls_;
  return true;
}
#endif

// ---- pen ------------------------------------------------------------------------------------

// What a text asks for: the same request is the same picture of it.
struct TextPen::Request {
  juce::String text;
  TextFont font;
  juce::Colour ink;
  juce::Rectangle<float> area;
  int justification = 0;
  bool ellipses = false;
  int lines = 0;  // 0: one curtailed line (drawText); else fitted to at most this many lines
  float minimumHorizontalScale = 0.0f;

  bool operator==(const Request&) const = default;
};

struct TextPen::Stamp {
  // The coverage of the text's glyphs, in device pixels from `origin`; invalid when no glyph
  // shows.
  juce::Image mask;
  juce::Point<int> origin;
  // From the picture's device pixels back to the user space the text was asked in.
  juce::AffineTransform toUser;
};

struct TextPen::Stamps {
  bool collecting = false;
  std::vector<std::pair<Request, Stamp>> stamps;
};

TextPen TextPen::ForWorker() {
  TextPen pen;
  pen.stamps_ = std::make_shared<Stamps>();
  return pen;
}

std::size_t TextPen::StampCount() const {
  return stamps_ == nullptr ? 0 : stamps_->stamps.size();
}

void TextPen::Collect(juce::Rectangle<int> devicePixels, const juce::AffineTransform& transform,
                      const std::function<void(juce::Graphics&)>& painter) const {
  jassert(stamps_ != nullptr);
  if (stamps_ == nullptr) return;
  TracingGraphicsContext context(devicePixels, transform);
  juce::Graphics g(context);
  stamps_->collecting = true;
  painter(g);
  stamps_->collecting = false;
}

void TextPen::Text(juce::Graphics& g, const juce::String& text, TextFont font, juce::Colour ink,
                   juce::Rectangle<float> area, juce::Justification justification,
                   bool ellipses) const {
  g.setColour(ink);
  if (text.isEmpty()) return;
  Write(g, {text, font, ink, area, justification.getFlags(), ellipses, 0, 0.0f});
}

void TextPen::FittedText(juce::Graphics& g, const juce::String& text, TextFont font,
                         juce::Colour ink, juce::Rectangle<int> area,
                         juce::Justification justification, int lines,
                         float minimumHorizontalScale) const {
  g.setColour(ink);
  if (text.isEmpty() || area.isEmpty()) return;
  Write(g, {text, font, ink, area.toFloat(), justification.getFlags(), false, std::max(lines, 1),
            minimumHorizontalScale});
}

juce::GlyphArrangement TextPen::Arrange(const Request& request, const juce::Font& font) {
  juce::GlyphArrangement glyphs;
  const juce::Rectangle<float> area = request.area;
  if (request.lines == 0) {
    glyphs.addCurtailedLineOfText(font, request.text, 0.0f, 0.0f, area.getWidth(),
                                  request.ellipses);
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), juce::Justification(request.justification));
  } else {
    glyphs.addFittedText(font, request.text, area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), juce::Justification(request.justification),
                         request.lines, request.minimumHorizontalScale);
  }
  return glyphs;
}

TextPen::Stamp TextPen::SetIntoStamp(const Request& request,
                                     const TracingGraphicsContext& context) {
  Stamp stamp;
  const juce::AffineTransform device = context.Transform();
  stamp.toUser = device.inverted();
  const juce::Font font = request.font.Make();
  const juce::GlyphArrangement glyphs = Arrange(request, font);
  if (glyphs.getNumGlyphs() == 0) return stamp;
  // Outlines reach a little past their glyphs' boxes (side bearings, hinting).
  const float margin = 0.3f * font.getHeight() + 2.0f;
  const juce::Rectangle<int> pixels = glyphs.getBoundingBox(0, -1, true)
                                          .expanded(margin, margin)
                                          .transformedBy(device)
                                          .getSmallestIntegerContainer();
  if (pixels.isEmpty()) return stamp;
  // The mask's corner lies on whole device pixels, so each glyph keeps the sub-pixel place and
  // rounding it has in the picture (a whole-pixel translation stays an offset in the renderer).
  stamp.origin = pixels.getPosition();
  stamp.mask = juce::Image(juce::Image::SingleChannel, pixels.getWidth(), pixels.getHeight(), true,
                           juce::SoftwareImageType());
  juce::Graphics target(stamp.mask);
  target.addTransform(
      device.translated(static_cast<float>(-stamp.origin.x), static_cast<float>(-stamp.origin.y)));
  // The renderer thickens glyphs drawn in a bright colour (by the colour's brightness): the mask
  // is drawn in the opaque ink, so it holds the coverage the picture's text gets; the ink's alpha
  // applies when the stamp is put down.
  target.setColour(request.ink.withAlpha(1.0f));
  glyphs.draw(target);
  return stamp;
}

const TextPen::Stamp* TextPen::Find(const Request& request) const {
  const auto found = std::find_if(stamps_->stamps.begin(), stamps_->stamps.end(),
                                  [&](const auto& entry) { return entry.first == request; });
  return found == stamps_->stamps.end() ? nullptr : &found->second;
}

void TextPen::Write(juce::Graphics& g, const Request& request) const {
  if (stamps_ == nullptr) {
    g.setFont(request.font.Make());
    if (request.lines == 0)
      g.drawText(request.text, request.area, juce::Justification(request.justification),
                 request.ellipses);
    else
      g.drawFittedText(request.text, request.area.toNearestInt(),
                       juce::Justification(request.justification), request.lines,
                       request.minimumHorizontalScale);
    return;
  }
  if (stamps_->collecting) {
    const auto* context = dynamic_cast<const TracingGraphicsContext*>(&g.getInternalContext());
    // Collecting paints only against the tracing context of `Collect`.
    jassert(context != nullptr);
    if (context == nullptr) return;
    if (Find(request) == nullptr)
      stamps_->stamps.emplace_back(request, SetIntoStamp(request, *context));
    return;
  }
  const Stamp* stamp = Find(request);
  if (stamp == nullptr || !stamp->mask.isValid()) return;
  CountOffMessageThread(stampsOffMessageThread);
  // The mask's pixels onto the picture's own, filled with the ink Text or FittedText set.
  g.drawImageTransformed(
      stamp->mask,
      juce::AffineTransform::translation(stamp->origin.toFloat()).followedBy(stamp->toUser), true);
}

}  // namespace vantorel::desktop::visual_v2
