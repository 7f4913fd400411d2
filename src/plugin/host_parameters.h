#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "plugin/session.h"

namespace vantorel::plugin {

// Host indices 0..175 are controls 0..175, 176..200 the host-only extras and 201..250 the
// controls 176..225, so the extras sit between two stable runs of control ids.
inline constexpr int kHostParameterCount = 251;
inline constexpr int kFirstExtraIndex = 176;
inline constexpr int kExtraCount = 25;
inline constexpr const char* kRetiredParameterName = "Retired parameter";

struct ParameterInfo {
  std::string id;
  std::string name;
  std::string unit;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  bool discrete = false;
  std::int32_t version = 1;
  bool automatable = true;
};

struct RetiredParameter {
  std::uint16_t control;
  const char* unit;
  float minimum;
  float maximum;
  float defaultValue;
  bool discrete;
  std::int32_t version;
};

extern const RetiredParameter kRetiredParameters[36];

ParameterInfo GetParameterInfo(int index);
std::optional<RetiredParameter> GetRetiredParameter(int control);

float ParameterToActual(int index, float normalized);
float ParameterFromActual(int index, float actual);
float ParameterValue(const Configuration& configuration, int index);
void SetParameterValue(Configuration& configuration, int index, float normalized);

// One automatable host value. The normalised value lives in an atomic that any thread may set;
// the processor picks values up by polling on the audio thread, so setting one only bumps the
// shared revision counter when the snapped value actually changes.
class HostParameter : public juce::RangedAudioParameter {
 public:
  HostParameter(int index, std::atomic<std::uint64_t>& revision);
  ~HostParameter() override;

  float getValue() const override;
  void setValue(float newValue) override;
  float getDefaultValue() const override;
  int getNumSteps() const override;
  bool isDiscrete() const override;
  bool isBoolean() const override;
  juce::String getText(float normalisedValue, int maximumStringLength) const override;
  float getValueForText(const juce::String& text) const override;
  const juce::NormalisableRange<float>& getNormalisableRange() const override;

  std::uint64_t Index() const { return index; }
  const ParameterInfo& Info() const { return info; }
  // The stored value without the host's attention: used where the processor mirrors a session.
  float LoadRelaxed() const { return value.load(std::memory_order_relaxed); }

 private:
  HostParameter(int index, std::atomic<std::uint64_t>& revision, ParameterInfo described);

  std::uint64_t index;
  ParameterInfo info;
  std::atomic<std::uint64_t>& revision;
  std::atomic<float> value;
  juce::NormalisableRange<float> range;
};

}  // namespace vantorel::plugin
