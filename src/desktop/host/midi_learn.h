#pragma once

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// A MIDI learn binding is one of the patch's modulation routes with a controller as its source,
// so it is saved with the sound and edited, bypassed and evaluated like any other route.
namespace vantorel::desktop::midi_learn {

// Controllers above this are channel mode messages (all sound off, reset, local, ...), never a
// knob or fader a musician could bind.
inline constexpr int kLastLearnableController = 119;

// Binds `controller` to `control` in `patch`: moves the control's existing controller route to
// the new number, or fills the first free, unlocked route with a fresh binding that sets the
// control's position directly. True when the binding is in the patch afterwards; false, with the
// patch untouched, for a control that cannot be learned, a controller outside 0..119, or when
// every route is in use.
bool Assign(dsp::Patch& patch, dsp::ControlId control, int controller);

}  // namespace vantorel::desktop::midi_learn
