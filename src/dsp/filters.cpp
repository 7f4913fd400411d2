#include "dsp/filters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

double UsableRate(double rate) {
  return std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
}

float OrZero(float v) {
  return std::isnan(v) ? 0.0f : v;
}

}  // namespace

namespace {

// The ratio behind TanOfFilterAngle, for a double and for lanes of them alike.
template <typename T>
T TangentRatio(T t) {
  constexpr double kQuarterTurn = std::numbers::pi / 2.0;
  return SineOfQuarterTurn(t) / SineOfQuarterTurn(kQuarterTurn - t);
}

}  // namespace

float TanOfFilterAngle(float angle) {
  if (!(angle >= 0.0f && angle <= 1.5f)) return std::tan(angle);
  return static_cast<float>(TangentRatio(static_cast<double>(angle)));
}

FilterModel FilterModelFor(FilterType type) {
  return static_cast<FilterModel>(type == FilterType::Ladder ? 1 : 0);
}

FilterMode FilterModeFor(FilterType type) {
  const unsigned t = static_cast<unsigned>(type);
  return static_cast<FilterMode>(t < 4 ? t : 0);
}

// ---- DcBlocker
// -----------------------------------------------------------------------------------

void DcBlocker::Prepare(double rate, double cutoff_hz) {
  const double sr = UsableRate(rate);
  const double f = !(cutoff_hz >= 0.1) ? 0.1 : std::min(cutoff_hz, 0.1 * sr);
  pole = static_cast<float>(std::exp(-2.0 * std::numbers::pi * f / sr));
  Reset();
}

void DcBlocker::Reset() {
  last_input = 0.0f;
  last_output = 0.0f;
}

float DcBlocker::Process(float x) {
  const float y = (x - last_input) + pole * last_output;
  last_input = std::isfinite(x) ? x : 0.0f;
  last_output = FlushState(y);
  return last_output;
}

// ---- TptStateVariableFilter
// ----------------------------------------------------------------------

void TptStateVariableFilter::Prepare(double rate) {
  sample_rate = UsableRate(rate);
  Reset();
}

void TptStateVariableFilter::Reset() {
  ic1eq = 0.0f;
  ic2eq = 0.0f;
}

void TptStateVariableFilter::Set(float cutoff_hz, float res) {
  // The floor comes first, so a rate too low for 8 Hz still gets a stable coefficient.
  const double fc =
      std::min(std::max(static_cast<double>(OrZero(cutoff_hz)), 8.0), 0.475 * sample_rate);
  g = TanOfFilterAngle(static_cast<float>(std::numbers::pi * fc / sample_rate));
  const float r = OrZero(res);
  if (r < 0.0f) {
    k = 2.0f;
  } else {
    const float rc = std::min(r, 0.995f);
    k = 1.0f / (0.5f + 19.5f * rc * rc);
  }
  a1 = 1.0f / (1.0f + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

void TptStateVariableFilter::CopyCoefficientsFrom(const TptStateVariableFilter& other) {
  g = other.g;
  k = other.k;
  a1 = other.a1;
  a2 = other.a2;
  a3 = other.a3;
}

float TptStateVariableFilter::Process(float x, FilterMode mode) {
  return ProcessResponses(x).Pick(static_cast<unsigned>(mode));
}

// ---- NonlinearLadder
// -----------------------------------------------------------------------------

void NonlinearLadder::Prepare(double rate) {
  sample_rate = UsableRate(rate);
  ready = 0;
  Reset();
}

void NonlinearLadder::Reset() {
  s1 = 0.0f;
  s2 = 0.0f;
  s3 = 0.0f;
  s4 = 0.0f;
}

void NonlinearLadder::Set(float cutoff_hz, float res, float drv) {
  const double top = 0.44 * sample_rate;
  double fc = OrZero(cutoff_hz);
  fc = fc < 8.0 ? 8.0 : (fc > top ? top : fc);
  // At very low rates the argument can pass pi/2; the clamp keeps the loop gain bounded.
  g = std::clamp(TanOfFilterAngle(static_cast<float>(std::numbers::pi * fc / sample_rate)), 0.0f,
                 1.65f);

  const float r = std::clamp(OrZero(res), 0.0f, 0.985f);
  if (!ready || r != resonance) {
    resonance_gain = 4.2f * std::pow(r, 1.16f);
    makeup = 1.0f + 0.16f * r;
    resonance = r;
  }
  feedback = (1.0f - 0.075f * std::min(g, 1.0f)) * resonance_gain;

  const float d = std::clamp(OrZero(drv), 0.0f, 1.0f);
  if (!ready || d != drive) {
    drive_gain = 1.0f + 8.5f * d;
    bias = 0.018f + 0.045f * d;
    bias_tanh = RationalTanh(bias);  // the same tanh as the shaper, so S(0) is exactly 0
    drive = d;
  }
  ready = 1;
}

void NonlinearLadder::CopyCoefficientsFrom(const NonlinearLadder& other) {
  g = other.g;
  feedback = other.feedback;
  drive_gain = other.drive_gain;
  bias = other.bias;
  bias_tanh = other.bias_tanh;
  makeup = other.makeup;
  resonance_gain = other.resonance_gain;
  resonance = other.resonance;
  drive = other.drive;
  ready = other.ready;
}

namespace {

// The ladder's stage shaper S(v) = tanh(bias + v) - tanh(bias), for one ladder.
struct ScalarLadderShape {
  float bias;
  float bias_tanh;
  [[gnu::always_inline]] float operator()(float v) const {
    return RationalTanh(bias + v) - bias_tanh;
  }
  // tanh(bias + v) for an argument within the tanh's limit, where the clamp changes nothing.
  [[gnu::always_inline]] float Tanh(float v) const { return TanhRatio(bias + v); }
};

// One ladder step on x, for a float or lanes of them, with `shape` the stage shaper: returns the
// output and leaves the new states, unflushed, in s1..s4. One body for a single ladder and for
// ladders side by side in lanes, so a lane gives exactly its ladder's samples. Forced in line
// with its shaper: a call per shaper costs more than its work, and GCC declines on its own.
template <typename T, typename Shape>
[[gnu::always_inline]] inline T LadderStepOf(T x, T& s1, T& s2, T& s3, T& s4, T share, T feedback,
                                             T drive_gain, T makeup, const Shape& shape) {
  // The states' shapers skip the clamp too: a state is twice a stage output less its shaped
  // value, within -3 - 3 tanh(bias)..3 - 3 tanh(bias), and the flush turns a non-finite one to 0,
  // so bias plus a state never reaches the tanh's limit.
  const T st1 = shape.Tanh(s1) - shape.bias_tanh;
  const T st2 = shape.Tanh(s2) - shape.bias_tanh;
  const T st3 = shape.Tanh(s3) - shape.bias_tanh;
  const T st4 = shape.Tanh(s4) - shape.bias_tanh;

  // A stage's output st + share * (S(v) - st), with S(v) = tanh(bias + v) - tanh(bias), is taken
  // as rest + share * tanh(bias + v), rest = st - share * (tanh(bias) + st) worked out off the
  // chain: the chain of ten dependent shapers, which is the ladder's cost, then waits for one
  // multiply and one add per stage instead of two subtractions, a multiply and an add. At rest
  // (st 0, v 0) it still gives exactly 0: -(share * tanh(bias)) + share * tanh(bias).
  const T bias_share = share * shape.bias_tanh;
  const T rest1 = st1 - (bias_share + share * st1);
  const T rest2 = st2 - (bias_share + share * st2);
  const T rest3 = st3 - (bias_share + share * st3);
  const T rest4 = st4 - (bias_share + share * st4);

  // First estimate of the loop output, then one pass with that estimate closing the loop.
  // A shaped value lies within -1 - tanh(bias)..1 - tanh(bias), and each stage output between
  // two of them (share is below 0.63), so the shaper's clamp leaves every argument on the loop's
  // chain as it is but the inputs': those shapers skip it, the same values a few operations
  // sooner.
  const T u = drive_gain * x - feedback * (s4 - 0.055f * s3);
  const T y1 = rest1 + share * shape.Tanh(shape(u));
  const T y2 = rest2 + share * shape.Tanh(y1);
  const T y3 = rest3 + share * shape.Tanh(y2);
  const T y4 = rest4 + share * shape.Tanh(y3);

  const T uc = drive_gain * x - feedback * (y4 - 0.055f * s3);
  const T c1 = rest1 + share * shape.Tanh(shape(uc));
  const T c2 = rest2 + share * shape.Tanh(c1);
  const T c3 = rest3 + share * shape.Tanh(c2);
  const T c4 = rest4 + share * shape.Tanh(c3);

  s1 = c1 + (c1 - st1);
  s2 = c2 + (c2 - st2);
  s3 = c3 + (c3 - st3);
  s4 = c4 + (c4 - st4);
  return c4 * makeup;
}

}  // namespace

float NonlinearLadder::Process(float x) {
  const float out = LadderStepOf(x, s1, s2, s3, s4, g / (1.0f + g), feedback, drive_gain, makeup,
                                 ScalarLadderShape{bias, bias_tanh});
  s1 = FlushState(s1);
  s2 = FlushState(s2);
  s3 = FlushState(s3);
  s4 = FlushState(s4);
  return out;
}

// ---- SelectableFilter
// ----------------------------------------------------------------------------

void SelectableFilter::Prepare(double rate) {
  sample_rate = UsableRate(rate);
  svf.Prepare(sample_rate);
  ladder.Prepare(sample_rate);
  ready = 0;
  for (int i = 0; i < 5; ++i) {
    weights[i] = i == 0 ? 1.0f : 0.0f;
    steps[i] = 0.0f;
  }
  active = 0;
  // 5 ms of the rate as given (only a non-finite rate falls back to the shortest fade).
  const double samples = std::isfinite(rate) ? std::clamp(rate * 0.005, 1.0, 100000.0) : 1.0;
  fade_length = static_cast<std::uint32_t>(samples);
  fade_remaining = 0;
}

void SelectableFilter::Reset(FilterModel model, FilterMode mode) {
  svf.Reset();
  ladder.Reset();
  ready = 0;
  active = static_cast<std::uint64_t>(FilterTypeFor(model, mode));
  for (std::uint64_t i = 0; i < 5; ++i) {
    weights[i] = i == active ? 1.0f : 0.0f;
    steps[i] = 0.0f;
  }
  fade_remaining = 0;
}

void SelectableFilter::Change(float cutoff_hz, float res, float drv, std::uint64_t t,
                              const SelectableFilter* share_from) {
  if (ready && t == active) {
    cutoff = cutoff_hz;
    resonance = res;
    drive = drv;
  } else {
    cutoff = cutoff_hz;
    resonance = res;
    drive = drv;
    ready = 1;
    if (t != active) {
      // The model that is fading in starts from rest unless it is still sounding.
      const float lw = weights[4];
      const float ladder_target = t == 4 ? 1.0f : 0.0f;
      if (t == 4) {
        if (lw == 0.0f && ladder_target == 1.0f) ladder.Reset();
      } else if (lw == 1.0f && ladder_target == 0.0f) {
        svf.Reset();
      }
      active = t;
      fade_remaining = fade_length;
      const float length = static_cast<float>(fade_length);
      for (std::uint64_t i = 0; i < 4; ++i) {
        steps[i] = ((i == t ? 1.0f : 0.0f) - weights[i]) / length;
      }
      steps[4] = (ladder_target - lw) / length;
    }
  }

  const bool sharing = share_from != nullptr && share_from != this && share_from->ready &&
                       share_from->sample_rate == sample_rate && share_from->active == active &&
                       share_from->cutoff == cutoff && share_from->resonance == resonance &&
                       share_from->drive == drive;
  if (t != 4 || weights[4] < 1.0f) {
    if (sharing && (share_from->active < 4 || share_from->weights[4] < 1.0f)) {
      svf.CopyCoefficientsFrom(share_from->svf);
    } else {
      svf.Set(cutoff, resonance);
    }
    if (t != 4 && !(weights[4] > 0.0f)) return;
  }
  if (sharing && (share_from->active == 4 || share_from->weights[4] > 0.0f)) {
    ladder.CopyCoefficientsFrom(share_from->ladder);
  } else {
    ladder.Set(cutoff, resonance, drive);
  }
}

namespace {

// Calls `run` with the state-variable response (0 low, 1 band, 2 high, 3 or above notch) as a
// compile-time constant, so each response gets a loop of its own.
template <typename Run>
void WithResponse(std::uint64_t response, Run&& run) {
  switch (response) {
    case 0:
      run(std::integral_constant<std::uint64_t, 0>{});
      break;
    case 1:
      run(std::integral_constant<std::uint64_t, 1>{});
      break;
    case 2:
      run(std::integral_constant<std::uint64_t, 2>{});
      break;
    default:
      run(std::integral_constant<std::uint64_t, 3>{});
      break;
  }
}

// Leaves a run's states, kept in locals, in the filter (and in the second one of a pair).
template <bool Pair>
void StoreStates(TptStateVariableFilter& a, TptStateVariableFilter& b, float s1, float s2, float t1,
                 float t2) {
  a.ic1eq = s1;
  a.ic2eq = s2;
  if constexpr (Pair) {
    b.ic1eq = t1;
    b.ic2eq = t2;
  }
}

// The loops below work on copies of the filters in locals, so the compiler keeps their states in
// registers instead of storing and reloading them around every sample's output store.
template <std::uint64_t Response, std::size_t N>
void StateVariableRun(TptStateVariableFilter* const (&filters)[N], float* const (&x)[N],
                      std::size_t length) {
  TptStateVariableFilter f[N];
  for (std::size_t c = 0; c < N; ++c) f[c] = *filters[c];
  for (std::size_t r = 0; r < length; ++r) {
    for (std::size_t c = 0; c < N; ++c) {
      x[c][r] =
          Response == 0 ? f[c].ProcessLow(x[c][r]) : f[c].ProcessResponses(x[c][r]).Pick(Response);
    }
  }
  for (std::size_t c = 0; c < N; ++c) {
    filters[c]->ic1eq = f[c].ic1eq;
    filters[c]->ic2eq = f[c].ic2eq;
  }
}

// N settled state-variable filters of one response (0 low, 1 band, 2 high, 3 notch) over their
// channels; false for any other response (the ladder), which they do not run.
template <std::size_t N>
bool StateVariableRunOf(std::uint64_t response, TptStateVariableFilter* const (&filters)[N],
                        float* const (&x)[N], std::size_t length) {
  if (response > 3) return false;
  WithResponse(response, [&](auto r) { StateVariableRun<decltype(r)::value>(filters, x, length); });
  return true;
}

template <typename Update>
void LadderRun(SelectableFilter& first, SelectableFilter* second, float* x, float* y,
               std::size_t length, Update&& update);
void LadderLanesRun(NonlinearLadder* const* ladders, float* const* channels, std::size_t count,
                    std::size_t length);

void StoreLadderStates(NonlinearLadder& to, const NonlinearLadder& from) {
  to.s1 = from.s1;
  to.s2 = from.s2;
  to.s3 = from.s3;
  to.s4 = from.s4;
}

}  // namespace

void SelectableFilter::ProcessRun(float* x, std::size_t length) {
  if (fade_remaining != 0) {
    for (std::size_t r = 0; r < length; ++r) x[r] = Process(x[r]);
    return;
  }
  TptStateVariableFilter* const filters[1] = {&svf};
  float* const channels[1] = {x};
  if (StateVariableRunOf(active, filters, channels, length)) return;
  if (active == 4) {
    NonlinearLadder l = ladder;
    for (std::size_t r = 0; r < length; ++r) x[r] = l.Process(x[r]);
    StoreLadderStates(ladder, l);
    return;
  }
  for (std::size_t r = 0; r < length; ++r) x[r] = Process(x[r]);
}

void SelectableFilter::ProcessPairRun(SelectableFilter& first, SelectableFilter& second, float* x,
                                      float* y, std::size_t length) {
  if (first.fade_remaining != 0 || second.fade_remaining != 0 || first.active != second.active) {
    for (std::size_t r = 0; r < length; ++r) {
      x[r] = first.Process(x[r]);
      y[r] = second.Process(y[r]);
    }
    return;
  }
  TptStateVariableFilter* const filters[2] = {&first.svf, &second.svf};
  float* const channels[2] = {x, y};
  if (StateVariableRunOf(first.active, filters, channels, length)) return;
  if (first.active == 4) {
    LadderRun(first, &second, x, y, length, [](std::size_t) { return false; });
    return;
  }
  first.ProcessRun(x, length);
  second.ProcessRun(y, length);
}

namespace {

// The values FlushState keeps, lane by lane.
FloatLanes::mask_type KeptStates(FloatLanes x) {
  const FloatLanes magnitude = std::experimental::abs(x);
  return magnitude >= 1e-20f && magnitude <= 3.0e38f;
}

using StateBits = std::experimental::rebind_simd_t<std::uint32_t, FloatLanes>;
using SignedStateBits = std::experimental::rebind_simd_t<std::int32_t, FloatLanes>;

// The lanes whose state FlushState keeps, from the bits of the magnitude: positive floats order
// as their bits, NaN above infinity, so a magnitude is kept when its bits lie within those of
// 1e-20 and 3e38. One addition and one compare tell that (the unsigned compare done signed,
// shifted by 2^31), cheaper than the float compares.
inline SignedStateBits::mask_type KeptLanes(FloatLanes x) {
  constexpr std::uint32_t kLow = std::bit_cast<std::uint32_t>(1e-20f);
  constexpr std::uint32_t kHigh = std::bit_cast<std::uint32_t>(3.0e38f);
  constexpr std::uint32_t kShift = 0x80000000u;
  const StateBits magnitude = std::bit_cast<StateBits>(x) & StateBits(0x7fffffffu);
  const auto offset = std::bit_cast<SignedStateBits>(magnitude + StateBits(kShift - kLow));
  return SignedStateBits(static_cast<std::int32_t>(kHigh - kLow + kShift + 1u)) > offset;
}

// KeptLanes, with a state of +0 also taken as kept: FlushState leaves it as it is. A ladder at
// rest (an idle lane) then steps without the flush.
inline SignedStateBits::mask_type KeptOrRestingLanes(FloatLanes x) {
  return KeptLanes(x) || std::bit_cast<SignedStateBits>(x) == SignedStateBits(0);
}

// FlushState lane by lane: tiny, huge and non-finite states become 0.
FloatLanes FlushedStates(FloatLanes x) {
  std::experimental::where(!KeptStates(x), x) = FloatLanes(0.0f);
  return x;
}

// Lanes interleaved from the first halves (the second halves with High) of a and b: a[0], b[0],
// a[1], b[1], ... Each is one shuffle of two vectors.
template <bool High>
FloatLanes Interleaved(FloatLanes a, FloatLanes b) {
  constexpr std::size_t kHalf = FloatLanes::size() / 2;
  return FloatLanes([&](auto j) {
    constexpr std::size_t i = j;
    constexpr std::size_t from = (High ? kHalf : 0) + i / 2;
    return i % 2 == 0 ? a[from] : b[from];
  });
}

// A square of lanes transposed in place, rows to columns: as many rounds of interleaving the
// first half of the rows with the second half as the lanes take bits to count.
inline void Transpose(FloatLanes (&rows)[FloatLanes::size()]) {
  constexpr std::size_t kLanes = FloatLanes::size();
  for (std::size_t round = 1; round < kLanes; round *= 2) {
    FloatLanes next[kLanes];
    for (std::size_t i = 0; i < kLanes / 2; ++i) {
      next[2 * i] = Interleaved<false>(rows[i], rows[i + kLanes / 2]);
      next[2 * i + 1] = Interleaved<true>(rows[i], rows[i + kLanes / 2]);
    }
    for (std::size_t i = 0; i < kLanes; ++i) rows[i] = next[i];
  }
}

// One vector of lanes of settled state-variable filters.
struct StateVariableGroup {
  FloatLanes c1, c2, c3, damping, responses, s1, s2;

  // The coefficients and states of kLanes filters, one per lane, straight from the filters. The
  // low response reads neither the damping nor the choice of response, so OnlyLow leaves their
  // lanes at 0.
  template <bool OnlyLow>
  static StateVariableGroup Gather(TptStateVariableFilter* const* f, const float* responses) {
    StateVariableGroup q;
    q.c1 = FloatLanes([&](auto j) { return f[j]->a1; });
    q.c2 = FloatLanes([&](auto j) { return f[j]->a2; });
    q.c3 = FloatLanes([&](auto j) { return f[j]->a3; });
    q.s1 = FloatLanes([&](auto j) { return f[j]->ic1eq; });
    q.s2 = FloatLanes([&](auto j) { return f[j]->ic2eq; });
    if constexpr (OnlyLow) {
      q.damping = FloatLanes(0.0f);
      q.responses = FloatLanes(0.0f);
    } else {
      q.damping = FloatLanes([&](auto j) { return f[j]->k; });
      q.responses = FloatLanes(responses, std::experimental::element_aligned);
    }
    return q;
  }

  // The states back into the filters, lane by lane.
  void Scatter(TptStateVariableFilter* const* f) const {
    for (std::size_t j = 0; j < FloatLanes::size(); ++j) {
      f[j]->ic1eq = s1[j];
      f[j]->ic2eq = s2[j];
    }
  }

  // One sample, returning the response each lane picks. The states are left unflushed: the flush
  // leaves them as they are unless one left the range, which the caller checks off the chain of
  // dependent operations the recursion is.
  template <bool OnlyLow>
  FloatLanes Step(FloatLanes x) {
    namespace stdx = std::experimental;
    const FloatLanes e = x - s2;
    const FloatLanes band = c1 * s1 + c2 * e;
    const FloatLanes low = s2 + c2 * s1 + c3 * e;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    FloatLanes y = low;
    if constexpr (!OnlyLow) {
      const FloatLanes high = x - damping * band - low;
      stdx::where(responses == 1.0f, y) = band;
      stdx::where(responses == 2.0f, y) = high;
      stdx::where(responses == 3.0f, y) = low + high;
    }
    return y;
  }

  // Lanes whose states the flush keeps as they are.
  SignedStateBits::mask_type Kept() const { return KeptLanes(s1) && KeptLanes(s2); }

  void Flush() {
    s1 = FlushedStates(s1);
    s2 = FlushedStates(s2);
  }
};

// The lanes of up to 2 * FloatLanes::size() settled state-variable filters: each lane's filter
// and samples. An idle lane runs a scratch filter whose states are both 1 (band = s1 and low = s2
// whatever its input of 0), a value the flush keeps, so it never asks for the flush; it reads
// zeros and writes to a scratch block.
struct SideBySideLanes {
  static constexpr std::size_t kWidth = 2 * FloatLanes::size();
  static constexpr std::size_t kBlock = 16;
  TptStateVariableFilter* filters[kWidth];
  const float* in[kWidth];
  float* out[kWidth];
  alignas(64) float takes_feed[kWidth];
  alignas(64) float responses[kWidth];
  alignas(64) float idle_input[kBlock];
  alignas(64) float idle_output[kBlock];
  TptStateVariableFilter idle;
};

// Settled state-variable filters side by side over `Groups` (1 or 2) vectors of lanes, lanes
// `first_lane`.. of `lanes`: lane i (lane i % kLanes of vector i / kLanes) runs its filter from
// in[i] into out[i], in place when they are the same. The vectors' chains are independent, so the
// processor overlaps them. With Fed, a lane of the second vector whose takes_feed is set filters
// the same lane's output of the first vector, sample by sample, instead of its input; the outputs
// of a sample are stored in lane order, so such a lane sharing its feeder's samples writes last.
template <std::size_t Groups, bool OnlyLow, bool Fed>
void StateVariableLanes(SideBySideLanes& lanes, std::size_t first_lane, std::size_t length) {
  namespace stdx = std::experimental;
  static_assert(Groups == 1 || Groups == 2);
  static_assert(!Fed || Groups == 2);
  constexpr std::size_t kLanes = FloatLanes::size();
  constexpr std::size_t kWidth = Groups * kLanes;
  constexpr std::size_t kBlock = SideBySideLanes::kBlock;
  const float* const idle_input = lanes.idle_input;
  float* const idle_output = lanes.idle_output;
  const float** const in = lanes.in + first_lane;
  float** const out = lanes.out + first_lane;
  TptStateVariableFilter* const* const filters = lanes.filters + first_lane;
  StateVariableGroup first =
      StateVariableGroup::Gather<OnlyLow>(filters, lanes.responses + first_lane);
  StateVariableGroup second = first;
  if constexpr (Groups == 2) {
    second = StateVariableGroup::Gather<OnlyLow>(filters + kLanes,
                                                 lanes.responses + first_lane + kLanes);
  }
  const FloatLanes::mask_type takes_feed =
      FloatLanes(lanes.takes_feed + first_lane + (Groups - 1) * kLanes, stdx::element_aligned) ==
      1.0f;
  for (std::size_t begin = 0; begin < length; begin += kBlock) {
    const std::size_t n = std::min(kBlock, length - begin);
    if (begin != 0) {
      // The lanes that read or write samples move on to this block; the others stay on zeros
      // and scratch.
      for (std::size_t i = 0; i < kWidth; ++i) {
        if (in[i] != idle_input) in[i] += kBlock;
        if (out[i] != idle_output) out[i] += kBlock;
      }
    }
    // The block's inputs, a row of lanes per sample: each step then loads its lanes at once.
    // Every input is read before any output is written, as the steps would: a step reads only
    // its own sample, which no earlier step writes.
    alignas(64) float xs[kBlock][kWidth];
    alignas(64) float ys[kBlock][kWidth];
    const std::size_t whole = n - n % kLanes;
    for (std::size_t g = 0; g < Groups; ++g) {
      for (std::size_t r = 0; r < whole; r += kLanes) {
        FloatLanes tile[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j) {
          tile[j].copy_from(in[g * kLanes + j] + r, stdx::element_aligned);
        }
        Transpose(tile);
        for (std::size_t k = 0; k < kLanes; ++k) {
          tile[k].copy_to(&xs[r + k][g * kLanes], stdx::vector_aligned);
        }
      }
    }
    for (std::size_t r = whole; r < n; ++r) {
      for (std::size_t i = 0; i < kWidth; ++i) xs[r][i] = in[i][r];
    }
    // The steps run unflushed while the smallest and largest state magnitudes they pass through
    // stay within the range the flush keeps and the last states are finite (a NaN or an infinity
    // never turns finite again in these steps); otherwise the block runs again from its first
    // states with the flush told every step.
    const StateVariableGroup first_start = first;
    const StateVariableGroup second_start = second;
    FloatLanes smallest(1.0f);
    FloatLanes largest(1.0f);
    for (std::size_t r = 0; r < n; ++r) {
      const FloatLanes y0 = first.Step<OnlyLow>(FloatLanes(xs[r], stdx::vector_aligned));
      FloatLanes m1 = stdx::abs(first.s1);
      FloatLanes m2 = stdx::abs(first.s2);
      smallest = stdx::min(smallest, stdx::min(m1, m2));
      largest = stdx::max(largest, stdx::max(m1, m2));
      y0.copy_to(ys[r], stdx::vector_aligned);
      if constexpr (Groups == 2) {
        FloatLanes x(xs[r] + kLanes, stdx::vector_aligned);
        if constexpr (Fed) stdx::where(takes_feed, x) = y0;
        const FloatLanes y1 = second.Step<OnlyLow>(x);
        m1 = stdx::abs(second.s1);
        m2 = stdx::abs(second.s2);
        smallest = stdx::min(smallest, stdx::min(m1, m2));
        largest = stdx::max(largest, stdx::max(m1, m2));
        y1.copy_to(ys[r] + kLanes, stdx::vector_aligned);
      }
    }
    bool kept =
        stdx::all_of(smallest >= 1e-20f && largest <= 3.0e38f) && stdx::all_of(first.Kept());
    if constexpr (Groups == 2) kept = kept && stdx::all_of(second.Kept());
    if (!kept) {
      first = first_start;
      second = second_start;
      for (std::size_t r = 0; r < n; ++r) {
        const FloatLanes y0 = first.Step<OnlyLow>(FloatLanes(xs[r], stdx::vector_aligned));
        SignedStateBits::mask_type step_kept = first.Kept();
        y0.copy_to(ys[r], stdx::vector_aligned);
        if constexpr (Groups == 2) {
          FloatLanes x(xs[r] + kLanes, stdx::vector_aligned);
          if constexpr (Fed) stdx::where(takes_feed, x) = y0;
          second.Step<OnlyLow>(x).copy_to(ys[r] + kLanes, stdx::vector_aligned);
          step_kept = step_kept && second.Kept();
        }
        if (!stdx::all_of(step_kept)) {
          first.Flush();
          second.Flush();
        }
      }
    }
    // The outputs in lane order, so a lane sharing its feeder's samples writes last.
    for (std::size_t g = 0; g < Groups; ++g) {
      for (std::size_t r = 0; r < whole; r += kLanes) {
        FloatLanes tile[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
          tile[k].copy_from(&ys[r + k][g * kLanes], stdx::vector_aligned);
        }
        Transpose(tile);
        for (std::size_t j = 0; j < kLanes; ++j) {
          tile[j].copy_to(out[g * kLanes + j] + r, stdx::element_aligned);
        }
      }
    }
    for (std::size_t r = whole; r < n; ++r) {
      for (std::size_t i = 0; i < kWidth; ++i) out[i][r] = ys[r][i];
    }
  }
  first.Scatter(filters);
  if constexpr (Groups == 2) second.Scatter(filters + kLanes);
}

template <std::size_t Groups, bool Fed>
void StateVariableLanesOf(bool only_low, SideBySideLanes& lanes, std::size_t first_lane,
                          std::size_t length) {
  if (only_low) {
    StateVariableLanes<Groups, true, Fed>(lanes, first_lane, length);
  } else {
    StateVariableLanes<Groups, false, Fed>(lanes, first_lane, length);
  }
}

}  // namespace

void SelectableFilter::ProcessSideBySide(SelectableFilter* const* filters, float* const* channels,
                                         std::size_t count, std::size_t length, const int* feed) {
  constexpr std::size_t kLanes = FloatLanes::size();
  constexpr std::size_t kWidth = SideBySideLanes::kWidth;
  static_assert(kLanes >= 2 && kSideBySide <= kWidth);
  SideBySideLanes lanes;
  lanes.idle.ic1eq = 1.0f;
  lanes.idle.ic2eq = 1.0f;
  std::fill_n(lanes.idle_input, SideBySideLanes::kBlock, 0.0f);
  std::fill_n(lanes.takes_feed, kWidth, 0.0f);
  std::size_t filled = 0;
  std::uint64_t unsettled = count <= kSideBySide ? 0 : 1;
  std::uint64_t responses = 0;
  for (std::size_t i = 0; i < kWidth; ++i) {
    SelectableFilter* const f = i < count ? filters[i] : nullptr;
    lanes.filters[i] = f != nullptr ? &f->svf : &lanes.idle;
    lanes.in[i] = f != nullptr ? channels[i] : lanes.idle_input;
    lanes.out[i] = f != nullptr ? channels[i] : lanes.idle_output;
    if (f == nullptr) continue;
    ++filled;
    unsettled |= f->fade_remaining;
    responses |= f->active;
  }
  if (unsettled == 0 && (responses & 4u) != 0) {
    // Settled ladders run first, side by side in lanes of their own, then the other filters. A
    // state-variable filter fed by a ladder then filters the samples the ladder left in place.
    // A fed ladder would have to wait for its feeder, so such a set runs one by one.
    NonlinearLadder* ladders[kSideBySide];
    float* ladder_channels[kSideBySide];
    SelectableFilter* ladder_filter = nullptr;
    SelectableFilter* others[kSideBySide];
    int other_feed[kSideBySide];
    std::size_t ladder_count = 0;
    bool ordered = true;
    for (std::size_t i = 0; i < count; ++i) {
      others[i] = filters[i];
      other_feed[i] = feed != nullptr ? feed[i] : -1;
      if (filters[i] == nullptr || filters[i]->active != 4) continue;
      ordered = ordered && other_feed[i] < 0;
      ladder_filter = filters[i];
      ladders[ladder_count] = &filters[i]->ladder;
      ladder_channels[ladder_count++] = channels[i];
      others[i] = nullptr;
    }
    if (ordered) {
      for (std::size_t i = 0; i < count; ++i) {
        const auto from = static_cast<std::size_t>(other_feed[i]);
        if (other_feed[i] >= 0 && from < count && others[from] == nullptr) other_feed[i] = -1;
      }
      if (ladder_count == 1) {
        ladder_filter->ProcessRun(ladder_channels[0], length);
      } else {
        LadderLanesRun(ladders, ladder_channels, ladder_count, length);
      }
      ProcessSideBySide(others, channels, count, length, feed != nullptr ? other_feed : nullptr);
      return;
    }
  }
  // Any response past notch (the ladder) leaves the bits of 3.
  bool settled = unsettled == 0 && responses < 4;
  const bool only_low = responses == 0;
  if (!only_low) {
    // Only the other responses read the choice of response.
    for (std::size_t i = 0; i < kWidth; ++i) {
      const SelectableFilter* const f = i < count ? filters[i] : nullptr;
      lanes.responses[i] =
          f != nullptr ? static_cast<float>(static_cast<int>(f->active & 3u)) : 0.0f;
    }
  }
  bool any_fed = false;
  bool same_lane = true;
  if (feed != nullptr && settled) {
    for (std::size_t i = 0; i < count; ++i) {
      if (feed[i] < 0 || filters[i] == nullptr) continue;
      // The feeder must be a filled channel of a lower vector, computed before this one.
      const auto from = static_cast<std::size_t>(feed[i]);
      settled = from < count && filters[from] != nullptr && from / kLanes < i / kLanes;
      if (!settled) break;
      any_fed = true;
      same_lane = same_lane && from + kLanes == i;
      lanes.takes_feed[i] = 1.0f;
      lanes.in[i] = channels[from];
    }
  }
  if (!settled || filled < 2) {
    // One by one in channel order: a fed channel shares its feeder's samples, so it reads the
    // feeder's output.
    for (std::size_t i = 0; i < count; ++i) {
      if (filters[i] != nullptr) filters[i]->ProcessRun(channels[i], length);
    }
    return;
  }
  if (count <= kLanes) {
    StateVariableLanesOf<1, false>(only_low, lanes, 0, length);
  } else if (!any_fed) {
    StateVariableLanesOf<2, false>(only_low, lanes, 0, length);
  } else if (same_lane) {
    StateVariableLanesOf<2, true>(only_low, lanes, 0, length);
  } else {
    // A feeder in another lane: the first vector runs the whole run first, so a fed channel
    // reads its feeder's output from the feeder's samples.
    StateVariableLanesOf<1, false>(only_low, lanes, 0, length);
    StateVariableLanesOf<1, false>(only_low, lanes, kLanes, length);
  }
}

namespace {

// Whether FlushState keeps a state as it is, from its bits: positive floats order as their bits,
// NaN above infinity, so one subtraction and one unsigned compare tell it.
inline bool KeptState(float x) {
  constexpr std::uint32_t kLow = std::bit_cast<std::uint32_t>(1e-20f);
  constexpr std::uint32_t kHigh = std::bit_cast<std::uint32_t>(3.0e38f);
  return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) - kLow <= kHigh - kLow;
}

// The coefficients TptStateVariableFilter::Set computes from a cutoff and a resonance, for
// FloatLanes::size() settings at once: the tangents in double lanes, the rest in float lanes,
// with the same operations.
struct MovingCoefficients {
  static constexpr std::size_t kLanes = FloatLanes::size();
  alignas(64) float g[kLanes];
  alignas(64) float k[kLanes];
  alignas(64) float a1[kLanes];
  alignas(64) float a2[kLanes];
  alignas(64) float a3[kLanes];

  // Settings i..i + kLanes of cutoff and resonance, neither NaN.
  void Compute(const float* cutoff, const float* resonance, double rate) {
    namespace stdx = std::experimental;
    constexpr std::size_t kDoubles = DoubleLanes::size();
    static_assert(kLanes % kDoubles == 0);
    alignas(64) double tangent[kLanes];
    for (std::size_t r = 0; r < kLanes; r += kDoubles) {
      // The floor first, then the top, the angle in float. Every angle is then within
      // 0..1.4923, where TanOfFilterAngle takes the ratio.
      DoubleLanes fc([&](auto j) { return static_cast<double>(cutoff[r + j]); });
      fc = stdx::min(stdx::max(fc, DoubleLanes(8.0)), DoubleLanes(0.475 * rate));
      const DoubleLanes angle = DoubleLanes(std::numbers::pi) * fc / DoubleLanes(rate);
      const auto rounded = stdx::static_simd_cast<double>(
          stdx::static_simd_cast<stdx::rebind_simd_t<float, DoubleLanes>>(angle));
      TangentRatio(rounded).copy_to(tangent + r, stdx::vector_aligned);
    }
    const FloatLanes q(resonance, stdx::element_aligned);
    const FloatLanes rc = stdx::min(q, FloatLanes(0.995f));
    FloatLanes damping = 1.0f / (0.5f + 19.5f * rc * rc);
    stdx::where(q < 0.0f, damping) = FloatLanes(2.0f);
    const FloatLanes gain([&](auto j) { return static_cast<float>(tangent[j]); });
    const FloatLanes c1 = 1.0f / (1.0f + gain * (gain + damping));
    const FloatLanes c2 = gain * c1;
    const FloatLanes c3 = gain * c2;
    damping.copy_to(k, stdx::vector_aligned);
    gain.copy_to(g, stdx::vector_aligned);
    c1.copy_to(a1, stdx::vector_aligned);
    c2.copy_to(a2, stdx::vector_aligned);
    c3.copy_to(a3, stdx::vector_aligned);
  }
};

// One sample of a filter and, with Pair, of its partner y[r]: `step` takes an input and the two
// states and gives the output and the new states. The flush is taken only when a new state leaves
// the range it keeps, off the chain of dependent operations the recursion is.
template <bool Pair, typename Step>
inline void StepKeptOrFlushed(const Step& step, float& x, float* y, std::size_t r, float& s1,
                              float& s2, float& t1, float& t2) {
  float n1;
  float n2;
  x = step(x, s1, s2, n1, n2);
  // Bitwise on purpose: every state is tested without a branch between the tests.
  int kept = static_cast<int>(KeptState(n1)) & static_cast<int>(KeptState(n2));
  float m1 = 0.0f;
  float m2 = 0.0f;
  if constexpr (Pair) {
    y[r] = step(y[r], t1, t2, m1, m2);
    kept = kept & static_cast<int>(KeptState(m1)) & static_cast<int>(KeptState(m2));
  }
  if (!kept) {
    n1 = FlushState(n1);
    n2 = FlushState(n2);
    m1 = FlushState(m1);
    m2 = FlushState(m2);
  }
  s1 = n1;
  s2 = n2;
  t1 = m1;
  t2 = m2;
}

// A stereo pair's two values side by side in lanes: the even lanes the first, the odd the second
// (the lanes past two repeat them, so they flush exactly when those do).
inline FloatLanes PairLanes(float first, float second) {
  return FloatLanes([&](auto j) { return j % 2 == 0 ? first : second; });
}

// One sample of a stereo pair that shares its coefficients, both channels in one vector step: the
// operations of the scalar steps lane by lane, the flush told for the lanes at once.
template <std::uint64_t Response>
inline void PairStep(FloatLanes c1, FloatLanes c2, FloatLanes c3, FloatLanes damping, float& x,
                     float& y, FloatLanes& s1, FloatLanes& s2) {
  namespace stdx = std::experimental;
  const FloatLanes in = PairLanes(x, y);
  const FloatLanes e = in - s2;
  const FloatLanes band = c1 * s1 + c2 * e;
  const FloatLanes low = s2 + c2 * s1 + c3 * e;
  FloatLanes n1 = 2.0f * band - s1;
  FloatLanes n2 = 2.0f * low - s2;
  FloatLanes out = low;
  if constexpr (Response != 0) {
    const FloatLanes high = in - damping * band - low;
    out = Response == 1 ? band : (Response == 2 ? high : low + high);
  }
  if (!stdx::all_of(KeptLanes(n1) && KeptLanes(n2))) {
    n1 = FlushedStates(n1);
    n2 = FlushedStates(n2);
  }
  s1 = n1;
  s2 = n2;
  x = out[0];
  y = out[1];
}

// Settled state-variable filters (the second only with Pair) over n samples, each sample r set
// to cutoff[r] and resonance[r] (given for n rounded up to a whole number of lanes): exactly
// Set and ProcessResponses(x).Pick(Response) per sample, the states' flush taken only when a
// state leaves the range it keeps, off the chain of dependent operations the recursion is. The
// coefficients are computed a vector of samples ahead of the recursion that uses them, so the
// processor overlaps the two. Leaves the last sample's coefficients in `last`.
template <std::uint64_t Response, bool Pair>
void MovingStateVariableRun(TptStateVariableFilter& a, TptStateVariableFilter& b,
                            const float* cutoff, const float* resonance, double rate, float* x,
                            float* y, std::size_t n, MovingCoefficients& last) {
  constexpr std::size_t kLanes = MovingCoefficients::kLanes;
  float s1 = a.ic1eq;
  float s2 = a.ic2eq;
  float t1 = b.ic1eq;
  float t2 = b.ic2eq;
  MovingCoefficients groups[2];
  groups[0].Compute(cutoff, resonance, rate);
  for (std::size_t begin = 0, group = 0; begin < n; begin += kLanes, group ^= 1) {
    if (begin + kLanes < n) {
      groups[group ^ 1].Compute(cutoff + begin + kLanes, resonance + begin + kLanes, rate);
    }
    const MovingCoefficients& c = groups[group];
    const std::size_t end = std::min(n, begin + kLanes);
    if constexpr (Pair) {
      // The two channels side by side in lanes, each sample's coefficients spread over them.
      FloatLanes v1 = PairLanes(s1, t1);
      FloatLanes v2 = PairLanes(s2, t2);
      for (std::size_t r = begin; r < end; ++r) {
        const std::size_t i = r - begin;
        PairStep<Response>(FloatLanes(c.a1[i]), FloatLanes(c.a2[i]), FloatLanes(c.a3[i]),
                           FloatLanes(c.k[i]), x[r], y[r], v1, v2);
      }
      s1 = v1[0];
      s2 = v2[0];
      t1 = v1[1];
      t2 = v2[1];
    } else {
      for (std::size_t r = begin; r < end; ++r) {
        const std::size_t i = r - begin;
        const auto step = [&](float in, float c1, float c2, float& n1, float& n2) {
          const float e = in - c2;
          const float band = c.a1[i] * c1 + c.a2[i] * e;
          const float low = c2 + c.a2[i] * c1 + c.a3[i] * e;
          n1 = 2.0f * band - c1;
          n2 = 2.0f * low - c2;
          if constexpr (Response == 0) {
            return low;
          } else {
            const float high = in - c.k[i] * band - low;
            return Response == 1 ? band : (Response == 2 ? high : low + high);
          }
        };
        StepKeptOrFlushed<Pair>(step, x[r], y, r, s1, s2, t1, t2);
      }
    }
    if (end == n) {
      const std::size_t i = n - 1 - begin;
      last.g[0] = c.g[i];
      last.k[0] = c.k[i];
      last.a1[0] = c.a1[i];
      last.a2[0] = c.a2[i];
      last.a3[0] = c.a3[i];
    }
  }
  StoreStates<Pair>(a, b, s1, s2, t1, t2);
}

}  // namespace

namespace {

// Ladders side by side in lanes, lane j running ladders[j]: NonlinearLadder::Process's
// operations lane by lane, so each lane gives exactly the samples its ladder would. The lanes'
// recursions then share one chain of dependent operations instead of running one after the
// other, the cost of a ladder being that chain. A ladder may take several lanes; they hold the
// same values.
struct LadderLanes {
  static constexpr std::size_t kLanes = FloatLanes::size();
  static constexpr float kTanhLimit = kRationalTanhLimit;
  using Ladders = NonlinearLadder* const[kLanes];

  FloatLanes share, feedback, drive_gain, bias, bias_tanh, makeup;
  FloatLanes s1, s2, s3, s4;

  void TakeCoefficients(const Ladders& l) {
    share = FloatLanes([&](auto j) { return l[j]->g / (1.0f + l[j]->g); });
    feedback = FloatLanes([&](auto j) { return l[j]->feedback; });
    drive_gain = FloatLanes([&](auto j) { return l[j]->drive_gain; });
    bias = FloatLanes([&](auto j) { return l[j]->bias; });
    bias_tanh = FloatLanes([&](auto j) { return l[j]->bias_tanh; });
    makeup = FloatLanes([&](auto j) { return l[j]->makeup; });
  }

  void TakeStates(const Ladders& l) {
    s1 = FloatLanes([&](auto j) { return l[j]->s1; });
    s2 = FloatLanes([&](auto j) { return l[j]->s2; });
    s3 = FloatLanes([&](auto j) { return l[j]->s3; });
    s4 = FloatLanes([&](auto j) { return l[j]->s4; });
  }

  void StoreStates(const Ladders& l) const {
    for (std::size_t j = 0; j < kLanes; ++j) {
      l[j]->s1 = s1[j];
      l[j]->s2 = s2[j];
      l[j]->s3 = s3[j];
      l[j]->s4 = s4[j];
    }
  }

  // RationalTanh's operations, lane by lane.
  struct Shape {
    FloatLanes bias;
    FloatLanes bias_tanh;
    [[gnu::always_inline]] FloatLanes operator()(FloatLanes v) const {
      v += bias;
      std::experimental::where(v < -kTanhLimit, v) = FloatLanes(-kTanhLimit);
      std::experimental::where(v > kTanhLimit, v) = FloatLanes(kTanhLimit);
      return TanhRatioOf(v, kTanhRatioTerms, kTanhRatioTerms + 7) - bias_tanh;
    }
    // tanh(bias + v) for an argument within the tanh's limit, where the clamp changes nothing.
    [[gnu::always_inline]] FloatLanes Tanh(FloatLanes v) const {
      return TanhRatioOf(v + bias, kTanhRatioTerms, kTanhRatioTerms + 7);
    }
  };

  [[gnu::always_inline]] FloatLanes Step(FloatLanes x) {
    const FloatLanes out = LadderStepOf(x, s1, s2, s3, s4, share, feedback, drive_gain, makeup,
                                        Shape{bias, bias_tanh});
    // The flush leaves the states as they are unless one left its range.
    if (!std::experimental::all_of(KeptOrRestingLanes(s1) && KeptOrRestingLanes(s2) &&
                                   KeptOrRestingLanes(s3) && KeptOrRestingLanes(s4))) {
      s1 = FlushedStates(s1);
      s2 = FlushedStates(s2);
      s3 = FlushedStates(s3);
      s4 = FlushedStates(s4);
    }
    return out;
  }
};

// Settled ladders that a run keeps settled: of the ladder type, not fading and set to it.
bool SettledLadders(std::uint64_t type, const SelectableFilter& first,
                    const SelectableFilter* second) {
  const auto settled = [type](const SelectableFilter& f) {
    return type == 4 && f.active == 4 && f.fade_remaining == 0;
  };
  return settled(first) && (second == nullptr || settled(*second));
}

// Settled ladders (the second, if given, on y) over a run, the two channels side by side in
// lanes: before sample r, update(r) makes that sample's settings on the filters and says whether
// it may have changed them. Such settings change coefficients only, so the samples and states are
// exactly those of Process after each update.
template <typename Update>
void LadderRun(SelectableFilter& first, SelectableFilter* second, float* x, float* y,
               std::size_t length, Update&& update) {
  NonlinearLadder* const a = &first.ladder;
  NonlinearLadder* const b = second != nullptr ? &second->ladder : a;
  // The first in the even lanes, the second in the odd ones.
  const LadderLanes::Ladders ladders = {a, b, a, b};
  static_assert(LadderLanes::kLanes == 4);
  LadderLanes lanes;
  lanes.TakeCoefficients(ladders);
  lanes.TakeStates(ladders);
  for (std::size_t r = 0; r < length; ++r) {
    if (update(r)) lanes.TakeCoefficients(ladders);
    const FloatLanes out = lanes.Step(PairLanes(x[r], second != nullptr ? y[r] : x[r]));
    x[r] = out[0];
    if (second != nullptr) y[r] = out[1];
  }
  lanes.StoreStates(ladders);
}

// Up to 2 * FloatLanes::size() settled ladders, each over its own channel in place, side by side
// in lanes: ladder i in lane i % FloatLanes::size() of vector i / FloatLanes::size(). The two
// vectors' chains are independent, so the processor overlaps them. Idle lanes run a ladder at
// rest on silence, which stays exactly 0.
void LadderLanesRun(NonlinearLadder* const* ladders, float* const* channels, std::size_t count,
                    std::size_t length) {
  constexpr std::size_t kLanes = LadderLanes::kLanes;
  NonlinearLadder rest;
  rest.Set(1000.0f, 0.0f, 0.0f);  // its shaper's offset cancels exactly: S(0) is 0
  const auto ladder_of = [&](std::size_t i) { return i < count ? ladders[i] : &rest; };
  const LadderLanes::Ladders low = {ladder_of(0), ladder_of(1), ladder_of(2), ladder_of(3)};
  const LadderLanes::Ladders high = {ladder_of(4), ladder_of(5), ladder_of(6), ladder_of(7)};
  static_assert(kLanes == 4);
  const auto input = [&](std::size_t first, std::size_t r) {
    return FloatLanes([&](auto j) { return first + j < count ? channels[first + j][r] : 0.0f; });
  };
  const auto output = [&](std::size_t first, std::size_t r, FloatLanes y) {
    for (std::size_t j = 0; j < kLanes && first + j < count; ++j) channels[first + j][r] = y[j];
  };
  LadderLanes a;
  a.TakeCoefficients(low);
  a.TakeStates(low);
  if (count <= kLanes) {
    for (std::size_t r = 0; r < length; ++r) output(0, r, a.Step(input(0, r)));
    a.StoreStates(low);
    return;
  }
  LadderLanes b;
  b.TakeCoefficients(high);
  b.TakeStates(high);
  for (std::size_t r = 0; r < length; ++r) {
    const FloatLanes ya = a.Step(input(0, r));
    const FloatLanes yb = b.Step(input(kLanes, r));
    output(0, r, ya);
    output(kLanes, r, yb);
  }
  a.StoreStates(low);
  b.StoreStates(high);
}

}  // namespace

void SelectableFilter::SetAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                                        const float* cutoff_hz, float res, float drv,
                                        FilterModel model, FilterMode mode, float* x, float* y,
                                        std::size_t length) {
  constexpr std::size_t kPiece = 16;
  float resonances[kPiece];
  float drives[kPiece];
  std::fill_n(resonances, kPiece, res);
  std::fill_n(drives, kPiece, drv);
  for (std::size_t begin = 0; begin < length; begin += kPiece) {
    SetAndProcessRun(first, second, cutoff_hz + begin, resonances, drives, model, mode, x + begin,
                     y != nullptr ? y + begin : nullptr, std::min(kPiece, length - begin));
  }
}

void SelectableFilter::SetAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                                        const float* cutoff_hz, const float* res, const float* drv,
                                        FilterModel model, FilterMode mode, float* x, float* y,
                                        std::size_t length) {
  namespace stdx = std::experimental;
  if (length == 0) return;
  const std::uint64_t t = static_cast<std::uint64_t>(FilterTypeFor(model, mode));
  const auto settled = [t](const SelectableFilter& f) {
    return f.ready && f.fade_remaining == 0 && f.active == t && t < 4 && f.weights[4] == 0.0f;
  };
  bool fast = settled(first);
  if (second != nullptr) {
    fast = fast && settled(*second) && second->sample_rate == first.sample_rate &&
           second->cutoff == first.cutoff && second->resonance == first.resonance &&
           second->drive == first.drive;
  }
  // Bitwise on purpose, so the scan needs no branch per sample.
  int any_nan = 0;
  for (std::size_t r = 0; r < length; ++r) {
    any_nan |= static_cast<int>(std::isnan(cutoff_hz[r])) | static_cast<int>(std::isnan(res[r])) |
               static_cast<int>(std::isnan(drv[r]));
  }
  if (SettledLadders(t, first, second)) {
    LadderRun(first, second, x, y, length, [&](std::size_t r) {
      const bool changed = first.Set(cutoff_hz[r], res[r], drv[r], model, mode, nullptr);
      if (changed && second != nullptr) {
        second->Set(cutoff_hz[r], res[r], drv[r], model, mode, &first);
      }
      return changed;
    });
    return;
  }
  if (!fast || any_nan) {
    for (std::size_t r = 0; r < length; ++r) {
      if (first.Set(cutoff_hz[r], res[r], drv[r], model, mode, nullptr) && second != nullptr) {
        second->Set(cutoff_hz[r], res[r], drv[r], model, mode, &first);
      }
      x[r] = first.Process(x[r]);
      if (second != nullptr) y[r] = second->Process(y[r]);
    }
    return;
  }
  // Settled and keeping its type, each step's Set leaves the coefficients TptStateVariableFilter
  // Set computes from that step's cutoff and resonance (unchanged ones keep the coefficients they
  // gave before), so they are computed for the whole run at once: the tangents in double lanes,
  // the rest in float lanes, with the same operations as Set.
  TptStateVariableFilter a = first.svf;
  TptStateVariableFilter b = second != nullptr ? second->svf : first.svf;
  const double rate = first.sample_rate;
  constexpr std::size_t kBlock = 16;
  constexpr std::size_t kLanes = MovingCoefficients::kLanes;
  static_assert(kBlock % kLanes == 0);
  float padded_cutoff[kBlock];
  float padded_resonance[kBlock];
  MovingCoefficients last{};
  for (std::size_t begin = 0; begin < length; begin += kBlock) {
    const std::size_t n = std::min(kBlock, length - begin);
    const float* cutoff = cutoff_hz + begin;
    const float* resonance = res + begin;
    if (n % kLanes != 0) {
      // A block ending within a vector repeats its last settings to fill the lanes.
      for (std::size_t r = 0; r < kBlock; ++r) {
        padded_cutoff[r] = cutoff[std::min(r, n - 1)];
        padded_resonance[r] = resonance[std::min(r, n - 1)];
      }
      cutoff = padded_cutoff;
      resonance = padded_resonance;
    }
    WithResponse(t, [&](auto r) {
      constexpr std::uint64_t kResponse = decltype(r)::value;
      if (second != nullptr) {
        MovingStateVariableRun<kResponse, true>(a, b, cutoff, resonance, rate, x + begin, y + begin,
                                                n, last);
      } else {
        MovingStateVariableRun<kResponse, false>(a, b, cutoff, resonance, rate, x + begin, nullptr,
                                                 n, last);
      }
    });
  }
  a.g = last.g[0];
  a.k = last.k[0];
  a.a1 = last.a1[0];
  a.a2 = last.a2[0];
  a.a3 = last.a3[0];
  for (SelectableFilter* f : {&first, second}) {
    if (f == nullptr) continue;
    const TptStateVariableFilter& states = f == &first ? a : b;
    f->svf.CopyCoefficientsFrom(a);
    f->svf.ic1eq = states.ic1eq;
    f->svf.ic2eq = states.ic2eq;
    f->cutoff = cutoff_hz[length - 1];
    f->resonance = res[length - 1];
    f->drive = drv[length - 1];
  }
}

namespace {

// The run of SetAtAndProcessRun for a settled pair: `changes` holds the coefficients of the
// updates that change the settings, `changed[i]` whether update i does. Exactly
// ProcessResponses(x).Pick(Response) per sample, as Process, the flush taken only when a state
// leaves the range it keeps, off the chain of dependent operations the recursion is; the
// coefficients and states stay in locals (registers) for the whole run.
template <std::uint64_t Response, bool Pair>
void UpdatedStateVariableRun(TptStateVariableFilter& a, TptStateVariableFilter& b,
                             const std::size_t* at, const bool* changed, std::size_t count,
                             const MovingCoefficients* changes, float* x, float* y,
                             std::size_t length) {
  constexpr std::size_t kLanes = MovingCoefficients::kLanes;
  float gain = a.g;
  float damping = a.k;
  float c1 = a.a1;
  float c2 = a.a2;
  float c3 = a.a3;
  float s1 = a.ic1eq;
  float s2 = a.ic2eq;
  float t1 = b.ic1eq;
  float t2 = b.ic2eq;
  std::size_t i = 0;
  std::size_t change = 0;
  // The updates at or before sample r, in order.
  const auto update = [&](std::size_t r) {
    for (; i < count && at[i] <= r; ++i) {
      if (!changed[i]) continue;
      const MovingCoefficients& c = changes[change / kLanes];
      const std::size_t lane = change % kLanes;
      gain = c.g[lane];
      damping = c.k[lane];
      c1 = c.a1[lane];
      c2 = c.a2[lane];
      c3 = c.a3[lane];
      ++change;
    }
  };
  const auto step = [&](float in, float p1, float p2, float& n1, float& n2) {
    const float e = in - p2;
    const float band = c1 * p1 + c2 * e;
    const float low = p2 + c2 * p1 + c3 * e;
    n1 = 2.0f * band - p1;
    n2 = 2.0f * low - p2;
    if constexpr (Response == 0) {
      return low;
    } else {
      const float high = in - damping * band - low;
      return Response == 1 ? band : (Response == 2 ? high : low + high);
    }
  };
  std::size_t next = count > 0 ? at[0] : length;
  if constexpr (Pair) {
    // The two channels side by side in lanes, the coefficients spread over them at each update.
    FloatLanes v1 = PairLanes(s1, t1);
    FloatLanes v2 = PairLanes(s2, t2);
    FloatLanes l1(c1);
    FloatLanes l2(c2);
    FloatLanes l3(c3);
    FloatLanes lk(damping);
    for (std::size_t r = 0; r < length; ++r) {
      if (r >= next) {
        update(r);
        next = i < count ? at[i] : length;
        l1 = FloatLanes(c1);
        l2 = FloatLanes(c2);
        l3 = FloatLanes(c3);
        lk = FloatLanes(damping);
      }
      PairStep<Response>(l1, l2, l3, lk, x[r], y[r], v1, v2);
    }
    s1 = v1[0];
    s2 = v2[0];
    t1 = v1[1];
    t2 = v2[1];
  } else {
    for (std::size_t r = 0; r < length; ++r) {
      if (r >= next) {
        update(r);
        next = i < count ? at[i] : length;
      }
      StepKeptOrFlushed<Pair>(step, x[r], y, r, s1, s2, t1, t2);
    }
  }
  update(std::numeric_limits<std::size_t>::max());
  a.g = gain;
  a.k = damping;
  a.a1 = c1;
  a.a2 = c2;
  a.a3 = c3;
  StoreStates<Pair>(a, b, s1, s2, t1, t2);
}

}  // namespace

void SelectableFilter::SetAtAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                                          const std::size_t* at, const float* cutoff_hz,
                                          const float* res, const float* drv, std::size_t count,
                                          FilterModel model, FilterMode mode, float* x, float* y,
                                          std::size_t length) {
  constexpr std::size_t kMost = 16;
  const std::uint64_t t = static_cast<std::uint64_t>(FilterTypeFor(model, mode));
  const auto settled = [t](const SelectableFilter& f) {
    return f.ready && f.fade_remaining == 0 && f.active == t && t < 4 && f.weights[4] == 0.0f;
  };
  bool fast = count <= kMost && settled(first);
  if (second != nullptr) {
    fast = fast && settled(*second) && second->sample_rate == first.sample_rate &&
           second->cutoff == first.cutoff && second->resonance == first.resonance &&
           second->drive == first.drive;
  }
  for (std::size_t i = 0; i < count && fast; ++i) {
    fast = !std::isnan(cutoff_hz[i]) && !std::isnan(res[i]) && !std::isnan(drv[i]) &&
           (i == 0 || at[i] >= at[i - 1]);
  }
  std::size_t next = 0;
  const auto set_next = [&] {
    if (first.Set(cutoff_hz[next], res[next], drv[next], model, mode, nullptr) &&
        second != nullptr) {
      second->Set(cutoff_hz[next], res[next], drv[next], model, mode, &first);
    }
    ++next;
  };
  if (SettledLadders(t, first, second)) {
    // The updates before each sample as the steps make them; the samples in lanes.
    LadderRun(first, second, x, y, length, [&](std::size_t r) {
      const std::size_t before = next;
      while (next < count && at[next] <= r) set_next();
      return next != before;
    });
    while (next < count) set_next();
    return;
  }
  if (!fast) {
    const auto update = [&](std::size_t i) {
      if (first.Set(cutoff_hz[i], res[i], drv[i], model, mode, nullptr) && second != nullptr) {
        second->Set(cutoff_hz[i], res[i], drv[i], model, mode, &first);
      }
    };
    std::size_t i = 0;
    for (std::size_t r = 0; r < length; ++r) {
      for (; i < count && at[i] <= r; ++i) update(i);
      x[r] = first.Process(x[r]);
      if (second != nullptr) y[r] = second->Process(y[r]);
    }
    for (; i < count; ++i) update(i);
    return;
  }
  // Settled and keeping its type, an update changes only the coefficients, and only when its
  // settings differ from the ones held: those are computed side by side in lanes.
  constexpr std::size_t kLanes = MovingCoefficients::kLanes;
  static_assert(kMost % kLanes == 0);
  float cutoff = first.cutoff;
  float resonance = first.resonance;
  float drive = first.drive;
  bool changed[kMost];
  float changed_cutoff[kMost];
  float changed_resonance[kMost];
  std::size_t changes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    changed[i] = cutoff_hz[i] != cutoff || res[i] != resonance || drv[i] != drive;
    if (!changed[i]) continue;
    cutoff = cutoff_hz[i];
    resonance = res[i];
    drive = drv[i];
    changed_cutoff[changes] = cutoff;
    changed_resonance[changes++] = resonance;
  }
  MovingCoefficients coefficients[kMost / kLanes];
  for (std::size_t i = changes; i % kLanes != 0; ++i) {
    changed_cutoff[i] = changed_cutoff[changes - 1];
    changed_resonance[i] = changed_resonance[changes - 1];
  }
  for (std::size_t i = 0; i < changes; i += kLanes) {
    coefficients[i / kLanes].Compute(changed_cutoff + i, changed_resonance + i, first.sample_rate);
  }
  TptStateVariableFilter a = first.svf;
  TptStateVariableFilter b = second != nullptr ? second->svf : first.svf;
  WithResponse(t, [&](auto r) {
    constexpr std::uint64_t kResponse = decltype(r)::value;
    if (second != nullptr) {
      UpdatedStateVariableRun<kResponse, true>(a, b, at, changed, count, coefficients, x, y,
                                               length);
    } else {
      UpdatedStateVariableRun<kResponse, false>(a, b, at, changed, count, coefficients, x, nullptr,
                                                length);
    }
  });
  for (SelectableFilter* f : {&first, second}) {
    if (f == nullptr) continue;
    const TptStateVariableFilter& states = f == &first ? a : b;
    f->svf.CopyCoefficientsFrom(a);
    f->svf.ic1eq = states.ic1eq;
    f->svf.ic2eq = states.ic2eq;
    f->cutoff = cutoff;
    f->resonance = resonance;
    f->drive = drive;
  }
}

float SelectableFilter::ProcessFading(float x) {
  TptStateVariableFilter::Responses r{0.0f, 0.0f, 0.0f, 0.0f};
  float ladder_out = 0.0f;
  if (active < 4 || weights[4] < 1.0f) r = svf.ProcessResponses(x);
  if (active == 4 || weights[4] > 0.0f) ladder_out = ladder.Process(x);
  const float y = weights[0] * r.low + weights[1] * r.band + weights[2] * r.high +
                  weights[3] * r.notch + weights[4] * ladder_out;

  fade_remaining -= 1;
  if (fade_remaining == 0) {
    for (std::uint64_t i = 0; i < 5; ++i) weights[i] = i == active ? 1.0f : 0.0f;
  } else {
    for (int i = 0; i < 5; ++i) weights[i] = std::clamp(weights[i] + steps[i], 0.0f, 1.0f);
  }
  return y;
}

namespace {

// V vectors of lanes taken as one value, each operation applied to every vector before the next
// operation: a ladder step on it writes the vectors' independent chains interleaved, so the
// processor works on all of them at once instead of waiting for one long chain before it can
// start the next (its window of operations is shorter than a ladder step).
template <std::size_t V>
struct LaneGroup {
  FloatLanes v[V];

  template <typename Op>
  [[gnu::always_inline]] static LaneGroup Each(Op&& op) {
    LaneGroup r;
    for (std::size_t i = 0; i < V; ++i) r.v[i] = op(i);
    return r;
  }
  [[gnu::always_inline]] friend LaneGroup operator+(const LaneGroup& a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a.v[i] + b.v[i]; });
  }
  [[gnu::always_inline]] friend LaneGroup operator-(const LaneGroup& a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a.v[i] - b.v[i]; });
  }
  [[gnu::always_inline]] friend LaneGroup operator*(const LaneGroup& a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a.v[i] * b.v[i]; });
  }
  [[gnu::always_inline]] friend LaneGroup operator/(const LaneGroup& a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a.v[i] / b.v[i]; });
  }
  [[gnu::always_inline]] friend LaneGroup operator+(float a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a + b.v[i]; });
  }
  [[gnu::always_inline]] friend LaneGroup operator*(float a, const LaneGroup& b) {
    return Each([&](std::size_t i) { return a * b.v[i]; });
  }
  [[gnu::always_inline]] LaneGroup& operator+=(const LaneGroup& b) {
    for (std::size_t i = 0; i < V; ++i) v[i] += b.v[i];
    return *this;
  }
};

// LadderLanes for V vectors at once: lane k of vector i runs ladders[i][k] with exactly
// NonlinearLadder::Process's operations.
template <std::size_t V>
struct LadderGroup {
  using T = LaneGroup<V>;
  static constexpr std::size_t kLanes = FloatLanes::size();
  static constexpr float kTanhLimit = kRationalTanhLimit;
  using Ladders = NonlinearLadder* const[V][kLanes];

  T share, feedback, drive_gain, bias, bias_tanh, makeup;
  T s1, s2, s3, s4;

  void TakeCoefficients(const Ladders& l, std::size_t i) {
    const auto& m = l[i];
    share.v[i] = FloatLanes([&](auto j) { return m[j]->g / (1.0f + m[j]->g); });
    feedback.v[i] = FloatLanes([&](auto j) { return m[j]->feedback; });
    drive_gain.v[i] = FloatLanes([&](auto j) { return m[j]->drive_gain; });
    bias.v[i] = FloatLanes([&](auto j) { return m[j]->bias; });
    bias_tanh.v[i] = FloatLanes([&](auto j) { return m[j]->bias_tanh; });
    makeup.v[i] = FloatLanes([&](auto j) { return m[j]->makeup; });
  }

  void TakeStates(const Ladders& l, std::size_t i) {
    const auto& m = l[i];
    s1.v[i] = FloatLanes([&](auto j) { return m[j]->s1; });
    s2.v[i] = FloatLanes([&](auto j) { return m[j]->s2; });
    s3.v[i] = FloatLanes([&](auto j) { return m[j]->s3; });
    s4.v[i] = FloatLanes([&](auto j) { return m[j]->s4; });
  }

  // LadderLanes::Shape on every vector.
  struct Shape {
    T bias;
    T bias_tanh;
    [[gnu::always_inline]] T operator()(T v) const {
      v += bias;
      for (std::size_t i = 0; i < V; ++i) {
        std::experimental::where(v.v[i] < -kTanhLimit, v.v[i]) = FloatLanes(-kTanhLimit);
        std::experimental::where(v.v[i] > kTanhLimit, v.v[i]) = FloatLanes(kTanhLimit);
      }
      return TanhRatioOf(v, kTanhRatioTerms, kTanhRatioTerms + 7) - bias_tanh;
    }
    [[gnu::always_inline]] T Tanh(T v) const {
      return TanhRatioOf(v + bias, kTanhRatioTerms, kTanhRatioTerms + 7);
    }
  };

  [[gnu::always_inline]] T Step(T x) {
    const T out = LadderStepOf(x, s1, s2, s3, s4, share, feedback, drive_gain, makeup,
                               Shape{bias, bias_tanh});
    for (std::size_t i = 0; i < V; ++i) {
      if (!std::experimental::all_of(KeptOrRestingLanes(s1.v[i]) && KeptOrRestingLanes(s2.v[i]) &&
                                     KeptOrRestingLanes(s3.v[i]) && KeptOrRestingLanes(s4.v[i]))) {
        s1.v[i] = FlushedStates(s1.v[i]);
        s2.v[i] = FlushedStates(s2.v[i]);
        s3.v[i] = FlushedStates(s3.v[i]);
        s4.v[i] = FlushedStates(s4.v[i]);
      }
    }
    return out;
  }
};

}  // namespace

namespace {

// Up to 2 * V settled ladder pairs of ProcessPairRuns, run j in lanes 2 (j % 2) and 2 (j % 2) + 1
// of vector j / 2 (its first filter, then its second or the first again). Each vector steps as
// LadderRun's does, so each lane gives exactly its ladder's samples; the vectors' chains are
// independent, so the processor overlaps them. The runs may differ in length: a lane past its
// run's end steps silence at the run's last settings, its states already taken down at the end.
template <std::size_t V>
void LadderPairGroupRun(const SelectableFilter::PairRun* runs, std::size_t count) {
  constexpr std::size_t kLanes = LadderGroup<V>::kLanes;
  static_assert(kLanes == 4);
  constexpr std::size_t kPiece = 16;
  NonlinearLadder rest;
  rest.Set(1000.0f, 0.0f, 0.0f);  // its shaper's offset cancels exactly: S(0) is 0
  NonlinearLadder* ladders[V][kLanes];
  std::size_t longest = 0;
  for (std::size_t v = 0; v < V; ++v) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      const std::size_t j = 2 * v + k / 2;
      if (j >= count) {
        ladders[v][k] = &rest;
        continue;
      }
      SelectableFilter* const f =
          k % 2 == 1 && runs[j].second != nullptr ? runs[j].second : runs[j].first;
      ladders[v][k] = &f->ladder;
    }
  }
  LadderGroup<V> lanes;
  for (std::size_t v = 0; v < V; ++v) {
    lanes.TakeCoefficients(ladders, v);
    lanes.TakeStates(ladders, v);
  }
  std::size_t next[2 * V] = {};
  for (std::size_t j = 0; j < count; ++j) longest = std::max(longest, runs[j].length);
  // The updates of run j at or before sample r, as SetAtAndProcessRun makes them; whether any
  // changed the pair.
  const auto update = [&](std::size_t j, std::size_t r) {
    const SelectableFilter::PairRun& q = runs[j];
    bool changed = false;
    for (; next[j] < q.count && q.at[next[j]] <= r; ++next[j]) {
      const std::size_t i = next[j];
      if (q.first->Set(q.cutoff_hz[i], q.res[i], q.drv[i], q.model, q.mode, nullptr)) {
        changed = true;
        if (q.second != nullptr) {
          q.second->Set(q.cutoff_hz[i], q.res[i], q.drv[i], q.model, q.mode, q.first);
        }
      }
    }
    return changed;
  };
  const auto store_states = [&](std::size_t j) {
    const std::size_t v = j / 2;
    for (std::size_t k = 2 * (j % 2); k < 2 * (j % 2) + 2; ++k) {
      NonlinearLadder* const l = ladders[v][k];
      l->s1 = lanes.s1.v[v][k];
      l->s2 = lanes.s2.v[v][k];
      l->s3 = lanes.s3.v[v][k];
      l->s4 = lanes.s4.v[v][k];
    }
  };
  for (std::size_t begin = 0; begin < longest; begin += kPiece) {
    const std::size_t n = std::min(kPiece, longest - begin);
    alignas(64) float in[kPiece][V][kLanes] = {};
    alignas(64) float out[kPiece][V][kLanes];
    // Per sample, the runs with an update due and the runs that end there, a bit each.
    std::uint32_t due[kPiece] = {};
    std::uint32_t ends[kPiece] = {};
    for (std::size_t j = 0; j < count; ++j) {
      const SelectableFilter::PairRun& q = runs[j];
      const std::size_t v = j / 2;
      const std::size_t k = 2 * (j % 2);
      const std::size_t stop = std::min(q.length, begin + n);
      for (std::size_t r = begin; r < stop; ++r) {
        in[r - begin][v][k] = q.x[r];
        in[r - begin][v][k + 1] = q.y != nullptr ? q.y[r] : q.x[r];
      }
      if (q.length > begin && q.length <= begin + n) ends[q.length - 1 - begin] |= 1u << j;
      for (std::size_t i = next[j]; i < q.count && q.at[i] < stop; ++i) {
        due[std::max(q.at[i], begin) - begin] |= 1u << j;
      }
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (due[r] != 0) {
        std::uint32_t changed = 0;
        for (std::uint32_t bits = due[r]; bits != 0; bits &= bits - 1) {
          const auto j = static_cast<std::size_t>(std::countr_zero(bits));
          if (update(j, begin + r)) changed |= 1u << (j / 2);
        }
        for (std::size_t v = 0; v < V; ++v) {
          if ((changed >> v) & 1u) lanes.TakeCoefficients(ladders, v);
        }
      }
      const LaneGroup<V> y = lanes.Step(LaneGroup<V>::Each(
          [&](std::size_t v) { return FloatLanes(in[r][v], std::experimental::vector_aligned); }));
      for (std::size_t v = 0; v < V; ++v) {
        y.v[v].copy_to(out[r][v], std::experimental::vector_aligned);
      }
      for (std::uint32_t bits = ends[r]; bits != 0; bits &= bits - 1) {
        store_states(static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
    for (std::size_t j = 0; j < count; ++j) {
      const SelectableFilter::PairRun& q = runs[j];
      const std::size_t v = j / 2;
      const std::size_t k = 2 * (j % 2);
      const std::size_t stop = std::min(q.length, begin + n);
      for (std::size_t r = begin; r < stop; ++r) {
        q.x[r] = out[r - begin][v][k];
        if (q.y != nullptr) q.y[r] = out[r - begin][v][k + 1];
      }
    }
  }
  // Updates at or past a run's end still leave their settings, as after SetAtAndProcessRun.
  for (std::size_t j = 0; j < count; ++j) update(j, std::numeric_limits<std::size_t>::max());
}

}  // namespace

void SelectableFilter::ProcessPairRuns(const PairRun* runs, std::size_t count) {
  // Up to four vectors of two pairs: enough independent chains to keep the processor's units
  // busy; more only spill.
  constexpr std::size_t kVectors = 4;
  constexpr std::size_t kGroup = 2 * kVectors;
  PairRun settled[kSideBySide * 2];
  std::size_t taken = 0;
  const auto group_run = [](const PairRun* group, std::size_t pairs) {
    switch ((pairs + 1) / 2) {
      case 1:
        LadderPairGroupRun<1>(group, pairs);
        break;
      case 2:
        LadderPairGroupRun<2>(group, pairs);
        break;
      case 3:
        LadderPairGroupRun<3>(group, pairs);
        break;
      default:
        LadderPairGroupRun<kVectors>(group, pairs);
        break;
    }
  };
  // The settled pairs in groups as even as the group size allows (nine as five and four, not
  // eight and one).
  const auto flush = [&] {
    const std::size_t groups = (taken + kGroup - 1) / kGroup;
    std::size_t begin = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t pairs = (taken - begin + (groups - g) - 1) / (groups - g);
      group_run(settled + begin, pairs);
      begin += pairs;
    }
    taken = 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const PairRun& q = runs[i];
    const auto t = static_cast<std::uint64_t>(FilterTypeFor(q.model, q.mode));
    bool ordered = true;
    for (std::size_t u = 1; u < q.count; ++u) ordered = ordered && q.at[u] >= q.at[u - 1];
    if (q.length == 0 || !ordered || !SettledLadders(t, *q.first, q.second)) {
      SetAtAndProcessRun(*q.first, q.second, q.at, q.cutoff_hz, q.res, q.drv, q.count, q.model,
                         q.mode, q.x, q.y, q.length);
      continue;
    }
    settled[taken++] = q;
    if (taken == std::size(settled)) flush();
  }
  if (taken > 0) flush();
}

}  // namespace vantorel::dsp
