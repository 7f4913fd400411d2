#pragma once

#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::io {

// Brings a patch read from a text of `version` up to the current meaning and sanitises it. Runs
// once per patch of a parsed document, after every line has been applied; never fails. Any
// version above the current one is treated as current.
void MigratePatch(std::uint32_t version, dsp::Patch& patch);

}  // namespace vantorel::io
