#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/expression.h"
#include "dsp/patch.h"
#include "dsp/rhythm_frame.h"
#include "dsp/stereo_effects.h"
#include "dsp/stereo_frame.h"
#include "dsp/voice.h"
#include "dsp/xorshift32.h"

namespace vantorel::dsp {

// The host's output buffers for one block; the engine adds min(left, right) samples into both.
struct StereoBlock {
  std::span<float> left;
  std::span<float> right;
};

// Meters of the last rendered block; the audio host merges blocks by maximum and OR.
struct SignalPeaks {
  std::array<float, kSourceCount> sources{};  // highest source level per source number
  float left = 0.0f;                          // highest absolute output sample after the limiter
  float right = 0.0f;
  bool clipped = false;  // an output sample exceeded 1.0 in magnitude
};

// A running expression shape as the editor draws it.
struct ShapeFeedback {
  float base = 0.0f;
  double seconds = 0.0;  // time since the shape started, never below 0
  double beats = 0.0;
  std::uint64_t hash = 0;
  bool valid = false;
};

// Snapshot of the live control values and modulation sources for the editor; plain data only,
// so the host can copy it through its mailbox.
struct ControlFeedback {
  std::array<float, kControlCount> values{};  // the resolved, unmodulated patch
  std::array<float, kControlCount> live{};    // as heard right now
  std::array<float, kMidiControllerCount> midi{};
  ExpressionContext voice_context;
  ExpressionContext engine_context;
  std::array<ShapeFeedback, kModRouteCount> shapes{};
  float bpm = 0.0f;
  std::uint8_t note = 0;
  bool voice_sounding = false;
};

// One rhythm module's route slot driving a control, smoothed per sample.
struct RhythmLink {
  bool in_use = false;
  bool detached = false;  // its slot was switched off: it glides back to neutral
  std::uint64_t module = 0;
  ControlId control = kNoControl;
  RhythmRouteMode mode = RhythmRouteMode::Add;
  float depth = 0.0f;
  float current = 0.0f;
  float target = 0.0f;
  float coefficient = 0.0f;

  // The value that leaves its control alone: 1 for a multiplying link, 0 for an adding one.
  float Neutral() const { return mode == RhythmRouteMode::Multiply ? 1.0f : 0.0f; }
};

// Engine time advanced by the output modulation.
struct EngineClock {
  double seconds = 0.0;
  double beats = 0.0;
};

// Bit n of word n / 64 is set when a sounding voice plays MIDI note n.
using NoteMask = std::array<std::uint64_t, 2>;

// How long a note rings after its release when no stage of its own is used: the 4 ms gate fade.
inline constexpr float kNeutralGateReleaseSeconds = 0.004f;

// The real-time synthesiser: 16 voices, the stereo effects, engine-wide modulation and the output
// stages. Single-threaded; allocates only in Prepare (the effect lines). Large: keep it on the
// heap or inside a heap object.
class InstrumentEngine {
 public:
  using Voice = dsp::Voice;
  using PanGains = dsp::PanGains;
  using Saturation = dsp::Saturation;
  using StereoEffects = dsp::StereoEffects;

  static constexpr std::size_t kVoiceCount = 16;
  static constexpr std::size_t kRhythmLinkCount = kRhythmModuleCount * kRhythmRouteCount;
  // What VoiceToReclaim answers when no voice sounds.
  static constexpr std::size_t kNoVoice = kVoiceCount;

  InstrumentEngine();

  // ---- frame and block processing ---------------------------------------------------------------
  void Prepare(double rate, std::uint64_t maximum_block, Quality quality);
  void Reset();
  void SetPatch(const Patch& p);
  void SetTempo(float bpm);
  void Process(StereoBlock block);
  template <Architecture A>
  void ProcessBlock(StereoBlock block);
  const SignalPeaks& Meters() const { return peaks; }
  static float MidiToHz(std::uint8_t midi_note);

  // ---- notes
  // --------------------------------------------------------------------------------------
  void NoteOn(std::uint8_t midi_note, float velocity);
  std::uint32_t NoteOnExpressive(std::uint8_t midi_note, float velocity,
                                 VoiceExpression expression);
  void NoteOnHz(float frequency, float velocity);
  std::uint32_t NoteOnHzExpressive(float frequency, float velocity, VoiceExpression expression);
  void NoteOff(std::uint8_t midi_note);
  void ReleaseVoice(std::uint32_t id);
  void SilenceVoice(std::uint32_t id);
  void AllNotesOff();
  void SetVoiceExpression(std::uint32_t id, VoiceExpression expression);
  void SetMidiControl(std::uint8_t controller, float value);
  // Index of the voice the next note starts on.
  std::size_t ChooseVoice() const;
  // Index of the voice a note would steal, or kNoVoice.
  std::size_t VoiceToReclaim() const;
  void EnforceVoiceLimit();
  std::uint64_t ActiveVoiceCount() const;
  std::uint64_t ReleasingVoiceCount() const;
  NoteMask ActiveNoteMask() const;

  // ---- output modulation, rhythm links and feedback -----------------------------------------
  void ConfigureOutputModulation(bool reset);
  void UpdateOutputModulation();
  void ConfigureRhythmLinks();
  void SetRhythmFrame(const RhythmFrame& frame);
  void AdvanceRhythmControls();
  ControlFeedback GetControlFeedback() const;
  float PreviewReleaseSeconds() const;

  // ---- state
  // --------------------------------------------------------------------------------------
  Patch output_patch;
  // Output modulation.
  std::array<ExpressionBase, kModRouteCount> route_caches{};
  std::array<float, kModRouteCount> route_states{};
  std::array<float, kModRouteCount> route_coefficients{};
  std::array<std::uint64_t, kModRouteCount> route_list{};
  std::uint64_t route_count = 0;
  std::array<float, kLfoCount> lfo_phases{};
  RouteValues route_values{};
  ExpressionContext context;
  XorShift32 random{kEngineRandomSeed};
  EngineClock elapsed;
  EngineClock last_elapsed;
  std::uint32_t update_counter = 0;
  bool routes_active = false;
  // Rhythm links.
  std::array<RhythmLink, kRhythmLinkCount> rhythm_links{};
  std::array<std::uint64_t, kRhythmLinkCount> link_list{};
  std::uint64_t link_count = 0;
  RhythmFrame rhythm_frame;
  RhythmControls rhythm_controls;
  Patch rhythm_patch;
  // A linked segment's values frame by frame: the voices' links, the effects' settings and the
  // gain's offset and scale.
  RhythmTrack rhythm_track;
  std::array<EffectsParams, RhythmTrack::kFrames> rhythm_effects{};
  std::array<float, RhythmTrack::kFrames> rhythm_gain_offsets{};
  alignas(16) std::array<float, RhythmTrack::kFrames> rhythm_gain_scales{};

  double sample_rate = 48000.0;
  std::uint64_t max_block = 0;
  std::uint32_t oversampling = 2;
  Patch patch;
  Patch source_patch;
  float host_bpm = 0.0f;
  std::array<Voice, kVoiceCount> voices;
  // Voices that render a whole segment of a ladder patch step their chunks together, so their
  // settled main ladder pairs run side by side in lanes and their FM feedback passes overlap
  // (each voice's own samples exactly, added in voice order); false renders every voice on its
  // own.
  bool voices_together = true;
  // Those voices' frames and sends of a segment, before they are added in voice order.
  std::array<std::array<std::array<float, RhythmTrack::kFrames>, Voice::kDecimated>, kVoiceCount>
      together_outputs{};
  std::uint64_t voice_limit = 8;
  StereoEffects effects;
  std::uint64_t note_counter = 0;
  std::uint64_t generation = 0;
  std::uint32_t next_voice_id = 1;
  double limiter_gain = 1.0;
  double limiter_release = 0.0;
  float gain = 0.0f;
  float gain_target = 0.0f;
  float gain_coefficient = 0.0f;
  MidiControls midi_controls{};
  SignalPeaks peaks;

 private:
  std::uint32_t StartNote(std::uint8_t midi_note, float frequency, float velocity,
                          VoiceExpression expression);
  float Tempo() const;
  // The sounding voice started last, or null.
  const Voice* NewestVoice() const;
  void DeriveCoefficients();
  float LinkTarget(const RhythmLink& link) const;
  // Renders `count` voices over `frames` base samples chunk by chunk together into their
  // together_outputs, as RenderRun would each; `slots[i]` is voice i's index.
  template <Architecture A>
  void RenderTogether(Voice* const* batch, const std::size_t* slots, std::size_t count,
                      std::size_t frames, RhythmTrack* track);
};

extern template void InstrumentEngine::ProcessBlock<Architecture::Subtractive>(StereoBlock);
extern template void InstrumentEngine::ProcessBlock<Architecture::Fm>(StereoBlock);
extern template void InstrumentEngine::ProcessBlock<Architecture::Additive>(StereoBlock);
extern template void InstrumentEngine::ProcessBlock<Architecture::Hybrid>(StereoBlock);

}  // namespace vantorel::dsp
