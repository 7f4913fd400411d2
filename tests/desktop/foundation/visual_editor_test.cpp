/*
 * Checks the visual editor's layout and mapping helpers against tables of expected numbers, then
 * drives a sized VisualEditor with simulated presses and drags. The fixture wires onEdit to feed
 * each published patch straight back through SetPatch, so a drag keeps building on its own last
 * edit. It also records every control-menu request together with its anchor component. The
 * interaction tests check that a press edits only the controls it aims at, and that popup clicks
 * edit nothing at all.
 */
#include "desktop/foundation/visual_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using control_test::kControlClick;
using control_test::kRight;
using control_test::SanitizedPatch;

// The free functions take the area as a plain int, so the enum values are cast once here.
constexpr int kSpace = static_cast<int>(VisualArea::Space);
constexpr int kMix = static_cast<int>(VisualArea::Mix);
constexpr int kShape = static_cast<int>(VisualArea::Shape);
constexpr int kFilter = static_cast<int>(VisualArea::Filter);
constexpr int kMotion = static_cast<int>(VisualArea::Motion);

// The tests name controls by their raw numeric ids, so this wraps the cast to dsp::ControlId.
float Read(const dsp::Patch& patch, int id) {
  return dsp::ReadControl(patch, static_cast<dsp::ControlId>(id));
}

TEST(VisualEditorPlot, FollowsTheAreaAndTheEditorSize) {
  struct Case {
    int area, width, height;
    bool filterEnvelope;
    juce::Rectangle<float> plot;
  };
  // In every case the plot is inset 20 px on each side, so a 400 px editor gives width 360. Tall
  // editors end the plot 63 px above the bottom (29 + 208 = 237 of 300). Short ones end it 37 px
  // above (11 + 102 = 113 of 150).
  const Case cases[] = {
      // A caption band of 18 and 52 px of read-out room from 160 px up.
      {0, 400, 300, false, {20, 29, 360, 208}},
      {3, 600, 200, false, {20, 29, 560, 108}},
      // Short editors drop the caption band and keep 26 px below the plot.
      {0, 400, 150, false, {20, 11, 360, 102}},
      {4, 400, 159, false, {20, 11, 360, 111}},
      // SHAPE stacks two envelopes from 210 px up, each in its own half.
      {kShape, 400, 300, false, {20, 34, 360, 87}},
      {kShape, 400, 300, true, {20, 176, 360, 87}},
      {kShape, 400, 210, false, {20, 34, 360, 42}},
      {kShape, 400, 210, true, {20, 131, 360, 42}},
      // Below 210 px one envelope under a 22 px caption band, whichever envelope is asked for.
      {kShape, 400, 209, false, {20, 33, 360, 113}},
      {kShape, 400, 209, true, {20, 33, 360, 113}},
      {kShape, 400, 150, false, {20, 33, 360, 80}},
      // Nothing left: the plot collapses instead of turning negative.
      {0, 10, 10, false, {20, 11, 0, 0}},
      {kShape, 0, 0, true, {20, 33, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "area " << c.area << " " << c.width << "x" << c.height
                                      << (c.filterEnvelope ? " filter" : ""));
    // Rectangle equality is exact, so every coordinate in the table must match to the last bit.
    EXPECT_EQ(VisualEditorPlot(c.area, c.width, c.height, c.filterEnvelope), c.plot);
  }
}

// The 100 px plot splits into equal rows from y 30. Five rows are 20 px each, so 49.9 is row 0 and
// 50 is row 1. Four rows are 25 px, so 55 is row (55 - 30) / 25 = 1. Points above or below the
// plot clamp to the first or last row, and zero rows give row 0.
TEST(VisualEditorRows, MapHeightsAndControls) {
  const juce::Rectangle<float> plot{20, 30, 400, 100};
  struct Case {
    float y;
    int rows, row;
  };
  for (const auto& c : std::vector<Case>{{30, 5, 0},
                                         {49.9f, 5, 0},
                                         {50, 5, 1},
                                         {129.9f, 5, 4},
                                         {130, 5, 4},
                                         {500, 5, 4},
                                         {-50, 5, 0},
                                         {55, 4, 1},
                                         {129, 4, 3},
                                         {60, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "y " << c.y << " rows " << c.rows);
    EXPECT_EQ(VisualRowAt(plot, c.rows, c.y), c.row);
  }
  EXPECT_EQ(VisualRowCount(kSpace), 5);
  EXPECT_EQ(VisualRowCount(kMix), 4);
  // Area 0 has no rows.
  EXPECT_EQ(VisualRowCount(0), 0);
  // Each SPACE row, top to bottom, maps to one effect control.
  const int space[] = {141, 142, 143, 146, 149};
  const char* fx[] = {"DRIVE", "TONE", "CHORUS", "DELAY", "REVERB"};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(VisualRowControl(kSpace, row), space[row]);
    EXPECT_STREQ(VisualRowName(kSpace, row), fx[row]);
  }
  // The mix lists the four playable sources in display order.
  const int levels[] = {73, 74, 75, 205};
  const char* engines[] = {"SUBTRACTIVE", "FM", "ADDITIVE", "WAVETABLE"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(VisualRowControl(kMix, row), levels[row]);
    EXPECT_STREQ(VisualRowName(kMix, row), engines[row]);
  }
  // A row past the end, or a row in an area without rows, maps to no control.
  EXPECT_EQ(VisualRowControl(kMix, 4), dsp::kNoControl);
  EXPECT_EQ(VisualRowControl(0, 0), dsp::kNoControl);
}

TEST(VisualEditorRows, FlagsToggleTheirOwnSwitchOnly) {
  dsp::Patch patch = SanitizedPatch();
  for (int row = 0; row < 5; ++row) {
    // Each row is toggled on a fresh copy, so the other rows can be compared with the untouched
    // patch.
    dsp::Patch copy = patch;
    const bool before = VisualRowOn(copy, kSpace, row);
    ToggleVisualRow(copy, kSpace, row);
    EXPECT_NE(VisualRowOn(copy, kSpace, row), before) << row;
    for (int other = 0; other < 5; ++other)
      if (other != row) {
        EXPECT_EQ(VisualRowOn(copy, kSpace, other), VisualRowOn(patch, kSpace, other));
      }
  }
  // Mix row 3 switches engine slot 4, not slot 3, and leaves slot 0 on.
  ToggleVisualRow(patch, kMix, 3);
  EXPECT_FALSE(patch.mix.engine[4].enabled);
  EXPECT_TRUE(patch.mix.engine[0].enabled);
  // Rows outside the list change nothing.
  const dsp::Patch before = patch;
  ToggleVisualRow(patch, kMix, 7);
  ToggleVisualRow(patch, 0, 0);
  // Comparing whole patches proves that neither call touched anything.
  EXPECT_EQ(patch, before);
}

TEST(VisualEditorMenu, NamesTheControlUnderThePointer) {
  struct Case {
    int area;
    std::size_t source;
    bool bus, filterEnvelope;
    int handle, row;
    int control;
  };
  // Bus mode in FILTER names control 9 whatever the source. SHAPE uses the handle and the envelope
  // flag, SPACE and MIX use the row, and source 3 in SHAPE has no control.
  const Case cases[] = {
      {0, 0, false, false, 0, 0, 3},         {0, 1, false, false, 0, 0, 46},
      {0, 2, false, false, 0, 0, 58},        {0, 4, false, false, 0, 0, 203},
      {kFilter, 1, true, false, 0, 0, 9},    {kFilter, 1, false, false, 0, 0, 100},
      {kFilter, 4, false, false, 0, 0, 212}, {kShape, 0, false, false, 2, 0, 87},
      {kShape, 2, false, true, 3, 0, 116},   {kShape, 4, false, true, 0, 0, 214},
      {kSpace, 0, false, false, 0, 3, 146},  {kMix, 0, false, false, 0, 2, 75},
      {kMotion, 2, false, false, 0, 0, 154}, {kShape, 3, false, false, 1, 0, dsp::kNoControl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "area " << c.area << " source " << c.source);
    EXPECT_EQ(VisualMenuControl(c.area, c.source, c.bus, c.filterEnvelope, c.handle, c.row),
              c.control);
  }
}

// Points sit 10 px apart on one line. A press at x 5 is equally far from the first two, and the
// lower index wins; at 5.1 the second is nearer. Distance is two-dimensional, so (31, 40) still
// picks the last point.
TEST(VisualEditorHandles, EqualDistancesGoToTheLowerPoint) {
  const std::array<juce::Point<float>, 4> points = {
      {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}, {30.0f, 0.0f}}};
  struct Case {
    juce::Point<float> at;
    int handle;
  };
  for (const auto& c : std::vector<Case>{
           {{5, 0}, 0}, {{5.1f, 0}, 1}, {{15, 3}, 1}, {{25, -2}, 2}, {{31, 40}, 3}, {{-9, 0}, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(NearestVisualHandle(points, c.at), c.handle);
  }
}

// The phase runs over four cycles of the plot, so 1/16 is a quarter of the way through the first
// cycle.
TEST(VisualEditorSketch, ValuesFollowTheSourceShapeControls) {
  dsp::Patch patch = SanitizedPatch();
  patch.osc.sine = 1.0f;
  patch.osc.saw = 0.0f;
  patch.osc.square = 0.0f;
  // A quarter of the first of four cycles: the sine's peak.
  EXPECT_NEAR(VisualSourceValue(patch, 0, 1.0f / 16.0f), 1.0f, 1e-5f);
  patch.osc.sine = 0.0f;
  patch.osc.saw = 1.0f;
  // The saw alone gives -0.5 at the same phase.
  EXPECT_NEAR(VisualSourceValue(patch, 0, 1.0f / 16.0f), -0.5f, 1e-5f);
  // FM without modulation is a plain sine; the retired source draws a flat line.
  dsp::WriteControl(patch, dsp::ControlId{46}, 0.0f);
  EXPECT_NEAR(VisualSourceValue(patch, 1, 1.0f / 16.0f), 1.0f, 1e-5f);
  // Source 3 and any index past the last source both draw a flat line.
  EXPECT_EQ(VisualSourceValue(patch, 3, 0.3f), 0.0f);
  EXPECT_EQ(VisualSourceValue(patch, 9, 0.3f), 0.0f);
  // One additive partial: 0.45 of a sine.
  dsp::WriteControl(patch, dsp::ControlId{58}, 1.0f);
  EXPECT_NEAR(VisualSourceValue(patch, 2, 1.0f / 16.0f), 0.45f, 1e-5f);

  struct Case {
    float value, height;
  };
  // Within [-1, 1] the height is 0.5 - 0.38 × value: 1 maps to 0.12, -1 to 0.88, and 0.5 to 0.5 -
  // 0.19 = 0.31. Values beyond the range clamp, and NaN falls back to the centre.
  for (const auto& c : std::vector<Case>{{0.0f, 0.5f},
                                         {1.0f, 0.12f},
                                         {-1.0f, 0.88f},
                                         {1.01f, 0.12f},
                                         {-7.0f, 0.88f},
                                         {0.5f, 0.31f},
                                         {std::nanf(""), 0.5f}}) {
    SCOPED_TRACE(c.value);
    EXPECT_NEAR(VisualSketchHeight(c.value), c.height, 1e-6f);
  }
}

// Fixture with a 400 × 300 editor on source 0 of a sanitized patch, plus recorders for edits and
// menu requests.
class VisualEditorTest : public ::testing::Test {
 protected:
  VisualEditorTest() {
    editor.setSize(400, 300);
    editor.SetPatch(SanitizedPatch(), 0);
    // The owner publishes each edit and answers with the new patch.
    editor.onEdit = [this](const dsp::Patch& edited) {
      published.push_back(edited);
      editor.SetPatch(edited, editor.source);
    };
    editor.onControlMenu = [this](dsp::ControlId id, juce::Component* at) {
      menus.push_back(id);
      anchors.push_back(at);
    };
  }

  void Press(juce::Point<float> at, juce::ModifierKeys mods = control_test::kLeft) {
    control_test::Press(editor, at, mods);
  }

  // Members are built in declaration order, so the JUCE GUI runtime exists before the editor
  // component is constructed.
  juce::ScopedJuceInitialiser_GUI juce_;
  VisualEditor editor;
  std::vector<dsp::Patch> published;
  std::vector<dsp::ControlId> menus;
  std::vector<juce::Component*> anchors;
};

// A fresh editor starts on area 0, source 0, with no mode flags set and no drag in progress.
TEST_F(VisualEditorTest, StartsOnTheSourceAreaAndNeverTakesFocus) {
  VisualEditor fresh;
  EXPECT_EQ(fresh.area, 0);
  EXPECT_EQ(fresh.source, 0u);
  EXPECT_FALSE(fresh.busFilter || fresh.filterEnvelope || fresh.dragging);
  EXPECT_FALSE(fresh.getWantsKeyboardFocus());
  EXPECT_FALSE(fresh.getMouseClickGrabsKeyboardFocus());
  // An out-of-range source is clamped to the last one, index 4.
  fresh.SetPatch(SanitizedPatch(), 7);
  EXPECT_EQ(fresh.source, 4u);
}

// The plot counts as half-open, so presses on its right and bottom edges fall outside it and
// publish nothing.
TEST_F(VisualEditorTest, PlotEdgesLeftAndTopBelongToThePlot) {
  editor.area = kMotion;
  const juce::Rectangle<float> plot = editor.Plot(false);
  Press({plot.getRight(), plot.getCentreY()});
  EXPECT_FALSE(editor.dragging);
  Press({plot.getCentreX(), plot.getBottom()});
  EXPECT_FALSE(editor.dragging);
  EXPECT_TRUE(published.empty());

  Press(plot.getTopLeft());
  EXPECT_TRUE(editor.dragging);
  ASSERT_EQ(published.size(), 1u);
  // Left edge: the slowest rate; top edge: full depth.
  EXPECT_FLOAT_EQ(Read(published.back(), 154), 0.01f);
  EXPECT_FLOAT_EQ(Read(published.back(), 155), 1.0f);
  EXPECT_FLOAT_EQ(Read(editor.patch, 154), 0.01f);

  // The drag continues from the published patch and clamps past the plot.
  control_test::Drag(editor, plot.getTopLeft(),
                     {plot.getRight() + 500.0f, plot.getBottom() + 9.0f});
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FLOAT_EQ(Read(published.back(), 154), 40.0f);
  EXPECT_FLOAT_EQ(Read(published.back(), 155), 0.0f);
  // After a release, a drag without a new press must publish nothing.
  control_test::Release(editor, plot.getTopLeft(), plot.getCentre());
  EXPECT_FALSE(editor.dragging);
  control_test::Drag(editor, plot.getTopLeft(), plot.getCentre());
  EXPECT_EQ(published.size(), 2u);
}

TEST_F(VisualEditorTest, ShapeChoosesTheEnvelopeByHeight) {
  // At 209 px SHAPE shows a single envelope, so even the lower part of the editor belongs to the
  // amp envelope.
  editor.area = kShape;
  editor.setSize(400, 209);
  // Only the amp envelope exists: a press low in the editor still grabs it.
  const juce::Rectangle<float> amp = editor.Plot(false);
  Press({amp.getCentreX(), amp.getBottom() - 1.0f});
  EXPECT_FALSE(editor.filterEnvelope);
  ASSERT_EQ(published.size(), 1u);

  // From 210 px the filter envelope fills the lower half, starting below half of 210.
  editor.setSize(400, 210);
  const juce::Rectangle<float> lower = editor.Plot(true);
  ASSERT_GT(lower.getY(), 105.0f);
  // The release handle of the filter envelope sits at the plot's bottom; dragging it to the
  // far right sets the longest filter release of the subtractive source (ids 91..94).
  const auto points = VisualEnvelopePixels(editor.patch, 0, true, lower);
  // The release point lies on the plot's bottom edge, which is outside it: press just above.
  const juce::Point<float> release = points[3].translated(0.0f, -1.0f);
  const dsp::Patch before = editor.patch;
  Press(release);
  EXPECT_TRUE(editor.filterEnvelope);
  EXPECT_EQ(editor.handle, 3);
  control_test::Drag(editor, release, {lower.getRight() + 50.0f, lower.getBottom()});
  EXPECT_FLOAT_EQ(Read(published.back(), 94), dsp::ControlFromNormalized(dsp::ControlId{94}, 1.0f));
  // Control 88 is compared to show the drag wrote only the release stage.
  EXPECT_EQ(Read(published.back(), 88), Read(before, 88));

  // Exactly half the height is not below it.
  control_test::Release(editor, release, release);
  // y 105 is exactly half of 210, so this press goes to the amp envelope.
  Press({200.0f, 105.0f});
  EXPECT_FALSE(editor.filterEnvelope);
}

TEST_F(VisualEditorTest, SpaceDotTogglesAndRailDrags) {
  editor.area = kSpace;
  const juce::Rectangle<float> plot = editor.Plot(false);
  // With the 208 px plot of a 400 × 300 editor, each of the five rows is 41.6 px high.
  const float rowHeight = plot.getHeight() / 5.0f;
  // 3.5 rows down is the vertical middle of row 3, the delay row.
  const float delayRow = plot.getY() + 3.5f * rowHeight;
  const bool delayOn = editor.patch.fx.delay_enabled;
  // x + 22 is still on the row's on/off dot, so the press toggles the switch and starts no drag.
  Press({plot.getX() + 22.0f, delayRow});
  EXPECT_FALSE(editor.dragging);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_NE(published[0].fx.delay_enabled, delayOn);
  EXPECT_EQ(published[0].fx.reverb_enabled, editor.patch.fx.reverb_enabled);

  // One pixel further right is the rail: the press starts a drag and sets the level from the x
  // position, which is 0 at the rail's start.
  Press({plot.getX() + 23.0f, delayRow});
  EXPECT_TRUE(editor.dragging);
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1].fx.delay_enabled, published[0].fx.delay_enabled);
  EXPECT_FLOAT_EQ(Read(published[1], 146), 0.0f);
  // Halfway along the rail.
  const float middle = plot.getX() + kVisualRailStart + (plot.getWidth() - kVisualRailShrink) / 2;
  control_test::Drag(editor, {plot.getX() + 23.0f, delayRow}, {middle, delayRow});
  EXPECT_NEAR(Read(published.back(), 146), 0.5f, 1e-5f);
}

TEST_F(VisualEditorTest, MixRowsWriteTheLayerLevels) {
  editor.area = kMix;
  const juce::Rectangle<float> plot = editor.Plot(false);
  // Two pixels above the plot's bottom is the last mix row, the wavetable layer.
  const float wavetableRow = plot.getBottom() - 2.0f;
  const dsp::Patch before = editor.patch;
  // Pressing near the right end sets that layer's level close to the top of its range and leaves
  // the other three levels alone.
  Press({plot.getRight() - 1.0f, wavetableRow});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_GT(Read(published[0], 205), 1.9f);
  for (int id : {73, 74, 75}) EXPECT_EQ(Read(published[0], id), Read(before, id)) << id;
  // Its dot switches the wavetable layer.
  Press({plot.getX() + 5.0f, wavetableRow});
  EXPECT_NE(published.back().mix.engine[4].enabled, before.mix.engine[4].enabled);
  EXPECT_EQ(published.back().mix.engine[1].enabled, before.mix.engine[1].enabled);
}

TEST_F(VisualEditorTest, FilterDragSwitchesTheLayerFilterOnOrEditsTheBus) {
  // Layer filter is switched off first, so the press must turn it on as well as set the cutoff and
  // resonance.
  editor.area = kFilter;
  dsp::Patch off = editor.patch;
  off.mix.engine[0].filter_enabled = false;
  editor.SetPatch(off, 0);
  const juce::Rectangle<float> plot = editor.Plot(false);
  // A point a quarter across and three quarters down gives normalized 0.25 on both axes, since y
  // grows downward.
  const juce::Point<float> at{plot.getX() + plot.getWidth() * 0.25f,
                              plot.getY() + plot.getHeight() * 0.75f};
  Press(at);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].mix.engine[0].filter_enabled);
  EXPECT_NEAR(dsp::ControlToNormalized(dsp::ControlId{89}, Read(published[0], 89)), 0.25f, 1e-4f);
  EXPECT_NEAR(dsp::ControlToNormalized(dsp::ControlId{90}, Read(published[0], 90)), 0.25f, 1e-4f);
  EXPECT_EQ(Read(published[0], 9), Read(off, 9));

  // The same press with bus mode writes bus controls 9 and 10 instead, and leaves the layer filter
  // off and its controls unchanged.
  editor.SetPatch(off, 0);
  editor.busFilter = true;
  Press(at);
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FALSE(published[1].mix.engine[0].filter_enabled);
  EXPECT_NEAR(dsp::ControlToNormalized(dsp::ControlId{9}, Read(published[1], 9)), 0.25f, 1e-4f);
  EXPECT_NEAR(dsp::ControlToNormalized(dsp::ControlId{10}, Read(published[1], 10)), 0.25f, 1e-4f);
  EXPECT_EQ(Read(published[1], 89), Read(off, 89));
}

TEST_F(VisualEditorTest, SourceDragShapesTheSelectedSource) {
  const juce::Rectangle<float> plot = editor.Plot(false);
  // For source 0, a press a quarter across the top edge sets control 3 to 0.25, control 2 to 0.75,
  // and control 7 to 0.98.
  Press({plot.getX() + plot.getWidth() * 0.25f, plot.getY()});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_NEAR(Read(published[0], 3), 0.25f, 1e-5f);
  EXPECT_NEAR(Read(published[0], 2), 0.75f, 1e-5f);
  EXPECT_NEAR(Read(published[0], 7), 0.98f, 1e-5f);

  // Switching to source 4 makes the same plot edit that source's controls, 202 and 203, and leaves
  // source 0's control 3 as it was.
  editor.SetPatch(published[0], 4);
  Press({plot.getRight() - 0.01f, plot.getBottom() - 0.01f});
  EXPECT_NEAR(Read(published.back(), 203), 1.0f, 1e-3f);
  EXPECT_EQ(Read(published.back(), 202), 0.0f);
  EXPECT_EQ(Read(published.back(), 3), Read(published[0], 3));
}

TEST_F(VisualEditorTest, PopupClicksAskForTheControlMenuAndEditNothing) {
  // Each popup press queues one menu request: FM source in area 0, the top SPACE row, then the
  // upper half of SHAPE.
  editor.SetPatch(editor.patch, 1);
  Press({2.0f, 2.0f}, kRight);
  editor.area = kSpace;
  const juce::Rectangle<float> plot = editor.Plot(false);
  Press({plot.getCentreX(), plot.getY() + 1.0f}, kControlClick);
  // The upper half of a tall SHAPE editor: the amp envelope's attack of the FM source.
  editor.area = kShape;
  Press({20.0f, 40.0f}, kRight);
  EXPECT_EQ(menus, (std::vector<dsp::ControlId>{dsp::ControlId{46}, dsp::ControlId{141},
                                                dsp::ControlId{96}}));
  // Every request is anchored on the editor itself.
  for (auto* anchor : anchors) EXPECT_EQ(anchor, &editor);
  EXPECT_TRUE(published.empty());
  EXPECT_FALSE(editor.dragging);
}

TEST_F(VisualEditorTest, PaintsEveryAreaAtEverySize) {
  // Every area is painted at every size and for every source, including an empty editor painted
  // into a 1 × 1 image.
  for (int area = 0; area < kVisualAreaCount; ++area) {
    for (const auto& size : {juce::Point<int>{0, 0}, juce::Point<int>{30, 20},
                             juce::Point<int>{240, 140}, juce::Point<int>{520, 320}}) {
      for (std::size_t source : {0u, 1u, 2u, 3u, 4u}) {
        editor.area = area;
        editor.setSize(size.x, size.y);
        editor.SetPatch(SanitizedPatch(), source);
        const juce::Image image =
            paint_probe::PaintInto([this](juce::Graphics& g) { editor.paint(g); },
                                   std::max(size.x, 1), std::max(size.y, 1));
        // Only editors at least 240 px wide must show ink; source 3 is exempt because it draws a
        // flat line.
        if (size.x >= 240 && source != 3) {
          EXPECT_GT(paint_probe::InkedPixels(image), 200) << area << " " << source;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
