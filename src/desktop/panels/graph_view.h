#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// A small node graph of the sound's structure: five nodes named by the architecture, joined by
// edges as strong as the patch's amounts; a click asks the owner to show a node's controls.
// It never edits the patch. Message thread only.
namespace vantorel::desktop {

// The node labels and the control surface each node chooses, by architecture.
std::array<const char*, 5> GraphNodeLabels(dsp::Architecture architecture);
dsp::ControlSurface GraphNodeSurface(dsp::Architecture architecture, int node);

// One edge between two nodes; `plain` edges carry no amount.
struct GraphEdge {
  int from = 0;
  int to = 0;
  bool plain = true;
  float amount = 0.0f;
};
// The edges drawn for a patch, in drawing order; weighted edges of 0.001 or less are left out.
std::vector<GraphEdge> GraphEdges(const dsp::Patch& patch);
// A weighted edge's alpha and width.
float GraphEdgeAlpha(float amount);
float GraphEdgeWidth(float amount);

class GraphView : public juce::Component {
 public:
  GraphView();
  ~GraphView() override;

  std::function<void(dsp::ControlSurface)> onSelectSurface;

  void SetPatch(const dsp::Patch& patch);
  std::array<juce::Point<float>, 5> NodePositions() const;
  int HitNode(juce::Point<float> point) const;
  void SelectNode(int node);
  int SelectedNode() const { return selected_; }

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;

 private:
  dsp::Patch patch_;
  int selected_ = -1;
};

}  // namespace vantorel::desktop
