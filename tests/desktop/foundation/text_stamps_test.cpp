// A picture a worker paints gets its texts as stamps the message thread set: the worker makes no
// font, and the picture shows the texts as they would be drawn straight.
#include "desktop/foundation/text_stamps.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "desktop/foundation/paint_probe.h"

namespace vantorel::desktop::visual_v2 {
namespace {

struct StampedText {
  const char* text;
  TextFont font;
  juce::Rectangle<float> area;
  juce::Justification justification;
  bool ellipses;
  int lines;  // 0: one curtailed line; else fitted
  juce::Colour colour;
};

// Light and dark ink (the renderer thickens bright glyphs), ellipses, a text wider than its area
// drawn whole, one fitted into a narrow box, one whose area starts between pixels, and a text
// written again in the same font and area in another ink (a stamp of its own: the bright one's
// glyphs would be thicker).
const std::vector<StampedText> kTexts = {
    {"DESIGN / SOUND MATERIAL",
     {11.0f, false},
     {20.0f, 9.0f, 300.0f, 20.0f},
     juce::Justification::centredLeft,
     true,
     0,
     juce::Colour(0xffe8f0f7)},
    {"Whole sound *",
     {13.0f, true},
     {40.5f, 40.25f, 120.0f, 24.0f},
     juce::Justification::centred,
     true,
     0,
     juce::Colour(0xe0303a44)},
    {"A name far too long for its little box",
     {12.0f, false},
     {30.0f, 80.0f, 90.0f, 17.0f},
     juce::Justification::centredLeft,
     true,
     0,
     juce::Colour(0xff9fb4c6)},
    {"Attack",
     {10.0f, false},
     {180.0f, 80.0f, 30.0f, 14.0f},
     juce::Justification::centred,
     false,
     0,
     juce::Colour(0xfff4f8fb)},
    {"Attack",
     {10.0f, false},
     {180.0f, 80.0f, 30.0f, 14.0f},
     juce::Justification::centred,
     false,
     0,
     juce::Colour(0xff10151a)},
    {"LIVE SOURCE / DRAG TO SHAPE",
     {10.0f, false},
     {200.0f, 110.0f, 100.0f, 20.0f},
     juce::Justification::centredLeft,
     false,
     1,
     juce::Colour(0xffb0bcc8)},
    {"07",
     {11.0f, false},
     {331.3f, 4.0f, 40.0f, 18.0f},
     juce::Justification::centredLeft,
     false,
     0,
     juce::Colour(0x99ffffff)},
};

constexpr int kWidth = 380;
constexpr int kHeight = 140;

// The backdrop, then the texts up to `count` of them.
void PaintTexts(juce::Graphics& g, const TextPen& pen, std::size_t count = kTexts.size()) {
  g.setColour(juce::Colour(0xff4a5661));
  g.fillRect(0, 60, kWidth, 40);
  for (std::size_t i = 0; i < count; ++i) {
    const StampedText& t = kTexts[i];
    if (t.lines == 0)
      pen.Text(g, t.text, t.font, t.colour, t.area, t.justification, t.ellipses);
    else
      pen.FittedText(g, t.text, t.font, t.colour, t.area.toNearestInt(), t.justification, t.lines,
                     0.8f);
  }
}

juce::AffineTransform DeviceTransform(float scale, juce::Point<int> origin) {
  return juce::AffineTransform::scale(scale).translated(static_cast<float>(-origin.x),
                                                        static_cast<float>(-origin.y));
}

// A picture of the texts in the device pixels a display of `scale` shows from `origin` on.
juce::Image Picture(const TextPen& pen, float scale, juce::Point<int> origin,
                    std::size_t count = kTexts.size()) {
  juce::Image image(juce::Image::ARGB, juce::roundToInt(kWidth * scale) - origin.x,
                    juce::roundToInt(kHeight * scale) - origin.y, true);
  juce::Graphics g(image);
  g.addTransform(DeviceTransform(scale, origin));
  PaintTexts(g, pen, count);
  return image;
}

// The pixels of `area` (in device pixels) where the picture differs from the one painted without
// this text by more than faint edge coverage: the text's own ink, whatever lies under it.
int OwnInk(const juce::Image& picture, const juce::Image& without, juce::Rectangle<int> area) {
  const juce::Rectangle<int> within = area.getIntersection(picture.getBounds());
  int count = 0;
  for (int y = within.getY(); y < within.getBottom(); ++y)
    for (int x = within.getX(); x < within.getRight(); ++x)
      if (!paint_probe::NearColour(picture.getPixelAt(x, y), without.getPixelAt(x, y), 24)) ++count;
  return count;
}

// Paints `paint` on a thread of its own, as the canvases' workers do, and gives what it counted
// of the text work done off the message thread meanwhile.
template <typename Paint>
TextsOffMessageThread CountedOnAThread(Paint&& paint) {
  EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
  const paint_probe::TextsOffMessageThreadSince counted;
  std::thread worker(std::forward<Paint>(paint));
  worker.join();
  return counted.Now();
}

TEST(TextStamps, AWorkersPictureShowsTheTextsAsDrawnStraightAndMakesNoFont) {
  const juce::ScopedJuceInitialiser_GUI juce;
  struct Display {
    float scale;
    juce::Point<int> origin;  // a picture of part of the view starts here
  };
  for (const Display d : {Display{1.0f, {}}, Display{1.0f, {7, 3}}, Display{2.0f, {}},
                          Display{1.5f, {}}, Display{2.0f, {31, 12}}}) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << d.scale << " from " << d.origin.x << ", " << d.origin.y);
    const juce::Image straight = Picture(TextPen(), d.scale, d.origin);

    const TextPen pen = TextPen::ForWorker();
    const juce::Rectangle<int> pixels = straight.getBounds();
    pen.Collect(pixels, DeviceTransform(d.scale, d.origin),
                [&pen](juce::Graphics& g) { PaintTexts(g, pen); });
    EXPECT_EQ(pen.StampCount(), kTexts.size());

    // The worker's own thread paints the picture: it puts every stamp down and makes no font.
    juce::Image stamped;
    const TextsOffMessageThread counted =
        CountedOnAThread([&] { stamped = Picture(pen, d.scale, d.origin); });
    EXPECT_EQ(counted.fontWork, 0u);
    EXPECT_EQ(counted.stamps, kTexts.size());
    ASSERT_EQ(stamped.getBounds(), straight.getBounds());
    // Each text shows its own ink, drawn straight and stamped alike (a machine without the font
    // would paint the backdrop alone)...
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      SCOPED_TRACE(kTexts[i].text);
      const juce::Image without = Picture(TextPen(), d.scale, d.origin, i);
      const juce::Rectangle<int> area = kTexts[i]
                                            .area.transformedBy(DeviceTransform(d.scale, d.origin))
                                            .getSmallestIntegerContainer();
      const int least = juce::roundToInt(15.0f * d.scale * d.scale);
      EXPECT_GT(OwnInk(Picture(TextPen(), d.scale, d.origin, i + 1), without, area), least);
      EXPECT_GT(OwnInk(Picture(pen, d.scale, d.origin, i + 1), without, area), least);
    }
    // ...and pixel for pixel the same texts, but for the rounding of the coverage at a glyph's
    // edge (kept in the mask, then applied): two levels at most.
    EXPECT_LE(paint_probe::LargestDifference(stamped, straight), 2);
    EXPECT_EQ(paint_probe::BlockDifference(stamped, straight), 0);

    // Traced: the stamping pen asks the graphics for no font, glyph or text layout and puts one
    // stamp down a text; the straight pen does ask, so the count would show one.
    TracingGraphicsContext worker_context(pixels, DeviceTransform(d.scale, d.origin));
    {
      juce::Graphics g(worker_context);
      PaintTexts(g, pen);
    }
    EXPECT_EQ(worker_context.TextCalls(), 0);
    EXPECT_EQ(worker_context.ImageCalls(), static_cast<int>(kTexts.size()));
    TracingGraphicsContext straight_context(pixels, DeviceTransform(d.scale, d.origin));
    {
      juce::Graphics g(straight_context);
      PaintTexts(g, TextPen());
    }
    EXPECT_GT(straight_context.TextCalls(), 0);
  }
}

// What guards the workers' pictures must see a fault: text drawn straight off the message thread
// is counted, and the same text on the message thread is not.
TEST(TextStamps, TextDrawnStraightOffTheMessageThreadIsCounted) {
  const juce::ScopedJuceInitialiser_GUI juce;
  const TextsOffMessageThread offThread = CountedOnAThread([] { Picture(TextPen(), 1.0f, {}); });
  EXPECT_GE(offThread.fontWork, kTexts.size());
  EXPECT_EQ(offThread.stamps, 0u);

  const paint_probe::TextsOffMessageThreadSince onThisThread;
  Picture(TextPen(), 1.0f, {});
  EXPECT_EQ(onThisThread.Now().fontWork, 0u);
}

TEST(TextStamps, ATextTheCollectionDidNotSeeIsLeftOutAndAnEmptyOneStampsNothing) {
  const TextPen pen = TextPen::ForWorker();
  const juce::Rectangle<int> pixels(0, 0, kWidth, kHeight);
  const juce::Colour ink = juce::Colours::white;
  pen.Collect(pixels, {}, [&](juce::Graphics& g) {
    pen.Text(g, "", {11.0f, false}, ink, {0.0f, 0.0f, 100.0f, 20.0f}, juce::Justification::left,
             true);
    pen.Text(g, "Seen", {11.0f, false}, ink, {0.0f, 0.0f, 100.0f, 20.0f}, juce::Justification::left,
             true);
  });
  EXPECT_EQ(pen.StampCount(), 1u);
  const juce::Image image = paint_probe::PaintInto(
      [&](juce::Graphics& g) {
        pen.Text(g, "Unseen", {11.0f, false}, ink, {0.0f, 30.0f, 100.0f, 20.0f},
                 juce::Justification::left, true);
        pen.Text(g, "Seen", {11.0f, false}, ink, {0.0f, 0.0f, 100.0f, 20.0f},
                 juce::Justification::left, true);
      },
      kWidth, kHeight);
  EXPECT_GT(paint_probe::InkedPixels(image, {0, 0, 100, 20}), 20);
  EXPECT_EQ(paint_probe::InkedPixels(image, {0, 25, kWidth, 40}), 0);
}

TEST(TextStamps, TheTracingContextFollowsTheTransformAsTheRendererDoes) {
  TracingGraphicsContext context({0, 0, 800, 600}, juce::AffineTransform::scale(2.0f));
  juce::Graphics g(context);
  EXPECT_FLOAT_EQ(context.getPhysicalPixelScaleFactor(), 2.0f);
  {
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(10, 5);
    EXPECT_EQ(juce::Point<float>(1.0f, 1.0f).transformedBy(context.Transform()),
              juce::Point<float>(22.0f, 12.0f));
    EXPECT_EQ(g.getClipBounds(), juce::Rectangle<int>(-10, -5, 400, 300));
  }
  EXPECT_EQ(juce::Point<float>(1.0f, 1.0f).transformedBy(context.Transform()),
            juce::Point<float>(2.0f, 2.0f));
  TracingGraphicsContext whole({0, 0, 100, 100});
  juce::Graphics plain(whole);
  plain.setOrigin(3, 4);
  plain.addTransform(juce::AffineTransform::translation(2.0f, 1.0f));
  EXPECT_FLOAT_EQ(whole.getPhysicalPixelScaleFactor(), 1.0f);
  EXPECT_EQ(juce::Point<float>(0.0f, 0.0f).transformedBy(whole.Transform()),
            juce::Point<float>(5.0f, 5.0f));
}

}  // namespace
}  // namespace vantorel::desktop::visual_v2
