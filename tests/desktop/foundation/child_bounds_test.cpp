/*
 * KeepChildrenInside is checked against a table of view and child rectangles. Each child must be
 * cut to the view's own local area, and a second child that already fits must keep its bounds
 * unchanged.
 */
#include "desktop/foundation/child_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorel::desktop {
namespace {

TEST(KeepChildrenInside, CutsEveryChildToTheViewAndLeavesFittingOnesAlone) {
  // Components need the framework's GUI state in place before any is built.
  juce::ScopedJuceInitialiser_GUI gui;
  struct Case {
    const char* name;
    juce::Rectangle<int> view;
    juce::Rectangle<int> child;
    juce::Rectangle<int> expected;
  };
  // Rectangles are x, y, width, height. A child at x = -46 with width 78 spans -46..32, so its cut
  // keeps 0..32. A view placed at 500, 400 still cuts in its local 0..300. A child with nothing
  // inside becomes the empty rectangle.
  const Case cases[] = {
      {"inside", {0, 0, 300, 200}, {10, 20, 100, 40}, {10, 20, 100, 40}},
      {"touching every edge", {0, 0, 300, 200}, {0, 0, 300, 200}, {0, 0, 300, 200}},
      {"past the right edge", {0, 0, 300, 200}, {250, 20, 100, 40}, {250, 20, 50, 40}},
      {"at a negative x", {0, 0, 300, 200}, {-46, 14, 78, 32}, {0, 14, 32, 32}},
      {"past the bottom", {0, 0, 300, 24}, {8, 10, 80, 24}, {8, 10, 80, 14}},
      {"the view's position does not matter",
       {500, 400, 300, 200},
       {-10, -10, 20, 20},
       {0, 0, 10, 10}},
      {"wholly outside", {0, 0, 300, 200}, {379, 20, 30, 36}, {}},
      {"in a view without size", {0, 0, 0, 0}, {12, 12, 110, 36}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    juce::Component view;
    juce::Component child;
    juce::Component fitting;
    view.setBounds(c.view);
    view.addAndMakeVisible(child);
    view.addAndMakeVisible(fitting);
    child.setBounds(c.child);
    // At most 5 by 5 so it fits every view; in the zero-size view it becomes 0 by 0 and must stay
    // so.
    fitting.setBounds(0, 0, std::min(c.view.getWidth(), 5), std::min(c.view.getHeight(), 5));
    const auto fittingBefore = fitting.getBounds();
    KeepChildrenInside(view);
    EXPECT_EQ(child.getBounds(), c.expected);
    EXPECT_EQ(fitting.getBounds(), fittingBefore);
  }
}

}  // namespace
}  // namespace vantorel::desktop
