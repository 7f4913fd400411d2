#pragma once

#include <bitset>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// What moved between two patches, reduced to controls the user can see.
struct ControlChanges {
  std::vector<ControlId> ids;      // ascending, each once, only described controls
  std::bitset<256> modulated;      // ids reported because a modulation or engine route changed
  bool structure_changed = false;  // something changed that no control value shows
};

// The controls that differ between `before` and `after`. Fields without a control of their own
// (routes, filter types, engine switches) are reported through a representative control.
ControlChanges ChangedControls(const Patch& before, const Patch& after);

}  // namespace vantorel::dsp
