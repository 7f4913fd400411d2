/*
 * Checks the four-operator FM routing grid. First it checks the pure helpers that map an ordered
 * operator pair to a matrix control and lay out each cell. Then it checks the component: its cells
 * report amount edits through onAmountChange and menu requests through onControlMenu, while
 * SetPatch only shows the patch the owner hands back. The last test closes the loop through a
 * hosted processor, writing each reported amount into the patch, publishing it and returning it to
 * the grid.
 */
#include "desktop/panels/fm_routing_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// Drags a cell by (dx, dy) pixels from its centre.
void DragCell(juce::Component& cell, float dx, float dy,
              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
  // Calls the cell's mouse handlers directly with hand-built events, so no window or real input is
  // needed. Every event shares one time stamp and uses the centre as its mouse-down position. The
  // release keeps the same modifiers, so a context click stays a context click to the end.
  auto source = juce::Desktop::getInstance().getMainMouseSource();
  const auto start = cell.getLocalBounds().getCentre().toFloat();
  const auto now = juce::Time::getCurrentTime();
  const auto event = [&](juce::Point<float> at, bool dragged) {
    return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                            0.0f, 0.0f, &cell, &cell, now, start, now, 1, dragged);
  };
  cell.mouseDown(event(start, false));
  cell.mouseDrag(event(start.translated(dx, dy), true));
  cell.mouseUp(event(start.translated(dx, dy), true));
}

TEST(FmRoutingGrid, CellsMapToTheMatrixControls) {
  struct Case {
    int from, to, control;
  };
  // Every ordered pair of distinct operators from 1 to 4 has exactly one control, and the twelve
  // expected ids pin that mapping.
  const Case cases[] = {{1, 2, 49}, {1, 3, 52}, {1, 4, 55}, {2, 1, 46}, {2, 3, 53}, {2, 4, 56},
                        {3, 1, 47}, {3, 2, 50}, {3, 4, 57}, {4, 1, 48}, {4, 2, 51}, {4, 3, 54}};
  for (const Case& c : cases)
    EXPECT_EQ(FmRoutingCellControl(c.from, c.to),
              dsp::ControlId{static_cast<std::uint16_t>(c.control)})
        << c.from << ">" << c.to;
  // A cell on the diagonal, or an operator outside 1 to 4, maps to kNoControl rather than to some
  // neighbouring id.
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {0, 2}, {5, 1}})
    EXPECT_EQ(FmRoutingCellControl(from, to), dsp::kNoControl);
}

TEST(FmRoutingGrid, GeometryDropsTheFootnoteBelowOneHundredFiftyPixels) {
  struct Case {
    int width, height, row, column;
    juce::Rectangle<int> cell;
  };
  // At 300x200 the 258 pixels right of the 42-pixel label split into four columns of 64.5. Column
  // 0 rounds to width 64, and column 3 starts at 235 and runs 65 pixels to the edge. At 200 tall
  // the header and grid take 180, leaving 20; at 149 they take all 149.
  const Case cases[] = {
      {300, 200, 0, 0, {42, 20, 64, 40}},  // label 42, header 20, grid 160
      {300, 200, 3, 3, {235, 140, 65, 40}},
      {300, 149, 0, 0, {42, 14, 64, 33}},  // header 14, grid 135
      {100, 100, 1, 2, {60, 35, 20, 22}},  // label 20, grid 86
  };
  for (const Case& c : cases)
    EXPECT_EQ(FmRoutingCellBounds(c.width, c.height, c.row, c.column), c.cell)
        << c.width << "x" << c.height;
}

class FmRoutingGridTest : public ::testing::Test {
 protected:
  FmRoutingGridTest() {
    // Sizes the grid before any cell is read, since the cell bounds checked below come from the
    // layout.
    grid.setSize(360, 220);
    // Records every amount edit in order, so a test can assert both that one happened and that
    // none did.
    grid.onAmountChange = [this](dsp::ControlId id, float v) { changes.push_back({id, v}); };
  }
  juce::ScopedJuceInitialiser_GUI gui;
  FmRoutingControl grid;
  std::vector<std::pair<dsp::ControlId, float>> changes;
};

TEST_F(FmRoutingGridTest, DragsAndKeysReportAmountsAndPatchesReportNothing) {
  dsp::Patch patch;
  // Zeroes every routing amount so the drags below start from a known value.
  for (float& cell : patch.fm.matrix) cell = 0.0f;
  grid.SetPatch(patch);
  // Taking a patch only displays it and must not echo an edit back to the owner.
  EXPECT_TRUE(changes.empty());
  FmRoutingControl::Cell& cell = *grid.CellFor(2, 3);
  // Cell (2,3) sits at row 1, column 2, inset by 2 pixels on every side of its layout cell.
  EXPECT_EQ(cell.getBounds(), grid.CellBounds(1, 2)
                                  .withTrimmedLeft(2)
                                  .withTrimmedRight(2)
                                  .withTrimmedTop(2)
                                  .withTrimmedBottom(2));
  // A 100-pixel horizontal drag from 0 reports 8 on control 53, the 2 to 3 amount.
  DragCell(cell, 100.0f, 0.0f);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().first, dsp::ControlId{53});
  EXPECT_NEAR(changes.back().second, 8.0f, 1e-4f);
  // However far the drag goes, the amount stops at 20.
  DragCell(cell, 400.0f, -200.0f);
  EXPECT_FLOAT_EQ(changes.back().second, 20.0f);
  // The down key nudges the amount by 0.1 and returns true to say it consumed the key.
  EXPECT_TRUE(cell.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
  EXPECT_NEAR(changes.back().second, 19.9f, 1e-4f);
  // The grid holds the owner's patch, never its own edits.
  EXPECT_EQ(grid.patch.fm.matrix, patch.fm.matrix);
  changes.clear();
  // Index 9 (4*2+1) is the slot the 2 to 3 cell reads, as its value of 3 below shows.
  patch.fm.matrix[4 * 2 + 1] = 3.0f;
  grid.SetPatch(patch);
  // An external patch moves the cell without firing onAmountChange.
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(cell.getValue(), 3.0);
  // Text rounds to at most two decimals and drops trailing zeros: 3.0 shows as 3, 2.345 as 2.35.
  EXPECT_EQ(cell.getTextFromValue(3.0), "3");
  EXPECT_EQ(cell.getTextFromValue(2.345), "2.35");
  // Diagonal pairs have no cell at all.
  EXPECT_EQ(grid.CellFor(2, 2), nullptr);
  EXPECT_EQ(cell.getName(), "Operator 2 to operator 3");
}

TEST_F(FmRoutingGridTest, AContextClickAsksForTheCellsOptionsAndDragsNothing) {
  dsp::Patch patch;
  for (float& cell : patch.fm.matrix) cell = 0.0f;
  grid.SetPatch(patch);
  std::vector<dsp::ControlId> menus;
  // Collects the control each menu request names; the component argument is ignored here.
  grid.onControlMenu = [&menus](dsp::ControlId id, juce::Component*) { menus.push_back(id); };
  // Both a right click and a ctrl-held left click count as context clicks.
  const juce::ModifierKeys contextClicks[] = {
      juce::ModifierKeys::rightButtonModifier,
      juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};
  for (const juce::ModifierKeys mods : contextClicks) {
    DragCell(*grid.CellFor(2, 3), 100.0f, 0.0f, mods);
    // The 100-pixel drag that follows a context click must not move the amount.
    EXPECT_TRUE(changes.empty());
  }
  // There is one menu request per context click, each naming the clicked cell's control.
  EXPECT_EQ(menus, (std::vector<dsp::ControlId>{dsp::ControlId{53}, dsp::ControlId{53}}));
}

TEST(FmRoutingGridSound, RaisingAModulationAmountBrightensTheSound) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  // Publish reports whether the processor accepted the patch.
  const auto publish = [&host](const dsp::Patch& patch) { return host.Publish(patch); };
  // Measures brightness as the summed absolute step between neighbouring samples of channel 0
  // while a note is held. More high-frequency content gives larger steps.
  const auto edge = [&host] {
    double sum = 0.0;
    host.HoldNote(48, 20, 8, 300, [&sum](const juce::AudioBuffer<float>& buffer) {
      const float* s = buffer.getReadPointer(0);
      for (int i = 1; i < buffer.getNumSamples(); ++i) sum += std::abs(s[i] - s[i - 1]);
    });
    return sum;
  };
  // Starts from the processor's own session patch, so everything except the FM routing is what the
  // host already plays.
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Fm;
  for (float& cell : patch.fm.matrix) cell = 0.0f;
  // Only operator 1 is heard, so any change in sound must come from modulation into it.
  patch.fm.output = {true, false, false, false};
  dsp::SanitizePatch(patch);
  ASSERT_TRUE(publish(patch));
  // This is the baseline with no modulation; it must be above zero for the ratio checked below to
  // mean anything.
  const double plain = edge();
  ASSERT_GT(plain, 0.0);

  // The owner writes each amount and hands the patch back, as the board does.
  FmRoutingControl grid;
  grid.setSize(360, 220);
  // Each reported amount goes into the patch, is published, and is handed back to the grid, which
  // only then shows it.
  grid.onAmountChange = [&](dsp::ControlId id, float value) {
    dsp::WriteControl(patch, id, value);
    EXPECT_TRUE(publish(patch));
    grid.SetPatch(patch);
  };
  grid.SetPatch(patch);
  // Drags the 2 to 1 cell 60 pixels right. At 0.08 per pixel, as the 100-pixel drag to 8 shows,
  // this gives 4.8 on control 46.
  DragCell(*grid.CellFor(2, 1), 60.0f, 0.0f);
  EXPECT_NEAR(dsp::ReadControl(patch, dsp::ControlId{46}), 4.8f, 1e-3f);
  // Operator 2 now modulates the only audible operator, which must raise the edge measure by more
  // than half.
  EXPECT_GT(edge(), plain * 1.5);
}

}  // namespace
}  // namespace vantorel::desktop
