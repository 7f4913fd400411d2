#pragma once

// Rendering and measuring helpers shared by the engine's and the voice's tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::dsp::testing {

inline constexpr double kRate = 48000.0;
inline constexpr std::size_t kBlock = 256;

struct StereoBuffer {
  std::vector<float> left;
  std::vector<float> right;
};

// A new patch of the given architecture as an editor would leave it.
inline Patch DefaultPatch(Architecture architecture) {
  Patch p;
  p.architecture = architecture;
  SanitizePatch(p);
  return p;
}

// The engine lives on the heap, prepared as the plug-in prepares it (2x oversampling).
inline std::unique_ptr<InstrumentEngine> MakeEngine(const Patch& p,
                                                    Quality quality = Quality::Oversampling2x) {
  auto engine = std::make_unique<InstrumentEngine>();
  engine->Prepare(kRate, kBlock, quality);
  engine->SetPatch(p);
  return engine;
}

// Renders `frames` samples in blocks into fresh buffers.
inline StereoBuffer Render(InstrumentEngine& engine, std::size_t frames) {
  StereoBuffer out{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
  for (std::size_t start = 0; start < frames; start += kBlock) {
    const std::size_t n = std::min(kBlock, frames - start);
    engine.Process({{out.left.data() + start, n}, {out.right.data() + start, n}});
  }
  return out;
}

inline std::size_t Seconds(double seconds) {
  return static_cast<std::size_t>(seconds * kRate);
}

inline double Rms(const std::vector<float>& x, std::size_t from = 0) {
  double sum = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
  return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

inline float PeakOf(const std::vector<float>& x) {
  float peak = 0.0f;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  return peak;
}

inline bool AllFinite(const std::vector<float>& x) {
  return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Fundamental frequency of a steady periodic signal: the shortest lag whose normalised
// autocorrelation reaches 90 % of the best one (so an octave below never wins), refined by a
// parabola through its neighbours.
inline double Fundamental(const std::vector<float>& x, double rate, double lowest_hz = 40.0,
                          double highest_hz = 2000.0) {
  const std::size_t min_lag = static_cast<std::size_t>(rate / highest_hz);
  const std::size_t max_lag = static_cast<std::size_t>(rate / lowest_hz);
  if (x.size() < 2 * max_lag + 2) return 0.0;
  const std::size_t window = x.size() - max_lag - 1;
  std::vector<double> r(max_lag + 2, 0.0);
  for (std::size_t lag = min_lag; lag <= max_lag + 1; ++lag) {
    double dot = 0.0;
    double e0 = 0.0;
    double e1 = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
      dot += static_cast<double>(x[i]) * x[i + lag];
      e0 += static_cast<double>(x[i]) * x[i];
      e1 += static_cast<double>(x[i + lag]) * x[i + lag];
    }
    r[lag] = e0 > 0.0 && e1 > 0.0 ? dot / std::sqrt(e0 * e1) : 0.0;
  }
  const double best = *std::max_element(r.begin() + static_cast<std::ptrdiff_t>(min_lag),
                                        r.begin() + static_cast<std::ptrdiff_t>(max_lag + 1));
  std::size_t lag = min_lag + 1;
  for (; lag < max_lag; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) break;
  }
  const double a = r[lag - 1];
  const double b = r[lag];
  const double c = r[lag + 1];
  const double denominator = a - 2.0 * b + c;
  const double shift = std::fabs(denominator) > 1e-12 ? 0.5 * (a - c) / denominator : 0.0;
  return rate / (static_cast<double>(lag) + shift);
}

}  // namespace vantorel::dsp::testing
