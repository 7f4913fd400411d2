/*
 * Plays a polyphonic instrument: it keeps a fixed array of voices, the effects and the resolved
 * patch, and mixes them into stereo blocks. SetPatch resolves a source patch into the playing one
 * and moves the generation and the gain target; SetTempo resolves it again when the host tempo
 * changes. Process dispatches on the architecture to ProcessBlock, which renders segments of up to
 * 64 samples: the voices add into local buffers, then the gain glide, the effects and a peak
 * limiter run, and the result is added into the caller's block. Note calls pick a free voice or
 * reclaim one and hand out nonzero voice ids.
 */
#include "dsp/instrument_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "dsp/tempo_sync.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

// Longest stretch of samples the voices render before the engine mixes it.
constexpr std::size_t kSegment = 64;

// -1 dBFS: the ceiling of the safety limiter.
constexpr double kLimiterThreshold = static_cast<double>(0.8912509f);
// The threshold is the float constant widened to double, so it can differ from the ceiling in its
// last digits; a peak above the threshold gets a gain that brings it to the ceiling.
constexpr double kLimiterCeiling = 0.8912509083747864;

}  // namespace

// Deriving the coefficients for the default rate and starting the gain at the patch gain means the
// first block does not glide from zero.
InstrumentEngine::InstrumentEngine() {
  DeriveCoefficients();
  gain = gain_target = patch.gain;
}

void InstrumentEngine::DeriveCoefficients() {
  // This is a one-pole release with an 80 ms time constant: at 48000 Hz the argument is -1/3840,
  // so the gain closes about 0.026% of its gap to the target each sample. expm1 keeps precision
  // for such small arguments, and the max guards against dividing by zero.
  limiter_release = -std::expm1(-1.0 / (std::max(sample_rate, 1.0) * 0.08));
  // At the glide step in ProcessBlock this is the fraction of the gap to gain_target that is kept
  // each sample.
  gain_coefficient = PoleCoefficient(0.005, sample_rate);
}

float InstrumentEngine::MidiToHz(std::uint8_t midi_note) {
  // Equal temperament with note 69 at 440 Hz; for example, note 81 gives 440 * 2^(12/12) = 880 Hz.
  return 440.0f * std::exp2((static_cast<float>(midi_note) - 69.0f) / 12.0f);
}

float InstrumentEngine::Tempo() const {
  // SetTempo stores 0 for an unusable host tempo, so the patch's own bpm is used then.
  return host_bpm > 0.0f ? host_bpm : patch.performance.bpm;
}

// Returns the active voice with the highest start_order, or null when no voice is active.
const Voice* InstrumentEngine::NewestVoice() const {
  const Voice* newest = nullptr;
  for (const Voice& voice : voices) {
    if (voice.Active() && (newest == nullptr || voice.start_order > newest->start_order)) {
      newest = &voice;
    }
  }
  return newest;
}

void InstrumentEngine::Prepare(double rate, std::uint64_t maximum_block, Quality quality) {
  // std::max(NaN, 1.0) returns its NaN first argument, so NaN is caught first; infinity also
  // becomes 1.0.
  sample_rate = std::isnan(rate) ? 1.0 : std::max(rate, 1.0);
  if (std::isinf(sample_rate)) sample_rate = 1.0;
  max_block = std::max<std::uint64_t>(maximum_block, 1);
  // An unknown quality leaves oversampling as it was, although patch.quality below still records
  // the value passed in.
  switch (quality) {
    case Quality::Oversampling1x:
      oversampling = 1;
      break;
    case Quality::Oversampling2x:
      oversampling = 2;
      break;
    case Quality::Oversampling4x:
      oversampling = 4;
      break;
    default:
      break;
  }
  for (Voice& voice : voices) voice.Prepare(sample_rate, oversampling);
  effects.Prepare(sample_rate, max_block);
  DeriveCoefficients();
  // A new rate resets the limiter and snaps the gain to the patch gain, so neither glides from
  // values left by the old rate.
  limiter_gain = 1.0;
  gain = gain_target = patch.gain;
  patch.quality = quality;
  ResolveReleaseStages(patch);
  ConfigureOutputModulation(true);
  ConfigureRhythmLinks();
}

// The ids restart at 1 and the note counter at 0; the rhythm controls go neutral (offset 0, scale
// 1) and each link's current and target are set to neutral together, so nothing glides out of a
// reset.
void InstrumentEngine::Reset() {
  for (Voice& voice : voices) voice.Reset();
  effects.Reset();
  limiter_gain = 1.0;
  note_counter = 0;
  next_voice_id = 1;
  rhythm_frame = RhythmFrame{};
  // ProcessBlock advances the rhythm links into this copy frame by frame, so it starts again from
  // the resolved patch.
  rhythm_patch = patch;
  context = ExpressionContext{};
  ConfigureOutputModulation(true);
  gain = gain_target = patch.gain;
  rhythm_controls.offsets.fill(0.0f);
  rhythm_controls.scales.fill(1.0f);
  for (std::uint64_t i = 0; i < link_count; ++i) {
    RhythmLink& link = rhythm_links[link_list[i]];
    link.current = link.target = link.Neutral();
  }
}

void InstrumentEngine::SetPatch(const Patch& p) {
  // source_patch keeps the unresolved patch so SetTempo can resolve it again; patch gets the
  // release stages, the tempo sync at the current Tempo and the relative macros, in that order.
  source_patch = p;
  patch = p;
  ResolveReleaseStages(patch);
  ApplyTempoSync(patch, Tempo());
  ApplyRelativeMacros(patch);
  // A voice limit of 0 is taken as 1, and any limit is capped at kVoiceCount.
  voice_limit = patch.performance.voice_limit == 0
                    ? 1
                    : std::min<std::uint64_t>(patch.performance.voice_limit, kVoiceCount);
  // Voices beyond a lowered limit are retired at once, in VoiceToReclaim's order of preference.
  EnforceVoiceLimit();
  // On wrap-around the generation goes to 1 instead of 0.
  generation = generation + 1 == 0 ? 1 : generation + 1;
  // Only the target moves; ProcessBlock glides the gain toward it one sample at a time.
  gain_target = patch.gain;
  rhythm_patch = patch;
  ConfigureOutputModulation(false);
  ConfigureRhythmLinks();
}

void InstrumentEngine::SetTempo(float bpm) {
  // A non-finite bpm or one outside 1..1000 is stored as 0, so Tempo falls back to the patch bpm.
  const float value = std::isfinite(bpm) && bpm >= 1.0f && bpm <= 1000.0f ? bpm : 0.0f;
  if (!TempoChanged(host_bpm, value)) return;
  host_bpm = value;
  // Resolving from source_patch again recomputes the tempo-synced values and moves the generation,
  // so the voices pick up the new values.
  SetPatch(source_patch);
}

void InstrumentEngine::Process(StereoBlock block) {
  // Retired clears the block; an unknown architecture leaves it untouched, since the other cases
  // add into it and do not overwrite it.
  switch (patch.architecture) {
    case Architecture::Subtractive:
      ProcessBlock<Architecture::Subtractive>(block);
      break;
    case Architecture::Fm:
      ProcessBlock<Architecture::Fm>(block);
      break;
    case Architecture::Additive:
      ProcessBlock<Architecture::Additive>(block);
      break;
    case Architecture::Hybrid:
      ProcessBlock<Architecture::Hybrid>(block);
      break;
    case Architecture::Retired:
      std::fill(block.left.begin(), block.left.end(), 0.0f);
      std::fill(block.right.begin(), block.right.end(), 0.0f);
      break;
    default:
      break;
  }
}

template <Architecture A>
void InstrumentEngine::ProcessBlock(StereoBlock block) {
  // For example, 120 bpm gives 2 beats per second.
  const double beats_per_second = static_cast<double>(Tempo()) / 60.0;
  for (Voice& voice : voices) {
    if (!voice.Active()) continue;
    voice.RefreshStatic(patch, generation);
    voice.beats_per_second = beats_per_second;
  }

  // Only the shorter channel's length is rendered; the longer channel's extra samples are left as
  // they are.
  const std::size_t n = std::min(block.left.size(), block.right.size());
  SignalPeaks meters;
  for (std::size_t i = 0; i < n;) {
    // A segment runs up to the next engine-wide event the voices read: the output modulation
    // update every 16 samples. Rhythm links move every sample: their values are worked out for
    // each frame of the segment first, and the voices and the effects read each frame's (more
    // linked controls than a track holds take one-frame segments).
    const bool linked = rhythm_controls.count > 0;
    const bool tracked = linked && rhythm_controls.count <= RhythmTrack::kControls;
    static_assert(RhythmTrack::kFrames == kSegment);
    // Too many linked controls for a track force one-sample segments; otherwise a segment takes up
    // to 64 samples or whatever remains.
    std::size_t length = linked && !tracked ? 1 : std::min(n - i, kSegment);
    if (routes_active) {
      // With the counter at 10, the phase is 10 and the segment is cut to 6 samples, so the next
      // segment starts at phase 0 with an update; the counter only advances while routes are
      // active.
      const std::uint32_t phase = update_counter % 16;
      if (phase == 0) UpdateOutputModulation();
      length = std::min<std::size_t>(length, 16 - phase);
      update_counter += static_cast<std::uint32_t>(length);
    }
    if (linked) {
      // Each frame advances the links once and records the effect settings and gain offset and
      // scale it reads; control numbers past kControlCount get a neutral offset of 0 and scale of
      // 1.
      for (std::size_t j = 0; j < length; ++j) {
        AdvanceRhythmControls();
        rhythm_effects[j] = rhythm_patch.fx;
        rhythm_gain_offsets[j] = rhythm_controls.offsets[kControlGain];
        rhythm_gain_scales[j] = rhythm_controls.scales[kControlGain];
        if (!tracked) continue;
        for (std::uint64_t k = 0; k < rhythm_controls.count; ++k) {
          const std::uint16_t c = rhythm_controls.controls[k];
          rhythm_track.offsets[j][k] = c < kControlCount ? rhythm_controls.offsets[c] : 0.0f;
          rhythm_track.scales[j][k] = c < kControlCount ? rhythm_controls.scales[c] : 1.0f;
        }
      }
      if (tracked) rhythm_track.controls = rhythm_controls;
    }
    RhythmTrack* const track = tracked ? &rhythm_track : nullptr;

    float left[kSegment] = {};
    float right[kSegment] = {};
    float send[Voice::kSends][kSegment] = {};
    // The voices that render the whole segment in one run, where their main ladders can share
    // lanes; the others render on their own below.
    bool together[kVoiceCount] = {};
    // Batching needs a ladder filter, voices_together set and at least two active voices whose
    // runs cover the whole segment.
    if constexpr (A == Architecture::Subtractive || A == Architecture::Hybrid) {
      Voice* batch[kVoiceCount];
      std::size_t slots[kVoiceCount];
      std::size_t count = 0;
      const bool ladder =
          FilterTypeFor(patch.filter.model, patch.filter.mode) == FilterType::Ladder;
      for (std::size_t v = 0; v < kVoiceCount && voices_together && ladder; ++v) {
        Voice& voice = voices[v];
        if (!voice.Active() || voice.RunLength(length) != length) continue;
        batch[count] = &voice;
        slots[count++] = v;
      }
      if (count >= 2) {
        // A batch always starts at the segment's first frame.
        rhythm_track.frame = 0;
        RenderTogether<A>(batch, slots, count, length, track);
        for (std::size_t i = 0; i < count; ++i) together[slots[i]] = true;
      }
    }
    for (std::size_t v = 0; v < kVoiceCount; ++v) {
      Voice& voice = voices[v];
      if (together[v]) {
        // Each frame was added once to a -0 (which leaves any sum as it is), so adding the
        // outputs here gives the sums a run into the segment would.
        float* const into[Voice::kDecimated] = {left, right, send[0], send[1], send[2], send[3]};
        for (std::size_t k = 0; k < Voice::kDecimated; ++k) {
          const float* const from = together_outputs[v][k].data();
          for (std::size_t j = 0; j < length; ++j) into[k][j] += from[j];
        }
        for (std::size_t k = 0; k < kSourceCount; ++k) {
          meters.sources[k] = std::max(meters.sources[k], voice.source_level[k]);
        }
        continue;
      }
      std::size_t done = 0;
      // RunLength may cut a run short, so a voice renders several runs; once inactive it adds one
      // fade frame per sample while transition_remaining lasts, and otherwise its source levels
      // clear and its rendering stops.
      while (done < length) {
        if (voice.Active()) {
          const std::size_t run = voice.RunLength(length - done);
          // The run reads the rhythm frames from its own offset into the segment.
          rhythm_track.frame = done;
          voice.template RenderRun<A>(
              patch, midi_controls, rhythm_controls, route_values, run,
              {left + done,
               right + done,
               {send[0] + done, send[1] + done, send[2] + done, send[3] + done}},
              track);
          for (std::size_t k = 0; k < kSourceCount; ++k) {
            meters.sources[k] = std::max(meters.sources[k], voice.source_level[k]);
          }
          done += run;
        } else if (voice.transition_remaining > 0) {
          const StereoFrame frame = voice.FadeStep();
          left[done] += frame.left;
          right[done] += frame.right;
          for (std::size_t k = 0; k < Voice::kSends; ++k) send[k][done] += voice.sends[k];
          ++done;
        } else {
          voice.source_level.fill(0.0f);
          break;
        }
      }
    }

    // The gain glides one sample at a time; the six runs then take it along the samples, in
    // vector lanes.
    float gains[kSegment];
    // For example, with a coefficient of 0.99, a gain of 0 and a target of 1, the gain is 0.01
    // after one sample. A rhythm offset is added in normalized space and clamped to 0..1, so it
    // stays within the control's range and leaves the glide state itself unmoved.
    for (std::size_t j = 0; j < length; ++j) {
      gain = gain_target + gain_coefficient * (gain - gain_target);
      float g = gain;
      const float gain_offset =
          linked ? rhythm_gain_offsets[j] : rhythm_controls.offsets[kControlGain];
      if (gain_offset != 0.0f) {
        const float position = ControlToNormalized(kControlGain, gain) + gain_offset;
        g = ControlFromNormalized(kControlGain, ClampFinite(position, 0.0f, 1.0f, 0.0f));
      }
      gains[j] = g;
    }
    // The gains scale the sends as well as the dry signal, before the effects.
    for (float* const run : {left, right, send[0], send[1], send[2], send[3]}) {
      for (std::size_t j = 0; j < length; ++j) run[j] *= gains[j];
    }
    // Only a link on an engine-wide control other than the gain moves the effects; without one,
    // every frame's settings are the output patch's, and one run takes the whole segment.
    bool effects_linked = false;
    for (std::uint64_t k = 0; k < rhythm_controls.count && linked; ++k) {
      const std::uint16_t c = rhythm_controls.controls[k];
      effects_linked = effects_linked || (IsEngineWideControl(c) && c != kControlGain);
    }
    if (effects_linked) {
      // The links may move the effects every frame: a run per frame with its own settings.
      for (std::size_t j = 0; j < length; ++j) {
        // Each frame gets a one-sample run with that frame's recorded settings.
        effects.ProcessRun(left + j, right + j,
                           {send[0] + j, send[1] + j, send[2] + j, send[3] + j}, 1,
                           rhythm_effects[j]);
      }
    } else {
      effects.ProcessRun(left, right, {send[0], send[1], send[2], send[3]}, length,
                         output_patch.fx);
    }
    const float scale = rhythm_controls.scales[kControlGain];
    // Only the limiter's gain steps one sample at a time: its targets before it and the outputs
    // after it run along the samples in vector lanes, with the same operations.
    namespace stdx = std::experimental;
    constexpr std::size_t kFloats = FloatLanes::size();
    constexpr std::size_t kDoubles = DoubleLanes::size();
    static_assert(kSegment % kFloats == 0 && kFloats % kDoubles == 0);
    const std::size_t padded = (length + kFloats - 1) / kFloats * kFloats;
    // Padding to whole vectors: a length of 6 with 4 float lanes gives 8, and the zeroed frames
    // give targets of 1 that the limiter loop never reads.
    for (std::size_t j = length; j < padded; ++j) left[j] = right[j] = 0.0f;
    for (std::size_t j = 0; j < padded; j += kFloats) {
      const FloatLanes scales =
          linked ? FloatLanes(rhythm_gain_scales.data() + j, stdx::element_aligned)
                 : FloatLanes(scale);
      for (float* const run : {left + j, right + j}) {
        FloatLanes v = FloatLanes(run, stdx::element_aligned) * scales;
        // The test is false for NaN and for both infinities, so those samples become 0 before the
        // limiter and the block see them.
        stdx::where(!(stdx::abs(v) <= std::numeric_limits<float>::max()), v) = FloatLanes(0.0f);
        v.copy_to(run, stdx::element_aligned);
      }
    }
    alignas(16) double targets[kSegment];
    for (std::size_t j = 0; j < padded; j += kDoubles) {
      const DoubleLanes l([&](auto k) { return static_cast<double>(left[j + k]); });
      const DoubleLanes r([&](auto k) { return static_cast<double>(right[j + k]); });
      const DoubleLanes peak = stdx::max(stdx::abs(l), stdx::abs(r));
      DoubleLanes w(1.0);
      // For example, a peak of 1.7825 gives a gain of about 0.5, bringing that frame to the
      // ceiling.
      stdx::where(peak > kLimiterThreshold, w) = kLimiterCeiling / peak;
      w.copy_to(targets + j, stdx::vector_aligned);
    }
    alignas(16) double limiter_gains[kSegment];
    for (std::size_t j = 0; j < length; ++j) {
      const double w = targets[j];
      // The attack is instant: a lower target is taken at once, and a higher one is approached by
      // the release. Near 1 with a target of exactly 1, the gain snaps to 1 so it does not creep
      // toward 1 without reaching it.
      if (w < limiter_gain) {
        limiter_gain = w;
      } else {
        limiter_gain += limiter_release * (w - limiter_gain);
        if (1.0 - limiter_gain < 0.0001 && w == 1.0) limiter_gain = 1.0;
      }
      limiter_gains[j] = limiter_gain;
    }
    alignas(16) float out_left[kSegment];
    alignas(16) float out_right[kSegment];
    for (std::size_t j = 0; j < length; ++j) {
      // The product is formed in double and rounded to float once.
      out_left[j] = static_cast<float>(static_cast<double>(left[j]) * limiter_gains[j]);
      out_right[j] = static_cast<float>(static_cast<double>(right[j]) * limiter_gains[j]);
    }
    FloatLanes loudest_left(0.0f);
    FloatLanes loudest_right(0.0f);
    std::size_t j = 0;
    // Whole vectors are added into the block here and the remainder one sample at a time below;
    // both track the peak, and a peak above 1 marks the block as clipped.
    for (; j + kFloats <= length; j += kFloats) {
      const FloatLanes l(out_left + j, stdx::vector_aligned);
      const FloatLanes r(out_right + j, stdx::vector_aligned);
      (FloatLanes(block.left.data() + i + j, stdx::element_aligned) + l)
          .copy_to(block.left.data() + i + j, stdx::element_aligned);
      (FloatLanes(block.right.data() + i + j, stdx::element_aligned) + r)
          .copy_to(block.right.data() + i + j, stdx::element_aligned);
      loudest_left = stdx::max(loudest_left, stdx::abs(l));
      loudest_right = stdx::max(loudest_right, stdx::abs(r));
    }
    float peak_left = stdx::hmax(loudest_left);
    float peak_right = stdx::hmax(loudest_right);
    for (; j < length; ++j) {
      block.left[i + j] += out_left[j];
      block.right[i + j] += out_right[j];
      peak_left = std::max(peak_left, std::fabs(out_left[j]));
      peak_right = std::max(peak_right, std::fabs(out_right[j]));
    }
    meters.left = std::max(meters.left, peak_left);
    meters.right = std::max(meters.right, peak_right);
    if (peak_left > 1.0f || peak_right > 1.0f) meters.clipped = true;
    i += length;
  }
  // The meters are replaced once per block; an empty block leaves default-constructed peaks.
  peaks = meters;
}

template <Architecture A>
void InstrumentEngine::RenderTogether(Voice* const* batch, const std::size_t* slots,
                                      std::size_t count, std::size_t frames, RhythmTrack* track) {
  for (std::size_t i = 0; i < count; ++i) {
    auto& out = together_outputs[slots[i]];
    // Only the frames of this segment are filled; the true passed to BeginRun marks the run as
    // part of a batch.
    for (auto& channel : out) std::fill_n(channel.data(), frames, -0.0f);
    batch[i]->BeginRun(patch, midi_controls, rhythm_controls, route_values, frames,
                       {out[0].data(),
                        out[1].data(),
                        {out[2].data(), out[3].data(), out[4].data(), out[5].data()}},
                       track, true);
  }
  // Chunk by chunk: every voice's sources, the FM feedback passes and the ladders left pending
  // side by side, every voice's inserts and output. The voices share nothing but the read-only
  // patch and controls, so the order across voices changes no sample.
  bool stepping[kVoiceCount] = {};
  // The loop keeps going while any voice still steps; a voice that stops stepping is skipped in
  // both halves of later passes.
  for (bool more = true; more;) {
    more = false;
    SelectableFilter::PairRun runs[kVoiceCount];
    std::size_t pending = 0;
    Voice* fm_passes[kVoiceCount];
    std::size_t fm_pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
      stepping[i] = batch[i]->template RenderChunkFront<A>();
      more = more || stepping[i];
      if (stepping[i] && batch[i]->fm_pass_pending) fm_passes[fm_pending++] = batch[i];
      if (stepping[i] && batch[i]->main_ladder_pending) {
        runs[pending++] = batch[i]->main_ladder_run;
        // Clearing the flag keeps the same ladder run from being collected in a later pass.
        batch[i]->main_ladder_pending = false;
      }
    }
    Voice::RunFmPasses(fm_passes, fm_pending);
    SelectableFilter::ProcessPairRuns(runs, pending);
    for (std::size_t i = 0; i < count; ++i) {
      if (stepping[i]) batch[i]->template RenderChunkBack<A>();
    }
  }
  for (std::size_t i = 0; i < count; ++i) batch[i]->EndRun();
}

// These are the four architectures that Process dispatches to.
template void InstrumentEngine::ProcessBlock<Architecture::Subtractive>(StereoBlock);
template void InstrumentEngine::ProcessBlock<Architecture::Fm>(StereoBlock);
template void InstrumentEngine::ProcessBlock<Architecture::Additive>(StereoBlock);
template void InstrumentEngine::ProcessBlock<Architecture::Hybrid>(StereoBlock);

// ---- notes ------------------------------------------------------------------------------------

std::uint32_t InstrumentEngine::StartNote(std::uint8_t midi_note, float frequency, float velocity,
                                          VoiceExpression expression) {
  const std::size_t chosen = ChooseVoice();
  const std::uint32_t counter = next_voice_id;
  // Ids skip 0, which the id-based calls reject: a counter of 0 gives id 1 and leaves 2 next, and
  // a counter of 0xFFFFFFFF gives that id and leaves 0, so the next note gets 1.
  const std::uint32_t id = counter <= 1 ? 1 : counter;
  next_voice_id = counter == 0 ? 2 : counter + 1;
  ++note_counter;
  voices[chosen].Start(midi_note, frequency, velocity, patch, note_counter, generation, id,
                       expression);
  ConfigureOutputModulation(true);
  return id;
}

void InstrumentEngine::NoteOn(std::uint8_t midi_note, float velocity) {
  NoteOnExpressive(midi_note, velocity, VoiceExpression{});
}

std::uint32_t InstrumentEngine::NoteOnExpressive(std::uint8_t midi_note, float velocity,
                                                 VoiceExpression expression) {
  return StartNote(midi_note, MidiToHz(midi_note), velocity, expression);
}

void InstrumentEngine::NoteOnHz(float frequency, float velocity) {
  NoteOnHzExpressive(frequency, velocity, VoiceExpression{});
}

std::uint32_t InstrumentEngine::NoteOnHzExpressive(float frequency, float velocity,
                                                   VoiceExpression expression) {
  // NaN and anything below 5 Hz name the note of 5 Hz; the voice clamps the frequency itself.
  const float named = frequency >= 5.0f ? frequency : 5.0f;
  // For example, 261.63 Hz gives 12 * log2(0.5946) + 69, about 60.0, so note 60; 5 Hz gives about
  // -8.5, which rounds to -9 and clamps to 0. An infinite frequency gives note 127. The unchanged
  // frequency is what the voice plays.
  const double position = 12.0 * std::log2(static_cast<double>(named) / 440.0) + 69.0;
  const double rounded = std::isfinite(position) ? std::round(position) : 127.0;
  const auto midi_note = static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 127.0));
  return StartNote(midi_note, frequency, velocity, expression);
}

void InstrumentEngine::NoteOff(std::uint8_t midi_note) {
  for (Voice& voice : voices) {
    // Every active voice on the note is released, so repeated notes on the same key all end.
    if (voice.Active() && voice.note == midi_note) voice.Release();
  }
}

void InstrumentEngine::ReleaseVoice(std::uint32_t id) {
  if (id == 0) return;
  for (Voice& voice : voices) {
    if (voice.Active() && voice.voice_id == id) voice.Release();
  }
}

void InstrumentEngine::SilenceVoice(std::uint32_t id) {
  if (id == 0) return;
  for (Voice& voice : voices) {
    // The first voice with the id is retired, whether or not it is active.
    if (voice.voice_id == id) {
      voice.Retire();
      return;
    }
  }
}

void InstrumentEngine::AllNotesOff() {
  for (Voice& voice : voices) {
    if (voice.Active()) voice.Release();
  }
}

void InstrumentEngine::SetVoiceExpression(std::uint32_t id, VoiceExpression expression) {
  if (id == 0) return;
  for (Voice& voice : voices) {
    if (voice.Active() && voice.voice_id == id) {
      voice.SetExpression(expression);
      return;
    }
  }
}

void InstrumentEngine::SetMidiControl(std::uint8_t controller, float value) {
  // Only MIDI controller numbers have a slot; anything else would write past the table.
  if (controller >= kMidiControllerCount) return;
  midi_controls[controller] = ClampFinite(value, 0.0f, 1.0f, 0.0f);
}

// A free voice is used while the active count is under the limit; otherwise one is reclaimed, and
// slot 0 is used when no voice is active.
std::size_t InstrumentEngine::ChooseVoice() const {
  if (ActiveVoiceCount() < voice_limit) {
    for (std::size_t v = 0; v < kVoiceCount; ++v) {
      if (!voices[v].Active()) return v;
    }
  }
  const std::size_t stolen = VoiceToReclaim();
  return stolen == kNoVoice ? 0 : stolen;
}

std::size_t InstrumentEngine::VoiceToReclaim() const {
  std::size_t best = kNoVoice;
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    const Voice& candidate = voices[v];
    if (!candidate.Active()) continue;
    if (best == kNoVoice) {
      best = v;
      continue;
    }
    const Voice& b = voices[best];
    bool replace = false;
    // Released voices are taken before held ones; among released voices the lowest peak_level
    // wins, with ties going to the older one; among held voices the oldest wins. For example, from
    // held A, released B at 0.2 and released C at 0.1, C is chosen.
    if (candidate.released && !b.released) {
      replace = true;
    } else if (candidate.released && b.released) {
      replace = candidate.peak_level < b.peak_level ||
                (candidate.peak_level == b.peak_level && candidate.start_order < b.start_order);
    } else if (!candidate.released && !b.released) {
      replace = candidate.start_order < b.start_order;
    }
    if (replace) best = v;
  }
  return best;
}

void InstrumentEngine::EnforceVoiceLimit() {
  // The loop stops at the limit, or when no active voice is left to retire.
  while (ActiveVoiceCount() > voice_limit) {
    const std::size_t v = VoiceToReclaim();
    if (v == kNoVoice) return;
    voices[v].Retire();
  }
}

std::uint64_t InstrumentEngine::ActiveVoiceCount() const {
  return static_cast<std::uint64_t>(
      std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.Active(); }));
}

std::uint64_t InstrumentEngine::ReleasingVoiceCount() const {
  return static_cast<std::uint64_t>(std::count_if(
      voices.begin(), voices.end(), [](const Voice& v) { return v.Active() && v.released; }));
}

NoteMask InstrumentEngine::ActiveNoteMask() const {
  NoteMask mask{};
  for (const Voice& voice : voices) {
    if (!voice.Active()) continue;
    // The note is masked to 0..127 and sets bit n % 64 of word n / 64; for example, note 70 sets
    // bit 6 of word 1.
    const std::uint8_t n = voice.note & 127u;
    mask[n / 64] |= std::uint64_t{1} << (n % 64);
  }
  return mask;
}

}  // namespace vantorel::dsp
