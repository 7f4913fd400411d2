/*
 * Tests the MIDI settings panel against a real VantorelAudio host. Each test builds the host with
 * MakeHost and then the panel with MakePanel; the panel lists devices through a callback that
 * counts its calls and returns `devices`, so a test can change the inputs it sees. Render and Play
 * push blocks through ProcessHosted, which is how notes, controllers and monitor text reach the
 * host; tests then call timerCallback themselves instead of waiting for the panel's timer. Hosted
 * panels hide the device rows; standalone ones show inputs, channel and bend range, and the
 * mapping toggle opens a learn section below either.
 */
#include "desktop/host/midi_settings_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/host/midi_learn.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

using synthetic::Click;
using synthetic::DeliverPendingMessages;
using synthetic::Press;

constexpr double kHostRate = 48000.0;
constexpr int kHostBlock = 512;
// The monitor's text colour after a message arrives, compared literally.
constexpr std::uint32_t kMonitorColour = 0xffd69aaa;

// Packs the status byte low and the two data bytes above it; for example Word(0x90, 60, 100) is
// 0x90 | 60 << 8 | 100 << 16.
std::uint32_t Word(std::uint8_t status, std::uint8_t first, std::uint8_t second = 0) {
  return status | std::uint32_t(first) << 8 | std::uint32_t(second) << 16;
}

TEST(MidiMonitorText, NamesEachMessageAsTheMonitorShowsIt) {
  struct Case {
    std::uint32_t word;
    int receive;
    const char* text;
  };
  // A note on of velocity 0 reads as NOTE OFF with its velocity, while a true note off shows none.
  // Bend joins its two 7-bit bytes, so 0 and 64 give 64 * 128 = 8192. A message on another channel
  // than a nonzero receive channel is marked FILTERED: 0x94 is channel 5 against 3.
  const Case cases[] = {
      {Word(0x90, 60, 100), 0, "CH 1 / NOTE ON 60 / velocity 100"},
      {Word(0x9F, 61, 0), 0, "CH 16 / NOTE OFF 61 / velocity 0"},
      {Word(0x82, 62, 40), 0, "CH 3 / NOTE OFF 62"},
      {Word(0xA0, 63, 70), 0, "CH 1 / POLY PRESSURE / 63 / 70"},
      {Word(0xB1, 74, 127), 0, "CH 2 / CC 74 / 127"},
      {Word(0xD4, 33), 0, "CH 5 / PRESSURE / 33"},
      {Word(0xE0, 0, 64), 0, "CH 1 / PITCH BEND / 8192"},
      {Word(0xE0, 127, 127), 0, "CH 1 / PITCH BEND / 16383"},
      {Word(0xC0, 5), 0, "CH 1 / MESSAGE RECEIVED"},
      {Word(0x94, 60, 1), 3, "CH 5 / NOTE ON 60 / velocity 1 / FILTERED"},
      {Word(0x92, 60, 1), 3, "CH 3 / NOTE ON 60 / velocity 1"},
      {Word(0xBF, 1, 2), 16, "CH 16 / CC 1 / 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MidiMonitorText(c.word, c.receive), juce::String(c.text));
  }
}

class MidiPanel : public ::testing::Test {
 protected:
  // Replaces any earlier host, then prepares it at the fixed hosted rate and block before handing
  // it the fixture's patch.
  void MakeHost(bool hosted) {
    audio = std::make_unique<VantorelAudio>(keyboard, hosted);
    audio->PrepareHosted(kHostRate, kHostBlock);
    audio->SetHostedPatch(patch);
  }

  std::unique_ptr<MidiSettingsPanel> MakePanel(bool hosted) {
    // The device lister counts each call in `listed`, so a test can tell whether the panel asked
    // for inputs at all.
    return std::make_unique<MidiSettingsPanel>(*audio, hosted, patch, [this] {
      ++listed;
      return devices;
    });
  }

  // Renders one stereo block with the given MIDI and returns only the left channel.
  std::vector<float> Render(int samples, const juce::MidiBuffer& midi = {}) {
    const auto length = static_cast<std::size_t>(samples);
    std::vector<float> left(length), right(length);
    float* channels[] = {left.data(), right.data()};
    audio->ProcessHosted(channels, 2, samples, midi, {});
    return left;
  }

  double RmsOver(double seconds) {
    double sum = 0.0;
    std::size_t count = 0;
    // Whole blocks only: 0.1 s at 48000 Hz is 4800 samples, 9 full blocks of 512; the max keeps a
    // span shorter than one block from dividing by zero.
    for (int b = 0; b < int(seconds * kHostRate / kHostBlock); ++b) {
      for (const float s : Render(kHostBlock)) {
        sum += double(s) * s;
        ++count;
      }
    }
    return std::sqrt(sum / double(std::max<std::size_t>(count, 1)));
  }

  void Play(const juce::MidiMessage& message) {
    juce::MidiBuffer midi;
    // The event sits at sample 0 of a single rendered block.
    midi.addEvent(message, 0);
    Render(kHostBlock, midi);
  }

  static juce::TextButton* FindTextButton(juce::Component& parent, const juce::String& text) {
    // Searches direct children only, which is where the test expects the bend range's step
    // buttons.
    for (auto* child : parent.getChildren()) {
      if (auto* button = dynamic_cast<juce::TextButton*>(child);
          button != nullptr && button->getButtonText() == text) {
        return button;
      }
    }
    return nullptr;
  }

  // JUCE's GUI setup must exist before any component is built and is torn down after them, being
  // the first member.
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::TemporaryFile preferences_;
  // Points the preferences directory at a temporary file for the fixture's lifetime.
  ScopedPreferencesDirectoryOverride preferencesOverride_{preferences_.getFile()};
  juce::MidiKeyboardState keyboard;
  dsp::Patch patch;
  // The host is given the keyboard state by reference, and being declared after it, is destroyed
  // first.
  std::unique_ptr<VantorelAudio> audio;
  juce::Array<juce::MidiDeviceInfo> devices;
  int listed = 0;
};

TEST_F(MidiPanel, HostedPanelHidesTheDeviceSettingsAndListsNoInputs) {
  MakeHost(true);
  auto panel = MakePanel(true);
  EXPECT_EQ(panel->getComponentID(), kMidiSettingsId);
  EXPECT_EQ(panel->getWidth(), 560);
  EXPECT_EQ(panel->getHeight(), 218);
  for (juce::Component* device : std::initializer_list<juce::Component*>{
           &panel->inputs, &panel->autoEnable, &panel->channel, &panel->bendRange,
           &panel->channelCaption, &panel->bendCaption}) {
    EXPECT_FALSE(device->isVisible());
  }
  EXPECT_TRUE(panel->monitor.isVisible());
  EXPECT_TRUE(panel->panic.isVisible());
  EXPECT_EQ(panel->subtitle.getText(), kMidiHostedSubtitle);
  // Neither ten timer ticks nor an explicit refresh lists devices on a hosted panel, so `listed`
  // stays 0.
  for (int tick = 0; tick < 10; ++tick) panel->timerCallback();
  panel->RefreshInputs();
  EXPECT_EQ(listed, 0);
  EXPECT_TRUE(panel->inputToggles.empty());
}

TEST_F(MidiPanel, MonitorWellFollowsTheSurfaceTheme) {
  MakeHost(true);
  // The theme is global storage, so it is saved here and restored at the end for the tests that
  // follow.
  SurfaceTheme& theme = visual_v2::ThemeStorage();
  const SurfaceTheme saved = theme;
  struct Case {
    SurfaceTheme theme;
    std::uint32_t well;
  };
  for (const Case c :
       {Case{SurfaceTheme::Graphite, 0xff0c1114}, Case{SurfaceTheme::Obsidian, 0xff05080a}}) {
    theme = c.theme;
    auto panel = MakePanel(true);
    EXPECT_EQ(panel->monitor.findColour(juce::Label::backgroundColourId), juce::Colour(c.well));
  }
  theme = saved;
}

TEST_F(MidiPanel, MappingToggleOpensAndClosesTheLearnSection) {
  struct Case {
    bool hosted;
    int closed;
    int open;
  };
  // Opening the mapping section adds 200 pixels in both kinds: 218 to 418 hosted, 448 to 648
  // standalone.
  for (const Case c : {Case{true, 218, 418}, Case{false, 448, 648}}) {
    SCOPED_TRACE(c.hosted);
    MakeHost(c.hosted);
    auto panel = MakePanel(c.hosted);
    EXPECT_EQ(panel->getHeight(), c.closed);
    EXPECT_FALSE(panel->mappingToggle.getWantsKeyboardFocus());
    EXPECT_EQ(panel->mappingToggle.getButtonText(), kMidiMappingClosed);

    Click(panel->mappingToggle);
    EXPECT_TRUE(panel->mappingOpen);
    EXPECT_EQ(panel->getWidth(), 560);
    EXPECT_EQ(panel->getHeight(), c.open);
    EXPECT_EQ(panel->mappingToggle.getButtonText(), kMidiMappingOpen);
    for (juce::Component* mapping : std::initializer_list<juce::Component*>{
             &panel->learnTarget, &panel->learn, &panel->cancelLearn, &panel->learnHelp}) {
      EXPECT_TRUE(mapping->isVisible());
      EXPECT_FALSE(mapping->getBounds().isEmpty());
    }
    EXPECT_EQ(panel->learn.getButtonText(), kMidiLearnCaption);
    EXPECT_EQ(panel->learnHelp.getText(), kMidiLearnHelp);

    Click(panel->mappingToggle);
    EXPECT_EQ(panel->getHeight(), c.closed);
    EXPECT_FALSE(panel->learnTarget.isVisible());
    EXPECT_FALSE(panel->learnHelp.isVisible());
  }
}

TEST_F(MidiPanel, LaysOutTheRowsTopDown) {
  struct Case {
    bool hosted;
    bool open;
    const char* name;
    juce::Component MidiSettingsPanel::*child;
    juce::Rectangle<int> bounds;
  };
  using P = MidiSettingsPanel;
  // Each case is checked on a fresh host and panel. All rows span x 16 to 544: the panic button
  // starts at 394 after the 370-wide mapping toggle and an 8-pixel gap, and cancel starts at 134
  // after learn's 16 + 110 and the same gap.
  const Case cases[] = {
      {true, false, "title", (juce::Component P::*)&P::title, {16, 16, 528, 30}},
      {true, false, "monitor", (juce::Component P::*)&P::monitor, {16, 104, 528, 40}},
      {true, false, "panic", (juce::Component P::*)&P::panic, {394, 156, 150, 34}},
      {true, false, "mapping", (juce::Component P::*)&P::mappingToggle, {16, 156, 370, 34}},
      {true, true, "target", (juce::Component P::*)&P::learnTarget, {16, 200, 528, 36}},
      {true, true, "learn", (juce::Component P::*)&P::learn, {16, 244, 110, 36}},
      {true, true, "cancel", (juce::Component P::*)&P::cancelLearn, {134, 244, 136, 36}},
      {true, true, "help", (juce::Component P::*)&P::learnHelp, {16, 288, 528, 130}},
      {false, false, "inputs", (juce::Component P::*)&P::inputs, {16, 104, 528, 120}},
      {false, false, "auto", (juce::Component P::*)&P::autoEnable, {16, 224, 528, 32}},
      {false,
       false,
       "channel caption",
       (juce::Component P::*)&P::channelCaption,
       {16, 262, 264, 24}},
      {false, false, "bend caption", (juce::Component P::*)&P::bendCaption, {280, 262, 264, 24}},
      {false, false, "channel", (juce::Component P::*)&P::channel, {16, 286, 256, 36}},
      {false, false, "bend", (juce::Component P::*)&P::bendRange, {280, 286, 264, 36}},
      {false, false, "device monitor", (juce::Component P::*)&P::monitor, {16, 334, 528, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHost(c.hosted);
    auto panel = MakePanel(c.hosted);
    if (c.open) Click(panel->mappingToggle);
    // Reads the chosen child through its member pointer on this panel.
    EXPECT_EQ(((*panel).*(c.child)).getBounds(), c.bounds);
  }
}

TEST_F(MidiPanel, ANarrowPanelGivesEmptyRowsNotNegativeOnes) {
  MakeHost(false);
  auto panel = MakePanel(false);
  Click(panel->mappingToggle);
  // 20 by 30 is smaller than the margins themselves, so every row must shrink to zero rather than
  // to a negative size.
  panel->setSize(20, 30);
  for (auto* child : panel->getChildren()) {
    EXPECT_GE(child->getWidth(), 0);
    EXPECT_GE(child->getHeight(), 0);
  }
  EXPECT_EQ(panel->inputsList.getWidth(), 1);
}

TEST_F(MidiPanel, LearnIsOfferedOnlyWhileAControlIsChosen) {
  MakeHost(true);
  auto panel = MakePanel(true);
  std::vector<dsp::ControlId> requested;
  panel->onLearn = [&](dsp::ControlId id) { requested.push_back(id); };
  Click(panel->mappingToggle);

  EXPECT_EQ(panel->learnTarget.getTextWhenNothingSelected(), kMidiLearnTargetPrompt);
  EXPECT_FALSE(panel->learn.isEnabled());
  // The disabled learn button ignores the click, so no learn is requested.
  Click(panel->learn);
  EXPECT_TRUE(requested.empty());

  // Each down key moves the selection one item, and the change reaches the panel only after
  // pending messages are delivered.
  ASSERT_TRUE(Press(panel->learnTarget, juce::KeyPress::downKey));
  ASSERT_TRUE(Press(panel->learnTarget, juce::KeyPress::downKey));
  DeliverPendingMessages();
  EXPECT_TRUE(panel->learn.isEnabled());
  Click(panel->learn);
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0], dsp::ControlId{1});  // the second learnable control

  // Item id 0 is the combo box's empty selection, which disables learn again straight away.
  panel->learnTarget.setSelectedId(0, juce::sendNotificationSync);
  EXPECT_FALSE(panel->learn.isEnabled());

  int cancelled = 0;
  panel->onCancelLearn = [&] { ++cancelled; };
  Click(panel->cancelLearn);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(MidiPanel, LearnTargetsAreTheLearnableControlsInIdOrder) {
  MakeHost(true);
  auto panel = MakePanel(true);
  int expected = 0;
  // Item ids are control ids plus 1, since a JUCE combo box item id may not be 0.
  for (int id = 0; id < int(dsp::kControlCount); ++id) {
    const auto* descriptor = dsp::DescriptorFor(dsp::ControlId(id));
    if (descriptor == nullptr || !descriptor->learnable) continue;
    ASSERT_LT(expected, panel->learnTarget.getNumItems());
    EXPECT_EQ(panel->learnTarget.getItemId(expected), id + 1);
    ++expected;
  }
  EXPECT_EQ(panel->learnTarget.getNumItems(), expected);
  // Macro 1 is not learnable, so it has no item.
  EXPECT_EQ(panel->learnTarget.indexOfItemId(dsp::kControlMacro1 + 1), -1);
  EXPECT_EQ(
      panel->learnTarget.getItemText(panel->learnTarget.indexOfItemId(dsp::kControlCutoff + 1)),
      "FILTER / CUTOFF");
}

TEST_F(MidiPanel, MonitorShowsWhatArrivesWithTheHostBlock) {
  MakeHost(true);
  auto panel = MakePanel(true);
  EXPECT_EQ(panel->monitor.getComponentID(), kMidiMonitorId);
  EXPECT_EQ(panel->monitor.getText(), kMidiMonitorWaiting);

  Play(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)));
  // The monitor picks up what the host saw only when the timer runs.
  panel->timerCallback();
  EXPECT_EQ(panel->monitor.getText(), "CH 1 / NOTE ON 60 / velocity 100");
  EXPECT_EQ(panel->monitor.findColour(juce::Label::textColourId), juce::Colour(kMonitorColour));

  // A note on of velocity 0 is shown as a note off.
  Play(juce::MidiMessage::noteOn(2, 64, std::uint8_t(0)));
  panel->timerCallback();
  EXPECT_EQ(panel->monitor.getText(), "CH 2 / NOTE OFF 64 / velocity 0");

  // Nothing new: the text stays whatever it shows.
  panel->monitor.setText("kept", juce::dontSendNotification);
  panel->timerCallback();
  EXPECT_EQ(panel->monitor.getText(), "kept");
}

TEST_F(MidiPanel, AllNotesOffStopsSoundingNotes) {
  MakeHost(true);
  auto panel = MakePanel(true);
  Play(juce::MidiMessage::noteOn(1, 57, std::uint8_t(100)));
  // The held note is audible over 0.1 s before the panic button is pressed.
  ASSERT_GT(RmsOver(0.1), 1e-3);

  Click(panel->panic);
  // One block lets the host act on the panic request.
  Render(kHostBlock);
  EXPECT_EQ(audio->held[0][57], 0);
  // Four seconds let any release tail die away before the silence is measured.
  RmsOver(4.0);
  EXPECT_LT(RmsOver(0.25), 1e-5);
}

TEST_F(MidiPanel, ChannelAndBendRangeReachTheHostAndOutliveARestart) {
  MakeHost(false);
  auto panel = MakePanel(false);
  EXPECT_EQ(panel->channel.getComponentID(), kMidiChannelId);
  EXPECT_EQ(panel->channel.getText(), kMidiOmniItem);
  EXPECT_EQ(panel->bendRange.getValue(), 2.0);

  // Three steps down from Omni land on Channel 3.
  for (int step = 0; step < 3; ++step) Press(panel->channel, juce::KeyPress::downKey);
  DeliverPendingMessages();
  EXPECT_EQ(panel->channel.getText(), "Channel 3");
  EXPECT_EQ(audio->MidiChannel(), 3);

  juce::TextButton* more = FindTextButton(panel->bendRange, "+");
  ASSERT_NE(more, nullptr);
  // Each click raises the range by one semitone, so ten clicks take it from 2 to 12.
  for (int step = 0; step < 10; ++step) Click(*more);
  EXPECT_EQ(audio->MidiBendRange(), 12);

  // The host stops and restarts its audio: the settings stay and the new block applies them.
  audio->ReleaseHosted();
  audio->PrepareHosted(kHostRate, kHostBlock);
  EXPECT_EQ(audio->MidiChannel(), 3);
  EXPECT_EQ(audio->MidiBendRange(), 12);
  // Every per-channel pitch state gets the kept range after the restart.
  for (const auto& pitch : audio->pitch) EXPECT_EQ(pitch.semitones, 12);

  Play(juce::MidiMessage::noteOn(5, 60, std::uint8_t(100)));
  // The host keeps held notes by channel minus 1, so channel 5 is index 4.
  EXPECT_EQ(audio->held[4][60], 0) << "channel 5 is filtered";
  Play(juce::MidiMessage::noteOn(3, 60, std::uint8_t(100)));
  EXPECT_EQ(audio->held[2][60], 1);
  Play(juce::MidiMessage::pitchWheel(3, 16383));
  // A full upward bend moves the pitch by the whole 12-semitone range.
  EXPECT_FLOAT_EQ(audio->expression[2].bend, 12.0f);

  // A panel opened again shows what the host keeps.
  auto reopened = MakePanel(false);
  // The new panel reads its channel and range from the host, not from the earlier panel.
  EXPECT_EQ(reopened->channel.getText(), "Channel 3");
  EXPECT_EQ(reopened->bendRange.getValue(), 12.0);
}

TEST_F(MidiPanel, InputTogglesFollowTheDevicesAndTheNoteShowsWhenNoneIsLeft) {
  MakeHost(false);
  devices.add(juce::MidiDeviceInfo("Keys", "keys-1"));
  devices.add(juce::MidiDeviceInfo("Pads", "pads-2"));
  // The devices exist before the panel is built, so its constructor lists them at once.
  auto panel = MakePanel(false);
  ASSERT_EQ(panel->inputToggles.size(), 2u);
  EXPECT_EQ(panel->inputToggles[0]->getButtonText(), "Keys");
  EXPECT_EQ(panel->inputToggles[1]->getBounds(), juce::Rectangle<int>(0, 38, 514, 36));
  EXPECT_FALSE(panel->inputToggles[0]->getWantsKeyboardFocus());
  EXPECT_FALSE(panel->noInputsNote.isVisible());

  Click(*panel->inputToggles[1]);
  // Enabling one input leaves the other off.
  EXPECT_TRUE(audio->MidiInputEnabled("pads-2"));
  EXPECT_FALSE(audio->MidiInputEnabled("keys-1"));

  devices.clear();
  for (int tick = 0; tick < 4; ++tick) panel->timerCallback();
  EXPECT_EQ(panel->inputToggles.size(), 2u) << "inputs are looked at once a second";
  // The fifth tick is the one that lists the inputs again, dropping both toggles.
  panel->timerCallback();
  EXPECT_TRUE(panel->inputToggles.empty());
  EXPECT_TRUE(panel->noInputsNote.isVisible());
  EXPECT_EQ(panel->noInputsNote.getText(), kMidiNoInputs);
  // With no inputs the note fills the whole list, which shrinks to 40 pixels.
  EXPECT_EQ(panel->noInputsNote.getBounds(), panel->inputsList.getLocalBounds());
  EXPECT_EQ(panel->inputsList.getHeight(), 40);
}

TEST_F(MidiPanel, LearningFromThePanelMapsTheControllerThatMovesTheSound) {
  MakeHost(true);
  auto panel = MakePanel(true);
  // The owner's side of learn: arm on request, bind the next controller the host captures.
  dsp::ControlId armed = dsp::kNoControl;
  panel->onLearn = [&](dsp::ControlId id) { armed = id; };
  Click(panel->mappingToggle);
  // One step down selects the first learnable item, which is the gain.
  ASSERT_TRUE(Press(panel->learnTarget, juce::KeyPress::downKey));
  DeliverPendingMessages();
  ASSERT_EQ(panel->learnTarget.getSelectedId(), dsp::kControlGain + 1);
  Click(panel->learn);
  ASSERT_EQ(armed, dsp::kControlGain);

  // The host raises learnCounter whenever it captures a controller, so a change from this value
  // shows controller 21 was seen.
  const std::uint64_t seen = audio->learnCounter.load(std::memory_order_acquire);
  Play(juce::MidiMessage::controllerEvent(1, 21, 64));
  ASSERT_NE(audio->learnCounter.load(std::memory_order_acquire), seen);
  // The owner's side binds the captured controller and hands the host the new patch.
  ASSERT_TRUE(midi_learn::Assign(patch, armed, audio->learnController.load()));
  audio->SetHostedPatch(patch);

  Play(juce::MidiMessage::noteOn(1, 57, std::uint8_t(100)));
  Play(juce::MidiMessage::controllerEvent(1, 21, 127));
  // The first 0.1 s after each move is thrown away so the gain has settled before it is measured.
  RmsOver(0.1);
  const double loud = RmsOver(0.1);
  Play(juce::MidiMessage::controllerEvent(1, 21, 0));
  RmsOver(0.1);
  const double quiet = RmsOver(0.1);
  EXPECT_GT(loud, 1e-3);
  // Controller 0 must bring the level under 1% of the level at 127.
  EXPECT_LT(quiet, loud * 0.01);

  // The control as heard follows the controller.
  audio->feedbackRequest.store(1);
  Play(juce::MidiMessage::controllerEvent(1, 21, 127));
  ASSERT_TRUE(audio->controlFeedback.Fetch());
  EXPECT_NEAR(audio->controlFeedback.Front().live[dsp::kControlGain], 1.0f, 1e-3f);
}

}  // namespace
}  // namespace vantorel::desktop
