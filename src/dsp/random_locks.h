#pragma once

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// Whether the panel's dice and lock cover the control. A retired id is owned by no panel, and a
// panel value past the table owns nothing.
bool PanelOwnsControl(RandomPanel panel, ControlId id);

// Whether a lock above the panel (the whole-sound lock, a section lock or a parent panel) locks
// it; the panel's own byte is not consulted. The whole-sound panel and "no scope" never inherit.
bool PanelInheritedLock(const Patch& patch, RandomPanel panel);

// One section lock byte. Kind 0 source, 1 filter (the bus filter when `bus_filter`), 2 shape,
// 3 space, 4 motion, any other kind mix; the index is clamped to the last source.
bool& SectionRandomLock(Patch& patch, unsigned index, int kind, bool bus_filter);

// Whether any lock of the patch protects the control from the randomisers.
bool IsRandomLocked(const Patch& patch, ControlId id);

// Writes back into a freshly randomised copy of `old_patch` everything its locks protect,
// together with the locks themselves, the macros, the tempo divisions and the voice limit.
void PreserveRandomLocks(const Patch& old_patch, Patch& new_patch);

}  // namespace vantorel::dsp
