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
// drawn whole, one fitted into a narrow box, and one whose area starts between pixels.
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

void PaintTexts(juce::Graphics& g, const TextPen& pen) {
  g.setColour(juce::Colour(0xff4a5661));
  g.fillRect(0, 60, kWidth, 40);
  for (const StampedText& t : kTexts) {
    g.setColour(t.colour);
    if (t.lines == 0)
      pen.Text(g, t.text, t.font, t.area, t.justification, t.ellipses);
    else
      pen.FittedText(g, t.text, t.font, t.area.toNearestInt(), t.justification, t.lines, 0.8f);
  }
}

juce::AffineTransform DeviceTransform(float scale, juce::Point<int> origin) {
  return juce::AffineTransform::scale(scale).translated(static_cast<float>(-origin.x),
                                                        static_cast<float>(-origin.y));
}

// A picture of the texts in the device pixels a display of `scale` shows from `origin` on.
juce::Image Picture(const TextPen& pen, float scale, juce::Point<int> origin) {
  juce::Image image(juce::Image::ARGB, juce::roundToInt(kWidth * scale) - origin.x,
                    juce::roundToInt(kHeight * scale) - origin.y, true);
  juce::Graphics g(image);
  g.addTransform(DeviceTransform(scale, origin));
  PaintTexts(g, pen);
  return image;
}

TEST(TextStamps, AWorkersPictureShowsTheTextsAsDrawnStraightAndMakesNoFont) {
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

    // The worker's own thread paints the picture, as the canvases' workers do.
    juce::Image stamped;
    std::thread worker([&] { stamped = Picture(pen, d.scale, d.origin); });
    worker.join();
    ASSERT_EQ(stamped.getBounds(), straight.getBounds());
    EXPECT_GT(paint_probe::InkedPixels(straight), 2000);
    // Pixel for pixel the same texts, but for the rounding of the coverage at a glyph's edge
    // (kept in the mask, then applied): two levels at most.
    EXPECT_LE(paint_probe::LargestDifference(stamped, straight), 2);
    EXPECT_EQ(paint_probe::BlockDifference(stamped, straight), 0);

    // Traced: the stamping pen asks the graphics for no font, glyph or text layout; the straight
    // pen does, so the count would show one.
    TracingGraphicsContext worker_context(pixels, DeviceTransform(d.scale, d.origin));
    {
      juce::Graphics g(worker_context);
      PaintTexts(g, pen);
    }
    EXPECT_EQ(worker_context.TextCalls(), 0);
    EXPECT_GE(worker_context.ShapeCalls(), static_cast<int>(kTexts.size()));
    TracingGraphicsContext straight_context(pixels, DeviceTransform(d.scale, d.origin));
    {
      juce::Graphics g(straight_context);
      PaintTexts(g, TextPen());
    }
    EXPECT_GT(straight_context.TextCalls(), 0);
  }
}

TEST(TextStamps, ATextTheCollectionDidNotSeeIsLeftOutAndAnEmptyOneStampsNothing) {
  const TextPen pen = TextPen::ForWorker();
  const juce::Rectangle<int> pixels(0, 0, kWidth, kHeight);
  pen.Collect(pixels, {}, [&pen](juce::Graphics& g) {
    pen.Text(g, "", {11.0f, false}, {0.0f, 0.0f, 100.0f, 20.0f}, juce::Justification::left, true);
    pen.Text(g, "Seen", {11.0f, false}, {0.0f, 0.0f, 100.0f, 20.0f}, juce::Justification::left,
             true);
  });
  EXPECT_EQ(pen.StampCount(), 1u);
  const juce::Image image = paint_probe::PaintInto(
      [&pen](juce::Graphics& g) {
        g.setColour(juce::Colours::white);
        pen.Text(g, "Unseen", {11.0f, false}, {0.0f, 30.0f, 100.0f, 20.0f},
                 juce::Justification::left, true);
        pen.Text(g, "Seen", {11.0f, false}, {0.0f, 0.0f, 100.0f, 20.0f}, juce::Justification::left,
                 true);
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
