#pragma once

#include <cstdint>
#include <span>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// Dice and locks over an arbitrary list of controls: one box of the control board, one group of the
// source workbench, a panel strip in controls mode, or the controls a random panel owns. Free
// functions on the message thread; each returns a result and never edits the caller's patch. The
// caller draws the seed and publishes the returned patch as one undoable edit.
namespace vantorel::desktop::component_random {

// At least one control of the list has a range the dice could move.
bool Meaningful(std::span<const dsp::ControlId> controls);

// The dice may change this control now: ranged, not locked by any lock, free of the host tempo,
// and for a macro position, the macro exists and none of its targets is locked.
bool Eligible(const dsp::Patch& patch, dsp::ControlId id);

// Some control of the list is ranged and every ranged one is locked.
bool AllLocked(const dsp::Patch& patch, std::span<const dsp::ControlId> controls);

// Locks the list's ranged controls as a whole, or clears their own lock bytes when all are locked
// (a control that a panel, section, macro or whole-sound lock holds stays locked).
dsp::Patch ToggleLock(const dsp::Patch& patch, std::span<const dsp::ControlId> controls);

// Re-rolls the list's eligible controls; where anything can move, at least one control changes.
// The result is not sanitised.
dsp::Patch Randomize(const dsp::Patch& patch, std::span<const dsp::ControlId> controls,
                     std::uint64_t seed);

namespace detail {

// The control takes its new value from a whole-patch exploration rather than a local step.
bool Explored(dsp::ControlId id);

// A small reproducible step around the control's current position, reflected at the range's
// ends; an integer control that would not move steps one unit.
float LocalVariation(const dsp::Patch& patch, dsp::ControlId id, std::uint64_t seed);

}  // namespace detail

}  // namespace vantorel::desktop::component_random
