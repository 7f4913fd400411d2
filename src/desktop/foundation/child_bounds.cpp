/*
 * Cuts every child of the view that reaches outside the view's local area down to its intersection
 * with that area; children already inside are left alone.
 */
#include "desktop/foundation/child_bounds.h"

namespace vantorel::desktop {

void KeepChildrenInside(juce::Component& view) {
  const juce::Rectangle<int> area = view.getLocalBounds();
  for (juce::Component* child : view.getChildren()) {
    const juce::Rectangle<int> bounds = child->getBounds();
    if (!area.contains(bounds)) child->setBounds(bounds.getIntersection(area));
  }
}

}  // namespace vantorel::desktop
