#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "dsp/control_catalogue.h"
#include "dsp/decimator.h"
#include "dsp/envelope.h"
#include "dsp/expression.h"
#include "dsp/filters.h"
#include "dsp/oscillators.h"
#include "dsp/patch.h"
#include "dsp/stereo_frame.h"
#include "dsp/voice_math.h"
#include "dsp/wavetables.h"
#include "dsp/xorshift32.h"

namespace vantorel::dsp {

inline constexpr std::size_t kMidiControllerCount = 128;
// Every voice and the engine start their generators here, so renders repeat exactly.
inline constexpr std::uint32_t kEngineRandomSeed = 1374772973u;

// Per-note expression from the host's channel state: pitch wheel, pressure, controllers 74 and 10.
struct VoiceExpression {
  float bend = 0.0f;      // semitones; the voice applies -96..96
  float pressure = 0.0f;  // 0..1
  float timbre = 0.0f;    // -1..1
  float pan = 0.0f;       // -1..1
};

// What the rhythm links add to and multiply into the controls right now; every voice reads it.
struct RhythmControls {
  std::array<float, kControlCount> offsets{};  // normalised offsets, added
  std::array<float, kControlCount> scales = [] {
    std::array<float, kControlCount> ones{};
    ones.fill(1.0f);
    return ones;
  }();
  // The distinct controls links move, in link order; only the first `count` count.
  std::array<std::uint16_t, kControlCount> controls{};
  std::uint64_t count = 0;
  bool per_voice = false;  // at least one link moves a per-voice control
};

// The values rhythm links give their controls frame by frame over an engine segment, so a voice
// renders a linked segment in runs of many frames and still reads, at each modulation update,
// the values of the frame the update falls in, as it would rendering the segment frame by frame.
struct RhythmTrack {
  static constexpr std::size_t kFrames = 64;   // the engine's longest segment
  static constexpr std::size_t kControls = 8;  // more linked controls render frame by frame
  RhythmControls controls;                     // the links' controls, one frame's values at a time
  std::size_t frame = 0;                       // the segment frame the next run starts at
  float offsets[kFrames][kControls] = {};
  float scales[kFrames][kControls] = {};

  // Frame f's values, put into `controls`.
  const RhythmControls& At(std::size_t f) {
    const std::uint64_t count = std::min<std::uint64_t>(controls.count, kControls);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint16_t c = controls.controls[i];
      if (c >= kControlCount) continue;
      controls.offsets[c] = offsets[f][i];
      controls.scales[c] = scales[f][i];
    }
    return controls;
  }
};

// Where a running expression shape started, so the shape keeps running across patch changes
// while its program and destination stay the same.
struct ExpressionBase {
  float base = 0.0f;  // the destination's unmodulated value when the shape started
  double seconds = 0.0;
  double beats = 0.0;
  std::uint64_t hash = 0;
  ControlId control = kNoControl;
  bool valid = false;
};

using MidiControls = std::array<float, kMidiControllerCount>;
using RouteValues = std::array<float, kModRouteCount>;

// Gain, the effects, warmth, brightness and the master output act on the summed output, so the
// engine modulates them once instead of per voice.
constexpr bool IsEngineWideControl(std::uint32_t id) {
  return id == 0 || (id >= 141 && id <= 153) || id == 176 || id == 185 || (id >= 194 && id <= 197);
}

// An expression route whose result is a control value: no curve, the depth blends towards it.
inline bool IsAbsoluteExpression(const ModRoute& route) {
  return route.source == ModSourceKind::Expression &&
         (route.mode == ModMode::Transform || route.expression.returns_shape);
}

struct ModSourceValue {
  float value = 0.0f;
  bool bipolar = false;
};

// The value of a modulation source read from the sources of an expression context; `cc` is the
// route's controller value. Expression routes get 0 here and are evaluated by the caller.
ModSourceValue ReadModSource(ModSourceKind source, const ExpressionContext& sources, float cc,
                             XorShift32& random);

// What expressions read as sent(1..24): each enabled route's latest contribution, taken from the
// engine for engine-wide destinations and from the voice (none: 0) for the others.
void CollectSentValues(const ModParams& mod, const RouteValues& engine_values,
                       const RouteValues* voice_outputs, float (&sent)[kModRouteCount]);

// A route's signed contribution in normalised units after curve, slew and depth, before bias;
// `before` and `after` are the destination's values around the route's write.
float RouteContribution(const ModRoute& route, float value, bool bipolar, float before,
                        float after);

// The control value a modulation route asks for, given the source value v. Add and Absolute work
// in the control's normalised range; absolute expression routes work in control units.
float ModulationTargetValue(const ModRoute& route, const ControlDescriptor& descriptor,
                            const Patch& working, float value, bool bipolar,
                            const ExpressionBase* base);

// One-pole glide: current = target + coefficient x (current - target).
struct Smoother {
  float current = 0.0f;
  float target = 0.0f;
  float coefficient = 0.0f;

  void Step() { current = target + coefficient * (current - target); }
  void Jump(float value) { current = target = value; }
};

// Equal-power pan gains, recomputed only when the position changes.
struct PanGains {
  float position = 2.0f;  // outside -1..1, so the first Set computes the gains
  float left = 0.0f;
  float right = 0.0f;

  void Set(float new_position) {
    const float p = ClampFinite(new_position, -1.0f, 1.0f, 0.0f);
    if (p != position) Move(p);
  }

 private:
  void Move(float p);
};

// Normalised tanh drive: full scale stays at full scale, the curve only bends.
struct Saturation {
  float drive = 0.0f;
  float norm = 1.0f;
  // The shaper's coefficients with the norm folded in (NormalisedTanhTerms), set with the drive.
  float terms[11] = {};
  // The drive and the terms of the denominator (the ones the norm changes) as lanes, set with
  // them: a run reads them from memory where it uses them instead of broadcasting them into
  // registers every call.
  FloatLanes drive_lanes = FloatLanes(0.0f);
  FloatLanes denominator_lanes[4] = {};

  void Process(float& left, float& right, float amount) {
    if (!(amount > 0.00001f)) return;
    Shape(left, right, 1.0f + 10.0f * std::min(amount, 1.0f));
  }
  // Process over `length` samples of a pair at one amount.
  void ProcessRun(float* left, float* right, std::size_t length, float amount);

 private:
  void Shape(float& left, float& right, float d);
  void SetDrive(float d);
};

// The hybrid architecture's source weights (negative ones as 0) and their equal-power norm.
struct HybridWeights {
  float subtractive = 0.0f;
  float fm = 0.0f;
  float additive = 0.0f;
  float wavetable = 0.0f;
  float norm = 0.0f;
};

// The per-sub-sample values of one chunk: a stretch of at most kChunk sub-samples between two
// modulation or vibrato updates, over which every control read from the working patch holds
// still, so each stage can run the whole chunk in one tight loop.
inline constexpr std::size_t kChunk = 16;

struct ChunkControls {
  std::size_t length = 0;
  float envelope[kChunk] = {};
  float hz[kChunk] = {};
  float pressure[kChunk] = {};
  float timbre[kChunk] = {};
  float pan[kChunk] = {};
  float pan_left[kChunk] = {};
  float pan_right[kChunk] = {};
  bool main_active[kChunk] = {};  // the main envelope after its step
  // The chunk begins where a vibrato or modulation update falls, not where a run was cut.
  bool on_update = false;

  // The pitch holds over the chunk (no bend glides): per-pitch work can be done once.
  bool SteadyPitch() const {
    for (std::size_t r = 1; r < length; ++r) {
      if (!(hz[r] == hz[0])) return false;
    }
    return true;
  }
};

// What the stages of a chunk produce per sub-sample: the path's output, the four sends and which
// sources' amplitude envelopes were still active after their step.
struct ChunkBus {
  float left[kChunk] = {};
  float right[kChunk] = {};
  float send[4][kChunk] = {};
  std::uint8_t amp_active[kChunk] = {};
};

// The hybrid path's mix of a chunk's sources: `weights[i]` for source i, the weighted sum divided
// by `norm` into `left` and `right`. The sends it goes with arrive cleared.
struct SourceMix {
  const float* weights = nullptr;
  float norm = 1.0f;
  float* left = nullptr;
  float* right = nullptr;
};

// Where a voice adds its output: `frames` base samples of the dry pair and the four sends.
struct VoiceOutput {
  float* left = nullptr;
  float* right = nullptr;
  float* send[4] = {nullptr, nullptr, nullptr, nullptr};
};

// One of the engine's voices: renders one note of the installed patch at the oversampled rate and
// returns one frame plus four sends per base sample. Members are plain so the engine and its
// feedback can read them directly.
class Voice {
 public:
  static constexpr std::uint32_t kTailSamples = 47;
  static constexpr std::size_t kUnison = 8;
  static constexpr std::size_t kPartials = 48;
  static constexpr std::size_t kSends = 4;
  static constexpr std::size_t kHeldLevels = 6;

  // A new voice is ready for the engine's default rate and oversampling.
  Voice() { Prepare(48000.0, 2); }

  // ---- lifecycle -------------------------------------------------------------------------------
  void Prepare(double rate, std::uint32_t factor);
  void Reset();
  void Start(std::uint8_t new_note, float new_hz, float new_velocity, const Patch& patch,
             std::uint64_t new_start_order, std::uint64_t new_generation,
             std::uint32_t new_voice_id, VoiceExpression expression);
  void SetExpression(VoiceExpression expression);
  void RefreshStatic(const Patch& patch, std::uint64_t new_generation);
  void UpdateOscillatorTuning(const Patch& patch);
  void UpdateAdditive(const Patch& patch, bool with_shimmer);
  void Release();
  void Retire();
  void BeginTransition();
  StereoFrame SmoothTransition(StereoFrame frame);
  // One base sample of a voice that no longer sounds but still fades out its last output.
  StereoFrame FadeStep();
  bool Active() const;
  bool EnvelopesActive() const;

  // ---- modulation ------------------------------------------------------------------------------
  void UpdateModulation(const Patch& patch, const MidiControls& controllers, float envelope_level,
                        const RhythmControls& rhythm, const RouteValues& engine_values);
  void ApplyTypedControlRoutes(const Patch& patch, Patch& target);

  // ---- signal paths (all read `working`, the voice's modulated patch) ------------------------
  template <Architecture A>
  StereoFrame ProcessArchitecture(const Patch& patch, const MidiControls& controllers,
                                  const RhythmControls& rhythm, const RouteValues& engine_values);
  // How many of `wanted` base samples the voice may render in one run: it is sure to stay
  // active over them (it can end only once its tail has counted down). Until its release, the
  // main envelope leaves no stage but the release for idle, and every base sample restarts the
  // tail: once the first sample has set the tail, the voice stays active over any run. The first
  // run after a start stays one sample long whatever the caller's block, as it always was, so the
  // voice's first chunk has the same length on every block size.
  std::size_t RunLength(std::size_t wanted) const {
    if (!released && envelope.Active() && tail > 0) return wanted;
    return std::min<std::size_t>(wanted, std::max<std::uint32_t>(tail, 1));
  }
  // Renders `frames` base samples (at most RunLength) stage by stage and adds the frames and
  // sends into `out`; `source_level` holds the per-source peaks over the run. Gives exactly the
  // samples of as many ProcessArchitecture calls. With a rhythm track, the modulation updates
  // read the links' values of their frame from it (starting at track->frame) instead of `rhythm`.
  template <Architecture A>
  void RenderRun(const Patch& patch, const MidiControls& controllers, const RhythmControls& rhythm,
                 const RouteValues& engine_values, std::size_t frames, const VoiceOutput& out,
                 RhythmTrack* track = nullptr);
  // RenderRun a chunk at a time, so the engine can step several voices' chunks together:
  // BeginRun, then while RenderChunkFront renders a chunk up to its inserts, run what it left
  // pending (RunFmPasses and RunPendingMainLadder, or several voices' at once) and
  // RenderChunkBack; then EndRun. With `defer` a hybrid chunk's first FM feedback pass
  // (`fm_pass_pending`) and a settled main ladder pair (`main_ladder_pending`) are left pending;
  // without, the front runs them itself. The samples are exactly RenderRun's.
  void BeginRun(const Patch& patch, const MidiControls& controllers, const RhythmControls& rhythm,
                const RouteValues& engine_values, std::size_t frames, const VoiceOutput& out,
                RhythmTrack* track, bool defer);
  template <Architecture A>
  bool RenderChunkFront();
  void RunPendingMainLadder();
  // Runs the FM feedback passes the voices' fronts left pending side by side, one sub-sample of
  // every voice in turn (their chains overlap), then each voice's FinishFm.
  static void RunFmPasses(Voice* const* voices, std::size_t count);
  void FinishFm();
  template <Architecture A>
  void RenderChunkBack();
  void EndRun();
  StereoFrame SubtractiveSource(const Patch& p);
  StereoFrame FilterStereo(const Patch& p, StereoFrame frame, float envelope_level);
  void UpdateFilter(const Patch& p, float envelope_level, float timbre_value);
  // FilterStereoRun up to the filtering: returns true, having stepped nothing but the counter,
  // when every update of the chunk would leave the main filters unchanged; the caller then runs
  // the pair over the chunk (ProcessPairRun), after nothing else that reads it.
  // With `defer` and a settled ladder pair, the pair's run is left in `main_ladder_run` instead
  // (`main_ladder_pending`), for the caller to run, alone or with other voices' pairs.
  bool FilterStereoFront(const Patch& p, const ChunkControls& c, float* left, float* right,
                         bool defer = false);
  // Whether every UpdateFilter of the chunk would leave the main filter's smoothers and pair
  // unchanged (the targets are set as the first one would set them).
  bool MainFilterHolds(const Patch& p, const ChunkControls& c);
  float Fm(const Patch& p, float unused);
  float Additive(const Patch& p, float unused);
  float Wavetable(const Patch& p);
  StereoFrame ApplyEngineInsert(const Patch& p, std::uint64_t source, StereoFrame frame);
  StereoFrame ProcessRouted(const Patch& p, float envelope_level, Architecture architecture);
  // ProcessRouted over a whole chunk into the bus: each source read renders the chunk and runs its
  // insert over it, the routes and the mix then take the sub-samples in order, and the main
  // filter runs the chunk. False, having done nothing, for the architectures whose filter skips
  // silent sub-samples (FM and additive).
  bool RoutedRun(const Patch& p, const ChunkControls& c, ChunkBus& bus, Architecture architecture);
  StereoFrame PanMono(float x) const { return {x * note_pan.left, x * note_pan.right}; }
  void BeginEngineBuses();

  // ---- state
  // -------------------------------------------------------------------------------------
  double sample_rate = 48000.0;
  double oversampled_rate = 96000.0;
  std::uint32_t oversampling = 2;
  std::uint8_t note = 0;
  std::uint32_t voice_id = 0;
  float velocity = 0.0f;
  float note_hz = 440.0f;
  float hz = 440.0f;
  float timbre = 0.0f;
  float pan = 0.0f;
  float pressure = 0.0f;
  float last_bend = 0.0f;
  float bend_ratio = 1.0f;
  PanGains note_pan;
  std::array<PanGains, kUnison> unison_pan{};
  Saturation drive_stage;
  std::array<Saturation, kSourceCount> source_drive{};
  float tone_coefficient = 0.0f;
  float source_cutoff_limit = 42240.0f;  // 0.44 of the oversampled rate, the source filters' top
  std::uint8_t sources_used = 0;
  std::uint32_t tail = 0;
  std::uint64_t start_order = 0;
  bool released = false;
  bool retired = false;
  float peak_level = 0.0f;
  float peak_decay = 0.0f;
  std::uint32_t transition_length = 1;
  std::uint32_t transition_remaining = 0;
  StereoFrame last_frame;
  StereoFrame transition_frame;
  std::array<float, kSends> transition_sends{};
  std::uint64_t generation = 0;
  std::uint32_t filter_counter = 0;
  std::uint32_t modulation_counter = 0;
  bool has_modulation = false;
  bool needs_clock = false;
  double elapsed_seconds = 0.0;
  double elapsed_beats = 0.0;
  double beats_per_second = 2.0;
  std::array<ExpressionBase, kModRouteCount> expression_base{};
  bool has_typed_routes = false;
  bool typed_controls_read_fm = false;  // a typed control route's source is the FM audio
  // Typed routes render a chunk at a time (RoutedRun); false renders them one sub-sample at a
  // time through ProcessRouted, the form the chunks are held to.
  bool routes_by_chunk = true;
  float follower_coefficient = 0.0f;
  float envelope_value = 0.0f;
  std::array<float, kHeldLevels> held_level = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  float wave_normaliser = 1.0f;
  float velocity_gain = 1.0f;
  float keytrack_octaves = 0.0f;
  std::uint32_t unison_count = 1;
  float unison_gain = 1.0f;
  std::array<float, kUnison> unison_detune = {1, 1, 1, 1, 1, 1, 1, 1};
  std::array<float, kUnison> unison_spread{};
  Exp2Cache cutoff_octaves;  // the main filter's envelope, key and timbre offset
  std::array<Exp2Cache, kSourceCount> source_cutoff_octaves{};
  Smoother cutoff_smoother;
  Smoother resonance_smoother;
  Smoother drive_smoother;
  Smoother bend_smoother;
  Smoother pressure_smoother;
  Smoother timbre_smoother;
  Smoother pan_smoother;
  WavetableOscillator wavetable;
  Smoother wavetable_pitch;
  float last_wavetable_pitch = 0.0f;
  float wavetable_ratio = 1.0f;
  XorShift32 random{kEngineRandomSeed};
  CurvedAdsr envelope;
  std::array<CurvedAdsr, 4> operator_envelope{};
  std::array<CurvedAdsr, kSourceCount> amp_envelope{};
  std::array<CurvedAdsr, kSourceCount> filter_envelope{};
  // Left, right, delay send left and right, reverb send left and right.
  static constexpr std::size_t kDecimated = 6;
  using DecimatedLanes = FrameDecimator<kDecimated>;
  DecimatedLanes decimator;
  // Consecutive send frames, up to the longest filter, whose reverb pair equalled the delay pair:
  // once it covers the filter, the reverb outputs are the delay outputs and need no sum.
  std::uint64_t mirrored_sends = kDecimatorMaxTaps;
  // A run's chunk values and stage outputs. Kept here, not cleared per run: each chunk writes
  // what it reads, and what lies past its length only reaches the decimator's spare room.
  ChunkControls chunk_controls;
  ChunkBus chunk_bus;
  // The run RenderChunkFront and RenderChunkBack step through.
  struct RunCursor {
    const Patch* patch = nullptr;
    const MidiControls* controllers = nullptr;
    const RhythmControls* rhythm = nullptr;
    const RouteValues* engine_values = nullptr;
    RhythmTrack* track = nullptr;
    VoiceOutput out;
    bool modulates = false;
    bool defer = false;      // leave FM feedback passes and main ladder runs to the caller
    std::size_t total = 0;   // sub-samples of the run
    std::size_t done = 0;    // sub-samples rendered before the current chunk
    std::size_t length = 0;  // the current chunk's
    std::size_t frame = 0;   // base samples output
    // Bit j for pending base sample j: whether an envelope was active at its end, and whether
    // the reverb pair equalled the delay pair over its whole window.
    std::uint32_t pending_active = 0;
    std::uint32_t pending_mirrored = 0;
  };
  RunCursor run_cursor;
  // The hybrid chunk's sources between the front and the back: rendered, the subtractive one
  // through its main filter unless `main_pending` leaves that to the inserts' lanes.
  struct HybridChunk {
    float monos[kSourceCount][kChunk] = {};
    float lefts[kSourceCount][kChunk] = {};
    float rights[kSourceCount][kChunk] = {};
    std::size_t sources[kSourceCount] = {};
    float* mono_in[kSourceCount] = {};
    float* left_out[kSourceCount] = {};
    float* right_out[kSourceCount] = {};
    float weights[kSourceCount] = {};
    std::size_t count = 0;
    bool main_pending = false;
    float norm = 1.0f;
  };
  HybridChunk hybrid_chunk;
  bool chunk_back = false;  // the chunk's front left the inserts to the back
  // The main ladder pair's run a chunk's front left pending, with its updates' settings.
  SelectableFilter::PairRun main_ladder_run;
  bool main_ladder_pending = false;
  std::size_t main_ladder_at[kChunk] = {};
  float main_ladder_cutoff[kChunk] = {};
  float main_ladder_resonance[kChunk] = {};
  float main_ladder_drive[kChunk] = {};
  std::array<BandlimitedOscillator, kUnison> osc2{};
  float osc1_ratio = 1.0f;
  float osc2_ratio = 1.0f;
  std::array<float, 4> tuning{};
  bool tuning_valid = false;
  std::array<BandlimitedOscillator, kUnison> osc1{};
  std::array<SelectableFilter, 2> main_filter{};
  std::array<SelectableFilter, kSourceCount> source_filter_left{};
  std::array<SelectableFilter, kSourceCount> source_filter_right{};
  std::array<double, 4> operator_phase{};
  std::array<float, 4> operator_output{};
  // One input of an FM operator: the operator it listens to and how much.
  struct FmTerm {
    std::size_t from;
    double weight;
  };
  // The inputs FmRun reads from the operator matrix, kept while the working patch's matrix holds
  // (compared bit for bit, so any edit or modulation of a cell rebuilds them): per operator the
  // higher operators, heard in the same sub-sample, and the lower ones, heard one sub-sample late.
  std::array<float, 16> fm_terms_matrix{};
  bool fm_terms_valid = false;
  // An FM chunk between a feedback pass left pending and FinishFm: the operators' rows (entry
  // r + 1 an operator's output at sub-sample r), phases and envelope levels, and the pass.
  struct FmPass {
    const FmParams* fm = nullptr;
    std::size_t low = 0;   // the lowest operator of the pass
    std::size_t high = 0;  // the highest
    std::size_t length = 0;
    float* out = nullptr;
  };
  float fm_rows[4][kChunk + 1] = {};
  alignas(64) double fm_phases[kChunk][4] = {};  // stored a vector at a time
  float fm_env[4][kChunk] = {};
  FmPass fm_pass;
  bool fm_pass_pending = false;
  bool fm_late_terms = false;
  FmTerm fm_current[4][3] = {};
  FmTerm fm_previous[4][3] = {};
  std::size_t fm_current_count[4] = {};
  std::size_t fm_previous_count[4] = {};
  // The operators' phase steps of the last chunk and the pitch, ratios and rate they came from
  // (a NaN pitch never matches, so the first chunk computes them).
  float fm_step_hz = std::numeric_limits<float>::quiet_NaN();
  double fm_step_rate = 0.0;
  std::array<float, 4> fm_step_ratio{};
  std::array<double, 4> fm_step{};
  std::array<double, kPartials> partial_phase{};
  std::array<double, kPartials> partial_ratio{};
  std::array<float, kPartials> partial_amplitude{};
  std::array<double, kPartials> partial_slope{};
  std::array<double, kPartials + 1> partial_sum{};
  // Sine recurrence of the partials: while the pitch holds, each partial's (sin, cos) pair turns
  // by its fixed step, restarted from the exact phases every kPhasorRun sub-samples.
  static constexpr std::uint32_t kPhasorRun = 128;
  std::array<double, kPartials> partial_increment{};
  std::array<double, kPartials> partial_sin{};
  std::array<double, kPartials> partial_cos{};
  std::array<double, kPartials> partial_turn_sin{};
  std::array<double, kPartials> partial_turn_cos{};
  double additive_f0 = 0.0;               // pitch the increments and turns belong to
  std::uint64_t additive_increments = 0;  // partials with a valid increment; 0 = none
  bool additive_sampled = false;        // the last chunk ran the partials one sub-sample at a time
  std::uint32_t additive_partials = 0;  // the partial count the rendered count belongs to
  std::size_t additive_count = 0;       // partials below the limit at that pitch and count
  std::uint32_t phasor_steps_left = 0;  // recurrence steps before the next restart
  bool partial_turns_valid = false;
  // The chunked bank's recurrence in float, side by side for SIMD lanes (entries past the running
  // partials stay 0): each partial's value (its sine times its amplitude over the norm), the change
  // to its next value and the curvature 4 sin^2(pi x its step). A restart takes the values from
  // the (sin, cos) pairs in double times the partial's amplitude over the norm, turned by the
  // run's rotation `partial_run_sin` and `partial_run_cos` (kPhasorRun steps) or set from the
  // phases, and the half step's sine and cosine. Its phases are advanced only now and then or
  // when the pairs start again or the per-sample bank takes over: `lane_steps_owed` counts the
  // steps they still owe.
  alignas(64) std::array<float, kPartials> lane_value{};
  alignas(64) std::array<float, kPartials> lane_change{};
  alignas(64) std::array<float, kPartials> lane_curve{};
  std::array<double, kPartials> lane_pair_sin{};
  std::array<double, kPartials> lane_pair_cos{};
  std::array<double, kPartials> partial_run_sin{};
  std::array<double, kPartials> partial_run_cos{};
  std::array<double, kPartials> partial_half_sin{};
  std::array<double, kPartials> partial_half_cos{};
  std::uint32_t lane_steps_owed = 0;
  bool lane_turns_valid = false;
  bool lane_pairs_valid = false;
  std::uint64_t norm_count = kPartials + 1;
  double norm = 0.0;
  float additive_slope = 0.0f;
  float additive_stretch = 0.0f;
  float additive_odd_even = 0.0f;
  bool additive_valid = false;
  bool additive_plain = false;
  std::array<float, kLfoCount> lfo_phase{};
  std::array<double, kSourceCount> vibrato_phase{};
  std::array<float, kSourceCount> vibrato_depth{};
  std::array<float, kSourceCount> vibrato_ratio = {1, 1, 1, 1, 1};
  std::uint32_t vibrato_counter = 0;
  bool vibrato_resting = false;  // every depth 0 and every ratio 1, as UpdateVibrato last found
  float vibrato_coefficient = 0.0f;
  RouteValues route_output{};
  RouteValues route_value{};
  RouteValues route_coefficient{};
  std::array<std::uint64_t, kModRouteCount> active_routes{};
  std::uint64_t active_route_count = 0;
  std::uint8_t lfo_needed = 0;
  std::array<float, kEngineRouteCount> typed_value{};
  std::array<float, kEngineRouteCount> typed_coefficient{};
  std::array<std::uint64_t, kEngineRouteCount> active_typed{};
  std::uint64_t active_typed_count = 0;
  bool needs_pitch = false;
  std::array<float, kEngineRouteCount> typed_hold{};
  std::array<float, kSourceCount> source_follower{};
  std::array<float, kSourceCount> source_signal{};
  std::array<float, kSourceCount> source_level{};
  std::array<float, kSourceCount> tone_low_left{};
  std::array<float, kSourceCount> tone_low_right{};
  // A mono source panned by constant gains runs its linear insert filter and tone once, on the
  // left filter and tone state: 1 = one channel whose states are still 0 (any gains fit), 2 = one
  // channel that stands for the pair at the gains below, 0 = the stereo pair. The pair is rebuilt
  // exactly (the states times the gains) at the sub-sample where the pan moves or the filter
  // turns nonlinear, and it stays a pair until the next note start.
  std::array<std::uint8_t, kSourceCount> insert_mono{};
  std::array<float, kSourceCount> insert_mono_left{};
  std::array<float, kSourceCount> insert_mono_right{};
  std::array<float, kSends> send_sum{};
  std::array<float, kSends> sends{};
  Patch working;
  // Hybrid weights of the last weighed `hybrid` values.
  HybridParams weighted_hybrid{};
  HybridWeights hybrid_weights{};
  bool weighting_valid = false;

 private:
  const HybridWeights& HybridWeighting(const HybridParams& h);
  void RefreshUnison(const Patch& p);
  void RefreshVelocityGain(const Patch& p);
  void RefreshKeytrack(const Patch& p);
  void UpdateVibrato(const Patch& p);
  // The modulation schedule of a chunk of `length` sub-samples: the update due at its first one,
  // then the counter and the LFO phases stepped over the whole chunk.
  void StepModulationSchedule(const Patch& patch, const MidiControls& controllers,
                              float envelope_level, const RhythmControls& rhythm,
                              const RouteValues& engine_values, std::size_t length);
  // The LFO phases' step per sub-sample at the working patch's rates.
  void LfoIncrements(float (&increments)[kLfoCount]) const;
  // The control pass of a chunk: envelope, expression smoothers, modulation and vibrato schedule
  // and pitch, one sub-sample at a time, in the order the signal path reads them.
  void PrepareChunk(std::size_t length, const Patch& patch, const MidiControls& controllers,
                    const RhythmControls& rhythm, const RouteValues& engine_values, bool modulates,
                    ChunkControls& c);
  template <Architecture A>
  void RenderChunkSources(const Patch& p, const ChunkControls& c, ChunkBus& bus, bool defer);
  template <Architecture A>
  void RenderChunkInserts(const Patch& p, const ChunkControls& c, ChunkBus& bus);
  // Outputs `count` (at most the decimator's lanes) pending base samples of the run; `last`
  // marks the run's last group, the only one whose final frame and sends outlive the run.
  void EmitGroup(std::size_t count, bool last);
  // Leaves the main ladder pair's run over the chunk pending, when `defer` and the pair is
  // settled on the ladder: true, the caller then runs nothing.
  bool DeferMainLadder(const FilterParams& f, float* left, float* right, std::size_t length,
                       const std::size_t* at, const float* cutoffs, const float* resonances,
                       const float* drives, std::size_t updates, bool defer);
  ChunkControls CurrentControls() const;
  void SubtractiveSourceRun(const Patch& p, const ChunkControls& c, float* left, float* right);
  void FilterStereoRun(const Patch& p, const ChunkControls& c, float* left, float* right);
  // With `defer`, an operator pass with feedback (each sub-sample waiting on the one before) is
  // left pending in `fm_pass` for the caller to run with other voices' (RunFmPasses), and
  // FinishFm then renders the rest into `out`.
  void FmRun(const Patch& p, const ChunkControls& c, float* out, bool defer = false);
  void FmRunByOperator(const FmParams& fm, const ChunkControls& c, const float (&env)[4][kChunk],
                       const FmTerm (&current)[4][3], const std::size_t (&current_count)[4],
                       float* out, bool defer);
  // The operators from `from` - 1 down to 1 (index 0) over the chunk's rows, then the heard sum
  // into `out`; false, with the rows kept in the fm_ members, when `defer` leaves a feedback
  // pass pending.
  // RunFmPasses for up to kSideBySideVoices voices, without their FinishFm.
  static constexpr std::size_t kSideBySideVoices = 16;
  static void RunFmPassesSideBySide(Voice* const* voices, std::size_t count);
  bool FmOperatorRows(const FmParams& fm, std::size_t n, std::size_t from,
                      float (&y)[4][kChunk + 1], const double (&phases)[kChunk][4],
                      const float (&env)[4][kChunk], const FmTerm (&current)[4][3],
                      const std::size_t (&current_count)[4], float* out, bool defer);
  void AdditiveRun(const Patch& p, const ChunkControls& c, float* out);
  // Advances the partial phases by the steps the chunked bank still owes them.
  void SettlePartialPhases();
  void WavetableRun(const Patch& p, const ChunkControls& c, float* out);
  // The insert stage of one source over `length` sub-samples, in place; sends add into `send`
  // and the amplitude envelope's activity is noted in `amp_active`.
  void InsertRun(const Patch& p, std::size_t source, std::size_t length, float* left, float* right,
                 float* const (&send)[kSends], std::uint8_t* amp_active);
  // The same for a mono source panned by the chunk's pan gains: `mono` in (and scratch), the
  // panned pair out.
  void InsertMonoRun(const Patch& p, std::size_t source, const ChunkControls& c, float* mono,
                     float* left, float* right, float* const (&send)[kSends],
                     std::uint8_t* amp_active);
  // The inserts of `count` sources (at most kSourceCount) of one chunk: source i from mono[i]
  // (scratch the insert runs in) into left[i] and right[i], or, with mono[i] null, a stereo source
  // in place in left[i] and right[i]. Their settled state-variable filters run side by side in
  // lanes. With `main_pending`, the stereo source has been through FilterStereoFront, whose pair is
  // still to run ahead of its insert. Given a `mix`, it may add the sources' outputs into the mix
  // itself, without writing left[i] and right[i]: it returns true when it did.
  bool InsertSources(const Patch& p, const ChunkControls& c, std::size_t count,
                     const std::size_t* sources, float* const* mono, float* const* left,
                     float* const* right, float* const (&send)[kSends], std::uint8_t* amp_active,
                     bool main_pending, const SourceMix* mix = nullptr);
  // The output stage of InsertSources' sources and the mix in one pass, where every source holds
  // still: enabled, a steady amplitude envelope, no drive, no held level, and the same send
  // switches. Returns false, having done nothing, otherwise.
  bool MixHeldSources(const Patch& p, std::size_t n, std::size_t count, const std::size_t* sources,
                      float* const* mono, float* const* left, float* const* right,
                      const bool* deferred, const SourceMix& mix, float* const (&send)[kSends],
                      std::uint8_t* amp_active);
  // Filter and tone of an enabled mono source into `left` and `right`, the one-channel part in
  // place in `mono`. Returns true, with the filter set, when the source runs as one channel
  // through a settled state-variable filter: the caller then runs the filter and the tone in
  // `mono`, and the panning. `held_pan`: every sub-sample's pan gains equal the first one's.
  bool InsertMonoFront(const EngineMix& m, std::size_t source, const ChunkControls& c,
                       bool held_pan, float* mono, float* left, float* right);
  // The octaves (exp2's argument) that filter envelope level `fe` moves a source's cutoff by.
  static float SourceOctaves(const EngineMix& m, float fe) {
    return (fe - m.filter_env.sustain) * (m.filter_amount * 6.0f);
  }
  // A source's cutoff for `scale` (exp2 of those octaves), kept between 18 Hz and `limit`.
  static float ClampedSourceCutoff(const EngineMix& m, float scale, float limit) {
    float c = m.filter_cutoff * scale;
    if (!(c >= 18.0f)) c = 18.0f;
    if (c > limit) c = limit;
    return c;
  }
  // Sets a source's filter (the pair, or the left one alone) for filter envelope level `fe`. A
  // held note's settled filter (the usual case, once per source and chunk) is told unchanged here
  // in line, from the cached octaves SourceCutoff would take; anything else goes out of line.
  void SetSourceFilter(const EngineMix& m, std::size_t source, float fe, bool pair) {
    const Exp2Cache& octaves = source_cutoff_octaves[source];
    if (SourceOctaves(m, fe) == octaves.argument) {
      // SourceCutoff's value, from the octaves it would find cached.
      const float c = ClampedSourceCutoff(m, octaves.value, source_cutoff_limit);
      if (!source_filter_left[source].Changes(c, m.filter_resonance, 0.0f, m.filter_model,
                                              m.filter_mode)) {
        return;
      }
    }
    ChangeSourceFilter(m, source, fe, pair);
  }
  // SetSourceFilter's setting, for filter envelope level `fe`, when the octaves or the filter may
  // change.
  void ChangeSourceFilter(const EngineMix& m, std::size_t source, float fe, bool pair);
  // A source filter's cutoff for filter envelope level `fe`.
  float SourceCutoff(const EngineMix& m, std::size_t source, float fe);
  // The filter and tone stay linear, so a mono source may run them as one channel.
  bool LinearInsert(const EngineMix& m, std::size_t source) const;
  // Turns a source's one-channel filter and tone back into the stereo pair they stand for.
  void SplitMonoInsert(std::size_t source);
  // The stages of the insert; `right` null runs the left channel's filter and tone alone.
  void InsertFilterRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                       float* right);
  void InsertToneRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                     float* right);
  void InsertOutputRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                       float* right, float* const (&send)[kSends], std::uint8_t* amp_active);
  // Where ApplyEngineInsert, called one sub-sample at a time by the routed path, notes the
  // activity of the amplitude envelopes.
  std::uint8_t* insert_amp_active = nullptr;
};

// Inline: the voice calls it once per base sample.
inline StereoFrame Voice::SmoothTransition(StereoFrame frame) {
  if (transition_remaining > 0) {
    const float t =
        static_cast<float>(transition_remaining) / static_cast<float>(transition_length);
    --transition_remaining;
    const float keep = 1.0f - t;
    frame.left = frame.left * keep + transition_frame.left * t;
    frame.right = frame.right * keep + transition_frame.right * t;
    for (std::size_t i = 0; i < kSends; ++i) sends[i] = sends[i] * keep + transition_sends[i] * t;
  }
  last_frame = frame;
  float m = std::max(std::fabs(frame.left), std::fabs(frame.right));
  for (float s : sends) m = std::max(m, std::fabs(s));
  peak_level = std::max(peak_level * peak_decay, m);
  return frame;
}

extern template StereoFrame Voice::ProcessArchitecture<Architecture::Subtractive>(
    const Patch&, const MidiControls&, const RhythmControls&, const RouteValues&);
extern template StereoFrame Voice::ProcessArchitecture<Architecture::Fm>(const Patch&,
                                                                         const MidiControls&,
                                                                         const RhythmControls&,
                                                                         const RouteValues&);
extern template StereoFrame Voice::ProcessArchitecture<Architecture::Additive>(
    const Patch&, const MidiControls&, const RhythmControls&, const RouteValues&);
extern template StereoFrame Voice::ProcessArchitecture<Architecture::Hybrid>(const Patch&,
                                                                             const MidiControls&,
                                                                             const RhythmControls&,
                                                                             const RouteValues&);

}  // namespace vantorel::dsp
