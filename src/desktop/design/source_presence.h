#pragma once

#include <array>
#include <cstddef>

#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The source-presence rule that the design views and the weave model share, over the per-source
// tables of the layer helpers. Plain functions over a patch copy, message thread.
namespace vantorel::desktop::woven {

// The hybrid weight control of a source: 69, 70, 71 for sources 0..2 and 204 for the wavetable
// source; none for the retired source.
dsp::ControlId WeightControl(std::size_t source);

// The source sounds in the patch: weighted above 0.00001 in a hybrid patch, the architecture
// itself otherwise, or taken by an active engine route. Source 3 never does.
bool Present(const dsp::Patch& patch, std::size_t source);

}  // namespace vantorel::desktop::woven
