/*
 * Measures how far a candidate sound is from a reference in several ways. Profile builds a
 * ReferenceProfile: features, a log-RMS envelope, its onset curve, log-spaced band spectra at
 * three frame sizes, and harmonic partial amplitudes. Each spectrum is a frames × bands grid of
 * levels in −1..0, relative to the frame's loudest value. Compare profiles the candidate at the
 * reference's sample rate, compares like with like, and aligns frames by relative time. It then
 * adds the separate distances into a weighted total.
 */
#include "analysis/perceptual_comparison.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/fft.h"
#include "analysis/stop_check.h"
#include "analysis/unit_range.h"

namespace vantorel::analysis {
namespace {

// The three weights below sum to 1, but Compare renormalises over the resolutions actually usable.
struct Resolution {
  std::size_t frame_size;
  std::size_t bands;
  double weight;  // share of this resolution in the spectral terms
};

// Short frames follow attacks, long frames resolve low partials.
constexpr std::array<Resolution, 3> kResolutions = {{
    {256, 48, 0.28},
    {1024, 64, 0.38},
    {4096, 72, 0.34},
}};
constexpr std::size_t kPartialFrame = 2048;
constexpr std::size_t kPartialCount = 24;
// Bins below this frequency are left out of every band.
constexpr double kLowestBandHz = 28.0;

// floor(x) as a count; NaN and negatives give 0.
std::size_t WholePart(double x) {
  // The test x >= 1.0 is false for NaN, so NaN gives 0; 0.9 gives 0 and 4.7 gives 4.
  return x >= 1.0 ? static_cast<std::size_t>(std::floor(x)) : 0;
}

// Frames of a quarter-frame hop over the samples; a recording shorter than one frame still gets
// one zero-padded frame.
std::size_t FrameCount(std::size_t n, std::size_t frame_size) {
  // With n = 2000 and frames of 256, the hop is 64, giving (2000 − 256) / 64 + 1 = 28 frames.
  if (frame_size >= n) return 1;
  return (n - frame_size) / (frame_size / 4) + 1;
}

std::size_t FrameStart(std::size_t n, std::size_t frame_size, std::size_t frame) {
  if (n < frame_size) return 0;
  // Starts are capped at n − frame_size so no frame runs past the end; when n < frame_size the
  // start is 0 and Transform zero-pads.
  return std::min(n - frame_size, frame_size / 4 * frame);
}

// How a frame's values become levels: decibels per decade (10 for powers, 20 for amplitudes),
// the depth in dB that maps to -1, and the floor that keeps silence finite.
struct LevelScale {
  double db_per_decade;
  double range_db;
  double floor;
};

// Windows and transforms the quarter-hop frames, lets `measure` add up each frame's values and
// stores them as levels relative to the frame's largest value.
template <typename Measure>
SpectralSignature MeasureFrames(std::span<const float> x, std::size_t frame_size, std::size_t count,
                                LevelScale scale, const Measure& measure,
                                const std::stop_token& stop) {
  SpectralSignature s{FrameCount(x.size(), frame_size), count, {}};
  s.values.assign(s.frames * count, -1.0f);
  WindowedFft fft(frame_size);
  std::vector<double> values(count);
  for (std::size_t frame = 0; frame < s.frames; ++frame) {
    ThrowIfStopped(stop);
    fft.Transform(x, FrameStart(x.size(), frame_size, frame));
    // measure adds into values, so they must start at zero for each frame.
    std::fill(values.begin(), values.end(), 0.0);
    measure(fft, values);
    // Dividing by at least the floor keeps silence finite. A silent frame gives log10(floor /
    // floor) = 0, so every band reads 0.
    const double frame_max = std::max(scale.floor, *std::max_element(values.begin(), values.end()));
    for (std::size_t i = 0; i < count; ++i) {
      // For powers, a band 30 dB below the frame's peak gives −30 / 80 = −0.375. The peak band
      // itself comes out slightly above 0 and is clamped to 0.
      const double db = scale.db_per_decade * std::log10((values[i] + scale.floor) / frame_max);
      s.values[frame * count + i] = static_cast<float>(std::clamp(db / scale.range_db, -1.0, 0.0));
    }
  }
  return s;
}

// Reference frame k of `reference_count` maps to the candidate frame at the same relative time.
std::size_t Aligned(std::size_t k, std::size_t reference_count, std::size_t candidate_count) {
  // A one-frame reference always maps to candidate frame 0. With 5 reference frames and 9
  // candidate frames, k = 2 scales to 8 · 2 / 4 = 4.
  if (reference_count <= 1) return 0;
  const std::size_t index =
      NearestIndex(static_cast<double>(candidate_count - 1) * static_cast<double>(k) /
                   static_cast<double>(reference_count - 1));
  return std::min(index, candidate_count - 1);
}

// Mean capped distance of two curves sampled at the same rate, point by aligned point.
double CurveDistance(const std::vector<float>& a, const std::vector<float>& b, double cap) {
  // If only one curve is empty the result is the maximum of 1; if both are empty it is 0.
  if (a.empty() != b.empty()) return 1.0;
  if (a.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    const double d = std::abs(static_cast<double>(a[j]) - b[Aligned(j, a.size(), b.size())]);
    // The cap stops one large mismatch from dominating: it is 2 log10 units for envelopes and 1
    // for onsets.
    sum += std::min(d, cap);
  }
  return sum / static_cast<double>(a.size());
}

float At(const SpectralSignature& s, std::size_t frame, std::size_t band) {
  return s.values[frame * s.bands + band];
}

struct SpectralTerms {
  double level = 0.0;
  double motion = 0.0;
};

// Callers must pass grids with nonzero frames and equal band counts, as Compare checks before
// calling.
SpectralTerms CompareSignatures(const SpectralSignature& a, const SpectralSignature& b) {
  const std::size_t k_frames = a.frames;
  const std::size_t m_frames = b.frames;
  const std::size_t bands = a.bands;
  SpectralTerms terms;

  double level = 0.0;
  for (std::size_t k = 0; k < k_frames; ++k) {
    const std::size_t m = Aligned(k, k_frames, m_frames);
    for (std::size_t band = 0; band < bands; ++band) {
      level += std::abs(static_cast<double>(At(a, k, band)) - At(b, m, band));
    }
  }
  // Since levels lie in −1..0, this mean absolute difference per cell lies in 0..1.
  terms.level = level / static_cast<double>(k_frames * bands);

  // Motion needs at least one frame-to-frame change on each side; otherwise it stays 0.
  if (k_frames < 2 || m_frames < 2) return terms;
  double motion = 0.0;
  for (std::size_t l = 1; l < k_frames; ++l) {
    // The aligned frame, never the first: its change is measured from the frame before.
    const std::size_t m =
        k_frames > 2 ? std::max<std::size_t>(1, Aligned(l, k_frames, m_frames)) : 1;
    for (std::size_t band = 0; band < bands; ++band) {
      const double da = static_cast<double>(At(a, l, band)) - At(a, l - 1, band);
      const double db = static_cast<double>(At(b, m, band)) - At(b, m - 1, band);
      // A rise the candidate misses is heard more than a fall.
      motion += (da > 0.0 ? 1.35 : 1.0) * std::abs(da - db);
    }
  }
  terms.motion = motion / static_cast<double>(bands * (k_frames - 1));
  return terms;
}

double ComparePartials(const SpectralSignature& a, const SpectralSignature& b) {
  // Mismatched or empty grids give 0, so partials then add nothing to the total.
  if (a.frames == 0 || b.frames == 0 || a.bands == 0 || a.bands != b.bands) return 0.0;
  double weighted = 0.0;
  double weights = 0.0;
  for (std::size_t k = 0; k < a.frames; ++k) {
    const std::size_t m = Aligned(k, a.frames, b.frames);
    for (std::size_t p = 0; p < a.bands; ++p) {
      // Lower partials weigh more: partial 1 weighs 1, and partial 4 weighs 0.5.
      const double weight = 1.0 / std::sqrt(static_cast<double>(p + 1));
      weighted += weight * std::abs(static_cast<double>(At(a, k, p)) - At(b, m, p));
      weights += weight;
    }
  }
  return weighted / weights;
}

double ComparePitch(const Features& a, const Features& b) {
  // For a reference without clear pitch, pitch is not compared at all.
  if (a.pitch_confidence < 0.2 || a.voiced_ratio < 0.25) return 0.0;
  // If the reference is pitched but either side has no usable fundamental, the result is the fixed
  // 1.
  if (a.fundamental_hz <= 20.0 || b.fundamental_hz <= 20.0) return 1.0;
  // Half a unit per semitone, at most 2, weighted by how sure the reference is of its pitch.
  return std::min(6.0 * std::abs(std::log2(a.fundamental_hz / b.fundamental_hz)), 2.0) *
         Clamp01(0.45 + 0.35 * a.pitch_confidence + 0.2 * a.pitch_stability);
}

double CompareFeatures(const Features& a, const Features& b) {
  const auto relative = [](double x, double y, double floor) {
    // The floor keeps small values from exaggerating differences: centroids of 100 and 50 Hz give
    // 50 / 120 ≈ 0.42 rather than 0.5.
    return std::abs(x - y) / std::max({std::abs(x), std::abs(y), floor});
  };
  return 0.20 * relative(a.spectral_centroid_hz, b.spectral_centroid_hz, 120.0) +
         0.15 * relative(a.spectral_rolloff_hz, b.spectral_rolloff_hz, 250.0) +
         0.16 * std::abs(a.spectral_flatness - b.spectral_flatness) +
         0.14 * std::abs(a.harmonicity - b.harmonicity) +
         0.13 * std::abs(a.inharmonicity - b.inharmonicity) +
         0.10 * std::min(std::abs(a.spectral_slope - b.spectral_slope) / 12.0, 1.5) +
         0.09 * std::abs(a.percussiveness - b.percussiveness) +
         0.08 * std::abs(a.temporal_centroid - b.temporal_centroid) +
         0.08 * std::abs(a.voiced_ratio - b.voiced_ratio) + 0.08 * relative(a.rms, b.rms, 0.025);
}

}  // namespace

std::vector<float> PerceptualComparator::Envelope(std::span<const float> x, double rate,
                                                  std::stop_token stop) {
  std::size_t hop = WholePart(0.005 * rate);
  // The hop is 5 ms and the window 20 ms; at 48000 Hz that is 240 and 960 samples. At very low
  // rates the hop is forced to 1 so the loop always advances.
  if (hop < 2) hop = 1;
  // Because the window is never shorter than the hop, every sample falls inside some window.
  const std::size_t window = std::max(hop, WholePart(0.02 * rate));
  std::vector<float> envelope;
  envelope.reserve(x.size() / hop + 1);
  for (std::size_t t = 0; t < x.size(); t += hop) {
    ThrowIfStopped(stop);
    const std::size_t end = std::min(t + window, x.size());
    double energy = 0.0;
    for (std::size_t i = t; i < end; ++i) energy += static_cast<double>(x[i]) * x[i];
    // end > t always holds here, so the division is safe. The added 1e-5 keeps the log finite, so
    // silence reads −5.
    const double level = std::sqrt(energy / static_cast<double>(end - t)) + 1e-5;
    envelope.push_back(static_cast<float>(std::log10(level)));
  }
  return envelope;
}

std::vector<float> PerceptualComparator::Onset(std::span<const float> envelope) {
  std::vector<float> onset(envelope.size(), 0.0f);
  float largest = 0.0f;
  for (std::size_t i = 1; i < envelope.size(); ++i) {
    // Only rises count; element 0 has no predecessor and stays 0.
    onset[i] = std::max(envelope[i] - envelope[i - 1], 0.0f);
    largest = std::max(largest, onset[i]);
  }
  // The largest rise becomes 1. An envelope that never rises stays all zeros, since zero divided
  // by 1e-6 is still zero.
  const float scale = std::max(1e-6f, largest);
  for (float& o : onset) o /= scale;
  return onset;
}

SpectralSignature PerceptualComparator::Spectrum(std::span<const float> x, double rate,
                                                 std::size_t frame_size, std::size_t band_count,
                                                 std::stop_token stop) {
  // Unusable input gives a grid with zero frames, which Compare skips.
  if (x.empty() || frame_size < 16 || band_count == 0 || !IsPowerOfTwo(frame_size)) {
    return {0, band_count, {}};
  }
  // Bands are log-spaced from 28 Hz to 0.49 · rate. At 44100 Hz the top is 21609 Hz, and about 778
  // Hz sits at position 0.5, band 24 of 48.
  const double top = 0.49 * rate;
  const double log_low = std::log(kLowestBandHz);
  const double log_span = std::log(top) - log_low;
  const auto band_energies = [&](const WindowedFft& fft, std::vector<double>& energy) {
    // The loop skips bin 0 (DC) and the Nyquist bin.
    for (std::size_t k = 1; k < frame_size / 2; ++k) {
      const double f = rate * static_cast<double>(k) / static_cast<double>(frame_size);
      if (f < kLowestBandHz || f > top) continue;
      // A span of 0 only happens when the single band edge is the bin itself: band 0.
      const double position = log_span > 0.0 ? (std::log(f) - log_low) / log_span : 0.0;
      const std::size_t band =
          std::min(band_count - 1, WholePart(position * static_cast<double>(band_count)));
      energy[band] += fft.Power(k);
    }
  };
  // Band energies are powers: 10 dB per decade, an 80 dB range mapped onto −1..0, and a floor of
  // 1e-16.
  return MeasureFrames(x, frame_size, band_count, {10.0, 80.0, 1e-16}, band_energies, stop);
}

SpectralSignature PerceptualComparator::Partials(std::span<const float> x, double rate,
                                                 double fundamental_hz, std::size_t frame_size,
                                                 std::size_t partial_count, std::stop_token stop) {
  if (x.empty() || !(fundamental_hz > 20.0) || frame_size < 64 || partial_count == 0 ||
      !IsPowerOfTwo(frame_size)) {
    return {0, partial_count, {}};
  }
  const std::size_t last_bin = frame_size / 2 - 1;
  const auto partial_amplitudes = [&](const WindowedFft& fft, std::vector<double>& amplitude) {
    for (std::size_t p = 0; p < partial_count; ++p) {
      const double frequency = static_cast<double>(p + 1) * fundamental_hz;
      // Partials at or above 0.49 · rate end the loop. Their amplitude stays 0, so they read near
      // the −1 floor.
      if (frequency >= 0.49 * rate) break;
      const std::size_t centre = NearestIndex(frequency / (rate / static_cast<double>(frame_size)));
      const std::size_t half_width =
          std::max<std::size_t>(2, NearestIndex(0.012 * static_cast<double>(centre)));
      // The low edge never drops below bin 1, which excludes DC and avoids unsigned wrap-around.
      const std::size_t low = half_width >= centre ? 1 : centre - half_width;
      for (std::size_t k = low; k <= std::min(centre + half_width, last_bin); ++k) {
        // Taking the peak magnitude across the search span tolerates a slightly mistuned partial.
        amplitude[p] = std::max(amplitude[p], fft.Magnitude(k));
      }
    }
  };
  // Amplitudes, not powers, so 20 dB per decade, with a 72 dB range.
  return MeasureFrames(x, frame_size, partial_count, {20.0, 72.0, 1e-12}, partial_amplitudes, stop);
}

ReferenceProfile PerceptualComparator::Profile(std::span<const float> samples, double sample_rate,
                                               std::stop_token stop) const {
  ThrowIfStopped(stop);
  ReferenceProfile profile;
  profile.sample_rate = sample_rate;
  // Features are computed first because Partials needs their fundamental.
  profile.features = Analyzer{}.Analyze(samples, sample_rate, stop);
  profile.envelope = Envelope(samples, sample_rate, stop);
  profile.onset = Onset(profile.envelope);
  profile.spectra.reserve(kResolutions.size());
  for (const Resolution& r : kResolutions) {
    profile.spectra.push_back(Spectrum(samples, sample_rate, r.frame_size, r.bands, stop));
  }
  profile.partials = Partials(samples, sample_rate, profile.features.fundamental_hz, kPartialFrame,
                              kPartialCount, stop);
  return profile;
}

PerceptualDistance PerceptualComparator::Compare(const ReferenceProfile& a,
                                                 std::span<const float> candidate,
                                                 std::stop_token stop) const {
  ThrowIfStopped(stop);
  // Profiling the candidate at the reference's rate gives both the same frame and band layouts.
  // The candidate is profiled again on every call.
  const ReferenceProfile b = Profile(candidate, a.sample_rate, stop);
  PerceptualDistance d;

  double weights = 0.0;
  double level = 0.0;
  double motion = 0.0;
  const std::size_t shared = std::min({a.spectra.size(), b.spectra.size(), kResolutions.size()});
  for (std::size_t j = 0; j < shared; ++j) {
    const SpectralSignature& sa = a.spectra[j];
    const SpectralSignature& sb = b.spectra[j];
    // Resolutions unusable on either side are dropped and the rest renormalised. If none is
    // usable, spectral is the maximum 1 and motion is 0.
    if (sa.frames == 0 || sb.frames == 0 || sa.bands == 0 || sa.bands != sb.bands) continue;
    const SpectralTerms terms = CompareSignatures(sa, sb);
    weights += kResolutions[j].weight;
    level += kResolutions[j].weight * terms.level;
    motion += kResolutions[j].weight * terms.motion;
  }
  d.spectral = weights > 0.0 ? level / weights : 1.0;
  d.spectral_motion = weights > 0.0 ? motion / weights : 0.0;

  d.partials = ComparePartials(a.partials, b.partials);
  d.envelope = CurveDistance(a.envelope, b.envelope, 2.0);
  d.onset = CurveDistance(a.onset, b.onset, 1.0);
  d.pitch = ComparePitch(a.features, b.features);
  d.features = CompareFeatures(a.features, b.features);
  // Pitch enters unweighted because ComparePitch already spans 0..2.
  d.total = 2.35 * d.spectral + 0.82 * d.spectral_motion + 1.1 * d.partials + 0.76 * d.envelope +
            0.52 * d.onset + 0.54 * d.features + d.pitch;
  return d;
}

}  // namespace vantorel::analysis
