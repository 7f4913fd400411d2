// MIDI learn through the main window with the real processor: a controller moved after LEARN CC
// reaches the audio host as MIDI, the window's timer binds it, and moving it plays the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "desktop/host/midi_learn.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/hosted_window_test.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_modulation.h"
#include "desktop/window/main_component_tools.h"
#include "desktop/window/window_test_support.h"
#include "io/patch_file.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

using test::kResonance;

class WindowMidiLearnTest : public test::HostedWindowTest {
 protected:
  // One block through the processor with `midi` at its start; returns the block's RMS.
  double Block(const juce::MidiBuffer& midi) {
    juce::AudioBuffer<float> buffer(2, HostedProcessor::kBlock);
    buffer.clear();
    juce::MidiBuffer events(midi);
    host.processor->processBlock(buffer, events);
    return buffer.getRMSLevel(0, 0, HostedProcessor::kBlock);
  }
  double Send(const juce::MidiMessage& message) {
    juce::MidiBuffer midi;
    midi.addEvent(message, 0);
    return Block(midi);
  }
  // The mean RMS of `blocks` blocks after `settle` blocks of no new events.
  double Listen(int settle, int blocks) {
    for (int i = 0; i < settle; ++i) Block({});
    double sum = 0.0;
    for (int i = 0; i < blocks; ++i) sum += Block({});
    return sum / blocks;
  }
  // Chooses `control` in the MIDI settings panel from the Tools menu and presses LEARN CC.
  void LearnFromThePanel(dsp::ControlId control) {
    window->HandleToolsChoice(tools::kMidiSettings);
    auto* panel = dynamic_cast<MidiSettingsPanel*>(window->SettingsContent());
    ASSERT_NE(panel, nullptr);
    test::Click(panel->mappingToggle);
    panel->learnTarget.setSelectedId(static_cast<int>(control) + 1, juce::sendNotificationSync);
    ASSERT_TRUE(panel->learn.isEnabled());
    test::Click(panel->learn);
    ASSERT_EQ(window->MidiLearnControl(), control);
  }
  int ControllerRoutesTo(const dsp::Patch& patch, dsp::ControlId control, int controller) const {
    int found = 0;
    for (const dsp::ModRoute& route : patch.mod.route)
      if (route.enabled && route.source == dsp::ModSourceKind::MidiCc &&
          route.destination == control && route.cc == controller)
        ++found;
    return found;
  }
};

// The settings pop-up is a call-out box, which needs a display to place itself.
TEST_F(WindowMidiLearnTest, DisplayAControllerMovedAfterLearnCcMapsItAndThenPlaysTheControl) {
  test::PrepareBareDisplay();
  window->setSize(1280, 800);
  window->addToDesktop(0);
  window->setVisible(true);
  // The basic patch holds a steady tone, so the level heard follows the gain alone.
  ASSERT_TRUE(window->LoadPatchDocument(io::PatchDocument{}, juce::File()));
  LearnFromThePanel(dsp::kControlGain);
  Tick();
  EXPECT_TRUE(window->StatusText().startsWith(modulation::kMidiLearnPrompt))
      << window->StatusText();
  Tick(100);
  EXPECT_TRUE(window->StatusText().startsWith(modulation::kMidiLearnPrompt))
      << "the prompt stays while the control is armed";

  Send(juce::MidiMessage::controllerEvent(1, 21, 64));
  Tick();
  EXPECT_EQ(window->MidiLearnControl(), kNoControlArmed);
  EXPECT_EQ(window->StatusText(), "MIDI CC 21 > MAPPED");
  // The tick that mapped the controller has already counted once.
  EXPECT_EQ(window->StatusTicks(), 74);
  EXPECT_EQ(ControllerRoutesTo(window->Patch(), dsp::kControlGain, 21), 1);
  EXPECT_EQ(ControllerRoutesTo(HostPatch(), dsp::kControlGain, 21), 1) << "published to the host";
  window->CommitUndoCapture();
  EXPECT_EQ(LastUndoLabel(), "MIDI learn");

  window->CloseSettings();

  // Another controller now changes nothing: the learn has ended.
  Send(juce::MidiMessage::controllerEvent(1, 22, 64));
  Tick();
  EXPECT_EQ(ControllerRoutesTo(window->Patch(), dsp::kControlGain, 22), 0);

  // The message stays its ticks; then the idle summary takes the line again.
  Tick(75);
  EXPECT_TRUE(window->StatusText().startsWith("HOST / ")) << window->StatusText();

  // Moving the controller moves the gain as heard: full level at 127, silence at 0.
  auto& audio = host.processor->Audio();
  Send(juce::MidiMessage::noteOn(1, 57, std::uint8_t(100)));
  Send(juce::MidiMessage::controllerEvent(1, 21, 127));
  const double loud = Listen(20, 20);
  audio.feedbackRequest.store(1);
  Block({});
  ASSERT_TRUE(audio.controlFeedback.Fetch());
  EXPECT_NEAR(audio.controlFeedback.Front().live[dsp::kControlGain], 1.0f, 1e-3f);
  Send(juce::MidiMessage::controllerEvent(1, 21, 0));
  const double quiet = Listen(20, 20);
  Send(juce::MidiMessage::controllerEvent(1, 21, 127));
  const double again = Listen(20, 20);
  EXPECT_GT(loud, 1e-3);
  EXPECT_LT(quiet, std::min(loud, again) * 0.01);

  // One undo takes the binding away again, in the window and in the host.
  window->UndoEdit(false);
  EXPECT_EQ(ControllerRoutesTo(window->Patch(), dsp::kControlGain, 21), 0);
  EXPECT_EQ(ControllerRoutesTo(HostPatch(), dsp::kControlGain, 21), 0);
}

TEST_F(WindowMidiLearnTest, AFullRouteTableRefusesTheControllerAndEndsTheLearn) {
  io::PatchDocument full;
  for (dsp::ModRoute& route : full.patch.mod.route) {
    route.enabled = true;
    route.source = dsp::ModSourceKind::Lfo2;
    route.destination = dsp::kControlCutoff;
  }
  ASSERT_TRUE(window->LoadPatchDocument(full, juce::File()));
  const dsp::Patch before = window->Patch();
  const dsp::Patch hostBefore = HostPatch();
  window->ArmMidiLearn(dsp::kControlGain);
  ASSERT_EQ(window->MidiLearnControl(), dsp::kControlGain);

  Send(juce::MidiMessage::controllerEvent(1, 7, 100));
  Tick();
  EXPECT_EQ(window->MidiLearnControl(), kNoControlArmed);
  EXPECT_EQ(window->StatusText(), "MIDI LEARN / ALL ROUTES IN USE. REMOVE AN ASSIGNMENT FIRST.");
  EXPECT_EQ(window->StatusTicks(), 149);
  EXPECT_EQ(window->Patch(), before);
  EXPECT_EQ(HostPatch(), hostBefore) << "nothing is published";
}

// A learn that maps nothing adds no step and leaves no label behind: the LATCH that follows is
// one step of its own, called "Latch".
TEST_F(WindowMidiLearnTest, ALearnThatMapsNothingLeavesNoLabelForTheNextEdit) {
  struct Case {
    const char* name;
    bool fullTable;
    int mappedBefore;  // a controller already bound to the control, or -1
  };
  const Case cases[] = {
      {"every route in use", true, -1},
      {"the controller already bound to the control", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::PatchDocument document;
    if (c.fullTable) {
      for (dsp::ModRoute& route : document.patch.mod.route) {
        route.enabled = true;
        route.source = dsp::ModSourceKind::Lfo2;
        route.destination = dsp::kControlCutoff;
      }
    }
    if (c.mappedBefore >= 0) {
      ASSERT_TRUE(midi_learn::Assign(document.patch, dsp::kControlGain, c.mappedBefore));
    }
    ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
    window->CommitUndoCapture();
    const auto& undo = window->Session().undo;
    const std::size_t steps = undo.entries.size();

    window->ArmMidiLearn(dsp::kControlGain);
    Send(juce::MidiMessage::controllerEvent(1, 7, 100));
    Tick();
    ASSERT_EQ(window->MidiLearnControl(), kNoControlArmed);
    window->CommitUndoCapture();
    EXPECT_EQ(undo.entries.size(), steps);

    test::Click(window->LatchButton());
    window->CommitUndoCapture();
    ASSERT_EQ(undo.entries.size(), steps + 1);
    EXPECT_EQ(LastUndoLabel(), "Latch");
  }
}

TEST_F(WindowMidiLearnTest, ChannelModeControllersNeitherMapNorDisarm) {
  window->ArmMidiLearn(dsp::kControlCutoff);
  auto& audio = host.processor->Audio();
  struct Case {
    int controller;
    bool maps;
  };
  // 120 and up reach the window only if the host ever reports them; the window refuses them too.
  for (const Case c : {Case{120, false}, Case{127, false}, Case{119, true}}) {
    SCOPED_TRACE(c.controller);
    audio.learnController.store(c.controller);
    audio.learnCounter.fetch_add(1, std::memory_order_release);
    Tick();
    EXPECT_EQ(window->MidiLearnControl() == kNoControlArmed, c.maps);
    EXPECT_EQ(ControllerRoutesTo(window->Patch(), dsp::kControlCutoff, c.controller),
              c.maps ? 1 : 0);
  }
  // A controller already seen before arming is not taken as the answer.
  window->ArmMidiLearn(kResonance);
  Tick();
  EXPECT_EQ(window->MidiLearnControl(), kResonance);
}

// The draft prompt of an open expression edit stays as long as the edit; the idle summary
// returns once it closes.
TEST_F(WindowMidiLearnTest, AnOpenExpressionEditHoldsTheIdleSummaryBack) {
  window->ShowStatus("READY", 0);
  window->AddExpressionRoute(dsp::kControlCutoff, -1, {});
  ASSERT_EQ(window->ExpressionEditState().control, dsp::kControlCutoff);
  const juce::String draft = window->StatusText();
  ASSERT_TRUE(draft.isNotEmpty());
  Tick(40);
  EXPECT_EQ(window->StatusText(), draft);
  ASSERT_TRUE(window->Expression().onCancel);
  window->Expression().onCancel();
  Tick();
  EXPECT_TRUE(window->StatusText().startsWith("HOST / ")) << window->StatusText();
}

}  // namespace
}  // namespace vantorel::desktop
