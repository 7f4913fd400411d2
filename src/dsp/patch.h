#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dsp/control_catalogue.h"
#include "dsp/expression_program.h"

namespace vantorel::dsp {

// ---- enums stored in the patch (one byte each; patch texts write their numbers) --------------

// Engine family of the patch. The same numbers name the sound sources (layers): source 4 is the
// wavetable layer and source 3 has no engine.
enum class Architecture : std::uint8_t {
  Subtractive = 0,
  Fm = 1,
  Additive = 2,
  Retired = 3,  // renders silence; sanitising turns it into Hybrid
  Hybrid = 4,   // subtractive, FM, additive and wavetable sources mixed by the hybrid weights
};

// Oversampling of the engine.
enum class Quality : std::uint8_t {
  Oversampling1x = 0,
  Oversampling2x = 1,
  Oversampling4x = 2,
};

inline constexpr std::size_t kSourceCount = 5;
// The sources that have an engine, in the order editors and the engine walk them.
inline constexpr std::array<std::size_t, 4> kActiveSourceIndices = {0, 1, 2, 4};

// How a macro target follows the macro position p with depth d.
enum class RelativeMode : std::uint8_t {
  scale = 0,   // v * 2^(p * d): d in octaves at full turn
  offset = 1,  // v + p * d * range: d is a share of the control's range
};

// Scopes of the editor panels' dice and locks.
enum class RandomPanel : std::uint8_t {
  Routes = 0,
  Modulation = 1,
  Sequence = 2,
  ChordPads = 3,
  WholeSound = 4,  // its lock protects the entire patch
  Mixer = 5,
  Effects = 6,
  SubtractiveSource = 7,
  FmSource = 8,
  AdditiveSource = 9,
  RetiredSource = 10,
  SubtractiveStrip = 11,
  FmStrip = 12,
  AdditiveStrip = 13,
  RetiredStrip = 14,
  MasterStrip = 15,
  Colour = 16,
  Chorus = 17,
  Delay = 18,
  Reverb = 19,
  WavetableSource = 20,
  WavetableStrip = 21,
  None = 22,  // no scope and no lock byte
};

inline constexpr std::size_t kRandomPanelLockCount = 22;

enum class EngineSignalSource : std::uint8_t {
  SubtractiveAudio = 0,
  FmAudio = 1,
  AdditiveAudio = 2,
  Retired = 3,
  AmpEnvelope = 4,
  NotePitch = 5,
  Velocity = 6,
  Pressure = 7,
  Timbre = 8,
  WavetableAudio = 9,
};

enum class EngineRouteTarget : std::uint8_t {
  Control = 0,  // the route's `control` names the destination
  FilterBus = 1,
  MasterAudio = 2,
};

enum class EngineRouteAdapter : std::uint8_t {
  Auto = 0,
  Direct = 1,
  EnvelopeFollower = 2,
  Rectify = 3,
  SampleHold = 4,
};

enum class ModSourceKind : std::uint8_t {
  Envelope = 0,
  Lfo1 = 1,
  Lfo2 = 2,
  Velocity = 3,
  Key = 4,
  Pressure = 5,
  Timbre = 6,
  Random = 7,
  MidiCc = 8,
  Expression = 9,
};

enum class ModMode : std::uint8_t {
  Add = 0,        // adds to the control in its normalised range
  Absolute = 1,   // sets the normalised position itself
  Transform = 2,  // expression routes only: the result is a control value
};

// Shape applied to the source value after clamping it to -1..1.
enum class ModCurve : std::uint8_t {
  Linear = 0,
  SignedSqrt = 1,
  SignedSquare = 2,
  Sign = 3,
};

enum class LfoShape : std::uint8_t {
  Sine = 0,
  Triangle = 1,
  Saw = 2,
  Square = 3,
};

// Waveform of the second classic oscillator; any other value silences it.
enum class ClassicWave : std::uint8_t {
  Saw = 0,
  Pulse = 1,
  Triangle = 2,
  Sine = 3,
};

enum class FilterModel : std::uint8_t {
  StateVariable = 0,  // 12 dB per octave
  Ladder = 1,         // 24 dB per octave
};

enum class FilterMode : std::uint8_t {
  LowPass = 0,
  BandPass = 1,
  HighPass = 2,
  Notch = 3,
};

enum class WavetableTable : std::uint8_t {
  Basic = 0,
  Hollow = 1,
  Vocal = 2,
  Metallic = 3,
  Folded = 4,
  Bell = 5,
  Glass = 6,
  Reed = 7,
  Brass = 8,
  Organ = 9,
  Sync = 10,
  Digital = 11,
};

enum class VoiceMode : std::uint8_t {
  Poly = 0,
  Solo = 1,  // last-note priority
};

enum class PerformanceMode : std::uint8_t {
  Off = 0,
  Arpeggio = 1,  // kept for old patches; plays as Off
  Sequence = 2,
};

// The order in which a rhythm module walks its steps.
enum class PatternDirection : std::uint8_t {
  Forward = 0,
  Reverse = 1,
  Bounce = 2,
  Random = 3,
};

// The order in which an arpeggiator plays the held notes.
enum class NoteDirection : std::uint8_t {
  Up = 0,
  Down = 1,
  UpDown = 2,
  AsPlayed = 3,
  Random = 4,
  ChordRepeat = 5,
};

enum class RhythmRouteMode : std::uint8_t {
  Add = 0,       // value times depth shifts the destination
  Multiply = 1,  // value scales the destination
};

// ---- sub-records ----------------------------------------------------------------------------

// One envelope. Curves are signed shape amounts; 0 is a straight segment.
struct EnvelopeParams {
  float attack = 0.008f;
  float decay = 0.18f;
  float sustain = 0.72f;
  float release = 0.28f;
  float attack_curve = -0.35f;
  float decay_curve = -0.55f;
  float release_curve = -0.55f;

  friend bool operator==(const EnvelopeParams&, const EnvelopeParams&) = default;
};

struct OscParams {
  float sine = 0.08f;
  float saw = 0.86f;
  float square = 0.06f;
  float triangle = 0.0f;
  float noise = 0.0f;
  float pulse_width = 0.5f;
  float drift_cents = 0.8f;

  friend bool operator==(const OscParams&, const OscParams&) = default;
};

struct ClassicParams {
  float osc1Level = 1.0f;
  float osc1Tune = 0.0f;
  float osc1Fine = 0.0f;
  float osc2Level = 0.0f;
  float osc2Tune = 0.0f;
  float osc2Fine = 0.0f;
  float osc2PulseWidth = 0.5f;
  ClassicWave osc2_wave = ClassicWave::Saw;

  friend bool operator==(const ClassicParams&, const ClassicParams&) = default;
};

// Random locks: what the randomisers must leave alone.
struct LockParams {
  std::array<bool, kRandomPanelLockCount> panel{};
  std::array<bool, kControlCount> control{};
  std::array<bool, kSourceCount> source{};
  std::array<bool, kSourceCount> filter{};
  std::array<bool, kSourceCount> shape{};
  std::array<bool, kSourceCount> mix{};
  bool space = false;
  bool motion = false;
  bool voice = false;
  bool bus_filter = false;
  bool mixer = false;

  friend bool operator==(const LockParams&, const LockParams&) = default;
};

// The main subtractive filter.
struct FilterParams {
  FilterModel model = FilterModel::StateVariable;
  FilterMode mode = FilterMode::LowPass;
  float cutoff = 5200.0f;
  float resonance = 0.18f;
  float drive = 0.04f;
  float keytrack = 0.2f;
  float env = 0.28f;

  friend bool operator==(const FilterParams&, const FilterParams&) = default;
};

struct FmOperator {
  float ratio = 1.0f;
  float level = 1.0f;
  float feedback = 0.0f;
  EnvelopeParams env;

  friend bool operator==(const FmOperator&, const FmOperator&) = default;
};

struct FmParams {
  // Which operators are heard.
  std::array<bool, 4> output = {true, false, false, false};
  std::array<FmOperator, 4> op = {{
      {1.0f, 1.0f, 0.0f, {0.008f, 0.18f, 0.72f, 0.28f, -0.35f, -0.55f, -0.55f}},
      {2.0f, 0.55f, 0.0f, {0.003f, 0.2f, 0.4f, 0.22f, -0.35f, -0.55f, -0.55f}},
      {3.0f, 0.2f, 0.0f, {0.002f, 0.12f, 0.2f, 0.16f, -0.35f, -0.55f, -0.55f}},
      {1.0f, 0.0f, 0.0f, {0.008f, 0.18f, 0.72f, 0.28f, -0.35f, -0.55f, -0.55f}},
  }};
  // Cell 4 * to + from: how much operator from + 1 modulates operator to + 1.
  std::array<float, 16> matrix = {0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  friend bool operator==(const FmParams&, const FmParams&) = default;
};

struct AdditiveParams {
  std::uint32_t partials = 18;
  float slope = 1.15f;
  float odd_even = 0.05f;
  float stretch = 0.0f;
  float shimmer = 0.0f;

  friend bool operator==(const AdditiveParams&, const AdditiveParams&) = default;
};

struct WavetableParams {
  WavetableTable table = WavetableTable::Basic;
  float position = 0.35f;
  float pitch = 0.0f;

  friend bool operator==(const WavetableParams&, const WavetableParams&) = default;
};

// Weights of the sources in the hybrid architecture.
struct HybridParams {
  float subtractive = 0.48f;
  float fm = 0.22f;
  float additive = 0.3f;
  float wavetable = 0.0f;

  friend bool operator==(const HybridParams&, const HybridParams&) = default;
};

// One sound source's mix. A new source plays a gate envelope through an open filter.
struct EngineMix {
  float vibrato_rate = 5.0f;
  float vibrato_depth = 0.0f;
  bool enabled = true;
  float level = 1.0f;
  float drive = 0.0f;
  float tone = 0.0f;
  EnvelopeParams amp_env = {0.0001f, 0.0001f, 1.0f, 0.0001f, 0.0f, 0.0f, 0.0f};
  EnvelopeParams filter_env = {0.002f, 0.24f, 0.0f, 0.2f, -0.45f, -0.45f, -0.45f};
  bool filter_enabled = true;
  FilterModel filter_model = FilterModel::StateVariable;
  FilterMode filter_mode = FilterMode::LowPass;
  float filter_cutoff = 24000.0f;
  float filter_resonance = 0.08f;
  float filter_amount = 0.18f;
  bool delay_send_enabled = true;
  bool reverb_send_enabled = true;
  float delay_send = 1.0f;
  float reverb_send = 1.0f;

  friend bool operator==(const EngineMix&, const EngineMix&) = default;
};

struct MixParams {
  // Indexed by source number; entry 3 belongs to the retired source.
  std::array<EngineMix, kSourceCount> engine{};

  friend bool operator==(const MixParams&, const MixParams&) = default;
};

struct UnisonParams {
  std::uint32_t voices = 1;
  float detune = 8.0f;
  float width = 0.78f;
  float phase = 0.35f;
  float center = 1.0f;

  friend bool operator==(const UnisonParams&, const UnisonParams&) = default;
};

struct EffectsParams {
  // The effect on/off toggles.
  bool saturation_enabled = true;
  bool tone_enabled = true;
  bool chorus_enabled = true;
  bool delay_enabled = true;
  bool reverb_enabled = true;
  float saturation = 0.03f;
  float tone = 0.0f;
  float chorus_mix = 0.0f;
  float chorus_rate = 0.27f;
  float chorus_depth = 3.5f;
  float delay_mix = 0.0f;
  float delay_time = 0.31f;
  float delay_feedback = 0.28f;
  float reverb_mix = 0.0f;
  float reverb_size = 0.62f;
  float reverb_decay = 2.8f;
  float reverb_damping = 0.48f;
  float reverb_width = 0.92f;
  float warmth = 0.0f;
  float trim = 1.0f;
  float resonance = 0.1f;
  float postTone = 0.0f;
  float stereoWidth = 1.0f;
  float brightness = 24000.0f;

  friend bool operator==(const EffectsParams&, const EffectsParams&) = default;
};

// One control a macro moves; an empty slot aims at no control.
struct RelativeTarget {
  ControlId control = kNoControl;
  RelativeMode mode = RelativeMode::offset;
  float depth = 0.5f;  // its sign is the direction

  friend bool operator==(const RelativeTarget&, const RelativeTarget&) = default;
};

inline constexpr std::size_t kMacroCount = 8;
inline constexpr std::size_t kMacroTargetCount = 32;
inline constexpr std::size_t kMacroNameBytes = 48;

struct RelativeMacro {
  bool present = false;
  char name[kMacroNameBytes] = {};  // zero-terminated
  float amount = 0.0f;              // macro position, -1..1
  std::array<RelativeTarget, kMacroTargetCount> target{};

  friend bool operator==(const RelativeMacro&, const RelativeMacro&) = default;
};

struct SequenceStep {
  bool enabled = false;
  std::int8_t note = 0;
  std::uint8_t velocity = 100;

  friend bool operator==(const SequenceStep&, const SequenceStep&) = default;
};

inline constexpr std::size_t kChordPadCount = 8;
inline constexpr std::size_t kChordNoteCount = 8;
inline constexpr std::size_t kChordLabelBytes = 32;

// One chord pad: MIDI notes, the first `count` of them sounding.
struct KeyboardChord {
  std::array<std::uint8_t, kChordNoteCount> note{};
  std::uint8_t count = 0;

  friend bool operator==(const KeyboardChord&, const KeyboardChord&) = default;
};

struct ChordKeyboard {
  bool enabled = false;
  char label[kChordPadCount][kChordLabelBytes] = {};  // zero-terminated
  std::array<KeyboardChord, kChordPadCount> chord = {{
      {{48, 55, 63}, 3},
      {{51, 58, 67}, 3},
      {{44, 51, 60}, 3},
      {{46, 53, 62}, 3},
      {{43, 50, 58}, 3},
      {{48, 56, 63}, 3},
      {{53, 60, 68}, 3},
      {{43, 50, 59}, 3},
  }};

  friend bool operator==(const ChordKeyboard&, const ChordKeyboard&) = default;
};

inline constexpr std::size_t kSequenceStepCount = 128;

struct PerformanceParams {
  ChordKeyboard keyboard;
  VoiceMode voice_mode = VoiceMode::Poly;
  std::uint8_t voice_limit = 8;  // polyphony
  PerformanceMode mode = PerformanceMode::Off;
  std::uint8_t bars = 1;
  float bpm = 120.0f;  // the patch tempo, used when the host gives none
  float gate = 0.72f;
  float swing = 0.0f;
  std::array<SequenceStep, kSequenceStepCount> step{};
  std::uint8_t sequence_length = 0;
  std::uint8_t sequence_rate = 4;
  std::uint8_t sequence_root = 60;
  bool sequence_long_first = false;

  friend bool operator==(const PerformanceParams&, const PerformanceParams&) = default;
};

struct RhythmStep {
  bool enabled = true;
  float value = 1.0f;

  friend bool operator==(const RhythmStep&, const RhythmStep&) = default;
};

// A control output of a rhythm module.
struct RhythmRoute {
  bool enabled = false;
  ControlId destination = kControlCutoff;
  RhythmRouteMode mode = RhythmRouteMode::Add;
  float depth = 0.5f;

  friend bool operator==(const RhythmRoute&, const RhythmRoute&) = default;
};

inline constexpr std::size_t kRhythmModuleCount = 32;
inline constexpr std::size_t kRhythmStepCount = 64;
inline constexpr std::size_t kRhythmRouteCount = 4;

// An arpeggiator or rhythm module: a step pattern that can play the held notes and drive
// controls through its routes.
struct RhythmModule {
  bool present = false;
  bool enabled = true;
  bool notes = true;
  bool random_locked = false;
  std::uint32_t id = 0;
  std::uint8_t length = 16;
  std::uint8_t rate = 4;
  std::uint8_t octaves = 1;
  PatternDirection pattern_direction = PatternDirection::Forward;
  NoteDirection note_direction = NoteDirection::Up;
  float level = 0.82f;
  float gate = 0.72f;
  float swing = 0.0f;
  float smooth = 0.003f;
  std::array<RhythmStep, kRhythmStepCount> step{};
  std::array<RhythmRoute, kRhythmRouteCount> route{};
  std::uint8_t smooth_division = 0;  // tempo division of `smooth`

  friend bool operator==(const RhythmModule&, const RhythmModule&) = default;
};

struct RhythmParams {
  std::array<RhythmModule, kRhythmModuleCount> modules{};

  friend bool operator==(const RhythmParams&, const RhythmParams&) = default;
};

struct LfoParams {
  float rate = 1.0f;
  float depth = 1.0f;
  float phase = 0.0f;
  LfoShape shape = LfoShape::Sine;

  friend bool operator==(const LfoParams&, const LfoParams&) = default;
};

// One slot of the modulation matrix.
struct ModRoute {
  bool enabled = false;
  ModSourceKind source = ModSourceKind::Lfo1;
  ControlId destination = kControlCutoff;
  ModMode mode = ModMode::Add;
  ModCurve curve = ModCurve::Linear;
  std::uint8_t cc = 1;
  float depth = 0.25f;
  float bias = 0.0f;
  float slew = 0.0f;
  ExpressionProgram expression;
  std::uint8_t slew_division = 0;  // tempo division of `slew`
  bool random_locked = false;
  bool bypassed = false;

  // Whether the slot holds anything other than the idle default; editors show such slots as in
  // use. A slot with an unknown source or destination never counts.
  bool Assigned() const;

  friend bool operator==(const ModRoute&, const ModRoute&) = default;
};

inline constexpr std::size_t kLfoCount = 2;
inline constexpr std::size_t kModRouteCount = 24;

struct ModParams {
  std::array<LfoParams, kLfoCount> lfo = {{
      {1.0f, 1.0f, 0.0f, LfoShape::Sine},
      {0.17f, 1.0f, 0.25f, LfoShape::Triangle},
  }};
  std::array<ModRoute, kModRouteCount> route{};

  friend bool operator==(const ModParams&, const ModParams&) = default;
};

// A typed route from an engine signal into a control, the filter bus or the master audio.
struct EngineRoute {
  bool enabled = false;
  EngineSignalSource source = EngineSignalSource::SubtractiveAudio;
  EngineRouteTarget target = EngineRouteTarget::Control;
  ControlId control = kControlCutoff;
  EngineRouteAdapter adapter = EngineRouteAdapter::Auto;
  float amount = 0.35f;
  float bias = 0.0f;
  float slew = 0.012f;
  std::uint8_t slew_division = 0;  // tempo division of `slew`

  friend bool operator==(const EngineRoute&, const EngineRoute&) = default;
};

inline constexpr std::size_t kEngineRouteCount = 12;

struct RouteParams {
  std::array<EngineRoute, kEngineRouteCount> engine{};

  friend bool operator==(const RouteParams&, const RouteParams&) = default;
};

struct TempoParams {
  // Per control id: 0 free, 1..33 the tempo division the control follows.
  std::array<std::uint8_t, kControlCount> control{};

  friend bool operator==(const TempoParams&, const TempoParams&) = default;
};

// Index 0 is the main envelope, index 1 + s the amp envelope of source s.
inline constexpr std::size_t kReleaseStageCount = 6;

// ---- the sound --------------------------------------------------------------------------------

// The whole sound as one plain value: copied whole, compared member-wise, never shared.
// A new patch has every control at its catalogue default except the per-source amp envelopes
// (a gate) and filter cutoffs (open at 24000 Hz).
struct Patch {
  Architecture architecture = Architecture::Subtractive;
  Quality quality = Quality::Oversampling2x;
  // Values each voice draws from its random generator and discards when it starts.
  std::uint8_t voice_random_skips = 24;
  float fundamental_hz = 220.0f;  // the pitch at which offline renders play the patch
  float gain = 0.24f;
  float velocity_sensitivity = 0.18f;
  OscParams osc;
  ClassicParams classic;
  LockParams lock;
  FilterParams filter;
  FmParams fm;
  AdditiveParams add;
  WavetableParams wavetable;
  HybridParams hybrid;
  MixParams mix;
  UnisonParams unison;
  EffectsParams fx;
  std::array<RelativeMacro, kMacroCount> macro{};
  PerformanceParams performance;
  RhythmParams rhythm;
  EnvelopeParams env;  // the main amplitude envelope
  ModParams mod;
  RouteParams route;
  TempoParams tempo;
  std::array<bool, kReleaseStageCount> release_enabled{};
  bool release_stages_resolved = false;  // whether `release_enabled` holds the resolved stages

  friend bool operator==(const Patch&, const Patch&) = default;
};

static_assert(std::is_trivially_copyable_v<Patch>,
              "a patch is copied whole across threads and must stay a plain value");

}  // namespace vantorel::dsp
