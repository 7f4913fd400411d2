#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/engine_render.h"
#include "dsp/voice.h"

namespace vantorel::dsp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kSamples = 9600;

// A patch of one architecture whose filter is linear (no drive), with typed route 0 as given
// and typed route 1 a route that changes nothing, so the routed path runs even when route 0 is
// off.
Patch RoutedPatch(Architecture architecture, EngineSignalSource source, EngineRouteTarget target,
                  float amount, bool with_route) {
  Patch p = testing::DefaultPatch(architecture);
  p.filter.drive = 0.0f;
  EngineRoute& neutral = p.route.engine[1];
  neutral.enabled = true;
  neutral.source = EngineSignalSource::Velocity;
  neutral.target = EngineRouteTarget::Control;
  neutral.control = static_cast<ControlId>(10);
  neutral.amount = 0.0f;
  neutral.bias = 0.0f;
  EngineRoute& route = p.route.engine[0];
  route.enabled = with_route;
  route.source = source;
  route.target = target;
  route.amount = amount;
  ResolveReleaseStages(p);
  return p;
}

double RenderedRms(const Patch& p) {
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 2);
  voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  std::vector<float> left;
  for (int i = 0; i < kSamples; ++i) {
    StereoFrame frame{};
    switch (p.architecture) {
      case Architecture::Subtractive:
        frame = voice->ProcessArchitecture<Architecture::Subtractive>(p, controllers, rhythm,
                                                                      engine_values);
        break;
      case Architecture::Fm:
        frame = voice->ProcessArchitecture<Architecture::Fm>(p, controllers, rhythm, engine_values);
        break;
      case Architecture::Additive:
        frame = voice->ProcessArchitecture<Architecture::Additive>(p, controllers, rhythm,
                                                                   engine_values);
        break;
      default:
        frame =
            voice->ProcessArchitecture<Architecture::Hybrid>(p, controllers, rhythm, engine_values);
        break;
    }
    left.push_back(frame.left);
  }
  return testing::Rms(left, static_cast<std::size_t>(kSamples / 4));
}

TEST(RoutedSignalPath, FilterBusAndMasterAudioRoutesSetTheLevelOfTheirSource) {
  struct Case {
    const char* name;
    Architecture architecture;
    EngineSignalSource source;
    EngineRouteTarget target;
    float amount;
    double level;  // against the same sound without the route
  };
  const Case cases[] = {
      // The subtractive source reaches the main filter only through its route, at its amount.
      {"subtractive into the bus at half", Architecture::Subtractive,
       EngineSignalSource::SubtractiveAudio, EngineRouteTarget::FilterBus, 0.5f, 0.5},
      {"subtractive into the bus at full", Architecture::Subtractive,
       EngineSignalSource::SubtractiveAudio, EngineRouteTarget::FilterBus, 1.0f, 1.0},
      // A source sent straight to the output is heard twice: direct and routed.
      {"FM to the output", Architecture::Fm, EngineSignalSource::FmAudio,
       EngineRouteTarget::MasterAudio, 1.0f, 2.0},
      {"FM to the output inverted", Architecture::Fm, EngineSignalSource::FmAudio,
       EngineRouteTarget::MasterAudio, -1.0f, 0.0},
      {"additive to the output at half", Architecture::Additive, EngineSignalSource::AdditiveAudio,
       EngineRouteTarget::MasterAudio, 0.5f, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double without =
        RenderedRms(RoutedPatch(c.architecture, c.source, c.target, c.amount, false));
    const double with =
        RenderedRms(RoutedPatch(c.architecture, c.source, c.target, c.amount, true));
    ASSERT_GT(without, 1e-3);
    EXPECT_NEAR(with / without, c.level, 0.02);
  }
}

TEST(RoutedSignalPath, AnAudioSourceInTheBusLeavesTheDirectSum) {
  // With a closed filter the bus is nearly silent: an FM source routed into it is heard only
  // through it, while the same source without the route is heard direct at full level.
  Patch routed = RoutedPatch(Architecture::Fm, EngineSignalSource::FmAudio,
                             EngineRouteTarget::FilterBus, 1.0f, true);
  routed.filter.cutoff = 20.0f;
  routed.filter.env = 0.0f;
  routed.filter.keytrack = 0.0f;
  Patch direct = routed;
  direct.route.engine[0].enabled = false;
  EXPECT_LT(RenderedRms(routed), 0.1 * RenderedRms(direct));
}

}  // namespace
}  // namespace vantorel::dsp
