#pragma once

#include "dsp/patch.h"
#include "learn/patch_randomiser.h"

namespace vantorel::learn {

// One signed draw s moves x by w·s, kept within lo..hi.
float LinearStep(Random& random, float x, float width, float lo, float hi);
// One signed draw s moves x by w·s of the log range lo..hi (lo > 0), kept within it.
float LogStep(Random& random, float x, float width, float lo, float hi);

// The variations of Explore, one engine at a time, each with width r.
void MutateEnvelope(Random& random, dsp::EnvelopeParams& envelope, float r);
void MutateSubtractive(Random& random, dsp::Patch& patch, float r);
void MutateFm(Random& random, dsp::Patch& patch, float r);
void MutateAdditive(Random& random, dsp::Patch& patch, float r);

}  // namespace vantorel::learn
