/*
 * Tests GraphControl, a component that lays out value fields or rack knobs around a curve graph
 * and keeps them in step with a dsp::Patch. Each test starts from a fresh control titled "TEST"
 * from the fixture, adds fields with AddValue or AddRackParameter, and then sizes and builds the
 * layout where geometry or mouse input matters. SetPatch fills the fields without reporting, while
 * a user edit writes one control into the control's own patch and hands the whole patch to
 * onChange. The busy flag mutes that path. Other tests cover the text shown and parsed by fields,
 * accent colouring, wheel and right-click handling, retired controls and filter switching.
 */
#include "desktop/foundation/graph_control.h"

#include <gtest/gtest.h>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop::musical {
namespace {

using control_test::ComponentTest;
using control_test::kRight;

constexpr dsp::ControlId kAttack = dsp::ControlId{14};  // seconds
constexpr dsp::ControlId kGain = dsp::ControlId{0};
constexpr dsp::ControlId kSubCutoff = dsp::ControlId{89};
// Used only to check that a retired control still gets a field, but a disabled one.
constexpr dsp::ControlId kRetired = dsp::ControlId{63};

TEST(CompactNumber, CutsTrailingZerosAndThePoint) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Each case pairs a value and a decimal count with the text expected. 5.0 at two decimals must
  // read "5", so neither trailing zeros nor a bare point survive, while 1000 at one decimal keeps
  // the zeros of its whole part.
  const Case cases[] = {{12.30, 2, "12.3"}, {5.0, 2, "5"},      {1000.0, 1, "1000"},
                        {0.25, 2, "0.25"},  {-3.10, 2, "-3.1"}, {100.0, 0, "100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CompactNumber(c.value, c.decimals), c.text);
  }
}

class GraphControlTest : public ComponentTest {
 protected:
  GraphControl control{"TEST"};
};

// Row pitch 43 with a knob height of 30 leaves 13 for the caption. v[4] opens the second row under
// v[0], and v[6] ends under v[2].
TEST_F(GraphControlTest, SevenRackKnobsWrapIntoTwoRowsOfFourAndThree) {
  control.SetRackPresentation(true);
  for (int i = 0; i < 7; ++i)
    control.AddRackParameter(static_cast<dsp::ControlId>(2 + i), "F" + juce::String(i));
  control.setSize(400, 180);
  control.BuildLayout(0, true);
  const auto& v = control.values;
  EXPECT_EQ(v[0]->getY(), v[3]->getY());
  EXPECT_EQ(v[4]->getY(), v[0]->getY() + 43);  // one row of 43 further down
  EXPECT_EQ(v[4]->getX(), v[0]->getX());
  EXPECT_EQ(v[0]->getHeight(), 30);  // the row less the caption above the knob
  EXPECT_EQ(v[6]->getX(), v[2]->getX());
  // The last knob of the first row must end at or before 392, inside an 8-pixel right margin.
  EXPECT_LT(v[3]->getRight(), 400 - 8 + 1);
}

TEST_F(GraphControlTest, FourBarsShareOneRowUnderTheGraph) {
  for (int i = 0; i < 4; ++i)
    control.AddValue(static_cast<dsp::ControlId>(2 + i), "F", std::make_unique<ValueField>());
  control.setSize(300, 200);
  control.BuildLayout(0, true);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // For i = 2: x = 8 + 144 = 152, and y = 200 - 2 - 37 + 13 = 174, so the 24-high field ends at
    // 198, 2 above the bottom. The pitch of 72 against a width of 68 leaves a 4-pixel gap.
    EXPECT_EQ(control.values[static_cast<std::size_t>(i)]->getBounds(),
              juce::Rectangle<int>(8 + 72 * i, 200 - 2 - 37 + 13, 68, 24));
  }
  // The title spans the width less 8 on each side: 300 - 16 = 284.
  EXPECT_EQ(control.titleArea, juce::Rectangle<int>(8, 2, 284, 16));
  // The graph sits between the header captions and the axis captions, above the fields.
  EXPECT_EQ(control.graphArea.getX(), 11.0f);
  EXPECT_EQ(control.graphArea.getBottom(), static_cast<float>(control.captionArea.getY()));
  EXPECT_EQ(control.captionArea.getBottom(), control.values[0]->getY() - 13);
}

TEST_F(GraphControlTest, SetPatchShowsTheValuesWithoutReportingAnEdit) {
  ValueField& field = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  int changes = 0;
  control.onChange = [&](const dsp::Patch&) { ++changes; };
  dsp::Patch next;
  dsp::WriteControl(next, kGain, 0.7f);
  // Loading a patch must reach the field without calling onChange. busy must be false again
  // afterwards, so that later user edits still report.
  control.SetPatch(next);
  EXPECT_EQ(changes, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(field.getValue()), 0.7f);
  EXPECT_FALSE(control.busy);
}

TEST_F(GraphControlTest, AFieldEditWritesItsControlAndReportsTheWholePatchOnce) {
  control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  ValueField& attack = control.AddValue(kAttack, "ATTACK", std::make_unique<ValueField>());
  control.SetPatch(control_test::SanitizedPatch());
  const dsp::Patch before = control.patch;
  int changes = 0;
  dsp::Patch reported;
  control.onChange = [&](const dsp::Patch& p) {
    ++changes;
    reported = p;
  };
  // A synchronous notification runs the field's listener before the counts below are checked.
  attack.setValue(0.5, juce::sendNotificationSync);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(dsp::ReadControl(reported, kAttack), 0.5f);
  // Besides the attack, every control must match the patch as it stood before the edit.
  EXPECT_TRUE(control_test::OnlyChanged(before, reported, {kAttack}));
}

TEST_F(GraphControlTest, AFieldDraggedWithTheMouseReportsEveryStepOnce) {
  ValueField& gain = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  control.setSize(300, 200);
  control.BuildLayout(0, false);
  int changes = 0;
  control.onChange = [&](const dsp::Patch&) { ++changes; };
  const float before = dsp::ReadControl(control.patch, kGain);
  const juce::Point<float> from(20.0f, 10.0f);
  control_test::Press(gain, from);
  // Each drag step reports once. The release that follows must not add a further report.
  control_test::Drag(gain, from, from.translated(50.0f, 0.0f));
  EXPECT_EQ(changes, 1);
  EXPECT_GT(dsp::ReadControl(control.patch, kGain), before);
  control_test::Release(gain, from, from.translated(50.0f, 0.0f));
  EXPECT_EQ(changes, 1);
}

TEST_F(GraphControlTest, AFieldChangeWhileBusyIsNotAnEdit) {
  ValueField& gain = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  int changes = 0;
  control.onChange = [&](const dsp::Patch&) { ++changes; };
  const dsp::Patch before = control.patch;
  // With busy set, a value change must neither report nor write into the patch.
  control.busy = true;
  gain.setValue(0.9, juce::sendNotificationSync);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(control.patch == before);
}

TEST_F(GraphControlTest, SecondsFieldsReadInMillisecondsBelowOneSecond) {
  ValueField& attack = control.AddValue(kAttack, "ATTACK", std::make_unique<ValueField>());
  struct Case {
    double value;
    const char* text;
  };
  // Below one second the text is in milliseconds: 0.0123 s reads "12.3ms", while 1.5 reads "1.5s".
  const Case cases[] = {{0.0123, "12.3ms"}, {0.005, "5ms"}, {1.5, "1.5s"}, {2.0, "2s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(attack.getTextFromValue(c.value), c.text);
  }
  // Parsing takes the unit in any case and with a space: "250 MS" gives 0.25 seconds.
  EXPECT_DOUBLE_EQ(attack.getValueFromText("250 MS"), 0.25);
}

TEST_F(GraphControlTest, ASyncedSecondsFieldShowsItsTempoDivision) {
  ValueField& attack = control.AddValue(kAttack, "ATTACK", std::make_unique<ValueField>());
  dsp::Patch synced;
  // A tempo entry for the attack control makes its text come from ControlValueText rather than
  // from the millisecond form.
  synced.tempo.control[kAttack] = 17;
  control.SetPatch(synced);
  EXPECT_EQ(attack.getTextFromValue(0.5), ControlValueText(control.patch, kAttack, 0.5));
  EXPECT_FALSE(attack.getTextFromValue(0.5).endsWith("ms"));
}

TEST_F(GraphControlTest, ABareNumberInAGainFieldMeansDecibels) {
  ValueField& gain = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  // "-6" alone must parse to the same value as "-6 dB". The loop below checks that mute words and
  // other unit spellings parse the same as the shared readout parser.
  EXPECT_DOUBLE_EQ(gain.getValueFromText("-6"), visual_v2::ParseReadout(kGain, "-6 dB"));
  for (const char* text : {"mute", "off", "-inf dB", "-3 DB", "-3 db"}) {
    SCOPED_TRACE(text);
    EXPECT_DOUBLE_EQ(gain.getValueFromText(text), visual_v2::ParseReadout(kGain, text));
  }
}

TEST_F(GraphControlTest, TheAccentDecidesTheCurveColour) {
  control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  // The shared accent is marked on the control and on each field's properties.
  control.SetAccent(juce::Colour(ui::kAccentArgb));
  EXPECT_TRUE(control.sharedAccent);
  EXPECT_EQ(control.CurveColour(), juce::Colour(ui::kAccentArgb));
  EXPECT_TRUE(static_cast<bool>(control.values[0]->getProperties()[visual::kSharedAccentProperty]));

  // A palette colour is remembered by its index, here 2, and the curve takes that colour.
  control.SetAccent(visual::Colour(2));
  EXPECT_FALSE(control.sharedAccent);
  EXPECT_EQ(control.sourceAccent, 2);
  EXPECT_EQ(control.CurveColour(), visual::Colour(2));

  // A colour that is neither the shared accent nor a palette entry leaves the index at -1, and the
  // curve falls back to the Ink role.
  control.SetAccent(juce::Colour(0xff123456));
  EXPECT_EQ(control.sourceAccent, -1);
  EXPECT_EQ(control.CurveColour(), PaletteColour(ui::PaletteRole::Ink));
}

// Records the wheel movements that reach it.
struct WheelCatcher : juce::Component {
  void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {
    ++wheels;
  }
  int wheels = 0;
};

TEST_F(GraphControlTest, AWheelScrollsTheEnclosingViewAndChangesNothing) {
  WheelCatcher view;
  view.addAndMakeVisible(control);
  ValueField& gain = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  control.setSize(300, 200);
  control.BuildLayout(0, false);
  int changes = 0;
  control.onChange = [&](const dsp::Patch&) { ++changes; };
  const double before = gain.getValue();
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = 1.0f;
  // Both the field and the control pass the wheel on to the enclosing view, which counts 2. The
  // value and patch stay unchanged.
  gain.mouseWheelMove(synthetic::MouseAtCentre(gain), wheel);
  control.mouseWheelMove(synthetic::MouseAtCentre(control), wheel);
  EXPECT_EQ(view.wheels, 2);
  EXPECT_EQ(gain.getValue(), before);
  EXPECT_EQ(changes, 0);
}

TEST_F(GraphControlTest, ARightClickOnAFieldAsksForItsControlOptions) {
  ValueField& gain = control.AddValue(kGain, "GAIN", std::make_unique<ValueField>());
  control.setSize(300, 200);
  control.BuildLayout(0, false);
  const double before = gain.getValue();
  // With onControlMenu unset, a right press must leave the value as it was.
  control_test::Press(gain, {10.0f, 10.0f}, kRight);  // no callback yet: nothing happens
  dsp::ControlId asked = dsp::kNoControl;
  juce::Component* shown = nullptr;
  control.onControlMenu = [&](dsp::ControlId id, juce::Component* c) {
    asked = id;
    shown = c;
  };
  control_test::Press(gain, {10.0f, 10.0f}, kRight);
  EXPECT_EQ(asked, kGain);
  EXPECT_EQ(shown, &gain);
  EXPECT_EQ(gain.getValue(), before);
}

TEST_F(GraphControlTest, ARetiredControlGivesADisabledField) {
  ValueField& retired = control.AddValue(kRetired, "OLD", std::make_unique<ValueField>());
  EXPECT_FALSE(retired.isEnabled());
  // The component ID joins "musical-value-" with the control's number.
  EXPECT_EQ(retired.getComponentID(), "musical-value-63");
  EXPECT_TRUE(retired.getTooltip().isEmpty());
}

TEST_F(GraphControlTest, WritingASourceFilterSwitchesThatFilterOn) {
  control.patch.mix.engine[0].filter_enabled = false;
  control.patch.mix.engine[4].filter_enabled = false;
  // The sub cutoff switches on the filter of engine[0] only. engine[4] stays off until one of its
  // own controls is written.
  control.WriteValue(kSubCutoff, 1000.0f);
  EXPECT_TRUE(control.patch.mix.engine[0].filter_enabled);
  EXPECT_FALSE(control.patch.mix.engine[4].filter_enabled);
  control.WriteValue(dsp::ControlId{213}, 0.5f);  // the wavetable source's resonance
  EXPECT_TRUE(control.patch.mix.engine[4].filter_enabled);
}

}  // namespace
}  // namespace vantorel::desktop::musical
