#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/workbench/source_numeric.h"
#include "dsp/patch.h"

// The workbench's inline rack: the shown source's performance controls (level, amplitude and
// filter contours, cutoff, resonance and envelope amount) as a grid of compact numbers. It holds
// its own copy of the patch and reports edits through the same owner callbacks as the control
// board in its source form, whose place it keeps until that board serves the workbench.
// Message thread only.
namespace vantorel::desktop {

// Wide enough for a value beside its bar, tall enough for a level's mute button under it.
inline constexpr int kRackCellWidth = 190;
inline constexpr int kRackCellHeight = 82;
inline constexpr int kRackGap = 6;

// The controls the rack of a source shows; empty for source 3 and past the wavetable.
std::vector<dsp::ControlId> WorkbenchRackControls(std::size_t source);

class WorkbenchRack : public juce::Component {
 public:
  explicit WorkbenchRack(std::size_t source);
  ~WorkbenchRack() override;

  void SetPatch(const dsp::Patch& patch);
  void ObservePatch(const dsp::Patch& patch);
  void SetLayoutEditing(bool editing);
  // The rack's height at a width: as many rows as the grid needs.
  int PreferredHeight(int width, bool sourceForm) const;
  const std::vector<SourceNumeric*>& Numbers() const { return numbers_; }

  void resized() override;

  std::function<void(dsp::ControlId, float)> onControlChange;
  std::function<void(const dsp::Patch&)> onPatchEdit;
  std::function<void(const dsp::Patch&, const juce::String&)> onLabelledEdit;
  std::function<void(dsp::ControlId, juce::Component*)> onControlContext;
  std::function<void()> onLayoutChange;
  std::function<void(bool)> onGesture;

 private:
  dsp::Patch patch_;
  bool refreshing_ = false;
  bool editing_ = false;
  std::vector<std::unique_ptr<SourceNumeric>> cells_;
  std::vector<SourceNumeric*> numbers_;
};

}  // namespace vantorel::desktop
