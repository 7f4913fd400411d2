#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/value_field.h"

// The FM operators' modulation matrix as a 4 x 4 grid of amount fields: rows modulate, columns
// are modulated, the diagonal belongs to each operator's own feedback. The grid never writes its
// patch: every change leaves through onAmountChange. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kFmRoutingTitle = "Operator routing";

// The FM MATRIX control by which operator `from` (1..4) modulates operator `to` (1..4); no
// control on the diagonal or outside the grid.
dsp::ControlId FmRoutingCellControl(int from, int to);

// The rectangle of grid cell (row, column), both 0-based, in a grid of the given size.
juce::Rectangle<int> FmRoutingCellBounds(int width, int height, int row, int column);

class FmRoutingControl : public musical::GraphControl {
 public:
  class Cell : public musical::ValueField {
   public:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    double dragStart = 0.0;
  };

  FmRoutingControl();
  ~FmRoutingControl() override;

  juce::Rectangle<int> CellBounds(int row, int column) const;
  Cell* CellFor(int from, int to) const;

  void paint(juce::Graphics& g) override;
  void resized() override;

  std::function<void(dsp::ControlId, float)> onAmountChange;
};

}  // namespace vantorel::desktop
