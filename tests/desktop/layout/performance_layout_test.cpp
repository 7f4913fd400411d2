/*
 * Checks LayoutPerformanceSections, which flows sections of controls across a width and returns
 * each section's bounds, its item rectangles and the total height. The third argument is the space
 * above the first row of items, and the fourth is the smallest size an item gets. Expected
 * rectangles are written out in full so padding, gaps and clamps show in the numbers.
 */
#include "desktop/layout/performance_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/layout/layout_printers.h"

namespace vantorel::desktop {
namespace {

// Item minimum for every call except the wrap test, which passes its own.
constexpr PerformanceSize kBoxMinimum{100, 112};

// A stored size of zero leaves the section at its natural size.
PerformanceSectionSpec Section(std::vector<PerformanceSize> controls,
                               PerformanceSize stored = {0, 0}) {
  return {stored, std::move(controls)};
}

TEST(LayoutPerformanceSections, NoSectionsGiveAnEmptyLayout) {
  const PerformanceLayout layout = LayoutPerformanceSections(800, {}, 32, kBoxMinimum);
  EXPECT_TRUE(layout.sections.empty());
  EXPECT_EQ(layout.height, 0);
}

// Zero-sized controls come out 128 x 148, with 10 pixels of padding and 6 between items. Two fit
// per row, at x 10 and 144. The second row starts at 32 + 148 + 6 = 186, and the section ends at
// 186 + 148 + 10 = 344.
TEST(LayoutPerformanceSections, WrapsFourDefaultControlsInANarrowSection) {
  const PerformanceLayout layout =
      LayoutPerformanceSections(300, {Section(std::vector<PerformanceSize>(4))}, 32, kBoxMinimum);
  ASSERT_EQ(layout.sections.size(), 1u);
  const PerformanceSectionLayout& section = layout.sections[0];
  EXPECT_EQ(section.bounds, (LayoutRect{0, 0, 300, 344}));
  EXPECT_EQ(
      section.items,
      (std::vector<LayoutRect>{
          {10, 32, 128, 148}, {144, 32, 128, 148}, {10, 186, 128, 148}, {144, 186, 128, 148}}));
  EXPECT_EQ(layout.height, 344);
}

TEST(LayoutPerformanceSections, StartsANewRowWhenASectionDoesNotFitBeside) {
  const std::vector<PerformanceSectionSpec> specs = {Section(std::vector<PerformanceSize>(2)),
                                                     Section(std::vector<PerformanceSize>(2))};
  // With a top of 6, each section is 6 + 148 + 10 = 164 tall. The second drops to y 174, 10 below
  // the first, and the layout ends at 174 + 164 = 338.
  const PerformanceLayout layout = LayoutPerformanceSections(500, specs, 6, kBoxMinimum);
  ASSERT_EQ(layout.sections.size(), 2u);
  EXPECT_EQ(layout.sections[0].bounds, (LayoutRect{0, 0, 288, 164}));
  EXPECT_EQ(layout.sections[1].bounds, (LayoutRect{0, 174, 288, 164}));
  EXPECT_EQ(layout.sections[1].items,
            (std::vector<LayoutRect>{{10, 180, 128, 148}, {144, 180, 128, 148}}));
  EXPECT_EQ(layout.height, 338);
}

TEST(LayoutPerformanceSections, PlacesSectionsSideBySideWhileTheyFit) {
  const std::vector<PerformanceSectionSpec> specs = {Section({{50, 50}}), Section({{50, 50}})};
  const PerformanceLayout layout = LayoutPerformanceSections(400, specs, 6, kBoxMinimum);
  EXPECT_EQ(layout.sections[0].bounds, (LayoutRect{0, 0, 154, 128}));
  EXPECT_EQ(layout.sections[1].bounds, (LayoutRect{164, 0, 154, 128}));
  // The 50 x 50 control is raised to the 100 x 112 minimum, and the second section starts 10 past
  // the first one's right edge of 154.
  EXPECT_EQ(layout.sections[1].items, (std::vector<LayoutRect>{{174, 6, 100, 112}}));
}

TEST(LayoutPerformanceSections, ClampsSectionsAndItems) {
  struct Case {
    const char* what;
    int width;
    PerformanceSectionSpec spec;
    LayoutRect bounds;
    std::vector<LayoutRect> items;
  };
  // Heights follow top + items + 10, so an empty section is 32 + 10 = 42 and a 360 control gives
  // 402. Items are cut to the section width less 20: 300 leaves 280, and the 620 cap leaves 600.
  const Case cases[] = {
      {"a width of 50 is laid out as 120", 50, Section({}, {400, 0}), {0, 0, 120, 42}, {}},
      {"an empty section is 120 wide", 800, Section({}), {0, 0, 120, 42}, {}},
      {"a small control takes the minimum item size and counts 120",
       800,
       Section({{50, 50}}),
       {0, 0, 154, 154},
       {{10, 32, 100, 112}}},
      {"a wide control is cut to the section",
       800,
       Section({{700, 148}}, {300, 0}),
       {0, 0, 300, 190},
       {{10, 32, 280, 148}}},
      {"a tall control is cut to 360",
       800,
       Section({{128, 400}}),
       {0, 0, 154, 402},
       {{10, 32, 128, 360}}},
      {"a wide control widens the natural width up to 620",
       800,
       Section({{700, 148}}),
       {0, 0, 620, 190},
       {{10, 32, 600, 148}}},
      {"a stored height raises the section up to 1800",
       800,
       Section({}, {0, 2000}),
       {0, 0, 120, 1800},
       {}},
      {"a negative stored height has no effect", 800, Section({}, {0, -5}), {0, 0, 120, 42}, {}},
      {"a zero stored height has no effect", 800, Section({}, {0, 0}), {0, 0, 120, 42}, {}},
      {"a stored width of 90 gives 120", 800, Section({}, {90, 0}), {0, 0, 120, 42}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PerformanceLayout layout = LayoutPerformanceSections(c.width, {c.spec}, 32, kBoxMinimum);
    ASSERT_EQ(layout.sections.size(), 1u);
    EXPECT_EQ(layout.sections[0].bounds, c.bounds);
    EXPECT_EQ(layout.sections[0].items, c.items);
    EXPECT_EQ(layout.height, c.bounds.height);
  }
}

TEST(LayoutPerformanceSections, NeverWrapsTheFirstItemOfALine) {
  // The minimum item is wider than the 120-pixel section leaves: it still sits at the start.
  const PerformanceLayout layout =
      LayoutPerformanceSections(120, {Section({{50, 50}, {50, 50}}, {90, 0})}, 32, {110, 112});
  // The second item wraps to 32 + 112 + 6 = 150 rather than overflowing the line.
  EXPECT_EQ(layout.sections[0].items,
            (std::vector<LayoutRect>{{10, 32, 110, 112}, {10, 150, 110, 112}}));
}

}  // namespace
}  // namespace vantorel::desktop
