/*
 * Derives a DICE and LOCK strip's state from a patch and a scope, and returns the patch after a
 * LOCK or DICE click; the three functions are bundled in kPanelActionsRules. Each one switches on
 * the scope mode: a rhythm module, a list of controls, or a random panel. Module scopes read the
 * motion lock and the module's own flag. Control scopes defer to component_random. Panel scopes
 * read the panel's lock byte and the inherited lock, then hand the roll to panel_random.
 */
#include "desktop/design/panel_actions_rules.h"

#include <algorithm>

#include "desktop/design/component_random.h"
#include "desktop/design/panel_random.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {

namespace {

namespace text = panel_actions_text;
using Mode = PanelActionsScope::Mode;

// An index outside the rhythm bank, negative ones included, has no module to read or lock;
// RandomizeArp adds a new module for it instead.
bool ModuleInRange(int module) {
  return module >= 0 && module < static_cast<int>(dsp::kRhythmModuleCount);
}

// Only panels numbered below kRandomPanelLockCount own an entry in patch.lock.panel; the rest can
// be locked only from above.
bool HasOwnLockByte(dsp::RandomPanel panel) {
  return static_cast<std::size_t>(panel) < dsp::kRandomPanelLockCount;
}

// A control with no descriptor or an empty range (minimum not below maximum) has no value to roll,
// so ControlsProtected skips it.
bool Ranged(dsp::ControlId id) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  return descriptor != nullptr && descriptor->minimum < descriptor->maximum;
}

// Every ranged control of the list is locked, and none by its own byte: only a lock above the
// list holds them, which the list's LOCK cannot lift. A list without ranged controls counts.
bool ControlsProtected(const dsp::Patch& patch, const std::vector<dsp::ControlId>& controls) {
  for (const dsp::ControlId id : controls) {
    if (!Ranged(id)) continue;
    if (!dsp::IsRandomLocked(patch, id) || patch.lock.control[id]) return false;
  }
  return true;
}

}  // namespace

PanelActionsState PanelActionsStateFor(const dsp::Patch& patch, const PanelActionsScope& scope) {
  PanelActionsState state;
  switch (scope.mode) {
    case Mode::Module: {
      const bool in_range = ModuleInRange(scope.module);
      const dsp::RhythmModule* module =
          in_range ? &patch.rhythm.modules[static_cast<std::size_t>(scope.module)] : nullptr;
      // The motion lock covers every module, and LOCK is disabled under it because flipping the
      // module's own flag could not free the module.
      state.from_above = patch.lock.motion;
      state.locked = state.from_above || (module != nullptr && module->random_locked);
      // LOCK needs a present module. DICE stays on for an empty or out-of-range slot because
      // rolling there adds a new module.
      state.lock_enabled = !state.from_above && module != nullptr && module->present;
      state.dice_enabled = !state.locked;
      break;
    }
    case Mode::Controls: {
      state.locked = component_random::AllLocked(patch, scope.controls);
      state.from_above = ControlsProtected(patch, scope.controls);
      state.lock_enabled = !state.from_above;
      // DICE also needs the list to be worth rolling and at least one control that
      // component_random would still change.
      state.dice_enabled =
          !state.locked && component_random::Meaningful(scope.controls) &&
          std::any_of(scope.controls.begin(), scope.controls.end(), [&patch](dsp::ControlId id) {
            return component_random::Eligible(patch, id);
          });
      break;
    }
    case Mode::Panel: {
      const bool own =
          HasOwnLockByte(scope.panel) && patch.lock.panel[static_cast<std::size_t>(scope.panel)];
      state.from_above = dsp::PanelInheritedLock(patch, scope.panel);
      state.locked = own || state.from_above;
      // A panel without a lock byte of its own has nothing for LOCK to switch.
      state.lock_enabled = !state.from_above && HasOwnLockByte(scope.panel);
      state.dice_enabled = !state.locked && panel_random::CanRandomize(patch, scope.panel);
      break;
    }
  }
  // Captions and tooltips are chosen after the switch, so all three modes share one rule; the
  // matrix panel gets its own dice tooltip only while it is unlocked.
  state.lock_caption = state.locked ? text::kLocked : text::kLock;
  if (state.locked)
    state.dice_tooltip = text::kDiceLockedTip;
  else if (scope.mode == Mode::Panel && scope.panel == dsp::RandomPanel::Modulation)
    state.dice_tooltip = text::kDiceMatrixTip;
  else
    state.dice_tooltip = text::kDiceTip;
  state.lock_tooltip = state.from_above ? text::kLockProtectedTip : text::kLockTip;
  return state;
}

dsp::Patch ToggleScopeLock(const dsp::Patch& patch, const PanelActionsScope& scope) {
  dsp::Patch result = patch;
  switch (scope.mode) {
    case Mode::Module:
      // An out-of-range module index leaves the copy unchanged.
      if (ModuleInRange(scope.module)) {
        bool& locked = result.rhythm.modules[static_cast<std::size_t>(scope.module)].random_locked;
        locked = !locked;
      }
      return result;
    case Mode::Controls:
      return component_random::ToggleLock(patch, scope.controls);
    case Mode::Panel:
      // An inherited lock, or a panel without its own lock byte, leaves the copy as it was; this
      // matches lock_enabled in PanelActionsStateFor.
      if (HasOwnLockByte(scope.panel) && !dsp::PanelInheritedLock(patch, scope.panel)) {
        bool& locked = result.lock.panel[static_cast<std::size_t>(scope.panel)];
        locked = !locked;
      }
      return result;
  }
  return result;
}

dsp::Patch RollScope(const dsp::Patch& patch, const PanelActionsScope& scope, std::uint64_t seed) {
  switch (scope.mode) {
    case Mode::Module:
      return panel_random::RandomizeArp(patch, scope.module, seed);
    case Mode::Controls:
      return component_random::Randomize(patch, scope.controls, seed);
    case Mode::Panel:
      return panel_random::Randomize(patch, scope.panel, seed);
  }
  // Reached only for a mode value outside the enum, and the patch is returned unchanged.
  return patch;
}

}  // namespace vantorel::desktop
