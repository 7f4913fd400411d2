/*
 * Places the modules of one rack row by row and writes each module's layout into the shared
 * layouts vector at that module's own index. PlaceSource walks the rows top to bottom. On an
 * untouched rack it first offers each row to PlaceComposedRow; any row that gets no height back
 * goes to PlaceGenericRow, which sizes the modules left to right, fits their items and pads them
 * to one height. SpacingAfter tightens the gap between an FM operator row and its modulation row.
 */
#include "desktop/layout/source_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dsp/relative_macros.h"

namespace vantorel::desktop::rack_detail {
namespace {

constexpr int kMainBoardHeader = 40;
constexpr int kItemTop = 32;
constexpr int kOperatorCardHeight = 266;
constexpr int kOperatorRowSpacing = 4;
// The smallest item sizes handed to the section layout. Customised racks, the FM rack and all
// other untouched racks each get their own.
constexpr PerformanceSize kCustomisedMinimumItem{100, 112};
constexpr PerformanceSize kFmMinimumItem{58, 82};
constexpr PerformanceSize kMinimumItem{58, 90};

// Example: on a rack 600 wide, a request of 700 becomes 600, and any request at or below
// kMinimumModuleWidth becomes that minimum.
int ClampModuleWidth(std::int64_t wanted, int width) {
  return wanted <= kMinimumModuleWidth ? kMinimumModuleWidth
                                       : static_cast<int>(std::min<std::int64_t>(wanted, width));
}

// What a customised module asks for: its stored width, else room for its items in one line.
std::int64_t StoredOrItemWidth(const RackModuleSpec& spec, int width) {
  if (spec.sectionSize && spec.sectionSize->width > 0) return spec.sectionSize->width;
  const std::vector<RackItem> items = RackModuleItems(spec, width);
  if (items.empty()) return kMinimumModuleWidth;
  // The sum is 20 plus 6 per item, so two 82-pixel controls ask for 20 + 88 + 88 = 196.
  std::int64_t sum = 20;
  for (const RackItem& item : items) sum += std::int64_t{item.width} + 6;
  return sum;
}

bool IsOperator(std::string_view title) {
  return title.starts_with(kOperatorPrefix);
}

// Untouched modules share the row: evenly when they all fit in an equal share, otherwise each
// keeps what it needs and the surplus is spread.
void SpreadWidths(const SourceModules& source, const ModuleRow& row, std::vector<int>& widths) {
  const int n = static_cast<int>(row.size());
  // The equal share leaves out the gaps between modules. Example: width 1000, gap 12 and three
  // modules give available 976 and equal 325. Wants of 246, 246 and 300 all fit, so each gets 325
  // and the last takes the leftover 1.
  const int available = source.width - (n - 1) * source.gap;
  const int equal = available / n;
  std::int64_t sum = 0;
  bool any_wider = false;
  for (int w : widths) {
    sum += w;
    any_wider = any_wider || w > equal;
  }
  // FM operator and routing rows keep their natural proportions.
  const bool fm_operators =
      source.name == kFmSource && n >= 2 &&
      (source.Kind(row[0]) == kOperatorRoutingPanel || IsOperator(source.Title(row[0])));
  if (any_wider || fm_operators) {
    // Only the room beyond the summed wants is spread, and the remainder goes to the last module.
    // If the wants already overflow, they are kept as they are and PlaceGenericRow trims them
    // later.
    const int extra = static_cast<int>(std::max<std::int64_t>(available - sum, 0));
    for (int& w : widths) w += extra / n;
    widths.back() += extra - n * (extra / n);
  } else {
    for (int& w : widths) w = equal;
    widths.back() += available - n * equal;
  }
  // A lone macro row on the subtractive rack is only as wide as its macros.
  if (n == 1 && source.name == kSubtractiveSource && source.Title(row[0]) == kMacros) {
    const std::vector<RackItem> items = RackModuleItems(source.Spec(row[0]), source.width);
    if (items.empty()) {
      widths[0] = std::min(source.width, 220);
    } else {
      // The width is 14 plus 6 per macro, no narrower than 220 and no wider than the rack.
      std::int64_t span = 14;
      for (const RackItem& item : items) span += std::int64_t{item.width} + 6;
      widths[0] =
          static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(span, 220), source.width));
    }
  }
}

// Gives the items of an untouched module the cell sizes of its grid; controls the user resized
// keep their size.
void FitUntouchedItems(const SourceModules& source, const ModuleRow& row, std::size_t index,
                       int width, std::vector<RackItem>& items) {
  if (items.empty()) return;
  const std::string_view title = source.Title(index);
  const bool fm = source.name == kFmSource;
  if (!items.front().header) {
    // Column count: 1 for a subtractive Character beside a Filter, 2 for oscillators, otherwise as
    // many 82-pixel columns as fit after 14 pixels, between 1 and the item count.
    int columns = 0;
    if (source.name == kSubtractiveSource && title == kCharacter && row.size() >= 2 &&
        source.Title(row[0]) == kFilter) {
      columns = 1;
    } else if (title.starts_with(kOscillatorPrefix)) {
      columns = 2;
    } else {
      columns = std::max(1, std::min(static_cast<int>(items.size()), (width - 14) / 82));
    }
    // Example: width 300 with five items gives 286 / 82 = 3 columns and cells of (300 - 18 - 14) /
    // 3 = 89.
    const int cell_width = (width - 6 * columns - 14) / columns;
    for (RackItem& item : items) {
      if (source.IsUserSized(item)) continue;
      item.width = cell_width;
      item.height = dsp::IsMacroControl(item.control) ? 116 : fm ? 82 : 90;
    }
    return;
  }

  RackItem& panel = items.front();
  // With a panel, the panel spans the module less 20. An FM operator panel is 162 tall and its
  // controls 82; FM envelope and routing panels are 224 tall.
  panel.width = width - 20;
  const bool operator_module = fm && IsOperator(title);
  int later_height = 90;
  if (operator_module) {
    panel.height = 162;
    later_height = 82;
  } else if (fm && (source.Kind(index) == kEnvelopePanel ||
                    source.Kind(index) == kOperatorRoutingPanel)) {
    panel.height = 224;
  }
  const int m = static_cast<int>(items.size());
  if (m < 2) return;
  // The controls after the panel share what is left. Example: width 400 with a panel and three
  // controls gives (400 - 24 - 8) / 3 = 122 each.
  const int cell_width = (width - 6 * m - 8) / (m - 1);
  for (std::size_t k = 1; k < items.size(); ++k) {
    if (source.IsUserSized(items[k])) continue;
    items[k].width = cell_width;
    items[k].height = later_height;
  }
}

// Places a row that no composition took, from the left; returns its height.
int PlaceGenericRow(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int n = static_cast<int>(row.size());
  if (n == 0) return 0;
  const int w = source.width;
  const int g = source.gap;

  std::vector<int> widths;
  widths.reserve(row.size());
  for (std::size_t index : row) {
    // Customised racks start from stored or item widths. Untouched racks start from minimum
    // widths, which SpreadWidths then shares out across the row.
    const std::int64_t wanted =
        source.customised ? StoredOrItemWidth(source.Spec(index), w) : source.MinimumWidth(index);
    widths.push_back(ClampModuleWidth(wanted, w));
  }
  if (!source.customised) SpreadWidths(source, row, widths);

  const PerformanceSize minimum = source.customised          ? kCustomisedMinimumItem
                                  : source.name == kFmSource ? kFmMinimumItem
                                                             : kMinimumItem;
  std::vector<PerformanceSectionLayout> placed;
  placed.reserve(row.size());
  int x = 0;
  int height = 0;
  for (int k = 0; k < n; ++k) {
    const std::size_t index = row[static_cast<std::size_t>(k)];
    const RackModuleSpec& spec = source.Spec(index);
    // Leave every later module at least its minimum width and a gap.
    const int limit = w - x - (g + kMinimumModuleWidth) * (n - k - 1);
    const int c = std::min(widths[static_cast<std::size_t>(k)], limit);
    const int module_width = std::max(c, kMinimumModuleWidth);
    std::vector<RackItem> items = RackModuleItems(spec, module_width);

    PerformanceSectionLayout layout;
    // An untouched operator whose items are its panel and three controls becomes a fixed-height
    // card once at least 195 pixels are free for it; a narrower one falls through to the grid.
    if (!source.customised && IsOperator(source.Title(index)) && items.size() == 4 &&
        items.front().header && c >= 195) {
      layout = BuildOperatorCard(module_width, kOperatorCardHeight);
    } else {
      if (!source.customised) FitUntouchedItems(source, row, index, module_width, items);
      PerformanceSectionSpec section;
      // Untouched modules pass height 0; customised modules keep their stored height when they
      // have one.
      section.size = {module_width,
                      source.customised && spec.sectionSize ? spec.sectionSize->height : 0};
      section.controls.reserve(items.size());
      for (const RackItem& item : items) section.controls.push_back({item.width, item.height});
      layout = std::move(
          LayoutPerformanceSections(module_width, {section}, kItemTop, minimum).sections.front());
    }
    TranslateLayout(layout, x + placement.x, top + placement.y);
    height = std::max(height, layout.bounds.height);
    x += module_width + g;
    placed.push_back(std::move(layout));
  }

  if (!source.customised) {
    // Untouched modules of a row share one height; a lone graph grows with its module.
    for (std::size_t k = 0; k < placed.size(); ++k) {
      PerformanceSectionLayout& layout = placed[k];
      const int grow = height - layout.bounds.height;
      if (grow <= 0) continue;
      layout.bounds.height = height;
      const std::vector<RackItem> items = RackModuleItems(source.Spec(row[k]), layout.bounds.width);
      // Only a module made of its panel alone has that panel stretched by the padding; other
      // modules just get taller bounds.
      if (items.size() == 1 && items.front().header && layout.items.size() == 1) {
        layout.items.front().height += grow;
      }
    }
  }
  for (std::size_t k = 0; k < placed.size(); ++k)
    (*placement.layouts)[row[k]] = std::move(placed[k]);
  return height;
}

// Each FM operator row sits just above the row of its modulation-into modules, so the pairs
// read as one unit.
int SpacingAfter(const SourceModules& source, const ModuleRows& rows, std::size_t r) {
  // Only untouched FM racks tighten the spacing. The last row, and any row not paired exactly with
  // the next, keep the ordinary gap.
  if (source.name != kFmSource || source.customised || r + 1 >= rows.size()) return source.gap;
  const ModuleRow& row = rows[r];
  const ModuleRow& next = rows[r + 1];
  if (row.size() != next.size()) return source.gap;
  for (std::size_t k = 0; k < row.size(); ++k) {
    const std::string_view title = source.Title(row[k]);
    if (!IsOperator(title)) return source.gap;
    // The match is made column by column: Operator 2 expects Modulation into operator 2 directly
    // below it.
    const std::string_view suffix = title.substr(title.rfind(' ') + 1);
    if (source.Title(next[k]) != std::string(kOperatorModulationPrefix) + std::string(suffix)) {
      return source.gap;
    }
  }
  return kOperatorRowSpacing;
}

}  // namespace

int PlaceSource(const SourcePlacement& placement, const ModuleRows& rows, int side_margin) {
  const SourceModules& source = *placement.modules;
  const int header = source.sourceRack ? 0 : kMainBoardHeader;
  if (rows.empty()) return header;
  int y = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Composed rows are only tried on untouched racks; a customised rack places every row
    // generically.
    if (!source.customised) {
      if (const std::optional<int> height = PlaceComposedRow(placement, rows[r], y)) {
        y += *height + source.gap;
        continue;
      }
    }
    const int height = PlaceGenericRow(placement, rows[r], y);
    y += height + SpacingAfter(source, rows, r);
  }
  // Each row adds its height and the spacing after it. The last row always adds the plain gap, so
  // subtracting one gap here swaps it for the bottom margin.
  return y + side_margin - source.gap + header;
}

}  // namespace vantorel::desktop::rack_detail
