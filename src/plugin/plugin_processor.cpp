#include "plugin/plugin_processor.h"

#include "plugin/plugin_editor.h"

namespace vantorel::plugin {

Processor::Processor()
    : juce::AudioProcessor(BusesProperties().withOutput(kOutputBusName,
                                                        juce::AudioChannelSet::stereo(), true)) {
  setLatencySamples(kLatencySamples);
}

Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor() { return new Editor(*this); }

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const {
  // A host may propose an input bus; an instrument takes none.
  if (layouts.getMainInputChannels() > 0) return false;
  const auto output = layouts.getMainOutputChannelSet();
  return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void Processor::prepareToPlay(double, int) {}

void Processor::releaseResources() {}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
  juce::ScopedNoDenormals noDenormals;
  buffer.clear();
  midi.clear();
}

void Processor::getStateInformation(juce::MemoryBlock& destination) { destination.reset(); }

void Processor::setStateInformation(const void*, int) {}

}  // namespace vantorel::plugin

// The framework's entry point: one processor per plug-in instance, owned by the framework.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
  return new vantorel::plugin::Processor();
}
