/*
 * Checks the FM routing view from three sides: the text DescribeFmRouting builds from an FmRouting
 * read out of a patch, the component's published ID, title, description and click pass-through,
 * and where its painted arcs fall. Each test starts from Quiet, a sanitized patch with the routing
 * and feedback controls at zero, then writes only the controls a case needs. PathPixels paints the
 * map twice, before and after one path is switched on, and counts the pixels that changed outside
 * a band around the row of boxes.
 */
#include "desktop/workbench/fm_routing_map.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/paint_probe.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

// Zeroes controls 46 through 57 and 20, 27, 34 and 41, so only a case's own writes show up; the
// expected texts below tie 46, 48, 49 and 57 to paths and 27 to OP 2 feedback.
dsp::Patch Quiet() {
  dsp::Patch patch = control_test::SanitizedPatch();
  for (int id = 46; id <= 57; ++id) dsp::WriteControl(patch, static_cast<dsp::ControlId>(id), 0.0f);
  for (int id : {20, 27, 34, 41}) dsp::WriteControl(patch, static_cast<dsp::ControlId>(id), 0.0f);
  return patch;
}

TEST(FmRoutingDescription, NamesEveryActivePathAndFeedback) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> writes;
    const char* text;
  };
  const Case cases[] = {
      {"nothing active", {}, "Operator 1 is the output carrier."},
      {"4 to 1", {{48, 2.5f}}, "Operator 1 is the output carrier. OP 4 to OP 1 (2.50)."},
      {"1 to 2 and feedback",
       {{49, 1.25f}, {27, 0.5f}},
       "Operator 1 is the output carrier. OP 1 to OP 2 (1.25). OP 2 feedback 0.50."},
      {"negative counts as inactive", {{46, -1.0f}}, "Operator 1 is the output carrier."},
      {"destination order",
       {{57, 1.0f}, {46, 2.0f}},
       "Operator 1 is the output carrier. OP 2 to OP 1 (2.00). OP 3 to OP 4 (1.00)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the quiet routing, so a case with no writes still describes a real patch.
    FmRouting routing = ReadFmRouting(Quiet());
    dsp::Patch patch = Quiet();
    for (const auto& [id, value] : c.writes) {
      // A negative value is not written to the patch; it goes straight into matrix[0][1] of the
      // routing, so the case checks that DescribeFmRouting itself treats a negative amount as no
      // path.
      if (value < 0.0f) {
        routing = ReadFmRouting(patch);
        routing.matrix[0][1] = value;
        continue;
      }
      dsp::WriteControl(patch, static_cast<dsp::ControlId>(id), value);
      routing = ReadFmRouting(patch);
    }
    // The destination-order case writes 57 before 46 yet expects OP 2 to OP 1 first, so the text
    // follows the matrix order, not the order of the writes.
    EXPECT_EQ(DescribeFmRouting(routing), c.text);
  }
}

TEST(FmRoutingMap, PublishesItsDescriptionAndLetsClicksThrough) {
  juce::ScopedJuceInitialiser_GUI juce;
  FmRoutingMap map;
  EXPECT_EQ(map.getComponentID(), "fm-routing-map");
  EXPECT_EQ(map.getTitle(), "FM operator routing");
  bool self = true;
  bool children = true;
  // Both flags start true, so the checks below fail unless getInterceptsMouseClicks clears each
  // one.
  map.getInterceptsMouseClicks(self, children);
  EXPECT_FALSE(self);
  EXPECT_FALSE(children);
  dsp::Patch patch = Quiet();
  dsp::WriteControl(patch, dsp::ControlId{48}, 2.5f);
  map.SetPatch(patch);
  EXPECT_EQ(map.getDescription(), "Operator 1 is the output carrier. OP 4 to OP 1 (2.50).");
}

// Pixels that change, above and below the row of boxes, when one path is switched on.
std::pair<int, int> PathPixels(int control) {
  const auto paint = [](const dsp::Patch& patch) {
    FmRoutingMap map;
    map.setSize(900, 120);
    map.SetPatch(patch);
    juce::Image image(juce::Image::ARGB, 900, 120, true);
    juce::Graphics g(image);
    map.paint(g);
    return image;
  };
  dsp::Patch active = Quiet();
  dsp::WriteControl(active, static_cast<dsp::ControlId>(control), 2.0f);
  const juce::Image before = paint(Quiet());
  const juce::Image after = paint(active);
  // y0 = 3 + 22 + (114 - 22) / 2 = 71, the row's middle line; pixels within 12 of it, rows 59 to
  // 83, count toward neither side, so changes on the boxes themselves are ignored.
  const int y0 = 3 + 22 + (114 - 22) / 2;
  int above = 0;
  int below = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 900; ++x)
      if (before.getPixelAt(x, y) != after.getPixelAt(x, y)) {
        if (y < y0 - 12) ++above;
        if (y > y0 + 12) ++below;
      }
  return {above, below};
}

TEST(FmRoutingMap, ModulatorsAboveTheirCarrierArcOverTheRow) {
  juce::ScopedJuceInitialiser_GUI juce;
  // Control 48 reads as OP 4 to OP 1 in the description test, and its arc must change pixels only
  // above the row; 49, OP 1 to OP 2, must change them only below.
  const auto fourToOne = PathPixels(48);
  EXPECT_GT(fourToOne.first, 0);
  EXPECT_EQ(fourToOne.second, 0);
  const auto oneToTwo = PathPixels(49);
  EXPECT_EQ(oneToTwo.first, 0);
  EXPECT_GT(oneToTwo.second, 0);
}

}  // namespace
}  // namespace vantorel::desktop
