/*
 * Exercises the control that shows a wavetable picker and a preview graph, and that turns pointer
 * presses in the graph into writes of the POSITION control. The pure helpers WavetablePositionAt
 * and LayoutWavetableControl are checked with worked numbers. The fixture then drives the control
 * with synthetic mouse events and records what it hands out through onChange (edited patches) and
 * onControlMenu (control ids). The control does not apply its own edits: the owner feeds them back
 * through SetPatch or ObservePatch. The last test closes that loop through a hosted processor and
 * listens for the change in the rendered wave.
 */
#include "desktop/panels/wavetable_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

constexpr dsp::ControlId kTable{202};
constexpr dsp::ControlId kPosition{203};

// Builds a synthetic press at p with the left button, or with the right one when popup is set; the
// tests call the mouse handlers directly with these, so no real event dispatch runs.
juce::MouseEvent At(juce::Component& c, juce::Point<float> p, bool popup = false) {
  return synthetic::MouseAt(c, p,
                            popup ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)
                                  : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
}

class WavetableControlTest : public ::testing::Test {
 protected:
  // The size fixes the graph rectangle the pointer tests aim at. Both callbacks only record, so
  // each test sees exactly what the control sent out and in which order.
  WavetableControlTest() {
    control.setSize(420, 260);
    control.onChange = [this](const dsp::Patch& p) { edits.push_back(p); };
    control.onControlMenu = [this](dsp::ControlId id, juce::Component*) { menus.push_back(id); };
  }
  juce::ScopedJuceInitialiser_GUI gui;
  WavetableControl control;
  std::vector<dsp::Patch> edits;
  std::vector<dsp::ControlId> menus;
};

TEST(WavetableScrub, PointerPositionsAcrossTheGraph) {
  struct Case {
    float x, position;
  };
  const Case cases[] = {
      {12.0f, 0.0f}, {-50.0f, 0.0f}, {112.0f, 0.25f}, {412.0f, 1.0f}, {900.0f, 1.0f}};
  // The position is the pointer's offset into the graph divided by the graph's width, clamped to
  // 0..1: on a graph that starts at 12 and is 400 wide, x = 112 gives (112 − 12) / 400 = 0.25,
  // while −50 and 900 clamp to the two ends.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WavetablePositionAt(c.x, 12.0f, 400.0f), c.position);
  EXPECT_FLOAT_EQ(WavetablePositionAt(5.0f, 0.0f, 0.0f), 1.0f);  // a graph of no width
  // At 420 by 260 the picker sits top right with its right edge at 408, 12 in from the side; the
  // caption takes the bottom 28 pixels, and the graph spans y 62 to 222 between them.
  const WavetableLayout box = LayoutWavetableControl(420, 260);
  EXPECT_EQ(box.table, juce::Rectangle<int>(252, 12, 156, 26));
  EXPECT_EQ(box.caption, juce::Rectangle<int>(12, 232, 396, 28));
  EXPECT_EQ(box.graph, juce::Rectangle<float>(12.0f, 62.0f, 396.0f, 160.0f));
}

TEST_F(WavetableControlTest, ScrubbingWritesThePositionOnlyFromInsideTheGraph) {
  // An empty patch gives a known starting position; graph_ is the rectangle the handlers test
  // presses against.
  control.SetPatch({});
  const auto graph = control.graph_;
  // A press just left of the graph does not start a scrub, so dragging into the graph afterwards
  // still writes nothing.
  control.mouseDown(At(control, {graph.getX() - 5.0f, graph.getCentreY()}));
  control.mouseDrag(At(control, {graph.getCentreX(), graph.getCentreY()}));
  EXPECT_TRUE(edits.empty());
  control.mouseUp(At(control, {0.0f, 0.0f}));

  // A press inside the graph writes at once, before any drag: the centre maps to about 0.5.
  control.mouseDown(At(control, {graph.getCentreX(), graph.getCentreY()}));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_NEAR(dsp::ReadControl(edits[0], kPosition), 0.5f, 0.01f);
  // Once a scrub has started, drags outside the graph keep writing and clamp to the ends, whatever
  // the vertical position.
  control.mouseDrag(At(control, {graph.getX() - 80.0f, graph.getY() - 40.0f}));
  EXPECT_EQ(dsp::ReadControl(edits.back(), kPosition), 0.0f);
  control.mouseDrag(At(control, {graph.getRight() + 80.0f, graph.getCentreY()}));
  EXPECT_EQ(dsp::ReadControl(edits.back(), kPosition), 1.0f);
  control.mouseUp(At(control, {0.0f, 0.0f}));
  EXPECT_FALSE(control.scrubbing);

  // A pop-up click, right or with the control key, asks for POSITION's options and moves nothing.
  const std::size_t before = edits.size();
  control.mouseDown(At(control, {graph.getCentreX(), graph.getCentreY()}, true));
  EXPECT_EQ(menus, std::vector<dsp::ControlId>{kPosition});
  EXPECT_EQ(edits.size(), before);
  // Control with the left button counts as a pop-up click as well; it asks for the menu again and
  // also leaves scrubbing off.
  control.mouseDown(synthetic::MouseAt(
      control, {graph.getX() + 10.0f, graph.getCentreY()},
      juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
  EXPECT_EQ(menus, (std::vector<dsp::ControlId>{kPosition, kPosition}));
  EXPECT_EQ(edits.size(), before);
  EXPECT_FALSE(control.scrubbing);
}

TEST_F(WavetableControlTest, TablesRefreshesAndThePreviewCache) {
  dsp::Patch patch;
  // SetPatch only shows the patch: the picker label follows table 4, and nothing is reported back
  // through onChange.
  dsp::WriteControl(patch, kTable, 4.0f);
  control.SetPatch(patch);
  EXPECT_EQ(control.table.getText(), "Folded");
  EXPECT_TRUE(edits.empty());
  // PreviewSamplings counts how often the preview wave was computed; a change to a control the
  // preview does not read must not resample it.
  const int samplings = control.PreviewSamplings();
  dsp::WriteControl(patch, dsp::ControlId{9}, 500.0f);  // unrelated
  control.SetPatch(patch);
  EXPECT_EQ(control.PreviewSamplings(), samplings);
  dsp::WriteControl(patch, kPosition, 0.7f);
  // ObservePatch with a new position resamples exactly once, and the stored preview matches
  // sampling the same table at that position; index 256 is checked against phase 0.25.
  control.ObservePatch(patch);
  EXPECT_EQ(control.PreviewSamplings(), samplings + 1);
  EXPECT_FLOAT_EQ(control.preview[256],
                  dsp::SampleWavetablePreview(static_cast<dsp::WavetableTable>(4), 0.7f, 0.25));

  // Picker item ids are one above the table number: choosing id 10 writes 9 to the table control,
  // reported as a single edit.
  control.table.setSelectedId(10, juce::sendNotificationSync);  // "Organ"
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(dsp::ReadControl(edits[0], kTable), 9.0f);
}

// Runs the whole loop: each edit the control sends out is published to a hosted processor and fed
// back through SetPatch, as an owner would, and the rendered audio must change.
TEST(WavetableControlSound, ScrubbingChangesTheWaveThatPlays) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  const auto publish = [&host](const dsp::Patch& patch) { return host.Publish(patch); };
  // The held note's first settled block, as samples.
  const auto render = [&host] {
    std::vector<float> out;
    host.HoldNote(57, 16, 12, 300, [&out](const juce::AudioBuffer<float>& buffer) {
      out.insert(out.end(), buffer.getReadPointer(0),
                 buffer.getReadPointer(0) + buffer.getNumSamples());
    });
    return out;
  };
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Hybrid;
  // Only source 4 is weighted, with the wavetable on at position 0, so the held note is shaped by
  // that one source.
  for (const std::size_t source : dsp::kActiveSourceIndices)
    dsp::WriteControl(patch, performance::kLayerWeights[source], source == 4 ? 1.0f : 0.0f);
  dsp::WriteControl(patch, dsp::kControlWavetableEnabled, 1.0f);
  dsp::WriteControl(patch, kTable, 3.0f);
  dsp::WriteControl(patch, kPosition, 0.0f);
  dsp::SanitizePatch(patch);
  ASSERT_TRUE(publish(patch));
  const std::vector<float> start = render();

  WavetableControl control;
  control.setSize(420, 260);
  control.onChange = [&](const dsp::Patch& edited) {
    EXPECT_TRUE(publish(edited));
    control.SetPatch(edited);
  };
  control.SetPatch(patch);
  const auto graph = control.graph_;
  // A press one pixel inside the right edge moves the position to almost 1 in a single step; the
  // release only ends the scrub.
  control.mouseDown(At(control, {graph.getRight() - 1.0f, graph.getCentreY()}));
  control.mouseUp(At(control, {graph.getRight() - 1.0f, graph.getCentreY()}));
  const std::vector<float> end = render();
  ASSERT_EQ(start.size(), end.size());
  double difference = 0.0;
  double level = 0.0;
  // Sums the absolute difference and the absolute starting signal: the new wave must differ by
  // more than a fifth of the original level, and the level check first rules out a silent start.
  for (std::size_t i = 0; i < start.size(); ++i) {
    difference += std::abs(end[i] - start[i]);
    level += std::abs(start[i]);
  }
  ASSERT_GT(level, 0.0);
  EXPECT_GT(difference, 0.2 * level);
}

}  // namespace
}  // namespace vantorel::desktop
