#pragma once

#include <cstddef>

#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/patch.h"

// The per-source control tables the source workbench builds from. They
// complete the perform workspace's per-source helpers; entry 3 (no engine) holds no control.
namespace vantorel::desktop::performance {

inline constexpr SourceControls kReverbSends = {dsp::ControlId{133}, dsp::ControlId{134},
                                                dsp::ControlId{135}, dsp::kNoControl,
                                                dsp::ControlId{220}};
inline constexpr SourceControls kDelaySends = {dsp::ControlId{129}, dsp::ControlId{130},
                                               dsp::ControlId{131}, dsp::kNoControl,
                                               dsp::ControlId{219}};
// The vibrato rate; its depth is the next id.
inline constexpr SourceControls kVibratoRates = {dsp::ControlId{186}, dsp::ControlId{188},
                                                 dsp::ControlId{190}, dsp::kNoControl,
                                                 dsp::ControlId{221}};
inline constexpr SourceControls kDrives = {dsp::ControlId{77}, dsp::ControlId{78},
                                           dsp::ControlId{79}, dsp::kNoControl,
                                           dsp::ControlId{206}};
inline constexpr SourceControls kTones = {dsp::ControlId{81}, dsp::ControlId{82},
                                          dsp::ControlId{83}, dsp::kNoControl, dsp::ControlId{207}};
// The source levels the mixer's faders edit.
inline constexpr SourceControls kLevels = {dsp::ControlId{73}, dsp::ControlId{74},
                                           dsp::ControlId{75}, dsp::kNoControl,
                                           dsp::ControlId{205}};
inline constexpr SourceControls kLayerWeights = {dsp::ControlId{69}, dsp::ControlId{70},
                                                 dsp::ControlId{71}, dsp::kNoControl,
                                                 dsp::ControlId{204}};

}  // namespace vantorel::desktop::performance
