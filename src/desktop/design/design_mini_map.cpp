/*
 * Draws a small picture of the whole design history and turns clicks and drags on it into pans for
 * the canvas. SetHistory lays the graph out again and marks the cached node picture stale. paint
 * redraws that picture (background, links to parents and dots) at the physical pixel scale only
 * when it is stale or the scale, theme or size changed. The view mark is drawn fresh on every
 * frame from the visible fraction and pans that SetView stored. Mouse down and drag turn the
 * pointer position into pans through AxisPan and report them to onPan.
 */
#include "desktop/design/design_mini_map.h"

#include <algorithm>

#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop {

namespace {

// Margin kept on every side; the inner area that nodes and the mark occupy is the size minus twice
// this.
constexpr float kInset = 10.0f;

// The pan along one axis that centres the mark on the mouse. Without an inner area there is
// nothing to divide by, so the pan stays at 0 rather than becoming NaN or infinite.
float AxisPan(float mouse, float inner, float visible) {
  // When the visible fraction reaches 1 the whole world is in view, so there is no room to pan.
  if (visible >= 1.0f || inner <= 0.0f) return 0.0f;
  // This undoes ViewMark so the mark's centre lands on the mouse. Example: mouse 60, inner 200,
  // visible 0.4 gives (50/200 - 0.2) / 0.6 = 0.083; positions past either end clamp to 0 or 1.
  return std::clamp(((mouse - kInset) / inner - 0.5f * visible) / (1.0f - visible), 0.0f, 1.0f);
}

}  // namespace

void DesignMiniMap::SetHistory(const DesignHistory& history) {
  history_ = &history;
  // The layout is rebuilt at once, so Point reads the new history's positions before the next
  // paint.
  layout_.Update(history, {}, true);
  // The history may have changed nodes, links or the current one, so the cached node picture must
  // be redrawn.
  nodesValid_ = false;
  repaint();
}

// Only the mark depends on these values, so the cached node picture stays valid and just a repaint
// is needed.
void DesignMiniMap::SetView(juce::Point<float> visibleFraction, float panX, float panY) {
  visible_ = visibleFraction;
  panX_ = panX;
  panY_ = panY;
  repaint();
}

float DesignMiniMap::InnerWidth() const {
  return std::max(static_cast<float>(getWidth()) - 2.0f * kInset, 0.0f);
}

float DesignMiniMap::InnerHeight() const {
  return std::max(static_cast<float>(getHeight()) - 2.0f * kInset, 0.0f);
}

juce::Point<float> DesignMiniMap::Point(std::uint64_t id) const {
  const design::GraphLayout::Entry* entry = layout_.Find(id);
  if (entry == nullptr) return {};
  // Spacing matches the canvas's generation count: at least 3 columns. Example: maxDepth 4 gives
  // 5.25, so a node at depth 2 sits 2/5.25 of the inner width in from the inset.
  const float generations = std::max(static_cast<float>(layout_.maxDepth) + 1.25f, 3.0f);
  // At least one row, so an empty layout divides by 1 rather than 0.
  const auto rows = static_cast<float>(std::max(layout_.rows, 1));
  return {kInset + static_cast<float>(entry->depth) / generations * InnerWidth(),
          kInset + (entry->position + 0.5f) / rows * InnerHeight()};
}

juce::Rectangle<float> DesignMiniMap::ViewMark() const {
  const float iw = InnerWidth();
  const float ih = InnerHeight();
  // The mark is visible times inner wide and slides across the remaining width as pan goes from 0
  // to 1. Example: visible 0.5, pan 1, inner 200 gives x 110 and width 100, so it ends at the
  // inner right edge.
  return {kInset + (1.0f - visible_.x) * panX_ * iw, kInset + (1.0f - visible_.y) * panY_ * ih,
          std::max(visible_.x * iw, 0.0f), std::max(visible_.y * ih, 0.0f)};
}

juce::Point<float> DesignMiniMap::PanAt(juce::Point<float> position) const {
  return {AxisPan(position.x, InnerWidth(), visible_.x),
          AxisPan(position.y, InnerHeight(), visible_.y)};
}

void DesignMiniMap::resized() {
  // A new size changes every node's position, so the picture is drawn again on the next paint.
  nodesValid_ = false;
}

void DesignMiniMap::PaintNodes(juce::Graphics& g) {
  g.setColour(design::RoleColour(design::Role::Ground));
  g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(2.0f), 5.0f);
  // A map without an inner area has nowhere to put nodes.
  if (history_ == nullptr || InnerWidth() <= 0.0f || InnerHeight() <= 0.0f) return;
  const juce::Colour accent(design::kAccentBlue);
  const juce::Colour other = visual::Colour(0);
  for (const DesignHistory::Node& node : history_->nodes) {
    const juce::Colour colour = node.id == history_->current ? accent : other;
    const juce::Point<float> at = Point(node.id);
    // Only nodes whose parent is still in the history get a link; roots (parent 0) get just their
    // dot.
    if (node.parent != 0 && history_->Find(node.parent) != nullptr)
      design::WavePath(g, Point(node.parent), at, node.preview, colour, 0.9f, 7.0f, false);
    g.setColour(colour);
    g.fillEllipse(at.x - 2.0f, at.y - 2.0f, 4.0f, 4.0f);
  }
}

void DesignMiniMap::paint(juce::Graphics& g) {
  // Never below 1, so the picture has at least one pixel per logical pixel.
  const float scale =
      std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f);
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
  if (width > 0 && height > 0) {
    // Any change in scale, theme or pixel size makes the cached picture unusable, so it is drawn
    // again at the new size.
    if (!nodesValid_ || nodesScale_ != scale || nodesTheme_ != theme ||
        nodes_.getWidth() != width || nodes_.getHeight() != height) {
      nodes_ = juce::Image(juce::Image::ARGB, width, height, true);
      juce::Graphics target(nodes_);
      target.addTransform(juce::AffineTransform::scale(scale));
      PaintNodes(target);
      nodesScale_ = scale;
      nodesTheme_ = theme;
      nodesValid_ = true;
    }
    // The picture holds physical pixels; scaling by the inverse makes it cover the logical bounds
    // exactly.
    g.drawImageTransformed(nodes_, juce::AffineTransform::scale(1.0f / scale));
  }
  const juce::Colour text = design::RoleColour(design::Role::Text);
  const juce::Rectangle<float> mark = ViewMark();
  // The mark is drawn outside the cached picture, so a pan repaints only this part.
  g.setColour(text.withAlpha(0.07f));
  g.fillRect(mark);
  g.setColour(text.withAlpha(0.5f));
  g.drawRect(mark, 1.0f);
}

void DesignMiniMap::Pan(juce::Point<float> position) {
  // With no listener nothing can act on the pan, so it is not computed.
  if (!onPan) return;
  const juce::Point<float> pan = PanAt(position);
  onPan(pan.x, pan.y);
}

void DesignMiniMap::mouseDown(const juce::MouseEvent& event) {
  Pan(event.position);
}

void DesignMiniMap::mouseDrag(const juce::MouseEvent& event) {
  Pan(event.position);
}

}  // namespace vantorel::desktop
