#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The design workspace's control picker for a new expression route, as data: one group per
// sound component, in the order the pop-up menu shows them.
namespace vantorel::desktop::pickers {

inline constexpr const char* kExpressionPickerHeader = "EXPRESSION / CHOOSE A CONTROL";
inline constexpr const char* kEditExistingSuffix = " / EDIT EXISTING";

struct PickerItem {
  int id = 0;  // the control id + 1, so that 0 stays the dismissed menu's result
  juce::String text;
};

struct PickerGroup {
  juce::String category;
  std::vector<PickerItem> items;  // ascending control id
};

// Every learnable control of `patch`, grouped by sound component in ascending order of the
// component's caption; a control with an expression route already carries " / EDIT EXISTING".
std::vector<PickerGroup> ExpressionPickerGroups(const dsp::Patch& patch);

// The control a picker result stands for, or kNoControl for a dismissed menu or a result
// outside the offered ids.
dsp::ControlId ExpressionPickerControl(int result);

}  // namespace vantorel::desktop::pickers
