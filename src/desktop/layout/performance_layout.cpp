#include "desktop/layout/performance_layout.h"

#include <algorithm>
#include <utility>

namespace vantorel::desktop {
namespace {

// Sections are never narrower than this, so a title and one control always fit.
constexpr int kMinimumSectionWidth = 120;
constexpr int kSectionSpacing = 10;  // between sections, both ways
constexpr int kItemInset = 10;       // between a section's edges and its items
constexpr int kItemSpacing = 6;
// Caps on what one stored size may claim, so a stray value cannot make a control or a section
// swallow the board.
constexpr int kMaximumCountedControlWidth = 600;
constexpr int kMaximumItemHeight = 360;
constexpr int kMaximumSectionHeight = 1800;

// The width a section wants for its controls when the user stored none: room for up to three
// default controls, widened for any larger control.
int NaturalWidth(const std::vector<PerformanceSize>& controls) {
  int natural = 2 * kItemInset + 134 * std::min<int>(static_cast<int>(controls.size()), 3);
  for (const PerformanceSize& control : controls) {
    const int counted = control.width < 100
                            ? 120
                            : std::min(control.width, kMaximumCountedControlWidth) + 2 * kItemInset;
    natural = std::max(natural, counted);
  }
  return natural;
}

}  // namespace

PerformanceLayout LayoutPerformanceSections(int width,
                                            const std::vector<PerformanceSectionSpec>& specs,
                                            int item_top, PerformanceSize minimum) {
  const int available = std::max(width, kMinimumSectionWidth);
  PerformanceLayout layout;
  layout.sections.reserve(specs.size());
  int row_x = 0;
  int row_y = 0;
  int row_height = 0;
  for (const PerformanceSectionSpec& spec : specs) {
    const int wanted = spec.size.width > 0 ? spec.size.width : NaturalWidth(spec.controls);
    const int section_width =
        wanted < kMinimumSectionWidth ? kMinimumSectionWidth : std::min(wanted, available);
    int section_x = row_x;
    if (row_x > 0 && row_x + section_width > available) {
      row_y += row_height + kSectionSpacing;
      row_height = 0;
      section_x = 0;
    }

    PerformanceSectionLayout section;
    section.items.reserve(spec.controls.size());
    int line_x = kItemInset;
    int line_y = item_top;
    int line_height = 0;
    for (const PerformanceSize& control : spec.controls) {
      const int item_width = control.width < minimum.width
                                 ? minimum.width
                                 : std::min(control.width, section_width - 2 * kItemInset);
      const int item_height = control.height < minimum.height
                                  ? minimum.height
                                  : std::min(control.height, kMaximumItemHeight);
      // The first item of a line stays even when it is too wide: wrapping it would loop.
      if (line_x > kItemInset && line_x + item_width > section_width - kItemInset) {
        line_y += line_height + kItemSpacing;
        line_x = kItemInset;
        line_height = 0;
      }
      section.items.push_back({section_x + line_x, row_y + line_y, item_width, item_height});
      line_x += item_width + kItemSpacing;
      line_height = std::max(line_height, item_height);
    }

    const int section_height = std::max(line_y + line_height + kItemInset,
                                        std::min(spec.size.height, kMaximumSectionHeight));
    section.bounds = {section_x, row_y, section_width, section_height};
    row_height = std::max(row_height, section_height);
    layout.height = std::max(layout.height, row_y + section_height);
    row_x = section_x + section_width + kSectionSpacing;
    layout.sections.push_back(std::move(section));
  }
  return layout;
}

}  // namespace vantorel::desktop
