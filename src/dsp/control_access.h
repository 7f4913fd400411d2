#pragma once

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// The control's value as a float: counts and the wavetable table as whole numbers, switches as
// 0 or 1, the wavetable filter type as 0 (off) to 5. A retired or unknown id reads 0.
float ReadControl(const Patch& patch, ControlId id);

// Stores the value into the control's field without clamping to the catalogue range and without
// sanitising; a retired or unknown id changes nothing. A non-finite value never reaches a float
// field: such a write leaves the control unchanged.
void WriteControlUnchecked(Patch& patch, ControlId id, float value);

// The value's position 0..1 in the control's range, logarithmic for log scales.
float ControlToNormalized(ControlId id, float value);

// The control's value at position 0..1; integer controls land on whole numbers.
float ControlFromNormalized(ControlId id, float position);

}  // namespace vantorel::dsp
