#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The DICE and LOCK strip in the header of every randomisable panel. The owner binds it to its
// patch copy and one scope (a random panel, a list of controls or one rhythm module); DICE rolls
// the scope with a fresh seed, LOCK toggles the scope's random lock, and either hands the whole
// new patch to `onChange`. The strip never refreshes itself after a click: the owner publishes
// the patch and binds again. What the buttons show and what a click does are the randomiser's
// rules, handed in at construction (desktop/design/panel_actions_rules.h), so the strip itself
// knows no panel's dice. Message thread only.
namespace vantorel::desktop {

namespace panel_actions_text {
inline constexpr const char* kDice = "DICE";
inline constexpr const char* kLock = "LOCK";
inline constexpr const char* kLocked = "LOCKED";
inline constexpr const char* kDiceLockedTip = "Unlock this panel to randomize it.";
inline constexpr const char* kDiceMatrixTip =
    "Reroll unlocked connections and add one or two new ones when space permits. Expressions, "
    "referenced sends and MIDI assignments are preserved.";
inline constexpr const char* kDiceTip =
    "Randomize only this panel. Locked controls and tempo remain unchanged.";
inline constexpr const char* kLockProtectedTip =
    "Protected by its parent panel. Unlock the parent first.";
inline constexpr const char* kLockTip =
    "Protect this entire panel from Randomize and Mutate, even when closed.";
inline constexpr const char* kActionsSuffix = "-actions";
inline constexpr const char* kDiceSuffix = "-dice";
inline constexpr const char* kLockSuffix = "-lock";
}  // namespace panel_actions_text

// The scope a strip is bound to.
struct PanelActionsScope {
  enum class Mode : std::uint8_t { Panel, Controls, Module };
  Mode mode = Mode::Panel;
  dsp::RandomPanel panel = dsp::RandomPanel::None;
  std::vector<dsp::ControlId> controls;
  int module = -1;
};

// What the two buttons show for a scope of a patch.
struct PanelActionsState {
  bool locked = false;      // the scope is protected now
  bool from_above = false;  // locked from above: the strip's own LOCK cannot change it
  bool lock_enabled = false;
  bool dice_enabled = false;
  const char* lock_caption = panel_actions_text::kLock;
  const char* dice_tooltip = panel_actions_text::kDiceTip;
  const char* lock_tooltip = panel_actions_text::kLockTip;
};

// The rules behind a strip: what its buttons show for a scope of a patch, the patch after a LOCK
// click and the patch after a DICE click with a seed.
struct PanelActionsRules {
  PanelActionsState (*state)(const dsp::Patch& patch, const PanelActionsScope& scope);
  dsp::Patch (*toggle_lock)(const dsp::Patch& patch, const PanelActionsScope& scope);
  dsp::Patch (*roll)(const dsp::Patch& patch, const PanelActionsScope& scope, std::uint64_t seed);
};

// The strip's geometry: DICE on the left, a small gap, LOCK taking the rest.
struct PanelActionsLayout {
  juce::Rectangle<int> dice;
  juce::Rectangle<int> lock;
};
PanelActionsLayout LayoutPanelActions(juce::Rectangle<int> bounds);

class PanelActions : public juce::Component {
 public:
  explicit PanelActions(const PanelActionsRules& rules);
  ~PanelActions() override;

  // Component ids: id + "-actions" on the strip, id + "-dice" and id + "-lock" on the buttons.
  void Identify(const juce::String& id);
  // Panel mode; only the modulation panel lets the buttons take keyboard focus.
  void SetPatch(const dsp::Patch& patch, dsp::RandomPanel panel);
  void SetControls(const dsp::Patch& patch, std::vector<dsp::ControlId> controls);
  void SetArp(const dsp::Patch& patch, int module);
  // Recomputes captions, enablement and tooltips from the bound patch.
  void Refresh();

  void resized() override;

  // Receives the new patch after a DICE or LOCK click; may be empty.
  std::function<void(const dsp::Patch&)> onChange;

  const juce::TextButton& DiceButton() const { return diceButton; }
  const juce::TextButton& LockButton() const { return lockButton; }

 private:
  PanelActionsScope Scope() const;
  void DiceClicked();
  void LockClicked();

  const PanelActionsRules& rules;
  const dsp::Patch* patch = nullptr;  // the owner's copy; the owner rebinds when it replaces it
  dsp::RandomPanel panel = dsp::RandomPanel::None;
  std::vector<dsp::ControlId> controls;
  int module = -1;
  bool controlsMode = false;
  bool arpMode = false;
  juce::TextButton diceButton{panel_actions_text::kDice};
  juce::TextButton lockButton{panel_actions_text::kLock};

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelActions)
};

}  // namespace vantorel::desktop
