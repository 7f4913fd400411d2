/*
 * These tests cover the texts that shared controls show and read. ControlName and ControlValueText
 * print a control's path and value with its unit, precision, tempo division or macro ratio.
 * ControlValueFromText and ParseReadout turn typed text back into a number: the leading number,
 * then units, then the control's range. Readout prints the compact form, and the tests check that
 * ParseReadout reads it back to the same text. ConfigureTempoText wires these into a juce::Slider
 * that keeps reading the patch it was given. TempoMenu and ControlTempoMenu build the division
 * menus, disabling lengths outside the control's range.
 */
#include "desktop/foundation/control_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/tempo_sync.h"
#include "test_numbers.h"

namespace vantorel::desktop {
namespace {

using dsp::ControlId;
using visual_v2::ParseReadout;
using visual_v2::Readout;

using test::kInf;
using test::kNaN;

// Ids by kind, from the catalogue.
constexpr auto kGain = static_cast<ControlId>(0);           // 0..1, no unit
constexpr auto kSubLevel = static_cast<ControlId>(73);      // 0..2, a gain
constexpr auto kCutoff = static_cast<ControlId>(9);         // 20..24000 " Hz"
constexpr auto kRelease = static_cast<ControlId>(17);       // 0.0001..30 " s"
constexpr auto kChorusDepth = static_cast<ControlId>(145);  // 0..30 " ms"
constexpr auto kChorusRate = static_cast<ControlId>(144);   // 0.01..20 " Hz", a rate
constexpr auto kPartials = static_cast<ControlId>(58);      // 1..48, integer scale
constexpr auto kTone = static_cast<ControlId>(142);         // -1..1, no unit
constexpr auto kDelayTime = static_cast<ControlId>(147);    // 0.001..4 " s"
// An id that is named only as "CONTROL", prints with two decimals and no unit, has no readout
// range and gets an empty tempo menu.
constexpr auto kRetired = static_cast<ControlId>(63);
// The first macro; the next id, 178, reads its name from patch.macro[1].
constexpr auto kMacro1 = static_cast<ControlId>(177);

// A text typed into a control's field and the value it reads as.
struct TypedCase {
  ControlId id;
  const char* text;
  double value;
};

// Builds a macro target from a plain int id, so the case tables can list catalogue numbers.
dsp::RelativeTarget Target(int control, dsp::RelativeMode mode, float depth) {
  dsp::RelativeTarget target;
  target.control = static_cast<ControlId>(control);
  target.mode = mode;
  target.depth = depth;
  return target;
}

TEST(ControlName, ShowsPrefixGroupAndNameOrTheMacrosOwnName) {
  dsp::Patch patch;
  std::strcpy(patch.macro[1].name, "Air");
  struct Case {
    int id;
    const char* name;
  };
  // Ids 63, 226 and 500 all fall back to "CONTROL". 178 shows the name written into its macro
  // slot, and 177 shows the catalogue path.
  const Case cases[] = {
      {9, "FILTER / CUTOFF"},
      {85, "SUB / AMP ADSR / ATTACK"},
      {89, "SUB / FILTER ADSR / FILTER"},
      {96, "FM / AMP ADSR / ATTACK"},
      {107, "ADD / AMP ADSR / ATTACK"},
      {63, "CONTROL"},
      {226, "CONTROL"},
      {500, "CONTROL"},
      {178, "Air"},
      {177, "RELATIVE MACROS / MACRO 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ControlName(patch, static_cast<ControlId>(c.id)), juce::String(c.name));
  }
}

TEST(ControlName, AMacroNameFillingTheWholeFieldIsReadNoFurther) {
  dsp::Patch patch;
  // The memset leaves no terminator in the field, so the name must be read only up to the field's
  // end and not beyond.
  std::memset(patch.macro[0].name, 'M', sizeof(patch.macro[0].name));
  EXPECT_EQ(ControlName(patch, kMacro1), juce::String::repeatedString("M", 48));
}

TEST(ControlValueText, PrintsNumbersWithTheirUnitAtTheirPrecision) {
  const dsp::Patch patch;
  struct Case {
    ControlId id;
    double value;
    const char* text;
  };
  // Precision grows as the value shrinks: 5200 Hz gets one decimal, 99.5 Hz two and 0.005 s four.
  // An integer-scale control prints no decimals, and a value outside the range, such as -150 Hz,
  // is printed as given.
  const Case cases[] = {
      {kCutoff, 5200.0, "5200.0 Hz"}, {kCutoff, 99.5, "99.50 Hz"},
      {kRelease, 0.28, "0.28 s"},     {kRelease, 0.005, "0.0050 s"},
      {kRelease, 0.0, "0.0000 s"},    {kGain, 0.5, "0.50"},
      {kTone, -0.5, "-0.50"},         {kPartials, 3.0, "3"},
      {kPartials, 18.0, "18"},        {kRetired, 0.126, "0.13"},
      {kChorusDepth, 3.5, "3.50 ms"}, {kCutoff, -150.0, "-150.0 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ControlValueText(patch, c.id, c.value), juce::String(c.text));
  }
}

TEST(ControlValueText, ShowsASyncedControlsDivision) {
  dsp::Patch patch;
  patch.tempo.control[kDelayTime] = 15;  // "1/8 D"
  // With a division set, the division label is shown in place of the seconds.
  EXPECT_EQ(ControlValueText(patch, kDelayTime, 0.375), "1/8 D");
}

TEST(ControlValueText, ShowsAMacroAsARatioOnlyWhenAllTargetsScaleByOneDepth) {
  using M = dsp::RelativeMode;
  struct Case {
    const char* what;
    std::vector<dsp::RelativeTarget> targets;
    double position;
    const char* text;
  };
  // A scale-only macro prints 2^(position × depth): 2^0.5 = 1.41x, and 2^(-0.5 × 2) = 0.50x.
  // Differing depths, an offset target or no target at all fall back to the position as a
  // percentage.
  const Case cases[] = {
      {"one scale target", {Target(9, M::scale, 1.0f)}, 0.5, "1.41x"},
      {"two of one depth", {Target(9, M::scale, 2.0f), Target(10, M::scale, 2.0f)}, -0.5, "0.50x"},
      {"depths differ", {Target(9, M::scale, 1.0f), Target(10, M::scale, 2.0f)}, 0.25, "+25.0%"},
      {"an offset target",
       {Target(9, M::scale, 1.0f), Target(10, M::offset, 1.0f)},
       -0.5,
       "-50.0%"},
      {"no targets", {}, 0.0, "0.0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dsp::Patch patch;
    // Targets in later slots count as well as the first.
    for (size_t i = 0; i < c.targets.size(); ++i) patch.macro[0].target[3 + 5 * i] = c.targets[i];
    EXPECT_EQ(ControlValueText(patch, kMacro1, c.position), juce::String(c.text));
  }
}

TEST(ControlValueFromText, ReadsRatiosPercentagesDivisionsAndLeadingNumbers) {
  dsp::Patch patch;
  // An offset target, a zero-depth scale target and a depth-2 scale target. For reading, the ratio
  // inverts with depth 2, so "2x" gives log2(2) / 2 = 0.5.
  patch.macro[0].target[0] = Target(9, dsp::RelativeMode::offset, 1.0f);
  patch.macro[0].target[1] = Target(10, dsp::RelativeMode::scale, 0.0f);  // depth 0: unusable
  patch.macro[0].target[2] = Target(11, dsp::RelativeMode::scale, 2.0f);
  patch.tempo.control[kDelayTime] = 14;
  patch.performance.bpm = 120.0f;
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "1.5x"), std::log2(1.5) / 2.0);
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, " 2X "), 0.5);
  // A ratio of 0, or a text with no number before "x", is floored at 0.000001 before the
  // logarithm, which keeps the result finite.
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "0x"), std::log2(0.000001) / 2.0);
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "fast x"), std::log2(0.000001) / 2.0);
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "25%"), 0.25);
  // Numbers without "x" read as percent, so "-50" gives -0.5 and "12 34" takes only 12.
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "-50"), -0.5);
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "+50"), 0.5);
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "12 34"), 0.12);
  // The dotted eighth, case ignored.
  EXPECT_FLOAT_EQ(static_cast<float>(ControlValueFromText(patch, kDelayTime, "1/8 d")),
                  dsp::TempoControlValue(kDelayTime, 15, 120.0f));
  // An exponent and surrounding spaces are accepted before the unit.
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kCutoff, " 1.6e2 Hz "), 160.0);
}

// Every typed text is read by its leading number: the first number of the text, whatever follows
// it, the largest double of its sign for infinity, and 0 for a text that does not start with a
// number; the field then clamps it to its range.
TEST(ControlValueFromText, EveryTypedTextIsReadByItsLeadingNumber) {
  constexpr auto kAttack = static_cast<ControlId>(14);  // 0.0001..10 " s"
  constexpr double kLargest = std::numeric_limits<double>::max();
  dsp::Patch patch;
  patch.tempo.control[kAttack] = 14;  // synced: only a division label is read as a division
  // "1/7" is no division label, so even on a synced control it reads as 1. A comma, a second dot,
  // "0x" and "+-" each end the number where they stand, and text without a leading number is 0.
  // The macro has no scale target here, so "1.5.3" is 1.5 percent, 0.015.
  const TypedCase cases[] = {
      {kAttack, "1/7", 1.0},
      {kCutoff, "12.5 ms", 12.5},
      {kCutoff, "12 34", 12.0},
      {kCutoff, "1,5", 1.0},
      {kCutoff, "1.5.3", 1.5},
      {kCutoff, "440,5 Hz", 440.0},
      {kCutoff, "abc", 0.0},
      {kCutoff, "", 0.0},
      {kCutoff, "nan", 0.0},
      {kCutoff, "inf", kLargest},
      {kCutoff, "-inf", -kLargest},
      {kCutoff, "0x10", 0.0},
      {kCutoff, "+-5", 0.0},
      {kCutoff, "1e99999999999", kLargest},
      {kCutoff, "-1e99999999999", -kLargest},
      {kMacro1, "abc", 0.0},
      {kMacro1, "1.5.3", 0.015},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Exact equality: no clamping happens at this stage, which is why infinity comes back as the
    // largest double.
    EXPECT_EQ(ControlValueFromText(patch, c.id, c.text), c.value);
  }
}

// The same reading through a real slider's text box: what is typed becomes the leading number,
// clamped to the control's range, and the box then shows that value.
TEST(ControlValueFromText, TheTextBoxTakesTheLeadingNumberClampedToTheRange) {
  dsp::Patch patch;
  juce::Slider slider;
  slider.setRange(20.0, 24000.0);
  // Installs the control's text conversions on the slider; the range set just before is what the
  // box clamps to.
  ConfigureTempoText(slider, patch, kCutoff);
  slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 20);
  slider.setValue(440.0, juce::dontSendNotification);
  slider.showTextBox();
  // The text box is a Label child; child 0 is tried first, then every child is searched.
  auto* editor = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
  for (int i = 0; editor == nullptr && i < slider.getNumChildComponents(); ++i)
    editor = dynamic_cast<juce::Label*>(slider.getChildComponent(i));
  ASSERT_NE(editor, nullptr);
  // "4.4.0" reads as 4.4 and "loud" as 0; both fall below 20 and clamp to it. Infinities land on
  // the range ends.
  const std::pair<const char*, double> cases[] = {
      {"1200 34", 1200.0}, {"880,5 Hz", 880.0},        {"4.4.0", 20.0},
      {"loud", 20.0},      {"1e99999999999", 24000.0}, {"-1e99999999999", 20.0},
      {"300", 300.0},      {"inf", 24000.0},           {"-Infinity Hz", 20.0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    editor->setText(text, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(slider.getValue(), value);
    // After the edit, the box shows the slider's own text for the clamped value, not what was
    // typed.
    EXPECT_EQ(editor->getText(), slider.getTextFromValue(value));
  }
}

TEST(ReadTypedNumbers, ASliderWithASuffixReadsTheLeadingNumber) {
  juce::Slider tempo;
  tempo.setRange(30.0, 300.0, 1.0);
  tempo.setTextValueSuffix(" BPM");
  // Installs the leading-number reading on a plain slider that has only a suffix.
  ReadTypedNumbers(tempo);
  // getValueFromText neither clamps to 30..300 nor snaps to the 1.0 interval, so 1.4 and 0 come
  // back as read.
  const std::pair<const char*, double> cases[] = {
      {"140 BPM", 140.0}, {" +1.4e2", 140.0},
      {"1.4.0", 1.4},     {"12 34 BPM", 12.0},
      {"fast", 0.0},      {"", 0.0},
      {"nan BPM", 0.0},   {"1e99999999999 BPM", std::numeric_limits<double>::max()},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tempo.getValueFromText(text), value);
  }
}

TEST(ControlValueFromText, AMacroWithoutUsableScaleTargetReadsARatioAsPercent) {
  dsp::Patch patch;
  patch.macro[0].target[0] = Target(9, dsp::RelativeMode::offset, 1.0f);
  // With only an offset target, there is no ratio to invert, so "1.5x" is read as 1.5 percent.
  EXPECT_DOUBLE_EQ(ControlValueFromText(patch, kMacro1, "1.5x"), 0.015);
}

TEST(HasExpression, NeedsAnAssignedExpressionRouteOnTheControl) {
  dsp::Patch patch;
  EXPECT_FALSE(HasExpression(patch, kCutoff));
  patch.mod.route[5].source = dsp::ModSourceKind::Expression;
  patch.mod.route[5].destination = kTone;
  // Only a route whose source is Expression and whose destination is this control counts.
  EXPECT_TRUE(HasExpression(patch, kTone));
  EXPECT_FALSE(HasExpression(patch, kCutoff));
  patch.mod.route[6].source = dsp::ModSourceKind::Lfo2;
  patch.mod.route[6].destination = kCutoff;
  patch.mod.route[6].enabled = true;
  // An enabled route from another source to the same control does not count.
  EXPECT_FALSE(HasExpression(patch, kCutoff));
}

TEST(Readout, WritesEachKindOfControlCompactly) {
  struct Case {
    ControlId id;
    double value;
    const char* text;
  };
  // Gains show 20·log10(g): 2 gives +6.02, printed as "+6.0 dB". Zero and negative gains print
  // "-inf dB". Frequencies from 1000 Hz upward switch to kHz and drop a zero fraction. 999.6 stays
  // in Hz and rounds to "1000 Hz". Seconds below one switch to ms, except 0. Non-finite values
  // print "--", and huge plain values print whole until the general form takes over.
  const Case cases[] = {
      // Gains in decibels.
      {kGain, 2.0, "+6.0 dB"},
      {kGain, 0.5, "-6.0 dB"},
      {kGain, 1.0, "0.0 dB"},
      {kGain, 1.005, "0.0 dB"},  // +0.043 dB: no sign below 0.045
      {kGain, 1.006, "+0.1 dB"},
      {kGain, 0.0, "-inf dB"},
      {kSubLevel, -1.0, "-inf dB"},
      {kSubLevel, 1e-30, "-600.0 dB"},
      // Frequencies.
      {kCutoff, 1500.0, "1.5 kHz"},
      {kCutoff, 2000.0, "2 kHz"},
      {kCutoff, 12500.0, "12.5 kHz"},
      {kCutoff, 24000.0, "24 kHz"},
      {kCutoff, 1000.0, "1 kHz"},
      {kCutoff, 999.6, "1000 Hz"},
      {kCutoff, 440.4, "440 Hz"},
      {kCutoff, 20.0, "20.0 Hz"},
      {kCutoff, -2500.0, "-2.5 kHz"},
      {kChorusRate, 0.27, "0.3 Hz"},
      // Seconds below one in milliseconds.
      {kRelease, 0.0004, "0.40 ms"},
      {kRelease, 0.25, "250 ms"},
      {kRelease, 1.5, "1.50 s"},
      {kRelease, 12.5, "12.5 s"},
      {kRelease, 0.0, "0.00 s"},
      {kChorusDepth, 3.5, "3.50 ms"},
      // Plain numbers.
      {kTone, -0.5, "-0.50"},
      {kPartials, 18.0, "18.0"},
      {kPartials, 120.4, "120"},
      {kRetired, 0.5, "0.50"},
      {static_cast<ControlId>(9999), 250.0, "250"},
      // Out of range and not finite.
      {kGain, kNaN, "--"},
      {kCutoff, kInf, "--"},
      {kRelease, -kInf, "--"},
      {kTone, 4.0e15, "4000000000000000"},
      {kTone, 1e20, "1e+20"},  // past a 64-bit integer: the general form
      {kTone, -1e30, "-1e+30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Readout(c.id, c.value), juce::String(c.text));
  }
}

TEST(ParseReadout, ReadsUnitsAndClampsToTheControlsRange) {
  // Gain text reads as dB only with a "dB" unit: "+6 dB" is 10^(6/20) ≈ 1.995, which clamps to 1
  // for a 0..1 gain but fits sub level's 0..2. A bare "-3" is linear and clamps to 0. A unit after
  // a comma still applies, so "2,5 kHz" is 2000. The retired id has no range and is not clamped.
  const TypedCase cases[] = {
      {kGain, "-inf dB", 0.0},
      {kGain, " MUTE ", 0.0},
      {kGain, "off", 0.0},
      {kGain, "-6 dB", std::pow(10.0, -6.0 / 20.0)},
      {kGain, "+6 dB", 1.0},  // clamped to the range's top
      {kSubLevel, "+6 dB", std::pow(10.0, 6.0 / 20.0)},
      {kGain, "0.3", 0.3},  // no unit: a linear gain
      {kGain, "-3", 0.0},
      {kCutoff, "1.5 kHz", 1500.0},
      {kCutoff, "1.5KHZ", 1500.0},
      {kCutoff, "440 Hz", 440.0},
      {kCutoff, "440 ms", 440.0},  // milliseconds mean nothing to a frequency
      {kCutoff, "5", 20.0},
      {kCutoff, "900 kHz", 24000.0},
      {kRelease, "250 ms", 0.25},
      {kRelease, "0.40 ms", 0.0004},
      {kRelease, "1.5 s", 1.5},
      {kRelease, "1.5", 1.5},
      {kChorusDepth, "3.5 ms", 3.5},  // already in milliseconds
      {kTone, "-0.5", -0.5},
      // The leading number, then the clamp: a text without a number is 0, clamped; infinity
      // lands on the range's end.
      {kTone, "abc", 0.0},
      {kTone, "nan", 0.0},
      {kTone, "inf", 1.0},
      {kTone, "-infinity", -1.0},
      {kTone, "", 0.0},
      {kTone, "0.5.5", 0.5},
      {kTone, "1e999", 1.0},
      {kTone, "-1e99999999999", -1.0},
      {kGain, "1e99999999999 dB", 1.0},
      {kGain, "-1e99999999999 dB", 0.0},
      {kCutoff, "no number", 20.0},
      {kCutoff, "2,5 kHz", 2000.0},
      {kCutoff, "440,5 Hz", 440.0},
      {kCutoff, "1e99999999999 kHz", 24000.0},
      {kTone, "7", 1.0},
      {kRetired, "123.5 units", 123.5},
      {kRetired, "-1e30", -1e30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double parsed = ParseReadout(c.id, c.text);
    // Infinite and huge inputs must land on a finite range end, never on infinity.
    EXPECT_TRUE(std::isfinite(parsed));
    // The tolerance is relative, plus 1e-15 so that cases expecting 0 can pass.
    EXPECT_NEAR(parsed, c.value, std::abs(c.value) * 1e-12 + 1e-15);
  }
}

TEST(ParseReadout, APrintedReadoutReadsBackAsTheSameText) {
  struct Case {
    ControlId id;
    double value;
  };
  const Case cases[] = {
      {kGain, 0.0},       {kGain, 0.5},         {kGain, 1.0},       {kGain, 0.01},
      {kSubLevel, 1.7},   {kCutoff, 20.0},      {kCutoff, 87.25},   {kCutoff, 440.0},
      {kCutoff, 1234.0},  {kCutoff, 18000.0},   {kCutoff, 24000.0}, {kRelease, 0.0001},
      {kRelease, 0.0004}, {kRelease, 0.05},     {kRelease, 0.28},   {kRelease, 2.5},
      {kRelease, 30.0},   {kChorusDepth, 12.0}, {kTone, -0.75},     {kTone, 0.0},
      {kPartials, 18.0},  {kDelayTime, 0.75},   {kChorusRate, 7.5}, {kRetired, 1234.0},
  };
  for (const auto& c : cases) {
    const juce::String text = Readout(c.id, c.value);
    SCOPED_TRACE(text);
    // The round trip compares text, not values: rounding in Readout may change the number but not
    // what is shown.
    EXPECT_EQ(Readout(c.id, ParseReadout(c.id, text)), text);
  }
}

TEST(ParseReadout, ATextThatChangesUnitAtARoundingEdgeKeepsItsValue) {
  // 999.6 Hz shows as "1000 Hz", which reads back as 1 kHz; 0.9996 s shows as "1000 ms".
  const double hertz = ParseReadout(kCutoff, Readout(kCutoff, 999.6));
  EXPECT_DOUBLE_EQ(hertz, 1000.0);
  EXPECT_EQ(Readout(kCutoff, hertz), "1 kHz");
  EXPECT_EQ(ParseReadout(kCutoff, Readout(kCutoff, hertz)), hertz);
  const double seconds = ParseReadout(kRelease, Readout(kRelease, 0.9996));
  EXPECT_DOUBLE_EQ(seconds, 1.0);
  EXPECT_EQ(ParseReadout(kRelease, Readout(kRelease, seconds)), seconds);
}

TEST(ReadoutKinds, GainsAreTheLevelControlsAndFrequenciesTheHertzOnes) {
  for (int id = 0; id <= 230; ++id) {
    SCOPED_TRACE(id);
    const auto control = static_cast<ControlId>(id);
    // Exactly these five ids count as gains.
    const bool gain = id == 0 || id == 73 || id == 74 || id == 75 || id == 194;
    EXPECT_EQ(visual_v2::IsGain(control), gain);
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
    // An id without a descriptor is never a frequency.
    const bool hertz = descriptor != nullptr && descriptor->unit == " Hz";
    EXPECT_EQ(visual_v2::IsFrequency(control), hertz);
  }
}

// Slider and menu set-up need the framework's message loop objects.
class ControlTextWidgets : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F(ControlTextWidgets, ConfiguredSliderShowsAndReadsTheControlsTexts) {
  dsp::Patch patch;
  juce::Slider slider;
  slider.setRange(0.0001, 30.0);
  // Besides the texts, the slider gets the shared look and feel, loses its scroll wheel and
  // carries its control id and macro flag in its properties. The tooltip is kept in a second
  // property as well.
  ConfigureTempoText(slider, patch, kRelease);
  EXPECT_EQ(&slider.getLookAndFeel(), &SharedLookAndFeel());
  EXPECT_FALSE(slider.isScrollWheelEnabled());
  EXPECT_EQ(static_cast<int>(slider.getProperties()["vantorelControl"]), 17);
  EXPECT_FALSE(static_cast<bool>(slider.getProperties()["relativeMacro"]));
  EXPECT_EQ(slider.getTextFromValue(0.28), "0.28 s");
  EXPECT_DOUBLE_EQ(slider.getValueFromText("2.5"), 2.5);
  const juce::String tooltip =
      "Right-click for TEMPO SYNC: Free, straight, dotted or triplet. A synced dial selects "
      "musical divisions.";
  EXPECT_EQ(slider.getTooltip(), tooltip);
  EXPECT_EQ(slider.getProperties()["vantorelBaseTooltip"].toString(), tooltip);

  // The slider reads the patch it was given as that patch changes.
  patch.tempo.control[kRelease] = 17;
  // After the patch given at set-up changes its division, the slider reads it at once, so the
  // slider refers to that patch rather than to a copy of it.
  EXPECT_EQ(slider.getTextFromValue(0.5), "1/4");
  slider.setLookAndFeel(nullptr);
}

TEST_F(ControlTextWidgets, MacroAndPlainSlidersGetTheirTooltips) {
  const dsp::Patch patch;
  juce::Slider macro;
  ConfigureTempoText(macro, patch, kMacro1);
  EXPECT_TRUE(static_cast<bool>(macro.getProperties()["relativeMacro"]));
  EXPECT_EQ(macro.getTooltip(),
            "Relative macro: source settings stay intact. Double-click for neutral. Right-click "
            "to edit targets and amounts.");
  juce::Slider plain;
  ConfigureTempoText(plain, patch, kTone);
  EXPECT_EQ(plain.getTooltip(), "Right-click for modulation, pinning and locks.");
  macro.setLookAndFeel(nullptr);
  plain.setLookAndFeel(nullptr);
}

// One leaf menu entry as the tests inspect it.
struct MenuItemSeen {
  juce::String text;
  bool enabled;
  bool ticked;
};

// The iterator searches submenus too. Submenu headers and items with id 0, such as separators, are
// skipped, so only selectable entries are keyed by id.
std::map<int, MenuItemSeen> ItemsById(const juce::PopupMenu& menu) {
  std::map<int, MenuItemSeen> items;
  for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
    const auto& item = it.getItem();
    if (item.subMenu == nullptr && item.itemID != 0) {
      items[item.itemID] = {item.text, item.isEnabled, item.isTicked};
    }
  }
  return items;
}

TEST_F(ControlTextWidgets, TempoMenuListsFreeThenStraightDottedAndTripletInRangeOnly) {
  // A control limited to 0.01..2 seconds at 120 BPM; current division 1/8 D.
  const juce::PopupMenu menu = TempoMenu(15, 120.0f, 1000, 0.01, 2.0);
  std::vector<juce::String> top;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) top.push_back(it.getItem().text);
  EXPECT_EQ(top,
            (std::vector<juce::String>{"FREE / seconds or Hz", "STRAIGHT", "DOTTED", "TRIPLET"}));
  const auto items = ItemsById(menu);
  // Free plus 33 divisions, gathered from the three submenus.
  ASSERT_EQ(items.size(), 34u);
  EXPECT_EQ(items.at(1000).text, "FREE / seconds or Hz");
  EXPECT_FALSE(items.at(1000).ticked);
  EXPECT_EQ(items.at(1015).text, "1/8 D");
  EXPECT_TRUE(items.at(1015).ticked);
  EXPECT_TRUE(items.at(1015).enabled);
  // At 120 BPM a quarter lasts 0.5 s, so 2/1 lasts 4 s. That is above the 2 s limit, so the label
  // gets a suffix and the item is disabled.
  EXPECT_EQ(items.at(1026).text, "2/1 / outside range");  // 4 seconds
  EXPECT_FALSE(items.at(1026).enabled);
  // 1/128 lasts 15.6 ms, and the triplet takes two thirds of that, 10.4 ms, which is not below the
  // 10 ms shortest.
  EXPECT_EQ(items.at(1001).text, "1/128 T");  // 10.4 ms: inside
  EXPECT_TRUE(items.at(1001).enabled);
  // With 20 ms as the shortest, the 1/128 (15.6 ms) falls outside.
  EXPECT_EQ(ItemsById(TempoMenu(0, 120.0f, 1000, 0.02, 2.0)).at(1002).text,
            "1/128 / outside range");
  EXPECT_EQ(items.at(1023).text, "1/1");  // exactly 2 seconds: inside
  // The longest length is inclusive.
  EXPECT_TRUE(items.at(1023).enabled);

  // The straight submenu runs from the shortest note to the longest.
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    if (it.getItem().text != "STRAIGHT") continue;
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();) {
      ids.push_back(sub.getItem().itemID);
    }
    // Ids step by 3 because each note length takes a triplet, straight and dotted id in turn; 1002
    // is 1/128 and 1032 is 8/1.
    EXPECT_EQ(ids,
              (std::vector<int>{1002, 1005, 1008, 1011, 1014, 1017, 1020, 1023, 1026, 1029, 1032}));
  }
}

TEST_F(ControlTextWidgets, ControlTempoMenuTakesItsRangeFromTheControlsUnit) {
  dsp::Patch patch;
  patch.tempo.control[kChorusRate] = 17;
  // Chorus rate 0.01..20 Hz: lengths 0.05..100 seconds, so 1/128 (7.8 ms) is out, 8/1 D is in.
  const auto rate = ItemsById(ControlTempoMenu(patch, kChorusRate, 120.0f, 1));
  EXPECT_FALSE(rate.at(3).enabled);
  EXPECT_TRUE(rate.at(34).enabled);
  EXPECT_TRUE(rate.at(18).ticked);
  EXPECT_FALSE(rate.at(1).ticked);
  // Chorus depth 0..30 ms: only divisions up to 30 ms fit.
  const auto depth = ItemsById(ControlTempoMenu(patch, kChorusDepth, 120.0f, 1));
  // A control in ms compares lengths against 30 ms.
  EXPECT_TRUE(depth.at(5).enabled);   // 1/64 T: 20.8 ms
  EXPECT_FALSE(depth.at(6).enabled);  // 1/64: 31.3 ms
  EXPECT_TRUE(depth.at(1).ticked);    // free
  // A control without a tempo range gets an empty menu.
  EXPECT_EQ(ControlTempoMenu(patch, kRetired, 120.0f, 1).getNumItems(), 0);
}

}  // namespace
}  // namespace vantorel::desktop
