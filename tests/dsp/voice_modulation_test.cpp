#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/engine_render.h"
#include "dsp/voice.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kRate;
constexpr ControlId kResonance = static_cast<ControlId>(10);
constexpr int kSamples = 4800;

// The offsets, in the normalised range, that one typed route from `source` puts on the
// resonance of a held note, sample by sample.
std::vector<float> RouteOffsets(EngineSignalSource source, EngineRouteAdapter adapter) {
  Patch p = testing::DefaultPatch(Architecture::Subtractive);
  p.filter.resonance = ControlFromNormalized(kResonance, 0.5f);
  EngineRoute& route = p.route.engine[0];
  route.enabled = true;
  route.source = source;
  route.target = EngineRouteTarget::Control;
  route.control = kResonance;
  route.adapter = adapter;
  route.amount = 0.4f;
  route.bias = 0.0f;
  route.slew = 0.0f;
  ResolveReleaseStages(p);

  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 2);
  voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  const float stored = ControlToNormalized(kResonance, p.filter.resonance);
  std::vector<float> offsets;
  for (int i = 0; i < kSamples; ++i) {
    voice->ProcessArchitecture<Architecture::Subtractive>(p, controllers, rhythm, engine_values);
    offsets.push_back(ControlToNormalized(kResonance, voice->working.filter.resonance) - stored);
  }
  return offsets;
}

// Samples at which the offset takes a new value.
std::vector<std::size_t> Changes(const std::vector<float>& offsets) {
  std::vector<std::size_t> changes;
  for (std::size_t i = 1; i < offsets.size(); ++i)
    if (offsets[i] != offsets[i - 1]) changes.push_back(i);
  return changes;
}

float LargestStep(const std::vector<float>& offsets) {
  float largest = 0.0f;
  for (std::size_t i = 1; i < offsets.size(); ++i)
    largest = std::max(largest, std::abs(offsets[i] - offsets[i - 1]));
  return largest;
}

TEST(TypedRouteAdapters, EachShapesTheSourceAudioItsOwnWay) {
  struct Case {
    const char* name;
    EngineRouteAdapter adapter;
    bool swings_below;     // the audio's negative half moves the control down
    float largest_step;    // the largest move from one update to the next stays below this
    std::size_t held_for;  // samples between updates (2x: 16 sub-samples are 8 samples)
  };
  const Case cases[] = {
      {"direct", EngineRouteAdapter::Direct, true, 1.0f, 8},
      {"rectify", EngineRouteAdapter::Rectify, false, 1.0f, 8},
      {"envelope follower", EngineRouteAdapter::EnvelopeFollower, false, 0.02f, 8},
      // Sample and hold takes a new value on every 8th update only.
      {"sample and hold", EngineRouteAdapter::SampleHold, true, 1.0f, 64},
  };
  const std::vector<float> direct =
      RouteOffsets(EngineSignalSource::SubtractiveAudio, EngineRouteAdapter::Direct);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> offsets =
        RouteOffsets(EngineSignalSource::SubtractiveAudio, c.adapter);
    const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.end());
    EXPECT_GT(*highest, 0.02f) << "the audio moves the control";
    if (c.swings_below) {
      EXPECT_LT(*lowest, -0.02f);
    } else {
      EXPECT_GE(*lowest, -1e-6f);
    }
    EXPECT_LT(LargestStep(offsets), c.largest_step);
    const std::vector<std::size_t> changes = Changes(offsets);
    ASSERT_GT(changes.size(), 10u);
    for (std::size_t k = 1; k < changes.size(); ++k)
      ASSERT_EQ((changes[k] - changes[0]) % c.held_for, 0u) << "change at " << changes[k];
    if (c.adapter == EngineRouteAdapter::SampleHold) {
      // Each held value is the audio as it stood at its update.
      for (const std::size_t at : changes) EXPECT_EQ(offsets[at], direct[at]) << at;
    }
    if (c.adapter == EngineRouteAdapter::Rectify) {
      for (std::size_t i = 0; i < offsets.size(); ++i)
        ASSERT_NEAR(offsets[i], std::abs(direct[i]), 1e-5f) << i;
    }
  }
  // A rectified or held signal is not the follower's: the adapters are told apart.
  EXPECT_GT(
      LargestStep(RouteOffsets(EngineSignalSource::SubtractiveAudio, EngineRouteAdapter::Rectify)),
      5.0f * LargestStep(RouteOffsets(EngineSignalSource::SubtractiveAudio,
                                      EngineRouteAdapter::EnvelopeFollower)));
}

TEST(TypedRouteAdapters, AutoFollowsAudioAndPassesNoteSignalsStraight) {
  struct Case {
    const char* name;
    EngineSignalSource source;
    EngineRouteAdapter same_as;
  };
  const Case cases[] = {
      {"subtractive audio", EngineSignalSource::SubtractiveAudio,
       EngineRouteAdapter::EnvelopeFollower},
      {"velocity", EngineSignalSource::Velocity, EngineRouteAdapter::Direct},
      {"amp envelope", EngineSignalSource::AmpEnvelope, EngineRouteAdapter::Direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteOffsets(c.source, EngineRouteAdapter::Auto), RouteOffsets(c.source, c.same_as));
  }
  // Velocity 0.9 at amount 0.4 moves the control by 0.36 from the first update on.
  const std::vector<float> velocity =
      RouteOffsets(EngineSignalSource::Velocity, EngineRouteAdapter::Direct);
  EXPECT_NEAR(velocity.back(), 0.36f, 1e-5f);
}

}  // namespace
}  // namespace vantorel::dsp
