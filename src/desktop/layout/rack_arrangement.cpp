/*
 * Turns the rack's module and source specs into rectangles. In box mode the modules become
 * performance sections for the flow layout. Otherwise each source is a band stacked below the
 * previous one; it is only its header tall unless it is expanded or the layout is being edited. An
 * open source splits its member modules into rows, through FlowRows when customised or
 * rack_detail::SourceRows otherwise, and rack_detail::PlaceSource writes each module's rectangle
 * at its input index in result.modules.
 */
#include "desktop/layout/rack_arrangement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "desktop/layout/source_placement.h"
#include "desktop/layout/source_rows.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

using rack_detail::kMinimumModuleWidth;
using rack_detail::ModuleRow;
using rack_detail::ModuleRows;
using rack_detail::SourceModules;

// Space above each source's modules on the main board; a source rack has no header.
constexpr int kMainBoardHeader = 40;
constexpr int kMaximumSideInset = 12;
constexpr int kBoxItemTop = 6;
constexpr PerformanceSize kBoxMinimumItem{100, 112};

RackArrangementResult ArrangeBox(const RackArrangementInput& input, int width) {
  std::vector<PerformanceSectionSpec> specs;
  specs.reserve(input.modules.size());
  for (const RackModuleSpec& module : input.modules) {
    PerformanceSectionSpec spec;
    spec.size = module.sectionSize.value_or(PerformanceSize{0, 0});
    spec.controls.reserve(module.controls.size());
    for (const RackControlSpec& control : module.controls) {
      spec.controls.push_back({control.width, control.height});
    }
    specs.push_back(std::move(spec));
  }
  // The first section of a box always spans the box.
  if (!specs.empty()) specs.front().size.width = width;
  PerformanceLayout layout = LayoutPerformanceSections(width, specs, kBoxItemTop, kBoxMinimumItem);
  RackArrangementResult result;
  result.modules = std::move(layout.sections);
  result.height = layout.height;
  return result;
}

// A source counts as customised once the user resized one of its sections or controls; a
// resized macro alone does not, since macros are resized to read their names.
bool IsCustomised(const RackArrangementInput& input, const std::vector<std::size_t>& members) {
  for (std::size_t index : members) {
    const RackModuleSpec& module = input.modules[index];
    // Any stored section size counts, even one whose width or height is zero.
    if (module.sectionSize) return true;
    for (const RackControlSpec& control : module.controls) {
      if (!dsp::IsMacroControl(control.control) &&
          !IsDefaultControlSize(control.width, control.height)) {
        return true;
      }
    }
  }
  return false;
}

// A customised source packs its modules left to right in member order.
ModuleRows FlowRows(const SourceModules& source) {
  ModuleRows rows;
  std::int64_t row_sum = 0;
  for (std::size_t member : source.members) {
    const RackModuleSpec& spec = source.Spec(member);
    std::int64_t wanted = 0;
    // Without a stored width, the width is 20 plus each item's width and 6: two 128-wide items
    // give 20 + 134 + 134 = 288.
    if (spec.sectionSize && spec.sectionSize->width > 0) {
      wanted = spec.sectionSize->width;
    } else {
      const std::vector<RackItem> items = RackModuleItems(spec, source.width);
      wanted = kMinimumModuleWidth;
      if (!items.empty()) {
        wanted = 20;
        for (const RackItem& item : items) wanted += std::int64_t{item.width} + 6;
      }
    }
    // The width is clamped between the minimum module width and the source's width.
    const std::int64_t w = wanted <= kMinimumModuleWidth
                               ? kMinimumModuleWidth
                               : std::min<std::int64_t>(wanted, source.width);
    // A module that would overflow starts a new row, but the first module of a row always stays:
    // with width 600 and gap 10, a row at 400 plus a 200-wide module needs 610 and wraps.
    if (rows.empty() || (row_sum > 0 && source.width < row_sum + w + source.gap)) {
      rows.emplace_back();
      row_sum = 0;
    }
    rows.back().push_back(member);
    // The gap is counted only between modules, never before the first one in a row.
    row_sum += w + (row_sum > 0 ? source.gap : 0);
  }
  return rows;
}

}  // namespace

RackArrangementResult ArrangeRack(const RackArrangementInput& input, int width) {
  if (input.boxMode) return ArrangeBox(input, width);

  RackArrangementResult result;
  // Sizing to every input module lets PlaceSource write by input index; modules of no listed
  // source keep empty rectangles.
  result.modules.resize(input.modules.size());
  result.racks.reserve(input.sources.size());
  // The side inset grows with the width up to 12: width 140 gives (140 - 120) / 2 = 10, width 200
  // gives 12, and width 121 or less gives 0.
  const int inset = width > 121 ? std::min((width - 120) / 2, kMaximumSideInset) : 0;
  const int header = input.sourceRack ? 0 : kMainBoardHeader;
  const int side = input.sourceRack ? 0 : inset;
  const int inner = std::max(width - 2 * side, kMinimumModuleWidth);

  int y = 0;
  for (const RackSourceSpec& source : input.sources) {
    int height = header;
    if (input.layoutEditing || source.expanded) {
      SourceModules modules;
      // SourceModules points into input.modules, so it is valid only during this call.
      modules.modules = input.modules.data();
      modules.count = input.modules.size();
      modules.name = source.name;
      modules.width = inner;
      modules.gap = input.gap;
      modules.sourceRack = input.sourceRack;
      for (std::size_t index = 0; index < input.modules.size(); ++index) {
        if (input.modules[index].rack == source.name) modules.members.push_back(index);
      }
      modules.customised = IsCustomised(input, modules.members);
      const ModuleRows rows =
          modules.customised ? FlowRows(modules) : rack_detail::SourceRows(modules);
      const rack_detail::SourcePlacement placement{&modules, &result.modules, side, y + header};
      height = rack_detail::PlaceSource(placement, rows, side);
      // A stored bottom keeps the band at least that deep below its header and inset.
      if (source.bottom) height = std::max(height, side + header + *source.bottom);
    }
    result.racks.push_back({source.name, {0, y, width, height}});
    result.height = y + height;
    // The gap goes between sources; result.height ends at the last band and does not include a
    // trailing gap.
    y += height + input.gap;
  }
  return result;
}

}  // namespace vantorel::desktop
