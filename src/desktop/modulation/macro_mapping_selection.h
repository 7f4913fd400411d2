#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <span>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

// What the mapping asks of a board that shows pinned controls (a performance board or a box's
// board). The board is held weakly: one deleted while the macro editor is open is skipped.
struct MacroMappingBoard {
  juce::Component::SafePointer<juce::Component> board;
  // Whether the component is one of the board's own control components.
  std::function<bool(const juce::Component*)> ownsLayoutSelection;
  // Whether the board shows the control among its pinned controls.
  std::function<bool(dsp::ControlId)> showsControl;
  // Removes the pinned controls in the span; with pin, pins the macro control in place of the
  // first of them.
  std::function<void(std::span<const dsp::ControlId>, dsp::ControlId, bool)> replaceControls;
  // The board's view of a control, or null.
  std::function<juce::Component*(dsp::ControlId)> controlView;
};

// A selection of controls on the boards that becomes one new relative macro: it keeps the
// mappable ids, tells whether the mapping is possible and commits it in a fixed order through
// the owner's callbacks. A copyable value; message thread only.
class MacroMappingSelection {
 public:
  struct Commit {
    std::function<void()> beginEdit;
    std::function<void(const dsp::RelativeMacro&)> storeMacro;
    std::function<void(juce::Component*)> selectView;
    std::function<void()> finish;
  };

  enum Result : int { kDone = 0, kNothingToDo = 1, kSlotNotUsable = 2 };

  // Keeps each mappable id once, in the order of first appearance.
  explicit MacroMappingSelection(const std::vector<dsp::ControlId>& ids);

  // Takes the board when it owns one of the components and is not taken yet.
  void Include(const MacroMappingBoard& board,
               std::span<const juce::Component::SafePointer<juce::Component>> components);
  bool Available() const;
  int Apply(const dsp::Patch& patch, std::size_t macroIndex, const dsp::RelativeMacro& macro,
            const Commit& commit) const;

  const std::vector<dsp::ControlId>& Controls() const { return controls_; }
  std::size_t BoardCount() const { return boards_.size(); }

 private:
  bool Shows(const MacroMappingBoard& board) const;

  std::vector<dsp::ControlId> controls_;
  std::vector<MacroMappingBoard> boards_;
};

}  // namespace vantorel::desktop
