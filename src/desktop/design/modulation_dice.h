#pragma once

#include <cstdint>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The dice of the modulation matrix: re-draws the routes that may change and adds one or two new
// routes into free slots, always from a source that moves now to a control that sounds now.
// Message thread only.
namespace vantorel::desktop::modulation_dice {

// What a roll may do with one matrix slot.
enum class SlotUse : std::uint8_t {
  Keep = 0,
  Reroll = 1,
  Free = 2,
};

// The sources that currently move: envelope, velocity and random always, each LFO while its
// depth is above 0.001.
std::vector<dsp::ModSourceKind> ActiveSources(const dsp::Patch& patch);

// The unlocked controls that currently shape the sound, each once: per sounding source its
// filter, then its colour controls, then the global tone and the effects that are switched on.
std::vector<dsp::ControlId> ActiveTargets(const dsp::Patch& patch);

// Whether slot `index` is read by some slot's expression through `sent`: such a slot is never
// changed, since another route's modulation depends on it.
bool IsReferenced(const dsp::Patch& patch, std::size_t index);

// The rule for one slot; `referenced` says whether another slot's expression reads it.
SlotUse GetSlotUse(const dsp::Patch& patch, const dsp::ModRoute& route, bool referenced);

// Whether RollMatrix would change anything (the matrix is not locked and some slot can take a
// roll).
bool CanRollMatrix(const dsp::Patch& patch);

// Rolls the matrix in place; the same patch and seed always give the same routes. A locked
// matrix, or one without a slot to roll, stays as it is.
void RollMatrix(dsp::Patch& patch, std::uint64_t seed);

}  // namespace vantorel::desktop::modulation_dice
