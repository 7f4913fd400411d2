/*
 * Tests the main window on a hosted processor. Each fixture test opens a MainComponent over the
 * host's audio state and processor, then drives it by calling the timer callback directly, by
 * setting sliders with synchronous notification or by clicking buttons. It then compares the
 * window, its session and its undo history with the host's published snapshot. The free-standing
 * tests cover the text and number helpers the window uses: idle summary, morph text, inspector
 * names, view numbers and timer pace. These need no window. Open must come before SlotOf or Tick,
 * since both read the window it creates.
 */
#include "desktop/window/main_component.h"

#include <gtest/gtest.h>

#include <set>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

// Members are destroyed in reverse order: the window goes first, then the hosted processor, then
// the JUCE GUI runtime. A test that must see what teardown writes to the host resets the window
// itself.
class MainComponentTest : public ::testing::Test {
 protected:
  MainComponent& Open() {
    // Replaces any earlier window. The new window reads the host's current session, so state
    // pushed into the host before this call is what the window starts from.
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    return *window;
  }
  // The first shown slot that edits `control` on the current surface, or -1.
  int SlotOf(dsp::ControlId control) {
    // Slots are scanned in index order and hidden slots are skipped. If a control appears in two
    // shown slots, the lower index wins. Callers assert the result is not negative before using it
    // as an index.
    for (int i = 0; i < kInspectorSlotCount; ++i)
      if (window->Slot(i).shown && window->Slot(i).control == control) return i;
    return -1;
  }
  void Tick(int ticks = 1) {
    // Calls the timer callback itself rather than waiting on the timer. Each call is exactly one
    // tick, whatever interval the window's timer is set to at that moment.
    for (int i = 0; i < ticks; ++i) window->timerCallback();
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(MainComponentTest, StartsFromTheHostsSessionWithItsDefaults) {
  // The changed session goes into the host through its state-restore path before any window
  // exists. The window can therefore only know these values by reading them from the host.
  plugin::Session stored = host.processor->GetHostedSnapshot().session;
  stored.name = "STORED SOUND";
  stored.patch.filter.cutoff = 900.0f;
  stored.octave = 5;
  stored.keyboardShown = true;
  const std::string text = plugin::SerializeSession(stored);
  host.processor->setStateInformation(text.data(), static_cast<int>(text.size()));

  auto& w = Open();
  EXPECT_EQ(w.PatchName(), "STORED SOUND");
  EXPECT_NEAR(w.Patch().filter.cutoff, 900.0f, 1.0f);
  EXPECT_EQ(w.Session().current.octave, 5);
  EXPECT_TRUE(w.Session().current.keyboardShown);
  // The feedback age of 100 and the 1280 by 800 size are the window's own starting values; the
  // stored session does not set them.
  EXPECT_EQ(w.FeedbackAge(), 100);
  EXPECT_EQ(w.getWidth(), 1280);
  EXPECT_EQ(w.getHeight(), 800);
  // The undo history starts from the host's session, not from the starting sound.
  ASSERT_EQ(w.Session().undo.entries.size(), 1u);
  // The only undo entry's saved state contains the stored name. That shows the first step was
  // captured from the restored session.
  EXPECT_NE(w.Session().undo.entries[0].state.find("STORED SOUND"), std::string::npos);
}

// Workspace sizes left at an older version's untouched defaults move to the current ones, but
// only while the musician has arranged nothing: a layout file, a moved element, a label, a
// deleted element or a group keeps the sizes that arrangement was made with.
TEST_F(MainComponentTest, DefaultSizesMigrateOnlyWithoutAnArrangement) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    int wave;
  };
  // Every case writes the same workspace-size file. Only the case with no extra file expects the
  // wave size to become 224; each arrangement file keeps it at 360.
  const Case cases[] = {
      {"nothing arranged", nullptr, nullptr, 224},
      {"a layout file in use", "layout-file-v1.txt", "/tmp/stage.vantorel-layout", 360},
      {"a moved element", "element-layout-v1.txt", "\"root/x\" 0.25 0 1 1 0 0\n", 360},
      {"a deleted element", "element-layout-v1-items.txt",
       "VANTOREL_LAYOUT_ITEMS 1 1\nD \"root/b\" \"B\"\n", 360},
      {"a label", "element-layout-v1-items.txt",
       "VANTOREL_LAYOUT_ITEMS 1 2\nL \"root/a/layout-label-1\" \"root/a\" \"Hi\" 0.1 0.1 0.2 "
       "0.07\n",
       360},
      {"a group", "element-layout-v1-items.txt",
       "VANTOREL_LAYOUT_ITEMS 1 1\nG 2 \"root/a\" \"root/b\"\n", 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preferences folder is deleted and made again for each case, so a file left by an earlier
    // case cannot count as an arrangement in the next one.
    const juce::File folder = PreferencesDirectory();
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("woven-workspace-v1.txt")
                    .replaceWithText("3 0 0 0 0 184 320", false, false, "\n"));
    if (c.file != nullptr) {
      ASSERT_TRUE(folder.getChildFile(c.file).replaceWithText(c.text, false, false, "\n"));
    }
    auto& w = Open();
    EXPECT_EQ(w.Workspace().Sizes().wave, c.wave);
    // Destroying the window each round makes the next Open read the freshly written preferences.
    window.reset();
  }
}

// The host's own copy of the starting sound sits on endpoint A: no variation is auditioned, and
// the rail reads A fully.
TEST_F(MainComponentTest, OpensOnTheStartingSoundAtEndpointA) {
  auto& w = Open();
  EXPECT_FALSE(w.Session().morphPreview);
  // Rail position 0 reads A fully, the same text MorphText(0.0, false) gives below.
  EXPECT_EQ(w.MorphSlider().getTextFromValue(w.MorphSlider().getValue()), "A 100%  /  B 0%");
}

TEST_F(MainComponentTest, IdleSummaryFollowsTheStatusCountdown) {
  auto& w = Open();
  w.ShowStatus("HELLO", 90);
  // After ninety ticks the message is still shown. The idle summary takes the line on the very
  // next tick, so a message lasts exactly its count of ticks.
  Tick(90);
  EXPECT_EQ(w.StatusText(), "HELLO");
  Tick();
  EXPECT_TRUE(w.StatusText().startsWith("HOST / ")) << w.StatusText();
  EXPECT_TRUE(w.StatusText().contains("   VOICES ")) << w.StatusText();
}

TEST(IdleSummary, NamesTempoLoadVoicesAndTails) {
  struct Case {
    IdleSummaryInput input;
    const char* text;
  };
  // The voice word holds the active count from bit 0, the tails from bit 5 and the budget from bit
  // 10. For example, 3 | 1<<5 | 16<<10 reads VOICES 3/16 / 1 TAILS. A load of 0.124 shows as CPU
  // 12% and 0.996 as 100%. When the first flag is false the tempo reads MANUAL TEMPO. When the
  // third flag is false the CPU part is left out. Zero tails add nothing, and the last flag
  // appends VISUALS REDUCED.
  const Case cases[] = {
      {{true, 120.0, true, 0.124f, 3u | (1u << 5) | (16u << 10), false},
       "HOST / 120.0 BPM   CPU 12%   VOICES 3/16 / 1 TAILS"},
      {{false, 120.0, false, 0.5f, 16u << 10, false}, "HOST / MANUAL TEMPO   VOICES 0/16"},
      {{true, 0.0, true, 0.996f, 2u | (8u << 10), true},
       "HOST / 0.0 BPM   CPU 100%   VOICES 2/8   VISUALS REDUCED"},
  };
  for (const auto& c : cases) EXPECT_EQ(IdleSummary(c.input), c.text);
}

TEST(MorphText, OnlyTheExactEndsReadZeroAndHundred) {
  struct Case {
    double x;
    const char* text;
  };
  // Only the exact ends print 0 and 100: 0.001 still shows B 1% and 0.999 shows A 1%. With the
  // second argument true, the text no longer depends on the position.
  const Case cases[] = {{0.0, "A 100%  /  B 0%"},
                        {0.001, "A 99%  /  B 1%"},
                        {0.25, "A 75%  /  B 25%"},
                        {0.999, "A 1%  /  B 99%"},
                        {1.0, "A 0%  /  B 100%"}};
  for (const auto& c : cases) EXPECT_EQ(MorphText(c.x, false), c.text);
  EXPECT_EQ(MorphText(0.3, true), "VARIATION / A-B READY");
}

TEST(InspectorNames, TitlesAndSurfaceBoxEntries) {
  EXPECT_EQ(InspectorTitle(dsp::ControlSurface::Envelope), "ENVELOPE / RELEASE STAGES AT KEY-UP");
  EXPECT_EQ(InspectorTitle(dsp::ControlSurface::RetiredPrimary), "");
  // A surface value past the named ones gives an empty title rather than failing.
  EXPECT_EQ(InspectorTitle(static_cast<dsp::ControlSurface>(24)), "");
  int named = 0;
  // Of the surface indexes 0 to 20, nineteen have a box name and two do not; index 15 is one of
  // the two.
  for (int s = 0; s <= 20; ++s)
    if (InspectorSurfaceName(s).isNotEmpty()) ++named;
  EXPECT_EQ(named, 19);
  EXPECT_EQ(InspectorSurfaceName(9), "LAYER BLEND");
  EXPECT_EQ(InspectorSurfaceName(15), "");
  EXPECT_EQ(MainComponent::ArchitectureLabel(dsp::Architecture::Fm), "FM");
  EXPECT_EQ(MainComponent::ArchitectureLabel(static_cast<dsp::Architecture>(9)), "UNKNOWN");
}

TEST(ViewNumbers, EncodeTheWindowsViewFlags) {
  // These rows pin the numbers the flags and count give. With the first flag false, count 3 still
  // maps to 1. With the third flag true, count 2 gives 3 and count 4 gives 5.
  EXPECT_EQ(ViewNumber(true, false, false, 0), 0);
  EXPECT_EQ(ViewNumber(false, false, false, 3), 1);
  EXPECT_EQ(ViewNumber(true, true, false, 1), 2);
  EXPECT_EQ(ViewNumber(true, false, true, 2), 3);
  EXPECT_EQ(ViewNumber(true, false, true, 4), 5);
}

TEST_F(MainComponentTest, InspectorShowsASurfaceAndScrollsOnlyWhenItChanges) {
  auto& w = Open();
  w.setSize(1280, 800);
  w.ShowInspector(true);
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const auto controls = dsp::ControlsFor(dsp::ControlSurface::Subtractive);
  // Every slot must be filled, so the Subtractive surface needs at least kInspectorSlotCount
  // descriptors, and slot i must show descriptor i in order.
  for (int i = 0; i < kInspectorSlotCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_LT(static_cast<std::size_t>(i), controls.size());
    EXPECT_TRUE(w.Slot(i).shown);
    EXPECT_EQ(w.Slot(i).control, controls[static_cast<std::size_t>(i)].id);
    EXPECT_TRUE(w.Slot(i).slider.isVisible());
  }
  EXPECT_EQ(w.InspectorTitleLabel().getText(), "SUBTRACTIVE / ENGINE");
  EXPECT_GT(w.InspectorGroupCount(), 0);

  // Selecting the surface already shown keeps the scroll offset; only a different surface sends
  // the viewport back to the top.
  w.InspectorViewport().setViewPosition(0, 40);
  const int scrolled = w.InspectorViewport().getViewPositionY();
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  EXPECT_EQ(w.InspectorViewport().getViewPositionY(), scrolled);
  w.SetInspectorSurface(dsp::ControlSurface::Voice);
  EXPECT_EQ(w.InspectorViewport().getViewPositionY(), 0);
  EXPECT_EQ(w.InspectorTitleLabel().getText(), "VOICE / UNISON");
}

TEST_F(MainComponentTest, SurfacesWithoutDescriptorsHideEverySlot) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::RetiredPrimary);
  for (int i = 0; i < kInspectorSlotCount; ++i) EXPECT_FALSE(w.Slot(i).shown);
  EXPECT_EQ(w.InspectorTitleLabel().getText(), "");
}

TEST_F(MainComponentTest, MixerAndBusLeaveTheInspectorClosed) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::Voice);
  w.ShowInspector(true);
  // The inspector refuses Bus. It closes and keeps Voice as the surface it last showed.
  w.SetInspectorSurface(dsp::ControlSurface::Bus);
  EXPECT_FALSE(w.InspectorShown());
  EXPECT_EQ(w.InspectorSurface(), dsp::ControlSurface::Voice);
}

// MIX, MIXER and BUS show the mix page of the workspace in the inspector's place.
TEST_F(MainComponentTest, MixerAndBusOpenTheWorkspacesMixPage) {
  auto& w = Open();
  for (const auto surface : {dsp::ControlSurface::Mixer, dsp::ControlSurface::Bus}) {
    SCOPED_TRACE(static_cast<int>(surface));
    // ShowArea(0) puts the workspace back on its Source page first, so that the switch to Mix in
    // each round can be seen.
    w.Workspace().ShowArea(0);
    ASSERT_EQ(w.Workspace().Navigation().State().page, WorkspacePage::Source);
    w.ShowInspector(true);
    w.SetInspectorSurface(surface);
    EXPECT_FALSE(w.InspectorShown());
    EXPECT_EQ(w.Workspace().Navigation().State().page, WorkspacePage::Mix);
    EXPECT_TRUE(w.Workspace().isVisible());
  }
}

TEST_F(MainComponentTest, IntegerKnobsSnapToWholeValuesAndClampAtTheEnds) {
  auto& w = Open();
  w.ShowInspector(true);
  w.SetInspectorSurface(dsp::ControlSurface::Voice);
  const int slot = SlotOf(dsp::kControlUnisonVoices);
  ASSERT_GE(slot, 0);
  auto& slider = w.Slot(slot).slider;
  // 2.6 is stored as 3, so the value is rounded rather than truncated. A value of 1000 is clamped
  // to the descriptor's maximum.
  slider.setValue(2.6, juce::sendNotificationSync);
  EXPECT_EQ(dsp::ReadControl(w.Patch(), dsp::kControlUnisonVoices), 3.0f);
  slider.setValue(1000.0, juce::sendNotificationSync);
  EXPECT_EQ(dsp::ReadControl(w.Patch(), dsp::kControlUnisonVoices),
            dsp::DescriptorFor(dsp::kControlUnisonVoices)->maximum);
}

TEST_F(MainComponentTest, KnobEditsRenameTheSoundAndArchitectureSwitchesNameItTheOtherWay) {
  auto& w = Open();
  w.SetArchitecture(dsp::Architecture::Fm);
  // Switching architecture names the sound with the architecture first. A knob edit afterwards
  // swaps the order, and the host session gets the same name.
  EXPECT_EQ(w.PatchName(), "FM / CUSTOM");
  EXPECT_EQ(w.InspectorSurface(), dsp::ControlSurface::PerfFm);
  ASSERT_TRUE(w.Slot(0).shown);
  auto& slider = w.Slot(0).slider;
  // The first slot is moved to whichever end it is not already at, so the value changes whatever
  // the default is.
  slider.setValue(
      slider.getValue() == slider.getMinimum() ? slider.getMaximum() : slider.getMinimum(),
      juce::sendNotificationSync);
  EXPECT_EQ(w.PatchName(), "CUSTOM / FM");
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.name, "CUSTOM / FM");
}

TEST_F(MainComponentTest, EditsAtMorphZeroFollowEndpointAButNotInABlend) {
  auto& w = Open();
  io::PatchDocument document;
  document.name = "LOADED";
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const int slot = SlotOf(dsp::kControlCutoff);
  ASSERT_GE(slot, 0);
  // dontSendNotification moves the rail without running the window's morph handler. At zero no
  // preview is active, so the edit below also writes endpoint A.
  w.MorphSlider().setValue(0.0, juce::dontSendNotification);
  ASSERT_FALSE(w.Session().morphPreview);
  w.Slot(slot).slider.setValue(700.0, juce::sendNotificationSync);
  EXPECT_NEAR(w.Session().current.a.filter.cutoff, 700.0f, 1.0f);

  // At 0.5 the edit changes only the sound being heard and leaves endpoint A at 700.
  w.MorphSlider().setValue(0.5, juce::dontSendNotification);
  w.Slot(slot).slider.setValue(1500.0, juce::sendNotificationSync);
  EXPECT_NEAR(w.Session().current.patch.filter.cutoff, 1500.0f, 1.0f);
  EXPECT_NEAR(w.Session().current.a.filter.cutoff, 700.0f, 1.0f);
}

TEST_F(MainComponentTest, HostAutomationShowsWithinOneTick) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const int slot = SlotOf(dsp::kControlCutoff);
  ASSERT_GE(slot, 0);
  // The host sets a normalised value. ParameterToActual turns 0.25 into the control's real range,
  // so the slider and patch can be compared with it after one tick.
  host.processor->Parameter(dsp::kControlCutoff).setValueNotifyingHost(0.25f);
  const float automated = plugin::ParameterToActual(dsp::kControlCutoff, 0.25f);
  Tick();
  EXPECT_NEAR(w.Slot(slot).slider.getValue(), automated, 0.5);
  EXPECT_NEAR(w.Patch().filter.cutoff, automated, 0.5f);
}

// A window left alone must not tick as often as one being played: once a run of ticks found
// nothing moving or waiting, the timer slows, and anything new brings the full rate back.
TEST_F(MainComponentTest, TheTimerSlowsWhileNothingMovesAndWakesForAnythingNew) {
  auto& w = Open();
  EXPECT_EQ(w.getTimerInterval(), 1000 / kTimerHz);
  const int opening = w.StatusTicks();
  // The opening status message must first count down its ticks, and then a quiet run of
  // kQuietTicksBeforeIdle ticks follows. One tick short of that, the timer is still at full rate.
  Tick(opening + kQuietTicksBeforeIdle - 1);
  EXPECT_FALSE(w.TimerIdle());
  Tick();
  EXPECT_TRUE(w.TimerIdle());
  // Idle ticks follow the display; the timer only stands in, slowly, where there is none.
  EXPECT_EQ(w.getTimerInterval(), kIdleFallbackMs);
  Tick(20);
  EXPECT_TRUE(w.TimerIdle());

  // A status message counts its ticks at the full rate.
  w.ShowStatus("HELLO", 5);
  EXPECT_FALSE(w.TimerIdle());
  EXPECT_EQ(w.getTimerInterval(), 1000 / kTimerHz);
  // The message takes its five ticks at full rate; then a whole quiet run is needed before the
  // timer goes idle again.
  Tick(5 + kQuietTicksBeforeIdle);
  EXPECT_TRUE(w.TimerIdle());

  // The host changing the sound is seen on the next slow tick and speeds the timer up.
  host.processor->getParameters()[9]->setValueNotifyingHost(0.25f);
  Tick();
  EXPECT_FALSE(w.TimerIdle());
  Tick(kQuietTicksBeforeIdle);
  EXPECT_TRUE(w.TimerIdle());

  // The pointer over the window: tooltips come back with the full rate.
  EXPECT_FALSE(w.TooltipsShown());
  // A synthetic move at (10, 10), with the window as both event and origin component, is enough to
  // show tooltips and restore the full rate.
  const juce::MouseEvent move(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                              juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &w, &w,
                              juce::Time::getCurrentTime(), {10.0f, 10.0f},
                              juce::Time::getCurrentTime(), 0, false);
  w.mouseMove(move);
  EXPECT_TRUE(w.TooltipsShown());
  EXPECT_FALSE(w.TimerIdle());
  EXPECT_EQ(w.getTimerInterval(), 1000 / kTimerHz);
}

TEST(TimerPace, SlowsAfterAQuietRunAndWakesAtOnce) {
  TimerPace pace;
  // AfterTick returns true only when the pace changes: on the tick that completes the quiet run,
  // and on the first busy tick after idle. It returns false while the pace stays the same.
  for (int i = 1; i < kQuietTicksBeforeIdle; ++i) EXPECT_FALSE(pace.AfterTick(false)) << i;
  EXPECT_TRUE(pace.AfterTick(false));
  EXPECT_TRUE(pace.idle);
  EXPECT_FALSE(pace.AfterTick(false));  // already idle: no change to make
  EXPECT_TRUE(pace.AfterTick(true));    // something moves: the full rate at once
  EXPECT_FALSE(pace.idle);
  EXPECT_FALSE(pace.AfterTick(true));
  // A busy tick starts the quiet run again.
  for (int i = 1; i < kQuietTicksBeforeIdle; ++i) pace.AfterTick(false);
  // A busy tick one short of idle resets the count, so the quiet tick that follows cannot make the
  // timer idle.
  pace.AfterTick(true);
  EXPECT_FALSE(pace.AfterTick(false));
  EXPECT_FALSE(pace.idle);
  // Wake also reports a change only when it actually leaves idle.
  EXPECT_FALSE(pace.Wake());  // awake already
  for (int i = 0; i < kQuietTicksBeforeIdle; ++i) pace.AfterTick(false);
  EXPECT_TRUE(pace.idle);
  EXPECT_TRUE(pace.Wake());
  EXPECT_FALSE(pace.idle);
}

TEST_F(MainComponentTest, LoadRefusedByTheHostShowsTheHostsSession) {
  auto& w = Open();
  // The host replaces the session behind the window's back.
  auto snapshot = host.processor->GetHostedSnapshot();
  plugin::Session replaced = snapshot.session;
  replaced.name = "HOST SOUND";
  // The host accepts a new session based on its own snapshot. The window's base is now behind the
  // host's, and its next load is refused.
  ASSERT_TRUE(
      host.processor->CommitHostedSession(replaced, snapshot.session, snapshot.count).accepted);

  io::PatchDocument document;
  document.name = "LOADED";
  // A refused load reloads the host's session: the design epoch moves on, and the design is not
  // marked for reset on the next commit.
  const auto designEpoch = w.Session().designPatchEpoch;
  EXPECT_FALSE(w.LoadPatchDocument(document, juce::File()));
  EXPECT_EQ(w.StatusText(), "HOST SESSION RESTORED / HOST SOUND");
  EXPECT_EQ(w.StatusTicks(), 90);
  EXPECT_EQ(w.PatchName(), "HOST SOUND");
  EXPECT_FALSE(w.Session().resetDesignOnCommit);
  EXPECT_NE(w.Session().designPatchEpoch, designEpoch);
}

TEST_F(MainComponentTest, LoadWithoutAPairResetsBothEndpoints) {
  auto& w = Open();
  io::PatchDocument document;
  document.name = "LOADED";
  document.patch.filter.cutoff = 432.0f;
  // A document without an A/B pair puts the same patch on both endpoints and sets the morph to 0.
  EXPECT_TRUE(w.LoadPatchDocument(document, juce::File()));
  EXPECT_EQ(w.Session().current.morph, 0.0f);
  EXPECT_NEAR(w.Session().current.a.filter.cutoff, 432.0f, 0.5f);
  EXPECT_NEAR(w.Session().current.b.filter.cutoff, 432.0f, 0.5f);
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.name, "LOADED");
}

TEST_F(MainComponentTest, ChangedSizePersistsOnTheNextTickAndOnlyOnce) {
  auto& w = Open();
  // The first tick flushes whatever opening writes are pending, so the count afterwards is a clean
  // base. The resize is then written once, and later ticks add no further session writes.
  Tick();
  const auto count = host.processor->SessionCount();
  w.setSize(1500, 900);
  Tick();
  EXPECT_EQ(host.processor->SessionCount(), count + 1);
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.width, 1500);
  Tick(3);
  EXPECT_EQ(host.processor->SessionCount(), count + 1);
}

TEST_F(MainComponentTest, LatchTogglesPersistAndShowTheirStatus) {
  auto& w = Open();
  test::Click(w.LatchButton());
  EXPECT_TRUE(host.processor->GetHostedSnapshot().session.latch);
  EXPECT_EQ(w.StatusText(), "LATCH / NOTES HELD UNTIL RELEASED");
  // The latch message stays for sixty ticks.
  EXPECT_EQ(w.StatusTicks(), 60);
}

TEST_F(MainComponentTest, TeardownReleasesKeysAndPersistsTheSession) {
  auto& w = Open();
  w.setSize(1700, 1000);
  test::Click(w.KeysButton());
  // Destroying the window runs its teardown, which writes the size and the keyboard state to the
  // host session.
  window.reset();
  const auto session = host.processor->GetHostedSnapshot().session;
  EXPECT_EQ(session.width, 1700);
  EXPECT_EQ(session.height, 1000);
  EXPECT_TRUE(session.keyboardShown);
}

TEST_F(MainComponentTest, ReleaseStageToggleIsOneUndoStep) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::Envelope);
  const auto before = dsp::ReleaseStagesFor(w.Patch());
  const auto entries = w.Session().undo.entries.size();
  w.ToggleReleaseStage(4);  // the wavetable source: stage byte 5
  EXPECT_NE(dsp::ReleaseStagesFor(w.Patch())[5], before[5]);
  EXPECT_EQ(dsp::ReleaseStagesFor(w.Patch())[4], before[4]);
  // The toggle is exactly one undo step, labelled as a release-stage change.
  EXPECT_EQ(w.Session().undo.entries.size(), entries + 1);
  EXPECT_EQ(w.Session().undo.entries.back().label, "Change release stage");
}

// The inspector's dice and lock strip acts on exactly the controls its slots show, and each click
// is one undo step.
TEST_F(MainComponentTest, InspectorDiceAndLockActOnTheShownControls) {
  auto& w = Open();
  w.setSize(1280, 800);
  w.SetInspectorSurface(dsp::ControlSurface::Envelope);
  w.ShowInspector(true);
  EXPECT_TRUE(w.InspectorActions().isVisible());
  EXPECT_FALSE(w.InspectorActions().getBounds().isEmpty());
  std::set<int> shown;
  for (int i = 0; i < kInspectorSlotCount; ++i)
    if (w.Slot(i).shown) shown.insert(w.Slot(i).control);
  ASSERT_FALSE(shown.empty());

  auto* dice = dynamic_cast<juce::Button*>(w.InspectorActions().findChildWithID("inspector-dice"));
  auto* lock = dynamic_cast<juce::Button*>(w.InspectorActions().findChildWithID("inspector-lock"));
  ASSERT_NE(dice, nullptr);
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(dice->isEnabled());

  // Every control with a descriptor is compared before and after the roll. Shown controls may move
  // and at least one must. Any hidden control that moves fails the test.
  const dsp::Patch before = w.Patch();
  const auto entries = w.Session().undo.entries.size();
  test::Click(*dice);
  int changed = 0;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (dsp::DescriptorFor(id) == nullptr) continue;
    const bool moved = dsp::ReadControl(w.Patch(), id) != dsp::ReadControl(before, id);
    if (shown.count(c) != 0)
      changed += moved ? 1 : 0;
    else
      EXPECT_FALSE(moved) << "control " << c << " is not shown but changed";
  }
  EXPECT_GT(changed, 0);
  ASSERT_EQ(w.Session().undo.entries.size(), entries + 1);
  EXPECT_EQ(w.Session().undo.entries.back().label, "Panel variation / lock");

  test::Click(*lock);
  // Each shown control becomes random-locked, and the lock click is a second undo step.
  for (int c : shown) EXPECT_TRUE(dsp::IsRandomLocked(w.Patch(), static_cast<dsp::ControlId>(c)));
  EXPECT_EQ(w.Session().undo.entries.size(), entries + 2);
  // The strip was bound again to the published sound: a locked scope cannot be rolled.
  EXPECT_FALSE(dice->isEnabled());
}

// Every visible child of the window at sizes across the breakpoints: the top bar, the deck and
// the status line never overlap each other, and everything stays inside the window.
TEST_F(MainComponentTest, WindowLayoutHasNoOverlapsFromSmallestToLargest) {
  auto& w = Open();
  struct Size {
    int width, height;
  };
  // The first four widths sit on either side of 1180 and of 1200. The last size keeps the width
  // and doubles the height.
  const Size sizes[] = {{1179, 800}, {1180, 800},  {1199, 800},  {1200, 800},
                        {1280, 800}, {1920, 1200}, {2400, 1600}, {1280, 1600}};
  for (bool keys : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " keys " << keys);
      w.setSize(size.width, size.height);
      // Leaf widgets only: the viewport holds the pending workspace, which owns its area.
      std::vector<juce::Component*> shown;
      // Tooltip windows and empty or hidden children are left out, since only the visible leaf
      // widgets must stay apart.
      for (auto* child : w.getChildren())
        if (child->isVisible() && !child->getBounds().isEmpty() &&
            dynamic_cast<juce::TooltipWindow*>(child) == nullptr)
          shown.push_back(child);
      for (auto* child : shown) {
        EXPECT_TRUE(w.getLocalBounds().contains(child->getBounds()))
            << child->getName() << " " << child->getBounds().toString();
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
          EXPECT_FALSE(shown[i]->getBounds().intersects(shown[j]->getBounds()))
              << shown[i]->getComponentID() << "/" << shown[i]->getName() << " "
              << shown[i]->getBounds().toString() << " vs " << shown[j]->getComponentID() << "/"
              << shown[j]->getName() << " " << shown[j]->getBounds().toString();
      // The status line must be 18 pixels high and sit directly on top of the keyboard deck at
      // every size.
      const auto status = w.StatusLabel().getBounds();
      EXPECT_EQ(status.getHeight(), 18);
      EXPECT_EQ(status.getBottom(), size.height - w.KeyboardDeckHeight());
    }
    // KEYS toggles the deck, so the second pass repeats every size with the keyboard shown.
    test::Click(w.KeysButton());
  }
}

}  // namespace
}  // namespace vantorel::desktop
