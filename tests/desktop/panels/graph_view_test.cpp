/*
 * Checks the signal-graph view in three layers. The pure rules decide which edges each
 * architecture draws and how strongly, and which control surface and label each node carries. The
 * component selects a node on click, reports that surface through onSelectSurface, and keeps its
 * selection across SetPatch only while the architecture stays the same. The last test mounts the
 * view in the main window and checks that a node click reaches the inspector.
 */
#include "desktop/panels/graph_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/synthetic_events.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using dsp::Architecture;

// Returns a default patch with only the architecture changed, so each rule sees that
// architecture's defaults.
dsp::Patch Of(Architecture architecture) {
  dsp::Patch patch;
  patch.architecture = architecture;
  return patch;
}

TEST(GraphViewRules, EdgesByArchitecture) {
  dsp::Patch fm = Of(Architecture::Fm);
  for (float& cell : fm.fm.matrix) cell = 0.0f;
  EXPECT_TRUE(GraphEdges(fm).empty());
  // Even a tiny amount such as 0.001 draws no edge. Control 49, the 1 to 2 amount, draws from node
  // 0 to node 1 once it reaches 20.
  dsp::WriteControl(fm, dsp::ControlId{49}, 0.001f);
  EXPECT_TRUE(GraphEdges(fm).empty());
  dsp::WriteControl(fm, dsp::ControlId{49}, 20.0f);
  const auto fmEdges = GraphEdges(fm);
  ASSERT_EQ(fmEdges.size(), 1u);
  EXPECT_EQ(fmEdges[0].from, 0);
  EXPECT_EQ(fmEdges[0].to, 1);
  // Alpha and width grow with the amount: 20 gives 0.95 and 5.4, while 1.5 gives 0.37 and 1.925.
  EXPECT_FLOAT_EQ(GraphEdgeAlpha(20.0f), 0.95f);
  EXPECT_FLOAT_EQ(GraphEdgeWidth(20.0f), 5.4f);

  dsp::Patch sub = Of(Architecture::Subtractive);
  // A value of -0.5 on control 13 adds a third, non-plain edge whose amount reads 1.5. Setting it
  // back to 0 removes that edge, leaving two.
  dsp::WriteControl(sub, dsp::ControlId{13}, -0.5f);
  const auto subEdges = GraphEdges(sub);
  ASSERT_EQ(subEdges.size(), 3u);
  EXPECT_FALSE(subEdges[1].plain);
  EXPECT_FLOAT_EQ(subEdges[1].amount, 1.5f);
  EXPECT_FLOAT_EQ(GraphEdgeAlpha(1.5f), 0.37f);
  EXPECT_FLOAT_EQ(GraphEdgeWidth(1.5f), 1.925f);
  dsp::WriteControl(sub, dsp::ControlId{13}, 0.0f);
  EXPECT_EQ(GraphEdges(sub).size(), 2u);

  dsp::Patch hybrid = Of(Architecture::Hybrid);
  // With these four controls at 0, the hybrid patch draws no edges.
  for (const int id : {69, 70, 71, 204})
    dsp::WriteControl(hybrid, dsp::ControlId{static_cast<std::uint16_t>(id)}, 0.0f);
  EXPECT_TRUE(GraphEdges(hybrid).empty());
  // The additive defaults draw three edges.
  EXPECT_EQ(GraphEdges(Of(Architecture::Additive)).size(), 3u);
}

TEST(GraphViewRules, SurfacesAndLabels) {
  struct Case {
    Architecture architecture;
    int node;
    int surface;
    const char* label;
  };
  const Case cases[] = {
      {Architecture::Subtractive, 1, 16, "ENV"},  {Architecture::Subtractive, 2, 0, "FILTER"},
      {Architecture::Hybrid, 3, 22, "WAVE"},      {Architecture::Fm, 4, 6, "ROUTING"},
      {Architecture::Additive, 0, 7, "PARTIALS"}, {Architecture::Additive, 4, 18, "FX"}};
  // Each case pins one node to a surface, given by its numeric value, and to a label.
  for (const Case& c : cases) {
    EXPECT_EQ(GraphNodeSurface(c.architecture, c.node),
              static_cast<dsp::ControlSurface>(c.surface));
    EXPECT_STREQ(GraphNodeLabels(c.architecture)[std::size_t(c.node)], c.label);
  }
}

TEST(GraphViewComponent, ClicksSelectAndTheSelectionFollowsTheArchitecture) {
  juce::ScopedJuceInitialiser_GUI gui;
  GraphView view;
  view.setSize(400, 300);
  std::vector<dsp::ControlSurface> chosen;
  view.onSelectSurface = [&chosen](dsp::ControlSurface s) { chosen.push_back(s); };
  view.SetPatch(Of(Architecture::Subtractive));
  const auto nodes = view.NodePositions();
  // A click at a node's centre selects it and reports surface 16 exactly once.
  view.mouseDown(synthetic::MouseAt(view, nodes[1]));
  EXPECT_EQ(chosen, std::vector<dsp::ControlSurface>{static_cast<dsp::ControlSurface>(16)});
  EXPECT_EQ(view.SelectedNode(), 1);
  // A box's right and bottom edges are outside it.
  EXPECT_EQ(view.HitNode(nodes[1].translated(30.0f, 0.0f)), -1);
  EXPECT_EQ(view.HitNode(nodes[1].translated(0.0f, 15.0f)), -1);
  // The top-left corner at -30,-15 still hits, so the box spans 60 by 30 around the centre with
  // its left and top edges included.
  EXPECT_EQ(view.HitNode(nodes[1].translated(-30.0f, -15.0f)), 1);
  // A click on empty space leaves the selection alone instead of clearing it.
  view.mouseDown(synthetic::MouseAt(view, {200.0f, 5.0f}));  // empty space
  EXPECT_EQ(view.SelectedNode(), 1);
  // A new patch of the same architecture keeps node 1 selected; a different architecture clears
  // the selection to -1.
  view.SetPatch(Of(Architecture::Subtractive));
  EXPECT_EQ(view.SelectedNode(), 1);
  view.SetPatch(Of(Architecture::Fm));
  EXPECT_EQ(view.SelectedNode(), -1);

  view.setSize(70, 80);  // no span: nodes stack on the left column and top row
  const auto stacked = view.NodePositions();
  EXPECT_EQ(stacked[0].x, stacked[1].x);
  EXPECT_EQ(stacked[4], juce::Point<float>(38.0f, 42.0f - 16.0f));
}

TEST(GraphViewWindow, ANodeClickShowsItsSurfaceInTheInspector) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  MainComponent window(&host.processor->Audio(), host.processor.get());
  window.setSize(1600, 1000);
  GraphView* view = nullptr;
  // Finds the graph among the window's direct children by type rather than by name.
  for (juce::Component* child : window.getChildren())
    if (auto* found = dynamic_cast<GraphView*>(child)) view = found;
  ASSERT_NE(view, nullptr);
  // Resizes the view after the window's layout, so the node positions match the ones the test
  // clicks.
  view->setSize(400, 300);
  view->mouseDown(synthetic::MouseAt(*view, view->NodePositions()[3]));
  EXPECT_EQ(view->SelectedNode(), 3);
  // The inspector shows whatever surface the graph rules give node 3 for the window's current
  // architecture.
  EXPECT_EQ(window.InspectorSurface(), GraphNodeSurface(window.Patch().architecture, 3));
}

}  // namespace
}  // namespace vantorel::desktop
