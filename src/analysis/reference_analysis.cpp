/*
 * Turns one mono recording into a Features record in stages that all write into the same record. A
 * pass over the samples gives level, crossings and the energy centroid, and a second search gives
 * the attack time. Normalised autocorrelation over up to three frames gives the pitch. An averaged
 * magnitude spectrum with frame-to-frame flux then feeds a harmonic-sum search that may replace or
 * blend that pitch, and after it the shape measures, which read the fundamental, so
 * RefineFundamental has to run before MeasureSpectralShape. Stages the input is too short for are
 * skipped, which leaves their fields at 0.
 */
#include "analysis/reference_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/fft.h"
#include "analysis/stop_check.h"
#include "analysis/unit_range.h"

namespace vantorel::analysis {
namespace {

constexpr std::size_t kStopInterval = 4096;
constexpr std::size_t kMinPitchSamples = 512;
constexpr std::size_t kMaxPitchFrame = 4096;
constexpr std::size_t kMinSpectrumFrame = 256;
constexpr std::size_t kMaxSpectrumFrame = 8192;

struct PitchEstimate {
  double frequency = 0.0;
  double confidence = 0.0;
};

// Normalised autocorrelation of one frame; unvoiced frames report frequency 0.
PitchEstimate FramePitch(std::span<const float> frame, double rate, std::size_t min_lag,
                         std::size_t max_lag, std::vector<double>& energy,
                         std::vector<double>& correlation, const std::stop_token& stop) {
  // energy holds prefix sums of squares, with energy[m] the energy of the first m samples, so it
  // needs n + 1 entries.
  const std::size_t n = frame.size();
  energy[0] = 0.0;
  for (std::size_t m = 0; m < n; ++m) {
    const double y = frame[m];
    energy[m + 1] = energy[m] + y * y;
  }

  double best_r = -1.0;
  std::size_t best_lag = 0;
  for (std::size_t lag = min_lag; lag <= max_lag; ++lag) {
    ThrowIfStopped(stop);
    double sum = 0.0;
    for (std::size_t k = 0; k + lag < n; ++k) {
      sum += static_cast<double>(frame[k]) * static_cast<double>(frame[k + lag]);
    }
    // Energy of the first n - lag samples times that of the last n - lag, so the square root
    // bounds r to -1..1; lag never exceeds frame_size / 2, which keeps both spans non-empty.
    const double norm = std::sqrt((energy[n - lag] - energy[0]) * (energy[n] - energy[lag]));
    const double r = sum / (norm + 1e-12);
    // Kept per lag so the second pass can compare neighbours; correlation has max_lag + 2 entries
    // for that.
    correlation[lag] = r;
    if (r > best_r) {
      best_r = r;
      best_lag = lag;
    }
  }

  // A weak best match counts as unvoiced, and its confidence is kept non-negative.
  if (best_lag == 0 || best_r < 0.08) return {0.0, std::max(best_r, 0.0)};

  // The first clear local maximum near the best one avoids picking an octave below.
  const double threshold = std::max(0.88 * best_r, 0.28);
  std::size_t chosen = best_lag;
  // Scanning from the shortest lag lets the highest qualifying frequency win: with best_r 0.9 the
  // threshold is 0.792, so a peak of 0.8 at lag 100 beats the best one at lag 200.
  for (std::size_t lag = min_lag + 1; lag + 1 <= max_lag; ++lag) {
    const double r = correlation[lag];
    if (r >= threshold && r >= correlation[lag - 1] && r > correlation[lag + 1]) {
      chosen = lag;
      break;
    }
  }

  // Parabolic interpolation through the three correlations: 0.6, 0.8 and 0.7 give denominator -0.3
  // and offset 0.5 * -0.1 / -0.3 = 0.167 lags.
  double offset = 0.0;
  if (chosen > min_lag && chosen < max_lag) {
    const double before = correlation[chosen - 1];
    const double at = correlation[chosen];
    const double after = correlation[chosen + 1];
    const double denominator = before - 2.0 * at + after;
    if (std::abs(denominator) > 1e-12) offset = 0.5 * (before - after) / denominator;
  }
  return {rate / (static_cast<double>(chosen) + offset), Clamp01(correlation[chosen])};
}

void MeasurePitch(std::span<const float> x, double rate, Features& f, const std::stop_token& stop) {
  const std::size_t n = x.size();
  const std::size_t frame_size = std::min(PowerOfTwoAbove(n / 2), kMaxPitchFrame);
  std::vector<std::size_t> starts;
  // Three frames at 1/8, 1/2 and 7/8 of the slack: n = 10000 with frames of 4096 gives slack 5904
  // and starts 738, 2952 and 5166.
  if (frame_size < n) {
    const std::size_t slack = n - frame_size;
    starts = {slack / 8, slack / 2, slack - slack / 8};
  } else {
    starts = {0};
  }

  // Lags cover 40 Hz to 2200 Hz: at 48000 Hz min_lag is 21 and max_lag is at most 1200.
  const auto min_lag =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::floor(rate / 2200.0)));
  const auto max_lag =
      std::min<std::size_t>(frame_size / 2, static_cast<std::size_t>(std::floor(rate / 40.0)));

  std::vector<PitchEstimate> frames(starts.size());
  // Without room for a search the estimates stay at frequency 0 and confidence 0.
  if (min_lag + 2 < max_lag) {
    std::vector<double> energy(frame_size + 1);
    std::vector<double> correlation(max_lag + 2);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      frames[i] = FramePitch(x.subspan(starts[i], frame_size), rate, min_lag, max_lag, energy,
                             correlation, stop);
    }
  }

  double confidence_sum = 0.0;
  std::vector<double> voiced;
  for (const PitchEstimate& frame : frames) {
    confidence_sum += frame.confidence;
    if (frame.frequency > 20.0 && frame.confidence >= 0.25) voiced.push_back(frame.frequency);
  }
  // Unvoiced frames still count, so their low confidence pulls the mean down.
  f.pitch_confidence = confidence_sum / static_cast<double>(frames.size());
  if (voiced.empty()) return;

  std::sort(voiced.begin(), voiced.end());
  // The median, the upper one for an even count, so one octave error cannot move it.
  f.fundamental_hz = voiced[voiced.size() / 2];
  double squared_cents = 0.0;
  for (double frequency : voiced) {
    const double cents = 1200.0 * std::log2(frequency / f.fundamental_hz);
    squared_cents += cents * cents;
  }
  // The deviation in cents sets the stability: a root-mean-square spread of 45 cents gives
  // exp(-1), about 0.37.
  f.pitch_stability = std::min(
      1.0, std::exp(-std::sqrt(squared_cents / static_cast<double>(voiced.size())) / 45.0));
  f.voiced_ratio = static_cast<double>(voiced.size()) / static_cast<double>(frames.size());
}

// Mean magnitude spectrum over half-overlapping frames, with the flux between them.
struct AverageSpectrum {
  std::size_t frame_size = 0;
  std::vector<double> magnitude;  // bins 0..frame_size / 2
};

AverageSpectrum MeasureSpectrum(std::span<const float> x, std::size_t frame_size, Features& f,
                                const std::stop_token& stop) {
  const std::size_t half = frame_size / 2;
  AverageSpectrum spectrum{frame_size, std::vector<double>(half + 1, 0.0)};
  WindowedFft fft(frame_size);
  std::vector<double> previous(half + 1, 0.0);
  std::vector<double> current(half + 1, 0.0);

  std::size_t frames = 0;
  double flux_sum = 0.0;
  double flux_max = 0.0;
  // Frames hop by half their size, so every sample after the first half frame lies in two of them.
  for (std::size_t start = 0; start + frame_size <= x.size(); start += half) {
    ThrowIfStopped(stop);
    fft.Transform(x, start);
    for (std::size_t k = 0; k <= half; ++k) {
      current[k] = fft.Magnitude(k);
      spectrum.magnitude[k] += current[k];
    }
    if (frames > 0) {
      double rise = 0.0;
      double total = 0.0;
      // Bin 0 is left out; only rises count, scaled by the current frame's energy.
      for (std::size_t k = 1; k <= half; ++k) {
        const double d = std::max(current[k] - previous[k], 0.0);
        rise += d * d;
        total += current[k] * current[k];
      }
      const double flux = std::sqrt(rise / (1e-12 + total));
      flux_sum += flux;
      flux_max = std::max(flux_max, flux);
    }
    // After the swap the frame just measured is the previous one; the next pass overwrites every
    // bin of current.
    std::swap(previous, current);
    ++frames;
  }

  for (double& a : spectrum.magnitude) a /= static_cast<double>(frames);
  f.spectral_flux = frames > 1 ? flux_sum / static_cast<double>(frames - 1) : 0.0;
  // A largest flux of about 0.286 or more already gives full strength.
  f.transient_strength = Clamp01(3.5 * flux_max);
  return spectrum;
}

// Harmonic-sum search over quarter-semitone candidates; it catches fundamentals that the
// autocorrelation misses or gets an octave wrong.
void RefineFundamental(const AverageSpectrum& s, double rate, Features& f) {
  // At a rate of 8000 Hz the candidates stop at 1800 Hz, below that at 0.225 of the rate.
  const double max_frequency = std::min(0.225 * rate, 2200.0);
  if (max_frequency < 35.0) return;

  const std::size_t half = s.frame_size / 2;
  const double bin_hz = rate / static_cast<double>(s.frame_size);
  double max_power = 1e-18;
  for (std::size_t k = 1; k <= half; ++k) {
    max_power = std::max(max_power, s.magnitude[k] * s.magnitude[k]);
  }

  const double g = f.fundamental_hz;
  const double c = f.pitch_confidence;
  // 2^(1/48), a quarter semitone of 25 cents per step.
  const double step = std::exp2(1.0 / 48.0);
  double best_score = 0.0;
  double best_frequency = 0.0;
  for (double candidate = 35.0; candidate <= max_frequency; candidate *= step) {
    const auto harmonics = static_cast<std::size_t>(std::floor(0.48 * rate / candidate));
    if (harmonics < 2) continue;
    double weighted = 0.0;
    double weights = 0.0;
    for (std::size_t h = 1; h <= std::min<std::size_t>(harmonics, 24); ++h) {
      const std::size_t bin = NearestIndex(static_cast<double>(h) * candidate / bin_hz);
      if (bin > half) break;
      double power = 0.0;
      // The strongest of the bin and its two neighbours, clipped to 0..half, absorbs frequencies
      // that fall between bins.
      for (std::size_t k = bin <= 1 ? bin : bin - 1; k <= std::min(bin + 1, half); ++k) {
        power = std::max(power, s.magnitude[k] * s.magnitude[k]);
      }
      // Lower harmonics weigh more, and amplitudes are relative to the loudest bin, so the score
      // before the bonus lies in 0..1.
      const double weight = 1.0 / std::sqrt(static_cast<double>(h));
      weighted += weight * std::sqrt(power / max_power);
      weights += weight;
    }
    double score = weights > 0.0 ? weighted / weights : 0.0;
    if (c > 0.15 && g > 20.0) {
      const double cents = 1200.0 * std::log2(candidate / g);
      // A bonus that falls off with the distance in cents from the autocorrelation estimate: 0.08
      // * c at 0 cents, about 61 % of that at 90 cents.
      score += 0.08 * c * std::exp(-(cents * cents) / 16200.0);
    }
    if (score > best_score) {
      best_score = score;
      best_frequency = candidate;
    }
  }
  if (best_frequency <= 20.0) return;

  const double s_best = Clamp01(best_score);
  // With no trusted estimate the spectral one is taken. Within 85 cents the two are blended, with
  // the spectral share at most 0.75: g 220, best 225 and score 0.6 give 223 Hz. Further apart, the
  // spectral one replaces the estimate only if its score beats the confidence by more than 0.12.
  if (g <= 20.0 || c < 0.45) {
    f.fundamental_hz = best_frequency;
    f.pitch_confidence = std::max(c, 0.85 * s_best);
  } else if (std::abs(1200.0 * std::log2(best_frequency / g)) < 85.0) {
    f.pitch_confidence = Clamp01(c + 0.35 * s_best * (1.0 - c));
    const double share = std::min(s_best, 0.75);
    f.fundamental_hz = share * best_frequency + (1.0 - share) * g;
  } else if (s_best > c + 0.12) {
    f.fundamental_hz = best_frequency;
    f.pitch_confidence = Clamp01(0.55 * c + 0.45 * s_best);
  }
}

void MeasureSpectralShape(const AverageSpectrum& s, double rate, Features& f) {
  const std::size_t half = s.frame_size / 2;
  const double bin_hz = rate / static_cast<double>(s.frame_size);
  const auto frequency_of = [&](std::size_t k) {
    return static_cast<double>(k) * rate / static_cast<double>(s.frame_size);
  };
  const std::vector<double>& a = s.magnitude;

  double sum = 0.0;
  double weighted_frequency = 0.0;
  double log_sum = 0.0;
  double energy = 0.0;
  double max_floored = 0.0;
  for (std::size_t k = 1; k <= half; ++k) {
    // The floor keeps the logarithm finite for empty bins.
    const double floored = a[k] + 1e-12;
    sum += floored;
    weighted_frequency += frequency_of(k) * floored;
    log_sum += std::log(floored);
    energy += floored * floored;
    max_floored = std::max(max_floored, floored);
  }
  const double bins = static_cast<double>(half);
  f.spectral_centroid_hz = sum > 0.0 ? weighted_frequency / sum : 0.0;
  const double mean = sum / bins;
  f.spectral_flatness = mean > 1e-12 ? std::min(1.0, std::exp(log_sum / bins) / mean) : 0.0;

  double max_magnitude = 1e-12;
  for (std::size_t k = 0; k <= half; ++k) max_magnitude = std::max(max_magnitude, a[k]);
  // Slope is a least-squares line of dB below the loudest bin against octaves from 1 kHz, over 80
  // Hz to this top, ignoring bins more than 80 dB down; it needs more than four points.
  const double top = std::min(0.45 * rate, 16000.0);
  double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (std::size_t k = 1; k <= half; ++k) {
    const double frequency = frequency_of(k);
    if (frequency < 80.0 || frequency > top || a[k] < 1e-4 * max_magnitude) continue;
    const double x = std::log2(frequency / 1000.0);
    const double y = 20.0 * std::log10(a[k] / max_magnitude + 1e-12);
    n += 1.0;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double denominator = n * sxx - sx * sx;
  if (n > 4.0 && std::abs(denominator) > 1e-12) {
    f.spectral_slope = (n * sxy - sx * sy) / denominator;
  }

  // The running sum uses unfloored magnitudes against the floored total, so it can fall short and
  // leave the rolloff at 0.
  double running = 0.0;
  for (std::size_t k = 1; k <= half; ++k) {
    running += a[k] * a[k];
    if (running >= 0.85 * energy) {
      f.spectral_rolloff_hz = frequency_of(k);
      break;
    }
  }

  std::size_t peaks = 0;
  // A plateau counts once, at its first bin, because the rise from the left must be strict.
  for (std::size_t k = 2; k + 1 <= half; ++k) {
    if (a[k] >= 0.035 * max_floored && a[k] > a[k - 1] && a[k] >= a[k + 1]) ++peaks;
  }
  f.spectral_peak_count = static_cast<double>(peaks);

  const double f0 = f.fundamental_hz;
  if (f0 <= 20.0 || energy <= 1e-12) return;
  double harmonic_power = 0.0;
  double deviation = 0.0;
  const auto harmonics = static_cast<std::size_t>(std::floor(0.48 * rate / f0));
  for (std::size_t h = 1; h <= std::min<std::size_t>(harmonics, 64); ++h) {
    const double target = static_cast<double>(h) * f0;
    const std::size_t bin = NearestIndex(target / bin_hz);
    if (bin > half) break;
    // Searches two bins either side of the expected one, never below bin 1, keeping the first of
    // equal maxima.
    std::size_t strongest = std::max<std::size_t>(bin, 3) - 2;
    for (std::size_t k = strongest + 1; k <= std::min(bin + 2, half); ++k) {
      if (a[k] * a[k] > a[strongest] * a[strongest]) strongest = k;
    }
    const double power = a[strongest] * a[strongest];
    harmonic_power += power;
    // Detuning is relative to the target frequency and weighted by the partial's power.
    deviation += power * std::abs(frequency_of(strongest) - target) / std::max(target, 1.0);
  }
  f.harmonicity = Clamp01(harmonic_power / energy);
  f.inharmonicity = harmonic_power > 1e-12 ? Clamp01(12.0 * deviation / harmonic_power) : 0.0;
}

}  // namespace

Features Analyzer::Analyze(std::span<const float> x, double rate, std::stop_token stop) const {
  ThrowIfStopped(stop);
  Features f;
  const std::size_t n = x.size();
  // The negated comparison also rejects a NaN rate.
  if (n == 0 || !(rate > 1.0)) return f;

  f.duration_seconds = static_cast<double>(n) / rate;
  ThrowIfStopped(stop);

  double energy = 0.0;
  double weighted_position = 0.0;
  double peak = 0.0;
  std::size_t crossings = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kStopInterval == 0) ThrowIfStopped(stop);
    const double v = x[i];
    energy += v * v;
    weighted_position += v * v * static_cast<double>(i);
    peak = std::max(peak, std::abs(v));
    // A negative zero counts as not negative, so silence with signed zeros has no crossings.
    if (i + 1 < n && ((x[i] < 0.0f) != (x[i + 1] < 0.0f))) ++crossings;
  }
  f.peak = peak;
  f.rms = std::sqrt(energy / static_cast<double>(n));
  f.crest_factor = f.rms > 1e-12 ? f.peak / f.rms : 0.0;
  if (n >= 2) {
    f.zero_crossing_rate = static_cast<double>(crossings) / static_cast<double>(n - 1);
    f.temporal_centroid =
        energy > 1e-16 ? weighted_position / energy / static_cast<double>(n - 1) : 0.0;
  }

  // The 90 % search starts where the 10 % one stopped, and the peak sample ends it at the latest.
  if (peak > 1e-9) {
    std::size_t i = 0;
    for (; i < n; ++i) {
      if (i % kStopInterval == 0) ThrowIfStopped(stop);
      if (std::abs(static_cast<double>(x[i])) >= 0.1 * peak) break;
    }
    std::size_t j = i;
    for (; j < n; ++j) {
      if (j % kStopInterval == 0) ThrowIfStopped(stop);
      if (std::abs(static_cast<double>(x[j])) >= 0.9 * peak) break;
    }
    f.attack_seconds = static_cast<double>(j - i) / rate;
  }

  if (n >= kMinPitchSamples) MeasurePitch(x, rate, f, stop);

  const std::size_t spectrum_frame = PowerOfTwoAbove(n / 2);
  // Frames below 256 samples skip every spectral stage; larger ones are capped at 8192.
  if (spectrum_frame < kMinSpectrumFrame) return f;
  const AverageSpectrum spectrum =
      MeasureSpectrum(x, std::min(spectrum_frame, kMaxSpectrumFrame), f, stop);
  RefineFundamental(spectrum, rate, f);
  MeasureSpectralShape(spectrum, rate, f);

  // The weights sum to 1: flux 0.1, attack 0.03 s and transient strength 0.5 give 0.132 + 0.336 +
  // 0.125 = 0.593.
  f.percussiveness =
      Clamp01(0.33 * Clamp01(4.0 * f.spectral_flux) +
              0.42 * Clamp01(1.0 - f.attack_seconds / 0.15) + 0.25 * f.transient_strength);
  return f;
}

}  // namespace vantorel::analysis
