#pragma once

#include "dsp/patch.h"

namespace vantorel::dsp {

// The sound at position t between a (0) and b (1): continuous values part-way, discrete choices
// from the nearer endpoint, sanitised. t outside 0..1 (or not finite) gives an exact copy of an
// endpoint.
Patch MorphPatches(const Patch& a, const Patch& b, float t);

}  // namespace vantorel::dsp
