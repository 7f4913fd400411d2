#pragma once

#include <vector>

#include "desktop/layout/layout_rect.h"

namespace vantorel::desktop {

// A width and height in pixels. Default-constructed it is the size a control gets when it is
// pinned to the board and nobody has resized it.
struct PerformanceSize {
  int width = 128;
  int height = 148;

  friend bool operator==(const PerformanceSize&, const PerformanceSize&) = default;
};

inline constexpr PerformanceSize kDefaultControlSize{};

// One section of the board as the flow layout sees it: the size the user stored for the whole
// section (a width or height of 0 or less stores nothing) and the requested size of each item.
struct PerformanceSectionSpec {
  PerformanceSize size{0, 0};
  std::vector<PerformanceSize> controls;
};

// Where a section and its items go. Item rectangles share the bounds' coordinate space.
struct PerformanceSectionLayout {
  LayoutRect bounds;
  std::vector<LayoutRect> items;
};

struct PerformanceLayout {
  std::vector<PerformanceSectionLayout> sections;
  int height = 0;  // the bottom of the lowest section
};

// Places the sections left to right in rows that wrap at the width (never narrower than 120),
// and inside each section its items left to right in lines that wrap at the section's width.
// Item lines start item_top pixels below a section's top; no item is smaller than minimum.
PerformanceLayout LayoutPerformanceSections(int width,
                                            const std::vector<PerformanceSectionSpec>& specs,
                                            int item_top, PerformanceSize minimum);

}  // namespace vantorel::desktop
