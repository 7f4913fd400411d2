#pragma once

#include <cstdint>

#include "dsp/patch.h"

// The dice of one random panel: each panel has its own kind of roll (typed routes, modulation
// matrix, step sequence, chord pads, the whole sound, or the controls the panel owns). Locks
// always win. Pure functions of patch, panel and seed; they return a new patch and never edit
// their argument. Message thread only.
namespace vantorel::desktop::panel_random {

// Whether the panel's dice may be pressed: the panel is not locked and its roll would find
// something it may change.
bool CanRandomize(const dsp::Patch& patch, dsp::RandomPanel panel);

// The patch with the panel rolled; an unchanged copy when the panel may not be rolled. The
// modulation panel always goes to the matrix dice, which apply their own lock test.
dsp::Patch Randomize(const dsp::Patch& patch, dsp::RandomPanel panel, std::uint64_t seed);

// The patch with one rhythm module rolled: a present module is rolled, an empty slot or an index
// past the bank gets a new note module first. Unchanged when motion or the module is locked, or
// when no module slot is free.
dsp::Patch RandomizeArp(const dsp::Patch& patch, int module, std::uint64_t seed);

}  // namespace vantorel::desktop::panel_random
