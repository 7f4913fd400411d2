/*
 * Tests the modulation feedback helpers. ActualControlText formats a value with its unit, and
 * ModulationSources and BuildModulationDescriptions name everything that modulates a control.
 * UpdateControlFeedback walks a component tree and writes modulation properties onto sliders
 * tagged with a control id. ControlFeedbackTooltip turns a description, the set value and an
 * optional live snapshot into tooltip text. FeedbackRoute builds patch routes, and FeedbackTree
 * builds a small tree with tagged, untagged, out-of-range and nested sliders.
 */
#include "desktop/modulation/modulation_feedback.h"

#include <gtest/gtest.h>

#include <cstring>

#include "desktop/foundation/layout_element.h"
#include "desktop/test_control_ids.h"

namespace vantorel::desktop {
namespace {

using dsp::ControlId;
using dsp::ModSourceKind;

using test::kCutoff;
using test::kResonance;
constexpr ControlId kAttack{14};
constexpr ControlId kUnison{137};

// enabled and bypassed are always opposite, so one flag yields either an active route or a
// bypassed one.
dsp::ModRoute FeedbackRoute(ControlId target, ModSourceKind source, bool enabled = true) {
  dsp::ModRoute route;
  route.enabled = enabled;
  route.bypassed = !enabled;
  route.source = source;
  route.destination = target;
  return route;
}

TEST(ActualControlText, ChoosesDecimalsByMagnitudeAndAddsTheUnit) {
  struct Case {
    ControlId id;
    float value;
    const char* text;
  };
  // The number of decimals depends on magnitude: 440 and 150 get one, 2.5 gets two, and 0.008 and
  // 0.005 get four. A negative value keeps its sign under the same rule, unison prints as a whole
  // number, and id 226 prints two decimals with no unit.
  const Case cases[] = {
      {kCutoff, 440.0f, "440.0 Hz"}, {kAttack, 0.008f, "0.0080 s"},
      {kAttack, 0.005f, "0.0050 s"}, {kCutoff, 150.0f, "150.0 Hz"},
      {kAttack, 2.5f, "2.50 s"},     {kCutoff, -150.0f, "-150.0 Hz"},
      {kUnison, 4.0f, "4"},          {ControlId{226}, 0.5f, "0.50"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the expected text, so a failing case is easy to identify.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ActualControlText(c.id, c.value), juce::String(c.text));
  }
}

// Duplicate LFO 1 routes collapse into one name, the bypassed envelope is left out, and each MIDI
// CC number is named separately. The two targets of macro 1 count once and the macro that is not
// present is ignored; the expected string fixes the order of the " + " join.
TEST(ModulationSources, ListsEachModulatorOnceInItsOrder) {
  dsp::Patch patch;
  patch.mod.route[0] = FeedbackRoute(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[1] = FeedbackRoute(kCutoff, ModSourceKind::Lfo1);
  patch.mod.route[2] = FeedbackRoute(kCutoff, ModSourceKind::Envelope, false);  // bypassed
  patch.mod.route[3] = FeedbackRoute(kCutoff, ModSourceKind::MidiCc);
  patch.mod.route[3].cc = 1;
  patch.mod.route[4] = FeedbackRoute(kCutoff, ModSourceKind::MidiCc);
  patch.mod.route[4].cc = 2;
  patch.route.engine[0].enabled = true;
  patch.route.engine[0].target = dsp::EngineRouteTarget::Control;
  patch.route.engine[0].control = kCutoff;
  patch.rhythm.modules[5].present = true;
  patch.rhythm.modules[5].enabled = true;
  // The rhythm module's id, not its slot index, appears in the name, giving "Arp 7".
  patch.rhythm.modules[5].id = 7;
  patch.rhythm.modules[5].route[2].enabled = true;
  patch.rhythm.modules[5].route[2].destination = kCutoff;
  patch.macro[1].present = true;
  patch.macro[1].target[0].control = kCutoff;
  patch.macro[1].target[4].control = kCutoff;
  patch.macro[2].target[0].control = kCutoff;  // a disabled macro
  patch.tempo.control[kCutoff] = 3;

  const juce::String expected =
      "LFO 1 + MIDI CC 1 + MIDI CC 2 + Engine signal + Arp 7 + Relative macro + Tempo sync";
  EXPECT_EQ(ModulationSources(patch, kCutoff), expected);
  const ModulationDescriptions all = BuildModulationDescriptions(patch);
  EXPECT_EQ(all[kCutoff], expected);
  EXPECT_TRUE(all[kResonance].isEmpty());
  EXPECT_TRUE(ModulationSources(patch, kResonance).isEmpty());
}

TEST(ModulationSources, BuildAgreesWithOneControlAtATimeOnARichPatch) {
  dsp::Patch patch;
  // Destinations cycle over ids 9 to 13, sources cycle over ten kinds, and every third route is
  // disabled.
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    patch.mod.route[s] = FeedbackRoute(static_cast<ControlId>(9 + s % 5),
                                       static_cast<ModSourceKind>(s % 10), s % 3 != 0);
  patch.tempo.control[kAttack] = 1;
  patch.macro[0].present = true;
  patch.macro[0].target[0].control = kResonance;
  const ModulationDescriptions all = BuildModulationDescriptions(patch);
  // For every control, the bulk table must equal the per-control answer.
  for (int c = 0; c < static_cast<int>(dsp::kControlCount); ++c)
    EXPECT_EQ(all[static_cast<std::size_t>(c)], ModulationSources(patch, static_cast<ControlId>(c)))
        << c;
  // Routes only reach ids up to 13 (9 + 4), so attack at 14 is described only by its tempo entry.
  EXPECT_EQ(all[kAttack], juce::String("Tempo sync"));
}

struct FeedbackTree {
  juce::Component root;
  juce::Component group;
  juce::Slider tagged;
  juce::Slider untagged;
  juce::Slider outOfRange;
  juce::Slider nested;  // a child of the untagged slider

  FeedbackTree() {
    root.setVisible(true);
    // Every node is explicitly visible, so only the visibility test's hidden group can stop the
    // walk.
    for (juce::Component* c :
         {static_cast<juce::Component*>(&group), static_cast<juce::Component*>(&tagged),
          static_cast<juce::Component*>(&untagged), static_cast<juce::Component*>(&outOfRange),
          static_cast<juce::Component*>(&nested)})
      c->setVisible(true);
    root.addAndMakeVisible(group);
    group.addAndMakeVisible(tagged);
    group.addAndMakeVisible(untagged);
    group.addAndMakeVisible(outOfRange);
    untagged.addAndMakeVisible(nested);
    tagged.setRange(0.0, 1.0);
    tagged.setValue(0.25, juce::dontSendNotification);
    tagged.getProperties().set(layout_property::kControl, static_cast<int>(kResonance));
    // The id 300 is expected to be ignored, so this slider stays untouched.
    outOfRange.getProperties().set(layout_property::kControl, 300);
    nested.setRange(0.0, 2.0);
    nested.setValue(1.0, juce::dontSendNotification);
    // nested has range 0 to 2 and value 1, and it sits under a slider with no id.
    nested.getProperties().set(layout_property::kControl, static_cast<int>(kResonance));
  }
};

TEST(UpdateControlFeedback, MarksTaggedSlidersFromTheSnapshotOrTheirOwnValue) {
  FeedbackTree tree;
  ModulationDescriptions descriptions;
  descriptions[kResonance] = "LFO 1";

  // Without a snapshot, assigned comes from the descriptions and active is false. The target is
  // the slider's own value as a fraction of its range: 0.25 of 0..1 gives 0.25, and 1 of 0..2
  // gives 0.5.
  UpdateControlFeedback(tree.root, descriptions, nullptr);
  const auto& props = tree.tagged.getProperties();
  EXPECT_FALSE(static_cast<bool>(props[layout_property::kModFeedbackAvailable]));
  EXPECT_TRUE(static_cast<bool>(props[layout_property::kModAssigned]));
  EXPECT_FALSE(static_cast<bool>(props[layout_property::kModActive]));
  EXPECT_NEAR(static_cast<double>(props[layout_property::kModTarget]), 0.25, 1e-9);
  // A slider without an id, or one out of range, is untouched; a child below it is visited.
  EXPECT_FALSE(tree.untagged.getProperties().contains(layout_property::kModTarget));
  EXPECT_FALSE(tree.outOfRange.getProperties().contains(layout_property::kModTarget));
  EXPECT_NEAR(static_cast<double>(tree.nested.getProperties()[layout_property::kModTarget]), 0.5,
              1e-9);

  dsp::ControlFeedback feedback;
  feedback.live[kResonance] = 0.75f;
  feedback.voice_sounding = true;
  // With a snapshot, the live value replaces the slider's own value, and voice_sounding sets
  // active.
  UpdateControlFeedback(tree.root, descriptions, &feedback);
  EXPECT_TRUE(static_cast<bool>(props[layout_property::kModFeedbackAvailable]));
  EXPECT_TRUE(static_cast<bool>(props[layout_property::kModActive]));
  EXPECT_NEAR(static_cast<double>(props[layout_property::kModTarget]), 0.75, 1e-6);

  // Live values past the range clamp to the ends.
  feedback.live[kResonance] = 5.0f;
  // A live value of 5 in a 0..1 range gives a target of 1.0.
  UpdateControlFeedback(tree.root, descriptions, &feedback);
  EXPECT_NEAR(static_cast<double>(props[layout_property::kModTarget]), 1.0, 1e-9);
}

TEST(ControlFeedbackTooltip, SaysWhatMapsTheControlAndWhereItIsNow) {
  // With an empty description, the base text comes back unchanged.
  EXPECT_EQ(ControlFeedbackTooltip("Right-click for modulation.", "", kCutoff, 440.0f, nullptr),
            juce::String("Right-click for modulation."));
  EXPECT_EQ(ControlFeedbackTooltip("Cutoff.", "LFO 1", kCutoff, 440.0f, nullptr),
            juce::String("Cutoff.\nMapped: LFO 1\nSet value: 440.0 Hz\nViolet / assigned; live "
                         "feedback unavailable\nTargets include modulation; filter/envelope DSP "
                         "may shape the sound further."));
  dsp::ControlFeedback feedback;
  feedback.live[kCutoff] = 880.0f;
  feedback.note = 64;
  feedback.voice_sounding = true;
  // With a snapshot, the live value and the newest voice's MIDI note replace the "unavailable"
  // line.
  EXPECT_EQ(ControlFeedbackTooltip("Cutoff.", "LFO 1", kCutoff, 440.0f, &feedback),
            juce::String("Cutoff.\nMapped: LFO 1\nSet value: 440.0 Hz\nViolet / live target: "
                         "880.0 Hz / newest voice, MIDI note 64\nTargets include modulation; "
                         "filter/envelope DSP may shape the sound further."));
  feedback.voice_sounding = false;
  // When no voice is sounding, that note is replaced by "no sounding voice".
  EXPECT_TRUE(ControlFeedbackTooltip("Cutoff.", "LFO 1", kCutoff, 440.0f, &feedback)
                  .contains("880.0 Hz / no sounding voice\n"));
}

TEST(UpdateControlFeedback, SkipsInvisibleBranches) {
  FeedbackTree tree;
  // Hiding the group stops the walk there, so the tagged slider inside it gets no properties.
  tree.group.setVisible(false);
  ModulationDescriptions descriptions;
  UpdateControlFeedback(tree.root, descriptions, nullptr);
  EXPECT_FALSE(tree.tagged.getProperties().contains(layout_property::kModTarget));
}

}  // namespace
}  // namespace vantorel::desktop
