#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "desktop/session/hosted_bridge.h"
#include "desktop/host/vantorel_audio.h"
#include "plugin/host_parameters.h"
#include "plugin/mailbox.h"
#include "plugin/session.h"

namespace vantorel::plugin {

inline constexpr const char* kPluginName = "Vantorel";
inline constexpr const char* kProgramName = "Current patch";
inline constexpr const char* kOutputBusName = "Output";
inline constexpr int kLatencySamples = 8;

// How long the instrument may keep sounding after its last note: the longest release plus the
// delay's audible repeats or twice the reverb decay, whichever is longer.
double EstimateTailSeconds(const dsp::Patch& patch, float tempo);

// The plug-in as the VST3 host sees it. It keeps the one authoritative session on the message
// thread, hands the sounding configuration to the audio thread through a mailbox, overlays the
// host parameters on it, and lets the editor replace the session through the hosted bridge.
class Processor : public juce::AudioProcessor, public desktop::HostedBridge {
 public:
  Processor();
  ~Processor() override;

  const juce::String getName() const override { return kPluginName; }
  bool acceptsMidi() const override { return true; }
  bool producesMidi() const override { return false; }
  bool isMidiEffect() const override { return false; }
  bool hasEditor() const override { return true; }
  juce::AudioProcessorEditor* createEditor() override;

  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return kProgramName; }
  void changeProgramName(int, const juce::String&) override {}

  bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

  void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
  void releaseResources() override;
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
  using juce::AudioProcessor::processBlock;
  double getTailLengthSeconds() const override;

  void getStateInformation(juce::MemoryBlock& destination) override;
  void setStateInformation(const void* data, int sizeInBytes) override;

  // Hosted bridge, message thread only.
  desktop::HostedSnapshot GetHostedSnapshot() const override;
  std::uint64_t HostedRevision() const override;
  desktop::CommitResult CommitHostedSession(const Session& session, const Session& previous,
                                            std::uint64_t count) override;
  void BeginUiGesture() override;
  void EndUiGesture() override;

  desktop::VantorelAudio& Audio() { return audio; }
  juce::MidiKeyboardState& KeyboardState() { return keyboardState; }
  std::uint64_t SessionCount() const;
  HostParameter& Parameter(int index) { return *parameters[static_cast<std::size_t>(index)]; }

 private:
  // Opens the sequence unless a replacement on this thread already holds it open; returns
  // whether this call opened it.
  bool OpenSequence();
  void CloseSequence(bool opened);
  void SetParametersSilently(const Configuration& configuration);
  void ApplyPending(bool force);

  mutable std::recursive_mutex lock;
  Session session;
  std::uint64_t sessionCount = 1;
  std::atomic<std::uint64_t> revision{1};
  std::atomic<std::uint64_t> sequence{0};
  std::atomic<double> tailSeconds{0.0};
  float tailTempo = 0.0f;
  std::array<HostParameter*, kHostParameterCount> parameters{};
  std::array<float, kHostParameterCount> appliedValues{};
  Mailbox<Configuration> configurations;
  Configuration applied;
  bool pendingPickup = true;
  bool uiGesture = false;
  std::array<bool, kHostParameterCount> gestureOpen{};
  juce::MidiKeyboardState keyboardState;
  desktop::VantorelAudio audio;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};

}  // namespace vantorel::plugin
