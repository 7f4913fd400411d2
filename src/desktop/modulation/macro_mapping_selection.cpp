/*
 * Turns a list of picked controls into one new relative macro: the constructor keeps the ids that
 * can be mapped, Include records the boards that hold the picked components, and Available reports
 * whether the mapping can go ahead. Apply then runs the owner's Commit callbacks in a fixed order:
 * beginEdit, storeMacro, the boards' replaceControls, selectView once, and finish.
 */
#include "desktop/modulation/macro_mapping_selection.h"

#include <algorithm>

#include "dsp/relative_macros.h"

namespace vantorel::desktop {

MacroMappingSelection::MacroMappingSelection(const std::vector<dsp::ControlId>& ids) {
  // Ids that CanMapRelative rejects are dropped, and each repeat after the first is skipped, so
  // {a, b, a} keeps {a, b}.
  for (dsp::ControlId id : ids)
    if (dsp::CanMapRelative(id) &&
        std::find(controls_.begin(), controls_.end(), id) == controls_.end())
      controls_.push_back(id);
}

void MacroMappingSelection::Include(
    const MacroMappingBoard& board,
    std::span<const juce::Component::SafePointer<juce::Component>> components) {
  if (board.board == nullptr) return;
  // Boards are told apart by the component they point at, so a second Include of the same board
  // adds nothing.
  const bool known = std::any_of(boards_.begin(), boards_.end(), [&board](const auto& b) {
    return b.board.getComponent() == board.board.getComponent();
  });
  if (known) return;
  for (const auto& component : components) {
    if (component == nullptr) continue;
    // Only the first component the board owns matters; the board is taken once and the loop ends.
    if (board.ownsLayoutSelection && board.ownsLayoutSelection(component.getComponent())) {
      boards_.push_back(board);
      return;
    }
  }
}

bool MacroMappingSelection::Shows(const MacroMappingBoard& board) const {
  if (board.board == nullptr || !board.showsControl) return false;
  return std::any_of(controls_.begin(), controls_.end(),
                     [&board](dsp::ControlId id) { return board.showsControl(id); });
}

bool MacroMappingSelection::Available() const {
  // At least two controls and at most kMacroTargetCount of them, and at least one taken board must
  // still show one of them.
  if (controls_.size() < 2 || controls_.size() > dsp::kMacroTargetCount) return false;
  return std::any_of(boards_.begin(), boards_.end(), [this](const auto& b) { return Shows(b); });
}

int MacroMappingSelection::Apply(const dsp::Patch& patch, std::size_t macroIndex,
                                 const dsp::RelativeMacro& macro, const Commit& commit) const {
  if (!Available()) return kNothingToDo;
  if (!commit.beginEdit || !commit.storeMacro || !commit.finish) return kNothingToDo;
  // The slot must exist and be free; an occupied macro slot is never overwritten.
  if (macroIndex >= dsp::kMacroCount || patch.macro[macroIndex].present) return kSlotNotUsable;

  // Boards are picked before any callback runs, so a board that stops showing a control partway
  // through does not change the target list.
  std::vector<MacroMappingBoard> targets;
  for (const MacroMappingBoard& board : boards_)
    if (Shows(board)) targets.push_back(board);

  commit.beginEdit();
  commit.storeMacro(macro);
  const auto macroControl = static_cast<dsp::ControlId>(dsp::kControlMacro1 + macroIndex);
  // Only the first board pins the macro control in place of a removed control, and only its view
  // is passed to selectView.
  bool first = true;
  for (const MacroMappingBoard& board : targets) {
    // An earlier callback may have deleted a board.
    if (board.board == nullptr) continue;
    if (board.replaceControls) board.replaceControls(controls_, macroControl, first);
    if (first && commit.selectView)
      commit.selectView(board.controlView ? board.controlView(macroControl) : nullptr);
    first = false;
  }
  commit.finish();
  return kDone;
}

}  // namespace vantorel::desktop
