#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "dsp/patch.h"

// A read-only diagram of the FM source's signal path: four operator boxes, a curved arrow for
// every active modulation path, each operator's feedback and the output from operator 1. It
// publishes the same routing as its accessibility description. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kFmRoutingMapId = "fm-routing-map";
inline constexpr const char* kFmRoutingMapTitle = "FM operator routing";
inline constexpr const char* kFmRoutingMapHeading = "FM SIGNAL PATH";
inline constexpr const char* kFmRoutingCarrierSentence = "Operator 1 is the output carrier.";

// The matrix (row = destination, column = source) and the four feedback amounts of a patch.
struct FmRouting {
  std::array<std::array<float, 4>, 4> matrix{};
  std::array<float, 4> feedback{};
};

FmRouting ReadFmRouting(const dsp::Patch& patch);
juce::String DescribeFmRouting(const FmRouting& routing);

class FmRoutingMap : public juce::Component {
 public:
  FmRoutingMap();
  ~FmRoutingMap() override;

  void SetPatch(const dsp::Patch& patch);
  void paint(juce::Graphics& g) override;

  FmRouting routing;
};

}  // namespace vantorel::desktop
