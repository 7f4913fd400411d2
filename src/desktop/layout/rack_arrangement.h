#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/layout/layout_rect.h"
#include "desktop/layout/performance_layout.h"
#include "desktop/layout/rack_items.h"

namespace vantorel::desktop {

// One rack of the board: a sound source whose modules are the sections with this rack name.
struct RackSourceSpec {
  std::string name;
  bool expanded = true;  // a closed rack shows only its header strip
  // The least content height the rack's visual modules asked for, from the top of its content.
  std::optional<int> bottom;
};

// What the board hands over on every layout pass.
struct RackArrangementInput {
  std::vector<RackModuleSpec> modules;  // one per board section; the index is its identity
  std::vector<RackSourceSpec> sources;  // racks, top to bottom
  bool boxMode = false;                 // a user box: a plain flow of sections, no racks
  bool layoutEditing = false;           // the user is arranging the board: every rack shows open
  bool sourceRack = false;              // the rack of a single source, without headers or margins
  int gap = 12;                         // between racks, rows and modules in a row
};

struct RackBounds {
  std::string name;
  LayoutRect bounds;  // header strip included

  friend bool operator==(const RackBounds&, const RackBounds&) = default;
};

struct RackArrangementResult {
  // One per input module, same order; a module that was not placed has empty bounds and no
  // items.
  std::vector<PerformanceSectionLayout> modules;
  int height = 0;                 // the bottom of the last rack (box mode: of the flow)
  std::vector<RackBounds> racks;  // one per source (none in box mode)
};

// Where every module, control item and rack of the board goes at the width. Pure: the board
// calls it on every resize and for every preferred-height question.
RackArrangementResult ArrangeRack(const RackArrangementInput& input, int width);

}  // namespace vantorel::desktop
