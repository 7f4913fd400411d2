#include <gtest/gtest.h>

#include <cmath>

#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/window/window_test_support.h"
#include "desktop/workbench/source_workbench.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

// Edits made through the workbench's own tiles reach the real processor and change what it
// plays.
namespace vantorel::desktop {
namespace {

constexpr int kNote = 57;

// The processor's level over a few blocks of a held note, after the attack has settled.
float HeldLevel(test::HostedProcessor& host) {
  float level = 0.0f;
  host.HoldNote(kNote, 24, 12, 200, [&level](const juce::AudioBuffer<float>& buffer) {
    level = std::max(level, buffer.getRMSLevel(0, 0, buffer.getNumSamples()));
  });
  return level;
}

bool Publish(test::HostedProcessor& host, const dsp::Patch& patch) {
  return host.Publish(patch);
}

// Drags a slider from its centre far to the left, as a mouse would.
void DragToMinimum(juce::Slider& slider) {
  test::DragSliderBy(slider, {-400.0f, 0.0f}, 8);
}

TEST(SourceWorkbenchSound, DraggingASourcesBlendWeightSilencesIt) {
  test::HostedProcessor host;
  for (const std::size_t source :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    SCOPED_TRACE(source);
    dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
    patch.architecture = dsp::Architecture::Hybrid;
    for (const std::size_t other : dsp::kActiveSourceIndices)
      dsp::WriteControl(patch, performance::kLayerWeights[other], other == source ? 1.0f : 0.0f);
    if (source == 4) dsp::WriteControl(patch, dsp::kControlWavetableEnabled, 1.0f);
    dsp::SanitizePatch(patch);
    ASSERT_TRUE(Publish(host, patch));
    const float before = HeldLevel(host);
    EXPECT_GT(before, 1e-3f);

    SourceWorkbench workbench;
    workbench.setSize(1400, 1200);
    int gestures = 0;
    std::vector<dsp::Patch> edits;
    workbench.onGesture = [&gestures](bool) { ++gestures; };
    workbench.onPatchEdit = [&](const dsp::Patch& edited) {
      edits.push_back(edited);
      EXPECT_TRUE(Publish(host, edited));
    };
    workbench.SetPatch(patch, source);
    ASSERT_EQ(workbench.ShownSource(), source);
    workbench.Toggle().onClick();  // from the rack to the detailed groups
    WorkbenchGroup* mixer = workbench.FindGroup("mixer");
    ASSERT_NE(mixer, nullptr);
    mixer->header.onClick();
    SourceNumeric* weight = nullptr;
    for (SourceNumeric* numeric : workbench.NumericControls())
      if (numeric->control == performance::kLayerWeights[source]) weight = numeric;
    ASSERT_NE(weight, nullptr);
    ASSERT_TRUE(weight->isShowing() || weight->getParentComponent()->isVisible());
    ASSERT_GT(weight->slider.getWidth(), 0);
    DragToMinimum(weight->slider);
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(gestures, 2);
    EXPECT_FLOAT_EQ(dsp::ReadControl(edits.back(), performance::kLayerWeights[source]), 0.0f);
    const float after = HeldLevel(host);
    EXPECT_LT(after, before * 0.1f);
  }
}

TEST(SourceWorkbenchSound, TurningASourcesLevelDownOnTheRackSilencesIt) {
  // The rack's own dial for each source's level: the blend weight where the rack pins it, the
  // FM level on the compact FM rack that stands for the FM modules, the wavetable's gain where
  // the weight stays with the mixer.
  struct Case {
    std::size_t source;
    dsp::ControlId level;
  };
  const Case cases[] = {{0, dsp::ControlId{69}},
                        {1, dsp::ControlId{74}},
                        {2, dsp::ControlId{71}},
                        {4, dsp::ControlId{205}}};
  test::HostedProcessor host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
    patch.architecture = dsp::Architecture::Hybrid;
    for (const std::size_t other : dsp::kActiveSourceIndices)
      dsp::WriteControl(patch, performance::kLayerWeights[other], other == c.source ? 1.0f : 0.0f);
    if (c.source == 4) dsp::WriteControl(patch, dsp::kControlWavetableEnabled, 1.0f);
    dsp::SanitizePatch(patch);
    ASSERT_TRUE(Publish(host, patch));
    const float before = HeldLevel(host);
    EXPECT_GT(before, 1e-3f);

    SourceWorkbench workbench;
    workbench.setSize(1400, 1200);
    std::vector<dsp::Patch> edits;
    workbench.onPatchEdit = [&](const dsp::Patch& edited) {
      edits.push_back(edited);
      EXPECT_TRUE(Publish(host, edited));
      workbench.SetPatch(edited, c.source);
    };
    workbench.SetPatch(patch, c.source);
    ASSERT_NE(workbench.Rack(), nullptr);
    ASSERT_TRUE(workbench.Rack()->isVisible());
    // The view the rack shows for the control, whichever part of the board holds it.
    auto* dial = dynamic_cast<juce::Slider*>(workbench.Rack()->ControlView(c.level));
    ASSERT_NE(dial, nullptr);
    for (juce::Component* shown = dial; shown != &workbench; shown = shown->getParentComponent()) {
      ASSERT_NE(shown, nullptr);
      ASSERT_TRUE(shown->isVisible()) << shown->getComponentID();
    }
    ASSERT_GT(dial->getWidth(), 0);
    test::DragSliderBy(*dial, {-60.0f, 60.0f}, 10);
    ASSERT_FALSE(edits.empty());
    EXPECT_FLOAT_EQ(dsp::ReadControl(edits.back(), c.level),
                    static_cast<float>(dial->getMinimum()));
    const float after = HeldLevel(host);
    EXPECT_LT(after, before * 0.1f);
  }
}

TEST(SourceWorkbenchSound, ChoosingTheFirstOscillatorsWaveChangesTheTone) {
  test::HostedProcessor host;
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Subtractive;
  dsp::SanitizePatch(patch);
  dsp::WriteControl(patch, dsp::ControlId{2}, 1.0f);
  dsp::WriteControl(patch, dsp::ControlId{3}, 0.0f);
  dsp::WriteControl(patch, dsp::ControlId{4}, 0.0f);
  dsp::WriteControl(patch, dsp::ControlId{5}, 0.0f);
  ASSERT_TRUE(Publish(host, patch));
  const float sine = HeldLevel(host);
  SourceWorkbench workbench;
  workbench.setSize(1400, 1200);
  workbench.onPatchEdit = [&](const dsp::Patch& edited) {
    EXPECT_TRUE(Publish(host, edited));
    workbench.SetPatch(edited, 0);
  };
  workbench.SetPatch(patch, 0);
  auto& head = dynamic_cast<juce::Component&>(workbench.FindGroup("source")->tiles[0]->Control());
  auto* box = dynamic_cast<juce::ComboBox*>(head.findChildWithID("oscillator-wave-1"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getText(), "SINE");
  box->setSelectedId(2, juce::sendNotificationSync);  // SQUARE
  EXPECT_EQ(box->getText(), "SQUARE");
  EXPECT_FLOAT_EQ(
      dsp::ReadControl(host.processor->GetHostedSnapshot().session.patch, dsp::ControlId{4}), 1.0f);
  const float square = HeldLevel(host);
  // A square wave of the same peak carries more energy than a sine.
  EXPECT_GT(square, sine * 1.2f);
}

}  // namespace
}  // namespace vantorel::desktop
