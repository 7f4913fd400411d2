/*
 * Exercises the oscillator head and filter bar widgets through a SourceModuleBinding whose
 * callbacks only record what they are given. A widget reads the patch through the binding's
 * pointer, so a test edits the fixture's patch and calls Refresh to make the change visible. Edits
 * leave either as a whole patch through submit or as a single control through write, bracketed by
 * gesture calls. The refreshing flag, context, hasContext and focus let the tests check that
 * refreshes stay silent, that modulation requests reach the owner and that a BLEND choice hands
 * focus elsewhere.
 */
#include "desktop/workbench/source_instruments.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

constexpr dsp::ControlId kSine{2};
constexpr dsp::ControlId kSaw{3};
constexpr dsp::ControlId kSquare{4};
constexpr dsp::ControlId kTriangle{5};

class SourceInstrumentsTest : public control_test::ComponentTest {
 protected:
  // Points the binding at the fixture's own patch and refreshing flag, so later changes to either
  // reach the widget without rebinding; withContext false leaves context unset and makes
  // hasContext answer false.
  SourceModuleBinding Binding(bool withContext = true) {
    SourceModuleBinding binding;
    binding.patch = &patch;
    binding.refreshing = &refreshing;
    binding.submit = [this](const dsp::Patch& p) { submitted.push_back(p); };
    binding.write = [this](dsp::ControlId id, float value) { writes.emplace_back(id, value); };
    binding.gesture = [this](bool begin) { gestures.push_back(begin); };
    if (withContext)
      binding.context = [this](dsp::ControlId id, juce::Component*) { contexts.push_back(id); };
    binding.hasContext = [withContext] { return withContext; };
    binding.focus = [this](const juce::String& id) { focused.push_back(id); };
    return binding;
  }

  // Sets the four wave levels of the first oscillator, controls 2 to 5, in one call.
  void Levels(float sine, float saw, float square, float triangle) {
    dsp::WriteControl(patch, kSine, sine);
    dsp::WriteControl(patch, kSaw, saw);
    dsp::WriteControl(patch, kSquare, square);
    dsp::WriteControl(patch, kTriangle, triangle);
  }

  dsp::Patch patch = control_test::SanitizedPatch();
  bool refreshing = false;
  std::vector<dsp::Patch> submitted;
  std::vector<std::pair<dsp::ControlId, float>> writes;
  std::vector<bool> gestures;
  std::vector<dsp::ControlId> contexts;
  std::vector<juce::String> focused;
};

TEST_F(SourceInstrumentsTest, FirstOscillatorShowsItsPureWaveOrBlend) {
  SourceOscillatorHead head(Binding(), 0);
  struct Case {
    float sine, saw, square, triangle;
    const char* shown;
  };
  // A wave name shows only when that one level is 1 and the others are 0; two levels mixed, or a
  // lone level of 0.9, show BLEND.
  const Case cases[] = {{0, 1, 0, 0, "SAW"},         {0, 0, 1, 0, "SQUARE"},
                        {0, 0, 0, 1, "TRIANGLE"},    {1, 0, 0, 0, "SINE"},
                        {0, 0.5f, 0.5f, 0, "BLEND"}, {0, 0.9f, 0, 0, "BLEND"}};
  for (const Case& c : cases) {
    Levels(c.sine, c.saw, c.square, c.triangle);
    head.Refresh();
    EXPECT_EQ(head.wave.getText(), c.shown);
  }
}

TEST_F(SourceInstrumentsTest, ChoosingAWaveSubmitsOnePureMix) {
  SourceOscillatorHead head(Binding(), 0);
  Levels(0.2f, 0.5f, 0.3f, 0.1f);
  head.Refresh();
  // Item 2 is SQUARE for the first oscillator; the submitted patch must carry square at 1 and the
  // other three at 0, whatever the levels were before.
  head.wave.setSelectedId(2, juce::sendNotificationSync);  // SQUARE
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_FLOAT_EQ(dsp::ReadControl(submitted[0], kSquare), 1.0f);
  for (const dsp::ControlId other : {kSine, kSaw, kTriangle})
    EXPECT_FLOAT_EQ(dsp::ReadControl(submitted[0], other), 0.0f);
  // Choosing BLEND submits nothing; it asks the owner to focus the wave-blend group and leaves
  // BLEND shown.
  head.wave.setSelectedId(5, juce::sendNotificationSync);  // BLEND
  EXPECT_EQ(submitted.size(), 1u);
  EXPECT_EQ(focused, (std::vector<juce::String>{"wave-blend"}));
  EXPECT_EQ(head.wave.getText(), "BLEND");
  // While the shared refreshing flag is set, a selection is taken as a refresh and submits
  // nothing.
  refreshing = true;
  head.wave.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(SourceInstrumentsTest, SecondOscillatorWritesItsWaveByte) {
  SourceOscillatorHead head(Binding(), 1);
  EXPECT_EQ(head.getComponentID(), "oscillator-head-2");
  head.wave.setSelectedId(2, juce::sendNotificationSync);  // PULSE
  ASSERT_EQ(submitted.size(), 1u);
  // The second oscillator stores its wave in the osc2_wave field instead of level controls, and
  // item 2 there means Pulse; its pulse width is control 164, where the first oscillator uses 7.
  EXPECT_EQ(submitted[0].classic.osc2_wave, dsp::ClassicWave::Pulse);
  EXPECT_EQ(head.PulseId(), dsp::ControlId{164});
}

TEST_F(SourceInstrumentsTest, PulseEdgeDragsWithinItsRange) {
  SourceOscillatorHead head(Binding(), 0);
  head.setSize(600, 78);
  Levels(0, 0, 1, 0);
  head.Refresh();
  ASSERT_TRUE(head.PulseEditable());
  const juce::Rectangle<float> trace = head.PreviewBounds();
  ASSERT_FALSE(trace.isEmpty());
  const juce::Point<float> inside = trace.getCentre();
  // The press opens a gesture and writes the width under the pointer at once: the trace's centre
  // gives 0.5.
  control_test::Press(head, inside);
  EXPECT_EQ(gestures, (std::vector<bool>{true}));
  // Dragging 200 pixels past either edge clamps the width to 0.98 on the right and 0.02 on the
  // left.
  control_test::Drag(head, inside, {trace.getRight() + 200.0f, inside.y});
  control_test::Drag(head, inside, {trace.getX() - 200.0f, inside.y});
  control_test::Release(head, inside, {trace.getX() - 200.0f, inside.y});
  EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
  ASSERT_GE(writes.size(), 3u);
  EXPECT_FLOAT_EQ(writes[0].second, 0.5f);
  EXPECT_FLOAT_EQ(writes[1].second, 0.98f);
  EXPECT_FLOAT_EQ(writes.back().second, 0.02f);
  for (const auto& [id, value] : writes) EXPECT_EQ(id, dsp::ControlId{7});
  writes.clear();
  // A double-click writes 0.5 again, the centre value.
  head.mouseDoubleClick(synthetic::MouseAt(head, inside));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_FLOAT_EQ(writes[0].second, 0.5f);
  // A right press asks the owner's context for control 7 instead of starting a drag.
  control_test::Press(head, inside, control_test::kRight);
  EXPECT_EQ(contexts, (std::vector<dsp::ControlId>{dsp::ControlId{7}}));
}

TEST_F(SourceInstrumentsTest, WithoutSquareTheTraceShowsTwoCyclesAndIgnoresClicks) {
  SourceOscillatorHead head(Binding(), 0);
  head.setSize(600, 78);
  Levels(0, 1, 0, 0);
  head.Refresh();
  EXPECT_FALSE(head.PulseEditable());
  // Both numbers fit a saw drawn as 2p - 1 over two cycles across the trace: x 0.25 is phase 0.5,
  // giving 0, and x 0.49 is phase 0.98, giving 2 x 0.98 - 1 = 0.96.
  EXPECT_NEAR(head.TraceAt(0.25f), 0.0f, 1e-5f);  // the first saw cycle's middle
  EXPECT_NEAR(head.TraceAt(0.49f), 0.96f, 1e-3f);
  const juce::Point<float> inside = head.PreviewBounds().getCentre();
  // With no square level, neither the press nor the double-click may write or open a gesture.
  control_test::Press(head, inside);
  head.mouseDoubleClick(synthetic::MouseAt(head, inside));
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(gestures.empty());
}

TEST_F(SourceInstrumentsTest, ShortHeadHidesTheTraceAndCentresTheChoice) {
  SourceOscillatorHead head(Binding(), 0);
  head.setSize(400, 40);
  EXPECT_TRUE(head.PreviewBounds().isEmpty());
  // At height 40 the preview is hidden and the 180-wide box is centred: (400 - 180) / 2 = 110; at
  // 78 it moves to the left column and narrows with the head.
  EXPECT_EQ(head.wave.getBounds(), juce::Rectangle<int>(110, 6, 180, 28));
  head.setSize(400, 78);
  EXPECT_EQ(head.wave.getBounds(), juce::Rectangle<int>(8, 26, 153, 30));
  head.setSize(300, 78);
  EXPECT_EQ(head.wave.getBounds(), juce::Rectangle<int>(8, 26, 120, 30));
}

TEST_F(SourceInstrumentsTest, FilterBarsSwitchTheFilterAndAskForModulation) {
  SourceFilterSignalBar response(Binding(), 1, false);
  SourceFilterSignalBar contour(Binding(), 1, true);
  // Engine 1 maps to control 100 for the response bar and 106 for the contour bar; engine 4's
  // response bar gives 212 below.
  EXPECT_EQ(response.Control(), dsp::ControlId{100});
  EXPECT_EQ(contour.Control(), dsp::ControlId{106});
  // The contour bar has no enable button in its tree.
  EXPECT_EQ(contour.enable.getParentComponent(), nullptr);
  patch.mix.engine[1].filter_enabled = true;
  response.Refresh();
  EXPECT_EQ(response.enable.getButtonText(), "FILTER ON");
  // The click flips filter_enabled; setting that one flag back gives the fixture's patch exactly,
  // so nothing else changed.
  response.enable.onClick();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_FALSE(submitted[0].mix.engine[1].filter_enabled);
  dsp::Patch others = submitted[0];
  others.mix.engine[1].filter_enabled = true;
  EXPECT_EQ(others, patch);
  contour.mod.onClick();
  EXPECT_EQ(contexts, (std::vector<dsp::ControlId>{dsp::ControlId{106}}));
  EXPECT_EQ(contour.mod.getButtonText(), "+ MOD");
  // Without an owner context the MOD button stays disabled.
  SourceFilterSignalBar lonely(Binding(false), 4, false);
  lonely.Refresh();
  EXPECT_FALSE(lonely.mod.isEnabled());
  EXPECT_EQ(lonely.Control(), dsp::ControlId{212});
}

}  // namespace
}  // namespace vantorel::desktop
