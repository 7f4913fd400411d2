#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel::plugin {

inline constexpr const char* kPluginName = "Vantorel";
inline constexpr const char* kProgramName = "Current patch";
inline constexpr const char* kOutputBusName = "Output";
inline constexpr int kLatencySamples = 8;

// The plug-in as the VST3 host sees it: one stereo output, MIDI in, one program.
class Processor : public juce::AudioProcessor {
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
  double getTailLengthSeconds() const override { return 0.0; }

  void getStateInformation(juce::MemoryBlock& destination) override;
  void setStateInformation(const void* data, int sizeInBytes) override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};

}  // namespace vantorel::plugin
