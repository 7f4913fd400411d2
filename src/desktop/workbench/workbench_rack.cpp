/*
 * Builds a grid of SourceNumeric cells, one for each performance control of a source that has a
 * descriptor, and places them in fixed-size cells. All cells share one SourceModuleBinding that
 * points at the rack's patch_ copy and refreshing_ flag, and forwards submits, writes, gestures
 * and context requests to the rack's public callbacks when they are set. SetPatch copies the patch
 * and refreshes every cell with refreshing_ raised, so values reloaded by the cells do not come
 * back out through onControlChange; ObservePatch only copies.
 */
#include "desktop/workbench/workbench_rack.h"

#include <algorithm>

#include "dsp/control_catalogue.h"

namespace vantorel::desktop {
namespace {

// The column count counts the gap after each column and is never below 1: width 590 gives
// (590+6)/(190+6) = 3, and width 100 gives 0, raised to 1.
int Columns(int width) {
  return std::max(1, (width + kRackGap) / (kRackCellWidth + kRackGap));
}

}  // namespace

// The ids come in the order ControlsFor lists them, which becomes the cells' reading order in the
// grid.
std::vector<dsp::ControlId> WorkbenchRackControls(std::size_t source) {
  dsp::ControlSurface surface{};
  switch (source) {
    case 0:
      surface = dsp::ControlSurface::PerfSub;
      break;
    case 1:
      surface = dsp::ControlSurface::PerfFm;
      break;
    case 2:
      surface = dsp::ControlSurface::PerfAdd;
      break;
    case 4:
      surface = dsp::ControlSurface::PerfWavetable;
      break;
    default:
      return {};
  }
  std::vector<dsp::ControlId> ids;
  for (const dsp::ControlDescriptor& row : dsp::ControlsFor(surface))
    ids.push_back(static_cast<dsp::ControlId>(row.id));
  return ids;
}

WorkbenchRack::WorkbenchRack(std::size_t source) {
  SourceModuleBinding binding;
  binding.patch = &patch_;
  binding.refreshing = &refreshing_;
  binding.submit = [this](const dsp::Patch& edited) {
    if (onPatchEdit) onPatchEdit(edited);
  };
  binding.write = [this](dsp::ControlId id, float value) {
    if (!refreshing_ && onControlChange) onControlChange(id, value);
  };
  binding.gesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  binding.context = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlContext) onControlContext(id, component);
  };
  binding.hasContext = [this] { return static_cast<bool>(onControlContext); };
  for (const dsp::ControlId id : WorkbenchRackControls(source)) {
    // Ids without a descriptor get no cell, so the rack can have fewer cells than ids.
    if (dsp::DescriptorFor(id) == nullptr) continue;
    auto cell = std::make_unique<SourceNumeric>(binding, id, true);
    // Source 4 takes accent 3, so sources 0, 1, 2 and 4 use accents 0 to 3 with no gap.
    cell->SetSourceAccent(source == 4 ? 3 : static_cast<int>(source));
    addAndMakeVisible(*cell);
    // numbers_ keeps raw pointers for layout and refresh, while cells_ owns the same objects.
    numbers_.push_back(cell.get());
    cells_.push_back(std::move(cell));
  }
}

WorkbenchRack::~WorkbenchRack() = default;

void WorkbenchRack::SetPatch(const dsp::Patch& patch) {
  patch_ = patch;
  // The guard keeps refreshing_ true only for this loop, so the binding's write callback stays
  // silent while the cells reload.
  const juce::ScopedValueSetter<bool> guard(refreshing_, true);
  for (SourceNumeric* number : numbers_) number->Refresh();
}

void WorkbenchRack::ObservePatch(const dsp::Patch& patch) {
  patch_ = patch;
}

void WorkbenchRack::SetLayoutEditing(bool editing) {
  editing_ = editing;
}

// Example: 7 cells at 3 columns need 3 rows, giving 3*82 + 2*6 + 2*6 = 270; with no cells the
// height is 0.
int WorkbenchRack::PreferredHeight(int width, bool) const {
  const int columns = Columns(width);
  const int rows = (static_cast<int>(numbers_.size()) + columns - 1) / columns;
  return rows == 0 ? 0 : rows * kRackCellHeight + (rows - 1) * kRackGap + 2 * kRackGap;
}

// Cells fill row by row at x = column*196 and y = 6 + row*88, matching the rows and margins
// PreferredHeight counts.
void WorkbenchRack::resized() {
  const int columns = Columns(getWidth());
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    numbers_[i]->setBounds(column * (kRackCellWidth + kRackGap),
                           kRackGap + row * (kRackCellHeight + kRackGap), kRackCellWidth,
                           kRackCellHeight);
  }
}

}  // namespace vantorel::desktop
