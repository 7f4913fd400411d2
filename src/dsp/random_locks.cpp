/*
 * Decides what a randomiser may not change and writes it back. Compile-time bitsets of control ids
 * tie each panel and section lock to the controls it covers. IsRandomLocked combines these in
 * order: the whole-sound lock, per-control locks, linked pairs, panel locks, locked macros'
 * targets and section locks. PreserveRandomLocks takes the old patch and its randomised copy. It
 * first restores locks, macros, tempo and voice limit, then the control-less fields picked by
 * FieldsKeptByLocks, then every locked control's value. After that come the release switches,
 * whole envelope groups, single switches, mod routes, engine routes and macro targets. Every lock
 * query reads the old patch.
 */
#include "dsp/random_locks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

// ---- sets of control ids ----------------------------------------------------------------------

struct IdRange {
  // Left implicit so a bare number in a set's list is a one-id range, as in {0, 1, {9, 17}}.
  constexpr IdRange(unsigned id) : first(id), last(id) {}  // NOLINT: a single id reads as one
  // Inclusive at both ends; when first_id is above last_id, the ControlSet constructor adds no id.
  constexpr IdRange(unsigned first_id, unsigned last_id) : first(first_id), last(last_id) {}
  unsigned first;
  unsigned last;
};

// A fixed set of control ids, built at compile time from inclusive ranges.
class ControlSet {
 public:
  // An empty set: Has is false for every id.
  constexpr ControlSet() = default;
  // Four 64-bit words hold ids 0 to 255: id / 64 picks the word and id % 64 the bit. For example,
  // id 141 sets bit 13 of word 2.
  constexpr ControlSet(std::initializer_list<IdRange> ranges) {
    for (const IdRange& range : ranges) {
      for (unsigned id = range.first; id <= range.last; ++id) bits_[id / 64] |= Bit(id);
    }
  }
  // Ids at or past kControlCount are never members, whatever bits are set; the short-circuit keeps
  // them from indexing bits_.
  constexpr bool Has(unsigned id) const { return id < kControlCount && (bits_[id / 64] & Bit(id)); }

 private:
  static constexpr std::uint64_t Bit(unsigned id) { return std::uint64_t{1} << (id % 64); }
  std::array<std::uint64_t, 4> bits_{};
};

// One row per panel value, 0 to 22. PanelOwnsControl uses it to reject panel values past the
// table.
constexpr std::size_t kPanelCount = 23;

// The controls each panel's dice and lock cover, by panel value.
constexpr ControlSet kPanelControls[kPanelCount] = {
    /* 0 routes */ {},
    /* 1 modulation */ {{154, 157}},
    /* 2 sequence */ {},
    /* 3 chord pads */ {1},
    /* 4 whole sound */ {0, 1, {9, 17}, 141, 142, 176, 185, {194, 197}},
    /* 5 mixer */
    {0,
     {69, 71},
     {73, 75},
     89,
     100,
     111,
     {129, 131},
     {133, 135},
     146,
     149,
     185,
     194,
     204,
     205,
     212,
     219,
     220,
     223,
     224},
    /* 6 effects */ {{141, 153}, 176, 185},
    /* 7 subtractive */
    {{2, 8}, 69, 73, 77, 81, {85, 95}, 129, 133, {158, 164}, 186, 187},
    /* 8 FM */ {{18, 57}, 70, 74, 78, 82, {96, 106}, 130, 134, 188, 189, {198, 201}},
    /* 9 additive */ {{58, 62}, 71, 75, 79, 83, {107, 117}, 131, 135, 190, 191},
    /* 10 source 3 */ {},
    /* 11 subtractive strip */ {69, 73, 89, 129, 133},
    /* 12 FM strip */ {70, 74, 100, 130, 134},
    /* 13 additive strip */ {71, 75, 111, 131, 135},
    /* 14 source-3 strip */ {},
    /* 15 master strip */ {0, 146, 149, 185, 194},
    /* 16 colour */ {141, 142, 176, 185},
    /* 17 chorus */ {{143, 145}},
    /* 18 delay */ {{146, 148}},
    /* 19 reverb */ {{149, 153}},
    /* 20 wavetable */ {{202, 225}},
    /* 21 wavetable strip */ {204, 205, 212, 219, 220, 223, 224},
    /* 22 no scope */ {},
};

// The controls each section lock protects.
constexpr ControlSet kSourceLockControls[kSourceCount] = {
    {{2, 8}, {158, 164}, 186, 187}, {{18, 57}, 188, 189, {198, 201}}, {{58, 62}, 190, 191}, {},
    {202, 203, 221, 222, 225},
};
// Indexed by source like the other per-source tables. Entry 3 is empty, so a filter lock on that
// source covers no control.
constexpr ControlSet kFilterLockControls[kSourceCount] = {
    {77, {89, 95}}, {78, {100, 106}}, {79, {111, 117}}, {}, {206, {212, 218}, 224},
};
// Every row holds 14 to 17, so a shape lock on any source, entry 3 included, also covers those
// controls.
constexpr ControlSet kShapeLockControls[kSourceCount] = {
    {{14, 17}, {85, 88}, {91, 94}},     {{14, 17}, {96, 99}, {102, 105}},
    {{14, 17}, {107, 110}, {113, 116}}, {{14, 17}},
    {{14, 17}, {208, 211}, {214, 217}},
};
// Every row holds control 0, so any source's mix lock covers it.
constexpr ControlSet kMixLockControls[kSourceCount] = {
    {0, 69, 73, 77, 81, 129, 133},  {0, 70, 74, 78, 82, 130, 134},
    {0, 71, 75, 79, 83, 131, 135},  {0},
    {0, {204, 207}, 219, 220, 223},
};
// These tables cover the section-wide locks, each one a single flag in LockParams.
constexpr ControlSet kSpaceLockControls = {{129, 131}, {133, 135}, {141, 153}, 176,
                                           185,        {194, 197}, 219,        220};
constexpr ControlSet kMotionLockControls = {{154, 157}, {186, 191}, 221, 222};
constexpr ControlSet kVoiceLockControls = {1, {14, 17}, {137, 140}};
constexpr ControlSet kBusFilterLockControls = {{9, 13}};
constexpr ControlSet kMixerLockControls = {
    0, {69, 71}, {73, 75}, {77, 79}, {81, 83}, {129, 131}, {133, 135}, {204, 207}, 219, 220, 223};

// Source levels move with their switches: locking either member of a pair locks both.
constexpr std::array<std::array<unsigned, 2>, 4> kLinkedControls = {
    {{69, 73}, {70, 74}, {71, 75}, {204, 205}}};

// When this panel byte is set, IsRandomLocked is true for every non-retired control and
// PreserveRandomLocks copies the whole old patch.
constexpr std::size_t kWholeSoundPanel = static_cast<std::size_t>(RandomPanel::WholeSound);

// Tests each source's four locks against that source's row, then the five section-wide locks. For
// example, lock.filter[1] with id 100 matches kFilterLockControls[1] and returns true.
bool SectionLocked(const LockParams& lock, unsigned id) {
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    if ((lock.source[s] && kSourceLockControls[s].Has(id)) ||
        (lock.filter[s] && kFilterLockControls[s].Has(id)) ||
        (lock.shape[s] && kShapeLockControls[s].Has(id)) ||
        (lock.mix[s] && kMixLockControls[s].Has(id))) {
      return true;
    }
  }
  return (lock.space && kSpaceLockControls.Has(id)) ||
         (lock.motion && kMotionLockControls.Has(id)) ||
         (lock.voice && kVoiceLockControls.Has(id)) ||
         (lock.bus_filter && kBusFilterLockControls.Has(id)) ||
         (lock.mixer && kMixerLockControls.Has(id));
}

// Takes a raw id so the range loops below can call it; it consults every lock of the patch, not
// only the section ones.
bool Locked(const Patch& patch, unsigned id) {
  return IsRandomLocked(patch, static_cast<ControlId>(id));
}

// True only when every id in the inclusive range is locked; a range with first above last counts
// as locked.
bool AllLocked(const Patch& patch, unsigned first, unsigned last) {
  for (unsigned id = first; id <= last; ++id) {
    if (!Locked(patch, id)) return false;
  }
  return true;
}

// ---- what a lock keeps besides its controls --------------------------------------------------

// The fields without a control of their own that the set locks keep; filled from the lock rows,
// then copied in one pass. Several locks keep the union of their rows.
struct KeptFields {
  bool architecture = false;
  bool osc2_wave = false;
  // CopyKeptFields copies the whole record before the curves, so env makes env_curves redundant.
  bool env = false;            // the whole main envelope record
  bool env_curves = false;     // its three curves
  bool fm_curves = false;      // the curves of the four operator envelopes
  bool fm_diagonal = false;    // matrix cells 0, 5, 10, 15
  bool engine_routes = false;  // all 12
  bool mod_routes = false;     // all 24
  bool lfo_phase_shape = false;
  bool sequence = false;
  bool chord_pads = false;  // the chord keyboard and the voice mode
  bool performance = false;
  bool rhythm = false;
  bool unison_center = false;
  bool bus_filter_type = false;
  bool fx_trim_group = false;  // trim, resonance, post tone, stereo width
  bool saturation_enabled = false;
  bool tone_enabled = false;
  bool chorus_enabled = false;
  bool delay_enabled = false;
  bool reverb_enabled = false;
  // Same indexing as ReleaseStagesFor: entry 0 is the main envelope and 1 + s the amp envelope of
  // source s.
  std::array<bool, kReleaseStageCount> release_stage{};
  // Per entry of mix.engine, the flags for the switches and curves of one source.
  struct Source {
    bool enabled = false;
    bool amp_curves = false;
    bool filter_curves = false;
    bool filter_enabled = false;
    bool filter_type = false;  // model and mode
    bool sends = false;        // the delay and reverb send switches
  };
  std::array<Source, kSourceCount> source{};

  void AllEffectSwitches() {
    saturation_enabled = tone_enabled = chorus_enabled = delay_enabled = reverb_enabled = true;
  }
  // Only the sources listed in kActiveSourceIndices get their send switches kept.
  void SendsOfActiveSources() {
    for (std::size_t s : kActiveSourceIndices) source[s].sends = true;
  }
  void EnvCurvesAndStage() {
    env_curves = true;
    release_stage[0] = true;
  }
  // What a source panel keeps of its own source.
  void SourcePanel(std::size_t s) {
    // Besides its own source, every source panel keeps the architecture and the whole main
    // envelope.
    architecture = true;
    env = true;
    Source& kept = source[s];
    kept.amp_curves = kept.filter_curves = kept.filter_enabled = kept.filter_type = true;
    kept.sends = true;
    // For example, SourcePanel(4) keeps release stage 5.
    release_stage[1 + s] = true;
  }
};

// Reads the panel bytes by raw value, matching the rows of kPanelControls, then the section locks.
// Flags are only ever set to true, so several locks give the union. Panel 4 is not read here,
// since PreserveRandomLocks returns before this when it is set. Panels 14 and 22 keep no field.
KeptFields FieldsKeptByLocks(const LockParams& lock) {
  KeptFields keep;
  const auto panel = [&lock](int p) { return lock.panel[static_cast<std::size_t>(p)]; };

  if (panel(0)) keep.engine_routes = true;
  if (panel(1)) keep.lfo_phase_shape = keep.mod_routes = true;
  if (panel(2)) keep.sequence = true;
  if (panel(3)) keep.chord_pads = true;
  // The mixer panel keeps the enables of sources 0 to 2, but its filter type only for source 4.
  if (panel(5)) {
    keep.architecture = true;
    for (std::size_t s : {0, 1, 2}) keep.source[s].enabled = true;
    for (std::size_t s : kActiveSourceIndices) keep.source[s].filter_enabled = true;
    keep.SendsOfActiveSources();
    keep.source[4].filter_type = true;
    keep.delay_enabled = keep.reverb_enabled = true;
  }
  if (panel(6)) {
    keep.SendsOfActiveSources();
    keep.AllEffectSwitches();
    keep.fx_trim_group = true;
  }
  // Panels 7, 8, 9 and 20 are the source panels of sources 0, 1, 2 and 4, as in kPanelControls.
  if (panel(7)) {
    keep.SourcePanel(0);
    keep.source[0].enabled = true;
    keep.osc2_wave = true;
  }
  if (panel(8)) {
    keep.SourcePanel(1);
    keep.source[1].enabled = true;
    keep.fm_curves = keep.fm_diagonal = true;
  }
  if (panel(9)) {
    keep.SourcePanel(2);
    keep.source[2].enabled = true;
  }
  // The source-3 panel keeps only the architecture and the main envelope.
  if (panel(10)) keep.architecture = keep.env = true;
  // Strips 11 to 13 belong to sources 0 to 2.
  for (std::size_t s : {0, 1, 2}) {
    if (panel(11 + static_cast<int>(s))) {
      keep.source[s].enabled = keep.source[s].filter_enabled = keep.source[s].sends = true;
    }
  }
  if (panel(15)) keep.delay_enabled = keep.reverb_enabled = true;
  if (panel(16)) keep.saturation_enabled = keep.tone_enabled = true;
  if (panel(17)) keep.chorus_enabled = true;
  if (panel(18)) keep.delay_enabled = true;
  if (panel(19)) keep.reverb_enabled = true;
  if (panel(20)) keep.SourcePanel(4);
  if (panel(21)) {
    keep.source[4].filter_enabled = keep.source[4].filter_type = keep.source[4].sends = true;
  }

  // From here on, the section locks.
  if (lock.source[0]) keep.osc2_wave = true;
  if (lock.source[1]) keep.fm_curves = keep.fm_diagonal = true;
  for (std::size_t s : kActiveSourceIndices) {
    KeptFields::Source& kept = keep.source[s];
    if (lock.filter[s]) kept.filter_curves = kept.filter_enabled = kept.filter_type = true;
    if (lock.shape[s]) {
      kept.amp_curves = kept.filter_curves = true;
      keep.release_stage[1 + s] = true;
      keep.EnvCurvesAndStage();
    }
  }
  // The shape lock of entry 3 keeps the main envelope's curves and its release stage.
  if (lock.shape[3]) keep.EnvCurvesAndStage();
  for (std::size_t s : {0, 1, 2}) {
    if (lock.mix[s]) keep.source[s].enabled = keep.source[s].sends = true;
  }
  // The mix lock of source 4 keeps only its sends.
  if (lock.mix[4]) keep.source[4].sends = true;
  if (lock.space) {
    keep.SendsOfActiveSources();
    keep.AllEffectSwitches();
  }
  // Motion keeps the whole performance record, which overrides the partial copies made for the
  // sequence and chord-pad panels.
  if (lock.motion) {
    keep.performance = keep.rhythm = keep.lfo_phase_shape = true;
    keep.mod_routes = keep.engine_routes = true;
  }
  if (lock.voice) {
    keep.unison_center = true;
    keep.EnvCurvesAndStage();
  }
  if (lock.bus_filter) keep.bus_filter_type = true;
  if (lock.mixer) {
    keep.architecture = true;
    for (std::size_t s : {0, 1, 2}) keep.source[s].enabled = true;
    for (std::size_t s : kActiveSourceIndices) {
      keep.source[s].filter_enabled = keep.source[s].sends = true;
    }
  }
  return keep;
}

// Only the three curves move; the envelope's times and levels stay as randomised.
void CopyCurves(const EnvelopeParams& from, EnvelopeParams& to) {
  to.attack_curve = from.attack_curve;
  to.decay_curve = from.decay_curve;
  to.release_curve = from.release_curve;
}

// Unlike the filter_type flag in CopyKeptFields, this also copies the filter's on switch.
void CopyFilterType(const EngineMix& from, EngineMix& to) {
  to.filter_enabled = from.filter_enabled;
  to.filter_model = from.filter_model;
  to.filter_mode = from.filter_mode;
}

void CopyBusFilterType(const Patch& o, Patch& n) {
  n.filter.model = o.filter.model;
  n.filter.mode = o.filter.mode;
}

// Order matters where flags overlap: the whole env or performance copy runs before or after the
// partial one, and either way the kept result is the union.
void CopyKeptFields(const KeptFields& keep, const Patch& o, Patch& n) {
  if (keep.architecture) n.architecture = o.architecture;
  if (keep.osc2_wave) n.classic.osc2_wave = o.classic.osc2_wave;
  if (keep.env) n.env = o.env;
  if (keep.env_curves) CopyCurves(o.env, n.env);
  if (keep.fm_curves) {
    for (std::size_t k = 0; k < o.fm.op.size(); ++k) CopyCurves(o.fm.op[k].env, n.fm.op[k].env);
  }
  if (keep.fm_diagonal) {
    for (std::size_t cell : {0, 5, 10, 15}) n.fm.matrix[cell] = o.fm.matrix[cell];
  }
  if (keep.engine_routes) n.route = o.route;
  if (keep.mod_routes) n.mod.route = o.mod.route;
  if (keep.lfo_phase_shape) {
    for (std::size_t l = 0; l < kLfoCount; ++l) {
      n.mod.lfo[l].phase = o.mod.lfo[l].phase;
      n.mod.lfo[l].shape = o.mod.lfo[l].shape;
    }
  }
  // Only these fields; the keyboard and voice mode belong to chord_pads, and the voice limit was
  // restored earlier.
  if (keep.sequence) {
    const PerformanceParams& from = o.performance;
    PerformanceParams& to = n.performance;
    to.mode = from.mode;
    to.bars = from.bars;
    to.bpm = from.bpm;
    to.gate = from.gate;
    to.swing = from.swing;
    to.step = from.step;
    to.sequence_length = from.sequence_length;
    to.sequence_rate = from.sequence_rate;
    to.sequence_root = from.sequence_root;
    to.sequence_long_first = from.sequence_long_first;
  }
  if (keep.chord_pads) {
    n.performance.keyboard = o.performance.keyboard;
    n.performance.voice_mode = o.performance.voice_mode;
  }
  if (keep.performance) n.performance = o.performance;
  if (keep.rhythm) n.rhythm = o.rhythm;
  if (keep.unison_center) n.unison.center = o.unison.center;
  if (keep.bus_filter_type) CopyBusFilterType(o, n);
  if (keep.fx_trim_group) {
    n.fx.trim = o.fx.trim;
    n.fx.resonance = o.fx.resonance;
    n.fx.postTone = o.fx.postTone;
    n.fx.stereoWidth = o.fx.stereoWidth;
  }
  if (keep.saturation_enabled) n.fx.saturation_enabled = o.fx.saturation_enabled;
  if (keep.tone_enabled) n.fx.tone_enabled = o.fx.tone_enabled;
  if (keep.chorus_enabled) n.fx.chorus_enabled = o.fx.chorus_enabled;
  if (keep.delay_enabled) n.fx.delay_enabled = o.fx.delay_enabled;
  if (keep.reverb_enabled) n.fx.reverb_enabled = o.fx.reverb_enabled;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    const KeptFields::Source& kept = keep.source[s];
    const EngineMix& from = o.mix.engine[s];
    EngineMix& to = n.mix.engine[s];
    if (kept.enabled) to.enabled = from.enabled;
    if (kept.amp_curves) CopyCurves(from.amp_env, to.amp_env);
    if (kept.filter_curves) CopyCurves(from.filter_env, to.filter_env);
    if (kept.filter_enabled) to.filter_enabled = from.filter_enabled;
    if (kept.filter_type) {
      to.filter_model = from.filter_model;
      to.filter_mode = from.filter_mode;
    }
    if (kept.sends) {
      to.delay_send_enabled = from.delay_send_enabled;
      to.reverb_send_enabled = from.reverb_send_enabled;
    }
  }
}

// Fields without a control that follow their controls once the whole group is locked in old.
void CopyLockedGroups(const Patch& o, Patch& n) {
  // 14 to 17 are the main envelope's controls, the same group that kShapeLockControls covers.
  if (AllLocked(o, 14, 17)) n.env = o.env;
  for (std::size_t s : {0, 1, 2}) {
    // Each source's block is 11 ids wide, so b is 85, 96 or 107. Its amp envelope is b to b+3, its
    // filter type b+4 and b+5, and its filter envelope b+6 to b+9. For s = 1 that gives 96–99,
    // 100–101 and 102–105.
    const unsigned b = 85 + 11 * static_cast<unsigned>(s);
    if (AllLocked(o, b, b + 3)) n.mix.engine[s].amp_env = o.mix.engine[s].amp_env;
    if (AllLocked(o, b + 6, b + 9)) n.mix.engine[s].filter_env = o.mix.engine[s].filter_env;
    if (AllLocked(o, b + 4, b + 5)) CopyFilterType(o.mix.engine[s], n.mix.engine[s]);
  }
  for (std::size_t k = 0; k < o.fm.op.size(); ++k) {
    // Operator k's envelope group is 7 ids apart: operator 0 covers 21–24 and operator 1 covers
    // 28–31.
    const unsigned first = 21 + 7 * static_cast<unsigned>(k);
    if (AllLocked(o, first, first + 3)) n.fm.op[k].env = o.fm.op[k].env;
  }
  // Source 4 is laid out differently: amp envelope 208–211, filter type 212–213, filter envelope
  // 214–217.
  if (AllLocked(o, 208, 211)) n.mix.engine[4].amp_env = o.mix.engine[4].amp_env;
  if (AllLocked(o, 214, 217)) n.mix.engine[4].filter_env = o.mix.engine[4].filter_env;
  if (AllLocked(o, 212, 213)) CopyFilterType(o.mix.engine[4], n.mix.engine[4]);
  if (AllLocked(o, 9, 10)) CopyBusFilterType(o, n);
  if (AllLocked(o, 161, 164)) n.classic.osc2_wave = o.classic.osc2_wave;
  if (AllLocked(o, 137, 140)) n.unison.center = o.unison.center;
}

// Switches that follow one control each.
void CopySwitchesOfLockedControls(const Patch& o, Patch& n) {
  // Parallel tables: entry k pairs source kSources[k] with its enable, delay-send and reverb-send
  // controls. For example, k = 3 gives source 4 with 205, 219 and 220.
  constexpr std::size_t kSources[] = {0, 1, 2, 4};
  constexpr unsigned kEnabled[] = {73, 74, 75, 205};
  constexpr unsigned kDelaySend[] = {129, 130, 131, 219};
  constexpr unsigned kReverbSend[] = {133, 134, 135, 220};
  for (std::size_t k = 0; k < 4; ++k) {
    const EngineMix& from = o.mix.engine[kSources[k]];
    EngineMix& to = n.mix.engine[kSources[k]];
    if (Locked(o, kEnabled[k])) to.enabled = from.enabled;
    if (Locked(o, kDelaySend[k])) to.delay_send_enabled = from.delay_send_enabled;
    if (Locked(o, kReverbSend[k])) to.reverb_send_enabled = from.reverb_send_enabled;
  }
  // Each effect's on switch follows one control: 141 saturation, 142 tone, 143 chorus, 146 delay,
  // 149 reverb.
  if (Locked(o, 141)) n.fx.saturation_enabled = o.fx.saturation_enabled;
  if (Locked(o, 142)) n.fx.tone_enabled = o.fx.tone_enabled;
  if (Locked(o, 143)) n.fx.chorus_enabled = o.fx.chorus_enabled;
  if (Locked(o, 146)) n.fx.delay_enabled = o.fx.delay_enabled;
  if (Locked(o, 149)) n.fx.reverb_enabled = o.fx.reverb_enabled;
}

// A slot is restored whole when the old slot is switched off but assigned, or is itself locked, or
// when its old or its new destination is locked. Checking the new destination stops a freshly
// rolled route from driving a locked control.
void CopyProtectedModRoutes(const Patch& o, Patch& n) {
  for (std::size_t slot = 0; slot < kModRouteCount; ++slot) {
    const ModRoute& from = o.mod.route[slot];
    ModRoute& to = n.mod.route[slot];
    const bool destination_locked = IsRandomLocked(o, from.destination);
    // A switched-off slot that still holds settings is the user's, not the dice's.
    if ((!from.enabled && from.Assigned()) || from.random_locked || destination_locked ||
        IsRandomLocked(o, to.destination)) {
      to = from;
    }
    // The source is restored only for an enabled old route into a locked destination. The envelope
    // brings back the main envelope record, and LFO 1 or 2 its whole LFO record; any other source
    // restores nothing.
    if (!from.enabled || !destination_locked) continue;
    // A locked destination keeps sounding the same only if its source does too.
    switch (from.source) {
      case ModSourceKind::Envelope:
        n.env = o.env;
        break;
      case ModSourceKind::Lfo1:
        n.mod.lfo[0] = o.mod.lfo[0];
        break;
      case ModSourceKind::Lfo2:
        n.mod.lfo[1] = o.mod.lfo[1];
        break;
      default:
        break;
    }
  }
}

// Only routes that target a control can aim at a lock; the lock is looked up in `locks`, not in
// the route's own patch.
bool RouteAimsAtLockedControl(const Patch& locks, const EngineRoute& route) {
  return route.target == EngineRouteTarget::Control && IsRandomLocked(locks, route.control);
}

}  // namespace

bool PanelOwnsControl(RandomPanel panel, ControlId id) {
  const auto index = static_cast<std::size_t>(panel);
  if (index >= kPanelCount || IsRetiredControl(id)) return false;
  return kPanelControls[index].Has(id);
}

// Maps each panel to its parents. Panels 0–3 inherit from motion, 16–19 from space or the effects
// panel, 5 from the mixer and 6 from space. Strips 11–14 inherit from the mixer, panel 5 or their
// source panel p − 4 (strip 12 from FM panel 8). Strip 15 inherits from the mixer or panel 5, and
// strip 21 from the mixer, panel 5 or panel 20. Any other panel inherits only through the
// whole-sound byte.
bool PanelInheritedLock(const Patch& patch, RandomPanel panel) {
  const LockParams& lock = patch.lock;
  const int p = static_cast<int>(panel);
  if (panel == RandomPanel::WholeSound || panel == RandomPanel::None) return false;
  if (lock.panel[kWholeSoundPanel]) return true;
  const auto panel_locked = [&lock](int q) { return lock.panel[static_cast<std::size_t>(q)]; };
  if (p >= 0 && p <= 3) return lock.motion;
  if (p >= 16 && p <= 19) return lock.space || panel_locked(6);
  if (p == 21) return lock.mixer || panel_locked(5) || panel_locked(20);
  if (p >= 11 && p <= 14) return lock.mixer || panel_locked(5) || panel_locked(p - 4);
  if (p == 15) return lock.mixer || panel_locked(5);
  if (p == 6) return lock.space;
  if (p == 5) return lock.mixer;
  return false;
}

// Returns a reference so callers can read or toggle the byte in place. An index past the last
// source falls on the last source; space and motion ignore the index.
bool& SectionRandomLock(Patch& patch, unsigned index, int kind, bool bus_filter) {
  const std::size_t s = std::min<std::size_t>(index, kSourceCount - 1);
  LockParams& lock = patch.lock;
  switch (kind) {
    case 0:
      return lock.source[s];
    case 1:
      return bus_filter ? lock.bus_filter : lock.filter[s];
    case 2:
      return lock.shape[s];
    case 3:
      return lock.space;
    case 4:
      return lock.motion;
    default:
      return lock.mix[s];
  }
}

// Out-of-range and retired ids are refused first, so they count as unlocked even under the
// whole-sound lock. The cheaper tests run before the macro and section scans. Through
// kLinkedControls, locking 73 also locks 69, and the reverse.
bool IsRandomLocked(const Patch& patch, ControlId id) {
  if (id >= kControlCount || IsRetiredControl(id)) return false;
  const LockParams& lock = patch.lock;
  if (lock.panel[kWholeSoundPanel]) return true;
  if (lock.control[id]) return true;
  for (const auto& pair : kLinkedControls) {
    if ((id == pair[0] && lock.control[pair[1]]) || (id == pair[1] && lock.control[pair[0]])) {
      return true;
    }
  }
  for (std::size_t p = 0; p < kRandomPanelLockCount; ++p) {
    if (lock.panel[p] && kPanelControls[p].Has(id)) return true;
  }
  // A locked macro protects what it moves, as long as the macro is there.
  for (std::size_t m = 0; m < kMacroCount; ++m) {
    // A macro's own lock sits at control kControlMacro1 + m; an absent macro protects nothing
    // here.
    if (!lock.control[kControlMacro1 + m] || !patch.macro[m].present) continue;
    for (const RelativeTarget& target : patch.macro[m].target) {
      if (target.control == id) return true;
    }
  }
  return SectionLocked(lock, id);
}

void PreserveRandomLocks(const Patch& old_patch, Patch& new_patch) {
  const Patch& o = old_patch;
  Patch& n = new_patch;
  // The new patch is thrown away entirely, so nothing randomised survives.
  if (o.lock.panel[kWholeSoundPanel]) {
    n = o;
    return;
  }

  // A randomiser never changes locks, macros, tempo divisions or the voice limit.
  n.lock = o.lock;
  n.macro = o.macro;
  n.performance.voice_limit = o.performance.voice_limit;
  n.tempo = o.tempo;

  // Built from the old locks; the same flags also drive the release-stage loop below.
  const KeptFields keep = FieldsKeptByLocks(o.lock);
  CopyKeptFields(keep, o, n);

  // Each rhythm module carries its own lock, independent of the panel and section locks.
  for (std::size_t m = 0; m < kRhythmModuleCount; ++m) {
    if (o.rhythm.modules[m].random_locked) n.rhythm.modules[m] = o.rhythm.modules[m];
  }

  // Every locked control gets its old value, read from the old patch and written unchecked into
  // the new one.
  for (unsigned id = 0; id < kControlCount; ++id) {
    const auto control = static_cast<ControlId>(id);
    if (IsRandomLocked(o, control)) WriteControlUnchecked(n, control, ReadControl(o, control));
  }

  // The release switches: resolve the new patch's own, then put back the old ones it keeps.
  ResolveReleaseStages(n);
  // Taken from the old patch after the new one is resolved, so kept stages get the old patch's
  // effective switches.
  const std::array<bool, kReleaseStageCount> old_stages = ReleaseStagesFor(o);
  // Release-time control of each stage: the main envelope 17, sources 0–2 88, 99 and 110, none for
  // stage 4, and 211 for source 4. The bound check keeps ids at or past kControlCount out of
  // Locked.
  constexpr unsigned kReleaseControl[kReleaseStageCount] = {17, 88, 99, 110, kNoControl, 211};
  for (std::size_t stage = 0; stage < kReleaseStageCount; ++stage) {
    const bool control_locked =
        kReleaseControl[stage] < kControlCount && Locked(o, kReleaseControl[stage]);
    if (keep.release_stage[stage] || control_locked) n.release_enabled[stage] = old_stages[stage];
  }

  // These group and switch copies run after the per-control pass and depend only on the old locks.
  CopyLockedGroups(o, n);
  CopySwitchesOfLockedControls(o, n);
  CopyProtectedModRoutes(o, n);

  // A slot is restored when the old or the new route aims at a locked control, so a new roll
  // cannot start pushing a locked knob.
  for (std::size_t slot = 0; slot < kEngineRouteCount; ++slot) {
    if (RouteAimsAtLockedControl(o, o.route.engine[slot]) ||
        RouteAimsAtLockedControl(o, n.route.engine[slot])) {
      n.route.engine[slot] = o.route.engine[slot];
    }
  }

  // A locked macro keeps what it moves, whether or not the macro is switched on.
  for (std::size_t m = 0; m < kMacroCount; ++m) {
    // Unlike IsRandomLocked, this does not require the macro to be present.
    if (!o.lock.control[kControlMacro1 + m]) continue;
    for (const RelativeTarget& target : o.macro[m].target) {
      // Empty target slots hold ids outside the control range, and this bound skips them.
      if (target.control < kControlCount) {
        WriteControlUnchecked(n, target.control, ReadControl(o, target.control));
      }
    }
  }
}

}  // namespace vantorel::dsp
