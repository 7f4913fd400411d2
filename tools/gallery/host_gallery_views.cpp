/*
 * Builds the MIDI settings panel and the learn drop zone in fixed states. MidiPanelSample owns a
 * VantorelAudio of its own, prepares it, gives it the patch, and builds the panel on it with a
 * made-up device list. In the active states it plays one note through the hosted process path,
 * then runs the panel's timer callback once by hand. MakeZone only sets the drop zone's hovered
 * flag, or its busy text and pulse.
 */
#include "tools/gallery/host_gallery_views.h"

#include "desktop/foundation/learn_drop_zone.h"
#include "desktop/host/midi_settings_panel.h"

namespace vantorel::gallery {
namespace {

// The panel edits a running audio host; this one owns its own, with two made-up inputs for the
// device-driven layout.
class MidiPanelSample : public juce::Component {
 public:
  // keyboard_ is declared before audio_, so it exists before audio_ is built on it. panel_ is
  // declared last, so the panel holding *audio_ is destroyed first.
  MidiPanelSample(const dsp::Patch& patch, bool hosted, bool active)
      : audio_(std::make_unique<desktop::VantorelAudio>(keyboard_, hosted)) {
    audio_->PrepareHosted(48000.0, 512);
    audio_->SetHostedPatch(patch);
    if (!hosted) audio_->SetMidiInputEnabled("usb-keys", true);
    panel_ = std::make_unique<desktop::MidiSettingsPanel>(*audio_, hosted, patch, [] {
      juce::Array<juce::MidiDeviceInfo> inputs;
      inputs.add(juce::MidiDeviceInfo("USB Keys", "usb-keys"));
      inputs.add(juce::MidiDeviceInfo("Pad Controller MK2", "pad-controller"));
      return inputs;
    });
    // With the timer stopped, the panel changes only through the explicit timerCallback below, so
    // the render doesn't depend on timing.
    panel_->stopTimer();
    if (active) {
      if (!hosted) panel_->channel.setSelectedId(4, juce::sendNotificationSync);
      // JUCE numbers MIDI channels from 1 here. The note passes through ProcessHosted before the
      // panel's timerCallback runs.
      PlayThroughHost(juce::MidiMessage::noteOn(5, 64, std::uint8_t(96)));
      panel_->timerCallback();
      panel_->mappingToggle.onClick();
      // Selects cutoff by its control ID plus one, because JUCE ComboBox item IDs can't be 0.
      panel_->learnTarget.setSelectedId(dsp::kControlCutoff + 1, juce::sendNotificationSync);
    }
    addAndMakeVisible(*panel_);
    setSize(panel_->getWidth(), panel_->getHeight());
  }

  void resized() override { panel_->setBounds(getLocalBounds()); }

 private:
  void PlayThroughHost(const juce::MidiMessage& message) {
    juce::MidiBuffer midi;
    midi.addEvent(message, 0);
    // Two channels of 512 samples, matching the block size given to PrepareHosted. The audio
    // written is discarded.
    juce::AudioBuffer<float> out(2, 512);
    audio_->ProcessHosted(out.getArrayOfWritePointers(), 2, 512, midi, {});
  }

  juce::MidiKeyboardState keyboard_;
  std::unique_ptr<desktop::VantorelAudio> audio_;
  std::unique_ptr<desktop::MidiSettingsPanel> panel_;
};

std::unique_ptr<juce::Component> MakeZone(bool hovered, bool busy) {
  auto zone = std::make_unique<desktop::LearnDropZone>();
  zone->setSize(900, 560);
  zone->hovered = hovered;
  if (busy) {
    // fromUTF8 reads the escaped bytes as UTF-8 text; the newline splits the message over two
    // lines.
    zone->SetBusy(true, juce::String::fromUTF8("Analyzing cello_phrase.wav\nSearching Vantorel's "
                                               "synthesis space\xe2\x80\xa6"));
    zone->SetPulse(4.2f);
  }
  return zone;
}

}  // namespace

std::unique_ptr<juce::Component> MakeMidiPanelHosted(const GalleryContext& context) {
  return std::make_unique<MidiPanelSample>(context.patch, true, false);
}

std::unique_ptr<juce::Component> MakeMidiPanelHostedLearning(const GalleryContext& context) {
  return std::make_unique<MidiPanelSample>(context.patch, true, true);
}

std::unique_ptr<juce::Component> MakeMidiPanelDevices(const GalleryContext& context) {
  return std::make_unique<MidiPanelSample>(context.patch, false, false);
}

std::unique_ptr<juce::Component> MakeMidiPanelDevicesActive(const GalleryContext& context) {
  return std::make_unique<MidiPanelSample>(context.patch, false, true);
}

std::unique_ptr<juce::Component> MakeLearnDropZoneIdle(const GalleryContext&) {
  return MakeZone(false, false);
}

std::unique_ptr<juce::Component> MakeLearnDropZoneHovered(const GalleryContext&) {
  return MakeZone(true, false);
}

std::unique_ptr<juce::Component> MakeLearnDropZoneLearning(const GalleryContext&) {
  return MakeZone(false, true);
}

}  // namespace vantorel::gallery
