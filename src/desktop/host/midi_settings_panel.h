#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/host/vantorel_audio.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

inline constexpr const char* kMidiSettingsId = "midi-settings";
inline constexpr const char* kMidiMonitorId = "midi-monitor";
inline constexpr const char* kMidiChannelId = "midi-channel";
inline constexpr const char* kMidiLearnTargetId = "midi-learn-target";
inline constexpr const char* kMidiBendRangeId = "midi-bend-range";
inline constexpr const char* kMidiAutoEnableId = "midi-auto-enable";
inline constexpr const char* kMidiLearnId = "midi-learn";
inline constexpr const char* kMidiCancelLearnId = "midi-cancel-learn";
inline constexpr const char* kMidiPanicId = "midi-panic";
inline constexpr const char* kMidiMappingToggleId = "midi-mapping-toggle";

inline constexpr const char* kMidiPanelTitle = "MIDI / PLAY + CONTROL";
inline constexpr const char* kMidiHostedSubtitle =
    "Select MIDI inputs and channel routing in your DAW. Vantorel receives all 16 channels; "
    "controller RPN sets pitch-bend range.";
inline constexpr const char* kMidiDeviceSubtitle =
    "Enable any connected inputs below. Device choices survive reconnects and restarts, "
    "independently of your audio output.";
inline constexpr const char* kMidiChannelCaption = "RECEIVE CHANNEL";
inline constexpr const char* kMidiBendCaption = "DEFAULT BEND / SEMITONES";
inline constexpr const char* kMidiMonitorWaiting = "Waiting for MIDI input...";
inline constexpr const char* kMidiLearnHelp =
    "Learn: choose a control, press Learn CC, then move a knob or fader. You can also "
    "right-click any control. Mappings are saved with the sound; edit amounts and bypass in the "
    "Mod Matrix.\n\nVelocity, sustain, channel/poly pressure, pitch bend and CC74 are supported. "
    "The plug-in follows DAW tempo; standalone ARP/SEQ use the patch BPM.";
inline constexpr const char* kMidiNoInputs =
    "No MIDI inputs detected. Connect your keyboard or controller.";
inline constexpr const char* kMidiOmniItem = "All channels (Omni)";
inline constexpr const char* kMidiChannelItemPrefix = "Channel ";
inline constexpr const char* kMidiLearnTargetPrompt = "Choose a control to learn...";
inline constexpr const char* kMidiBendTooltip =
    "Default for every channel. RPN 0 from a controller can override it per channel. Most "
    "keyboards use 2; many expressive controllers use 48.";
inline constexpr const char* kMidiAutoEnableCaption = "Automatically enable new MIDI devices";
inline constexpr const char* kMidiLearnCaption = "LEARN CC";
inline constexpr const char* kMidiCancelLearnCaption = "CANCEL LEARN";
inline constexpr const char* kMidiPanicCaption = "ALL NOTES OFF";
inline constexpr const char* kMidiMappingClosed = "CONTROLLER MAPPING  +";
inline constexpr const char* kMidiMappingOpen = "CONTROLLER MAPPING  -";

// The monitor's line for the last message word of the audio host (status | data1 << 8 |
// data2 << 16), marked as filtered when a receive channel other than omni would drop it.
juce::String MidiMonitorText(std::uint32_t word, int receiveChannel);

// The panel's height for its mode and whether the controller-mapping section is open.
int MidiSettingsPanelHeight(bool hosted, bool mappingOpen);

// The pop-up panel that shows incoming MIDI, sends all-notes-off, starts and cancels MIDI learn
// and, when the audio host drives its own devices, chooses inputs, receive channel and bend
// range. It edits the audio host's MIDI settings directly and reports learn requests upwards.
class MidiSettingsPanel : public juce::Component, public juce::Timer {
 public:
  // The MIDI inputs to offer; the framework's device list unless a test hands in its own.
  using InputLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;

  MidiSettingsPanel(VantorelAudio& audio, bool hosted, const dsp::Patch& patch,
                    InputLister listInputs = {});
  ~MidiSettingsPanel() override;

  void RefreshInputs();
  void resized() override;
  void LayoutInputs();
  void timerCallback() override;
  void paint(juce::Graphics& g) override;

  std::function<void(dsp::ControlId)> onLearn;
  std::function<void()> onCancelLearn;
  VantorelAudio& audio;
  const bool hosted;
  bool mappingOpen = false;
  int ticks = 0;
  std::uint64_t lastMonitorCount = 0;

  juce::Label title;
  juce::Label subtitle;
  juce::Label channelCaption;
  juce::Label bendCaption;
  juce::Label monitor;
  juce::Label learnHelp;
  juce::Label noInputsNote;
  juce::ComboBox channel;
  juce::ComboBox learnTarget;
  juce::Slider bendRange;
  juce::ToggleButton autoEnable;
  juce::TextButton learn;
  juce::TextButton cancelLearn;
  juce::TextButton panic;
  juce::TextButton mappingToggle;
  juce::Viewport inputs;
  juce::Component inputsList;

  // Device-driven mode: one toggle per input in device order, their identifiers, and the
  // device list they were built from.
  std::vector<std::unique_ptr<juce::ToggleButton>> inputToggles;
  juce::StringArray inputIdentifiers;
  juce::String deviceSignature;

 private:
  void ToggleMapping();
  InputLister listInputs_;
};

}  // namespace vantorel::desktop
