#pragma once

#include "desktop/browser/model_recipe.h"

// Three layout-only recipes that put the subtractive layer's controls of the playing sound onto
// classic front-panel groupings. They name no real patch and load nothing.
namespace vantorel::desktop::heritage {

inline constexpr const char* kLayoutOnlyPatch = "layout-only.vantorel";
inline constexpr int kHeritageLayoutCount = 3;

// 0 the slider panel, 1 the dual-oscillator panel, any other index the signal-flow panel.
modelling::Recipe Recipe(int index);

}  // namespace vantorel::desktop::heritage
