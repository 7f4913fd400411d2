/*
 * Tests the effect editor for its chorus, delay and reverb kinds: component ids and fields, delay
 * and reverb captions, tempo sync, typed times, handle drags and pop-up clicks on the plot, the
 * reverb time scale, and painting in little room. The fixture's Show sizes an editor, gives it a
 * patch and then hooks onChange and onGesture to vectors, so each test checks the patches and
 * gesture begins and ends that the editor reported. Each test starts from a sanitized patch and
 * edits it with WriteControl or direct field writes before showing it.
 */
#include "desktop/workbench/effect_controls.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/paint_probe.h"
#include "dsp/control_access.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {
namespace {

using Kind = EffectControls::Kind;
using Handle = EffectControls::Handle;
constexpr dsp::ControlId kTime{147};
constexpr dsp::ControlId kFeedback{148};
constexpr dsp::ControlId kReturn{146};
constexpr dsp::ControlId kDecay{151};

class EffectControlsTest : public control_test::ComponentTest {
 protected:
  // The size is set before the patch, and the callbacks are hooked only after SetPatch, so
  // `changes` and `gestures` record edits made after the patch is shown. The default 560 by 324
  // leaves room for a plot with handles; smaller heights test what happens without it.
  void Show(EffectControls& editor, const dsp::Patch& patch, int w = 560, int h = 324) {
    editor.setSize(w, h);
    editor.SetPatch(patch);
    editor.onChange = [this](const dsp::Patch& p) { changes.push_back(p); };
    editor.onGesture = [this](bool begin) { gestures.push_back(begin); };
  }

  dsp::Patch patch = control_test::SanitizedPatch();
  std::vector<dsp::Patch> changes;
  std::vector<bool> gestures;
};

// Per the test's name, division 0, which has no fitting style, reports style 1, the same as
// divisions 2 and 17.
TEST(EffectDivisionStyle, NoFittingDivisionShowsStraight) {
  struct Case {
    int division;
    int style;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{17, 1}, Case{33, 2}})
    EXPECT_EQ(DivisionStyle(c.division), c.style) << c.division;
}

// Chorus has three fields and no free button, delay three, reverb five. The chorus has no handle
// for control 144 and its caption row collapses to zero height.
TEST_F(EffectControlsTest, KindsOwnTheirFieldsIdsAndHandles) {
  EffectControls chorus(Kind::Chorus);
  EffectControls delay(Kind::Delay);
  EffectControls reverb(Kind::Reverb);
  EXPECT_EQ(chorus.getComponentID(), "fx-chorus-controls");
  EXPECT_EQ(delay.getComponentID(), "fx-delay-controls");
  EXPECT_EQ(reverb.getComponentID(), "fx-reverb-controls");
  EXPECT_EQ(chorus.values.size(), 3u);
  EXPECT_EQ(delay.values.size(), 3u);
  EXPECT_EQ(reverb.values.size(), 5u);
  EXPECT_EQ(delay.values[0]->caption, "Time");
  EXPECT_EQ(reverb.values[4]->controlId, dsp::ControlId{149});
  EXPECT_TRUE(chorus.getTooltip().isEmpty());
  EXPECT_EQ(delay.freeButton.getParentComponent(), &delay);
  EXPECT_EQ(chorus.freeButton.getParentComponent(), nullptr);
  Show(chorus, patch, 560, 166);
  EXPECT_TRUE(chorus.HandleBounds(dsp::ControlId{144}).isEmpty());
  EXPECT_EQ(chorus.captionRow.getHeight(), 0);
  Show(delay, patch);
  EXPECT_FALSE(delay.HandleBounds(kTime).isEmpty());
  EXPECT_FALSE(delay.HandleBounds(kFeedback).isEmpty());
  EXPECT_TRUE(delay.HandleBounds(kDecay).isEmpty());
}

TEST_F(EffectControlsTest, DelayTimeDomainAndLimitCaptions) {
  EffectControls delay(Kind::Delay);
  dsp::WriteControl(patch, kTime, 0.5f);
  patch.performance.bpm = 120.0f;
  Show(delay, patch);
  // The delay's time axis spans 4.3 times the time, but at least 2 s: 0.5 s gives 2.15 s.
  EXPECT_FLOAT_EQ(delay.TimeDomain(), std::max(2.0f, 4.3f * 0.5f));
  EXPECT_EQ(delay.DelayLeftCaption(), "500.0 ms");
  dsp::WriteControl(patch, kFeedback, 0.95f);
  dsp::WriteControl(patch, kReturn, 1.0f);
  delay.SetPatch(patch);
  // Feedback 0.95 with Return 1.0 is over the limit, so the footer shows the values actually used,
  // Feedback 92% and Return 95%, and EffectiveValue returns the same 0.92.
  EXPECT_EQ(
      delay.DelayFooterText(),
      juce::String(juce::CharPointer_UTF8("Mono repeats \xc2\xb7 LIMIT: Feedback 92% Return 95%")));
  EXPECT_FLOAT_EQ(delay.EffectiveValue(kFeedback), 0.92f);
  // 8/1 dotted at 20 BPM lasts far beyond the delay's four seconds.
  patch.performance.bpm = 20.0f;
  patch.tempo.control[kTime] = 33;
  delay.SetPatch(patch);
  EXPECT_EQ(delay.DelayLeftCaption(), "4000.0 ms / LIMIT");
  // A host tempo overrides the patch's.
  delay.SetHostTempo(240.0);
  // A host tempo replaces the patch's 20 BPM; setting 0 falls back to the patch tempo.
  EXPECT_DOUBLE_EQ(delay.EffectiveTempo(), 240.0);
  delay.SetHostTempo(0.0);
  EXPECT_DOUBLE_EQ(delay.EffectiveTempo(), 20.0);
  // Captions, limits and tempo are display only: none of these calls reported a change.
  EXPECT_TRUE(changes.empty());
}

TEST_F(EffectControlsTest, SyncFreeAndTheDivisionLists) {
  EffectControls delay(Kind::Delay);
  patch.performance.bpm = 120.0f;
  dsp::WriteControl(patch, kTime, 0.5f);  // a quarter note at 120 BPM
  Show(delay, patch);
  EXPECT_TRUE(delay.freeButton.getToggleState());
  EXPECT_FALSE(delay.division.isEnabled());
  // Time 0.5 s at 120 BPM is one beat, so Sync picks 1/4 as the nearest division and reports it as
  // the first change.
  delay.syncButton.onClick();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(dsp::TempoLabel(changes[0].tempo.control[kTime]), "1/4");
  EXPECT_TRUE(delay.syncButton.getToggleState());
  EXPECT_TRUE(delay.division.isEnabled());
  EXPECT_EQ(delay.division.getText(), "1/4");
  EXPECT_EQ(delay.style.getText(), "Straight");
  // Choosing the dotted style keeps the division and reports 1/4 D; once synced, the field shows
  // the division label whatever value it is asked about.
  delay.style.setSelectedId(2, juce::sendNotificationSync);  // dotted
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(dsp::TempoLabel(changes[1].tempo.control[kTime]), "1/4 D");
  EXPECT_EQ(delay.values[0]->getTextFromValue(0.0), "1/4 D");
  // Free writes tempo control 0; clicking Free again while already free reports nothing.
  delay.freeButton.onClick();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2].tempo.control[kTime], 0);
  delay.freeButton.onClick();
  EXPECT_EQ(changes.size(), 3u);
  // Free times show whole milliseconds from 100 ms up and a tenth below: 0.31 s gives 310 ms,
  // 0.085 s gives 85.0 ms.
  EXPECT_EQ(delay.values[0]->getTextFromValue(0.31), "310 ms");
  EXPECT_EQ(delay.values[0]->getTextFromValue(0.085), "85.0 ms");
  // A bare number is read as milliseconds: "250" gives 0.25 s.
  EXPECT_DOUBLE_EQ(delay.values[0]->getValueFromText("250"), 0.25);
  EXPECT_DOUBLE_EQ(delay.values[0]->getValueFromText(" 68.7 ms"), 0.0687);
  // The leading number of any other text, in milliseconds; the field clamps it to its range.
  const std::pair<const char*, double> typed[] = {
      {"1e99999999999", std::numeric_limits<double>::max() / 1000.0},
      {"long", 0.0},
      {"2.5.0 ms", 0.0025},
      {"nan", 0.0},
      {"120 68", 0.12}};
  // An overflowing exponent saturates to the largest double before the division by 1000; text
  // without a leading number, including "nan", reads as 0; only "2.5" of "2.5.0" and "120" of "120
  // 68" are taken.
  for (const auto& [text, seconds] : typed)
    EXPECT_DOUBLE_EQ(delay.values[0]->getValueFromText(text), seconds) << text;
}

TEST_F(EffectControlsTest, FreeTimeReadsWholeMillisecondsFromATenthOfASecond) {
  EffectControls delay(Kind::Delay);
  Show(delay, patch);
  musical::ValueField* time = delay.ControlView(kTime);
  ASSERT_NE(time, nullptr);
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.001f, "1.0 ms"},     {0.04567f, "45.7 ms"}, {0.085f, "85.0 ms"}, {0.0999f, "99.9 ms"},
      {0.1f, "100 ms"},       {0.31f, "310 ms"},     {0.4237f, "424 ms"}, {0.6664f, "666 ms"},
      {1.234567f, "1235 ms"}, {2.9996f, "3000 ms"},  {4.0f, "4000 ms"},
  };
  // The threshold sits at a tenth of a second: 0.0999 s shows 99.9 ms while 0.1 s shows 100 ms,
  // and 2.9996 s rounds to 3000 ms.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dsp::WriteControl(patch, kTime, c.seconds);
    delay.SetPatch(patch);
    EXPECT_EQ(time->getTextFromValue(time->getValue()), juce::String(c.text));
  }
}

TEST_F(EffectControlsTest, APopUpClickOnAHandleAsksForItsControlAtThePlot) {
  struct Case {
    Kind kind;
    Handle handle;
    dsp::ControlId id;
  };
  const Case cases[] = {
      {Kind::Delay, Handle::Time, kTime},
      {Kind::Delay, Handle::Feedback, kFeedback},
      {Kind::Reverb, Handle::Size, dsp::ControlId{150}},
      {Kind::Reverb, Handle::Decay, kDecay},
  };
  // Both a right click and a control click count as pop-up clicks. A fresh editor per case starts
  // `asked` empty, while `gestures` lives in the fixture, so a gesture from any case fails this
  // and every later case.
  for (const Case& c : cases) {
    for (const juce::ModifierKeys mods : {control_test::kRight, control_test::kControlClick}) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(c.handle) << " ctrl " << mods.isCtrlDown());
      EffectControls editor(c.kind);
      Show(editor, patch);
      std::vector<std::pair<dsp::ControlId, juce::Component*>> asked;
      editor.onControlMenu = [&asked](dsp::ControlId id, juce::Component* at) {
        asked.emplace_back(id, at);
      };
      const juce::Point<float> handle = editor.HandleBounds(c.handle).getCentre();
      control_test::Press(editor, handle, mods);
      // The menu opens at the plot that was clicked, not at the field in the row below.
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].first, c.id);
      EXPECT_EQ(asked[0].second, &editor);
      EXPECT_TRUE(gestures.empty()) << "a pop-up click starts no drag";
    }
  }
}

// Tempo control 14 is 1/8 at 120 BPM. The press alone begins a gesture; a 2 px drag changes
// nothing, while a quarter of the plot's width moves to a longer division of the same style.
TEST_F(EffectControlsTest, SyncedTimeHandleStepsThroughOneStyle) {
  EffectControls delay(Kind::Delay);
  patch.performance.bpm = 120.0f;
  patch.tempo.control[kTime] = 14;  // 1/8
  Show(delay, patch);
  const juce::Point<float> handle = delay.HandleBounds(Handle::Time).getCentre();
  control_test::Press(delay, handle);
  EXPECT_EQ(gestures, (std::vector<bool>{true}));
  control_test::Drag(delay, handle, handle.translated(2.0f, 0.0f));
  EXPECT_TRUE(changes.empty());
  const float plot = delay.Plot().getWidth();
  control_test::Drag(delay, handle, handle.translated(plot * 0.25f, 0.0f));
  ASSERT_FALSE(changes.empty());
  const int chosen = changes.back().tempo.control[kTime];
  EXPECT_EQ(DivisionStyle(chosen), DivisionStyle(14));
  EXPECT_GT(chosen, 14);
  // Release ends the gesture opened by the press, giving the true then false pair.
  control_test::Release(delay, handle, handle.translated(plot * 0.25f, 0.0f));
  EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
}

// A right click on the feedback handle asks for its menu and starts no gesture; dragging 28 px
// upwards raises feedback from 0.3 to about 0.5.
TEST_F(EffectControlsTest, FeedbackHandleDragsUpwardsAndContextClicksAsk) {
  EffectControls delay(Kind::Delay);
  dsp::WriteControl(patch, kFeedback, 0.3f);
  dsp::WriteControl(patch, kReturn, 0.8f);
  Show(delay, patch);
  std::vector<dsp::ControlId> asked;
  delay.onControlMenu = [&asked](dsp::ControlId id, juce::Component*) { asked.push_back(id); };
  const juce::Point<float> handle = delay.HandleBounds(Handle::Feedback).getCentre();
  control_test::Press(delay, handle, control_test::kRight);
  EXPECT_EQ(asked, (std::vector<dsp::ControlId>{kFeedback}));
  EXPECT_TRUE(gestures.empty());
  control_test::DragFromTo(delay, handle, handle.translated(0.0f, -28.0f));
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(dsp::ReadControl(changes.back(), kFeedback), 0.5f, 1e-4f);
}

TEST_F(EffectControlsTest, ReverbCaptionsAndTimeDomain) {
  EffectControls reverb(Kind::Reverb);
  patch.fx.reverb_decay = 25.0f;
  Show(reverb, patch);
  // A decay of 25 s is shown clamped to 20 s with LIMIT, and the axis spans 1.3 times the clamped
  // value, 26 s.
  EXPECT_EQ(reverb.ReverbRightCaption(), "20.00 s LIMIT");
  EXPECT_FLOAT_EQ(reverb.TimeDomain(), 26.0f);
  dsp::WriteControl(patch, kDecay, 2.0f);
  reverb.SetPatch(patch);
  EXPECT_EQ(reverb.ReverbRightCaption(), "Nominal");
  EXPECT_EQ(
      reverb.ReverbFooterText(),
      juce::String(juce::CharPointer_UTF8("Wet stereo spread ")) +
          juce::String(juce::roundToInt(dsp::ReadControl(patch, dsp::ControlId{153}) * 100.0f)) +
          juce::String(juce::CharPointer_UTF8("% \xc2\xb7 Return adds the tail")));
  // At 2 s the axis would be 2.6 s but stays at 4 s; at 10 s it spans 13 s.
  EXPECT_FLOAT_EQ(reverb.TimeDomain(), 4.0f);
  dsp::WriteControl(patch, kDecay, 10.0f);
  reverb.SetPatch(patch);
  EXPECT_FLOAT_EQ(reverb.TimeDomain(), 13.0f);
  const juce::Point<float> handle = reverb.HandleBounds(Handle::Decay).getCentre();
  control_test::DragFromTo(reverb, handle,
                           handle.translated(reverb.Plot().getWidth() * 0.1f, 0.0f));
  ASSERT_FALSE(changes.empty());
  // Dragging the decay handle right by a tenth of the plot adds a tenth of the 13 s axis: 10 + 1.3
  // = 11.3 s.
  EXPECT_NEAR(dsp::ReadControl(changes.back(), kDecay), 10.0f + 0.1f * 13.0f, 0.05f);
}

TEST_F(EffectControlsTest, TheReverbTimeMarksStayClearOfTheDecayTag) {
  EffectControls reverb(Kind::Reverb);
  // Decays from short to the 20 s limit put the tag at different places along the scale.
  for (const float decay : {0.3f, 2.0f, 7.5f, 20.0f}) {
    SCOPED_TRACE(decay);
    dsp::WriteControl(patch, kDecay, decay);
    Show(reverb, patch);
    const juce::Rectangle<float> tag = reverb.HandleBounds(Handle::Decay);
    ASSERT_FALSE(tag.isEmpty());
    const auto marks = reverb.ReverbTimeMarks();
    // The scale still reads: only the covered mark goes, never the first or the last.
    ASSERT_GE(marks.size(), 3u);
    for (const auto& mark : marks) EXPECT_FALSE(mark.area.intersects(tag)) << mark.text;
    const float domain = reverb.TimeDomain();
    // The first mark reads a quarter of the axis and the last the whole axis, centred on the
    // plot's right edge.
    EXPECT_EQ(marks.front().text, juce::String(domain / 4.0f, 1) + "s");
    EXPECT_EQ(marks.back().text, juce::String(domain, 1) + "s");
    EXPECT_FLOAT_EQ(marks.back().area.getCentreX(), reverb.Plot().getRight());
  }
  // A delay has no reverb scale.
  EffectControls delay(Kind::Delay);
  Show(delay, patch);
  EXPECT_TRUE(delay.ReverbTimeMarks().empty());
}

// Without room for its plot the reverb paints its legend and nothing more: no footer under a graph
// that shows nothing to explain.
TEST_F(EffectControlsTest, AReverbWithoutRoomForItsPlotPaintsNoFooter) {
  EffectControls reverb(Kind::Reverb);
  // Counts the pixels painted inside the footer rectangle when the whole editor paints into an
  // image.
  const auto footerInk = [&reverb] {
    const juce::Image image = paint_probe::PaintInto([&](juce::Graphics& g) { reverb.paint(g); },
                                                     reverb.getWidth(), reverb.getHeight());
    return paint_probe::InkedPixels(image, reverb.footer);
  };
  Show(reverb, patch);
  ASSERT_FALSE(reverb.Plot().isEmpty());
  EXPECT_GT(footerInk(), 0);
  // The tallest reverb whose plot is empty: its graph and footer still have room.
  int height = 324;
  while (height > 0 && !reverb.Plot().isEmpty()) Show(reverb, patch, 560, --height);
  ASSERT_TRUE(reverb.Plot().isEmpty());
  ASSERT_FALSE(reverb.footer.isEmpty());
  EXPECT_EQ(footerInk(), 0) << "at " << height << " px";
}

TEST_F(EffectControlsTest, ShortPlotsOfferNoHandles) {
  EffectControls delay(Kind::Delay);
  // At 180 px the plot is under 25 px tall, too short for handles, so a press at the centre starts
  // no gesture and no drag.
  Show(delay, patch, 560, 180);
  EXPECT_LT(delay.Plot().getHeight(), 25.0f);
  EXPECT_TRUE(delay.HandleBounds(Handle::Time).isEmpty());
  control_test::Press(delay, delay.getLocalBounds().getCentre().toFloat());
  EXPECT_TRUE(gestures.empty());
  EXPECT_FALSE(delay.dragging);
}

}  // namespace
}  // namespace vantorel::desktop
