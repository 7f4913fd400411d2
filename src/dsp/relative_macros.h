#pragma once

#include <span>
#include <string_view>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// How the editors show a target's mode and direction.
inline constexpr std::string_view kRelativeScaleLabel = "SCALE / OCT";
inline constexpr std::string_view kRelativeOffsetLabel = "OFFSET / %";
inline constexpr std::string_view kRelativeUpLabel = "UP / +";
inline constexpr std::string_view kRelativeDownLabel = "DOWN / -";

// Depth of a new scale target (octaves at full turn) and of a new offset target (share of range).
inline constexpr float kRelativeScaleDepth = 3.0f;
inline constexpr float kRelativeOffsetDepth = 0.5f;
inline constexpr float kRelativeDepthLimit = 8.0f;

// The slot that aims at nothing.
inline constexpr RelativeTarget kEmptyRelativeTarget = {kNoControl, RelativeMode::offset, 0.5f};

inline bool IsMacroControl(ControlId id) {
  return id >= kControlMacro1 && id <= kControlMacro8;
}

std::string_view RelativeModeLabel(RelativeMode mode);
// The direction of a target is the sign of its depth.
std::string_view RelativeDirectionLabel(float depth);

// Whether a macro may move the control: it has a descriptor and is not a macro itself.
bool CanMapRelative(ControlId id);

RelativeTarget DefaultRelativeTarget(ControlId id);

// Adds the control to the first empty slot (true when it is already there); false when it cannot
// be mapped or all 32 slots are in use.
bool AddRelativeTarget(RelativeMacro& macro, ControlId id);

// Takes the first macro that is not present and maps the controls to it; its index, or -1 (the
// patch then keeps its macros, except that a failed add leaves the taken macro empty).
int CreateRelativeMacro(Patch& patch, std::span<const ControlId> ids, std::string_view name);

void SanitizeRelativeMacros(Patch& patch);

// The control's value as moved by all macros, one after another in macro order.
float RelativeValue(const Patch& patch, ControlId id, float base);

// Writes the macro-moved value of every target into the patch: for a working copy only, since
// applying it twice moves the targets twice.
void ApplyRelativeMacros(Patch& patch);

}  // namespace vantorel::dsp
