#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_history.h"

namespace vantorel::desktop {

// The small overview of the whole design history below the design canvas: every variation as a
// dot joined to its parent, a mark over the part the canvas shows, and dragging that mark pans
// the canvas. Message thread.
class DesignMiniMap : public juce::Component {
 public:
  // The history must stay alive while shown; the owner passes it again after every change.
  void SetHistory(const DesignHistory& history);
  void SetView(juce::Point<float> visibleFraction, float panX, float panY);
  // The node's point in local coordinates; (0, 0) for an id not laid out.
  juce::Point<float> Point(std::uint64_t id) const;
  // The rectangle marking what the canvas shows.
  juce::Rectangle<float> ViewMark() const;
  // The pans that centre the mark on a local position, as far as the world allows. A map with no
  // inner area asks for no pan.
  juce::Point<float> PanAt(juce::Point<float> position) const;

  const design::GraphLayout& Layout() const { return layout_; }
  juce::Point<float> VisibleFraction() const { return visible_; }

  std::function<void(float, float)> onPan;

  void paint(juce::Graphics& g) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void resized() override;

 private:
  float InnerWidth() const;
  float InnerHeight() const;
  void Pan(juce::Point<float> position);
  void PaintNodes(juce::Graphics& g);

  const DesignHistory* history_ = nullptr;
  design::GraphLayout layout_;
  juce::Point<float> visible_{1.0f, 1.0f};
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  // The background and the nodes change with the history, size and theme only, not with the
  // view mark: they are drawn once into this picture.
  juce::Image nodes_;
  float nodesScale_ = 0.0f;
  ui::SurfaceTheme nodesTheme_ = ui::SurfaceTheme::Graphite;
  bool nodesValid_ = false;
};

}  // namespace vantorel::desktop
