#pragma once

#include "desktop/layout/composed_placements.h"

namespace vantorel::desktop::rack_detail {

// Places every module of every row, top to bottom, and returns the rack's height: its header
// strip (40 on the main board, 0 on a source rack), the rows with their spacing and a bottom
// margin equal to the side margin. With no rows the rack is just its header.
int PlaceSource(const SourcePlacement& placement, const ModuleRows& rows, int side_margin);

}  // namespace vantorel::desktop::rack_detail
