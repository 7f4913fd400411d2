/*
 * Checks ExpressionWindow, the editor that holds a draft expression for one control and shows how
 * the draft compares with the applied route, the compiler's state, a preview curve and readout,
 * builder elements, route sends and presets. It also checks layout sizes, whole-sound scope and
 * how snapshots of engine feedback are filtered so that a tick refreshes only when something shown
 * has changed. SameShownFeedback, which makes that decision, is tested on its own. An end-to-end
 * test runs an ExpressionEdit result through the Renderer, and a last test checks the help text's
 * structure. The fixture points the preferences directory at a temporary folder, because the
 * window lists user presets.
 */
#include "desktop/modulation/expression_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/modulation/expression_edit.h"
#include "desktop/synthetic_events.h"
#include "desktop/test_control_ids.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/renderer.h"

namespace vantorel::desktop {
namespace {

using test::kCutoff;
// IsWholeSoundControl is true for this id, so it is used for the whole-sound cases.
constexpr dsp::ControlId kWholeSound{185};

// A Transform route at full depth, the same shape Prepare creates for a new route.
dsp::ModRoute ExpressionRoute(const char* text) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = dsp::ModSourceKind::Expression;
  route.destination = kCutoff;
  route.mode = dsp::ModMode::Transform;
  route.depth = 1.0f;
  route.expression = dsp::CompileExpression(text);
  return route;
}

class ExpressionWindowTest : public ::testing::Test {
 protected:
  ~ExpressionWindowTest() override { preferences_.deleteRecursively(); }
  juce::ScopedJuceInitialiser_GUI juce_;
  // The window lists the user's expression presets: never the real preferences folder.
  juce::File preferences_ = juce::File::createTempFile("vantorel-expression-window");
  // Declared after preferences_ and before window, so the override is in place before the window
  // is built and until after it is destroyed.
  ScopedPreferencesDirectoryOverride override_{preferences_};
  ExpressionWindow window;
  dsp::Patch patch;

  // Layout numbers in the tests below assume this 760 x 900 size.
  void SetUp() override { window.setSize(760, 900); }

  // Setting the text with notification and then delivering pending messages lets the window's
  // change handling run before the test checks anything.
  void Type(const juce::String& text) {
    window.Draft().setText(text, true);
    synthetic::DeliverPendingMessages();
  }
};

// With no route passed, the slot is 24, one past the last route index: the draft has no slot until
// Apply creates one. The readout starts at 0.00 s and the base comes from the saved patch, because
// there is no feedback yet.
TEST_F(ExpressionWindowTest, ANewDraftStartsFromXAsATransformAtFullDepth) {
  window.Open(patch, kCutoff, nullptr, -1);
  EXPECT_EQ(window.DraftText(), "x");
  EXPECT_EQ(window.Slot(), 24);
  EXPECT_EQ(window.DraftStatus().getText(),
            juce::String("NEW DRAFT / Apply creates the expression route"));
  EXPECT_TRUE(window.ApplyButton().isEnabled());
  EXPECT_TRUE(window.PlayButton().isEnabled());
  EXPECT_TRUE(window.Title().getText().startsWith("EXPRESSION / "));
  EXPECT_TRUE(window.Readout().getText().startsWith("PREVIEW  DRAFT @ 0.00 s -> "));
  EXPECT_TRUE(window.BaseLine().getText().contains(" / saved base; audio snapshot unavailable"));
  EXPECT_TRUE(window.RouteMode().getText().startsWith("Replace target in control units"));
  EXPECT_TRUE(window.RouteMode().getText().contains("  / depth 1.00  / bias 0.00"));
  EXPECT_TRUE(window.Curve().valid);
  EXPECT_EQ(window.Scope().getText(),
            juce::String("THIS CONTROL / each voice has its own shape. Right-click > Edit "
                         "expression to return."));
}

// The status compares the draft text with the applied route's text, so typing the original text
// back returns to the matching state.
TEST_F(ExpressionWindowTest, TypingDraftsAChangeAndTypingItBackMatchesAgain) {
  patch.mod.route[4] = ExpressionRoute("x*0.5");
  window.Open(patch, kCutoff, &patch.mod.route[4], -1);
  EXPECT_EQ(window.Slot(), 4);
  EXPECT_EQ(window.DraftStatus().getText(),
            juce::String("MATCHES APPLIED ROUTE / edit to draft a change"));
  Type("x*0.25");
  EXPECT_EQ(window.DraftStatus().getText(),
            juce::String("DRAFT / not applied / Cancel discards, Apply commits"));
  Type("x*0.5");
  EXPECT_EQ(window.DraftStatus().getText(),
            juce::String("MATCHES APPLIED ROUTE / edit to draft a change"));
}

// A compile error shows "CHECK EXPRESSION / " plus the compiler's message, disables Apply and
// Play, marks the curve invalid, and makes StartPreviewPlay do nothing.
TEST_F(ExpressionWindowTest, ACompileErrorShowsTheCompilersMessageAndBlocksApply) {
  window.Open(patch, kCutoff, nullptr, -1);
  Type("x +* 2");
  const juce::String message = dsp::CompileExpression("x +* 2").error;
  ASSERT_TRUE(message.isNotEmpty());
  EXPECT_EQ(window.Readout().getText(), "CHECK EXPRESSION / " + message);
  EXPECT_FALSE(window.ApplyButton().isEnabled());
  EXPECT_FALSE(window.PlayButton().isEnabled());
  EXPECT_FALSE(window.Curve().valid);
  window.StartPreviewPlay();
  EXPECT_FALSE(window.IsPreviewPlaying());

  // ShowError disables Apply until the next edit, and a later ShowError disables it again.
  window.ShowError("All 24 routes are in use. Remove an assignment first.");
  Type("x");
  EXPECT_TRUE(window.ApplyButton().isEnabled());  // any edit clears a shown error
  window.ShowError("All 24 routes are in use. Remove an assignment first.");
  EXPECT_FALSE(window.ApplyButton().isEnabled());
  EXPECT_EQ(window.Readout().getText(),
            juce::String("All 24 routes are in use. Remove an assignment first."));
}

// A loop added to the starter "x" leaves the new starter inside it highlighted. An envelope added
// around a ramp reports that the envelope now owns the timing. A refused element (zero time) shows
// the builder's message as an error and leaves the draft as it was.
TEST_F(ExpressionWindowTest, BuilderElementsEditTheDraftAndRefusalsLeaveIt) {
  window.Open(patch, kCutoff, nullptr, -1);
  window.AddBuilderElement(expression_builder::kLoop, expression_builder::Settings{});
  EXPECT_EQ(window.DraftText(), "LOOP(rampDown(0.5,2s))");
  // The starter inside the new loop is selected, ready to be replaced.
  EXPECT_EQ(window.Draft().getHighlightedText(), juce::String("rampDown(0.5,2s)"));
  EXPECT_FALSE(window.Builder().MessageIsError());
  EXPECT_TRUE(window.Builder().Message().getText().startsWith("Added to draft."));

  Type("rampDown(0.5,2s)");
  // An empty selection at 0 makes Build wrap the whole ramp rather than replace a highlighted
  // part.
  window.Draft().setHighlightedRegion({0, 0});
  window.AddBuilderElement(expression_builder::kEnvelope, expression_builder::Settings{});
  EXPECT_EQ(window.DraftText(), "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5))");
  EXPECT_TRUE(window.Builder().Message().getText().startsWith("Added to draft. Env now owns"));

  expression_builder::Settings bad;
  bad.time = 0.0;
  window.AddBuilderElement(expression_builder::kOscillate, bad);
  EXPECT_TRUE(window.Builder().MessageIsError());
  EXPECT_EQ(window.Builder().Message().getText(), juce::String(expression_builder::kTimeMessage));
  EXPECT_EQ(window.DraftText(), "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5))");
}

TEST_F(ExpressionWindowTest, PreviewPlayAdvancesWrapsAndStopsOnScrub) {
  window.Open(patch, kCutoff, nullptr, -1);
  Type("rampDown(0.5,2s)");
  ASSERT_NEAR(window.Curve().duration, 2.0f, 1e-4f);
  // Each tick advances the position by 0.0165 of the curve. After 61 ticks the position wraps past
  // 1, so fmod gives the expected value.
  window.PlayButton().onClick();
  EXPECT_TRUE(window.IsPreviewPlaying());
  EXPECT_EQ(window.PlayButton().getButtonText(), juce::String("STOP PREVIEW"));
  window.TickPreview();
  EXPECT_NEAR(window.PreviewNorm(), 0.0165f, 1e-5f);
  for (int i = 0; i < 60; ++i) window.TickPreview();
  EXPECT_NEAR(window.PreviewNorm(), std::fmod(61 * 0.0165f, 1.0f), 1e-4f);

  // Releasing on the curve stops playback and moves the position to (40 - 14) / (width - 28), the
  // 14 px margins seen in the curve test.
  window.Curve().mouseUp(synthetic::MouseAt(window.Curve(), {40.0f, 30.0f}));
  EXPECT_FALSE(window.IsPreviewPlaying());
  EXPECT_EQ(window.PlayButton().getButtonText(), juce::String("PLAY PREVIEW"));
  const float released = window.PreviewNorm();
  EXPECT_NEAR(released, (40.0f - 14.0f) / (window.Curve().getWidth() - 28.0f), 1e-5f);
  // A Refresh must not reset a scrubbed position.
  window.Refresh();
  EXPECT_FLOAT_EQ(window.PreviewNorm(), released);
}

TEST_F(ExpressionWindowTest, TheReadoutFollowsAPositionSetFromOutside) {
  window.Open(patch, kCutoff, nullptr, -1);
  Type("rampDown(0.5,2s)");
  // Positions scale by the 2 s duration: 0.5 shows 1.00 s, and 3.0 is clamped to the end and shows
  // 2.00 s.
  window.RefreshPreviewAt(0.5f);
  EXPECT_TRUE(window.Readout().getText().contains("@ 1.00 s -> ")) << window.Readout().getText();
  window.RefreshPreviewAt(3.0f);
  EXPECT_TRUE(window.Readout().getText().contains("@ 2.00 s -> ")) << window.Readout().getText();
}

TEST_F(ExpressionWindowTest, TheContentGrowsWithTheBuilderDetailsAndHelp) {
  window.Open(patch, kCutoff, nullptr, -1);
  auto contentHeight = [this] { return window.Curve().getParentComponent()->getHeight(); };
  // With builder, details and help closed, the content is 220 + 690 - 150 - 260 = 500 px tall, and
  // the curve component is 216 px tall inside its 220 px row.
  window.setSize(760, 900);  // area 728 wide: curve 220, builder 304
  EXPECT_EQ(window.Curve().getHeight(), 216);
  EXPECT_EQ(contentHeight(), 220 + 690 - 150 - 260);
  window.BuilderToggle().onClick();
  EXPECT_EQ(window.BuilderToggle().getButtonText(), juce::String("BUILDER / HIDE"));
  EXPECT_TRUE(window.Builder().isVisible());
  EXPECT_EQ(window.Builder().getHeight(), 304);
  window.DetailsToggle().onClick();
  EXPECT_TRUE(window.LiveValues().isVisible());
  window.HelpButton().onClick();
  EXPECT_TRUE(window.HelpText().isVisible());
  // With all three open, the content is 220 + 304 + 690 = 1214 px: the builder's 304 px is added
  // and the 150 and 260 px taken off before are restored.
  EXPECT_EQ(contentHeight(), 220 + 304 + 690);
  // A narrower window makes the curve shorter and the builder taller.
  window.setSize(500, 900);  // area 468 wide: the narrow sizes
  EXPECT_EQ(window.Curve().getHeight(), 164);
  EXPECT_EQ(window.Builder().getHeight(), 374);
  // Open closes the help and keeps the builder and details as they were.
  window.Open(patch, kCutoff, nullptr, -1);
  EXPECT_FALSE(window.IsHelpOpen());
  EXPECT_TRUE(window.IsBuilderOpen());
  EXPECT_TRUE(window.LiveValues().isVisible());
}

TEST_F(ExpressionWindowTest, WholeSoundControlsSayWholeSound) {
  window.Open(patch, kWholeSound, nullptr, -1);
  EXPECT_TRUE(IsWholeSoundControl(kWholeSound));
  EXPECT_FALSE(IsWholeSoundControl(kCutoff));
  EXPECT_TRUE(window.Scope().getText().startsWith("WHOLE SOUND / one shared shape"));
  // A whole-sound control's live readout says WHOLE SOUND. Without feedback, the live panel falls
  // back to the saved-base message.
  dsp::ControlFeedback feedback;
  feedback.live[kWholeSound] = 0.5f;
  window.SetFeedback(&feedback);
  EXPECT_TRUE(window.LiveValues().getText().contains("  / WHOLE SOUND"));
  window.SetFeedback(nullptr);
  EXPECT_EQ(window.LiveValues().getText(),
            juce::String("No audio snapshot. Preview uses the saved base; other inputs are zero."));
}

// Resonance uses a per-voice scope. The "env" program depends on the voice's envelope, but the
// curve is cached on other inputs, so an envelope moving within one note does not resample it.
TEST_F(ExpressionWindowTest, ANewNoteResamplesTheCurveEvenWithTheSameBase) {
  constexpr dsp::ControlId kResonance{10};
  window.Open(patch, kResonance, nullptr, -1);
  Type("env");
  dsp::ControlFeedback feedback;
  feedback.values[kResonance] = 0.5f;
  feedback.bpm = 120.0f;
  feedback.voice_sounding = true;
  feedback.voice_context.envelope = 0.2f;
  feedback.voice_context.seconds = 5.0;
  window.SetFeedback(&feedback);
  const float first = window.Curve().samples[0];
  // The envelope moved but nothing the preview caches on did: the curve stays.
  feedback.voice_context.envelope = 0.8f;
  feedback.voice_context.seconds = 6.0;
  window.SetFeedback(&feedback);
  EXPECT_FLOAT_EQ(window.Curve().samples[0], first);
  // A new note started: the preview samples again.
  feedback.voice_context.seconds = 0.1;
  window.SetFeedback(&feedback);
  EXPECT_GT(window.Curve().samples[0], first + 0.1f);
  EXPECT_TRUE(window.LiveValues().getText().contains("  / newest voice, MIDI note 0"));
  EXPECT_TRUE(window.BaseLine().getText().contains(" / resolved base"));
}

// RefreshCount counts refreshes that showed something. A repeated snapshot, a later clock, engine
// inputs on a per-voice control, or another control's live value must not raise it.
TEST_F(ExpressionWindowTest, ATickWithNothingNewToShowRefreshesNothing) {
  constexpr dsp::ControlId kResonance{10};
  window.Open(patch, kResonance, nullptr, -1);
  Type("x + env");
  dsp::ControlFeedback feedback;
  feedback.values[kResonance] = 0.5f;
  feedback.live[kResonance] = 0.55f;
  feedback.bpm = 120.0f;
  feedback.voice_sounding = true;
  feedback.voice_context.envelope = 0.2f;
  feedback.voice_context.seconds = 1.0;
  window.SetFeedback(&feedback);
  const std::size_t shown = window.RefreshCount();
  const juce::String live = window.LiveValues().getText();

  // The same snapshot again, and one whose only news is the clock or another control's value.
  window.SetFeedback(&feedback);
  feedback.voice_context.seconds = 1.5;
  feedback.voice_context.beats = 3.0;
  feedback.engine_context.lfo1 = 0.9f;  // the engine's inputs do not feed a per-voice control
  feedback.live[kCutoff] = 0.1f;
  window.SetFeedback(&feedback);
  EXPECT_EQ(window.RefreshCount(), shown);
  EXPECT_EQ(window.LiveValues().getText(), live);

  // Each change of something shown refreshes once and shows it.
  struct Case {
    const char* what;
    std::function<void(dsp::ControlFeedback&)> change;
  };
  // Each of these is shown for resonance, so each must cause exactly one refresh, and sending the
  // same snapshot again must cause none.
  const Case cases[] = {
      {"live value", [](dsp::ControlFeedback& f) { f.live[kResonance] = 0.7f; }},
      {"resolved value", [](dsp::ControlFeedback& f) { f.values[kResonance] = 0.6f; }},
      {"envelope", [](dsp::ControlFeedback& f) { f.voice_context.envelope = 0.4f; }},
      {"tempo", [](dsp::ControlFeedback& f) { f.bpm = 90.0f; }},
      {"route CC", [](dsp::ControlFeedback& f) { f.midi[1] = 0.3f; }},
      {"new note", [](dsp::ControlFeedback& f) { f.note = 64; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = window.RefreshCount();
    c.change(feedback);
    window.SetFeedback(&feedback);
    EXPECT_EQ(window.RefreshCount(), before + 1);
    window.SetFeedback(&feedback);
    EXPECT_EQ(window.RefreshCount(), before + 1);
  }
  EXPECT_TRUE(window.LiveValues().getText().contains("MIDI note 64"));

  // Losing the snapshot shows once; staying without one shows nothing new.
  window.SetFeedback(nullptr);
  const std::size_t lost = window.RefreshCount();
  window.SetFeedback(nullptr);
  EXPECT_EQ(window.RefreshCount(), lost);
}

// ObservePatch records a changed base, and the next tick, even without feedback, shows it once.
// Observing the same patch again is not news.
TEST_F(ExpressionWindowTest, ATickShowsABaseObservedMeanwhileOnce) {
  window.Open(patch, kCutoff, nullptr, -1);
  window.SetFeedback(nullptr);
  const std::size_t shown = window.RefreshCount();
  const juce::String before = window.BaseLine().getText();
  dsp::Patch edited = patch;
  dsp::WriteControl(edited, kCutoff, dsp::ReadControl(patch, kCutoff) * 0.5f);
  window.ObservePatch(edited);
  window.SetFeedback(nullptr);
  EXPECT_EQ(window.RefreshCount(), shown + 1);
  EXPECT_NE(window.BaseLine().getText(), before);
  window.ObservePatch(edited);  // the same patch again is no news
  window.SetFeedback(nullptr);
  EXPECT_EQ(window.RefreshCount(), shown + 1);
}

// Arguments here are the control, the route slot, the route's CC number and the program id. A
// change in the running shape at that slot counts only when it belongs to the same program. Slot
// 24, a draft with no slot, never compares shapes. Engine inputs count only for a whole-sound
// control. A CC number of 200 clamps to 127, so a change at midi[127] then counts.
TEST(SameShownFeedback, ARunningShapeOfTheRoutesProgramCountsAndOthersDoNot) {
  constexpr std::uint64_t kProgram = 77;
  dsp::ControlFeedback a;
  a.shapes[3] = {0.5f, 1.0, 2.0, kProgram, true};
  dsp::ControlFeedback b = a;
  b.shapes[3].seconds = 1.1;
  EXPECT_FALSE(SameShownFeedback(a, b, kCutoff, 3, 1, kProgram));
  EXPECT_TRUE(SameShownFeedback(a, b, kCutoff, 3, 1, kProgram + 1));  // another program's shape
  EXPECT_TRUE(SameShownFeedback(a, b, kCutoff, 24, 1, kProgram));     // a draft without a slot
  b = a;
  b.engine_context.envelope = 0.5f;
  EXPECT_TRUE(SameShownFeedback(a, b, kCutoff, 3, 1, kProgram));
  EXPECT_FALSE(SameShownFeedback(a, b, kWholeSound, 3, 1, kProgram));
  b = a;
  b.midi[127] = 1.0f;
  EXPECT_TRUE(SameShownFeedback(a, b, kCutoff, 3, 1, kProgram));
  EXPECT_FALSE(SameShownFeedback(a, b, kCutoff, 3, 200, kProgram));  // out-of-range CC clamps
}

// The list holds only enabled routes and shows them numbered from 1 (slots 2 and 6 appear as 3 and
// 7). The list is disabled when no route is enabled. Choosing one replaces the starter "x" with
// sent(n), and the list returns to no selection.
TEST_F(ExpressionWindowTest, RouteSendsListAssignedRoutesAndReplaceAStarterX) {
  window.Open(patch, kCutoff, nullptr, -1);
  EXPECT_FALSE(window.RouteSend().isEnabled());
  patch.mod.route[2].enabled = true;
  patch.mod.route[6].enabled = true;
  patch.mod.route[6].source = dsp::ModSourceKind::Velocity;
  window.Open(patch, kCutoff, nullptr, -1);
  ASSERT_TRUE(window.RouteSend().isEnabled());
  ASSERT_EQ(window.RouteSend().getNumItems(), 2);
  EXPECT_EQ(window.RouteSend().getItemId(0), 3);
  EXPECT_EQ(window.RouteSend().getItemId(1), 7);
  EXPECT_TRUE(window.RouteSend().getItemText(1).startsWith("7 / Velocity > "));
  window.RouteSend().setSelectedId(7, juce::sendNotificationSync);
  EXPECT_EQ(window.DraftText(), "sent(7)");
  EXPECT_EQ(window.RouteSend().getSelectedId(), 0);
}

TEST_F(ExpressionWindowTest, PresetsAndStartersReplaceTheDraft) {
  window.Open(patch, kCutoff, nullptr, -1);
  // Built-in preset id 5 loads its text. The box is then cleared, so the same preset can be picked
  // again, and every built-in text must compile.
  window.Presets().setSelectedId(5, juce::sendNotificationSync);
  EXPECT_EQ(window.DraftText(), "ENV(0.2,0.1,0.7,0.3,4s,sine(input,500ms)*0.5)");
  EXPECT_TRUE(window.Compiled().valid);
  EXPECT_EQ(window.Presets().getSelectedId(), 0);
  EXPECT_EQ(window.Presets().getText(), juce::String());
  for (std::size_t k = 0; k < kExpressionPresets.size(); ++k)
    EXPECT_TRUE(dsp::CompileExpression(kExpressionPresets[k].text).valid) << k;

  window.QuickStart(2).onClick();
  EXPECT_EQ(window.DraftText(), "sine(input,beats(1))*0.5");

  // An invalid draft blocks saving with a message instead of a prompt.
  Type("x +");
  window.Presets().setSelectedId(kSavePresetItem, juce::sendNotificationSync);
  EXPECT_EQ(window.Readout().getText(),
            juce::String("Enter a valid expression before saving a preset."));
}

// Apply passes the current draft text to onApply. Escape in the draft calls onCancel once. Open
// closes an open help panel.
TEST_F(ExpressionWindowTest, ApplyHandsTheDraftUpAndEscapeCancels) {
  window.Open(patch, kCutoff, nullptr, -1);
  std::string applied;
  int cancelled = 0;
  window.onApply = [&applied](const std::string& text) { applied = text; };
  window.onCancel = [&cancelled] { ++cancelled; };
  Type("x*0.75");
  window.ApplyButton().onClick();
  EXPECT_EQ(applied, "x*0.75");
  window.Draft().onEscapeKey();
  EXPECT_EQ(cancelled, 1);
  window.HelpButton().onClick();
  EXPECT_TRUE(window.IsHelpOpen());
  EXPECT_TRUE(window.HelpText().getText().startsWith("BUILDER / compose without typing"));
  window.Open(patch, kCutoff, nullptr, -1);
  EXPECT_FALSE(window.IsHelpOpen());
}

// Puts Prepare's route into its slot and renders both patches with the same arguments. A mean
// absolute sample difference above 1e-4 shows that the applied expression changed the sound.
TEST(ExpressionApply, AnAppliedDraftChangesTheRenderedSound) {
  // The road APPLY takes: the edit places the draft in a route and the engine plays it.
  dsp::Patch patch;
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  const ExpressionEdit::Result result = edit.Prepare(patch, "x*0.05");
  ASSERT_EQ(result.status, ExpressionEdit::kReady);
  dsp::Patch applied = patch;
  applied.mod.route[static_cast<std::size_t>(result.slot)] = result.route;
  const dsp::Renderer renderer;
  const std::vector<float> before = renderer.Render(patch, 44100.0, 0.3, 0.2);
  const std::vector<float> after = renderer.Render(applied, 44100.0, 0.3, 0.2);
  ASSERT_EQ(before.size(), after.size());
  double difference = 0.0;
  for (std::size_t i = 0; i < before.size(); ++i)
    difference += std::abs(static_cast<double>(before[i]) - after[i]);
  EXPECT_GT(difference / static_cast<double>(before.size()), 1e-4);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// The help must stay between 5000 and 5600 characters. It must open with the builder heading and
// hold the seven headings in order, each after a blank line, and it must contain the listed
// examples.
TEST(ExpressionHelp, SevenSectionsInOrderWithTheirExamples) {
  const juce::String help = juce::String::fromUTF8(kExpressionHelpText);
  // About 5,300 characters: enough to explain each statement, short enough to read.
  EXPECT_GE(help.length(), 5000);
  EXPECT_LE(help.length(), 5600);
  const juce::StringArray lines = juce::StringArray::fromLines(help);
  const char* const headings[] = {"BUILDER / compose without typing the syntax",
                                  "SHAPES / amounts are fractions, 1 = 100%",
                                  "ENVELOPE / one clock for the movement",
                                  "LOOP / repeat the resulting contour",
                                  "TIME",
                                  "INPUTS + MATH",
                                  "PREVIEW + OUTPUT"};
  EXPECT_EQ(lines[0], headings[0]);
  int at = -1;
  for (const char* heading : headings) {
    SCOPED_TRACE(heading);
    // The search is case-sensitive and starts after the previous heading, so a heading found out
    // of order fails the EXPECT_GT.
    const int line = lines.indexOf(heading, false, at + 1);
    EXPECT_GT(line, at);
    // Every section is a heading, its text, and a blank line before the next heading.
    if (line > 0) {
      EXPECT_TRUE(lines[line - 1].isEmpty());
    }
    // A missing heading leaves at unchanged, so the remaining headings are still searched from the
    // last one found.
    if (line >= 0) at = line;
  }
  for (const char* example :
       {"rampDown(0.5,2s)", "CurveUp(.5,beats(2),-.5)", "sine(input,beats(1))*0.5",
        "oscillate(0.5,beats(1))", "ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))",
        "2s, 250ms, seconds(2), ms(250)", "beats(1), beats(4/3), bars(2)", "key (MIDI note / 127)",
        "random (-1..1)", "255 characters and 64 instructions"}) {
    SCOPED_TRACE(example);
    EXPECT_TRUE(help.contains(example));
  }
  // The attack of the worked example: 20% of two seconds.
  EXPECT_TRUE(
      help.contains("attacks for 0.4 s, decays for 0.4 s to 60% depth, holds for 0.8 s "
                    "and releases for 0.4 s"));
}

}  // namespace
}  // namespace vantorel::desktop
