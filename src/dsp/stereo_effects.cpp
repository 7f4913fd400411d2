#include "dsp/stereo_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

constexpr double kLnThousandth = -6.907755278982137;  // ln(0.001): 60 dB of decay

// Rates beyond 768 kHz at 4x oversampling are no real host's; the cap bounds the line sizes.
constexpr double kMaxRate = 3072000.0;
// Blocks are added to the line lengths; the cap keeps an absurd request from exhausting memory.
constexpr std::uint64_t kMaxBlock = std::uint64_t{1} << 20;

constexpr float kReverbDelaySeconds[FdnReverb::kLines] = {0.0297f, 0.0343f, 0.0391f, 0.0437f,
                                                          0.0503f, 0.0569f, 0.0631f, 0.0719f};
constexpr double kReverbLineSeconds[FdnReverb::kLines] = {0.075, 0.083, 0.091, 0.099,
                                                          0.109, 0.121, 0.133, 0.147};

double UsableRate(double rate) {
  return std::isfinite(rate) ? std::clamp(rate, 1.0, kMaxRate) : 1.0;
}

// Range clamp in which a NaN setting takes the given fallback instead of spreading.
float Limit(float v, float lo, float hi, float fallback) {
  return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

float FiniteOr(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

constexpr float kLargestFloat = std::numeric_limits<float>::max();

// Recursive states must not decay into subnormals nor keep a non-finite value for ever.
float Flush(float state) {
  const float magnitude = std::fabs(state);
  return magnitude >= 1e-20f && magnitude <= 3.0e38f ? state : 0.0f;
}

// The magnitude range of runs of values, gathered in lanes with v - v marking a value that is
// not finite: whether Flush would give back every one of them unchanged. A 0 falls outside it
// and needs FlushKeepsAll's exact test.
class FlushRange {
 public:
  void Add(const float* x, std::size_t n) {
    namespace stdx = std::experimental;
    std::size_t j = 0;
    for (; j + kLanes <= n; j += kLanes) {
      const FloatLanes v(x + j, stdx::element_aligned);
      const FloatLanes magnitude = stdx::abs(v);
      smallest_ = stdx::min(smallest_, magnitude);
      largest_ = stdx::max(largest_, magnitude);
      not_finite_ += v - v;
    }
    for (; j < n; ++j) {
      const float magnitude = std::fabs(x[j]);
      tail_within_ = tail_within_ && magnitude >= 1e-20f && magnitude <= 3.0e38f;
    }
  }
  bool Within() const {
    namespace stdx = std::experimental;
    return tail_within_ && stdx::hmin(smallest_) >= 1e-20f && stdx::hmax(largest_) <= 3.0e38f &&
           stdx::all_of(not_finite_ == 0.0f);
  }

 private:
  static constexpr std::size_t kLanes = FloatLanes::size();
  FloatLanes smallest_{std::numeric_limits<float>::infinity()};
  FloatLanes largest_{0.0f};
  FloatLanes not_finite_{0.0f};
  bool tail_within_ = true;
};

// Whether Flush gives back each of the `n` values bit for bit: within its range, or +0 (a -0
// would come back as +0). The rare runs outside the range (silence included) go through the
// exact test value by value.
bool FlushKeepsAll(const float* x, std::size_t n) {
  FlushRange range;
  range.Add(x, n);
  if (range.Within()) return true;
  for (std::size_t j = 0; j < n; ++j) {
    const float magnitude = std::fabs(x[j]);
    const bool within = magnitude >= 1e-20f && magnitude <= 3.0e38f;
    if (!within && !(x[j] == 0.0f && !std::signbit(x[j]))) return false;
  }
  return true;
}

// The one-pole low-pass state += coefficient (x - state) over `n` inputs, its flushed states
// stored at `states`. Stepped without the flush first: where Flush would keep every state as it
// is (the usual case) the states are the same, else the flushed steps are taken over again.
void OnePoleRun(float& state, float coefficient, const float* x, float* states, std::size_t n) {
  float s = state;
  for (std::size_t j = 0; j < n; ++j) {
    s = s + coefficient * (x[j] - s);
    states[j] = s;
  }
  if (!FlushKeepsAll(states, n)) {
    s = state;
    for (std::size_t j = 0; j < n; ++j) {
      s = Flush(s + coefficient * (x[j] - s));
      states[j] = s;
    }
  }
  state = s;
}

// OnePoleRun of a left and a right channel side by side: the two recursions are independent, so
// each waits only on its own previous state and the two chains overlap. A channel whose states
// Flush would change (rare) is taken over by OnePoleRun from its starting state.
void OnePolePairRun(float& left_state, float& right_state, float coefficient, const float* left,
                    const float* right, float* left_states, float* right_states, std::size_t n) {
  float l = left_state;
  float r = right_state;
  for (std::size_t j = 0; j < n; ++j) {
    l = l + coefficient * (left[j] - l);
    r = r + coefficient * (right[j] - r);
    left_states[j] = l;
    right_states[j] = r;
  }
  if (FlushKeepsAll(left_states, n)) {
    left_state = l;
  } else {
    OnePoleRun(left_state, coefficient, left, left_states, n);
  }
  if (FlushKeepsAll(right_states, n)) {
    right_state = r;
  } else {
    OnePoleRun(right_state, coefficient, right, right_states, n);
  }
}

// `n` steps of a smoother towards a fixed target. One whose step gives back its value holds it
// for as long as the target stays, so its steps are copies of it.
void SmootherRun(EffectSmoother& smoother, float target, float* values, std::size_t n) {
  if (target + smoother.coefficient * (smoother.value - target) == smoother.value) {
    smoother.target = target;
    std::fill(values, values + n, smoother.value);
    return;
  }
  for (std::size_t j = 0; j < n; ++j) values[j] = smoother.Step(target);
}

// What goes into a delay line comes back for seconds; a non-finite sample would silence it.
float Storable(float x) {
  return std::isfinite(x) ? x : 0.0f;
}

// Writes the next sample of a circular line and moves its write position on, wrapping at the end.
inline void WriteLine(std::vector<float>& line, std::uint64_t& position, float x) {
  line[position] = Storable(x);
  position += 1;
  if (position >= line.size()) position = 0;
}

// Linear-interpolated reads behind a line's write position; the line is looked up once for a run
// of reads.
class LineReader {
 public:
  explicit LineReader(const std::vector<float>& line) : data_(line.data()), length_(line.size()) {}

  float Read(std::uint64_t write_position, float delay) const {
    if (length_ < 4) return 0.0f;
    const float d = Limit(delay, 1.0f, static_cast<float>(length_ - 3), 1.0f);
    // d is at least 1, so truncation is its floor; through a signed integer, which converts in
    // one instruction where an unsigned one needs a range check.
    const auto whole = static_cast<std::size_t>(static_cast<std::int64_t>(d));
    const float fraction = d - static_cast<float>(whole);
    const std::size_t i =
        write_position >= whole ? write_position - whole : write_position + length_ - whole;
    const std::size_t older = i == 0 ? length_ - 1 : i - 1;
    return data_[i] * (1.0f - fraction) + fraction * data_[older];
  }

 private:
  const float* data_;
  std::size_t length_;
};

// tanh(drive x) / norm over `n` samples in place: the rational tanh (within 4e-7) with the norm
// folded into its coefficients, in lanes instead of a library call per sample. Its clamp as max
// then min gives RationalTanh's values in two instructions. A function of its own, so the shaper
// is inlined into one small loop.
void SaturateRun(float* x, std::size_t n, float drive, const float (&terms)[11]) {
  namespace stdx = std::experimental;
  constexpr std::size_t kLanes = FloatLanes::size();
  constexpr float kLimit = 7.99881172180175781f;
  const FloatLanes low(-kLimit);
  const FloatLanes high(kLimit);
  std::size_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const FloatLanes driven = drive * FloatLanes(x + j, stdx::element_aligned);
    TanhRatio(stdx::min(high, stdx::max(low, driven)), terms).copy_to(x + j, stdx::element_aligned);
  }
  for (; j < n; ++j) x[j] = RationalTanh(drive * x[j], terms);
}

float ReadLineAt(const std::vector<float>& line, std::uint64_t write_position, float delay) {
  return LineReader(line).Read(write_position, delay);
}

}  // namespace

// ---- FdnReverb
// -----------------------------------------------------------------------------------

void FdnReverb::Prepare(double rate) {
  sample_rate = UsableRate(rate);
  for (std::size_t i = 0; i < kLines; ++i) {
    const auto length =
        static_cast<std::size_t>(std::ceil(sample_rate * kReverbLineSeconds[i])) + 8;
    lines[i].assign(length, 0.0f);
  }
  const float slow = PoleCoefficient(0.07, sample_rate);
  const float fast = PoleCoefficient(0.05, sample_rate);
  size = {0.62f, 0.62f, slow};
  decay = {2.8f, 2.8f, slow};
  damping = {0.48f, 0.48f, fast};
  width = {0.92f, 0.92f, fast};
  Reset();
}

void FdnReverb::Reset() {
  for (auto& line : lines) std::fill(line.begin(), line.end(), 0.0f);
  positions.fill(0);
  damping_states.fill(0.0f);
  feedback_gains.fill(0.7f);
  gains_size = -1.0f;
  gains_decay = -1.0f;
  counter = 0;
}

void FdnReverb::DeriveFeedbackGains(const double (&delays)[kLines], float s, float t60) {
  // The gains follow only the smoothed size and decay: unchanged, they come out the same.
  if (s == gains_size && t60 == gains_decay) return;
  // Each line loses 60 dB in the decay time; eight exponentials every 32 samples.
  for (std::size_t i = 0; i < kLines; ++i) {
    const double g = std::exp(kLnThousandth * delays[i] / (sample_rate * static_cast<double>(t60)));
    feedback_gains[i] = static_cast<float>(std::min(g, 0.997));
  }
  gains_size = s;
  gains_decay = t60;
}

float FdnReverb::ReadLine(std::size_t line, float delay) const {
  if (line >= kLines) return 0.0f;
  return ReadLineAt(lines[line], positions[line], delay);
}

StereoFrame FdnReverb::Process(float left, float right, const EffectsParams& params) {
  const float s = size.Step(Limit(params.reverb_size, 0.0f, 1.0f, 0.0f));
  const float t60 = decay.Step(Limit(params.reverb_decay, 0.15f, 20.0f, 0.15f));
  const float damp = damping.Step(Limit(params.reverb_damping, 0.0f, 1.0f, 0.0f));
  const float spread = width.Step(Limit(params.reverb_width, 0.0f, 1.0f, 0.0f));

  // The delays follow only the smoothed size; nothing modulates them.
  const double scale = 0.62 + 0.88 * static_cast<double>(s);
  double delays[kLines];
  for (std::size_t i = 0; i < kLines; ++i) {
    delays[i] = scale * static_cast<double>(kReverbDelaySeconds[i]) * sample_rate;
  }
  if (counter % 32 == 0) DeriveFeedbackGains(delays, s, t60);
  counter += 1;

  const float p = 0.08f + 0.9f * damp * damp;
  float y[kLines];
  float sum = 0.0f;
  for (std::size_t i = 0; i < kLines; ++i) {
    const float read = ReadLine(i, static_cast<float>(delays[i]));
    y[i] = Flush(read * (1.0f - p) + p * damping_states[i]);
    damping_states[i] = y[i];
    sum += y[i];
  }

  // Householder feedback (each line gets the mean of all minus itself) keeps the loop lossless
  // apart from the per-line gains; the inputs are spread with alternating signs for decorrelation.
  const float a = 0.115f * (left + right);
  const float b = 0.115f * (right - left);
  const float c = 0.115f * (left - right);
  const float inputs[kLines] = {a, b, c, a, b, c, -a, b};
  const float quarter = sum / 4.0f;
  for (std::size_t i = 0; i < kLines; ++i) {
    std::vector<float>& line = lines[i];
    if (line.empty()) continue;
    line[positions[i]] = Storable(feedback_gains[i] * (quarter - y[i]) + inputs[i]);
    positions[i] += 1;
    if (positions[i] >= line.size()) positions[i] = 0;
  }

  const float big_p = 0.34f * (y[0] - y[2] + y[4] + y[6]);
  const float big_q = 0.34f * (y[1] + y[3] - y[5] + y[7]);
  const float mid = (big_p + big_q) / 2.0f;
  const float side = spread * (big_p - big_q) / 2.0f;
  return {mid + side, mid - side};
}

void FdnReverb::ProcessRun(const float* left, const float* right, float* wet_left, float* wet_right,
                           std::size_t n, const EffectsParams& params) {
  const float size_target = Limit(params.reverb_size, 0.0f, 1.0f, 0.0f);
  const float decay_target = Limit(params.reverb_decay, 0.15f, 20.0f, 0.15f);
  const float damping_target = Limit(params.reverb_damping, 0.0f, 1.0f, 0.0f);
  const float width_target = Limit(params.reverb_width, 0.0f, 1.0f, 0.0f);
  // A smoother whose step gives back its value holds it for as long as its target stays.
  const auto holds = [](const EffectSmoother& m, float target) {
    return target + m.coefficient * (m.value - target) == m.value;
  };
  bool lines_ready = true;
  for (const std::vector<float>& line : lines) lines_ready = lines_ready && line.size() >= 4;

  constexpr std::size_t kStretch = 32;  // a gain update falls at most on a stretch's first sample
  std::size_t done = 0;
  while (done < n) {
    const bool settled = lines_ready && holds(size, size_target) && holds(decay, decay_target) &&
                         holds(damping, damping_target) && holds(width, width_target);
    if (!settled) {
      const StereoFrame wet = Process(left[done], right[done], params);
      wet_left[done] = wet.left;
      wet_right[done] = wet.right;
      ++done;
      continue;
    }
    // The settings hold still: the delays, read offsets and gains are the same for every sample
    // of the stretch, which ends before a line would read what the stretch itself writes.
    size.target = size_target;
    decay.target = decay_target;
    damping.target = damping_target;
    width.target = width_target;
    const float s = size.value;
    const double scale = 0.62 + 0.88 * static_cast<double>(s);
    double delays[kLines];
    std::size_t read[kLines];
    float fraction[kLines];
    std::size_t length = std::min(n - done, kStretch - counter % kStretch);
    for (std::size_t i = 0; i < kLines; ++i) {
      delays[i] = scale * static_cast<double>(kReverbDelaySeconds[i]) * sample_rate;
      const std::size_t line_length = lines[i].size();
      const float d =
          Limit(static_cast<float>(delays[i]), 1.0f, static_cast<float>(line_length - 3), 1.0f);
      const auto whole = static_cast<std::size_t>(std::floor(d));
      fraction[i] = d - static_cast<float>(whole);
      const std::size_t w = static_cast<std::size_t>(positions[i]);
      read[i] = w >= whole ? w - whole : w + line_length - whole;
      length = std::min(length, whole);
    }
    if (counter % kStretch == 0) DeriveFeedbackGains(delays, s, decay.value);
    counter += static_cast<std::uint32_t>(length);

    const float damp = damping.value;
    const float p = 0.08f + 0.9f * damp * damp;
    // Line by line over the stretch: the reads, sums, writes and outputs run along the samples
    // (in vector lanes where the line does not wrap), only the damping steps one at a time, the
    // eight lines side by side.
    // The one-poles without their flush first: where Flush would keep every state as it is (the
    // usual case) the states are the same, else a line's flushed steps are taken over again.
    float read_values[kLines][kStretch];
    float y[kLines][kStretch];
    FlushRange range;
    for (std::size_t i = 0; i < kLines; ++i) {
      const std::vector<float>& line = lines[i];
      const std::size_t line_length = line.size();
      const float f = fraction[i];
      const std::size_t at = read[i];
      float* const out = read_values[i];
      if (at >= 1 && at + length <= line_length) {
        const float* const newer = line.data() + at;
        const float* const older = newer - 1;
        for (std::size_t j = 0; j < length; ++j) out[j] = newer[j] * (1.0f - f) + f * older[j];
      } else {
        std::size_t k = at;
        for (std::size_t j = 0; j < length; ++j) {
          const std::size_t older = k == 0 ? line_length - 1 : k - 1;
          out[j] = line[k] * (1.0f - f) + f * line[older];
          k = k + 1 == line_length ? 0 : k + 1;
        }
      }
    }
    // The eight damping recursions side by side, so their chains overlap.
    float states[kLines];
    for (std::size_t i = 0; i < kLines; ++i) states[i] = damping_states[i];
    for (std::size_t j = 0; j < length; ++j) {
      for (std::size_t i = 0; i < kLines; ++i) {
        states[i] = read_values[i][j] * (1.0f - p) + p * states[i];
        y[i][j] = states[i];
      }
    }
    for (std::size_t i = 0; i < kLines; ++i) range.Add(y[i], length);
    const bool kept = range.Within();
    for (std::size_t i = 0; i < kLines; ++i) {
      if (!kept && !FlushKeepsAll(y[i], length)) {
        float state = damping_states[i];
        for (std::size_t j = 0; j < length; ++j) {
          state = Flush(read_values[i][j] * (1.0f - p) + p * state);
          y[i][j] = state;
        }
      }
      damping_states[i] = y[i][length - 1];
    }
    float quarter[kStretch];
    for (std::size_t j = 0; j < length; ++j) {
      float sum = 0.0f;
      for (std::size_t i = 0; i < kLines; ++i) sum += y[i][j];
      quarter[j] = sum / 4.0f;
    }
    // The inputs spread with alternating signs: a, b, c, a, b, c, -a, b.
    float spread_in[4][kStretch];
    for (std::size_t j = 0; j < length; ++j) {
      const float l = left[done + j];
      const float r = right[done + j];
      spread_in[0][j] = 0.115f * (l + r);
      spread_in[1][j] = 0.115f * (r - l);
      spread_in[2][j] = 0.115f * (l - r);
      spread_in[3][j] = -spread_in[0][j];
    }
    constexpr std::size_t kInputOf[kLines] = {0, 1, 2, 0, 1, 2, 3, 1};
    for (std::size_t i = 0; i < kLines; ++i) {
      std::vector<float>& line = lines[i];
      const std::size_t line_length = line.size();
      const float g = feedback_gains[i];
      const float* const in = spread_in[kInputOf[i]];
      const float* const v = y[i];
      auto w = static_cast<std::size_t>(positions[i]);
      if (w + length <= line_length) {
        float* const to = line.data() + w;
        for (std::size_t j = 0; j < length; ++j) to[j] = Storable(g * (quarter[j] - v[j]) + in[j]);
        w += length;
        if (w >= line_length) w = 0;
      } else {
        for (std::size_t j = 0; j < length; ++j) {
          line[w] = Storable(g * (quarter[j] - v[j]) + in[j]);
          w += 1;
          if (w >= line_length) w = 0;
        }
      }
      positions[i] = w;
    }
    const float spread = width.value;
    for (std::size_t j = 0; j < length; ++j) {
      const float big_p = 0.34f * (y[0][j] - y[2][j] + y[4][j] + y[6][j]);
      const float big_q = 0.34f * (y[1][j] + y[3][j] - y[5][j] + y[7][j]);
      const float mid = (big_p + big_q) / 2.0f;
      const float side = spread * (big_p - big_q) / 2.0f;
      wet_left[done + j] = mid + side;
      wet_right[done + j] = mid - side;
    }
    done += length;
  }
}

// ---- OutputWarmth
// --------------------------------------------------------------------------------

void OutputWarmth::Prepare(double rate) {
  const double r = std::isfinite(rate) ? std::max(rate, 1000.0) : 1000.0;
  coefficients[0] = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 180.0 / r));
  coefficients[1] = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 4800.0 / r));
  amount_coefficient = PoleCoefficient(0.02, r);
  Reset();
}

void OutputWarmth::Reset() {
  left = Channel{};
  right = Channel{};
  amount = 0.0f;
  amount_target = 0.0f;
}

namespace {

// Drive 1.7 and bias 0.08 into t - t^3/3 (flat at +-2/3 beyond |t| = 1), anti-aliased through
// its antiderivative over the step from the previous input `p` to `y`.
double WarmthShape(double y, double p) {
  const double u = 1.7 * y + 0.08;
  const double v = 1.7 * p + 0.08;
  const auto shaper_integral = [](double t) {
    const double a = std::fabs(t);
    if (a <= 1.0) {
      const double t2 = t * t;
      return t2 / 2.0 - t2 * t2 / 12.0;
    }
    return 2.0 * a / 3.0 - 0.25;
  };
  double m;
  if (std::fabs(u - v) > 0.00001) {
    m = (shaper_integral(u) - shaper_integral(v)) / (u - v);
  } else {
    const double t = (u + v) / 2.0;
    m = t > 1.0 ? 2.0 / 3.0 : (t < -1.0 ? -2.0 / 3.0 : t - t * t * t / 3.0);
  }
  // Removes the bias's offset f(0.08) and divides by the slope at rest, 1.7 (1 - 0.08^2), so small
  // signals pass at unit gain.
  return (m - 0.07982933333333334) * 0.5920242493132519;
}

}  // namespace

float OutputWarmth::ProcessChannel(float x, float amount_now, Channel& channel) const {
  if (!std::isfinite(x)) {
    channel = Channel{};
    return 0.0f;
  }
  for (int k = 0; k < 2; ++k) {
    channel.low[k] = Flush(channel.low[k] + coefficients[k] * (x - channel.low[k]));
  }
  const float y = x + 0.035f * channel.low[0] - 0.08f * (x - channel.low[1]);
  const double p = channel.previous;
  channel.previous = y;
  if (!(amount_now >= 0.000001f)) return x;
  const double w = WarmthShape(static_cast<double>(y), p);
  return x + amount_now * (static_cast<float>(w) - x);
}

void OutputWarmth::ProcessRun(float* left, float* right, std::size_t n) {
  namespace stdx = std::experimental;
  constexpr std::size_t kBatch = 64;
  constexpr std::size_t kLanes = DoubleLanes::size();
  constexpr std::size_t kFloats = FloatLanes::size();
  static_assert(kBatch % kLanes == 0);
  for (std::size_t k = 0; k < n; k += kBatch) {
    const std::size_t batch = std::min(kBatch, n - k);
    // The amount does not depend on the samples: its glide first, then channel after channel.
    // A glide whose step gives back the amount holds it for as long as the target stays.
    float amounts[kBatch];
    bool shaping = false;
    if (amount_target + amount_coefficient * (amount - amount_target) == amount) {
      std::fill(amounts, amounts + batch, amount);
      shaping = amount >= 0.000001f;
    } else {
      for (std::size_t j = 0; j < batch; ++j) {
        amount = amount_target + amount_coefficient * (amount - amount_target);
        amounts[j] = amount;
        shaping = shaping || amount >= 0.000001f;
      }
    }
    // The filters of both channels step side by side without their flush first, so the four
    // recursions overlap: where Flush would keep every state as it is (the usual case) the states
    // are the same, else a channel's flushed steps are taken over again below. A channel with a
    // broken sample discards them.
    float lows_of[2][2][kBatch];
    {
      const float* const xl = left + k;
      const float* const xr = right + k;
      float l0 = this->left.low[0];
      float l1 = this->left.low[1];
      float r0 = this->right.low[0];
      float r1 = this->right.low[1];
      for (std::size_t j = 0; j < batch; ++j) {
        l0 = l0 + coefficients[0] * (xl[j] - l0);
        l1 = l1 + coefficients[1] * (xl[j] - l1);
        r0 = r0 + coefficients[0] * (xr[j] - r0);
        r1 = r1 + coefficients[1] * (xr[j] - r1);
        lows_of[0][0][j] = l0;
        lows_of[0][1][j] = l1;
        lows_of[1][0][j] = r0;
        lows_of[1][1][j] = r1;
      }
    }
    for (std::size_t c = 0; c < 2; ++c) {
      float* const x = (c == 0 ? left : right) + k;
      Channel* const channel = c == 0 ? &this->left : &this->right;
      // A NaN fails the comparison as an infinity does.
      bool finite = true;
      std::size_t f = 0;
      for (; f + kFloats <= batch; f += kFloats) {
        const FloatLanes four(x + f, stdx::element_aligned);
        finite = finite && stdx::all_of(stdx::abs(four) <= kLargestFloat);
      }
      for (; f < batch; ++f) finite = finite && std::fabs(x[f]) <= kLargestFloat;
      if (!finite) {
        // A broken sample resets the channel: the rare path, sample by sample.
        for (std::size_t j = 0; j < batch; ++j) x[j] = ProcessChannel(x[j], amounts[j], *channel);
        continue;
      }
      // The filters step one sample at a time; the shaper then works along the samples in lanes.
      // Entry 0 is the previous input, so a sample's v is the u of the one before it and each
      // antiderivative is taken once. The batches are padded to whole lanes with the last input.
      alignas(16) double u[kBatch + kLanes];
      alignas(16) double integral[kBatch + kLanes];
      alignas(16) float shaped[kBatch];
      u[0] = channel->previous;
      float(&lows)[2][kBatch] = lows_of[c];
      float low0 = lows[0][batch - 1];
      float low1 = lows[1][batch - 1];
      if (!FlushKeepsAll(lows[0], batch) || !FlushKeepsAll(lows[1], batch)) {
        low0 = channel->low[0];
        low1 = channel->low[1];
        for (std::size_t j = 0; j < batch; ++j) {
          low0 = Flush(low0 + coefficients[0] * (x[j] - low0));
          low1 = Flush(low1 + coefficients[1] * (x[j] - low1));
          lows[0][j] = low0;
          lows[1][j] = low1;
        }
      }
      for (std::size_t j = 0; j < batch; ++j) {
        u[j + 1] = x[j] + 0.035f * lows[0][j] - 0.08f * (x[j] - lows[1][j]);
      }
      channel->low[0] = low0;
      channel->low[1] = low1;
      channel->previous = u[batch];
      // Off (the amount below the threshold throughout), the input passes once the filters moved.
      if (!shaping) continue;
      const std::size_t padded = (batch + 1 + kLanes - 1) / kLanes * kLanes;
      for (std::size_t j = batch + 1; j < padded; ++j) u[j] = u[batch];
      for (std::size_t j = 0; j < padded; j += kLanes) {
        const DoubleLanes t = 1.7 * DoubleLanes(u + j, stdx::vector_aligned) + 0.08;
        t.copy_to(u + j, stdx::vector_aligned);
        // t^2 / 2 - t^4 / 12 within |t| <= 1, 2 |t| / 3 - 1/4 beyond (and for a NaN).
        const DoubleLanes t2 = t * t;
        DoubleLanes f = t2 / 2.0 - t2 * t2 / 12.0;
        const auto beyond = !(stdx::abs(t) <= 1.0);
        if (stdx::any_of(beyond)) stdx::where(beyond, f) = 2.0 * stdx::abs(t) / 3.0 - 0.25;
        f.copy_to(integral + j, stdx::vector_aligned);
      }
      for (std::size_t j = 0; j < batch; j += kLanes) {
        const DoubleLanes now(u + j + 1, stdx::element_aligned);
        const DoubleLanes before(u + j, stdx::vector_aligned);
        const DoubleLanes step = now - before;
        DoubleLanes m = (DoubleLanes(integral + j + 1, stdx::element_aligned) -
                         DoubleLanes(integral + j, stdx::vector_aligned)) /
                        step;
        const auto close = !(stdx::abs(step) > 0.00001);
        if (stdx::any_of(close)) {
          // Too short a step for the quotient: the shaper at the midpoint.
          const DoubleLanes t = (now + before) / 2.0;
          DoubleLanes mid = t - t * t * t / 3.0;
          stdx::where(t < -1.0, mid) = DoubleLanes(-2.0 / 3.0);
          stdx::where(t > 1.0, mid) = DoubleLanes(2.0 / 3.0);
          stdx::where(close, m) = mid;
        }
        const DoubleLanes w = (m - 0.07982933333333334) * 0.5920242493132519;
        stdx::static_simd_cast<stdx::rebind_simd_t<float, DoubleLanes>>(w).copy_to(
            shaped + j, stdx::vector_aligned);
      }
      // Below the threshold the input passes.
      std::size_t j = 0;
      for (; j + kFloats <= batch; j += kFloats) {
        FloatLanes samples(x + j, stdx::element_aligned);
        const FloatLanes a(amounts + j, stdx::element_aligned);
        const FloatLanes blended =
            samples + a * (FloatLanes(shaped + j, stdx::element_aligned) - samples);
        stdx::where(a >= 0.000001f, samples) = blended;
        samples.copy_to(x + j, stdx::element_aligned);
      }
      for (; j < batch; ++j) {
        if (amounts[j] >= 0.000001f) x[j] = x[j] + amounts[j] * (shaped[j] - x[j]);
      }
    }
  }
}

// ---- OutputBrightness
// ----------------------------------------------------------------------------

void OutputBrightness::Prepare(double rate) {
  const double sr = UsableRate(rate);
  left_filter.Prepare(sr);
  right_filter.Prepare(sr);
  // The cutoff glides at one step per 16 samples: 15 ms. The fade takes 8 ms.
  cutoff_coefficient = PoleCoefficient(0.0625 * 0.015, sr);
  wet_coefficient = PoleCoefficient(0.008, sr);
  Reset();
}

void OutputBrightness::Reset() {
  left_filter.Reset();
  right_filter.Reset();
  log_cutoff = std::log2(kOffHz);
  log_cutoff_target = log_cutoff;
  wet = 0.0f;
  wet_target = 0.0f;
  counter = 0;
}

void OutputBrightness::StepCutoff(float hz, float resonance) {
  log_cutoff_target = std::log2(hz);
  log_cutoff = log_cutoff_target + cutoff_coefficient * (log_cutoff - log_cutoff_target);
  const float glided = std::exp2(log_cutoff);
  left_filter.Set(glided, resonance);
  right_filter.Set(glided, resonance);
}

void OutputBrightness::ProcessRun(float* l, float* r, std::size_t n, float cutoff_hz,
                                  float resonance) {
  const float f = Limit(cutoff_hz, 20.0f, kOffHz, kOffHz);
  if (f == kOffHz) {
    // Fading out or bypassed: the rare path, sample by sample.
    for (std::size_t j = 0; j < n; ++j) Process(l[j], r[j], cutoff_hz, resonance);
    return;
  }
  wet_target = 1.0f;
  std::size_t j = 0;
  while (j < n) {
    if (counter % 16 == 0) StepCutoff(f, resonance);
    // Up to the next cutoff step. The filters step first without their flush (ProcessLow's
    // operations otherwise): where FlushState would keep every state as it is (the usual case)
    // the values are the same, else the flushed steps are taken over again.
    const std::size_t length = std::min<std::size_t>(n - j, 16 - counter % 16);
    float wets[16];
    float w = wet;
    for (std::size_t k = 0; k < length; ++k) {
      w = 1.0f + wet_coefficient * (w - 1.0f);
      wets[k] = w;
    }
    wet = w;
    float lows[2][16];
    float states[4][16];
    {
      // The two filters side by side, so their recursions overlap.
      const TptStateVariableFilter* const filters[2] = {&left_filter, &right_filter};
      const float* const x[2] = {l + j, r + j};
      float ic1eq[2] = {left_filter.ic1eq, right_filter.ic1eq};
      float ic2eq[2] = {left_filter.ic2eq, right_filter.ic2eq};
      for (std::size_t k = 0; k < length; ++k) {
        for (std::size_t c = 0; c < 2; ++c) {
          const TptStateVariableFilter& filter = *filters[c];
          const float e = x[c][k] - ic2eq[c];
          const float band = filter.a1 * ic1eq[c] + filter.a2 * e;
          lows[c][k] = ic2eq[c] + filter.a2 * ic1eq[c] + filter.a3 * e;
          ic1eq[c] = 2.0f * band - ic1eq[c];
          ic2eq[c] = 2.0f * lows[c][k] - ic2eq[c];
          states[2 * c][k] = ic1eq[c];
          states[2 * c + 1][k] = ic2eq[c];
        }
      }
    }
    FlushRange range;
    for (const float* const run : states) range.Add(run, length);
    bool kept = range.Within();
    if (!kept) {
      kept = true;
      for (const float* const run : states) kept = kept && FlushKeepsAll(run, length);
    }
    if (kept) {
      left_filter.ic1eq = states[0][length - 1];
      left_filter.ic2eq = states[1][length - 1];
      right_filter.ic1eq = states[2][length - 1];
      right_filter.ic2eq = states[3][length - 1];
      for (std::size_t k = 0; k < length; ++k) {
        l[j + k] = l[j + k] + wets[k] * (lows[0][k] - l[j + k]);
        r[j + k] = r[j + k] + wets[k] * (lows[1][k] - r[j + k]);
      }
    } else {
      // On copies the samples cannot alias.
      TptStateVariableFilter lf = left_filter;
      TptStateVariableFilter rf = right_filter;
      for (std::size_t k = 0; k < length; ++k) {
        l[j + k] = l[j + k] + wets[k] * (lf.ProcessLow(l[j + k]) - l[j + k]);
        r[j + k] = r[j + k] + wets[k] * (rf.ProcessLow(r[j + k]) - r[j + k]);
      }
      left_filter = lf;
      right_filter = rf;
    }
    counter += static_cast<std::uint32_t>(length);
    j += length;
  }
}

void OutputBrightness::Process(float& l, float& r, float cutoff_hz, float resonance) {
  const float f = Limit(cutoff_hz, 20.0f, kOffHz, kOffHz);
  wet_target = 1.0f;
  if (f == kOffHz) {
    if (wet <= 1e-6f) {
      // Fully faded out: bypass, settling the stage once so the next fade-in starts from rest.
      if (wet == 0.0f) return;
      Reset();
      return;
    }
    wet_target = 0.0f;
  }
  wet = wet_target + wet_coefficient * (wet - wet_target);
  if (counter % 16 == 0) StepCutoff(f, resonance);
  counter += 1;
  l = l + wet * (left_filter.ProcessResponses(l).low - l);
  r = r + wet * (right_filter.ProcessResponses(r).low - r);
}

// ---- StereoEffects
// -------------------------------------------------------------------------------

void StereoEffects::Prepare(double rate, std::uint64_t max_block) {
  sample_rate = UsableRate(rate);
  const std::uint64_t block = std::min(max_block, kMaxBlock);
  const auto length =
      static_cast<std::size_t>(block) + static_cast<std::size_t>(std::ceil(4.0 * sample_rate)) + 8;
  delay_line.assign(length, 0.0f);
  chorus_line.assign(length, 0.0f);
  dc_left.Prepare(sample_rate, 5.0);
  dc_right.Prepare(sample_rate, 5.0);
  tone_coefficient = 1.0f - std::exp(-2.0f * static_cast<float>(std::numbers::pi) * 2600.0f /
                                     static_cast<float>(sample_rate));
  reverb.Prepare(sample_rate);
  warmth.Prepare(sample_rate);
  brightness_stage.Prepare(sample_rate);
  const float five_ms = PoleCoefficient(0.005, sample_rate);
  trim.coefficient = five_ms;
  stereo_width.coefficient = five_ms;
  post_tone.coefficient = five_ms;
  Reset();
}

void StereoEffects::Reset() {
  std::fill(delay_line.begin(), delay_line.end(), 0.0f);
  std::fill(chorus_line.begin(), chorus_line.end(), 0.0f);
  delay_position = 0;
  chorus_position = 0;
  chorus_phase = 0.0;
  dc_left.Reset();
  dc_right.Reset();
  tone_left = 0.0f;
  tone_right = 0.0f;
  reverb.Reset();
  warmth.Reset();
  brightness_stage.Reset();
  trim.value = trim.target = 1.0f;
  stereo_width.value = stereo_width.target = 1.0f;
  post_tone.value = post_tone.target = 0.0f;
  post_tone_left = 0.0f;
  post_tone_right = 0.0f;
}

float StereoEffects::ReadChorusDelay(float delay) const {
  return ReadLineAt(chorus_line, chorus_position, delay);
}

void StereoEffects::ProcessRun(float* left, float* right, const float* const (&sends)[4],
                               std::size_t n, const EffectsParams& params) {
  if (delay_line.empty()) return;
  constexpr std::size_t kBatch = 64;  // the stages that keep per-sample values work in batches
  // Stage after stage over the whole run: each stage's state still sees the samples in order, so
  // every sample takes the same steps as through Process.
  const float t = Limit(params.tone, -1.0f, 1.0f, 0.0f);
  const bool tilt = params.tone_enabled && std::fabs(t) > 1e-5f;
  const float tilt_weight = t < 0.0f ? 1.0f + t : 1.0f + 1.25f * t;
  for (std::size_t k = 0; k < n; k += kBatch) {
    const std::size_t batch = std::min(kBatch, n - k);
    float low_left[kBatch];
    float low_right[kBatch];
    OnePolePairRun(tone_left, tone_right, tone_coefficient, left + k, right + k, low_left,
                   low_right, batch);
    if (tilt) {
      for (std::size_t j = 0; j < batch; ++j) {
        left[k + j] = low_left[j] + tilt_weight * (left[k + j] - low_left[j]);
        right[k + j] = low_right[j] + tilt_weight * (right[k + j] - low_right[j]);
      }
    }
  }

  if (params.saturation_enabled && params.saturation > 1e-5f) {
    const float c = 1.0f + 10.0f * std::min(params.saturation, 1.0f);
    if (c != drive) {
      drive = c;
      drive_tanh = std::tanh(c);
    }
    float terms[11];
    NormalisedTanhTerms(drive_tanh, terms);
    SaturateRun(left, n, c, terms);
    SaturateRun(right, n, c, terms);
  }

  if (params.chorus_enabled && params.chorus_mix >= 0.0f) {
    const float w = std::min(params.chorus_mix, 1.0f);
    if (w > 1e-4f) {
      const double depth =
          static_cast<double>(Limit(params.chorus_depth, 0.0f, 30.0f, 0.0f)) * 0.001 * sample_rate;
      const double base = 0.011 * sample_rate;
      const double advance =
          static_cast<double>(Limit(params.chorus_rate, 0.01f, 20.0f, 0.01f)) / sample_rate;
      const LineReader chorus(chorus_line);
      namespace stdx = std::experimental;
      constexpr std::size_t kDoubles = DoubleLanes::size();
      static_assert(kBatch % kDoubles == 0);
      for (std::size_t k = 0; k < n; k += kBatch) {
        const std::size_t batch = std::min(kBatch, n - k);
        // The sweep's phases step one sample at a time; its sines (the inline one, within
        // 1e-11) and the two delays then run in lanes, padded with the last phase.
        alignas(16) double phases[kBatch];
        for (std::size_t j = 0; j < batch; ++j) {
          phases[j] = chorus_phase;
          chorus_phase += advance;
          // Below 1 the floor is 0 and takes nothing away.
          if (chorus_phase >= 1.0) chorus_phase -= std::floor(chorus_phase);
        }
        const std::size_t padded = (batch + kDoubles - 1) / kDoubles * kDoubles;
        for (std::size_t j = batch; j < padded; ++j) phases[j] = phases[batch - 1];
        alignas(16) float delays[2][kBatch];
        for (std::size_t j = 0; j < padded; j += kDoubles) {
          const DoubleLanes sine = SineOfCyclesShort(DoubleLanes(phases + j, stdx::vector_aligned));
          const DoubleLanes to_left = depth * (0.5 + 0.5 * sine) + base;
          const DoubleLanes to_right = depth * (0.5 - 0.5 * sine) + base;
          for (std::size_t m = 0; m < kDoubles; ++m) {
            delays[0][j + m] = static_cast<float>(to_left[m]);
            delays[1][j + m] = static_cast<float>(to_right[m]);
          }
        }
        // Where every delay of the batch lies within the range LineReader::Read limits it to and
        // neither the reads nor the writes wrap, the reads take Read's steps without its limit
        // and wrap tests (each still after the writes before it).
        const std::size_t line_length = chorus_line.size();
        const float limit = static_cast<float>(line_length - 3);
        bool within = true;  // a NaN fails the comparisons
        float farthest = 1.0f;
        for (std::size_t c = 0; c < 2; ++c) {
          for (std::size_t j = 0; j < batch; ++j) {
            within = within & (delays[c][j] >= 1.0f) & (delays[c][j] <= limit);
            farthest = std::max(farthest, delays[c][j]);
          }
        }
        const auto w0 = static_cast<std::size_t>(chorus_position);
        if (line_length >= 4 && within &&
            w0 >= static_cast<std::size_t>(static_cast<std::int64_t>(farthest)) + 1 &&
            w0 + batch < line_length) {
          float* const data = chorus_line.data();
          for (std::size_t j = 0; j < batch; ++j) {
            const float dry_l = left[k + j];
            const float dry_r = right[k + j];
            float wet[2];
            for (std::size_t c = 0; c < 2; ++c) {
              const float d = delays[c][j];
              const auto whole = static_cast<std::size_t>(static_cast<std::int64_t>(d));
              const float fraction = d - static_cast<float>(whole);
              const float* const newer = data + (w0 + j - whole);
              wet[c] = newer[0] * (1.0f - fraction) + fraction * newer[-1];
            }
            left[k + j] = dry_l * (1.0f - w) + w * wet[0];
            right[k + j] = dry_r * (1.0f - w) + w * wet[1];
            data[w0 + j] = Storable((dry_l + dry_r) / 2.0f);
          }
          chorus_position = w0 + batch;
          continue;
        }
        for (std::size_t j = 0; j < batch; ++j) {
          const float dry_l = left[k + j];
          const float dry_r = right[k + j];
          const float wet_l = chorus.Read(chorus_position, delays[0][j]);
          const float wet_r = chorus.Read(chorus_position, delays[1][j]);
          left[k + j] = dry_l * (1.0f - w) + w * wet_l;
          right[k + j] = dry_r * (1.0f - w) + w * wet_r;
          WriteLine(chorus_line, chorus_position, (dry_l + dry_r) / 2.0f);
        }
      }
    }
  }

  if (params.delay_enabled && params.delay_mix > 1e-4f) {
    const double seconds = Limit(params.delay_time, 0.001f, 4.0f, 0.001f);
    const auto delay = static_cast<float>(seconds * sample_rate);
    const float mix = std::min(params.delay_mix, 0.95f);
    const float feedback = Limit(params.delay_feedback, 0.0f, 0.92f, 0.0f);
    const LineReader echoes(delay_line);
    const std::size_t line_length = delay_line.size();
    // The read offset as LineReader::Read takes it, for the batches that neither wrap nor read
    // what they write themselves: their echoes are read along the samples in lanes.
    const float d = Limit(delay, 1.0f, static_cast<float>(line_length - 3), 1.0f);
    const auto whole = static_cast<std::size_t>(static_cast<std::int64_t>(d));
    const float fraction = d - static_cast<float>(whole);
    for (std::size_t k = 0; k < n; k += kBatch) {
      const std::size_t batch = std::min(kBatch, n - k);
      const auto w = static_cast<std::size_t>(delay_position);
      if (line_length >= 4 && whole >= batch && w >= whole + 1 && w + batch <= line_length) {
        const float* const newer = delay_line.data() + (w - whole);
        const float* const older = newer - 1;
        float echo[kBatch];
        for (std::size_t j = 0; j < batch; ++j) {
          echo[j] = newer[j] * (1.0f - fraction) + fraction * older[j];
        }
        float* const to = delay_line.data() + w;
        for (std::size_t j = 0; j < batch; ++j) {
          left[k + j] += echo[j] * mix;
          right[k + j] += echo[j] * mix;
          to[j] = Storable(echo[j] * feedback + (sends[0][k + j] + sends[1][k + j]) / 2.0f);
        }
        delay_position = w + batch == line_length ? 0 : w + batch;
        continue;
      }
      for (std::size_t j = k; j < k + batch; ++j) {
        const float echo = echoes.Read(delay_position, delay);
        left[j] += echo * mix;
        right[j] += echo * mix;
        WriteLine(delay_line, delay_position, echo * feedback + (sends[0][j] + sends[1][j]) / 2.0f);
      }
    }
  }

  if (params.reverb_enabled) {
    const float m = std::min(params.reverb_mix, 1.0f);
    if (m > 1e-4f) {
      const float gain = std::sqrt(m);
      for (std::size_t k = 0; k < n; k += kBatch) {
        const std::size_t batch = std::min(kBatch, n - k);
        float wet_left[kBatch];
        float wet_right[kBatch];
        reverb.ProcessRun(sends[2] + k, sends[3] + k, wet_left, wet_right, batch, params);
        for (std::size_t j = 0; j < batch; ++j) {
          left[k + j] += wet_left[j] * gain;
          right[k + j] += wet_right[j] * gain;
        }
      }
    }
  }

  const float post = FiniteOr(params.postTone, 0.0f);
  for (std::size_t k = 0; k < n; k += kBatch) {
    const std::size_t batch = std::min(kBatch, n - k);
    float amounts[kBatch];
    SmootherRun(post_tone, post, amounts, batch);
    float low_left[kBatch];
    float low_right[kBatch];
    OnePolePairRun(post_tone_left, post_tone_right, tone_coefficient, left + k, right + k, low_left,
                   low_right, batch);
    for (std::size_t j = 0; j < batch; ++j) {
      left[k + j] = left[k + j] + amounts[j] * (left[k + j] - low_left[j]);
      right[k + j] = right[k + j] + amounts[j] * (right[k + j] - low_right[j]);
    }
  }

  warmth.amount_target =
      std::isfinite(params.warmth) ? std::clamp(params.warmth, 0.0f, 1.0f) : 0.0f;
  warmth.ProcessRun(left, right, n);

  // Fully faded out at the off cutoff, the stage passes every sample unchanged.
  const bool bright_off = Limit(params.brightness, 20.0f, OutputBrightness::kOffHz,
                                OutputBrightness::kOffHz) == OutputBrightness::kOffHz &&
                          brightness_stage.wet == 0.0f;
  if (bright_off) {
    brightness_stage.wet_target = 1.0f;
  } else {
    brightness_stage.ProcessRun(left, right, n, params.brightness, params.resonance);
  }

  const float width_target = FiniteOr(params.stereoWidth, 1.0f);
  const float trim_target = FiniteOr(params.trim, 1.0f);
  // DcBlocker::Process's steps over a batch: the differences against the previous (finite)
  // input along the samples, then the recursion, without its flush first where FlushState would
  // keep every output as it is (the usual case), else with it again. The two channels' recursions
  // run side by side, so their chains overlap.
  DcBlocker* const blockers[2] = {&dc_left, &dc_right};
  const auto block_dc = [&blockers](const float* const(&x)[2], float(&y)[2][kBatch],
                                    std::size_t count) {
    float steps[2][kBatch];
    for (std::size_t c = 0; c < 2; ++c) {
      DcBlocker& dc = *blockers[c];
      float kept_inputs[kBatch];
      for (std::size_t j = 0; j < count; ++j) {
        kept_inputs[j] = std::isfinite(x[c][j]) ? x[c][j] : 0.0f;
      }
      steps[c][0] = x[c][0] - dc.last_input;
      for (std::size_t j = 1; j < count; ++j) steps[c][j] = x[c][j] - kept_inputs[j - 1];
      dc.last_input = kept_inputs[count - 1];
    }
    float out[2] = {blockers[0]->last_output, blockers[1]->last_output};
    const float pole[2] = {blockers[0]->pole, blockers[1]->pole};
    for (std::size_t j = 0; j < count; ++j) {
      out[0] = steps[0][j] + pole[0] * out[0];
      out[1] = steps[1][j] + pole[1] * out[1];
      y[0][j] = out[0];
      y[1][j] = out[1];
    }
    for (std::size_t c = 0; c < 2; ++c) {
      DcBlocker& dc = *blockers[c];
      if (!FlushKeepsAll(y[c], count)) {
        out[c] = dc.last_output;
        for (std::size_t j = 0; j < count; ++j) {
          out[c] = FlushState(steps[c][j] + pole[c] * out[c]);
          y[c][j] = out[c];
        }
      }
      dc.last_output = out[c];
    }
  };
  for (std::size_t k = 0; k < n; k += kBatch) {
    const std::size_t batch = std::min(kBatch, n - k);
    float widths[kBatch];
    float gains[kBatch];
    SmootherRun(stereo_width, width_target, widths, batch);
    SmootherRun(trim, trim_target, gains, batch);
    float blocked[2][kBatch];
    block_dc({left + k, right + k}, blocked, batch);
    for (std::size_t j = 0; j < batch; ++j) {
      const float l = blocked[0][j];
      const float r = blocked[1][j];
      const float side = (l - r) / 2.0f * (widths[j] - 1.0f);
      left[k + j] = gains[j] * (l + side);
      right[k + j] = gains[j] * (r - side);
    }
  }
}

}  // namespace vantorel::dsp
