// Loads the built VST3 bundle through the framework's own VST3 hosting, as a DAW would, and
// checks what a host sees of the instrument.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace {

class Vst3HostingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { juce::MessageManager::getInstance(); }

  std::unique_ptr<juce::AudioPluginInstance> LoadInstrument(juce::PluginDescription& found) {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, VANTOREL_VST3_BUNDLE);
    if (descriptions.size() != 1) {
      ADD_FAILURE() << "expected one plug-in class in " << VANTOREL_VST3_BUNDLE << ", found "
                    << descriptions.size();
      return nullptr;
    }
    found = *descriptions[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription(found, 48000.0, 256, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return instance;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F(Vst3HostingTest, BundleDescribesTheInstrument) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);

  EXPECT_EQ(description.name, "Vantorel");
  EXPECT_EQ(description.manufacturerName, "Vantorel");
  EXPECT_EQ(description.version, "1.0.6");
  EXPECT_EQ(description.category, "Instrument|Synth");
  EXPECT_TRUE(description.isInstrument);
  EXPECT_EQ(description.numInputChannels, 0);
  EXPECT_EQ(description.numOutputChannels, 2);

  EXPECT_EQ(instance->getName(), "Vantorel");
  EXPECT_TRUE(instance->acceptsMidi());
  EXPECT_FALSE(instance->producesMidi());
  EXPECT_EQ(instance->getTotalNumInputChannels(), 0);
  EXPECT_EQ(instance->getTotalNumOutputChannels(), 2);
  ASSERT_EQ(instance->getBusCount(false), 1);
  EXPECT_EQ(instance->getBus(false, 0)->getName(), "Output");
}

// The framework's VST3 client publishes a program list only for more than one program, so the
// single program is checked on the processor itself.
TEST_F(Vst3HostingTest, ProcessorOffersOneProgram) {
  std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->getNumPrograms(), 1);
  EXPECT_EQ(processor->getCurrentProgram(), 0);
  EXPECT_EQ(processor->getProgramName(0), "Current patch");
  EXPECT_EQ(processor->getProgramName(7), "Current patch");
  EXPECT_EQ(processor->getLatencySamples(), 8);
}

TEST_F(Vst3HostingTest, RendersFiniteBlocksFromMidiAndKeepsItsState) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);

  constexpr int kBlock = 256;
  instance->setPlayConfigDetails(0, 2, 48000.0, kBlock);
  instance->prepareToPlay(48000.0, kBlock);

  juce::AudioBuffer<float> buffer(2, kBlock);
  for (int block = 0; block < 40; ++block) {
    juce::MidiBuffer midi;
    if (block == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 17);
    if (block == 20) midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3);
    buffer.clear();
    instance->processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
      for (int i = 0; i < kBlock; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i))) << "block " << block;
  }

  // The host keeps the state in its own container; restoring it undoes a host-side change.
  juce::MemoryBlock state;
  instance->getStateInformation(state);
  ASSERT_GT(state.getSize(), 0u);
  auto* gain = instance->getParameters()[0];
  const float saved = gain->getValue();
  gain->setValueNotifyingHost(saved > 0.5f ? 0.1f : 0.9f);
  EXPECT_NE(gain->getValue(), saved);
  instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
  EXPECT_NEAR(gain->getValue(), saved, 1e-6f);

  instance->releaseResources();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
