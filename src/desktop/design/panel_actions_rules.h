#pragma once

#include <cstdint>

#include "desktop/foundation/panel_actions.h"
#include "dsp/patch.h"

// The randomiser's rules for a DICE and LOCK strip: which scope is locked and by whom, whether
// its dice may roll, and the patch after each click. Pure functions of patch and scope (and the
// seed); every strip is built with kPanelActionsRules. Message thread only.
namespace vantorel::desktop {

PanelActionsState PanelActionsStateFor(const dsp::Patch& patch, const PanelActionsScope& scope);

// The patch after a LOCK click on the scope (an unchanged copy where the scope has no lock of
// its own to flip).
dsp::Patch ToggleScopeLock(const dsp::Patch& patch, const PanelActionsScope& scope);

// The patch after a DICE click on the scope with the given seed.
dsp::Patch RollScope(const dsp::Patch& patch, const PanelActionsScope& scope, std::uint64_t seed);

inline constexpr PanelActionsRules kPanelActionsRules{&PanelActionsStateFor, &ToggleScopeLock,
                                                      &RollScope};

}  // namespace vantorel::desktop
