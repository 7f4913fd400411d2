/*
 * Keeps each module header's dice and lock buttons in step with the patch, and handles clicks on
 * those buttons. RefreshHeaderActions shows, enables, labels and tooltips the buttons from the
 * module's control ids. DiceModule and LockModule each build an edited patch from the current one,
 * and ApplyHeaderEdit routes that patch either through onComponentEdit, after SetPatch, or through
 * EditVisual.
 */
#include <span>

#include "desktop/board/board_groups.h"
#include "desktop/board/performance_board.h"
#include "desktop/design/component_random.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {
namespace {

// A control the module's LOCK can change: ranged, and not held only by a section or macro lock.
bool Lockable(const dsp::Patch& patch, dsp::ControlId id) {
  const dsp::ControlDescriptor* d = dsp::DescriptorFor(id);
  // A control with no descriptor, or with an empty range (minimum not below maximum), can never be
  // locked.
  if (d == nullptr || !(d->minimum < d->maximum)) return false;
  // A control whose own lock flag is set stays lockable so it can be unlocked; otherwise it counts
  // only when IsRandomLocked reports it free.
  return patch.lock.control[id] || !dsp::IsRandomLocked(patch, id);
}

}  // namespace

void PerformanceBoard::RefreshHeaderActions() {
  for (auto& [group, header] : moduleHeaders) {
    const std::vector<dsp::ControlId> ids = ModuleControlIds(group);
    const std::span<const dsp::ControlId> span(ids);
    const bool meaningful = component_random::Meaningful(span);
    // The dice needs a meaningful module with more than two control ids, so a pair of controls
    // gets no dice.
    header->showDice = meaningful && ids.size() > 2;
    header->lock.setVisible(meaningful);
    const bool eligible = std::any_of(ids.begin(), ids.end(), [this](dsp::ControlId id) {
      return component_random::Eligible(patch, id);
    });
    header->dice.setEnabled(meaningful && !layoutEditing && !ids.empty() && eligible);
    const bool allLocked = component_random::AllLocked(patch, span);
    const bool lockable = std::any_of(ids.begin(), ids.end(),
                                      [this](dsp::ControlId id) { return Lockable(patch, id); });
    header->lock.setEnabled(meaningful && lockable && !layoutEditing);
    header->lock.setToggleState(allLocked, juce::dontSendNotification);
    header->lock.setButtonText(allLocked ? "LOCKED" : "LOCK");
    // With nothing lockable the held tip wins; otherwise the tip names the action a click would
    // take.
    header->lock.setTooltip(!lockable   ? board_text::kHeldTip
                            : allLocked ? board_text::kUnlockTip
                                        : board_text::kProtectTip);
    header->dice.setTooltip("Vary only " + ModuleOf(group) +
                            ". Locked and tempo-synced controls stay unchanged.");
    header->resized();
    header->repaint();
  }
}

void PerformanceBoard::ApplyHeaderEdit(const dsp::Patch& edited, const juce::String& label) {
  if (onComponentEdit) {
    // The board's patch is set first, so the callback receives the board's own patch member, not
    // the caller's copy.
    SetPatch(edited);
    onComponentEdit(patch, label);
  } else {
    EditVisual(edited);
  }
}

void PerformanceBoard::DiceModule(const juce::String& group) {
  const std::vector<dsp::ControlId> ids = ModuleControlIds(group);
  const std::span<const dsp::ControlId> span(ids);
  const bool eligible = std::any_of(ids.begin(), ids.end(), [this](dsp::ControlId id) {
    return component_random::Eligible(patch, id);
  });
  if (!component_random::Meaningful(span) || !eligible) return;
  // A fresh system-random seed each press, so repeated presses give different results.
  const auto seed = static_cast<std::uint64_t>(juce::Random::getSystemRandom().nextInt64());
  ApplyHeaderEdit(component_random::Randomize(patch, span, seed), "Randomize " + ModuleOf(group));
}

void PerformanceBoard::LockModule(const juce::String& group) {
  const std::vector<dsp::ControlId> ids = ModuleControlIds(group);
  const std::span<const dsp::ControlId> span(ids);
  if (std::none_of(ids.begin(), ids.end(),
                   [this](dsp::ControlId id) { return Lockable(patch, id); }))
    return;
  // Read before toggling, so the label names the action taken: a fully locked module gets
  // "Unlock".
  const bool allLocked = component_random::AllLocked(patch, span);
  ApplyHeaderEdit(component_random::ToggleLock(patch, span),
                  (allLocked ? "Unlock " : "Lock ") + ModuleOf(group));
}

}  // namespace vantorel::desktop
