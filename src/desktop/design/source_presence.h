#pragma once

#include <array>
#include <cstddef>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The per-source control tables and the source-presence rule that the design views and the weave
// model share. Plain functions over a patch copy, message thread.
namespace vantorel::desktop::performance {

// Per source index 0..4 (entry 3, the retired source, names no control): the amp envelope's
// attack (decay, sustain and release follow in order).
inline constexpr std::array<dsp::ControlId, dsp::kSourceCount> kAmpStarts = {
    static_cast<dsp::ControlId>(85), static_cast<dsp::ControlId>(96),
    static_cast<dsp::ControlId>(107), dsp::kNoControl, static_cast<dsp::ControlId>(208)};

// Per source index: the filter cutoff (the resonance follows; the filter envelope's attack,
// decay, sustain and release start two ids later).
inline constexpr std::array<dsp::ControlId, dsp::kSourceCount> kFilterStarts = {
    static_cast<dsp::ControlId>(89), static_cast<dsp::ControlId>(100),
    static_cast<dsp::ControlId>(111), dsp::kNoControl, static_cast<dsp::ControlId>(212)};

// Some enabled typed engine route takes the audio of this source as its signal; false for the
// retired source 3 and for indices above 4.
bool Routed(const dsp::Patch& patch, std::size_t source);

}  // namespace vantorel::desktop::performance

namespace vantorel::desktop::woven {

// The hybrid weight control of a source: 69, 70, 71 for sources 0..2 and 204 for the wavetable
// source; none for the retired source.
dsp::ControlId WeightControl(std::size_t source);

// The source sounds in the patch: weighted above 0.00001 in a hybrid patch, the architecture
// itself otherwise, or taken by an active engine route. Source 3 never does.
bool Present(const dsp::Patch& patch, std::size_t source);

}  // namespace vantorel::desktop::woven
