// Patch rules of the main window's modulation menu, relative macro commands and typed engine
// route commands.
#include "desktop/window/main_component_modulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop::modulation {

namespace {

// Indexed by the numeric value of dsp::ModSourceKind, so the order must match that enum.
constexpr std::array<const char*, 10> kSourceWords = {"ENV",     "LFO 1",     "LFO 2",  "VELOCITY",
                                                      "KEY",     "PRESSURE",  "TIMBRE", "RANDOM",
                                                      "MIDI CC", "EXPRESSION"};

// Position 0 is the first release stage; positions 1 to 4 are looked up through
// dsp::kActiveSourceIndices in ReleaseStageOn.
constexpr std::array<dsp::ControlId, 5> kReleaseControls = {dsp::ControlId{17}, dsp::ControlId{88},
                                                            dsp::ControlId{99}, dsp::ControlId{110},
                                                            dsp::ControlId{211}};

// Depth items 1 to 4 index this array at action - 1; the fourth item inverts the route at half
// depth.
constexpr std::array<float, 4> kDepthChoices = {0.25f, 0.5f, 1.0f, -0.5f};
// Offset items 5 to 8 index this array at action - 5, as a fraction of the range.
constexpr std::array<float, 4> kOffsetChoices = {0.1f, 0.25f, 0.5f, 1.0f};
constexpr const char* kBypassedTitle = " (bypassed) / ";
constexpr const char* kLockBadge = "  LOCK";
constexpr const char* kExpressionBadge = "  FXN";
constexpr const char* kMidiBadge = "  MIDI";
constexpr const char* kModulatedBadge = "  *";
constexpr const char* kRouteCaptionJoin = " > ";
constexpr const char* kAdapterJoin = " / ";

// A slot that is not assigned never counts, even if its destination field still holds the control.
bool AimsAt(const dsp::ModRoute& route, dsp::ControlId control) {
  return route.Assigned() && route.destination == control;
}

juce::String Upper(std::string_view text) {
  return juce::String(text.data(), text.size()).toUpperCase();
}

}  // namespace

// ---- modulation routes ---------------------------------------------------------------------

juce::String SourceWord(dsp::ModSourceKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kSourceWords.size() ? juce::String(kSourceWords[index]) : juce::String();
}

bool IsRouteSlotFree(const dsp::ModRoute& route) {
  // A locked empty slot is reserved, so AddRoute never writes into it.
  return !route.Assigned() && !route.random_locked;
}

int FindRoute(const dsp::Patch& patch, dsp::ControlId control, dsp::ModSourceKind kind) {
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s) {
    const dsp::ModRoute& route = patch.mod.route[s];
    if (AimsAt(route, control) && route.source == kind) return static_cast<int>(s);
  }
  return -1;
}

int FirstFreeRoute(const dsp::Patch& patch) {
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    if (IsRouteSlotFree(patch.mod.route[s])) return static_cast<int>(s);
  return -1;
}

RouteAdd AddRoute(dsp::Patch& patch, dsp::ControlId control, dsp::ModSourceKind kind) {
  // An enabled match falls through and is rewritten with default depth and mode; a disabled match
  // is only re-enabled and keeps its depth.
  int slot = FindRoute(patch, control, kind);
  if (slot >= 0) {
    dsp::ModRoute& route = patch.mod.route[static_cast<std::size_t>(slot)];
    if (!route.enabled) {
      route.enabled = true;
      route.bypassed = false;
      return {RouteOutcome::Reenabled, slot};
    }
  } else {
    slot = FirstFreeRoute(patch);
    if (slot < 0) return {RouteOutcome::Full, -1};
  }
  // Curve, controller, slew, expression, smoothing and the lock and bypass flags stay as found.
  dsp::ModRoute& route = patch.mod.route[static_cast<std::size_t>(slot)];
  route.enabled = true;
  route.destination = control;
  route.source = kind;
  route.mode = dsp::ModMode::Add;
  // An envelope gets 0.45 and every other source 0.25.
  route.depth = kind == dsp::ModSourceKind::Envelope ? kEnvelopeRouteDepth : kRouteDepth;
  route.bias = 0.0f;
  return {RouteOutcome::Written, slot};
}

std::vector<std::size_t> AssignmentSlots(const dsp::Patch& patch, dsp::ControlId control) {
  std::vector<std::size_t> slots;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    if (AimsAt(patch.mod.route[s], control)) slots.push_back(s);
  return slots;
}

juce::String AssignmentTitle(const dsp::ModRoute& route) {
  return SourceWord(route.source) + (route.enabled ? juce::String(" / ") : kBypassedTitle) +
         juce::String(route.depth, 2);
}

bool DepthTicked(const dsp::ModRoute& route, int action) {
  if (action < 1 || action > 4) return false;
  // The tolerance absorbs float error: depth 0.5 ticks item 2, and depth -0.5 ticks item 4.
  return std::abs(route.depth - kDepthChoices[static_cast<std::size_t>(action - 1)]) < 0.001f;
}

bool ApplyAssignmentAction(dsp::Patch& patch, dsp::ControlId control, std::size_t slot,
                           int action) {
  // The slot is checked again because the menu may have been built before the patch changed;
  // action 6 reaches the final return false, since viewing the expression is handled elsewhere.
  if (slot >= dsp::kModRouteCount || !AimsAt(patch.mod.route[slot], control)) return false;
  dsp::ModRoute& route = patch.mod.route[slot];
  if (action >= 1 && action <= 4) {
    route.depth = kDepthChoices[static_cast<std::size_t>(action - 1)];
    return true;
  }
  if (action == kAssignmentActionRemove) {
    route = dsp::ModRoute{};
    return true;
  }
  if (action == kAssignmentActionBypass) {
    // Enabled and bypassed are flipped together, so after this call they always hold opposite
    // values.
    const bool wasEnabled = route.enabled;
    route.enabled = !wasEnabled;
    route.bypassed = wasEnabled;
    return true;
  }
  return false;
}

void ClearRoutesTo(dsp::Patch& patch, dsp::ControlId control) {
  for (dsp::ModRoute& route : patch.mod.route)
    if (route.destination == control) route = dsp::ModRoute{};
}

bool SetSmoothingDivision(dsp::Patch& patch, std::size_t slot, int division) {
  // The range check comes before the narrowing cast to std::uint8_t, so no out-of-range value is
  // stored.
  if (slot >= dsp::kModRouteCount || division < 0 ||
      division >= static_cast<int>(dsp::kTempoDivisionCount))
    return false;
  patch.mod.route[slot].slew_division = static_cast<std::uint8_t>(division);
  return true;
}

int ReleasePosition(dsp::ControlId control) {
  // For example, control 99 gives position 2, and a control outside the list gives -1.
  const auto* at = std::find(kReleaseControls.begin(), kReleaseControls.end(), control);
  return at == kReleaseControls.end() ? -1 : static_cast<int>(at - kReleaseControls.begin());
}

bool ReleaseStageOn(const dsp::Patch& patch, int position) {
  if (position < 0 || position >= static_cast<int>(kReleaseControls.size())) return false;
  const auto stages = dsp::ReleaseStagesFor(patch);
  // Position 0 reads byte 0; position 2 reads byte 1 + kActiveSourceIndices[1].
  const std::size_t byte =
      position == 0 ? 0 : 1 + dsp::kActiveSourceIndices[static_cast<std::size_t>(position - 1)];
  return stages[byte];
}

bool AddRhythmTarget(dsp::Patch& patch, std::size_t module, dsp::ControlId control) {
  if (module >= dsp::kRhythmModuleCount) return false;
  // Enabled outputs are skipped, so the control takes the first disabled one; a level control
  // multiplies at depth 1.0, any other control adds 0.5.
  for (dsp::RhythmRoute& output : patch.rhythm.modules[module].route) {
    if (output.enabled) continue;
    const bool level = dsp::IsLevelControl(control);
    output.enabled = true;
    output.destination = control;
    output.mode = level ? dsp::RhythmRouteMode::Multiply : dsp::RhythmRouteMode::Add;
    output.depth = level ? 1.0f : 0.5f;
    return true;
  }
  return false;
}

int MapToMacro(dsp::Patch& patch, dsp::ControlId control, int choice, std::string_view name) {
  // A negative choice creates a macro holding this single control and returns whatever
  // CreateRelativeMacro returns.
  if (choice < 0) {
    const std::array<dsp::ControlId, 1> controls = {control};
    return dsp::CreateRelativeMacro(patch, controls, name);
  }
  if (choice >= static_cast<int>(dsp::kMacroCount)) return -1;
  return dsp::AddRelativeTarget(patch.macro[static_cast<std::size_t>(choice)], control) ? choice
                                                                                        : -1;
}

float MenuTempo(bool hosted, bool hostTempoSync, double hostTempo, const dsp::Patch& patch) {
  // Host tempo is used only when hosted, synced and positive; a host tempo of 0 falls back to the
  // patch BPM.
  if (hosted && hostTempoSync && hostTempo > 0.0) return static_cast<float>(hostTempo);
  return patch.performance.bpm;
}

juce::String BadgedCaption(const dsp::Patch& patch, dsp::ControlId control,
                           const juce::String& name) {
  juce::String caption = name;
  if (dsp::IsRandomLocked(patch, control)) caption << kLockBadge;
  // Only the switch and the target count here, not whether the slot differs from the default.
  bool expression = false;
  bool midi = false;
  bool any = false;
  for (const dsp::ModRoute& route : patch.mod.route) {
    // Bypassed or disabled routes do not mark the caption, and rhythm modules that are not present
    // are skipped.
    if (!route.enabled || route.destination != control) continue;
    any = true;
    expression = expression || route.source == dsp::ModSourceKind::Expression;
    midi = midi || route.source == dsp::ModSourceKind::MidiCc;
  }
  for (const dsp::EngineRoute& route : patch.route.engine)
    any = any || (route.enabled && route.target == dsp::EngineRouteTarget::Control &&
                  route.control == control);
  for (const dsp::RhythmModule& module : patch.rhythm.modules) {
    if (!module.present) continue;
    for (const dsp::RhythmRoute& output : module.route)
      any = any || (output.enabled && output.destination == control);
  }
  // Only one modulation badge is added, in the order expression, then MIDI, then generic.
  if (expression)
    caption << kExpressionBadge;
  else if (midi)
    caption << kMidiBadge;
  else if (any)
    caption << kModulatedBadge;
  return caption;
}

// ---- relative macros -----------------------------------------------------------------------

void ResetMacroPosition(dsp::Patch& patch, std::size_t macro) {
  if (macro < dsp::kMacroCount) patch.macro[macro].amount = 0.0f;
}

void ClearMacro(dsp::Patch& patch, std::size_t macro) {
  // The name buffer is zeroed in full and every target becomes kEmptyRelativeTarget, so no earlier
  // target survives.
  if (macro >= dsp::kMacroCount) return;
  dsp::RelativeMacro& m = patch.macro[macro];
  m.present = false;
  std::memset(m.name, 0, sizeof m.name);
  m.amount = 0.0f;
  m.target.fill(dsp::kEmptyRelativeTarget);
}

bool MacroActionTicked(const dsp::RelativeTarget& target, int action) {
  // The sign is ignored, so an inverted target still ticks its size item; scale depths are whole
  // numbers set exactly, so they are compared with ==, while offsets use a tolerance.
  const float magnitude = std::abs(target.depth);
  if (action >= 1 && action <= 4)
    return target.mode == dsp::RelativeMode::scale && magnitude == static_cast<float>(action);
  if (action >= 5 && action <= 8)
    return target.mode == dsp::RelativeMode::offset &&
           std::abs(magnitude - kOffsetChoices[static_cast<std::size_t>(action - 5)]) < 1e-6f;
  if (action == kMacroActionInvert) return target.depth < 0.0f;
  return false;
}

bool ApplyMacroTargetAction(dsp::Patch& patch, std::size_t macro, std::size_t target, int action) {
  if (macro >= dsp::kMacroCount || target >= dsp::kMacroTargetCount) return false;
  dsp::RelativeTarget& t = patch.macro[macro].target[target];
  // The current sign is kept: depth -2 with action 3 becomes -3, and with action 6 becomes -0.25.
  const float sign = t.depth < 0.0f ? -1.0f : 1.0f;
  if (action >= 1 && action <= 4) {
    t.mode = dsp::RelativeMode::scale;
    t.depth = sign * static_cast<float>(action);
    return true;
  }
  if (action >= 5 && action <= 8) {
    t.mode = dsp::RelativeMode::offset;
    t.depth = sign * kOffsetChoices[static_cast<std::size_t>(action - 5)];
    return true;
  }
  if (action == kMacroActionInvert) {
    t.depth = -t.depth;
    return true;
  }
  if (action == kMacroActionRemove) {
    t = dsp::kEmptyRelativeTarget;
    return true;
  }
  return false;
}

bool AddMacroTarget(dsp::Patch& patch, std::size_t macro, dsp::ControlId control) {
  // The macro is switched on only after the target was added, so a refused add leaves present
  // unchanged.
  if (macro >= dsp::kMacroCount || !dsp::AddRelativeTarget(patch.macro[macro], control))
    return false;
  patch.macro[macro].present = true;
  return true;
}

void StoreEditedMacro(dsp::Patch& patch, std::size_t macro, const dsp::RelativeMacro& edited) {
  if (macro >= dsp::kMacroCount) return;
  // The position is read before the copy and written back after it, so the editor's stale amount
  // is discarded.
  const float position = patch.macro[macro].amount;
  patch.macro[macro] = edited;
  patch.macro[macro].amount = position;
}

bool MacroSelectionSizeAccepted(std::size_t count) {
  return count >= 2 && count <= dsp::kMacroTargetCount;
}

// ---- typed engine routes -------------------------------------------------------------------

dsp::EngineRoute EngineControlRoute(dsp::ControlId control, dsp::EngineSignalSource source) {
  // Routes start at amount 0.35 with the Auto adapter, zero bias and slew 0.018.
  dsp::EngineRoute route;
  route.enabled = true;
  route.source = source;
  route.target = dsp::EngineRouteTarget::Control;
  route.control = control;
  route.adapter = dsp::EngineRouteAdapter::Auto;
  route.amount = 0.35f;
  route.bias = 0.0f;
  route.slew = 0.018f;
  route.slew_division = 0;
  return route;
}

juce::String TypedRouteCaption(const dsp::EngineRoute& route, const dsp::TypedRoutePlan& plan) {
  juce::String caption =
      Upper(dsp::ToString(route.source)) + kRouteCaptionJoin + Upper(dsp::ToString(route.target));
  // The adapter name is added only when the plan is not direct.
  if (!plan.plan.direct) caption << kAdapterJoin << Upper(dsp::ToString(plan.adapter));
  return caption;
}

TypedRouteChange AddTypedRoute(dsp::Patch& patch, dsp::EngineRoute route) {
  // Planning comes first: an incompatible cable is refused even when the bay is full.
  const dsp::TypedRoutePlan plan = dsp::PlanTypedRoute(route, AdapterRegistry{});
  if (!plan.ok) return {false, -1, {kRouteRejectedStatus, kRouteRejectedTicks}};
  // The first disabled slot is taken, and the route is forced on even if the caller passed it
  // switched off.
  for (std::size_t s = 0; s < dsp::kEngineRouteCount; ++s) {
    if (patch.route.engine[s].enabled) continue;
    route.enabled = true;
    patch.route.engine[s] = route;
    return {true, static_cast<int>(s), {TypedRouteCaption(route, plan), kRouteAddedTicks}};
  }
  return {false, -1, {kPatchBayFullStatus, kPatchBayFullTicks}};
}

TypedRouteChange UpdateTypedRoute(dsp::Patch& patch, std::size_t slot, dsp::EngineRoute route) {
  // A default TypedRouteChange means stored false, slot -1 and empty status text, so nothing is
  // reported.
  if (slot >= dsp::kEngineRouteCount || !patch.route.engine[slot].enabled) return {};
  if (!dsp::PlanTypedRoute(route, AdapterRegistry{}).ok)
    return {false, static_cast<int>(slot), {kRouteRejectedStatus, kRouteRejectedTicks}};
  route.enabled = true;
  patch.route.engine[slot] = route;
  return {true, static_cast<int>(slot), {kCableUpdatedStatus, kCableUpdatedTicks}};
}

TypedRouteChange RemoveTypedRoute(dsp::Patch& patch, std::size_t slot) {
  if (slot >= dsp::kEngineRouteCount) return {};
  // No check is made that the slot was in use, so removing a free slot still reports a removed
  // cable.
  patch.route.engine[slot].enabled = false;
  return {true, static_cast<int>(slot), {kCableRemovedStatus, kCableRemovedTicks}};
}

TypedRouteChange ClearTypedRoutes(dsp::Patch& patch) {
  // Every slot is switched off, and the result always reports a change.
  for (dsp::EngineRoute& route : patch.route.engine) route.enabled = false;
  return {true, -1, {kPatchBayClearedStatus, kPatchBayClearedTicks}};
}

}  // namespace vantorel::desktop::modulation
