/*
 * Builds the MIDI settings panel and keeps it in step with the audio host: each control writes
 * straight to a VantorelAudio setter, and a timer reads back device state and the last received
 * MIDI word. Hosted instances hide the input list, auto-enable, channel and bend range, and never
 * list devices. The learn section starts hidden; ToggleMapping shows it and grows the panel. The
 * size always comes from MidiSettingsPanelHeight. Learning itself is handed to the onLearn and
 * onCancelLearn callbacks.
 */
#include "desktop/host/midi_settings_panel.h"

#include <algorithm>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::desktop {
namespace {

constexpr int kWidth = 560;
constexpr int kMargin = 16;
constexpr int kHostedClosedHeight = 218;
constexpr int kOpenExtra = 200;
constexpr int kDeviceExtra = 230;
// A 38-pixel stride under 36-pixel toggles leaves a 2-pixel gap between rows.
constexpr int kToggleStride = 38;
constexpr int kToggleHeight = 36;
constexpr int kScrollBarThickness = 12;
constexpr int kTimerHz = 5;
// With 5 ticks per refresh at 5 Hz, the device list is polled once a second, while the monitor is
// checked five times a second.
constexpr int kTicksPerRefresh = 5;
constexpr int kBendTextWidth = 70;
constexpr int kBendTextHeight = 36;

// Category colours: 0 the panel and learning, 3 the monitor's messages, 4 the reset.
constexpr unsigned kPanelCategory = 0;
constexpr unsigned kMonitorCategory = 3;
constexpr unsigned kPanicCategory = 4;

}  // namespace

juce::String MidiMonitorText(std::uint32_t word, int receiveChannel) {
  // Word layout: the low nibble is the zero-based channel, the next nibble the status, and bits
  // 8-14 and 16-22 the two data bytes. For example, 0x00403090 reads channel 1, status 9, 48 and
  // 64, giving CH 1 / NOTE ON 48 / velocity 64.
  const int channel = static_cast<int>(word & 0x0F) + 1;
  const int status = static_cast<int>((word >> 4) & 0x0F);
  const int first = static_cast<int>((word >> 8) & 0x7F);
  const int second = static_cast<int>((word >> 16) & 0x7F);
  juce::String text = "CH " + juce::String(channel) + " / ";
  switch (status) {
    case 8:
      text << "NOTE OFF " << first;
      break;
    case 9:
      // A note on with velocity 0 is shown as a note off.
      text << (second == 0 ? "NOTE OFF " : "NOTE ON ") << first << " / velocity " << second;
      break;
    case 10:
      text << "POLY PRESSURE / " << first << " / " << second;
      break;
    case 11:
      text << "CC " << first << " / " << second;
      break;
    case 13:
      text << "PRESSURE / " << first;
      break;
    case 14:
      // This is the 14-bit bend value with the second byte high: first 0 and second 64 give 8192.
      text << "PITCH BEND / " << (second * 128 + first);
      break;
    default:
      // Other statuses, such as 12 and 15, only report that something arrived.
      text << "MESSAGE RECEIVED";
      break;
  }
  // A message the receive channel ignores is still shown, but marked as filtered.
  if (receiveChannel != kMidiOmni && receiveChannel != channel) text << " / FILTERED";
  return text;
}

int MidiSettingsPanelHeight(bool hosted, bool mappingOpen) {
  // Closed hosted gives 218 and closed standalone gives 448; opening the mapping adds 200 to
  // either.
  return kHostedClosedHeight + kOpenExtra + (hosted ? 0 : kDeviceExtra) -
         (mappingOpen ? 0 : kOpenExtra);
}

MidiSettingsPanel::MidiSettingsPanel(VantorelAudio& host, bool isHosted, const dsp::Patch& patch,
                                     InputLister listInputs)
    : audio(host),
      hosted(isHosted),
      listInputs_(listInputs ? std::move(listInputs)
                             : InputLister([] { return juce::MidiInput::getAvailableDevices(); })) {
  setComponentID(kMidiSettingsId);
  setLookAndFeel(&SharedLookAndFeel());

  title.setText(kMidiPanelTitle, juce::dontSendNotification);
  title.setFont(typography::Font(16.0f, true));
  title.setColour(juce::Label::textColourId, visual::Colour(kPanelCategory));
  subtitle.setText(hosted ? kMidiHostedSubtitle : kMidiDeviceSubtitle, juce::dontSendNotification);
  subtitle.setJustificationType(juce::Justification::topLeft);
  channelCaption.setText(kMidiChannelCaption, juce::dontSendNotification);
  bendCaption.setText(kMidiBendCaption, juce::dontSendNotification);
  monitor.setComponentID(kMidiMonitorId);
  monitor.setText(kMidiMonitorWaiting, juce::dontSendNotification);
  // The monitor sits in a well of the window's own darkness, below the panel's surface.
  monitor.setColour(juce::Label::backgroundColourId,
                    PaletteColour(visual_v2::ThemeStorage(), PaletteRole::Window));
  learnHelp.setText(kMidiLearnHelp, juce::dontSendNotification);
  learnHelp.setJustificationType(juce::Justification::topLeft);
  noInputsNote.setText(kMidiNoInputs, juce::dontSendNotification);

  channel.setComponentID(kMidiChannelId);
  channel.addItem(kMidiOmniItem, 1);
  for (int number = 1; number <= static_cast<int>(VantorelAudio::kChannels); ++number) {
    channel.addItem(kMidiChannelItemPrefix + juce::String(number), number + 1);
  }
  // Item ids are the channel value plus one: the omni item is id 1 and channel n is id n + 1. The
  // handler subtracts one again.
  channel.setSelectedId(audio.MidiChannel() + 1, juce::dontSendNotification);
  channel.onChange = [this] { audio.SetMidiChannel(channel.getSelectedId() - 1); };

  learnTarget.setComponentID(kMidiLearnTargetId);
  learnTarget.setTextWhenNothingSelected(kMidiLearnTargetPrompt);
  for (int id = 0; id < static_cast<int>(dsp::kControlCount); ++id) {
    const auto control = static_cast<dsp::ControlId>(id);
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
    if (descriptor != nullptr && descriptor->learnable) {
      // Ids are the control id plus one because a combo box reserves 0 for nothing selected. Learn
      // is enabled only while an item is chosen, and its handler subtracts one.
      learnTarget.addItem(ControlName(patch, control), id + 1);
    }
  }
  learnTarget.onChange = [this] { learn.setEnabled(learnTarget.getSelectedId() != 0); };

  bendRange.setComponentID(kMidiBendRangeId);
  bendRange.setSliderStyle(juce::Slider::IncDecButtons);
  bendRange.setTextBoxStyle(juce::Slider::TextBoxLeft, false, kBendTextWidth, kBendTextHeight);
  bendRange.setRange(0.0, kMaxMidiBendRange, 1.0);
  ReadTypedNumbers(bendRange);
  bendRange.setScrollWheelEnabled(false);
  bendRange.setLookAndFeel(&SharedLookAndFeel());
  bendRange.setTooltip(kMidiBendTooltip);
  bendRange.setValue(audio.MidiBendRange(), juce::dontSendNotification);
  bendRange.onValueChange = [this] {
    audio.SetMidiBendRange(static_cast<int>(bendRange.getValue()));
  };

  autoEnable.setComponentID(kMidiAutoEnableId);
  autoEnable.setButtonText(kMidiAutoEnableCaption);
  autoEnable.setToggleState(audio.AutoEnableMidiInputs(), juce::dontSendNotification);
  autoEnable.onClick = [this] { audio.SetAutoEnableMidiInputs(autoEnable.getToggleState()); };

  learn.setComponentID(kMidiLearnId);
  learn.setButtonText(kMidiLearnCaption);
  visual::Tint(learn, visual::Colour(kPanelCategory));
  learn.setEnabled(false);
  learn.onClick = [this] {
    const int item = learnTarget.getSelectedId();
    if (onLearn && item != 0) onLearn(static_cast<dsp::ControlId>(item - 1));
  };

  cancelLearn.setComponentID(kMidiCancelLearnId);
  cancelLearn.setButtonText(kMidiCancelLearnCaption);
  cancelLearn.onClick = [this] {
    if (onCancelLearn) onCancelLearn();
  };

  panic.setComponentID(kMidiPanicId);
  panic.setButtonText(kMidiPanicCaption);
  visual::Tint(panic, visual::Colour(kPanicCategory));
  // The next audio block releases every note and resets the MIDI state.
  panic.onClick = [this] { audio.resetRequest.store(1, std::memory_order_release); };

  mappingToggle.setComponentID(kMidiMappingToggleId);
  mappingToggle.setButtonText(kMidiMappingClosed);
  mappingToggle.setWantsKeyboardFocus(false);
  mappingToggle.setMouseClickGrabsKeyboardFocus(false);
  mappingToggle.onClick = [this] { ToggleMapping(); };

  inputs.setScrollBarsShown(true, false);
  inputs.setScrollBarThickness(kScrollBarThickness);
  // The viewport does not own the list; the panel keeps it as a member.
  inputs.setViewedComponent(&inputsList, false);

  for (juce::Component* child : std::initializer_list<juce::Component*>{
           &title, &subtitle, &channelCaption, &bendCaption, &monitor, &learnHelp, &channel,
           &learnTarget, &bendRange, &autoEnable, &learn, &cancelLearn, &panic, &mappingToggle,
           &inputs}) {
    addAndMakeVisible(child);
  }
  if (hosted) {
    for (juce::Component* device : std::initializer_list<juce::Component*>{
             &inputs, &autoEnable, &channelCaption, &bendCaption, &channel, &bendRange}) {
      device->setVisible(false);
    }
  }
  for (juce::Component* mapping :
       std::initializer_list<juce::Component*>{&learnTarget, &learn, &cancelLearn, &learnHelp}) {
    mapping->setVisible(false);
  }

  // Inputs are built before setSize, whose resize then lays them out.
  RefreshInputs();
  setSize(kWidth, MidiSettingsPanelHeight(hosted, false));
  startTimerHz(kTimerHz);
}

MidiSettingsPanel::~MidiSettingsPanel() {
  // The timer stops first so that no refresh runs during teardown. The viewport and look-and-feel
  // pointers are then cleared, and the toggles are removed from the list before they are
  // destroyed.
  stopTimer();
  inputs.setViewedComponent(nullptr, false);
  setLookAndFeel(nullptr);
  bendRange.setLookAndFeel(nullptr);
  inputsList.removeAllChildren();
  inputToggles.clear();
}

void MidiSettingsPanel::ToggleMapping() {
  mappingOpen = !mappingOpen;
  mappingToggle.setButtonText(mappingOpen ? kMidiMappingOpen : kMidiMappingClosed);
  for (juce::Component* mapping :
       std::initializer_list<juce::Component*>{&learnTarget, &learn, &cancelLearn, &learnHelp}) {
    mapping->setVisible(mappingOpen);
  }
  setSize(getWidth(), MidiSettingsPanelHeight(hosted, mappingOpen));
  // resized runs explicitly so the learn rows are placed even if setSize leaves the size as it
  // was.
  resized();
}

void MidiSettingsPanel::RefreshInputs() {
  // In hosted mode the device list stays empty and no toggles are made.
  if (hosted) return;
  const juce::Array<juce::MidiDeviceInfo> devices = listInputs_();
  juce::String signature;
  // The signature joins identifier and name for each device, so a change in either rebuilds the
  // toggles.
  for (const auto& device : devices) signature << device.identifier << "|" << device.name << "\n";

  // An empty list forces the first build. After it the note is always a child, so later calls
  // rebuild only when the signature changes.
  if (signature != deviceSignature || inputsList.getNumChildComponents() == 0) {
    deviceSignature = signature;
    inputsList.removeAllChildren();
    inputToggles.clear();
    inputIdentifiers.clear();
    for (const auto& device : devices) {
      auto toggle = std::make_unique<juce::ToggleButton>(device.name);
      toggle->setWantsKeyboardFocus(false);
      toggle->setMouseClickGrabsKeyboardFocus(false);
      const juce::String identifier = device.identifier;
      juce::ToggleButton* raw = toggle.get();
      // The raw pointer stays valid while the toggle lives in inputToggles; both are cleared
      // together on a rebuild.
      toggle->onClick = [this, raw, identifier] {
        audio.SetMidiInputEnabled(identifier, raw->getToggleState());
      };
      inputsList.addAndMakeVisible(*toggle);
      inputToggles.push_back(std::move(toggle));
      // inputIdentifiers runs parallel to inputToggles, index for index.
      inputIdentifiers.add(identifier);
    }
    inputsList.addChildComponent(noInputsNote);
    noInputsNote.setVisible(devices.isEmpty());
    LayoutInputs();
  }

  // States are resynced on every refresh without notification, so changes made elsewhere show here
  // without calling SetMidiInputEnabled back.
  for (std::size_t i = 0; i < inputToggles.size(); ++i) {
    inputToggles[i]->setToggleState(audio.MidiInputEnabled(inputIdentifiers[static_cast<int>(i)]),
                                    juce::dontSendNotification);
  }
}

void MidiSettingsPanel::resized() {
  const int width = std::max(getWidth() - 2 * kMargin, 0);
  // Rows are stacked from the top, each removeFromTop taking its height out of area.
  juce::Rectangle<int> area(kMargin, kMargin, width, std::max(getHeight() - kMargin, 0));

  title.setBounds(area.removeFromTop(30));
  subtitle.setBounds(area.removeFromTop(52));
  area.removeFromTop(6);

  if (!hosted) {
    inputs.setBounds(area.removeFromTop(120));
    autoEnable.setBounds(area.removeFromTop(32));
    area.removeFromTop(6);
    // Captions and controls split the width in halves, with the channel on the left and 8 pixels
    // before the bend range.
    const int half = width / 2;
    auto captions = area.removeFromTop(24);
    channelCaption.setBounds(captions.removeFromLeft(half));
    bendCaption.setBounds(captions);
    auto controls = area.removeFromTop(36);
    channel.setBounds(controls.removeFromLeft(half).withTrimmedRight(8));
    bendRange.setBounds(controls);
    area.removeFromTop(12);
  }

  monitor.setBounds(area.removeFromTop(40));
  area.removeFromTop(12);

  auto buttons = area.removeFromTop(34);
  // Panic takes up to 150 pixels on the right; the mapping toggle takes the rest, less an 8-pixel
  // gap.
  panic.setBounds(buttons.removeFromRight(std::min(width, 150)));
  mappingToggle.setBounds(buttons.withWidth(std::max(buttons.getWidth() - 8, 0)));

  if (mappingOpen) {
    area.removeFromTop(10);
    learnTarget.setBounds(area.removeFromTop(36));
    area.removeFromTop(8);
    auto row = area.removeFromTop(36);
    learn.setBounds(row.removeFromLeft(std::min(width, 110)));
    row.removeFromLeft(8);
    cancelLearn.setBounds(row.removeFromLeft(std::min(row.getWidth(), 136)));
    area.removeFromTop(8);
    // The help text takes whatever height remains.
    learnHelp.setBounds(area);
  }
  // The viewport may have changed width, so the toggles are resized to match.
  LayoutInputs();
}

void MidiSettingsPanel::LayoutInputs() {
  const int viewWidth = inputs.getWidth();
  // 14 pixels are kept clear for the 12-pixel scroll bar; a viewport under 16 pixels wide gets a
  // 1-pixel list.
  const int listWidth = viewWidth < 16 ? 1 : viewWidth - 14;
  const int count = static_cast<int>(inputToggles.size());
  // The list is at least 40 pixels high so the no-inputs note has room: 3 devices give 114, and
  // none gives 40.
  inputsList.setSize(listWidth, std::max(kToggleStride * count, 40));
  for (int i = 0; i < count; ++i) {
    inputToggles[static_cast<std::size_t>(i)]->setBounds(0, kToggleStride * i, listWidth,
                                                         kToggleHeight);
  }
  noInputsNote.setBounds(inputsList.getLocalBounds());
}

void MidiSettingsPanel::timerCallback() {
  // ticks counts every callback, and every fifth one rescans the devices.
  if (++ticks % kTicksPerRefresh == 0) RefreshInputs();
  const std::uint64_t count = audio.midiMonitorCounter.load(std::memory_order_acquire);
  // The counter, not the word, decides whether anything arrived. Only the word current at this
  // tick is shown, so messages in between are not.
  if (count == lastMonitorCount) return;
  lastMonitorCount = count;
  const std::uint32_t word = audio.midiMonitor.load(std::memory_order_relaxed);
  monitor.setText(MidiMonitorText(word, audio.MidiChannel()), juce::dontSendNotification);
  // The text takes the monitor colour only once a message has arrived.
  monitor.setColour(juce::Label::textColourId, visual::Colour(kMonitorCategory));
}

void MidiSettingsPanel::paint(juce::Graphics& g) {
  // The whole panel surface is drawn in the panel category colour.
  visual::Panel(g, getLocalBounds().toFloat(), visual::Colour(kPanelCategory));
}

}  // namespace vantorel::desktop
