#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "desktop/layout/performance_layout.h"
#include "desktop/layout/source_rows.h"

namespace vantorel::desktop::rack_detail {

// Where one source's modules are being written: its module view, the arrangement's module
// layouts (indexed by module index) and the top-left corner of the rack's content.
struct SourcePlacement {
  const SourceModules* modules = nullptr;
  std::vector<PerformanceSectionLayout>* layouts = nullptr;
  int x = 0;
  int y = 0;

  // Places the module at (left, top, width, height) relative to the rack content, with a
  // 32-pixel title strip, and grids its items in up to `columns` columns (a lone visual panel
  // fills the module instead).
  void Panel(std::size_t index, int left, int top, int width, int height, int columns) const;
  // The finishing modules as a band 228 pixels tall: narrow = vibrato, character, layer
  // weight, level and sends; wide = filter and filter envelope in front of those.
  void PolishBand(const ModuleRow& band, int top, bool wide) const;
  // The seven additive modules as one block 499 pixels tall.
  void AdditiveControls(const ModuleRow& row, int top) const;
  // Writes a layout built at the origin, moved to (left, top) of the rack content.
  void Place(std::size_t index, PerformanceSectionLayout layout, int left, int top) const;
};

// Moves a layout's bounds and items by (dx, dy).
void TranslateLayout(PerformanceSectionLayout& layout, int dx, int dy);

// An FM operator card at the origin: its envelope panel on the right, its three controls
// stacked in a left column.
PerformanceSectionLayout BuildOperatorCard(int width, int height);

// Places the row as one of the compositions drawn for its engine and returns the height it
// takes; places nothing and returns no value when the row is not one of them. Only for a
// source the user has not customised.
std::optional<int> PlaceComposedRow(const SourcePlacement& placement, const ModuleRow& row,
                                    int top);

}  // namespace vantorel::desktop::rack_detail
