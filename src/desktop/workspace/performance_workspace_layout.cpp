/*
 * Computes where the Perform workspace's toolbar buttons, source editor panel and motion rack go,
 * and how tall the workspace wants to be, from a width and a few flags alone.
 * LayoutWorkspaceToolbar places pieces left to right. It drops to a new row 42 pixels lower
 * whenever the next piece would cross the right margin, and its final height feeds
 * WorkspacePreferredHeight.
 */
#include "desktop/workspace/performance_workspace_layout.h"

#include <algorithm>

#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

constexpr int kButtonHeight = 36;
constexpr int kRowStep = 42;
// Wide enough for "SOURCE" at the toolbar's type without squeezing it.
constexpr int kTabWidth = 76;
constexpr int kTabsWidth = 3 * kTabWidth;

}  // namespace

juce::Font WorkspaceFont(float height) {
  return MakeUiFont(height, false);
}

WorkspaceToolbarLayout LayoutWorkspaceToolbar(int width, bool yourControls, bool rhythm) {
  WorkspaceToolbarLayout result;
  // Width is floored at 24, so `right` never falls below the 12-pixel margin.
  const int right = std::max(width, 24) - kWorkspaceMargin;
  int x = kWorkspaceMargin;
  int y = kWorkspaceMargin;
  if (yourControls) {
    result.slots[0] = {kWorkspaceMargin, kWorkspaceMargin, 116, kButtonHeight};
    result.slots[1] =
        width < 222
            ? juce::Rectangle<int>(kWorkspaceMargin, kWorkspaceMargin + kRowStep, 76, kButtonHeight)
            : juce::Rectangle<int>(134, kWorkspaceMargin, 76, kButtonHeight);
    x = result.slots[1].getX() + 82;
    y = result.slots[1].getY();
    // With slot 1 at x=134, this tests 134+198=332 against `right`. At width 300, `right` is 288,
    // so CONTROL starts a new row.
    if (result.slots[1].getX() + 198 > right) {
      x = kWorkspaceMargin;
      y += kRowStep;
    }
    result.slots[6] = {x, y, 116, kButtonHeight};
    if (x + 232 > right) {
      x = kWorkspaceMargin;
      y += kRowStep;
    } else {
      x += 122;
    }
  }
  result.slots[5] = {x, y, 110, kButtonHeight};
  // The "+ BOX" slot keeps its row only if the three tabs also fit after it. Otherwise the tabs
  // start the next row at the margin.
  if (x + 122 + kTabsWidth > right) {
    x = kWorkspaceMargin;
    y += kRowStep;
  } else {
    x += 122;
  }

  const bool narrow = width < 1000;
  const int yourWidth = narrow ? 112 : 120;
  const int sequenceWidth = narrow ? 78 : 84;
  const int arpsWidth = rhythm ? 96 : 56;
  const int total = yourWidth + sequenceWidth + arpsWidth;
  const int spare = width - total - 24;
  // Example at width 800 (not narrow): total = 120+84+56 = 260 and spare = 516, so g = min(258, 6)
  // = 6.
  const int g = spare > 1 ? std::min(spare / 2, 6) : 0;
  // On a surface narrower than the group itself, the group starts at the margin rather than
  // off the left edge, where its first buttons could not be reached.
  const int m = std::max(right - total - 2 * g, kWorkspaceMargin);

  int tabX = x;
  int groupY = y;
  // When the tabs and the right-aligned group cannot share a row, the group drops one row and the
  // tabs stay at x. Otherwise the tabs are centred in the gap between x and m.
  if (x + total + 2 * g + kTabsWidth + kWorkspaceMargin > right) {
    groupY = y + kRowStep;
  } else {
    tabX = x + std::max((m - x - kTabsWidth - kWorkspaceMargin) / 2, 0);
  }
  for (int tab = 0; tab < 3; ++tab)
    result.slots[static_cast<std::size_t>(2 + tab)] = {tabX + tab * kTabWidth, y, kTabWidth,
                                                       kButtonHeight};
  result.slots[7] = {m, groupY, yourWidth, kButtonHeight};
  result.slots[8] = {result.slots[7].getRight() + g, groupY, sequenceWidth, kButtonHeight};
  result.slots[9] = {result.slots[8].getRight() + g, groupY, arpsWidth, kButtonHeight};
  // A 36-pixel button plus the 12-pixel margin below it.
  result.height = groupY + 48;
  return result;
}

juce::Rectangle<int> WorkspacePanelBounds(juce::Rectangle<int> area,
                                          const WorkspaceNavigationState& state, int workbenchArea,
                                          int panelWidth, int panelHeight) {
  if (state.page == WorkspacePage::Source && (state.source == 0 || workbenchArea == 0)) return area;
  const int w = area.getWidth();
  const int h = area.getHeight();
  // The automatic width is the whole area below 1120, otherwise 84% capped at 1180. For example,
  // w=1300 gives 1092.
  int width = panelWidth > 0 ? panelWidth : (w < 1120 ? w : std::min(w * 84 / 100, 1180));
  // Never narrower than 320, unless the area itself is narrower.
  width = std::min(std::max(width, 320), std::max(w, 0));
  int height = (state.page == WorkspacePage::Mix || panelHeight <= 0) ? h : panelHeight;
  height = std::min(height, std::max(h, 0));
  return {area.getX() + (w - width) / 2, area.getY() + (h - height) / 2, width, height};
}

int WorkspacePreferredHeight(int width, int minimumHeight, const WorkspaceHeightInputs& in) {
  int value = 0;
  if (in.designMode && !in.classic && !in.yourControls) {
    value = 542;
  } else if (in.yourControls) {
    value = 350;
  } else {
    // The toolbar is measured without the your-controls slots, because that mode returns a fixed
    // height above.
    const int toolbar = LayoutWorkspaceToolbar(width, false, in.rhythm).height;
    if (in.classic)
      value = toolbar + 462;
    else if (in.rhythm)
      value = toolbar + 12 + std::max(in.drawer, 460);
    else
      value = toolbar + 12 + (width <= 763 ? 378 : 272) + in.wave + (in.hasBox ? in.rail + 12 : 0) +
              (in.inlineMixer > 0 ? in.inlineMixer + 12 : 0);
  }
  return std::max(minimumHeight, value);
}

int WorkspaceMotionRackHeight(int contentWidth) {
  return contentWidth > 739 ? 96 : 202;
}

}  // namespace vantorel::desktop
