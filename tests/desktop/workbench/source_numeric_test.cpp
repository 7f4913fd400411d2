/*
 * Tests SourceNumeric, the captioned slider that shows one control of a source, together with the
 * standalone rules that pick its caption, whether it draws as a dial and how tall its caption row
 * is. The fixture builds the same recording SourceModuleBinding as the instrument tests, with
 * focus as a no-op, so each test can check which writes, gestures, submits and context requests a
 * control makes. Values reach a control only when Refresh reads the fixture's patch; slider moves
 * leave through write and the mute toggle through submit.
 */
#include "desktop/workbench/source_numeric.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/control_texts.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

class SourceNumericTest : public control_test::ComponentTest {
 protected:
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
    binding.focus = [](const juce::String&) {};
    return binding;
  }

  dsp::Patch patch = control_test::SanitizedPatch();
  bool refreshing = false;
  std::vector<dsp::Patch> submitted;
  std::vector<std::pair<dsp::ControlId, float>> writes;
  std::vector<bool> gestures;
  std::vector<dsp::ControlId> contexts;
};

TEST(SourceNumericRules, CaptionsDialsAndCaptionRows) {
  struct Case {
    int id;
    const char* caption;
  };
  // Pulse width and envelope amount each share one caption across two controls; a control without
  // its own rule falls back to its descriptor's name, as control 18 shows.
  const Case captions[] = {
      {7, "PULSE WIDTH"}, {164, "PULSE WIDTH"}, {95, "ENVELOPE AMOUNT"}, {218, "ENVELOPE AMOUNT"},
      {158, "LEVEL"},     {162, "TUNE"},        {163, "FINE"},           {185, "OUTPUT CUTOFF"}};
  for (const Case& c : captions)
    EXPECT_EQ(SourceNumericCaption(static_cast<dsp::ControlId>(c.id)), c.caption) << c.id;
  EXPECT_EQ(SourceNumericCaption(dsp::ControlId{18}),
            juce::String(std::string(dsp::DescriptorFor(dsp::ControlId{18})->name)));
  // Whether a control draws as a dial depends on both the control and the compact flag: 106 is a
  // dial only when compact, and 61 is not one even when compact.
  EXPECT_TRUE(SourceNumericDial(dsp::ControlId{106}, true));
  EXPECT_FALSE(SourceNumericDial(dsp::ControlId{106}, false));
  EXPECT_TRUE(SourceNumericDial(dsp::ControlId{62}, true));
  EXPECT_FALSE(SourceNumericDial(dsp::ControlId{61}, true));
  struct Row {
    int height;
    bool compact;
    int row;
  };
  // The row depends on height and compactness, and never exceeds the height itself: heights 10 and
  // 5 give rows of 10 and 5.
  for (const Row r : {Row{72, false, 12}, Row{134, false, 20}, Row{90, false, 13},
                      Row{58, true, 20}, Row{10, true, 10}, Row{5, false, 5}})
    EXPECT_EQ(SourceNumericCaptionRow(r.height, r.compact), r.row) << r.height;
}

TEST_F(SourceNumericTest, SourceLevelMutesItsSource) {
  SourceNumeric level(Binding(), dsp::ControlId{73}, false);
  level.setSize(142, 72);
  level.Refresh();
  // Control 73 gets a mute button tied to engine 0; clicking it submits a patch with only that
  // engine disabled.
  ASSERT_TRUE(level.hasMute);
  EXPECT_EQ(level.mute.getComponentID(), "mute-source-0");
  EXPECT_EQ(level.mute.getButtonText(), "MUTE");
  EXPECT_FALSE(level.mute.getToggleState());
  level.mute.onClick();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_FALSE(submitted[0].mix.engine[0].enabled);
  EXPECT_TRUE(submitted[0].mix.engine[1].enabled);
  // Feeding the submitted patch back shows the muted state: text UNMUTE and the toggle on.
  patch = submitted[0];
  level.Refresh();
  EXPECT_EQ(level.mute.getButtonText(), "UNMUTE");
  EXPECT_TRUE(level.mute.getToggleState());
  // At 142 x 72 the 12-pixel caption row, the 36-pixel slider and the 24-pixel mute button add up
  // to the full 72.
  EXPECT_EQ(level.mute.getBounds(), juce::Rectangle<int>(0, 48, 142, 24));
  EXPECT_EQ(level.slider.getBounds(), juce::Rectangle<int>(0, 12, 142, 36));
}

TEST_F(SourceNumericTest, WavetableLevelHasNoMuteAndAFullSlider) {
  SourceNumeric level(Binding(), dsp::ControlId{205}, false);
  level.setSize(142, 72);
  EXPECT_FALSE(level.hasMute);
  EXPECT_EQ(level.mute.getParentComponent(), nullptr);
  // Without a mute the slider takes all 60 pixels under the 12-pixel caption row.
  EXPECT_EQ(level.slider.getBounds(), juce::Rectangle<int>(0, 12, 142, 60));
}

TEST_F(SourceNumericTest, CaptionShowsLocksAndModulation) {
  SourceNumeric cutoff(Binding(), dsp::ControlId{100}, false);
  patch.lock.control[100] = true;
  cutoff.Refresh();
  // A locked control gets " / LOCK" after its caption, but the modulation tooltip stays free of
  // it.
  EXPECT_EQ(cutoff.caption.getText(),
            juce::String(std::string(dsp::DescriptorFor(dsp::ControlId{100})->name)) + " / LOCK");
  EXPECT_EQ(cutoff.modulation.getButtonText(), "+");
  EXPECT_FALSE(cutoff.modulation.getTooltip().contains("LOCK"));
  // An enabled route aimed at control 100 turns the button into a lit M whose tooltip names the
  // mapping, and a click then asks the owner's context for 100.
  patch.mod.route[4].enabled = true;
  patch.mod.route[4].destination = dsp::ControlId{100};
  patch.mod.route[4].depth = 0.5f;
  cutoff.Refresh();
  EXPECT_EQ(cutoff.modulation.getButtonText(), "M");
  EXPECT_TRUE(cutoff.modulation.getToggleState());
  EXPECT_TRUE(cutoff.modulation.getTooltip().startsWith("Modulation mapped to "));
  cutoff.modulation.onClick();
  EXPECT_EQ(contexts, (std::vector<dsp::ControlId>{dsp::ControlId{100}}));
}

TEST_F(SourceNumericTest, WithoutOwnerContextTheModulationButtonIsDisabled) {
  SourceNumeric amount(Binding(false), dsp::ControlId{106}, true);
  amount.Refresh();
  EXPECT_FALSE(amount.modulation.isEnabled());
  // The compact control 106 takes presentation 1, where control 18 below takes 0;
  // SourceNumericDial answers true for 106 when compact.
  EXPECT_EQ(amount.slider.presentation, 1);
  EXPECT_EQ(amount.caption.getText(), "ENVELOPE AMOUNT");
  // A context click with no owner context records nothing.
  amount.slider.onContextClick();
  EXPECT_TRUE(contexts.empty());
}

TEST_F(SourceNumericTest, SliderEditsLeaveThroughWriteAndRefreshStaysSilent) {
  SourceNumeric ratio(Binding(), dsp::ControlId{18}, true);
  ratio.setSize(142, 58);
  ratio.Refresh();
  // Refresh puts the patch's value on the slider without writing it back; only the later setValue
  // produces a write.
  EXPECT_TRUE(writes.empty());
  ratio.slider.setValue(3.0, juce::sendNotificationSync);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, dsp::ControlId{18});
  EXPECT_FLOAT_EQ(writes[0].second, 3.0f);
  EXPECT_EQ(ratio.slider.presentation, 0);
  ratio.slider.onGesture(true);
  ratio.slider.onGesture(false);
  EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
}

TEST_F(SourceNumericTest, TypedLevelsMeanDecibels) {
  SourceNumeric level(Binding(), dsp::ControlId{74}, false);
  // Typed text for a level is read as decibels: "-12" parses like "-12 dB", not like the bare
  // number, and lands above zero on the slider's scale.
  const double typed = level.slider.valueFromTextFunction("-12");
  EXPECT_DOUBLE_EQ(typed, visual_v2::ParseReadout(dsp::ControlId{74}, "-12 dB"));
  EXPECT_NE(typed, visual_v2::ParseReadout(dsp::ControlId{74}, "-12"));
  EXPECT_GT(typed, 0.0);
  // Words for silence pass to ParseReadout unchanged, so they give the same value as reading them
  // directly.
  for (const char* text : {"off", "mute", "-inf"})
    EXPECT_DOUBLE_EQ(level.slider.valueFromTextFunction(text),
                     visual_v2::ParseReadout(dsp::ControlId{74}, text))
        << text;
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(SourceNumericTest, DoubleClickReturnsToTheDefault) {
  SourceNumeric ratio(Binding(), dsp::ControlId{25}, true);
  ratio.setSize(200, 58);
  dsp::WriteControl(patch, dsp::ControlId{25}, 5.0f);
  ratio.Refresh();
  // The double-click returns the control to its descriptor's default_value through write, even
  // from the 5.0 set above.
  ratio.slider.mouseDoubleClick(synthetic::MouseAtCentre(ratio.slider));
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().first, dsp::ControlId{25});
  EXPECT_FLOAT_EQ(writes.back().second, dsp::DescriptorFor(dsp::ControlId{25})->default_value);
}

}  // namespace
}  // namespace vantorel::desktop
