#pragma once

#include "dsp/control_catalogue.h"

// The filter controls that many editor tests edit, named once so that test files compiled
// together agree on them.
namespace vantorel::test {

inline constexpr dsp::ControlId kCutoff{9};
inline constexpr dsp::ControlId kResonance{10};

}  // namespace vantorel::test
