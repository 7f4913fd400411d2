// The window's settings pop-ups: the MIDI settings panel in a call-out box, the performance
// details message and the host tempo sync switch that stands for audio settings in a host.
#include <cmath>

#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_tools.h"

namespace vantorel::desktop {

namespace tools {

namespace {

// The text fragments that PerformanceDetailsText joins, in the order it uses them.
constexpr const char* kLogicalCores = " logical cores / ";
constexpr const char* kMemory = " GB RAM\n\n";
constexpr const char* kAudioByHost = "Audio: supplied by host";
constexpr const char* kHertz = " Hz";
constexpr const char* kSamplesPerBlock = " samples per block";
constexpr const char* kProcessing = "\nVantorel processing: ";
constexpr const char* kAverage = "% average / ";
constexpr const char* kPeak = "% peak";
constexpr const char* kWaiting = "waiting for live audio";
constexpr const char* kOverruns = "\nProcessing overruns since audio start: ";
constexpr const char* kVoices = "\nVoices: ";
constexpr const char* kVisualDetail = "\n\nVisual detail: ";
constexpr const char* kCurrently = " (currently ";
constexpr const char* kAutoExplained =
    "\nAuto reduces drawing detail when measured processing or ribbon drawing stays expensive. "
    "Audio quality and voice budget remain as set.";
constexpr const char* kMeasurementsExplained =
    "\n\nThese measurements cover Vantorel processing. Overruns are missed processing budgets, "
    "not a count of every driver or host dropout.";

}  // namespace

// Builds the details text. Memory goes to GB with one decimal (16384 MB gives 16.0). The sample
// rate is rounded to a whole number (44100.4 gives 44100). Block size appears only when positive.
// Loads are shown as percentages with one decimal (0.123 gives 12.3).
juce::String PerformanceDetailsText(const PerformanceDetailsInput& input) {
  juce::String text;
  text << input.operatingSystem << "\n";
  text << input.cpuModel << " / " << input.logicalCores << kLogicalCores
       << juce::String(input.memoryMegabytes / 1024.0, 1) << kMemory;
  text << kAudioByHost;
  text << "\n" << juce::String(static_cast<juce::int64>(std::llround(input.sampleRate))) << kHertz;
  if (input.stats.blockSize > 0) text << " / " << input.stats.blockSize << kSamplesPerBlock;
  // With no live audio callback, the load figures are replaced by the waiting text.
  if (input.stats.callbackAlive)
    text << kProcessing << juce::String(input.stats.averageLoad * 100.0, 1) << kAverage
         << juce::String(input.stats.peakLoad * 100.0, 1) << kPeak;
  else
    text << kProcessing << kWaiting;
  text << kOverruns << juce::String(static_cast<juce::uint64>(input.stats.overruns));
  // Two 5-bit fields of the voice word, active voices and the limit. Example: word 8195 is (8 <<
  // 10) | 3 and reads as 3 / 8.
  text << kVoices << static_cast<int>(input.voiceWord & 31u) << " / "
       << static_cast<int>((input.voiceWord >> 10) & 31u);
  // Automatic shows Auto, full shows Full, and any other mode shows Reduced. The caption in
  // brackets gives what drawing uses right now.
  text << kVisualDetail
       << (input.visualMode == kVisualAutomatic ? kAutoItem
           : input.visualMode == kVisualFull    ? kFullItem
                                                : kReducedItem)
       << kCurrently << (input.reducedNow ? kReducedItem : kFullItem) << ")";
  text << kAutoExplained << kMeasurementsExplained;
  return text;
}

}  // namespace tools

// Only one pop-up exists at a time: the previous one is closed first. The window keeps both the
// content and the box as members, because the box is built on a reference to the content. The
// final false passes the box's deletion to CloseSettings.
void MainComponent::ShowSettings(std::unique_ptr<juce::Component> content,
                                 juce::Rectangle<int> anchor) {
  CloseSettings();
  settings_content_ = std::move(content);
  settings_callout_ = std::make_unique<juce::CallOutBox>(*settings_content_, anchor, nullptr);
  settings_callout_->setLookAndFeel(&SharedLookAndFeel());
  settings_callout_->setVisible(true);
  juce::Component::SafePointer<MainComponent> window(this);
  juce::Component::SafePointer<juce::CallOutBox> box(settings_callout_.get());
  // A dismissal that arrives after the window closed, or after a newer pop-up replaced this one,
  // must not delete anything.
  settings_callout_->enterModalState(true, juce::ModalCallbackFunction::create([window, box](int) {
                                       if (window == nullptr || box == nullptr) return;
                                       // A newer pop-up has replaced this box, so this dismissal
                                       // leaves the newer one alone.
                                       if (window->settings_callout_.get() != box.getComponent())
                                         return;
                                       window->CloseSettings();
                                     }),
                                     false);
}

void MainComponent::ShowMidiSettings() {
  // Both callbacks hold a SafePointer, so once the window is gone they do nothing.
  auto panel = std::make_unique<MidiSettingsPanel>(*audio_, bridge_ != nullptr, patch_);
  juce::Component::SafePointer<MainComponent> window(this);
  panel->onLearn = [window](dsp::ControlId control) {
    if (window != nullptr) window->ArmMidiLearn(control);
  };
  panel->onCancelLearn = [window] {
    if (window == nullptr) return;
    // Cancelling disarms learning by clearing the armed control and reports this in the status
    // line.
    window->midi_learn_control_ = kNoControlArmed;
    window->ShowStatus(tools::kMidiLearnCancelledStatus, tools::kMidiLearnCancelledTicks);
  };
  // The call-out points at the Tools button's bounds on screen.
  ShowSettings(std::move(panel), tools_button_.getScreenBounds());
}

// Reads the system facts, then loads the audio counters with relaxed ordering; they only feed a
// display.
tools::PerformanceDetailsInput MainComponent::PerformanceDetails() const {
  tools::PerformanceDetailsInput input;
  input.operatingSystem = juce::SystemStats::getOperatingSystemName();
  input.cpuModel = juce::SystemStats::getCpuModel();
  input.logicalCores = juce::SystemStats::getNumCpus();
  input.memoryMegabytes = juce::SystemStats::getMemorySizeInMegabytes();
  input.sampleRate = audio_->sampleRate.load(std::memory_order_relaxed);
  input.stats = audio_->GetPerformanceStats();
  input.voiceWord = audio_->voiceStatus.load(std::memory_order_relaxed);
  input.visualMode = visual_performance_.mode;
  input.reducedNow = visual_performance_.reduced;
  return input;
}

void MainComponent::ShowPerformanceDetails() {
  ShowThemedMessage(juce::MessageBoxIconType::InfoIcon, tools::kPerformanceDetailsTitle,
                    tools::PerformanceDetailsText(PerformanceDetails()));
}

void MainComponent::ShowAudioSettings() {
  // In a host the audio device is the host's: the command switches following its tempo.
  host_tempo_sync_ = !host_tempo_sync_;
  // Records the toggle as an undo step, then persists it. Persist is used rather than publish
  // because the sound itself has not changed.
  RequestUndoCapture(tools::kHostTempoSyncLabel);
  PersistHostedSession();
}

}  // namespace vantorel::desktop
