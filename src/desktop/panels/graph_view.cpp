/*
 * Builds the structure graph. Fixed tables give each of the five nodes a label and a control
 * surface for each architecture. GraphEdges turns the patch's routing amounts into edges.
 * GraphView lays the nodes out from its current size, paints the edges under the node boxes and
 * turns a click into a selection. NodePositions is the one layout source for both painting and hit
 * testing, so a box is clicked exactly where it is drawn. The selection is cleared when a patch of
 * another architecture arrives.
 */
#include "desktop/panels/graph_view.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kTitle = "STRUCTURE";

// Raw surface values from the tables below are cast straight to the enum, with no range check.
dsp::ControlSurface Surface(int value) {
  return static_cast<dsp::ControlSurface>(value);
}

}  // namespace

// Architectures not listed get generic labels, so every architecture yields five entries that
// match the five positions from NodePositions.
std::array<const char*, 5> GraphNodeLabels(dsp::Architecture architecture) {
  switch (architecture) {
    case dsp::Architecture::Subtractive:
      return {"OSC", "ENV", "FILTER", "VOICE", "FX"};
    case dsp::Architecture::Fm:
      return {"OP1", "OP2", "OP3", "OP4", "ROUTING"};
    case dsp::Architecture::Additive:
      return {"PARTIALS", "ENV", "SPECTRUM", "VOICE", "FX"};
    case dsp::Architecture::Hybrid:
      return {"SUB", "FM", "ADD", "WAVE", "MIX"};
    default:
      return {"SOURCE", "ENV", "SOURCE", "VOICE", "FX"};
  }
}

// The node is clamped to 0..4 first, so -1 maps to node 0 and 7 maps to node 4. FM and Hybrid read
// one table entry per node. Every other architecture shares fixed surfaces for nodes 1, 3 and 4
// and falls back to its primary surface for nodes 0 and 2.
dsp::ControlSurface GraphNodeSurface(dsp::Architecture architecture, int node) {
  static constexpr std::array<int, 5> kFm = {2, 3, 4, 5, 6};
  static constexpr std::array<int, 5> kHybrid = {0, 1, 7, 22, 9};
  const auto k = static_cast<std::size_t>(std::clamp(node, 0, 4));
  if (architecture == dsp::Architecture::Fm) return Surface(kFm[k]);
  if (architecture == dsp::Architecture::Hybrid) return Surface(kHybrid[k]);
  switch (k) {
    case 1:
      return Surface(16);
    case 3:
      return Surface(17);
    case 4:
      return Surface(18);
    default:
      return dsp::PrimarySurface(architecture);
  }
}

std::vector<GraphEdge> GraphEdges(const dsp::Patch& patch) {
  std::vector<GraphEdge> edges;
  // Only amounts above 0.001 make an edge, so negative amounts are dropped as well. The
  // Subtractive case takes the absolute value first, so there a negative control value still
  // draws.
  const auto weighted = [&edges](int from, int to, float amount) {
    if (amount > 0.001f) edges.push_back({from, to, false, amount});
  };
  switch (patch.architecture) {
    case dsp::Architecture::Subtractive:
      edges.push_back({0, 2});
      // The weight is three times the magnitude of control 13: a value of -0.5 gives an edge
      // amount of 1.5.
      weighted(1, 2, 3.0f * std::abs(dsp::ReadControl(patch, dsp::ControlId{13})));
      edges.push_back({2, 4});
      break;
    case dsp::Architecture::Fm: {
      // Controls 46..57 in order, as (from, to) operators.
      static constexpr std::array<std::pair<int, int>, 12> kLinks = {{{2, 1},
                                                                      {3, 1},
                                                                      {4, 1},
                                                                      {1, 2},
                                                                      {3, 2},
                                                                      {4, 2},
                                                                      {1, 3},
                                                                      {2, 3},
                                                                      {4, 3},
                                                                      {1, 4},
                                                                      {2, 4},
                                                                      {3, 4}}};
      // Operator numbers are 1-based and node indices 0-based, so operator 2 modulating operator 1
      // becomes an edge from node 1 to node 0.
      for (std::size_t k = 0; k < kLinks.size(); ++k)
        weighted(kLinks[k].first - 1, kLinks[k].second - 1,
                 dsp::ReadControl(patch, dsp::ControlId{static_cast<std::uint16_t>(46 + k)}));
      break;
    }
    case dsp::Architecture::Hybrid: {
      // Each of the four left-hand nodes feeds the mix node 4, weighted by its own control.
      static constexpr std::array<std::uint16_t, 4> kWeights = {69, 70, 71, 204};
      for (int k = 0; k < 4; ++k)
        weighted(k, 4,
                 dsp::ReadControl(patch, dsp::ControlId{kWeights[static_cast<std::size_t>(k)]}));
      break;
    }
    // Every other architecture, Additive included, gets three plain edges that carry no amount.
    default:
      edges.push_back({0, 2});
      edges.push_back({1, 2});
      edges.push_back({2, 4});
      break;
  }
  return edges;
}

// Alpha rises by 0.08 per unit from 0.25. An amount of 5 gives 0.65, and any amount from 8.75 up
// stays at 0.95.
float GraphEdgeAlpha(float amount) {
  return std::clamp(0.25f + 0.08f * amount, 0.25f, 0.95f);
}
// Width is 1.4 plus 0.35 per unit, capped at 5.4 in total. An amount of 2 draws 2.1 wide, and
// anything from about 11.4 up draws 5.4.
float GraphEdgeWidth(float amount) {
  return std::min(0.35f * amount, 4.0f) + 1.4f;
}

// Not opaque: the panel is painted with a transparent fill, so the parent shows through.
GraphView::GraphView() {
  setOpaque(false);
  setWantsKeyboardFocus(false);
}

GraphView::~GraphView() = default;

void GraphView::SetPatch(const dsp::Patch& patch) {
  // A selection only survives patches of the same architecture, because the same node index
  // chooses a different surface in another one.
  if (patch.architecture != patch_.architecture) selected_ = -1;
  patch_ = patch;
  repaint();
}

std::array<juce::Point<float>, 5> GraphView::NodePositions() const {
  // There is a 38 px margin left and right and a 42 px margin top and bottom; E and C are the
  // spans left between them. For a 276 x 184 view, E is 200, C is 100 and Y is 92.
  const float L = 38.0f;
  const float T = 42.0f;
  const float E = static_cast<float>(std::max(getWidth() - 76, 0));
  const float C = static_cast<float>(std::max(getHeight() - 84, 0));
  const float Y = T + C / 2.0f;
  // Hybrid stacks its four sources down the left edge at quarter steps of C. In the 184-high
  // example they sit at y 54.5, 79.5, 104.5 and 129.5, with the mix node on the right at mid
  // height.
  if (patch_.architecture == dsp::Architecture::Hybrid) {
    std::array<juce::Point<float>, 5> nodes;
    for (int k = 0; k < 4; ++k)
      nodes[static_cast<std::size_t>(k)] = {L, T + (static_cast<float>(k) + 0.5f) * C / 4.0f};
    nodes[4] = {L + E, Y};
    return nodes;
  }
  // Otherwise there are two nodes across the top, two across the middle and one centred at the
  // bottom. The example gives (38,58), (238,58), (38,92), (238,92) and (138,126).
  return {juce::Point<float>(L, T + 16.0f),
          {L + E, T + 16.0f},
          {L, Y},
          {L + E, Y},
          {L + E / 2.0f, T + C - 16.0f}};
}

int GraphView::HitNode(juce::Point<float> p) const {
  const auto nodes = NodePositions();
  for (int k = 0; k < 5; ++k) {
    const auto c = nodes[static_cast<std::size_t>(k)];
    // The hit box is the 60 x 30 node box, half-open on its right and bottom edges. Where small
    // sizes make boxes overlap, the lower node index wins.
    if (c.x - 30.0f <= p.x && p.x < c.x + 30.0f && c.y - 15.0f <= p.y && p.y < c.y + 15.0f)
      return k;
  }
  return -1;
}

void GraphView::SelectNode(int node) {
  // Out-of-range values such as -1 clear the highlight without calling the owner.
  selected_ = node;
  repaint();
  if (onSelectSurface && node >= 0 && node <= 4)
    onSelectSurface(GraphNodeSurface(patch_.architecture, node));
}

void GraphView::mouseDown(const juce::MouseEvent& event) {
  const int node = HitNode(event.position);
  if (node >= 0) SelectNode(node);
}

void GraphView::mouseDoubleClick(const juce::MouseEvent& event) {
  // A double click selects the same way as a single click.
  mouseDown(event);
}

void GraphView::paint(juce::Graphics& g) {
  const int w = getWidth();
  const int h = getHeight();
  visual::Panel(
      g,
      {1.0f, 1.0f, static_cast<float>(std::max(w - 2, 0)), static_cast<float>(std::max(h - 2, 0))},
      juce::Colours::transparentBlack);
  // Drawing order is title, then edges, then node boxes, so the boxes hide the line ends beneath
  // them.
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour accent(ui::kAccentArgb);
  g.setColour(ink.withAlpha(0.78f));
  g.setFont(typography::Font(10.0f, true));
  g.drawText(kTitle, 17, 11, std::max(w - 34, 0), std::min(std::max(h - 22, 0), 18),
             juce::Justification::centredLeft, true);

  const auto nodes = NodePositions();
  for (const GraphEdge& edge : GraphEdges(patch_)) {
    const auto a = nodes[static_cast<std::size_t>(edge.from)];
    const auto b = nodes[static_cast<std::size_t>(edge.to)];
    // Plain edges use a fixed 0.33 alpha and 1.75 width; weighted edges scale with their amount.
    g.setColour(accent.withAlpha(edge.plain ? 0.33f : GraphEdgeAlpha(edge.amount)));
    g.drawLine({a, b}, edge.plain ? 1.75f : GraphEdgeWidth(edge.amount));
  }

  const juce::Colour fill = PaletteColour(PaletteRole::Surface);
  const juce::Colour outline = PaletteColour(PaletteRole::Line);
  const auto labels = GraphNodeLabels(patch_.architecture);
  for (int k = 0; k < 5; ++k) {
    const auto c = nodes[static_cast<std::size_t>(k)];
    const juce::Rectangle<float> box(c.x - 30.0f, c.y - 15.0f, 60.0f, 30.0f);
    const bool selected = k == selected_;
    g.setColour(selected ? accent.withAlpha(0.18f) : fill);
    g.fillRoundedRectangle(box, 6.0f);
    g.setColour(selected ? accent.withAlpha(0.95f) : outline.withAlpha(0.46f));
    g.drawRoundedRectangle(box, 6.0f, selected ? 1.8f : 1.0f);
    g.setColour(outline);
    // A small bar sits at the box's left edge, and the label is centred in the 42 px space to its
    // right.
    g.fillRect(box.getX() + 5.0f, box.getY() + 5.0f, 2.5f, 20.0f);
    g.setColour(ink);
    g.setFont(typography::Font(8.7f, true));
    // The label is limited to one line, so drawFittedText squashes or truncates a long label to
    // fit.
    g.drawFittedText(
        labels[static_cast<std::size_t>(k)],
        juce::Rectangle<float>(box.getX() + 9.0f, box.getY() + 4.0f, 42.0f, 22.0f).toNearestInt(),
        juce::Justification::centred, 1);
  }
}

}  // namespace vantorel::desktop
