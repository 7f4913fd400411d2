/*
 * Checks the pure layout functions of the performance workspace against fixed rectangles and
 * heights. It covers the toolbar's slot rectangles, the bounds of the editor panel, the preferred
 * window height and the height of the motion rack. Each test feeds in widths, flags and stored
 * sizes and compares the result against numbers worked out from the 12-pixel margins, the 6-pixel
 * gaps and the 36-pixel rows.
 */
#include "desktop/workspace/performance_workspace_layout.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

using R = juce::Rectangle<int>;

// At width 200 slot 1 wraps to a second row at y 54 (12 + 36 + 6). At width 1400 it follows slot 0
// on the first row at x 134 (12 + 116 + 6), and slot 6 follows it at 216 (134 + 76 + 6).
TEST(WorkspaceToolbar, NarrowYourControlsMovesArrangeToTheSecondRow) {
  const auto bar = LayoutWorkspaceToolbar(200, true, false);
  EXPECT_EQ(bar.slots[0], R(12, 12, 116, 36));
  EXPECT_EQ(bar.slots[1], R(12, 54, 76, 36));
  const auto wide = LayoutWorkspaceToolbar(1400, true, false);
  EXPECT_EQ(wide.slots[1], R(134, 12, 76, 36));
  EXPECT_EQ(wide.slots[6], R(216, 12, 116, 36));
}

TEST(WorkspaceToolbar, RightGroupWidthsFollowTheWidthAndTheRhythmEditor) {
  struct Case {
    int width;
    bool rhythm;
    int your, sequence, arps;
  };
  // Widths of 1000 and up give the larger 120/84 widths, and anything narrower gives 112/78. Slot
  // 9 grows from 56 to 96 whenever the rhythm editor is open, whatever the width.
  const Case cases[] = {{1000, false, 120, 84, 56},
                        {1000, true, 120, 84, 96},
                        {999, false, 112, 78, 56},
                        {600, true, 112, 78, 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto bar = LayoutWorkspaceToolbar(c.width, false, c.rhythm);
    EXPECT_EQ(bar.slots[7].getWidth(), c.your);
    EXPECT_EQ(bar.slots[8].getWidth(), c.sequence);
    EXPECT_EQ(bar.slots[9].getWidth(), c.arps);
    // The group ends at the right margin and the tabs sit side by side.
    EXPECT_EQ(bar.slots[9].getRight(), c.width - 12);
    EXPECT_EQ(bar.slots[3].getX(), bar.slots[2].getRight());
    EXPECT_EQ(bar.slots[4].getX(), bar.slots[3].getRight());
  }
}

TEST(WorkspaceToolbar, EverySlotStaysInsideAtEveryWidth) {
  // Steps by 7 from 24 up to 2400, so odd widths and very narrow ones are exercised with and
  // without Your Controls. The toolbar is never shorter than one 36-pixel row plus both margins.
  for (int width = 24; width <= 2400; width += 7) {
    for (const bool your : {false, true}) {
      const auto bar = LayoutWorkspaceToolbar(width, your, false);
      EXPECT_GE(bar.height, 48);
      for (const auto& slot : bar.slots) {
        // Empty slots are hidden ones and carry no position to check.
        if (slot.isEmpty()) continue;
        EXPECT_GE(slot.getX(), 12) << width;
        EXPECT_LE(slot.getBottom() + 12, bar.height) << width;
      }
      // Where the row is wide enough, the tabs never run into the right-hand group.
      if (width >= 700 && bar.slots[7].getY() == bar.slots[2].getY()) {
        EXPECT_LE(bar.slots[4].getRight(), bar.slots[7].getX()) << width;
      }
    }
  }
}

TEST(WorkspacePanel, MixPanelWidthFollowsTheAreaOrTheStoredWidth) {
  WorkspaceNavigationState mix;
  mix.page = WorkspacePage::Mix;
  mix.editorOpen = true;
  struct Case {
    int areaWidth, panelWidth, expected;
  };
  // With no stored width the mix panel follows the area: 1200 gives 1008, 1500 gives 1180, and
  // 1000 or less takes the whole area. A stored 200 is raised to 320, and a stored 1400 is cut to
  // the 1000-pixel area.
  const Case cases[] = {{1200, 0, 1008},  {1500, 0, 1180},    {1000, 0, 1000},
                        {1000, 200, 320}, {1000, 1400, 1000}, {200, 0, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.areaWidth);
    const R panel = WorkspacePanelBounds({12, 60, c.areaWidth, 700}, mix, 1, c.panelWidth, 300);
    EXPECT_EQ(panel.getWidth(), c.expected);
    // On the mix page the panel is always full height, centred.
    EXPECT_EQ(panel.getHeight(), 700);
    // For area 1200 and width 1008 the panel starts at x 12 + 96 = 108.
    EXPECT_EQ(panel.getX(), 12 + (c.areaWidth - c.expected) / 2);
  }
}

TEST(WorkspacePanel, SubtractiveMaterialFillsTheWholeArea) {
  WorkspaceNavigationState s;
  s.editorOpen = true;
  const R area(12, 60, 1600, 800);
  EXPECT_EQ(WorkspacePanelBounds(area, s, 3, 500, 400), area);
  s.source = 1;
  // Source 0 fills the area whatever the area index, and source 1 fills it at area 0.
  EXPECT_EQ(WorkspacePanelBounds(area, s, 0, 500, 400), area);
  // Any other case uses the stored 500x400 size, centred: x 12 + (1600 - 500) / 2 = 562 and y 60 +
  // (800 - 400) / 2 = 260.
  EXPECT_EQ(WorkspacePanelBounds(area, s, 2, 500, 400), R(562, 260, 500, 400));
}

TEST(WorkspaceHeight, FollowsTheOpenViewAndTheStoredSizes) {
  WorkspaceHeightInputs in;
  const int toolbar = LayoutWorkspaceToolbar(1200, false, false).height;
  // The default height is the toolbar, a 12-pixel gap, a 272-pixel surface and 224 more. At width
  // 700 the surface grows to 378.
  EXPECT_EQ(WorkspacePreferredHeight(1200, 0, in), toolbar + 12 + 272 + 224);
  EXPECT_EQ(WorkspacePreferredHeight(700, 0, in),
            LayoutWorkspaceToolbar(700, false, false).height + 12 + 378 + 224);
  in.hasBox = true;
  // A box of the musician's own adds a 128-pixel row and its 12-pixel gap.
  EXPECT_EQ(WorkspacePreferredHeight(1200, 0, in), toolbar + 12 + 272 + 224 + 128 + 12);
  in.rhythm = true;
  in.drawer = 320;
  const int rhythmToolbar = LayoutWorkspaceToolbar(1200, false, true).height;
  // With the rhythm drawer open the height uses the rhythm toolbar, and a stored drawer of 320
  // gives 460 below the gap.
  EXPECT_EQ(WorkspacePreferredHeight(1200, 0, in), rhythmToolbar + 12 + 460);
  in.drawer = 900;
  // A stored drawer of 900 is used as it stands.
  EXPECT_EQ(WorkspacePreferredHeight(1200, 0, in), rhythmToolbar + 12 + 900);
  in.yourControls = true;
  in.designMode = true;
  // Your Controls in design mode gives a fixed 350, unless a second argument of 2000 is passed,
  // which is returned unchanged.
  EXPECT_EQ(WorkspacePreferredHeight(1200, 0, in), 350);
  EXPECT_EQ(WorkspacePreferredHeight(1200, 2000, in), 2000);
}

TEST(WorkspaceSurface, MotionRackTakesTwoRowsOnNarrowSurfaces) {
  // 740 is the threshold: at 740 and wider the rack is one 96-pixel row, and just below it becomes
  // 202 pixels tall.
  EXPECT_EQ(WorkspaceMotionRackHeight(740), 96);
  EXPECT_EQ(WorkspaceMotionRackHeight(739), 202);
}

}  // namespace
}  // namespace vantorel::desktop
