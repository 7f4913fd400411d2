/*
 * Lays out and drives the DICE and LOCK strip. The owner binds it with SetPatch, SetControls or
 * SetArp; each stores a pointer to the owner's patch, picks the mode and calls Refresh. Refresh
 * and both click handlers build the current scope through Scope() and pass it to the rules'
 * function pointers. A click hands the new patch to onChange and does not refresh, so the buttons
 * keep their old state until the owner binds again. Until the first bind `patch` is null and every
 * path returns early.
 */
#include "desktop/foundation/panel_actions.h"

#include <algorithm>

#include "desktop/foundation/layout_element.h"

namespace vantorel::desktop {

namespace {

namespace text = panel_actions_text;
using Mode = PanelActionsScope::Mode;

constexpr int kDiceWidth = 28;
constexpr int kGap = 4;

// True only for 0 up to kRhythmModuleCount - 1, so the default module of -1 fails.
bool ArpModuleInRange(int module) {
  return module >= 0 && module < static_cast<int>(dsp::kRhythmModuleCount);
}

}  // namespace

// Each removal is capped at the remaining width, so a narrow strip never yields negative
// rectangles. At 100 px wide DICE takes 0..28, the gap takes 28..32 and LOCK gets the last 68 px.
// At 20 px wide DICE takes all 20 and LOCK is empty.
PanelActionsLayout LayoutPanelActions(juce::Rectangle<int> bounds) {
  PanelActionsLayout layout;
  layout.dice = bounds.removeFromLeft(std::min(bounds.getWidth(), kDiceWidth));
  bounds.removeFromLeft(std::min(bounds.getWidth(), kGap));
  layout.lock = bounds;
  return layout;
}

PanelActions::PanelActions(const PanelActionsRules& panelRules) : rules(panelRules) {
  // Both buttons start unable to take focus, and a click never grabs it, so key presses keep
  // reaching the window. SetPatch may later switch focus on for the modulation panel.
  for (juce::TextButton* button : {&diceButton, &lockButton}) {
    button->setWantsKeyboardFocus(false);
    button->setMouseClickGrabsKeyboardFocus(false);
    button->getProperties().set(layout_property::kNavigation, true);
    addAndMakeVisible(*button);
  }
  diceButton.getProperties().set(layout_property::kDice, true);
  // The lambdas capture `this`; the buttons are members, so the callbacks cannot outlive the
  // strip.
  diceButton.onClick = [this] { DiceClicked(); };
  lockButton.onClick = [this] { LockClicked(); };
}

PanelActions::~PanelActions() = default;

void PanelActions::Identify(const juce::String& id) {
  setComponentID(id + text::kActionsSuffix);
  diceButton.setComponentID(id + text::kDiceSuffix);
  lockButton.setComponentID(id + text::kLockSuffix);
}

void PanelActions::SetPatch(const dsp::Patch& bound, dsp::RandomPanel boundPanel) {
  patch = &bound;
  panel = boundPanel;
  // Clearing both flags makes Scope() report Panel mode.
  controlsMode = false;
  arpMode = false;
  // The matrix strip sits among the matrix's own keyboard-driven rows; everywhere else the
  // computer keys must keep reaching the window.
  const bool focus = boundPanel == dsp::RandomPanel::Modulation;
  diceButton.setWantsKeyboardFocus(focus);
  lockButton.setWantsKeyboardFocus(focus);
  Refresh();
}

void PanelActions::SetControls(const dsp::Patch& bound, std::vector<dsp::ControlId> list) {
  patch = &bound;
  // The list is taken by value and moved in, so the strip owns its copy.
  controls = std::move(list);
  controlsMode = true;
  arpMode = false;
  Refresh();
}

void PanelActions::SetArp(const dsp::Patch& bound, int boundModule) {
  patch = &bound;
  // Stored as given; LockClicked rejects an out-of-range module before toggling.
  module = boundModule;
  arpMode = true;
  controlsMode = false;
  Refresh();
}

PanelActionsScope PanelActions::Scope() const {
  PanelActionsScope scope;
  // arpMode is tested first. The setters leave at most one flag set.
  scope.mode = arpMode ? Mode::Module : controlsMode ? Mode::Controls : Mode::Panel;
  scope.panel = panel;
  scope.controls = controls;
  scope.module = module;
  return scope;
}

void PanelActions::Refresh() {
  if (patch == nullptr) return;
  const PanelActionsState state = rules.state(*patch, Scope());
  // dontSendNotification keeps this state change from firing onClick.
  lockButton.setToggleState(state.locked, juce::dontSendNotification);
  lockButton.setButtonText(state.lock_caption);
  lockButton.setEnabled(state.lock_enabled);
  lockButton.setTooltip(state.lock_tooltip);
  diceButton.setEnabled(state.dice_enabled);
  diceButton.setTooltip(state.dice_tooltip);
}

void PanelActions::resized() {
  const PanelActionsLayout layout = LayoutPanelActions(getLocalBounds());
  diceButton.setBounds(layout.dice);
  lockButton.setBounds(layout.lock);
}

void PanelActions::DiceClicked() {
  if (patch == nullptr || !diceButton.isEnabled()) return;
  // A fresh seed on every click. The signed 64-bit value is reinterpreted as unsigned.
  const auto seed = static_cast<std::uint64_t>(juce::Random::getSystemRandom().nextInt64());
  const dsp::Patch rolled = rules.roll(*patch, Scope(), seed);
  if (onChange) onChange(rolled);
}

void PanelActions::LockClicked() {
  if (patch == nullptr || !lockButton.isEnabled()) return;
  if (arpMode && !ArpModuleInRange(module)) return;
  const dsp::Patch toggled = rules.toggle_lock(*patch, Scope());
  if (onChange) onChange(toggled);
}

}  // namespace vantorel::desktop
