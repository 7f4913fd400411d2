#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "dsp/typed_routes.h"
#include "dsp/voice.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Equal-power normalisation of the source weights: one source alone plays at full level.
HybridWeights WeighSources(const HybridParams& h) {
  HybridWeights w;
  w.subtractive = std::max(0.0f, h.subtractive);
  w.fm = std::max(0.0f, h.fm);
  w.additive = std::max(0.0f, h.additive);
  w.wavetable = std::max(0.0f, h.wavetable);
  float q = w.subtractive * w.subtractive + w.fm * w.fm + w.additive * w.additive;
  if (h.wavetable > 0.0f) q += w.wavetable * w.wavetable;
  w.norm = std::sqrt(q);
  return w;
}

constexpr float kSourceRunsAbove = 0.0001f;

// Whether the first `length` flags of a chunk are all set, compared eight at a time as words
// (a set bool is the byte 1). The wanted bytes come from a table, so the byte order of the words
// does not matter.
bool AllSet(const bool (&flags)[kChunk], std::size_t length) {
  static_assert(kChunk % 8 == 0);
  constexpr std::size_t kWords = kChunk / 8;
  static constexpr auto kWanted = [] {
    std::array<std::array<std::uint8_t, kChunk>, kChunk + 1> wanted{};
    for (std::size_t n = 0; n <= kChunk; ++n) {
      for (std::size_t r = 0; r < n; ++r) wanted[n][r] = 1;
    }
    return wanted;
  }();
  std::uint64_t got[kWords];
  std::uint64_t want[kWords];
  std::memcpy(got, flags, kChunk);
  std::memcpy(want, kWanted[std::min(length, kChunk)].data(), kChunk);
  bool all = true;
  for (std::size_t w = 0; w < kWords; ++w) all = all && (got[w] & want[w]) == want[w];
  return all;
}

StereoFrame operator+(StereoFrame a, StereoFrame b) {
  return {a.left + b.left, a.right + b.right};
}
StereoFrame operator*(StereoFrame a, float g) {
  return {a.left * g, a.right * g};
}
StereoFrame operator/(StereoFrame a, float d) {
  return {a.left / d, a.right / d};
}

}  // namespace

void Voice::BeginEngineBuses() {
  sources_used = 0;
  send_sum.fill(0.0f);
}

template <Architecture A>
StereoFrame Voice::ProcessArchitecture(const Patch& patch, const MidiControls& controllers,
                                       const RhythmControls& rhythm,
                                       const RouteValues& engine_values) {
  float left = 0.0f;
  float right = 0.0f;
  float send[kSends] = {};
  RenderRun<A>(patch, controllers, rhythm, engine_values, 1,
               {&left, &right, {&send[0], &send[1], &send[2], &send[3]}});
  return {left, right};
}

void Voice::PrepareChunk(std::size_t length, const Patch& patch, const MidiControls& controllers,
                         const RhythmControls& rhythm, const RouteValues& engine_values,
                         bool modulates, ChunkControls& c) {
  c.length = length;
  if (length == 0) return;
  // Besides the output gain and the main filter, only the modulation routes (an envelope or an
  // expression source) and the routed path read the main envelope: without them it only scales
  // audio after the operators, and its curve may be approximate. A held envelope stays held over
  // the chunk and draws no curve.
  if (!envelope.Steady()) {
    bool envelope_read = has_typed_routes;
    for (std::size_t a = 0; a < active_route_count; ++a) {
      const ModSourceKind source = patch.mod.route[active_routes[a]].source;
      envelope_read =
          envelope_read || source == ModSourceKind::Envelope || source == ModSourceKind::Expression;
    }
    envelope.approximate_curve = !envelope_read;
  }
  // The first sub-sample in full: only it can update the modulation and the vibrato (a chunk
  // ends before the next update), and the modulation reads its envelope and expression values.
  // The main envelope is the exception: the modulation changes only its settings, which a stage
  // entry reads. So a held envelope fills the chunk at once, and so does a run that stays inside
  // its segment (none of its steps is the segment's last).
  const bool held = envelope.Steady();
  const bool inside = !held && envelope.length - envelope.elapsed > length;
  if (held) {
    // Fixed counts fill in a few vector stores; nothing reads past the length.
    std::fill_n(c.envelope, kChunk, envelope.SteadyLevel());
    std::fill_n(c.main_active, kChunk, envelope.Active());
  } else if (inside) {
    envelope.NextRun(c.envelope, c.main_active, length);
  } else {
    c.envelope[0] = envelope.Next();
    c.main_active[0] = envelope.Active();
  }
  envelope_value = c.envelope[0];
  Smoother* const expression[4] = {&bend_smoother, &pressure_smoother, &timbre_smoother,
                                   &pan_smoother};
  for (Smoother* s : expression) s->Step();
  timbre = timbre_smoother.current;
  pan = pan_smoother.current;
  pressure = pressure_smoother.current;
  note_pan.Set(std::clamp(pan, -1.0f, 1.0f));
  c.timbre[0] = timbre;
  c.pan[0] = pan;
  c.pressure[0] = pressure;
  c.pan_left[0] = note_pan.left;
  c.pan_right[0] = note_pan.right;
  if (modulates) {
    StepModulationSchedule(patch, controllers, envelope_value, rhythm, engine_values, length);
  }
  const auto follow_bend = [&] {
    if (bend_smoother.current != last_bend) {
      last_bend = bend_smoother.current;
      bend_ratio = std::exp2(last_bend / 12.0f);
    }
    hz = note_hz * bend_ratio;
  };
  follow_bend();
  c.hz[0] = hz;
  UpdateVibrato(working);
  // An operator that no matrix cell and no feedback reads only adds its output to the sound: its
  // envelope then only scales audio, and its curve may be approximate. A typed control route
  // from the FM audio turns the operators' sound into control changes, so then every operator's
  // curve stays exact (audio routes into the filter bus or the master only add it). The modulation
  // has just updated the working patch, which holds still over the chunk, and so does a held
  // envelope, which draws no curve.
  const FmParams& fm = working.fm;
  for (std::size_t j = 0; j < operator_envelope.size(); ++j) {
    CurvedAdsr& e = operator_envelope[j];
    if (e.Steady()) continue;
    bool read = typed_controls_read_fm || fm.op[j].feedback != 0.0f;
    for (std::size_t m = 0; m < 4; ++m) read = read || (m != j && fm.matrix[4 * m + j] != 0.0f);
    e.approximate_curve = !read;
  }
  if (length == 1) return;

  // The rest of the chunk. A smoother that has arrived stays exactly where it is (its step adds
  // a coefficient times 0), so the expression values and the pitch are filled, not stepped.
  const std::size_t rest = length - 1;
  if (!held && !inside) envelope.NextRun(c.envelope + 1, c.main_active + 1, rest);
  envelope_value = c.envelope[length - 1];
  vibrato_counter += static_cast<std::uint32_t>(rest);
  bool arrived = true;
  for (const Smoother* s : expression) arrived = arrived && s->current == s->target;
  if (arrived) {
    // The first sub-sample holds the same values, and nothing reads past the chunk's length:
    // whole arrays fill in a few vector stores, a variable count needs a loop or a call.
    std::fill_n(c.timbre, kChunk, timbre);
    std::fill_n(c.pan, kChunk, pan);
    std::fill_n(c.pressure, kChunk, pressure);
    std::fill_n(c.pan_left, kChunk, note_pan.left);
    std::fill_n(c.pan_right, kChunk, note_pan.right);
    std::fill_n(c.hz, kChunk, hz);
    return;
  }
  for (std::size_t r = 1; r < length; ++r) {
    for (Smoother* s : expression) s->Step();
    timbre = timbre_smoother.current;
    pan = pan_smoother.current;
    pressure = pressure_smoother.current;
    note_pan.Set(std::clamp(pan, -1.0f, 1.0f));
    c.timbre[r] = timbre;
    c.pan[r] = pan;
    c.pressure[r] = pressure;
    c.pan_left[r] = note_pan.left;
    c.pan_right[r] = note_pan.right;
    follow_bend();
    c.hz[r] = hz;
  }
}

template <Architecture A>
void Voice::RenderRun(const Patch& patch, const MidiControls& controllers,
                      const RhythmControls& rhythm, const RouteValues& engine_values,
                      std::size_t frames, const VoiceOutput& out, RhythmTrack* track) {
  BeginRun(patch, controllers, rhythm, engine_values, frames, out, track, false);
  while (RenderChunkFront<A>()) {
    if (fm_pass_pending) {
      Voice* const self = this;
      RunFmPasses(&self, 1);
    }
    RunPendingMainLadder();
    RenderChunkBack<A>();
  }
  EndRun();
}

void Voice::BeginRun(const Patch& patch, const MidiControls& controllers,
                     const RhythmControls& rhythm, const RouteValues& engine_values,
                     std::size_t frames, const VoiceOutput& out, RhythmTrack* track, bool defer) {
  source_level.fill(0.0f);
  RunCursor& run = run_cursor;
  run.patch = &patch;
  run.controllers = &controllers;
  run.rhythm = &rhythm;
  run.engine_values = &engine_values;
  run.track = track;
  run.out = out;
  run.modulates = has_modulation || rhythm.count > 0;
  run.defer = defer;
  run.total = frames * oversampling;
  run.done = 0;
  run.length = 0;
  run.frame = 0;
  run.pending_active = 0;
  run.pending_mirrored = 0;
  main_ladder_pending = false;
}

[[gnu::always_inline]] inline void Voice::EmitGroup(std::size_t count, bool last) {
  namespace stdx = std::experimental;
  using Lanes = DecimatedLanes::Lanes;
  constexpr std::size_t kLanes = DecimatedLanes::kLanes;
  // Fewer than kLanes are left over from a chunk, and a chunk adds at most kChunk, so the bits
  // of the pending base samples fit.
  static_assert(kChunk + kLanes <= 32);
  RunCursor& run = run_cursor;
  const VoiceOutput& out = run.out;
  const std::uint32_t group = (std::uint32_t{1} << count) - 1;
  const bool mirrored = (run.pending_mirrored & group) == group;
  Lanes lanes[kDecimated];
  // Equal inputs over the whole window give equal sums: the reverb pair copies the delay pair.
  if (!mirrored) decimator.CatchUp(2);
  decimator.Output(lanes, mirrored ? 4 : 6);
  decimator.Advance(count);
  if (mirrored) {
    lanes[4] = lanes[2];
    lanes[5] = lanes[3];
  }
  // Each base sample with an active envelope restarts the tail, each other one counts it down:
  // after the group it stands at its length less the samples since the last active one.
  const std::uint32_t active = run.pending_active & group;
  const auto group_size = static_cast<std::uint32_t>(count);
  if (active != 0) {
    tail = kTailSamples - (group_size - static_cast<std::uint32_t>(std::bit_width(active)));
  } else {
    tail = tail > group_size ? tail - group_size : 0;
  }
  run.pending_active >>= count;
  run.pending_mirrored >>= count;
  if (transition_remaining == 0) {
    // No transition: the frames pass as they are; only the peak follows them one by one. Each
    // lane keeps the larger magnitude (the earlier when neither is larger): a max instruction.
    Lanes m = stdx::abs(lanes[0]);
    for (std::size_t k = 1; k < kDecimated; ++k) m = stdx::max(stdx::abs(lanes[k]), m);
    float level = peak_level;
    for (std::size_t j = 0; j < count; ++j) level = std::max(level * peak_decay, float{m[j]});
    peak_level = level;
    if (last) {
      last_frame = {lanes[0][count - 1], lanes[1][count - 1]};
      for (std::size_t k = 0; k < kSends; ++k) sends[k] = lanes[2 + k][count - 1];
    }
  } else {
    float values[kDecimated][kLanes];
    for (std::size_t k = 0; k < kDecimated; ++k) {
      lanes[k].copy_to(values[k], stdx::element_aligned);
    }
    for (std::size_t j = 0; j < count; ++j) {
      for (std::size_t k = 0; k < kSends; ++k) sends[k] = values[2 + k][j];
      const StereoFrame result = SmoothTransition({values[0][j], values[1][j]});
      values[0][j] = result.left;
      values[1][j] = result.right;
      for (std::size_t k = 0; k < kSends; ++k) values[2 + k][j] = sends[k];
    }
    for (std::size_t k = 0; k < kDecimated; ++k) {
      lanes[k].copy_from(values[k], stdx::element_aligned);
    }
  }
  const std::size_t frame = run.frame;
  float* const into[kDecimated] = {out.left + frame,    out.right + frame,   out.send[0] + frame,
                                   out.send[1] + frame, out.send[2] + frame, out.send[3] + frame};
  for (std::size_t k = 0; k < kDecimated; ++k) {
    if (count == kLanes) {
      (Lanes(into[k], stdx::element_aligned) + lanes[k]).copy_to(into[k], stdx::element_aligned);
    } else {
      for (std::size_t j = 0; j < count; ++j) into[k][j] += lanes[k][j];
    }
  }
  run.frame = frame + count;
}

template <Architecture A>
bool Voice::RenderChunkFront() {
  RunCursor& run = run_cursor;
  if (run.done >= run.total) return false;
  // A chunk ends before the next modulation or vibrato update, so the working patch and the
  // vibrato hold still inside it.
  std::size_t length =
      std::min<std::size_t>(run.total - run.done, kChunk - vibrato_counter % kChunk);
  if (run.modulates) {
    length = std::min<std::size_t>(length, kChunk - modulation_counter % kChunk);
  }
  const bool on_update =
      vibrato_counter % kChunk == 0 || (run.modulates && modulation_counter % kChunk == 0);
  // A modulation update reads the links' values of the frame its sub-sample falls in.
  RhythmTrack* const track = run.track;
  const bool track_read = track != nullptr && run.modulates && modulation_counter % kChunk == 0;
  const RhythmControls& links =
      track_read ? track->At(track->frame + run.done / oversampling) : *run.rhythm;
  ChunkControls& c = chunk_controls;
  PrepareChunk(length, *run.patch, *run.controllers, links, *run.engine_values, run.modulates, c);
  c.on_update = on_update;
  run.length = length;
  RenderChunkSources<A>(working, c, chunk_bus, run.defer);
  return true;
}

void Voice::RunPendingMainLadder() {
  if (!main_ladder_pending) return;
  SelectableFilter::ProcessPairRuns(&main_ladder_run, 1);
  main_ladder_pending = false;
}

template <Architecture A>
void Voice::RenderChunkBack() {
  namespace stdx = std::experimental;
  using Lanes = DecimatedLanes::Lanes;
  constexpr std::size_t kLanes = DecimatedLanes::kLanes;
  RunCursor& run = run_cursor;
  const ChunkControls& c = chunk_controls;
  ChunkBus& bus = chunk_bus;
  const std::size_t length = run.length;
  RenderChunkInserts<A>(working, c, bus);

  const float held = held_level[0];
  const bool main_counts = !(released && held >= 0.0f);
  decimator.Reserve(length);
  const std::uint32_t phase = decimator.Phase();
  const std::size_t ready = decimator.Pending();
  // The base samples this chunk completes start at this sub-sample.
  const std::size_t first_end = oversampling - 1 - phase;
  // With equal delay and reverb sends (the default) the two pairs carry the same signal, and
  // so do their scaled inputs. Compared over the whole arrays in one mask, the sub-samples past
  // the length counting as equal: no branch per lane group and no element-by-element end.
  static_assert(kChunk % kLanes == 0);
  const auto sends_equal = [&](auto whole) {
    Lanes::mask_type same(true);
    const Lanes past_length(static_cast<float>(length));
    for (std::size_t i = 0; i < kChunk; i += kLanes) {
      const auto lane = [&](std::size_t k) {
        return Lanes(bus.send[k] + i, stdx::element_aligned);
      };
      auto equal_here = lane(2) == lane(0) && lane(3) == lane(1);
      // A whole chunk (the usual length) has nothing past its length.
      if constexpr (!decltype(whole)::value) {
        const Lanes index([i](auto j) { return static_cast<float>(i + j); });
        equal_here = equal_here || index >= past_length;
      }
      same = same && equal_here;
    }
    return stdx::all_of(same);
  };
  const bool equal =
      length == kChunk ? sends_equal(std::true_type{}) : sends_equal(std::false_type{});
  // Equal, the reverb pair's inputs stay out of the push: the delay pair's stand for them, and
  // they catch up before an output reads them (a group whose window is not all equal) or an
  // unequal chunk pushes after them.
  if (!equal) decimator.CatchUp(2);
  // Whole arrays, in fixed counts: the values past the chunk's length (numbers left by earlier
  // chunks or the arrays' zeros) land in the decimator's spare room, which nothing reads.
  float pushed[kDecimated][kChunk];
  const auto gain = [&](std::size_t r) { return velocity_gain * (1.0f + 0.22f * c.pressure[r]); };
  for (std::size_t r = 0; r < kChunk; ++r) {
    const float g = gain(r);
    const float a = held >= 0.0f ? held : c.envelope[r];
    // The sends carry each source's own amplitude envelope already, so no main envelope here.
    pushed[0][r] = g * (bus.left[r] * a);
    pushed[1][r] = g * (bus.right[r] * a);
    pushed[2][r] = g * bus.send[0][r];
    pushed[3][r] = g * bus.send[1][r];
  }
  if (!equal) {
    for (std::size_t r = 0; r < kChunk; ++r) {
      const float g = gain(r);
      pushed[4][r] = g * bus.send[2][r];
      pushed[5][r] = g * bus.send[3][r];
    }
  }
  decimator.PushRun(pushed, length, equal ? 4 : kDecimated);
  const std::uint32_t ended = ((std::uint32_t{1} << (decimator.Pending() - ready)) - 1) << ready;
  const auto envelopes_active = [&](std::size_t r) {
    return (c.main_active[r] && main_counts) || (sources_used & bus.amp_active[r]) != 0;
  };
  // Mostly the main envelope counts and is active after every sub-sample of the chunk, so at
  // every end too: a few word tests instead of one per base sample.
  const bool always_active = main_counts && AllSet(c.main_active, length);
  if (always_active) {
    run.pending_active |= ended;
  } else {
    std::size_t at = ready;
    for (std::size_t r = first_end; r < length; r += oversampling) {
      run.pending_active |= std::uint32_t{envelopes_active(r)} << at++;
    }
  }
  if (equal) {
    const std::uint64_t before = mirrored_sends;
    if (before + first_end + 1 >= decimator.taps) {
      // Equal over the whole window already at the first end, so at every later one.
      run.pending_mirrored |= ended;
    } else {
      std::size_t at = ready;
      for (std::size_t r = first_end; r < length; r += oversampling) {
        run.pending_mirrored |= std::uint32_t{before + r + 1 >= decimator.taps} << at++;
      }
    }
    mirrored_sends = std::min<std::uint64_t>(before + length, kDecimatorMaxTaps);
  } else {
    std::size_t end = first_end;  // the next sub-sample that ends a base sample
    std::size_t at = ready;
    for (std::size_t r = 0; r < length; ++r) {
      if (bus.send[2][r] == bus.send[0][r] && bus.send[3][r] == bus.send[1][r]) {
        if (mirrored_sends < kDecimatorMaxTaps) ++mirrored_sends;
      } else {
        mirrored_sends = 0;
      }
      if (r == end) {
        run.pending_mirrored |= std::uint32_t{mirrored_sends >= decimator.taps} << at++;
        end += oversampling;
      }
    }
  }
  // The run's last chunk: its last whole group is the run's last unless a partial one follows.
  const bool final_chunk = run.done + length == run.total;
  while (decimator.Pending() >= kLanes) {
    EmitGroup(kLanes, final_chunk && decimator.Pending() < 2 * kLanes);
  }
  run.done += length;
}

void Voice::EndRun() {
  if (decimator.Pending() > 0) EmitGroup(decimator.Pending(), true);
}

bool Voice::DeferMainLadder(const FilterParams& f, float* left, float* right, std::size_t length,
                            const std::size_t* at, const float* cutoffs, const float* resonances,
                            const float* drives, std::size_t updates, bool defer) {
  if (!defer || length > kChunk || updates > kChunk) return false;
  if (FilterTypeFor(f.model, f.mode) != FilterType::Ladder) return false;
  for (const SelectableFilter& filter : main_filter) {
    if (filter.active != 4 || filter.fade_remaining != 0) return false;
  }
  std::copy_n(at, updates, main_ladder_at);
  std::copy_n(cutoffs, updates, main_ladder_cutoff);
  std::copy_n(resonances, updates, main_ladder_resonance);
  std::copy_n(drives, updates, main_ladder_drive);
  SelectableFilter::PairRun& q = main_ladder_run;
  q.first = &main_filter[0];
  q.second = &main_filter[1];
  q.at = main_ladder_at;
  q.cutoff_hz = main_ladder_cutoff;
  q.res = main_ladder_resonance;
  q.drv = main_ladder_drive;
  q.count = updates;
  q.model = f.model;
  q.mode = f.mode;
  q.x = left;
  q.y = right;
  q.length = length;
  main_ladder_pending = true;
  return true;
}

template <Architecture A>
void Voice::RenderChunkSources(const Patch& p, const ChunkControls& c, ChunkBus& bus, bool defer) {
  const std::size_t n = c.length;
  chunk_back = false;
  sources_used = 0;
  // Whole arrays (nothing reads past the chunk's length): fixed sizes clear without a call.
  for (std::size_t k = 0; k < kSends; ++k) std::fill_n(bus.send[k], kChunk, 0.0f);
  std::fill_n(bus.amp_active, kChunk, std::uint8_t{0});
  float* const send[kSends] = {bus.send[0], bus.send[1], bus.send[2], bus.send[3]};

  if (has_typed_routes) {
    if (routes_by_chunk && RoutedRun(p, c, bus, A)) return;
    // The routed path reads its sources lazily per sub-sample, one sub-sample at a time.
    for (std::size_t r = 0; r < n; ++r) {
      envelope_value = c.envelope[r];
      hz = c.hz[r];
      timbre = c.timbre[r];
      pan = c.pan[r];
      pressure = c.pressure[r];
      note_pan.Set(std::clamp(pan, -1.0f, 1.0f));
      BeginEngineBuses();
      insert_amp_active = &bus.amp_active[r];
      const StereoFrame x = ProcessRouted(p, c.envelope[r], A);
      for (std::size_t k = 0; k < kSends; ++k) bus.send[k][r] = send_sum[k];
      bus.left[r] = x.left;
      bus.right[r] = x.right;
    }
    insert_amp_active = nullptr;
    return;
  }

  if constexpr (A == Architecture::Subtractive) {
    SubtractiveSourceRun(p, c, bus.left, bus.right);
    if (FilterStereoFront(p, c, bus.left, bus.right, defer)) {
      SelectableFilter::ProcessPairRun(main_filter[0], main_filter[1], bus.left, bus.right, n);
    }
    chunk_back = true;
  } else if constexpr (A == Architecture::Fm || A == Architecture::Additive) {
    float mono[kChunk];
    if constexpr (A == Architecture::Fm) {
      FmRun(p, c, mono);
    } else {
      AdditiveRun(p, c, mono);
    }
    InsertMonoRun(p, A == Architecture::Fm ? 1 : 2, c, mono, bus.left, bus.right, send,
                  bus.amp_active);
  } else {
    const HybridWeights& w = HybridWeighting(p.hybrid);
    if (w.norm < 0.000001f) {
      std::fill_n(bus.left, n, 0.0f);
      std::fill_n(bus.right, n, 0.0f);
      return;
    }
    // Every source renders first, then their inserts run together (their settled filters side by
    // side in lanes); sends and the bus still add up in source order.
    HybridChunk& h = hybrid_chunk;
    h.count = 0;
    h.main_pending = false;  // the subtractive source's main filter is still to run
    h.norm = w.norm;
    const auto take = [&](std::size_t source, float weight, bool is_mono) {
      h.sources[h.count] = source;
      h.mono_in[h.count] = is_mono ? h.monos[h.count] : nullptr;
      h.left_out[h.count] = h.lefts[h.count];
      h.right_out[h.count] = h.rights[h.count];
      h.weights[h.count++] = weight;
    };
    if (w.subtractive > kSourceRunsAbove) {
      SubtractiveSourceRun(p, c, h.lefts[h.count], h.rights[h.count]);
      h.main_pending = FilterStereoFront(p, c, h.lefts[h.count], h.rights[h.count], defer);
      take(0, w.subtractive, false);
    }
    if (w.fm > kSourceRunsAbove) {
      FmRun(p, c, h.monos[h.count], defer);
      take(1, w.fm, true);
    }
    if (w.additive > kSourceRunsAbove) {
      AdditiveRun(p, c, h.monos[h.count]);
      take(2, w.additive, true);
    }
    if (w.wavetable > kSourceRunsAbove) {
      WavetableRun(p, c, h.monos[h.count]);
      take(4, w.wavetable, true);
    }
    chunk_back = true;
  }
}

template <Architecture A>
void Voice::RenderChunkInserts(const Patch& p, const ChunkControls& c, ChunkBus& bus) {
  if (!chunk_back) return;
  const std::size_t n = c.length;
  float* const send[kSends] = {bus.send[0], bus.send[1], bus.send[2], bus.send[3]};
  if constexpr (A == Architecture::Subtractive) {
    InsertRun(p, 0, n, bus.left, bus.right, send, bus.amp_active);
  } else if constexpr (A == Architecture::Hybrid) {
    HybridChunk& h = hybrid_chunk;
    const std::size_t count = h.count;
    const SourceMix mix{h.weights, h.norm, bus.left, bus.right};
    if (InsertSources(p, c, count, h.sources, h.mono_in, h.left_out, h.right_out, send,
                      bus.amp_active, h.main_pending, &mix)) {
      return;
    }
    // One pass over the bus: each sub-sample adds the sources in their order to a zero, then
    // takes the norm out, as separate passes over a cleared bus would.
    namespace stdx = std::experimental;
    constexpr std::size_t kVector = FloatLanes::size();
    std::size_t r = 0;
    for (; r + kVector <= n; r += kVector) {
      FloatLanes mix_left(0.0f);
      FloatLanes mix_right(0.0f);
      for (std::size_t i = 0; i < count; ++i) {
        mix_left = mix_left + FloatLanes(h.lefts[i] + r, stdx::element_aligned) * h.weights[i];
        mix_right = mix_right + FloatLanes(h.rights[i] + r, stdx::element_aligned) * h.weights[i];
      }
      (mix_left / h.norm).copy_to(bus.left + r, stdx::element_aligned);
      (mix_right / h.norm).copy_to(bus.right + r, stdx::element_aligned);
    }
    for (; r < n; ++r) {
      float mix_left = 0.0f;
      float mix_right = 0.0f;
      for (std::size_t i = 0; i < count; ++i) {
        mix_left = mix_left + h.lefts[i][r] * h.weights[i];
        mix_right = mix_right + h.rights[i][r] * h.weights[i];
      }
      bus.left[r] = mix_left / h.norm;
      bus.right[r] = mix_right / h.norm;
    }
  }
}

#define VANTOREL_VOICE_ARCHITECTURE(A)                                                           \
  template StereoFrame Voice::ProcessArchitecture<A>(const Patch&, const MidiControls&,          \
                                                     const RhythmControls&, const RouteValues&); \
  template void Voice::RenderRun<A>(const Patch&, const MidiControls&, const RhythmControls&,    \
                                    const RouteValues&, std::size_t, const VoiceOutput&,         \
                                    RhythmTrack*);                                               \
  template bool Voice::RenderChunkFront<A>();                                                    \
  template void Voice::RenderChunkBack<A>();
VANTOREL_VOICE_ARCHITECTURE(Architecture::Subtractive)
VANTOREL_VOICE_ARCHITECTURE(Architecture::Fm)
VANTOREL_VOICE_ARCHITECTURE(Architecture::Additive)
VANTOREL_VOICE_ARCHITECTURE(Architecture::Hybrid)
#undef VANTOREL_VOICE_ARCHITECTURE

void Voice::UpdateVibrato(const Patch& p) {
  if (vibrato_counter++ % 16 != 0) return;
  // With every depth and every target at 0 an update changes nothing: the depths stay 0 and the
  // ratios 1. Only an update moves the state away from that rest (a note start puts it back), so
  // a rest this function found holds until then: the targets alone need a look. A target is 0 of
  // either sign exactly when its bits without the sign are 0.
  std::uint32_t target_bits = 0;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    target_bits |= std::bit_cast<std::uint32_t>(p.mix.engine[s].vibrato_depth) << 1;
  }
  if (target_bits == 0 && vibrato_resting) return;
  bool resting = target_bits == 0;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    resting = resting && vibrato_depth[s] == 0.0f && vibrato_ratio[s] == 1.0f;
  }
  vibrato_resting = resting;
  if (resting) return;
  const double step = 16.0 / oversampled_rate;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    const EngineMix& m = p.mix.engine[s];
    const float target = m.vibrato_depth;
    vibrato_depth[s] += vibrato_coefficient * (target - vibrato_depth[s]);
    if (vibrato_depth[s] < 0.000001f && target == 0.0f) {
      vibrato_depth[s] = 0.0f;
      vibrato_ratio[s] = 1.0f;
      continue;
    }
    const float wobble = static_cast<float>(SineOfCycles(vibrato_phase[s]));
    vibrato_ratio[s] = std::exp2(vibrato_depth[s] * wobble / 1200.0f);
    if (!std::isfinite(vibrato_ratio[s])) vibrato_ratio[s] = 1.0f;
    vibrato_phase[s] = WrapPhase(vibrato_phase[s] + static_cast<double>(m.vibrato_rate) * step);
  }
}

// One sub-sample of the routed path: the run of the current sub-sample's values.
ChunkControls Voice::CurrentControls() const {
  ChunkControls c;
  c.length = 1;
  c.envelope[0] = envelope_value;
  c.hz[0] = hz;
  c.pressure[0] = pressure;
  c.timbre[0] = timbre;
  c.pan[0] = pan;
  c.pan_left[0] = note_pan.left;
  c.pan_right[0] = note_pan.right;
  return c;
}

StereoFrame Voice::SubtractiveSource(const Patch& p) {
  float left = 0.0f;
  float right = 0.0f;
  SubtractiveSourceRun(p, CurrentControls(), &left, &right);
  return {left, right};
}

void Voice::SubtractiveSourceRun(const Patch& p, const ChunkControls& c, float* left,
                                 float* right) {
  const std::size_t n = c.length;
  const OscParams& o = p.osc;
  const ClassicParams& cl = p.classic;
  const float vibrato = vibrato_ratio[0];
  const float wave_scale = wave_normaliser * cl.osc1Level;
  const bool odd = (unison_count & 1u) != 0;
  const std::uint32_t centre = unison_count / 2;
  const float centre_gain = ClampFinite(p.unison.center, 0.0f, 1.5f, 1.0f);
  const BandlimitedOscillator::Mix mix{o.sine, o.saw, o.square, o.triangle};
  const float level2 = cl.osc2Level;
  BandlimitedOscillator::Shape shape2 = BandlimitedOscillator::Shape::Silent;
  switch (cl.osc2_wave) {
    case ClassicWave::Saw:
      shape2 = BandlimitedOscillator::Shape::Saw;
      break;
    case ClassicWave::Pulse:
      shape2 = BandlimitedOscillator::Shape::Pulse;
      break;
    case ClassicWave::Triangle:
      shape2 = BandlimitedOscillator::Shape::Triangle;
      break;
    case ClassicWave::Sine:
      shape2 = BandlimitedOscillator::Shape::Sine;
      break;
    default:
      break;
  }
  // At level 0 the second oscillator adds nothing, so only its phase (and a triangle's
  // integrator, which must keep running) is stepped.
  if (level2 == 0.0f && shape2 != BandlimitedOscillator::Shape::Triangle) {
    shape2 = BandlimitedOscillator::Shape::Silent;
  }
  const bool second_heard = level2 != 0.0f;
  // Sub-samples 1..n-1 compared with the first as vectors over the whole chunk's arrays, without
  // a compare and branch per sub-sample.
  static_assert(kChunk % FloatLanes::size() == 0);
  const FloatLanes first_hz(c.hz[0]);
  const FloatLanes first_pan(c.pan[0]);
  FloatLanes::mask_type pitch_moves(false);
  FloatLanes::mask_type pan_moves(false);
  if (n == kChunk) {
    // Every lane counts: the first sub-sample equals itself, and a NaN one differs from all the
    // others as well.
    for (std::size_t r = 0; r < kChunk; r += FloatLanes::size()) {
      pitch_moves |= FloatLanes(c.hz + r, std::experimental::element_aligned) != first_hz;
      pan_moves |= FloatLanes(c.pan + r, std::experimental::element_aligned) != first_pan;
    }
  } else {
    for (std::size_t r = 0; r < kChunk; r += FloatLanes::size()) {
      const FloatLanes index([r](auto i) { return static_cast<float>(r + i); });
      const FloatLanes::mask_type inside = index > 0.0f && index < static_cast<float>(n);
      pitch_moves |= inside && FloatLanes(c.hz + r, std::experimental::element_aligned) != first_hz;
      pan_moves |= inside && FloatLanes(c.pan + r, std::experimental::element_aligned) != first_pan;
    }
  }
  const bool steady_pitch = std::experimental::none_of(pitch_moves);
  const bool steady_pan = std::experimental::none_of(pan_moves);
  // At a steady pan the first pair writes its sums onto the cleared bus itself.
  const bool first_pair_writes = steady_pan && unison_count > 0;
  if (!first_pair_writes && n == kChunk) {
    // A whole chunk clears with a fixed-size fill: a few vector stores, no library call.
    std::fill_n(left, kChunk, 0.0f);
    std::fill_n(right, kChunk, 0.0f);
  } else if (!first_pair_writes) {
    std::fill_n(left, n, 0.0f);
    std::fill_n(right, n, 0.0f);
  }
  // Unison pair by unison pair, each over the whole chunk with its shapes read in SIMD lanes;
  // every sub-sample still sums the pairs in unison order.
  for (std::uint32_t u = 0; u < unison_count; ++u) {
    BandlimitedOscillator& first = osc1[u];
    BandlimitedOscillator& second = osc2[u];
    PanGains& gains = unison_pan[u];
    const double detune = unison_detune[u];
    const float gain = odd && u == centre ? centre_gain : 1.0f;
    first.SetPulseWidth(o.pulse_width);
    second.SetPulseWidth(cl.osc2PulseWidth);
    double frequency1[kChunk];
    double frequency2[kChunk];
    if (steady_pitch) {
      const double detuned = static_cast<double>(c.hz[0] * vibrato) * detune;
      first.SetFrequency(detuned * osc1_ratio);
      second.SetFrequency(detuned * osc2_ratio);
    } else {
      for (std::size_t r = 0; r < n; ++r) {
        const double detuned = static_cast<double>(c.hz[r] * vibrato) * detune;
        frequency1[r] = detuned * osc1_ratio;
        frequency2[r] = detuned * osc2_ratio;
      }
    }
    float x[kChunk];
    first.MixRun(mix, steady_pitch ? nullptr : frequency1, n, x);
    float other[kChunk];
    if (shape2 == BandlimitedOscillator::Shape::Silent && steady_pitch && !second_heard) {
      // Nothing of it is read. A whole chunk's steps unroll.
      if (n == kChunk) {
        second.Skip(kChunk);
      } else {
        second.Skip(n);
      }
    } else {
      second.ShapeRun(shape2, steady_pitch ? nullptr : frequency2, n, other);
    }
    if (second_heard) {
      for (std::size_t r = 0; r < n; ++r) x[r] = other[r] * level2 + x[r] * wave_scale;
    } else if (n == kChunk) {
      // A whole chunk in a fixed number of vectors, without a count to test after each.
      for (std::size_t r = 0; r < kChunk; ++r) x[r] = x[r] * wave_scale;
    } else {
      for (std::size_t r = 0; r < n; ++r) x[r] = x[r] * wave_scale;
    }
    if (gain != 1.0f) {
      for (std::size_t r = 0; r < n; ++r) x[r] *= gain;
    }
    if (steady_pan) {
      gains.Set(std::clamp(unison_spread[u] + c.pan[0], -1.0f, 1.0f));
      const float gain_left = gains.left;
      const float gain_right = gains.right;
      if (u == 0) {
        // 0 + the sample, as the addition to a cleared bus gives it (a -0 comes out +0).
        for (std::size_t r = 0; r < n; ++r) {
          left[r] = 0.0f + x[r] * gain_left;
          right[r] = 0.0f + x[r] * gain_right;
        }
      } else {
        for (std::size_t r = 0; r < n; ++r) {
          left[r] += x[r] * gain_left;
          right[r] += x[r] * gain_right;
        }
      }
    } else {
      for (std::size_t r = 0; r < n; ++r) {
        gains.Set(std::clamp(unison_spread[u] + c.pan[r], -1.0f, 1.0f));
        left[r] += x[r] * gains.left;
        right[r] += x[r] * gains.right;
      }
    }
  }
  if (o.noise > 0.0f) {
    const float noise = o.noise * wave_normaliser;
    for (std::size_t r = 0; r < n; ++r) {
      const float x = random.Bipolar() * noise;
      left[r] += x * c.pan_left[r];
      right[r] += x * c.pan_right[r];
    }
  }
  // A gain of 1 changes no sample (x times 1 is x), so a single voice skips the pass; a local
  // copy keeps the loop from reloading the member through the output pointers.
  const float stack_gain = unison_gain;
  if (stack_gain != 1.0f) {
    for (std::size_t r = 0; r < n; ++r) {
      left[r] *= stack_gain;
      right[r] *= stack_gain;
    }
  }
}

void Voice::UpdateFilter(const Patch& p, float envelope_level, float timbre_value) {
  const FilterParams& f = p.filter;
  const float octaves =
      keytrack_octaves + (envelope_level - p.env.sustain) * f.env * 5.0f + timbre_value * 2.25f;
  cutoff_smoother.target = f.cutoff * cutoff_octaves(octaves);
  resonance_smoother.target = f.resonance;
  drive_smoother.target = f.drive;
  cutoff_smoother.Step();
  resonance_smoother.Step();
  drive_smoother.Step();
  // Coefficients follow every 4th sub-sample (every 2nd at 4x); the smoothers glide in between.
  const std::uint32_t mask = oversampling == 4 ? 1u : 3u;
  if ((filter_counter++ & mask) != 0) return;
  // Like the source pairs, the two main filters always carry the same settings.
  if (main_filter[0].Set(cutoff_smoother.current, resonance_smoother.current,
                         drive_smoother.current, f.model, f.mode, nullptr)) {
    main_filter[1].Set(cutoff_smoother.current, resonance_smoother.current, drive_smoother.current,
                       f.model, f.mode, &main_filter[0]);
  }
}

StereoFrame Voice::FilterStereo(const Patch& p, StereoFrame frame, float envelope_level) {
  ChunkControls c = CurrentControls();
  c.envelope[0] = envelope_level;
  FilterStereoRun(p, c, &frame.left, &frame.right);
  return frame;
}

void Voice::FilterStereoRun(const Patch& p, const ChunkControls& c, float* left, float* right) {
  if (FilterStereoFront(p, c, left, right)) {
    SelectableFilter::ProcessPairRun(main_filter[0], main_filter[1], left, right, c.length);
  }
}

bool Voice::FilterStereoFront(const Patch& p, const ChunkControls& c, float* left, float* right,
                              bool defer) {
  // The drive reads nothing the filter changes, so it runs the whole chunk first.
  drive_stage.ProcessRun(left, right, c.length, p.filter.drive * 0.45f);
  if (MainFilterHolds(p, c)) {
    // Every sub-sample's update would leave the smoothers and the pair as they are: only the
    // counter moves.
    filter_counter += static_cast<std::uint32_t>(c.length);
    return !(defer && DeferMainLadder(p.filter, left, right, c.length, nullptr, nullptr, nullptr,
                                      nullptr, 0, defer));
  }
  const float held = held_level[0];
  if (c.length > kChunk) {
    for (std::size_t r = 0; r < c.length; ++r) {
      UpdateFilter(p, held >= 0.0f ? held : c.envelope[r], c.timbre[r]);
      left[r] = main_filter[0].Process(left[r]);
      right[r] = main_filter[1].Process(right[r]);
    }
    return false;
  }
  // UpdateFilter's steps for the chunk, the settings of the sub-samples that set the pair taken
  // down, then the pair's run with those updates: the smoothers read nothing the filters change.
  const FilterParams& f = p.filter;
  const std::uint32_t mask = oversampling == 4 ? 1u : 3u;
  std::size_t at[kChunk];
  float cutoffs[kChunk];
  float resonances[kChunk];
  float drives[kChunk];
  std::size_t updates = 0;
  // The cutoff targets first (the exponentials read nothing the smoothers change), then the
  // smoothers' steps in locals, free of the calls around which they would go to memory.
  float targets[kChunk];
  for (std::size_t r = 0; r < c.length; ++r) {
    const float level = held >= 0.0f ? held : c.envelope[r];
    const float octaves =
        keytrack_octaves + (level - p.env.sustain) * f.env * 5.0f + c.timbre[r] * 2.25f;
    targets[r] = f.cutoff * cutoff_octaves(octaves);
  }
  Smoother cutoff_glide = cutoff_smoother;
  Smoother resonance_glide = resonance_smoother;
  Smoother drive_glide = drive_smoother;
  std::uint32_t counter = filter_counter;
  for (std::size_t r = 0; r < c.length; ++r) {
    cutoff_glide.target = targets[r];
    resonance_glide.target = f.resonance;
    drive_glide.target = f.drive;
    cutoff_glide.Step();
    resonance_glide.Step();
    drive_glide.Step();
    if ((counter++ & mask) != 0) continue;
    at[updates] = r;
    cutoffs[updates] = cutoff_glide.current;
    resonances[updates] = resonance_glide.current;
    drives[updates++] = drive_glide.current;
  }
  cutoff_smoother = cutoff_glide;
  resonance_smoother = resonance_glide;
  drive_smoother = drive_glide;
  filter_counter = counter;
  if (defer &&
      DeferMainLadder(f, left, right, c.length, at, cutoffs, resonances, drives, updates, defer)) {
    return false;
  }
  SelectableFilter::SetAtAndProcessRun(main_filter[0], &main_filter[1], at, cutoffs, resonances,
                                       drives, updates, f.model, f.mode, left, right, c.length);
  return false;
}

bool Voice::MainFilterHolds(const Patch& p, const ChunkControls& c) {
  const std::size_t n = c.length;
  const float held = held_level[0];
  const float level = held >= 0.0f ? held : c.envelope[0];
  // A vector of sub-samples at a time; taking in sub-sample 0 as well changes nothing: it equals
  // itself unless NaN, and then sub-sample 1 would not equal it either.
  namespace stdx = std::experimental;
  constexpr std::size_t kVector = FloatLanes::size();
  const FloatLanes timbre(c.timbre[0]);
  const FloatLanes envelope(level);
  const bool envelope_held = held >= 0.0f;
  // The vectors' comparisons gathered into one answer; a whole chunk (the usual length) is told
  // with a fixed count.
  const auto steady_over = [&](std::size_t length) {
    FloatLanes::mask_type same(true);
    std::size_t r = 0;
    for (; r + kVector <= length; r += kVector) {
      same = same && FloatLanes(c.timbre + r, stdx::element_aligned) == timbre;
      if (!envelope_held) {
        same = same && FloatLanes(c.envelope + r, stdx::element_aligned) == envelope;
      }
    }
    bool all = stdx::all_of(same);
    for (r = std::max<std::size_t>(r, 1); r < length; ++r) {
      all = all && c.timbre[r] == c.timbre[0] && (envelope_held || c.envelope[r] == level);
    }
    return all;
  };
  if (!(n == kChunk ? steady_over(kChunk) : steady_over(n))) return false;
  // The targets every UpdateFilter of the chunk sets (setting them here is what the first one
  // would do); a smoother whose step leaves it unchanged stays so for every later step.
  const FilterParams& f = p.filter;
  const float octaves =
      keytrack_octaves + (level - p.env.sustain) * f.env * 5.0f + c.timbre[0] * 2.25f;
  cutoff_smoother.target = f.cutoff * cutoff_octaves(octaves);
  resonance_smoother.target = f.resonance;
  drive_smoother.target = f.drive;
  for (const Smoother* s : {&cutoff_smoother, &resonance_smoother, &drive_smoother}) {
    Smoother next = *s;
    next.Step();
    if (!(next.current == s->current)) return false;
  }
  return !main_filter[0].Changes(cutoff_smoother.current, resonance_smoother.current,
                                 drive_smoother.current, f.model, f.mode) &&
         !main_filter[1].Changes(cutoff_smoother.current, resonance_smoother.current,
                                 drive_smoother.current, f.model, f.mode);
}

float Voice::Fm(const Patch& p, float /*unused*/) {
  float out = 0.0f;
  FmRun(p, CurrentControls(), &out);
  return out;
}

void Voice::FmRun(const Patch& p, const ChunkControls& c, float* out, bool defer) {
  const std::size_t n = c.length;
  const FmParams& fm = p.fm;
  // A chunk whose feedback pass may be left pending keeps its levels in the voice.
  float own_env[4][kChunk];
  float(&env)[4][kChunk] = defer ? fm_env : own_env;
  for (std::size_t j = 0; j < 4; ++j) {
    CurvedAdsr& e = operator_envelope[j];
    // A held or idle envelope repeats its level: the run is that level, without the call. The
    // rows are filled to kChunk, as a short run reads them padded to whole vectors.
    if (e.Steady()) {
      const float level = e.SteadyLevel();
      for (std::size_t r = 0; r < kChunk; ++r) env[j][r] = level;
    } else {
      e.NextRun(env[j], nullptr, n);
      for (std::size_t r = n; r < kChunk; ++r) env[j][r] = 0.0f;
    }
  }
  // Only the cells that are not 0 feed an operator: without them an operator waits on nothing
  // of its own past, so successive sub-samples overlap instead of queueing behind each other.
  if (!fm_terms_valid ||
      std::memcmp(fm_terms_matrix.data(), fm.matrix.data(), sizeof(fm_terms_matrix)) != 0) {
    fm_terms_matrix = fm.matrix;
    fm_late_terms = false;
    for (std::size_t j = 0; j < 4; ++j) {
      fm_current_count[j] = 0;
      fm_previous_count[j] = 0;
      for (std::size_t m = 0; m < 4; ++m) {
        const float cell = fm.matrix[4 * j + m];
        if (m == j || cell == 0.0f) continue;
        if (m > j) {
          fm_current[j][fm_current_count[j]++] = {m, cell};
        } else {
          fm_previous[j][fm_previous_count[j]++] = {m, cell};
          fm_late_terms = true;
        }
      }
    }
    fm_terms_valid = true;
  }
  const FmTerm(&current)[4][3] = fm_current;
  const FmTerm(&previous)[4][3] = fm_previous;
  const std::size_t(&current_count)[4] = fm_current_count;
  const std::size_t(&previous_count)[4] = fm_previous_count;
  if (!fm_late_terms) {
    FmRunByOperator(fm, c, env, current, current_count, out, defer);
    return;
  }
  float feedback[4];
  double level[4];
  float ratio[4];
  for (std::size_t j = 0; j < 4; ++j) {
    const FmOperator& op = fm.op[j];
    feedback[j] = op.feedback;
    level[j] = op.level;
    ratio[j] = op.ratio;
  }
  const float vibrato = vibrato_ratio[1];
  for (std::size_t r = 0; r < n; ++r) {
    const float base_hz = c.hz[r] * vibrato;
    float y[4] = {};
    // Operators 4 to 1: a higher operator feeds a lower one in the same sub-sample, a lower one
    // feeds a higher one with one sub-sample of delay.
    for (std::size_t k = 4; k-- > 0;) {
      double input =
          feedback[k] != 0.0f ? static_cast<double>(operator_output[k] * feedback[k]) : 0.0;
      for (std::size_t t = 0; t < previous_count[k]; ++t) {
        input += previous[k][t].weight * operator_output[previous[k][t].from];
      }
      for (std::size_t t = 0; t < current_count[k]; ++t) {
        const std::size_t m = current[k][t].from;
        const float source = y[m] != 0.0f ? y[m] : operator_output[m];
        input += current[k][t].weight * source;
      }
      y[k] = static_cast<float>(SineOfCyclesShort(operator_phase[k] + input / kTwoPi) * level[k] *
                                env[k][r]);
      operator_phase[k] =
          WrapPhase(operator_phase[k] + static_cast<double>(base_hz * ratio[k]) / oversampled_rate);
    }
    for (std::size_t k = 0; k < 4; ++k) operator_output[k] = y[k];
    float sum = 0.0f;
    for (std::size_t k = 0; k < 4; ++k) {
      if (fm.output[k]) sum += y[k];
    }
    out[r] = sum;
  }
}

float Voice::Additive(const Patch& p, float /*unused*/) {
  const std::uint32_t count = std::clamp<std::uint32_t>(p.add.partials, 1, kPartials);
  const double f0 = static_cast<double>(hz * vibrato_ratio[2]);
  const double limit = 0.475 * oversampled_rate;
  // Partials from the first one at or above the limit on are dropped, so the count is known
  // before the bank runs.
  if (lane_pairs_valid) {
    // The chunked bank ran last: bring the phases up to date and restart the pairs from them.
    SettlePartialPhases();
    lane_pairs_valid = false;
    phasor_steps_left = 0;
  }
  std::size_t k = additive_count;
  const bool pitch_moved =
      !(f0 == additive_f0) || count != additive_partials || additive_increments == 0;
  if (pitch_moved) {
    k = 0;
    while (k < count && partial_ratio[k] * f0 < limit) ++k;
    additive_count = k;
    additive_partials = count;
    for (std::size_t n = 0; n < k; ++n)
      partial_increment[n] = partial_ratio[n] * f0 / oversampled_rate;
    additive_f0 = f0;
    additive_increments = k;
    partial_turns_valid = false;
    lane_turns_valid = false;
    phasor_steps_left = 0;
  }

  double sum = 0.0;
  if (p.mix.engine[2].enabled) {
    std::array<double, kPartials> sines;
    if (pitch_moved) {
      // While the pitch glides a turn would serve a single step: evaluate the sines directly.
      for (std::size_t n = 0; n < k; ++n) sines[n] = SineOfUnitPhase(partial_phase[n]);
    } else {
      // A steady pitch turns each partial's (sin, cos) pair by a fixed rotation: a few
      // multiplications instead of a polynomial. Restarting from the exact phases every
      // kPhasorRun steps keeps the rounding drift near 1e-14.
      if (!partial_turns_valid) {
        for (std::size_t n = 0; n < k; ++n) {
          partial_turn_sin[n] = SineOfUnitPhase(partial_increment[n]);
          partial_turn_cos[n] = CosineOfUnitPhase(partial_increment[n]);
        }
        partial_turns_valid = true;
      }
      if (phasor_steps_left == 0) {
        for (std::size_t n = 0; n < k; ++n) {
          partial_sin[n] = SineOfUnitPhase(partial_phase[n]);
          partial_cos[n] = CosineOfUnitPhase(partial_phase[n]);
        }
        phasor_steps_left = kPhasorRun;
      }
      --phasor_steps_left;
      for (std::size_t n = 0; n < k; ++n) {
        const double s = partial_sin[n];
        const double c = partial_cos[n];
        sines[n] = s;
        partial_sin[n] = s * partial_turn_cos[n] + c * partial_turn_sin[n];
        partial_cos[n] = c * partial_turn_cos[n] - s * partial_turn_sin[n];
      }
    }
    // Two interleaved running sums, so the sum is one vector accumulation.
    double even = 0.0;
    double odd = 0.0;
    std::size_t n = 0;
    for (; n + 1 < k; n += 2) {
      even += partial_amplitude[n] * sines[n];
      odd += partial_amplitude[n + 1] * sines[n + 1];
    }
    if (n < k) even += partial_amplitude[n] * sines[n];
    sum = even + odd;
  } else {
    phasor_steps_left = 0;  // the phases run on alone; restart the pairs from them
  }
  // A silent source keeps its partials turning, so it comes back in phase. Every partial that
  // runs lies below 0.475 of the rate, so a phase moves by less than half a cycle.
  for (std::size_t n = 0; n < k; ++n) {
    partial_phase[n] = AdvanceUnitPhase(partial_phase[n], partial_increment[n]);
  }

  if (k != norm_count) {
    norm = partial_sum[k] > 0.000000001 ? std::sqrt(0.65 * partial_sum[k]) : 0.0;
    norm_count = k;
  }
  return norm > 0.0 ? static_cast<float>(sum / norm) : 0.0f;
}

float Voice::Wavetable(const Patch& p) {
  float out = 0.0f;
  WavetableRun(p, CurrentControls(), &out);
  return out;
}

namespace {

// Calls `body` with the width, as a constant, that a run of n sub-samples (1..kChunk) pads to:
// the next multiple of `Step`. Loops over whole vectors of a known count need no tails and no
// loop control, and a short run does not pay for a whole chunk.
template <std::size_t Step, std::size_t Width = kChunk, typename Body>
void WithPaddedWidth(std::size_t n, Body&& body) {
  static_assert(kChunk % Step == 0);
  if constexpr (Width <= Step) {
    body(std::integral_constant<std::size_t, Width>{});
  } else if (n > Width - Step) {
    body(std::integral_constant<std::size_t, Width>{});
  } else {
    WithPaddedWidth<Step, Width - Step>(n, body);
  }
}

}  // namespace

void Voice::FmRunByOperator(const FmParams& fm, const ChunkControls& c,
                            const float (&env)[4][kChunk], const FmTerm (&current)[4][3],
                            const std::size_t (&current_count)[4], float* out, bool defer) {
  // No lower operator feeds a higher one, so each operator can run the whole chunk before the
  // next lower one: entry r + 1 of an operator's row is its output at sub-sample r, entry 0 its
  // output before the chunk. Without feedback the sub-samples of one operator are independent
  // and run in SIMD lanes.
  const std::size_t n = c.length;
  if (n == 0) return;
  const float vibrato = vibrato_ratio[1];
  bool float_sines = true;
  for (std::size_t k = 0; k < 4; ++k) float_sines = float_sines && fm.op[k].feedback == 0.0f;
  // A chunk whose feedback pass may be left pending works in the voice's own rows and phases,
  // which outlive the call.
  const bool kept = defer && !float_sines;
  float own_rows[4][kChunk + 1];
  float(&y)[4][kChunk + 1] = kept ? fm_rows : own_rows;
  // The four phase runs first, side by side: each step waits on the one before it, so four
  // independent runs overlap where one alone would queue. Row r holds the four phases at
  // sub-sample r, so a step of the operators side by side is whole vector stores.
  alignas(64) double own_phases[kChunk][4];
  double(&phases)[kChunk][4] = kept ? fm_phases : own_phases;
  alignas(64) double running[4];
  for (std::size_t k = 0; k < 4; ++k) running[k] = operator_phase[k];
  // The steps at the first sub-sample's pitch. Through a held note they repeat chunk after
  // chunk: kept with what they were computed from, they are there without the divisions, which
  // every phase below would otherwise wait on.
  const float base_hz = c.hz[0] * vibrato;
  bool same_steps = base_hz == fm_step_hz && oversampled_rate == fm_step_rate;
  for (std::size_t k = 0; k < 4; ++k) same_steps = same_steps && fm.op[k].ratio == fm_step_ratio[k];
  if (!same_steps) {
    for (std::size_t k = 0; k < 4; ++k) {
      fm_step[k] = static_cast<double>(base_hz * fm.op[k].ratio) / oversampled_rate;
      fm_step_ratio[k] = fm.op[k].ratio;
    }
    fm_step_hz = base_hz;
    fm_step_rate = oversampled_rate;
  }
  const std::array<double, 4>& increment = fm_step;
  // While every phase and every step lies in [0, 1), a sum lies in [0, 2) and WrapPhase of it
  // is the sum or the sum minus 1 (exact there): no rounding call and no range checks.
  // Read as unsigned numbers, the bits of the doubles order the ones from +0 up as their values
  // and put every other one (-0, the negatives, infinity, NaN) above the bits of 1: the largest
  // bits tell whether all eight lie in [0, 1), without a branch per value. (A -0 takes the
  // general steps, which give the same phases.)
  std::uint64_t widest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    widest = std::max(widest, std::bit_cast<std::uint64_t>(running[k]));
    widest = std::max(widest, std::bit_cast<std::uint64_t>(increment[k]));
  }
  const bool unit = widest < std::bit_cast<std::uint64_t>(1.0);
  // The pitch holds over the chunk (as ChunkControls::SteadyPitch tells, in lanes).
  bool steady = true;
  {
    constexpr std::size_t kLanes = FloatLanes::size();
    const FloatLanes first(c.hz[0]);
    FloatLanes::mask_type same(true);
    std::size_t r = 0;
    for (; r + kLanes <= n; r += kLanes) {
      same = same && FloatLanes(c.hz + r, std::experimental::element_aligned) == first;
    }
    steady = std::experimental::all_of(same);
    for (; r < n; ++r) steady = steady && c.hz[r] == c.hz[0];
  }
  const bool plain = steady && unit;
  // The float path runs the chunk padded to whole vectors: its phase rows are filled that far.
  constexpr std::size_t kPad = FloatLanes::size();
  const std::size_t padded = float_sines ? (n + kPad - 1) / kPad * kPad : n;
  if (plain) {
    // The steady steps in lanes, operators side by side: the same sum and the same exact
    // subtraction of 0 or 1 as one operator at a time.
    constexpr std::size_t kDoubles = DoubleLanes::size();
    static_assert(4 % kDoubles == 0);
    constexpr std::size_t kGroups = 4 / kDoubles;
    DoubleLanes run[kGroups];
    DoubleLanes step[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) {
      run[g] = DoubleLanes(running + g * kDoubles, std::experimental::vector_aligned);
      step[g] = DoubleLanes(increment.data() + g * kDoubles, std::experimental::element_aligned);
    }
    // A step only adds while no phase reaches 1, and a phase never shrinks by an addition: if no
    // phase has reached 1 after the last of a few rows, none did on the way and the plain sums
    // are the wrapped ones. So a few rows are plain sums first, each waiting on one addition
    // instead of an addition, a compare and a subtraction, and only where a phase reached 1 are
    // they stepped again with the wrap. (Rows past the padded width are filled but never read.)
    constexpr std::size_t kBlock = 4;
    static_assert(kChunk % kBlock == 0);
    const std::size_t rows = (padded + kBlock - 1) / kBlock * kBlock;
    for (std::size_t r = 0; r < rows; r += kBlock) {
      DoubleLanes sum[kGroups];
      for (std::size_t g = 0; g < kGroups; ++g) {
        sum[g] = run[g];
        for (std::size_t i = r; i < r + kBlock; ++i) {
          sum[g].copy_to(phases[i] + g * kDoubles, std::experimental::vector_aligned);
          sum[g] += step[g];
        }
      }
      // The largest sum by maxima: fewer instructions than reducing a mask of compares.
      DoubleLanes top = sum[0];
      for (std::size_t g = 1; g < kGroups; ++g) top = std::experimental::max(top, sum[g]);
      double highest = top[0];
      for (std::size_t l = 1; l < kDoubles; ++l) highest = std::max(highest, double(top[l]));
      if (highest < 1.0) {
        for (std::size_t g = 0; g < kGroups; ++g) run[g] = sum[g];
        continue;
      }
      for (std::size_t i = r; i < r + kBlock; ++i) {
        for (std::size_t g = 0; g < kGroups; ++g) {
          run[g].copy_to(phases[i] + g * kDoubles, std::experimental::vector_aligned);
          const DoubleLanes next = run[g] + step[g];
          DoubleLanes wrap(0.0);
          std::experimental::where(next >= 1.0, wrap) = DoubleLanes(1.0);
          run[g] = next - wrap;
        }
      }
    }
    // The phase after the heard sub-samples: one more step from the last heard one, which the
    // steps above took already when the last row is the last heard one.
    if (rows == n) {
      for (std::size_t g = 0; g < kGroups; ++g) {
        run[g].copy_to(operator_phase.data() + g * kDoubles, std::experimental::element_aligned);
      }
    } else {
      for (std::size_t k = 0; k < 4; ++k) {
        const double sum = phases[n - 1][k] + increment[k];
        const double wrapped = sum - 1.0;
        operator_phase[k] = sum >= 1.0 ? wrapped : sum;
      }
    }
  } else {
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t k = 0; k < 4; ++k) {
        phases[r][k] = running[k];
        const double step =
            static_cast<double>(c.hz[r] * vibrato * fm.op[k].ratio) / oversampled_rate;
        running[k] = WrapPhase(running[k] + step);
      }
    }
    for (std::size_t r = n; r < padded; ++r) std::fill_n(phases[r], 4, 0.0);
    for (std::size_t k = 0; k < 4; ++k) operator_phase[k] = running[k];
  }
  if (float_sines) {
    const auto operators_in_float = [&](auto width) {
      // `width` sub-samples, n of them heard: the lanes past n run on defined inputs (the
      // envelope rows are padded, the phases stepped on or set to 0) and are never read back
      // into a heard lane, as a lane only reads its own sub-sample and the one before.
      constexpr std::size_t w = decltype(width)::value;
      constexpr std::size_t kLanes = FloatLanes::size();
      constexpr std::size_t kDoubles = DoubleLanes::size();
      static_assert(w % kLanes == 0 && kLanes % kDoubles == 0);
      // Held in locals: the closure is memory that a vector store may alias, so its members
      // would be loaded again after every store.
      float(&rows)[4][kChunk + 1] = y;
      const double(&phase_rows)[kChunk][4] = phases;
      const std::size_t heard = n;
      const float(&env_rows)[4][kChunk] = env;
      const std::array<FmOperator, 4>& ops = fm.op;
      const FmTerm(&terms_of)[4][3] = current;
      const std::size_t(&term_count)[4] = current_count;
      const std::array<bool, 4>& heard_ops = fm.output;
      std::array<float, 4>& outputs = operator_output;
      float* const heard_out = out;
      // No feedback anywhere: an operator's error of 1e-7 stays 1e-7 at the output, so its sine
      // runs in float, in twice the lanes. An operator whose row (its output before the chunk
      // included) is all 0 adds 0 to whatever it feeds: its terms are left out, which changes at
      // most the sign of a zero, and a zero of either sign is heard and passed on as the same 0.
      bool silent[4];
      for (std::size_t k = 4; k-- > 0;) {
        rows[k][0] = outputs[k];
        const float gain = ops[k].level;
        // A sine of a finite phase is finite, so a gain or an envelope of exactly 0 makes the
        // output 0 whatever its phase: only the phase had to move. (A padded envelope lane is 0
        // or the level of a steady envelope, which holds for the heard lanes too.)
        // A first entry that is not 0 settles it at once, as it does for any sounding envelope.
        bool quiet = gain == 0.0f;
        if (!quiet && env_rows[k][0] == 0.0f) {
          FloatLanes::mask_type sounding(false);
          for (std::size_t r = 0; r < w; r += kLanes) {
            sounding =
                sounding || FloatLanes(env_rows[k] + r, std::experimental::element_aligned) != 0.0f;
          }
          quiet = std::experimental::none_of(sounding);
        }
        if (quiet) {
          for (std::size_t r = 0; r < w; ++r) rows[k][r + 1] = 0.0f;
          silent[k] = rows[k][0] == 0.0f;
          outputs[k] = rows[k][heard];
          continue;
        }
        // The operator's phases at sub-samples i, i + 1, ...: its column of the rows.
        const auto phase = [&](std::size_t i) {
          return DoubleLanes([&](auto l) { return phase_rows[i + l][k]; });
        };
        const float* from[3];
        double weight[3];
        std::size_t terms = 0;
        for (std::size_t t = 0; t < term_count[k]; ++t) {
          const std::size_t m = terms_of[k][t].from;
          if (silent[m]) continue;
          from[terms] = rows[m];
          weight[terms] = terms_of[k][t].weight;
          ++terms;
        }
        // An output of exactly 0 passes the operator's previous output instead.
        const auto source = [&](std::size_t t, std::size_t r) {
          FloatLanes now(from[t] + r + 1, std::experimental::element_aligned);
          std::experimental::where(now == 0.0f, now) =
              FloatLanes(from[t] + r, std::experimental::element_aligned);
          return now;
        };
        alignas(64) float folded[w];
        constexpr double kCyclesPerRadian = 1.0 / kTwoPi;
        if (terms == 0) {
          for (std::size_t i = 0; i < w; i += kDoubles) {
            FoldedQuarterCycles(phase(i), folded + i);
          }
        } else if (terms == 1) {
          // The one term's input goes straight into the fold, without a row of inputs between.
          for (std::size_t r = 0; r < w; r += kLanes) {
            alignas(64) float from_r[kLanes];
            source(0, r).copy_to(from_r, std::experimental::vector_aligned);
            for (std::size_t h = 0; h < kLanes; h += kDoubles) {
              // Loaded with the conversion to double: one instruction for a whole vector.
              const DoubleLanes in =
                  DoubleLanes(from_r + h, std::experimental::element_aligned) * weight[0];
              FoldedQuarterCycles(phase(r + h) + in * kCyclesPerRadian, folded + r + h);
            }
          }
        } else {
          alignas(64) double input[w];
          for (std::size_t t = 0; t < terms; ++t) {
            alignas(64) float from_t[w];
            for (std::size_t r = 0; r < w; r += kLanes) {
              source(t, r).copy_to(from_t + r, std::experimental::vector_aligned);
            }
            // The first term stands for 0 plus it: the same value up to the sign of a zero,
            // which a phase added to it loses.
            if (t == 0) {
              for (std::size_t i = 0; i < w; ++i) input[i] = weight[t] * from_t[i];
            } else {
              for (std::size_t i = 0; i < w; ++i) input[i] += weight[t] * from_t[i];
            }
          }
          for (std::size_t i = 0; i < w; i += kDoubles) {
            const DoubleLanes in(input + i, std::experimental::vector_aligned);
            FoldedQuarterCycles(phase(i) + in * kCyclesPerRadian, folded + i);
          }
        }
        for (std::size_t r = 0; r < w; r += kLanes) {
          const FloatLanes q(folded + r, std::experimental::vector_aligned);
          const FloatLanes e(env_rows[k] + r, std::experimental::element_aligned);
          const FloatLanes v = FloatSineOfQuarterCycle(q) * gain * e;
          v.copy_to(rows[k] + r + 1, std::experimental::element_aligned);
        }
        silent[k] = false;
        outputs[k] = rows[k][heard];
      }
      // The heard operators added in operator order, one operator over the chunk at a time.
      const auto add_heard = [&](float* into) {
        for (std::size_t r = 0; r < w; ++r) into[r] = 0.0f;
        for (std::size_t k = 0; k < 4; ++k) {
          if (!heard_ops[k]) continue;
          for (std::size_t r = 0; r < w; ++r) into[r] += rows[k][r + 1];
        }
      };
      if (heard == w) {
        add_heard(heard_out);
      } else {
        float sums[w];
        add_heard(sums);
        std::copy_n(sums, heard, heard_out);
      }
    };
    WithPaddedWidth<FloatLanes::size()>(n, operators_in_float);
    return;
  }
  FmOperatorRows(fm, n, 4, y, phases, env, current, current_count, out, defer);
}

namespace {

// Sub-sample r of operator j in a feedback pass: its own output of the sub-sample before times
// its feedback, plus the higher operators' outputs of this sub-sample (an output of exactly 0
// passing the one before), into its sine. One body for a voice alone and for voices together.
[[gnu::always_inline]] inline void FmFeedbackStep(const FmParams& fm, std::size_t j, std::size_t r,
                                                  float (&y)[4][kChunk + 1],
                                                  const double (&phases)[kChunk][4],
                                                  const float (&env)[4][kChunk],
                                                  const Voice::FmTerm (&current)[4][3],
                                                  const std::size_t (&current_count)[4]) {
  // The feedback term comes first, as it does one sub-sample at a time.
  double x = static_cast<double>(y[j][r] * fm.op[j].feedback);
  for (std::size_t t = 0; t < current_count[j]; ++t) {
    const float* from = y[current[j][t].from];
    const float source = from[r + 1] != 0.0f ? from[r + 1] : from[r];
    x += current[j][t].weight * source;
  }
  y[j][r + 1] =
      static_cast<float>(SineOfCyclesShort(phases[r][j] + x / kTwoPi) * fm.op[j].level * env[j][r]);
}

}  // namespace

bool Voice::FmOperatorRows(const FmParams& fm, std::size_t n, std::size_t from,
                           float (&y)[4][kChunk + 1], const double (&phases)[kChunk][4],
                           const float (&env)[4][kChunk], const FmTerm (&current)[4][3],
                           const std::size_t (&current_count)[4], float* out, bool defer) {
  for (std::size_t k = from; k-- > 0;) {
    y[k][0] = operator_output[k];
    const float gain = fm.op[k].level;
    if (gain == 0.0f) {
      // A silent operator's output is 0 whatever its sine: only its phase had to move.
      std::fill_n(y[k] + 1, n, 0.0f);
    } else if (fm.op[k].feedback != 0.0f) {
      // Each sub-sample of an operator with feedback waits on the one before. The sounding
      // operators with feedback right below this one run in the same pass, a sub-sample of each
      // in turn from the highest down: a lower one reads the outputs of the same sub-sample,
      // ready by then, and the chains overlap instead of queueing one whole chunk after another.
      std::size_t low = k;
      while (low > 0 && fm.op[low - 1].feedback != 0.0f && fm.op[low - 1].level != 0.0f) {
        --low;
        y[low][0] = operator_output[low];
      }
      if (defer) {
        // Left for the caller with the rows so far; FinishFm takes it from there.
        if (&y != &fm_rows) std::copy_n(&y[0][0], 4 * (kChunk + 1), &fm_rows[0][0]);
        if (&phases != &fm_phases) std::copy_n(&phases[0][0], kChunk * 4, &fm_phases[0][0]);
        if (&env != &fm_env) std::copy_n(&env[0][0], 4 * kChunk, &fm_env[0][0]);
        fm_pass = {&fm, low, k, n, out};
        fm_pass_pending = true;
        return false;
      }
      for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t j = k + 1; j-- > low;) {
          FmFeedbackStep(fm, j, r, y, phases, env, current, current_count);
        }
      }
      for (std::size_t j = low + 1; j < k; ++j) operator_output[j] = y[j][n];
      operator_output[k] = y[k][n];
      k = low;
    } else {
      double input[kChunk];
      for (std::size_t r = 0; r < n; ++r) input[r] = 0.0;
      for (std::size_t t = 0; t < current_count[k]; ++t) {
        const float* from_row = y[current[k][t].from];
        const double weight = current[k][t].weight;
        for (std::size_t r = 0; r < n; ++r) {
          // An output of exactly 0 passes the operator's previous output instead.
          const float source = from_row[r + 1] != 0.0f ? from_row[r + 1] : from_row[r];
          input[r] += weight * source;
        }
      }
      constexpr std::size_t kLanes = DoubleLanes::size();
      std::size_t r = 0;
      for (; r + kLanes <= n; r += kLanes) {
        const DoubleLanes ph([&](auto l) { return phases[r + l][k]; });
        const DoubleLanes in(input + r, std::experimental::element_aligned);
        DoubleLanes e;
        for (std::size_t l = 0; l < kLanes; ++l) e[l] = env[k][r + l];
        const DoubleLanes v = SineOfCyclesShort(ph + in / kTwoPi) * fm.op[k].level * e;
        for (std::size_t l = 0; l < kLanes; ++l) y[k][r + 1 + l] = static_cast<float>(v[l]);
      }
      for (; r < n; ++r) {
        y[k][r + 1] = static_cast<float>(SineOfCyclesShort(phases[r][k] + input[r] / kTwoPi) *
                                         fm.op[k].level * env[k][r]);
      }
    }
    operator_output[k] = y[k][n];
  }
  // The heard operators added in operator order, one operator over the chunk at a time.
  std::fill_n(out, n, 0.0f);
  for (std::size_t k = 0; k < 4; ++k) {
    if (!fm.output[k]) continue;
    for (std::size_t r = 0; r < n; ++r) out[r] += y[k][r + 1];
  }
  return true;
}

void Voice::RunFmPasses(Voice* const* voices, std::size_t count) {
  for (std::size_t begin = 0; begin < count; begin += kSideBySideVoices) {
    RunFmPassesSideBySide(voices + begin, std::min(count - begin, kSideBySideVoices));
  }
  for (std::size_t i = 0; i < count; ++i) voices[i]->FinishFm();
}

void Voice::RunFmPassesSideBySide(Voice* const* voices, std::size_t count) {
  // Voices whose passes read the same operators run side by side in the lanes of a vector of
  // doubles, each lane with exactly its voice's operations (the lane sine gives the scalar
  // one's values); a voice left over steps alone.
  constexpr std::size_t kLanes = DoubleLanes::size();
  const auto same_pass = [](const Voice& a, const Voice& b) {
    if (a.fm_pass.low != b.fm_pass.low || a.fm_pass.high != b.fm_pass.high) return false;
    for (std::size_t j = a.fm_pass.low; j <= a.fm_pass.high; ++j) {
      if (a.fm_current_count[j] != b.fm_current_count[j]) return false;
      for (std::size_t t = 0; t < a.fm_current_count[j]; ++t) {
        if (a.fm_current[j][t].from != b.fm_current[j][t].from) return false;
      }
    }
    return true;
  };
  Voice* grouped[kSideBySideVoices][kLanes];
  std::size_t groups = 0;
  Voice* alone[kSideBySideVoices];
  std::size_t alone_count = 0;
  bool taken[kSideBySideVoices] = {};
  std::size_t longest = 0;
  const std::size_t most = std::min(count, kSideBySideVoices);  // as the caller cuts them
  for (std::size_t i = 0; i < most; ++i) {
    if (taken[i] || !voices[i]->fm_pass_pending) continue;
    taken[i] = true;
    longest = std::max(longest, voices[i]->fm_pass.length);
    Voice* group[kLanes] = {voices[i]};
    std::size_t size = 1;
    for (std::size_t k = i + 1; k < most && size < kLanes; ++k) {
      if (taken[k] || !voices[k]->fm_pass_pending || !same_pass(*voices[i], *voices[k])) continue;
      taken[k] = true;
      group[size++] = voices[k];
    }
    if (size == kLanes) {
      std::copy_n(group, kLanes, grouped[groups++]);
    } else {
      std::copy_n(group, size, alone + alone_count);
      alone_count += size;
    }
  }
  for (std::size_t i = 0; i < groups; ++i) {
    for (Voice* v : grouped[i]) longest = std::max(longest, v->fm_pass.length);
  }
  // Sub-sample by sub-sample, every voice's pass in turn: each voice's steps in the order of
  // its own pass, the voices' chains side by side.
  for (std::size_t r = 0; r < longest; ++r) {
    for (std::size_t g = 0; g < groups; ++g) {
      Voice* const(&group)[kLanes] = grouped[g];
      const FmPass& first = group[0]->fm_pass;
      for (std::size_t j = first.high + 1; j-- > first.low;) {
        // The feedback term comes first, as it does one sub-sample at a time.
        DoubleLanes x([&](auto l) {
          const Voice& v = *group[l];
          return static_cast<double>(v.fm_rows[j][r] * v.fm_pass.fm->op[j].feedback);
        });
        for (std::size_t t = 0; t < group[0]->fm_current_count[j]; ++t) {
          const DoubleLanes weight([&](auto l) { return group[l]->fm_current[j][t].weight; });
          const DoubleLanes source([&](auto l) {
            const Voice& v = *group[l];
            const float* from = v.fm_rows[v.fm_current[j][t].from];
            return static_cast<double>(from[r + 1] != 0.0f ? from[r + 1] : from[r]);
          });
          x += weight * source;
        }
        const DoubleLanes phase([&](auto l) { return group[l]->fm_phases[r][j]; });
        const DoubleLanes level(
            [&](auto l) { return static_cast<double>(group[l]->fm_pass.fm->op[j].level); });
        const DoubleLanes env([&](auto l) { return static_cast<double>(group[l]->fm_env[j][r]); });
        const DoubleLanes y = SineOfCyclesShort(phase + x / kTwoPi) * level * env;
        for (std::size_t l = 0; l < kLanes; ++l) {
          // A lane past its voice's chunk steps on values nobody reads and keeps nothing.
          if (r < group[l]->fm_pass.length) group[l]->fm_rows[j][r + 1] = static_cast<float>(y[l]);
        }
      }
    }
    for (std::size_t i = 0; i < alone_count; ++i) {
      Voice& v = *alone[i];
      const FmPass& pass = v.fm_pass;
      if (r >= pass.length) continue;
      for (std::size_t j = pass.high + 1; j-- > pass.low;) {
        FmFeedbackStep(*pass.fm, j, r, v.fm_rows, v.fm_phases, v.fm_env, v.fm_current,
                       v.fm_current_count);
      }
    }
  }
}

void Voice::FinishFm() {
  if (!fm_pass_pending) return;
  fm_pass_pending = false;
  const FmPass& pass = fm_pass;
  for (std::size_t j = pass.low; j <= pass.high; ++j) operator_output[j] = fm_rows[j][pass.length];
  FmOperatorRows(*pass.fm, pass.length, pass.low, fm_rows, fm_phases, fm_env, fm_current,
                 fm_current_count, pass.out, false);
}

void Voice::AdditiveRun(const Patch& p, const ChunkControls& c, float* out) {
  const std::size_t n = c.length;
  const std::uint32_t count = std::clamp<std::uint32_t>(p.add.partials, 1, kPartials);
  // A full chunk compares all its pitches side by side instead of one branch each.
  bool steady_pitch = true;
  if (n == kChunk) {
    namespace stdx = std::experimental;
    static_assert(kChunk % FloatLanes::size() == 0);
    const FloatLanes first(c.hz[0]);
    FloatLanes::mask_type same = FloatLanes(c.hz, stdx::element_aligned) == first;
    for (std::size_t r = FloatLanes::size(); r < kChunk; r += FloatLanes::size()) {
      same = same & (FloatLanes(c.hz + r, stdx::element_aligned) == first);
    }
    steady_pitch = stdx::all_of(same);
  } else {
    steady_pitch = c.SteadyPitch();
  }
  // A chunk that ran the partials one sub-sample at a time carries on so up to the next update,
  // wherever the caller's runs cut it: the two paths round differently, and the samples may not
  // depend on where the host's blocks end.
  const bool sampled = additive_sampled && !c.on_update;
  const bool held = n > 0 && !sampled && steady_pitch &&
                    static_cast<double>(c.hz[0] * vibrato_ratio[2]) == additive_f0 &&
                    count == additive_partials && additive_increments != 0;
  additive_sampled = !held;
  if (held && !p.mix.engine[2].enabled) {
    // A silent source at a held pitch: what the sub-samples one at a time would do, a chunk at a
    // time. The partials keep turning, each phase stepped as often, partials side by side.
    hz = c.hz[n - 1];
    if (lane_pairs_valid) {
      SettlePartialPhases();
      lane_pairs_valid = false;
    }
    phasor_steps_left = 0;  // the phases run on alone; restart the pairs from them
    const std::size_t k = additive_count;
    constexpr std::size_t kDoubles = DoubleLanes::size();
    std::size_t m = 0;
    for (; m + kDoubles <= k; m += kDoubles) {
      // AdvanceUnitPhase in lanes: the same sum and the same exact subtraction of 0 or 1.
      DoubleLanes phase(partial_phase.data() + m, std::experimental::element_aligned);
      const DoubleLanes increment(partial_increment.data() + m, std::experimental::element_aligned);
      for (std::size_t r = 0; r < n; ++r) {
        const DoubleLanes next = phase + increment;
        DoubleLanes wrap(0.0);
        std::experimental::where(next >= 1.0, wrap) = DoubleLanes(1.0);
        phase = next - wrap;
      }
      phase.copy_to(partial_phase.data() + m, std::experimental::element_aligned);
    }
    for (; m < k; ++m) {
      for (std::size_t r = 0; r < n; ++r) {
        partial_phase[m] = AdvanceUnitPhase(partial_phase[m], partial_increment[m]);
      }
    }
    if (k != norm_count) {
      norm = partial_sum[k] > 0.000000001 ? std::sqrt(0.65 * partial_sum[k]) : 0.0;
      norm_count = k;
    }
    std::fill_n(out, n, 0.0f);
    return;
  }
  const bool steady = held && p.mix.engine[2].enabled;
  if (!steady) {
    // A gliding pitch, a new partial count or a silent source: one sub-sample at a time.
    for (std::size_t r = 0; r < n; ++r) {
      hz = c.hz[r];
      out[r] = Additive(p, 0.0f);
    }
    return;
  }
  hz = c.hz[n - 1];
  // The pitch holds: each partial runs the recurrence u' = u + d, d' = d - q u' (q = 4 sin^2 of
  // half its step), which gives u = its sine times its amplitude; partials side by side in float
  // SIMD lanes over the whole chunk. Three operations per partial and sub-sample, and for steps
  // below a quarter cycle the float rounding drifts less than a float turn of (sin, cos) does.
  // The drift grows towards half a cycle, so every kPhasorRun sub-samples the values restart
  // from the partials' (sin, cos) pairs in double.
  namespace stdx = std::experimental;
  constexpr std::size_t kLanes = FloatLanes::size();
  const std::size_t k = additive_count;
  const std::size_t groups = (k + kLanes - 1) / kLanes;
  // A partial past the running ones has u = d = q = 0 and stays silent in its lane.
  constexpr std::size_t kDoubles = DoubleLanes::size();
  static_assert(kLanes % kDoubles == 0);
  if (k != norm_count) {
    norm = partial_sum[k] > 0.000000001 ? std::sqrt(0.65 * partial_sum[k]) : 0.0;
    norm_count = k;
    // New amplitudes or a new count: the pairs carry the old gains, so they start again from the
    // phases.
    lane_pairs_valid = false;
  }
  if (!lane_turns_valid) {
    for (std::size_t m = 0; m < groups * kLanes; ++m) {
      const bool runs = m < k;
      const double half_step = runs ? 0.5 * partial_increment[m] : 0.0;
      const double half_turn = SineOfUnitPhase(half_step);
      lane_curve[m] = static_cast<float>(4.0 * half_turn * half_turn);
      partial_half_sin[m] = half_turn;
      partial_half_cos[m] = runs ? CosineOfUnitPhase(half_step) : 0.0;
      const double run = WrapPhase(static_cast<double>(kPhasorRun) * partial_increment[m]);
      partial_run_sin[m] = runs ? SineOfUnitPhase(run) : 0.0;
      partial_run_cos[m] = runs ? CosineOfUnitPhase(run) : 0.0;
    }
    lane_turns_valid = true;
  }
  alignas(64) float sum[kChunk][kLanes];
  for (std::size_t r = 0; r < n;) {
    if (phasor_steps_left == 0 || !lane_pairs_valid) {
      // Each partial's (sin, cos) pair in double, times its amplitude over the norm, follows its
      // phase: after a whole run (valid pairs only ever stop at the end of one) it turns by the
      // run's rotation, a few multiplications instead of two polynomials with a drift near 1e-16
      // per run; after anything else it starts from the phase itself. The phases meanwhile owe
      // their steps, settled in one go well before their sum loses precision.
      constexpr std::uint32_t kMostStepsOwed = 1u << 16;
      const std::size_t lanes = groups * kLanes;
      if (lane_pairs_valid) {
        for (std::size_t m = 0; m < lanes; m += kDoubles) {
          const DoubleLanes s(lane_pair_sin.data() + m, stdx::element_aligned);
          const DoubleLanes co(lane_pair_cos.data() + m, stdx::element_aligned);
          const DoubleLanes ts(partial_run_sin.data() + m, stdx::element_aligned);
          const DoubleLanes tc(partial_run_cos.data() + m, stdx::element_aligned);
          (s * tc + co * ts).copy_to(lane_pair_sin.data() + m, stdx::element_aligned);
          (co * tc - s * ts).copy_to(lane_pair_cos.data() + m, stdx::element_aligned);
        }
        if (lane_steps_owed >= kMostStepsOwed) SettlePartialPhases();
      } else {
        SettlePartialPhases();
        const double scale = norm > 0.0 ? 1.0 / norm : 0.0;
        alignas(64) double gain[kPartials];
        for (std::size_t m = 0; m < lanes; ++m) {
          gain[m] = m < k ? scale * static_cast<double>(partial_amplitude[m]) : 0.0;
        }
        for (std::size_t m = 0; m < lanes; m += kDoubles) {
          const DoubleLanes a(gain + m, stdx::vector_aligned);
          const DoubleLanes x(partial_phase.data() + m, stdx::element_aligned);
          (a * SineOfUnitPhase(x)).copy_to(lane_pair_sin.data() + m, stdx::element_aligned);
          (a * SineOfUnitPhase(x + 0.25)).copy_to(lane_pair_cos.data() + m, stdx::element_aligned);
        }
      }
      // The values carry their partial's amplitude over the norm, so the sum is the output. The
      // change to the next value is 2 sin(pi step) cos(2 pi (phase + step / 2)) times the same.
      using FloatPair = stdx::fixed_size_simd<float, kDoubles>;
      for (std::size_t m = 0; m < lanes; m += kDoubles) {
        const DoubleLanes s(lane_pair_sin.data() + m, stdx::element_aligned);
        const DoubleLanes co(lane_pair_cos.data() + m, stdx::element_aligned);
        const DoubleLanes hs(partial_half_sin.data() + m, stdx::element_aligned);
        const DoubleLanes hc(partial_half_cos.data() + m, stdx::element_aligned);
        stdx::static_simd_cast<FloatPair>(s).copy_to(lane_value.data() + m, stdx::element_aligned);
        stdx::static_simd_cast<FloatPair>((2.0 * hs) * (co * hc - s * hs))
            .copy_to(lane_change.data() + m, stdx::element_aligned);
      }
      phasor_steps_left = kPhasorRun;
      lane_pairs_valid = true;
    }
    const std::size_t length = std::min<std::size_t>(n - r, phasor_steps_left);
    // Up to six groups of partials run side by side in registers: each step waits on the one
    // before it in its own group, so several groups keep the arithmetic busy while one waits. The
    // first pass over the groups writes the sums, later ones add to them.
    const auto run_groups = [&](std::size_t first, auto count, auto adding) {
      constexpr std::size_t kGroups = decltype(count)::value;
      FloatLanes u[kGroups];
      FloatLanes d[kGroups];
      for (std::size_t g = 0; g < kGroups; ++g) {
        const std::size_t o = (first + g) * kLanes;
        u[g].copy_from(lane_value.data() + o, stdx::vector_aligned);
        d[g].copy_from(lane_change.data() + o, stdx::vector_aligned);
      }
      for (std::size_t j = 0; j < length; ++j) {
        FloatLanes heard = u[0];
        for (std::size_t g = 1; g < kGroups; ++g) heard += u[g];
        if constexpr (decltype(adding)::value) {
          heard += FloatLanes(sum[r + j], stdx::vector_aligned);
        }
        heard.copy_to(sum[r + j], stdx::vector_aligned);
        for (std::size_t g = 0; g < kGroups; ++g) {
          u[g] += d[g];
          d[g] -= FloatLanes(lane_curve.data() + (first + g) * kLanes, stdx::vector_aligned) * u[g];
        }
      }
      for (std::size_t g = 0; g < kGroups; ++g) {
        const std::size_t o = (first + g) * kLanes;
        u[g].copy_to(lane_value.data() + o, stdx::vector_aligned);
        d[g].copy_to(lane_change.data() + o, stdx::vector_aligned);
      }
    };
    const auto run_pass = [&](std::size_t first, std::size_t count, auto adding) {
      switch (count) {
        case 0:  // no partial runs below the limit
          for (std::size_t j = 0; j < length; ++j) {
            FloatLanes(0.0f).copy_to(sum[r + j], stdx::vector_aligned);
          }
          return;
        case 1:
          return run_groups(first, std::integral_constant<std::size_t, 1>{}, adding);
        case 2:
          return run_groups(first, std::integral_constant<std::size_t, 2>{}, adding);
        case 3:
          return run_groups(first, std::integral_constant<std::size_t, 3>{}, adding);
        case 4:
          return run_groups(first, std::integral_constant<std::size_t, 4>{}, adding);
        case 5:
          return run_groups(first, std::integral_constant<std::size_t, 5>{}, adding);
        default:
          return run_groups(first, std::integral_constant<std::size_t, 6>{}, adding);
      }
    };
    constexpr std::size_t kPass = 6;
    run_pass(0, std::min(groups, kPass), std::false_type{});
    for (std::size_t g = kPass; g < groups; g += kPass) {
      run_pass(g, std::min(groups - g, kPass), std::true_type{});
    }
    lane_steps_owed += static_cast<std::uint32_t>(length);
    phasor_steps_left -= static_cast<std::uint32_t>(length);
    r += length;
  }
  // The lanes of a sub-sample's sum are added in one fixed order on every build, lane l to lane
  // kLanes - 1 - l and so on down (for four lanes (0 + 3) + (1 + 2)), a sub-sample per vector
  // lane. A short chunk pads its sums with 0, so the loops have a fixed length and vectorise
  // whole.
  for (std::size_t r = n; r < kChunk; ++r) {
    FloatLanes(0.0f).copy_to(sum[r], stdx::vector_aligned);
  }
  alignas(64) float lane_sum[kLanes][kChunk];
  for (std::size_t r = 0; r < kChunk; ++r) {
    for (std::size_t l = 0; l < kLanes; ++l) lane_sum[l][r] = sum[r][l];
  }
  for (std::size_t width = kLanes; width > 2; width /= 2) {
    for (std::size_t l = 0; l < width / 2; ++l) {
      for (std::size_t r = 0; r < kChunk; ++r) lane_sum[l][r] += lane_sum[width - 1 - l][r];
    }
  }
  static_assert(kLanes >= 2);
  // A whole chunk with a fixed trip count: a few vector sums, no remainder loop.
  if (n == kChunk) {
    for (std::size_t r = 0; r < kChunk; ++r) out[r] = lane_sum[0][r] + lane_sum[1][r];
  } else {
    for (std::size_t r = 0; r < n; ++r) out[r] = lane_sum[0][r] + lane_sum[1][r];
  }
}

void Voice::SettlePartialPhases() {
  if (lane_steps_owed != 0) {
    namespace stdx = std::experimental;
    constexpr std::size_t kDoubles = DoubleLanes::size();
    const double steps = static_cast<double>(lane_steps_owed);
    std::size_t m = 0;
    // WrapPhase side by side, without the rounding call: for a phase in 0..2^51 the nearest
    // integer, less 1 where it lies above the phase, is the floor, and the fraction is exact and
    // in 0..1. Anything else (never while the partials run) takes WrapPhase itself.
    for (; m + kDoubles <= additive_count; m += kDoubles) {
      const DoubleLanes phase =
          DoubleLanes(partial_phase.data() + m, stdx::element_aligned) +
          steps * DoubleLanes(partial_increment.data() + m, stdx::element_aligned);
      if (!stdx::all_of(phase >= 0.0) || !stdx::all_of(phase < 4503599627370496.0)) break;
      DoubleLanes floor = RoundToInteger(phase);
      stdx::where(floor > phase, floor) -= 1.0;
      (phase - floor).copy_to(partial_phase.data() + m, stdx::element_aligned);
    }
    for (; m < additive_count; ++m) {
      partial_phase[m] = WrapPhase(partial_phase[m] + steps * partial_increment[m]);
    }
    lane_steps_owed = 0;
  }
}

void Voice::WavetableRun(const Patch& p, const ChunkControls& c, float* out) {
  const std::size_t n = c.length;
  if (n == 0) return;
  float frequency[kChunk];
  const float vibrato = vibrato_ratio[4];
  wavetable_pitch.target = p.wavetable.pitch;
  if (wavetable_pitch.current == wavetable_pitch.target &&
      wavetable_pitch.current == last_wavetable_pitch) {
    // The pitch offset has arrived: its steps change nothing, and the ratio is the one in hand.
    const float ratio = wavetable_ratio;
    // A whole chunk with a fixed trip count: a few vector products, no remainder loop.
    if (n == kChunk) {
      for (std::size_t r = 0; r < kChunk; ++r) frequency[r] = c.hz[r] * vibrato * ratio;
    } else {
      for (std::size_t r = 0; r < n; ++r) frequency[r] = c.hz[r] * vibrato * ratio;
    }
  } else {
    // The offset glides per sub-sample, so each sub-sample gets its own frequency.
    for (std::size_t r = 0; r < n; ++r) {
      wavetable_pitch.Step();
      if (wavetable_pitch.current != last_wavetable_pitch) {
        last_wavetable_pitch = wavetable_pitch.current;
        wavetable_ratio = std::exp2(last_wavetable_pitch / 12.0f);
      }
      frequency[r] = c.hz[r] * vibrato * wavetable_ratio;
    }
  }
  hz = c.hz[n - 1];
  wavetable.Run(p.wavetable.table, p.wavetable.position, frequency, n, out);
  // The oscillator advances whether or not the source is heard.
  if (!p.mix.engine[4].enabled) std::fill_n(out, n, 0.0f);
}

const HybridWeights& Voice::HybridWeighting(const HybridParams& h) {
  // The weights hold still between modulation updates; equal values weigh the same (a NaN never
  // compares equal, so it is weighed every time).
  if (!weighting_valid || !(h == weighted_hybrid)) {
    hybrid_weights = WeighSources(h);
    weighted_hybrid = h;
    weighting_valid = true;
  }
  return hybrid_weights;
}

StereoFrame Voice::ApplyEngineInsert(const Patch& p, std::uint64_t source, StereoFrame frame) {
  if (source >= kSourceCount) return frame;
  std::uint8_t amp_active = 0;
  float* const send[kSends] = {&send_sum[0], &send_sum[1], &send_sum[2], &send_sum[3]};
  InsertRun(p, source, 1, &frame.left, &frame.right, send,
            insert_amp_active != nullptr ? insert_amp_active : &amp_active);
  return frame;
}

void Voice::InsertRun(const Patch& p, std::size_t source, std::size_t length, float* left,
                      float* right, float* const (&send)[kSends], std::uint8_t* amp_active) {
  const EngineMix& m = p.mix.engine[source];
  if (!m.enabled) {
    std::fill_n(left, length, 0.0f);
    std::fill_n(right, length, 0.0f);
    return;
  }
  sources_used = static_cast<std::uint8_t>(sources_used | (1u << source));
  SplitMonoInsert(source);
  InsertFilterRun(m, source, length, left, right);
  InsertToneRun(m, source, length, left, right);
  InsertOutputRun(m, source, length, left, right, send, amp_active);
}

void Voice::InsertMonoRun(const Patch& p, std::size_t source, const ChunkControls& c, float* mono,
                          float* left, float* right, float* const (&send)[kSends],
                          std::uint8_t* amp_active) {
  float* const monos[1] = {mono};
  float* const lefts[1] = {left};
  float* const rights[1] = {right};
  InsertSources(p, c, 1, &source, monos, lefts, rights, send, amp_active, false);
}

bool Voice::InsertSources(const Patch& p, const ChunkControls& c, std::size_t count,
                          const std::size_t* sources, float* const* mono, float* const* left,
                          float* const* right, float* const (&send)[kSends],
                          std::uint8_t* amp_active, bool main_pending, const SourceMix* mix) {
  constexpr std::size_t kMost = kSourceCount;
  constexpr std::size_t kLanes = SelectableFilter::kSideBySide;
  constexpr std::size_t kVector = FloatLanes::size();
  const std::size_t n = c.length;
  SelectableFilter* lanes[kLanes] = {};
  float* lane_channels[kLanes] = {};
  int feed[kLanes];
  std::fill_n(feed, kLanes, -1);
  bool deferred[kMost] = {};
  std::size_t lane_count = 0;  // one past the highest slot taken
  // The slots taken, a bit each: the first free one is the count of the low bits set.
  static_assert(kLanes < 32);
  std::uint32_t taken = 0;
  const auto free_slot = [&] { return static_cast<std::size_t>(std::countr_one(taken)); };
  const auto defer = [&](std::size_t slot, SelectableFilter& filter, float* samples) {
    lanes[slot] = &filter;
    lane_channels[slot] = samples;
    taken |= 1u << slot;
    lane_count = std::max(lane_count, slot + 1);
  };
  // Whether a deferred source has a tone to run after the lanes (a tone of exactly 0, the usual
  // setting, leaves the samples and the state alone).
  bool tone_after = false;
  // Whether every sub-sample's pan gains equal the first one's, told once for the mono sources.
  int pan_held = -1;
  const auto held_pan = [&] {
    if (pan_held < 0) {
      const float first_left = c.pan_left[0];
      const float first_right = c.pan_right[0];
      const auto held_over = [&](std::size_t length) {
        FloatLanes::mask_type held(true);
        std::size_t r = 0;
        for (; r + kVector <= length; r += kVector) {
          const FloatLanes pan_left(c.pan_left + r, std::experimental::element_aligned);
          const FloatLanes pan_right(c.pan_right + r, std::experimental::element_aligned);
          held = held && pan_left == first_left && pan_right == first_right;
        }
        bool all = std::experimental::all_of(held);
        for (; r < length; ++r) {
          all = all && c.pan_left[r] == first_left && c.pan_right[r] == first_right;
        }
        return all;
      };
      // A whole chunk (the usual length) is told with a fixed count.
      pan_held = (n == kChunk ? held_over(kChunk) : held_over(n)) ? 1 : 0;
    }
    return pan_held == 1;
  };
  for (std::size_t i = 0; i < count && i < kMost; ++i) {
    const std::size_t s = sources[i];
    const EngineMix& m = p.mix.engine[s];
    // The stereo source's main filter, unless it can run in the lanes ahead of the insert.
    const bool main_here = main_pending && mono[i] == nullptr;
    const auto run_main = [&] {
      SelectableFilter::ProcessPairRun(main_filter[0], main_filter[1], left[i], right[i], n);
    };
    if (!m.enabled) {
      if (main_here) run_main();
      continue;
    }
    sources_used = static_cast<std::uint8_t>(sources_used | (1u << s));
    if (mono[i] != nullptr) {
      const std::size_t slot = free_slot();
      deferred[i] =
          slot < kLanes && InsertMonoFront(m, s, c, held_pan(), mono[i], left[i], right[i]);
      if (deferred[i]) {
        defer(slot, source_filter_left[s], mono[i]);
        tone_after = tone_after || m.tone != 0.0f;
      }
      continue;
    }
    // Nothing to split once the source runs as the pair (every chunk after its first).
    if (insert_mono[s] != 0) SplitMonoInsert(s);
    CurvedAdsr& filter_env = filter_envelope[s];
    if (m.filter_enabled && filter_env.Steady()) {
      // Set once for the chunk; a settled state-variable pair joins the lanes.
      SetSourceFilter(m, s, filter_env.SteadyLevel(), true);
      const SelectableFilter& a = source_filter_left[s];
      const SelectableFilter& b = source_filter_right[s];
      deferred[i] = a.fade_remaining == 0 && b.fade_remaining == 0 && a.active < 4 && b.active < 4;
    }
    // The main pair in the first vector feeds the insert pair in the second: both filters of a
    // channel run in one pass.
    constexpr std::uint32_t kCascadeSlots = kVector + 2 <= kLanes ? 3u | (3u << kVector) : 0u;
    const bool cascade =
        main_here && deferred[i] && kVector + 2 <= kLanes && (taken & kCascadeSlots) == 0;
    if (cascade) {
      tone_after = tone_after || m.tone != 0.0f;
      defer(0, main_filter[0], left[i]);
      defer(1, main_filter[1], right[i]);
      defer(kVector, source_filter_left[s], left[i]);
      defer(kVector + 1, source_filter_right[s], right[i]);
      feed[kVector] = 0;
      feed[kVector + 1] = 1;
      continue;
    }
    if (main_here) run_main();
    const std::size_t slot = free_slot();
    deferred[i] = deferred[i] && slot + 1 < kLanes && (taken & (1u << (slot + 1))) == 0;
    if (deferred[i]) {
      tone_after = tone_after || m.tone != 0.0f;
      defer(slot, source_filter_left[s], left[i]);
      defer(slot + 1, source_filter_right[s], right[i]);
    } else {
      InsertFilterRun(m, s, n, left[i], right[i]);
      InsertToneRun(m, s, n, left[i], right[i]);
    }
  }
  // The settled state-variable filters, side by side in lanes.
  SelectableFilter::ProcessSideBySide(lanes, lane_channels, lane_count, n, feed);
  for (std::size_t i = 0; i < count && i < kMost && tone_after; ++i) {
    if (!deferred[i]) continue;
    const std::size_t s = sources[i];
    if (p.mix.engine[s].tone == 0.0f) continue;
    if (mono[i] == nullptr) {
      InsertToneRun(p.mix.engine[s], s, n, left[i], right[i]);
    } else {
      InsertToneRun(p.mix.engine[s], s, n, mono[i], nullptr);
    }
  }
  if (mix != nullptr &&
      MixHeldSources(p, n, count, sources, mono, left, right, deferred, *mix, send, amp_active)) {
    return true;
  }
  for (std::size_t i = 0; i < count && i < kMost; ++i) {
    if (!deferred[i] || mono[i] == nullptr) continue;
    const std::size_t s = sources[i];
    const float gain_left = insert_mono_left[s];
    const float gain_right = insert_mono_right[s];
    std::size_t r = 0;
    for (; r + kVector <= n; r += kVector) {
      const FloatLanes x(mono[i] + r, std::experimental::element_aligned);
      (x * gain_left).copy_to(left[i] + r, std::experimental::element_aligned);
      (x * gain_right).copy_to(right[i] + r, std::experimental::element_aligned);
    }
    for (; r < n; ++r) {
      left[i][r] = mono[i][r] * gain_left;
      right[i][r] = mono[i][r] * gain_right;
    }
  }
  for (std::size_t i = 0; i < count && i < kMost; ++i) {
    const std::size_t s = sources[i];
    const EngineMix& m = p.mix.engine[s];
    if (!m.enabled) {
      std::fill_n(left[i], n, 0.0f);
      std::fill_n(right[i], n, 0.0f);
      continue;
    }
    InsertOutputRun(m, s, n, left[i], right[i], send, amp_active);
  }
  return false;
}

bool Voice::MixHeldSources(const Patch& p, std::size_t n, std::size_t count,
                           const std::size_t* sources, float* const* mono, float* const* left,
                           float* const* right, const bool* deferred, const SourceMix& mix,
                           float* const (&send)[kSends], std::uint8_t* amp_active) {
  namespace stdx = std::experimental;
  constexpr std::size_t kMost = kSourceCount;
  constexpr std::size_t kVector = FloatLanes::size();
  if (count > kMost) return false;
  // A source's output, as InsertOutputRun gives it with a steady envelope and nothing held:
  // (input * pan) * gain, where a mono source still in its one channel takes its pan gains here
  // and a stereo pair (or a source already panned) takes 1, which changes nothing.
  struct Factors {
    float pan_left, pan_right, gain, delay, reverb, weight;
  };
  Factors k[kMost];
  const float* in_left[kMost] = {};
  const float* in_right[kMost] = {};
  const bool with_delay = count > 0 && p.mix.engine[sources[0]].delay_send_enabled;
  const bool with_reverb = count > 0 && p.mix.engine[sources[0]].reverb_send_enabled;
  bool mirrored = with_delay && with_reverb;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t s = sources[i];
    const EngineMix& m = p.mix.engine[s];
    if (!m.enabled || !amp_envelope[s].Steady() || held_level[1 + s] >= 0.0f ||
        m.drive > 0.00001f || m.delay_send_enabled != with_delay ||
        m.reverb_send_enabled != with_reverb) {
      return false;
    }
  }
  // ClampFinite(x, 0, top, 0) in one test: a NaN fails `x >= 0` and takes the 0 as well.
  const auto clamped_amount = [](float x, float top) {
    return x >= 0.0f ? (top < x ? top : x) : 0.0f;
  };
  std::uint8_t active = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t s = sources[i];
    const EngineMix& m = p.mix.engine[s];
    const CurvedAdsr& amp = amp_envelope[s];
    if (amp.Active()) active = static_cast<std::uint8_t>(active | (1u << s));
    const bool one_channel = deferred[i] && mono[i] != nullptr;
    const float* const x_left = one_channel ? mono[i] : left[i];
    const float* const x_right = one_channel ? mono[i] : right[i];
    in_left[i] = x_left;
    in_right[i] = x_right;
    const float delay = with_delay ? clamped_amount(m.delay_send, 1.0f) : 0.0f;
    const float reverb = with_reverb ? clamped_amount(m.reverb_send, 1.0f) : 0.0f;
    mirrored = mirrored && delay == reverb;
    const float pan_left = one_channel ? insert_mono_left[s] : 1.0f;
    const float pan_right = one_channel ? insert_mono_right[s] : 1.0f;
    const float gain = amp.SteadyLevel() * clamped_amount(m.level, 2.0f);
    k[i] = {pan_left, pan_right, gain, delay, reverb, mix.weights[i]};
    // The peak: rounding is monotonic, so the largest |(x * pan) * gain| over the chunk is
    // (largest |x| * |pan|) * |gain|, exactly; a NaN is skipped either way.
    FloatLanes largest(0.0f);
    const auto take = [&](const float* x, std::size_t length) {
      std::size_t r = 0;
      for (; r + kVector <= length; r += kVector) {
        const FloatLanes magnitude = stdx::abs(FloatLanes(x + r, stdx::element_aligned));
        stdx::where(largest < magnitude, largest) = magnitude;
      }
      for (; r < length; ++r) {
        if (largest[0] < std::fabs(x[r])) largest[0] = std::fabs(x[r]);
      }
    };
    const auto take_both = [&](std::size_t length) {
      take(x_left, length);
      if (x_right != x_left) take(x_right, length);
    };
    // A whole chunk (the usual length) runs with a fixed count.
    n == kChunk ? take_both(kChunk) : take_both(n);
    float a = largest[0];
    for (std::size_t l = 1; l < kVector; ++l) {
      if (a < largest[l]) a = largest[l];
    }
    const float peak_left = a * std::fabs(pan_left) * std::fabs(gain);
    const float peak_right = a * std::fabs(pan_right) * std::fabs(gain);
    float& peak = source_level[s];
    if (peak < peak_left) peak = peak_left;
    if (peak < peak_right) peak = peak_right;
  }
  if (active != 0) {
    const auto mark = [&](std::size_t length) {
      for (std::size_t r = 0; r < length; ++r) {
        amp_active[r] = static_cast<std::uint8_t>(amp_active[r] | active);
      }
    };
    n == kChunk ? mark(kChunk) : mark(n);
  }
  // One pass: each sub-sample adds the sources in their order to the sends and to the mix, with
  // the operations of the output stage and of the mix, then takes the norm out.
  const FloatLanes norm(mix.norm);
  // Local copies: the stores below may not reload them.
  float* const send_out[kSends] = {send[0], send[1], send[2], send[3]};
  float* const mix_out[2] = {mix.left, mix.right};
  const auto run = [&](auto delay_on, auto reverb_on, auto mirror, auto sources_count) {
    constexpr bool kDelay = decltype(delay_on)::value;
    constexpr bool kReverb = decltype(reverb_on)::value;
    constexpr bool kMirror = decltype(mirror)::value;
    std::size_t r = 0;
    for (; r + kVector <= n; r += kVector) {
      FloatLanes mix_left(0.0f);
      FloatLanes mix_right(0.0f);
      FloatLanes send_left(0.0f);
      FloatLanes send_right(0.0f);
      FloatLanes reverb_left(0.0f);
      FloatLanes reverb_right(0.0f);
      for (std::size_t i = 0; i < static_cast<std::size_t>(sources_count); ++i) {
        const Factors& f = k[i];
        const FloatLanes out_left = FloatLanes(in_left[i] + r, stdx::element_aligned) *
                                    FloatLanes(f.pan_left) * FloatLanes(f.gain);
        const FloatLanes out_right = FloatLanes(in_right[i] + r, stdx::element_aligned) *
                                     FloatLanes(f.pan_right) * FloatLanes(f.gain);
        if constexpr (kDelay) {
          send_left = send_left + out_left * FloatLanes(f.delay);
          send_right = send_right + out_right * FloatLanes(f.delay);
        }
        if constexpr (kReverb && !kMirror) {
          reverb_left = reverb_left + out_left * FloatLanes(f.reverb);
          reverb_right = reverb_right + out_right * FloatLanes(f.reverb);
        }
        mix_left = mix_left + out_left * FloatLanes(f.weight);
        mix_right = mix_right + out_right * FloatLanes(f.weight);
      }
      if constexpr (kMirror) {
        reverb_left = send_left;
        reverb_right = send_right;
      }
      if constexpr (kDelay) {
        send_left.copy_to(send_out[0] + r, stdx::element_aligned);
        send_right.copy_to(send_out[1] + r, stdx::element_aligned);
      }
      if constexpr (kReverb) {
        reverb_left.copy_to(send_out[2] + r, stdx::element_aligned);
        reverb_right.copy_to(send_out[3] + r, stdx::element_aligned);
      }
      (mix_left / norm).copy_to(mix_out[0] + r, stdx::element_aligned);
      (mix_right / norm).copy_to(mix_out[1] + r, stdx::element_aligned);
    }
    for (; r < n; ++r) {
      float mix_left = 0.0f;
      float mix_right = 0.0f;
      float sends[kSends] = {};
      for (std::size_t i = 0; i < static_cast<std::size_t>(sources_count); ++i) {
        const Factors& f = k[i];
        const float out_left = in_left[i][r] * f.pan_left * f.gain;
        const float out_right = in_right[i][r] * f.pan_right * f.gain;
        if constexpr (kDelay) {
          sends[0] = sends[0] + out_left * f.delay;
          sends[1] = sends[1] + out_right * f.delay;
        }
        if constexpr (kReverb) {
          sends[2] = sends[2] + out_left * f.reverb;
          sends[3] = sends[3] + out_right * f.reverb;
        }
        mix_left = mix_left + out_left * f.weight;
        mix_right = mix_right + out_right * f.weight;
      }
      if constexpr (kDelay) {
        send_out[0][r] = sends[0];
        send_out[1][r] = sends[1];
      }
      if constexpr (kReverb) {
        send_out[2][r] = sends[2];
        send_out[3][r] = sends[3];
      }
      mix_out[0][r] = mix_left / mix.norm;
      mix_out[1][r] = mix_right / mix.norm;
    }
  };
  using Yes = std::true_type;
  using No = std::false_type;
  // The usual counts (three or four sources, equal sends) run with the count fixed.
  if (mirrored && count == 4) {
    run(Yes{}, Yes{}, Yes{}, std::integral_constant<std::size_t, 4>{});
  } else if (mirrored && count == 3) {
    run(Yes{}, Yes{}, Yes{}, std::integral_constant<std::size_t, 3>{});
  } else if (mirrored) {
    run(Yes{}, Yes{}, Yes{}, count);
  } else if (with_delay) {
    with_reverb ? run(Yes{}, Yes{}, No{}, count) : run(Yes{}, No{}, No{}, count);
  } else {
    with_reverb ? run(No{}, Yes{}, No{}, count) : run(No{}, No{}, No{}, count);
  }
  return true;
}

namespace {

// LinearInsert's test on the source's left filter, in line where the chunk asks it.
inline bool LinearFilter(const EngineMix& m, const SelectableFilter& f) {
  if (!m.filter_enabled) return true;
  return FilterTypeFor(m.filter_model, m.filter_mode) != FilterType::Ladder && f.active != 4 &&
         f.weights[4] == 0.0f && f.steps[4] == 0.0f;
}

}  // namespace

bool Voice::InsertMonoFront(const EngineMix& m, std::size_t source, const ChunkControls& c,
                            bool held_pan, float* mono, float* left, float* right) {
  const std::size_t n = c.length;
  // Sub-samples that run as one channel: while the pan gains hold the values the channel was
  // started with and the filter stays linear.
  std::size_t k = 0;
  if (insert_mono[source] != 0 && LinearFilter(m, source_filter_left[source])) {
    if (insert_mono[source] == 1 && n > 0) {
      insert_mono_left[source] = c.pan_left[0];
      insert_mono_right[source] = c.pan_right[0];
      insert_mono[source] = 2;
    }
    const float gain_left = insert_mono_left[source];
    const float gain_right = insert_mono_right[source];
    // Pan gains held over the chunk at the channel's values (the usual case) are told at once;
    // otherwise a vector of sub-samples at a time.
    constexpr std::size_t kVector = FloatLanes::size();
    if (held_pan && n > 0 && c.pan_left[0] == gain_left && c.pan_right[0] == gain_right) {
      k = n;
    } else {
      while (k + kVector <= n) {
        const FloatLanes pan_left(c.pan_left + k, std::experimental::element_aligned);
        const FloatLanes pan_right(c.pan_right + k, std::experimental::element_aligned);
        if (!std::experimental::all_of(pan_left == gain_left && pan_right == gain_right)) break;
        k += kVector;
      }
      while (k < n && c.pan_left[k] == gain_left && c.pan_right[k] == gain_right) ++k;
    }
    if (k > 0) {
      // The one channel runs in place in `mono`: the sub-samples from k on are still read from
      // it as they came.
      float* const channel = mono;
      CurvedAdsr& filter_env = filter_envelope[source];
      if (k == n && m.filter_enabled && filter_env.Steady()) {
        // Set once for the chunk; a settled state-variable filter is left to the caller's lanes.
        SetSourceFilter(m, source, filter_env.SteadyLevel(), false);
        const SelectableFilter& f = source_filter_left[source];
        if (f.fade_remaining == 0 && f.active < 4) return true;
      }
      InsertFilterRun(m, source, k, channel, nullptr);
      InsertToneRun(m, source, k, channel, nullptr);
      for (std::size_t r = 0; r < k; ++r) {
        left[r] = channel[r] * gain_left;
        right[r] = channel[r] * gain_right;
      }
    }
  }
  if (k < n) {
    SplitMonoInsert(source);
    for (std::size_t r = k; r < n; ++r) {
      left[r] = mono[r] * c.pan_left[r];
      right[r] = mono[r] * c.pan_right[r];
    }
    InsertFilterRun(m, source, n - k, left + k, right + k);
    InsertToneRun(m, source, n - k, left + k, right + k);
  }
  return false;
}

bool Voice::LinearInsert(const EngineMix& m, std::size_t source) const {
  return LinearFilter(m, source_filter_left[source]);
}

void Voice::SplitMonoInsert(std::size_t source) {
  if (insert_mono[source] == 2) {
    // Filters and tone are linear: the two channels' states are the one channel's times the
    // pan gains, and the right filter holds the left one's settings.
    const float gain_left = insert_mono_left[source];
    const float gain_right = insert_mono_right[source];
    SelectableFilter& first = source_filter_left[source];
    SelectableFilter& second = source_filter_right[source];
    second = first;
    second.svf.ic1eq = FlushState(first.svf.ic1eq * gain_right);
    second.svf.ic2eq = FlushState(first.svf.ic2eq * gain_right);
    first.svf.ic1eq = FlushState(first.svf.ic1eq * gain_left);
    first.svf.ic2eq = FlushState(first.svf.ic2eq * gain_left);
    for (float NonlinearLadder::*state :
         {&NonlinearLadder::s1, &NonlinearLadder::s2, &NonlinearLadder::s3, &NonlinearLadder::s4}) {
      second.ladder.*state = FlushState(first.ladder.*state * gain_right);
      first.ladder.*state = FlushState(first.ladder.*state * gain_left);
    }
    tone_low_right[source] = FlushTiny(tone_low_left[source] * gain_right);
    tone_low_left[source] = FlushTiny(tone_low_left[source] * gain_left);
  }
  insert_mono[source] = 0;
}

// A source filter's cutoff: the envelope's octaves from the sustain level, clamped to the range.
float Voice::SourceCutoff(const EngineMix& m, std::size_t source, float fe) {
  return ClampedSourceCutoff(m, source_cutoff_octaves[source](SourceOctaves(m, fe)),
                             source_cutoff_limit);
}

void Voice::ChangeSourceFilter(const EngineMix& m, std::size_t source, float fe, bool pair) {
  const float c = SourceCutoff(m, source, fe);
  // The pair is prepared, reset and set only together and with the same values, so the right
  // filter holds exactly the left one's settings: when the left one is unchanged, so is it. A
  // single channel sets the left filter alone.
  SelectableFilter& left_filter = source_filter_left[source];
  if (left_filter.Set(c, m.filter_resonance, 0.0f, m.filter_model, m.filter_mode, nullptr) &&
      pair) {
    source_filter_right[source].Set(c, m.filter_resonance, 0.0f, m.filter_model, m.filter_mode,
                                    &left_filter);
  }
}

void Voice::InsertFilterRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                            float* right) {
  CurvedAdsr& filter_env = filter_envelope[source];
  if (!m.filter_enabled) {
    // The filter envelope runs whether or not the filter does.
    if (!filter_env.Steady()) {
      float skipped[kChunk];
      for (std::size_t begin = 0; begin < length; begin += kChunk) {
        filter_env.NextRun(skipped, nullptr, std::min(kChunk, length - begin));
      }
    }
    return;
  }
  SelectableFilter& left_filter = source_filter_left[source];
  SelectableFilter& right_filter = source_filter_right[source];
  const bool pair = right != nullptr;
  const auto set = [&](float fe) { SetSourceFilter(m, source, fe, pair); };
  if (filter_env.Steady()) {
    // A steady envelope sets the same values every sub-sample: once is enough.
    set(filter_env.SteadyLevel());
    if (right != nullptr) {
      SelectableFilter::ProcessPairRun(left_filter, right_filter, left, right, length);
    } else {
      left_filter.ProcessRun(left, length);
    }
  } else {
    // The envelope moves: every sub-sample sets the filter to its own cutoff, SourceCutoff's
    // steps taken a chunk at a time (only the exponential is one call per sub-sample).
    const float base = m.filter_cutoff;
    const float sustain = m.filter_env.sustain;
    const float amount = m.filter_amount * 6.0f;
    const float limit = source_cutoff_limit;
    Exp2Cache& octaves = source_cutoff_octaves[source];
    for (std::size_t begin = 0; begin < length; begin += kChunk) {
      const std::size_t n = std::min(kChunk, length - begin);
      float cutoff[kChunk];
      filter_env.NextRun(cutoff, nullptr, n);
      for (std::size_t r = 0; r < n; ++r) cutoff[r] = (cutoff[r] - sustain) * amount;
      for (std::size_t r = 0; r < n; ++r) cutoff[r] = octaves(cutoff[r]);
      for (std::size_t r = 0; r < n; ++r) {
        float c = base * cutoff[r];
        if (!(c >= 18.0f)) c = 18.0f;
        if (c > limit) c = limit;
        cutoff[r] = c;
      }
      SelectableFilter::SetAndProcessRun(left_filter, right != nullptr ? &right_filter : nullptr,
                                         cutoff, m.filter_resonance, 0.0f, m.filter_model,
                                         m.filter_mode, left + begin,
                                         right != nullptr ? right + begin : nullptr, n);
    }
  }
}

void Voice::InsertToneRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                          float* right) {
  const float t = ClampFinite(m.tone, -1.0f, 1.0f, 0.0f);
  if (!(std::fabs(t) > 0.00001f)) return;
  const float lift = t < 0.0f ? 1.0f + t : 1.0f + 1.35f * t;
  const float coefficient = tone_coefficient;
  float low_left = tone_low_left[source];
  if (right == nullptr) {
    for (std::size_t r = 0; r < length; ++r) {
      low_left = FlushTiny(low_left + coefficient * (left[r] - low_left));
      left[r] = low_left + (left[r] - low_left) * lift;
    }
    tone_low_left[source] = low_left;
    return;
  }
  float low_right = tone_low_right[source];
  for (std::size_t r = 0; r < length; ++r) {
    low_left = FlushTiny(low_left + coefficient * (left[r] - low_left));
    low_right = FlushTiny(low_right + coefficient * (right[r] - low_right));
    left[r] = low_left + (left[r] - low_left) * lift;
    right[r] = low_right + (right[r] - low_right) * lift;
  }
  tone_low_left[source] = low_left;
  tone_low_right[source] = low_right;
}

void Voice::InsertOutputRun(const EngineMix& m, std::size_t source, std::size_t length, float* left,
                            float* right, float* const (&send)[kSends], std::uint8_t* amp_active) {
  namespace stdx = std::experimental;
  // The drive's own test, ahead of the call: most sources run without one.
  if (m.drive > 0.00001f) source_drive[source].ProcessRun(left, right, length, m.drive);

  CurvedAdsr& amp = amp_envelope[source];
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << source);
  const float level = ClampFinite(m.level, 0.0f, 2.0f, 0.0f);
  const bool delay = m.delay_send_enabled;
  const bool reverb = m.reverb_send_enabled;
  const float delay_amount = delay ? ClampFinite(m.delay_send, 0.0f, 1.0f, 0.0f) : 0.0f;
  const float reverb_amount = reverb ? ClampFinite(m.reverb_send, 0.0f, 1.0f, 0.0f) : 0.0f;
  const float held = held_level[1 + source];
  const bool holding = held >= 0.0f;
  const float held_gain = level * held;
  float peak = source_level[source];
  // Released with this source's release stage off, the output keeps the held level while the
  // sends follow the envelope. The peak never takes a NaN, like std::max with the peak first.
  const auto write = [&](std::size_t r, float out_left, float out_right) {
    if (peak < std::fabs(out_left)) peak = std::fabs(out_left);
    if (peak < std::fabs(out_right)) peak = std::fabs(out_right);
    if (delay) {
      send[0][r] += out_left * delay_amount;
      send[1][r] += out_right * delay_amount;
    }
    if (reverb) {
      send[2][r] += out_left * reverb_amount;
      send[3][r] += out_right * reverb_amount;
    }
    if (holding) {
      left[r] = left[r] * held_gain;
      right[r] = right[r] * held_gain;
    } else {
      left[r] = out_left;
      right[r] = out_right;
    }
  };
  if (!amp.Steady()) {
    for (std::size_t begin = 0; begin < length; begin += kChunk) {
      const std::size_t n = std::min(kChunk, length - begin);
      float gains[kChunk];
      bool active[kChunk];
      amp.NextRun(gains, active, n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = begin + i;
        if (active[i]) amp_active[r] = static_cast<std::uint8_t>(amp_active[r] | bit);
        write(r, left[r] * (gains[i] * level), right[r] * (gains[i] * level));
      }
    }
    source_level[source] = peak;
    return;
  }
  if (amp.Active()) {
    const auto mark = [&](std::size_t count) {
      for (std::size_t r = 0; r < count; ++r) {
        amp_active[r] = static_cast<std::uint8_t>(amp_active[r] | bit);
      }
    };
    // A whole chunk (the usual length) marks with a fixed count: a few vector operations.
    length == kChunk ? mark(kChunk) : mark(length);
  }
  // A steady envelope gives every sub-sample the same gain: the sub-samples are independent and
  // run side by side in lanes, with exactly the scalar operations. The switches are settled once,
  // outside the loop.
  const float gain = amp.SteadyLevel() * level;
  constexpr std::size_t kLanes = FloatLanes::size();
  FloatLanes peak_lanes(peak);
  // Local copies: the stores below may not reload them.
  float* const send_out[kSends] = {send[0], send[1], send[2], send[3]};
  const auto run = [&](auto with_delay, auto with_reverb, auto with_hold) {
    std::size_t r = 0;
    for (; r + kLanes <= length; r += kLanes) {
      const FloatLanes in_left(left + r, stdx::element_aligned);
      const FloatLanes in_right(right + r, stdx::element_aligned);
      const FloatLanes out_left = in_left * gain;
      const FloatLanes out_right = in_right * gain;
      const FloatLanes magnitude_left = stdx::abs(out_left);
      const FloatLanes magnitude_right = stdx::abs(out_right);
      stdx::where(peak_lanes < magnitude_left, peak_lanes) = magnitude_left;
      stdx::where(peak_lanes < magnitude_right, peak_lanes) = magnitude_right;
      const auto add = [r](float* to, const FloatLanes& x) {
        FloatLanes sum(to + r, stdx::element_aligned);
        sum += x;
        sum.copy_to(to + r, stdx::element_aligned);
      };
      if constexpr (decltype(with_delay)::value) {
        add(send_out[0], out_left * delay_amount);
        add(send_out[1], out_right * delay_amount);
      }
      if constexpr (decltype(with_reverb)::value) {
        add(send_out[2], out_left * reverb_amount);
        add(send_out[3], out_right * reverb_amount);
      }
      if constexpr (decltype(with_hold)::value) {
        (in_left * held_gain).copy_to(left + r, stdx::element_aligned);
        (in_right * held_gain).copy_to(right + r, stdx::element_aligned);
      } else {
        out_left.copy_to(left + r, stdx::element_aligned);
        out_right.copy_to(right + r, stdx::element_aligned);
      }
    }
    return r;
  };
  using Yes = std::true_type;
  using No = std::false_type;
  const auto run_holding = [&](auto with_delay, auto with_reverb) {
    return holding ? run(with_delay, with_reverb, Yes{}) : run(with_delay, with_reverb, No{});
  };
  const auto run_reverb = [&](auto with_delay) {
    return reverb ? run_holding(with_delay, Yes{}) : run_holding(with_delay, No{});
  };
  std::size_t r = delay ? run_reverb(Yes{}) : run_reverb(No{});
  // In a local of its own: the peak itself is the lambdas' and lives in memory.
  float lane_peak = peak;
  for (std::size_t l = 0; l < kLanes; ++l) {
    if (lane_peak < peak_lanes[l]) lane_peak = peak_lanes[l];
  }
  if (r == length) {
    source_level[source] = lane_peak;
    return;
  }
  peak = lane_peak;
  for (; r < length; ++r) write(r, left[r] * gain, right[r] * gain);
  source_level[source] = peak;
}

namespace {

// Slot of an audio source in the per-source signal and follower arrays; kSourceCount for none.
std::size_t AudioSourceSlot(EngineSignalSource source) {
  switch (source) {
    case EngineSignalSource::SubtractiveAudio:
      return 0;
    case EngineSignalSource::FmAudio:
      return 1;
    case EngineSignalSource::AdditiveAudio:
      return 2;
    case EngineSignalSource::WavetableAudio:
      return 4;
    default:
      return kSourceCount;
  }
}

}  // namespace

StereoFrame Voice::ProcessRouted(const Patch& p, float envelope_level, Architecture architecture) {
  // Each source's audio is computed at most once per sub-sample, however many routes read it.
  std::array<StereoFrame, kSourceCount> audio{};
  std::uint8_t computed = 0;
  const auto source_audio = [&](std::size_t slot) -> StereoFrame {
    if ((computed >> slot & 1u) != 0) return audio[slot];
    computed = static_cast<std::uint8_t>(computed | (1u << slot));
    switch (slot) {
      case 0:
        audio[0] = ApplyEngineInsert(p, 0, SubtractiveSource(p));
        break;
      case 1:
        audio[1] = ApplyEngineInsert(p, 1, PanMono(Fm(p, envelope_level)));
        break;
      case 2:
        audio[2] = ApplyEngineInsert(p, 2, PanMono(Additive(p, envelope_level)));
        break;
      case 4:
        audio[4] = ApplyEngineInsert(p, 4, PanMono(Wavetable(p)));
        break;
      default:
        break;
    }
    return audio[slot];
  };
  const auto follow = [&](std::size_t slot, StereoFrame x) {
    source_signal[slot] = (x.left + x.right) * 0.5f;
    const float level = std::min((std::fabs(x.left) + std::fabs(x.right)) * 0.5f, 2.0f);
    source_follower[slot] =
        FlushTiny(source_follower[slot] + follower_coefficient * (level - source_follower[slot]));
  };

  StereoFrame bus;
  StereoFrame master;
  std::array<bool, kSourceCount> routed{};
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = AudioSourceSlot(route.source);
    StereoFrame x;
    if (slot < kSourceCount) {
      x = source_audio(slot);
      follow(slot, x);
    }
    if (route.target == EngineRouteTarget::MasterAudio) {
      master = master + x * route.amount;
    } else if (route.target == EngineRouteTarget::FilterBus) {
      if (slot < kSourceCount && std::fabs(route.amount) > 0.000001f) routed[slot] = true;
      bus = bus + x * route.amount;
    }
  }
  // A control route from an audio source moves its follower a second time per sub-sample.
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
    if (GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = AudioSourceSlot(route.source);
    if (slot < kSourceCount) follow(slot, source_audio(slot));
  }

  switch (architecture) {
    case Architecture::Subtractive: {
      if (!routed[0]) bus = bus + source_audio(0);
      return master + FilterStereo(p, bus, envelope_level);
    }
    case Architecture::Fm:
    case Architecture::Additive: {
      const std::size_t slot = architecture == Architecture::Fm ? 1 : 2;
      const StereoFrame direct = routed[slot] ? StereoFrame{} : source_audio(slot);
      if (std::fabs(bus.left) + std::fabs(bus.right) > 0.00000001f) {
        return master + (direct + FilterStereo(p, bus, envelope_level));
      }
      return master + direct;
    }
    case Architecture::Hybrid: {
      const HybridWeights& w = HybridWeighting(p.hybrid);
      if (w.norm <= 0.000001f) return master;
      bus = bus + source_audio(0) * w.subtractive;
      const StereoFrame filtered = FilterStereo(p, bus, envelope_level);
      const StereoFrame fm = source_audio(1);
      const StereoFrame additive = source_audio(2);
      StereoFrame direct;
      if (!routed[1]) direct = direct + fm * w.fm;
      if (!routed[2]) direct = direct + additive * w.additive;
      if (w.wavetable > kSourceRunsAbove && !routed[4]) {
        direct = direct + source_audio(4) * w.wavetable;
      }
      return master + (filtered + direct) / w.norm;
    }
    default:
      return master;
  }
}

bool Voice::RoutedRun(const Patch& p, const ChunkControls& c, ChunkBus& bus,
                      Architecture architecture) {
  if (architecture != Architecture::Subtractive && architecture != Architecture::Hybrid) {
    return false;
  }
  const std::size_t n = c.length;
  // The sources ProcessRouted reads, in the order it first reads them: the audio routes', the
  // control routes' from audio, then the architecture's. Each renders the chunk and runs its
  // insert over it, so the sends add up in the same order.
  float lefts[kSourceCount][kChunk];
  float rights[kSourceCount][kChunk];
  std::uint8_t rendered = 0;
  std::size_t order[kSourceCount];
  std::size_t rendered_count = 0;
  const auto render = [&](std::size_t slot) {
    if (slot >= kSourceCount || (rendered >> slot & 1u) != 0) return;
    rendered = static_cast<std::uint8_t>(rendered | (1u << slot));
    order[rendered_count++] = slot;
    float* const left = lefts[slot];
    float* const right = rights[slot];
    if (slot == 0) {
      SubtractiveSourceRun(p, c, left, right);
    } else {
      float mono[kChunk];
      if (slot == 1) {
        FmRun(p, c, mono);
      } else if (slot == 2) {
        AdditiveRun(p, c, mono);
      } else {
        WavetableRun(p, c, mono);
      }
      for (std::size_t r = 0; r < n; ++r) {
        left[r] = mono[r] * c.pan_left[r];
        right[r] = mono[r] * c.pan_right[r];
      }
    }
  };
  bool routed[kSourceCount] = {};
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = AudioSourceSlot(route.source);
    render(slot);
    if (route.target == EngineRouteTarget::FilterBus && slot < kSourceCount &&
        std::fabs(route.amount) > 0.000001f) {
      routed[slot] = true;
    }
  }
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
    if (GetSignalKind(route.source) == SignalKind::Audio) render(AudioSourceSlot(route.source));
  }
  const HybridWeights& w = HybridWeighting(p.hybrid);
  const bool hybrid = architecture == Architecture::Hybrid;
  const bool filtered = !hybrid || w.norm > 0.000001f;
  const bool wavetable = hybrid && w.wavetable > kSourceRunsAbove && !routed[4];
  if (filtered) {
    render(0);
    if (hybrid) {
      render(1);
      render(2);
      if (wavetable) render(4);
    }
  }

  // The sources' inserts (each a stereo insert, as ProcessRouted runs them), their settled
  // filters side by side in lanes; the output stages add the sends in the order read.
  {
    float* const no_mono[kSourceCount] = {};
    float* left_of[kSourceCount];
    float* right_of[kSourceCount];
    for (std::size_t i = 0; i < rendered_count; ++i) {
      left_of[i] = lefts[order[i]];
      right_of[i] = rights[order[i]];
    }
    float* const send[kSends] = {bus.send[0], bus.send[1], bus.send[2], bus.send[3]};
    InsertSources(p, c, rendered_count, order, no_mono, left_of, right_of, send, bus.amp_active,
                  false);
  }

  // The routes and the mix, sub-sample by sub-sample as ProcessRouted takes them: the audio
  // routes in order (each moving its source's follower), then the followers the control routes
  // move a second time. Listed once for the chunk.
  struct AudioRoute {
    std::size_t slot;
    EngineRouteTarget target;
    float amount;
  };
  AudioRoute audio_routes[kEngineRouteCount];
  std::size_t audio_count = 0;
  std::size_t followed[kEngineRouteCount];
  std::size_t followed_count = 0;
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || GetSignalKind(route.source) != SignalKind::Audio) continue;
    audio_routes[audio_count++] = {AudioSourceSlot(route.source), route.target, route.amount};
  }
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
    if (GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = AudioSourceSlot(route.source);
    if (slot < kSourceCount) followed[followed_count++] = slot;
  }
  // Each source's follower moves once per audio route from it and once more per control route
  // from it, every sub-sample, all with the same level. The followers are independent of each
  // other and of the mix, so the four audio sources' run side by side in vector lanes over the
  // chunk (lane l the source of slot kFollowedSlot[l]), each lane with the same steps in the same
  // order as one follower alone: their chains of dependent steps overlap instead of queueing.
  static constexpr std::size_t kFollowedSlot[4] = {0, 1, 2, 4};
  static_assert(FloatLanes::size() >= 4);
  std::uint32_t moves[kSourceCount] = {};
  for (std::size_t i = 0; i < audio_count; ++i) {
    if (audio_routes[i].slot < kSourceCount) ++moves[audio_routes[i].slot];
  }
  for (std::size_t i = 0; i < followed_count; ++i) ++moves[followed[i]];
  std::uint32_t most_moves = 0;
  for (const std::size_t slot : kFollowedSlot) most_moves = std::max(most_moves, moves[slot]);
  if (most_moves > 0) {
    namespace stdx = std::experimental;
    const auto lane_slot = [](std::size_t l) { return l < 4 ? kFollowedSlot[l] : kSourceCount; };
    const auto moving = [&](std::size_t l) { return lane_slot(l) < kSourceCount; };
    // Lanes of a slot no route reads (and past the four) read silence and are never kept.
    static constexpr float kQuiet[kChunk] = {};
    const auto row = [&](const float(&rows)[kSourceCount][kChunk], std::size_t l) {
      return moving(l) && moves[lane_slot(l)] > 0 ? rows[lane_slot(l)] : kQuiet;
    };
    const float* left_row[FloatLanes::size()];
    const float* right_row[FloatLanes::size()];
    for (std::size_t l = 0; l < FloatLanes::size(); ++l) {
      left_row[l] = row(lefts, l);
      right_row[l] = row(rights, l);
    }
    // A lane's step past its own moves takes a coefficient of 0: f + 0 x (level - f) is f, and
    // the flush keeps it, as f is 0 or above the flush's bound after any step (a NaN stays NaN),
    // so the lanes need no blend on their chains.
    constexpr std::uint32_t kMostMoves = 2 * kEngineRouteCount;
    most_moves = std::min(most_moves, kMostMoves);
    FloatLanes step_coefficient[kMostMoves];
    for (std::uint32_t m = 0; m < most_moves; ++m) {
      step_coefficient[m] = FloatLanes([&](auto l) {
        return moving(l) && m < moves[lane_slot(l)] ? follower_coefficient : 0.0f;
      });
    }
    FloatLanes follower([&](auto l) { return moving(l) ? source_follower[lane_slot(l)] : 0.0f; });
    FloatLanes levels[kChunk];
    // Whether no step of the chunk can reach the flush: the followers that move and every level
    // they move towards at or above 1e-18 (NaN is not). A step is then a blend of the two that
    // rounding keeps within a few parts in 10^7 of the smaller unless it stays above half the
    // follower (with a coefficient of at most 0.5), so no follower falls towards 1e-20.
    const FloatLanes kept_lanes(
        [&](auto l) { return moving(l) && moves[lane_slot(l)] > 0 ? 1.0f : 0.0f; });
    constexpr float kAboveFlush = 1e-18f;
    FloatLanes::mask_type clear = follower >= kAboveFlush || kept_lanes == 0.0f;
    for (std::size_t r = 0; r < n; ++r) {
      const FloatLanes x_left([&](auto l) { return left_row[l][r]; });
      const FloatLanes x_right([&](auto l) { return right_row[l][r]; });
      // std::min's choice, the level itself when it is NaN.
      FloatLanes level = (stdx::abs(x_left) + stdx::abs(x_right)) * 0.5f;
      stdx::where(FloatLanes(2.0f) < level, level) = FloatLanes(2.0f);
      levels[r] = level;
      clear = clear && (level >= kAboveFlush || kept_lanes == 0.0f);
    }
    const bool flush_free =
        stdx::all_of(clear) && follower_coefficient >= 0.0f && follower_coefficient <= 0.5f;
    const auto follow = [&](auto flushed) {
      for (std::size_t r = 0; r < n; ++r) {
        for (std::uint32_t m = 0; m < most_moves; ++m) {
          follower = follower + step_coefficient[m] * (levels[r] - follower);
          if constexpr (decltype(flushed)::value) {
            stdx::where(stdx::abs(follower) < 1e-20f, follower) = FloatLanes(0.0f);  // FlushTiny
          }
        }
      }
    };
    if (flush_free) {
      follow(std::false_type{});
    } else {
      follow(std::true_type{});
    }
    for (std::size_t l = 0; l < 4; ++l) {
      const std::size_t slot = kFollowedSlot[l];
      if (moves[slot] == 0) continue;
      source_follower[slot] = follower[l];
      source_signal[slot] = (lefts[slot][n - 1] + rights[slot][n - 1]) * 0.5f;
    }
  }
  // The routes and the mix, each route over the chunk in turn: every sub-sample still adds them
  // in route order to a zero, as ProcessRouted does.
  static constexpr float kSilence[kChunk] = {};
  const auto left_of = [&](std::size_t slot) {
    return slot < kSourceCount ? static_cast<const float*>(lefts[slot]) : kSilence;
  };
  const auto right_of = [&](std::size_t slot) {
    return slot < kSourceCount ? static_cast<const float*>(rights[slot]) : kSilence;
  };
  float masters[2][kChunk] = {};
  float directs[2][kChunk] = {};
  float* const into[2] = {bus.left, bus.right};
  std::fill_n(bus.left, n, 0.0f);
  std::fill_n(bus.right, n, 0.0f);
  // sum[r] = sum[r] + x[r] * g over the chunk, per channel.
  const auto add_scaled = [n](float* const(&sum)[2], const float* x_left, const float* x_right,
                              float g) {
    for (std::size_t r = 0; r < n; ++r) sum[0][r] = sum[0][r] + x_left[r] * g;
    for (std::size_t r = 0; r < n; ++r) sum[1][r] = sum[1][r] + x_right[r] * g;
  };
  float* const master_sum[2] = {masters[0], masters[1]};
  float* const direct_sum[2] = {directs[0], directs[1]};
  for (std::size_t i = 0; i < audio_count; ++i) {
    const AudioRoute& route = audio_routes[i];
    if (route.target == EngineRouteTarget::MasterAudio) {
      add_scaled(master_sum, left_of(route.slot), right_of(route.slot), route.amount);
    } else if (route.target == EngineRouteTarget::FilterBus) {
      add_scaled(into, left_of(route.slot), right_of(route.slot), route.amount);
    }
  }
  if (!hybrid) {
    if (!routed[0]) {
      for (std::size_t r = 0; r < n; ++r) bus.left[r] = bus.left[r] + lefts[0][r];
      for (std::size_t r = 0; r < n; ++r) bus.right[r] = bus.right[r] + rights[0][r];
    }
  } else if (filtered) {
    add_scaled(into, lefts[0], rights[0], w.subtractive);
    if (!routed[1]) add_scaled(direct_sum, lefts[1], rights[1], w.fm);
    if (!routed[2]) add_scaled(direct_sum, lefts[2], rights[2], w.additive);
    if (wavetable) add_scaled(direct_sum, lefts[4], rights[4], w.wavetable);
  }
  if (filtered) FilterStereoRun(p, c, bus.left, bus.right);
  for (std::size_t r = 0; r < n; ++r) {
    if (!filtered) {
      bus.left[r] = masters[0][r];
      bus.right[r] = masters[1][r];
    } else if (!hybrid) {
      bus.left[r] = masters[0][r] + bus.left[r];
      bus.right[r] = masters[1][r] + bus.right[r];
    } else {
      bus.left[r] = masters[0][r] + (bus.left[r] + directs[0][r]) / w.norm;
      bus.right[r] = masters[1][r] + (bus.right[r] + directs[1][r]) / w.norm;
    }
  }
  // The voice's per-sub-sample values as the last sub-sample leaves them.
  const std::size_t last = n - 1;
  envelope_value = c.envelope[last];
  hz = c.hz[last];
  timbre = c.timbre[last];
  pan = c.pan[last];
  pressure = c.pressure[last];
  note_pan.Set(std::clamp(pan, -1.0f, 1.0f));
  for (std::size_t k = 0; k < kSends; ++k) send_sum[k] = bus.send[k][last];
  return true;
}

}  // namespace vantorel::dsp
