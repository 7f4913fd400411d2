/*
 * Maps a control id onto the patch field that stores it, and converts a control's value to and
 * from a 0..1 position in its catalogue range. Three templated accessors (float, bool and u32
 * count fields) each return a pointer into the patch or null. ReadControl and
 * WriteControlUnchecked try them in the same order, then handle the wavetable table and filter
 * type, which are stored as enums and converted here. The normalisation pair reads only range,
 * default and scale from DescriptorFor and never touches a patch.
 */
#include "dsp/control_access.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::dsp {
namespace {

// The float field behind a control, or null when the control is not a plain float (counts,
// switches, the wavetable table and filter type convert on their own) or has no field.
template <typename P>
auto FloatField(P& p, ControlId id) -> decltype(&p.gain) {
  // clang-format off
  switch (static_cast<int>(id)) {
    // Templated on the patch type so one table serves both directions. With a const Patch, the
    // return type deduced from &p.gain is a const pointer for ReadControl; with a mutable Patch it
    // is a writable one for WriteControlUnchecked. The id is switched on as an int so plain
    // numbers can label the cases.
    case 0: return &p.gain;
    case 1: return &p.velocity_sensitivity;
    case 2: return &p.osc.sine;
    case 3: return &p.osc.saw;
    case 4: return &p.osc.square;
    case 5: return &p.osc.triangle;
    case 6: return &p.osc.noise;
    case 7: return &p.osc.pulse_width;
    case 8: return &p.osc.drift_cents;
    case 9: return &p.filter.cutoff;
    case 10: return &p.filter.resonance;
    case 11: return &p.filter.drive;
    case 12: return &p.filter.keytrack;
    case 13: return &p.filter.env;
    case 14: return &p.env.attack;
    case 15: return &p.env.decay;
    case 16: return &p.env.sustain;
    case 17: return &p.env.release;
    case 18: return &p.fm.op[0].ratio;
    case 19: return &p.fm.op[0].level;
    case 20: return &p.fm.op[0].feedback;
    case 21: return &p.fm.op[0].env.attack;
    case 22: return &p.fm.op[0].env.decay;
    case 23: return &p.fm.op[0].env.sustain;
    case 24: return &p.fm.op[0].env.release;
    case 25: return &p.fm.op[1].ratio;
    case 26: return &p.fm.op[1].level;
    case 27: return &p.fm.op[1].feedback;
    case 28: return &p.fm.op[1].env.attack;
    case 29: return &p.fm.op[1].env.decay;
    case 30: return &p.fm.op[1].env.sustain;
    case 31: return &p.fm.op[1].env.release;
    case 32: return &p.fm.op[2].ratio;
    case 33: return &p.fm.op[2].level;
    case 34: return &p.fm.op[2].feedback;
    case 35: return &p.fm.op[2].env.attack;
    case 36: return &p.fm.op[2].env.decay;
    case 37: return &p.fm.op[2].env.sustain;
    case 38: return &p.fm.op[2].env.release;
    case 39: return &p.fm.op[3].ratio;
    case 40: return &p.fm.op[3].level;
    case 41: return &p.fm.op[3].feedback;
    case 42: return &p.fm.op[3].env.attack;
    case 43: return &p.fm.op[3].env.decay;
    case 44: return &p.fm.op[3].env.sustain;
    case 45: return &p.fm.op[3].env.release;
    // Going by the catalogue captions, the matrix index is 4 × (target − 1) + (source − 1): id 50,
    // "3 → 2", lands on 4 × 1 + 2 = 6. Indices 0, 5, 10 and 15 would route an operator onto itself
    // and have no control here.
    case 46: return &p.fm.matrix[1];
    case 47: return &p.fm.matrix[2];
    case 48: return &p.fm.matrix[3];
    case 49: return &p.fm.matrix[4];
    case 50: return &p.fm.matrix[6];
    case 51: return &p.fm.matrix[7];
    case 52: return &p.fm.matrix[8];
    case 53: return &p.fm.matrix[9];
    case 54: return &p.fm.matrix[11];
    case 55: return &p.fm.matrix[12];
    case 56: return &p.fm.matrix[13];
    case 57: return &p.fm.matrix[14];
    // Id 58 is absent from this switch, so reads and writes of it go on to the later accessors in
    // ReadControl and WriteControlUnchecked.
    case 59: return &p.add.slope;
    case 60: return &p.add.odd_even;
    case 61: return &p.add.stretch;
    case 62: return &p.add.shimmer;
    case 69: return &p.hybrid.subtractive;
    case 70: return &p.hybrid.fm;
    case 71: return &p.hybrid.additive;
    // Engine slots 0, 1 and 2 are addressed here one kind of setting at a time, so each engine's
    // fields are spread across separate id runs.
    case 73: return &p.mix.engine[0].level;
    case 74: return &p.mix.engine[1].level;
    case 75: return &p.mix.engine[2].level;
    case 77: return &p.mix.engine[0].drive;
    case 78: return &p.mix.engine[1].drive;
    case 79: return &p.mix.engine[2].drive;
    case 81: return &p.mix.engine[0].tone;
    case 82: return &p.mix.engine[1].tone;
    case 83: return &p.mix.engine[2].tone;
    case 85: return &p.mix.engine[0].amp_env.attack;
    case 86: return &p.mix.engine[0].amp_env.decay;
    case 87: return &p.mix.engine[0].amp_env.sustain;
    case 88: return &p.mix.engine[0].amp_env.release;
    case 89: return &p.mix.engine[0].filter_cutoff;
    case 90: return &p.mix.engine[0].filter_resonance;
    case 91: return &p.mix.engine[0].filter_env.attack;
    case 92: return &p.mix.engine[0].filter_env.decay;
    case 93: return &p.mix.engine[0].filter_env.sustain;
    case 94: return &p.mix.engine[0].filter_env.release;
    case 95: return &p.mix.engine[0].filter_amount;
    case 96: return &p.mix.engine[1].amp_env.attack;
    case 97: return &p.mix.engine[1].amp_env.decay;
    case 98: return &p.mix.engine[1].amp_env.sustain;
    case 99: return &p.mix.engine[1].amp_env.release;
    case 100: return &p.mix.engine[1].filter_cutoff;
    case 101: return &p.mix.engine[1].filter_resonance;
    case 102: return &p.mix.engine[1].filter_env.attack;
    case 103: return &p.mix.engine[1].filter_env.decay;
    case 104: return &p.mix.engine[1].filter_env.sustain;
    case 105: return &p.mix.engine[1].filter_env.release;
    case 106: return &p.mix.engine[1].filter_amount;
    case 107: return &p.mix.engine[2].amp_env.attack;
    case 108: return &p.mix.engine[2].amp_env.decay;
    case 109: return &p.mix.engine[2].amp_env.sustain;
    case 110: return &p.mix.engine[2].amp_env.release;
    case 111: return &p.mix.engine[2].filter_cutoff;
    case 112: return &p.mix.engine[2].filter_resonance;
    case 113: return &p.mix.engine[2].filter_env.attack;
    case 114: return &p.mix.engine[2].filter_env.decay;
    case 115: return &p.mix.engine[2].filter_env.sustain;
    case 116: return &p.mix.engine[2].filter_env.release;
    case 117: return &p.mix.engine[2].filter_amount;
    case 129: return &p.mix.engine[0].delay_send;
    case 130: return &p.mix.engine[1].delay_send;
    case 131: return &p.mix.engine[2].delay_send;
    case 133: return &p.mix.engine[0].reverb_send;
    case 134: return &p.mix.engine[1].reverb_send;
    case 135: return &p.mix.engine[2].reverb_send;
    case 138: return &p.unison.detune;
    case 139: return &p.unison.width;
    case 140: return &p.unison.phase;
    case 141: return &p.fx.saturation;
    case 142: return &p.fx.tone;
    case 143: return &p.fx.chorus_mix;
    case 144: return &p.fx.chorus_rate;
    case 145: return &p.fx.chorus_depth;
    case 146: return &p.fx.delay_mix;
    case 147: return &p.fx.delay_time;
    case 148: return &p.fx.delay_feedback;
    case 149: return &p.fx.reverb_mix;
    case 150: return &p.fx.reverb_size;
    case 151: return &p.fx.reverb_decay;
    case 152: return &p.fx.reverb_damping;
    case 153: return &p.fx.reverb_width;
    case 154: return &p.mod.lfo[0].rate;
    case 155: return &p.mod.lfo[0].depth;
    case 156: return &p.mod.lfo[1].rate;
    case 157: return &p.mod.lfo[1].depth;
    case 158: return &p.classic.osc1Level;
    case 159: return &p.classic.osc1Tune;
    case 160: return &p.classic.osc1Fine;
    case 161: return &p.classic.osc2Level;
    case 162: return &p.classic.osc2Tune;
    case 163: return &p.classic.osc2Fine;
    case 164: return &p.classic.osc2PulseWidth;
    case 176: return &p.fx.warmth;
    case 177: return &p.macro[0].amount;
    case 178: return &p.macro[1].amount;
    case 179: return &p.macro[2].amount;
    case 180: return &p.macro[3].amount;
    case 181: return &p.macro[4].amount;
    case 182: return &p.macro[5].amount;
    case 183: return &p.macro[6].amount;
    case 184: return &p.macro[7].amount;
    case 185: return &p.fx.brightness;
    case 186: return &p.mix.engine[0].vibrato_rate;
    case 187: return &p.mix.engine[0].vibrato_depth;
    case 188: return &p.mix.engine[1].vibrato_rate;
    case 189: return &p.mix.engine[1].vibrato_depth;
    case 190: return &p.mix.engine[2].vibrato_rate;
    case 191: return &p.mix.engine[2].vibrato_depth;
    case 194: return &p.fx.trim;
    case 195: return &p.fx.resonance;
    case 196: return &p.fx.postTone;
    case 197: return &p.fx.stereoWidth;
    case 203: return &p.wavetable.position;
    case 204: return &p.hybrid.wavetable;
    // Slot 4 is the engine whose filter switch, model and mode the wavetable filter-type
    // conversion below also writes. Its settings take one contiguous id run, in the same order as
    // the other engines' amp and filter fields.
    case 205: return &p.mix.engine[4].level;
    case 206: return &p.mix.engine[4].drive;
    case 207: return &p.mix.engine[4].tone;
    case 208: return &p.mix.engine[4].amp_env.attack;
    case 209: return &p.mix.engine[4].amp_env.decay;
    case 210: return &p.mix.engine[4].amp_env.sustain;
    case 211: return &p.mix.engine[4].amp_env.release;
    case 212: return &p.mix.engine[4].filter_cutoff;
    case 213: return &p.mix.engine[4].filter_resonance;
    case 214: return &p.mix.engine[4].filter_env.attack;
    case 215: return &p.mix.engine[4].filter_env.decay;
    case 216: return &p.mix.engine[4].filter_env.sustain;
    case 217: return &p.mix.engine[4].filter_env.release;
    case 218: return &p.mix.engine[4].filter_amount;
    case 219: return &p.mix.engine[4].delay_send;
    case 220: return &p.mix.engine[4].reverb_send;
    case 221: return &p.mix.engine[4].vibrato_rate;
    case 222: return &p.mix.engine[4].vibrato_depth;
    case 225: return &p.wavetable.pitch;
    // Ids for switches, counts, the table and filter type, and ids with no field at all return
    // null, which the callers take as "try the next accessor".
    default: return nullptr;
  }
  // clang-format on
}

// The switch behind a control stored as a bool, or null.
template <typename P>
auto BoolField(P& p, ControlId id) -> decltype(&p.release_stages_resolved) {
  // Callers reach this only after FloatField returned null for the id.
  switch (static_cast<int>(id)) {
    case 198:
    case 199:
    case 200:
    case 201:
      // One return serves the four output switches: the slot is the id's distance from
      // kControlFmOutput1, so these case labels and that constant have to stay in step.
      return &p.fm.output[id - kControlFmOutput1];
    case kControlWavetableEnabled:
      return &p.mix.engine[4].enabled;
    default:
      return nullptr;
  }
}

// Same const-following pattern as FloatField, for the two controls stored as u32 counts; any other
// id gives null.
template <typename P>
auto CountField(P& p, ControlId id) -> decltype(&p.add.partials) {
  if (id == kControlPartials) return &p.add.partials;
  if (id == kControlUnisonVoices) return &p.unison.voices;
  return nullptr;
}

// Positions of the wavetable filter type past "off": four modes of the state-variable filter,
// then the ladder.
constexpr int kLadderFilterType = 4;

// Encodes switch, model and mode as one number: 0 when the filter is off, 1 to 4 for
// state-variable modes 0 to 3, and 5 for the ladder. A state-variable mode outside 0..3 reads as
// 1, the same as mode 0. Example: enabled, state-variable, mode 2 gives k = 2 and reads 3.
float ReadWavetableFilterType(const EngineMix& mix) {
  if (!mix.filter_enabled) return 0.0f;
  int k = 0;
  // The model is tested before the mode, so a ladder reads 5 whatever mode is stored with it.
  if (mix.filter_model == FilterModel::Ladder) {
    k = kLadderFilterType;
  } else if (static_cast<std::uint8_t>(mix.filter_mode) < kLadderFilterType) {
    k = static_cast<std::uint8_t>(mix.filter_mode);
  }
  return static_cast<float>(k + 1);
}

// Inverse of ReadWavetableFilterType: any value at or above 0.5 switches the filter on, and value
// − 1, clamped to 0..4 and truncated, picks the slot. Examples: 5 gives k = 4, the ladder with
// mode LowPass; 3.7 gives k = 2, state-variable mode 2; 0.6 switches on with k = 0. Below 0.5, NaN
// included, the filter is off but model and mode are still rewritten to state-variable mode 0.
void WriteWavetableFilterType(EngineMix& mix, float value) {
  mix.filter_enabled = value >= 0.5f;
  // The NaN test comes first because std::clamp passes NaN through unchanged, and converting NaN
  // to int is undefined.
  const float shifted = std::isnan(value) ? 0.0f : std::clamp(value - 1.0f, 0.0f, 4.0f);
  const int k = static_cast<int>(shifted);  // truncates toward zero
  mix.filter_model = k == kLadderFilterType ? FilterModel::Ladder : FilterModel::StateVariable;
  mix.filter_mode = k < kLadderFilterType ? static_cast<FilterMode>(k) : FilterMode::LowPass;
}

// Rounds halves away from zero and saturates into u32, so a negative or huge value (or an
// infinity) still stores a defined count; sanitising then brings it into the control's range.
std::uint32_t RoundToCount(float value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(static_cast<double>(value));
  // The clamp runs on the double before the cast, so the conversion is always in range. Examples:
  // 2.5 stores 3, −2.5 rounds to −3 and stores 0, and 1e12 stores 4294967295, the u32 maximum.
  return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 4294967295.0));
}

// The log mapping divides by the minimum and takes log(max / min), which needs a positive minimum.
// A Log or LogRatio row whose minimum is 0 or below is therefore mapped linearly by both
// normalisation functions.
bool IsLogScale(const ControlDescriptor& d) {
  return (d.scale == ControlScale::Log || d.scale == ControlScale::LogRatio) && d.minimum > 0.0f;
}

}  // namespace

// Returns at the first accessor that knows the id. The table and filter type need their own
// conversions because they are stored as an enum or spread over three engine fields. Example: a
// unison count of 4 reads 4.0, and a switch that is on reads 1.0.
float ReadControl(const Patch& patch, ControlId id) {
  if (const float* field = FloatField(patch, id)) return *field;
  if (const bool* field = BoolField(patch, id)) return *field ? 1.0f : 0.0f;
  if (const std::uint32_t* field = CountField(patch, id)) return static_cast<float>(*field);
  if (id == kControlWavetableTable) return static_cast<float>(patch.wavetable.table);
  if (id == kControlWavetableFilterType) return ReadWavetableFilterType(patch.mix.engine[4]);
  // Ids that no accessor or special case knows, including retired ones, land here.
  return 0.0f;
}

// Uses the same order as ReadControl, so a value written under an id lands in the field that id
// reads back from.
void WriteControlUnchecked(Patch& patch, ControlId id, float value) {
  if (float* field = FloatField(patch, id)) {
    // A NaN would pass every later range clamp and end up in a saved patch, which the reader
    // then rejects; an infinity has no meaning for any control. Both leave the value alone.
    if (std::isfinite(value)) *field = value;
    // Returns even when the value was rejected, so a float id never falls through to the bool or
    // count conversions below.
    return;
  }
  // The conversions below give every input, NaN included, a defined stored value.
  if (bool* field = BoolField(patch, id)) {
    *field = value >= 0.5f;
  } else if (std::uint32_t* field = CountField(patch, id)) {
    *field = RoundToCount(value);
  } else if (id == kControlWavetableTable) {
    // Clamps to 0..11 and truncates: 3.9 stores 3, −2 stores 0, 40 stores 11 and NaN stores 0. NaN
    // is tested first because std::clamp would pass it through.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 11.0f);
    // After the clamp the value fits in std::uint8_t, which is narrowed to before the enum cast.
    patch.wavetable.table = static_cast<WavetableTable>(static_cast<std::uint8_t>(clamped));
  } else if (id == kControlWavetableFilterType) {
    // Delegates so that the engine's switch, model and mode change together from one value.
    WriteWavetableFilterType(patch.mix.engine[4], value);
  }
}

// Unknown or retired ids, and rows whose maximum is not above the minimum (NaN bounds included),
// give 0. This check also keeps the divisions below away from a zero or negative width.
float ControlToNormalized(ControlId id, float value) {
  const ControlDescriptor* d = DescriptorFor(id);
  if (d == nullptr || !(d->maximum > d->minimum)) return 0.0f;
  // A NaN has no place in the range; answering with the default's position shows and moves
  // the control as if it had been reset, instead of slamming it to the minimum (silence for a
  // gain, a closed filter for a cutoff).
  if (std::isnan(value)) value = d->default_value;
  // Values outside the range pin to the ends, so a stored 30000 Hz cutoff shows at position 1.
  const float v = std::clamp(value, d->minimum, d->maximum);
  // Log example: a 5200 Hz cutoff in 20..24000 gives ln(260) / ln(1200) ≈ 5.561 / 7.090 ≈ 0.784.
  // Linear example: keytrack 0.2 in −1..2 gives 1.2 / 3 = 0.4. The Integer and Fine scales take
  // the linear branch.
  const float t = IsLogScale(*d) ? std::log(v / d->minimum) / std::log(d->maximum / d->minimum)
                                 : (v - d->minimum) / (d->maximum - d->minimum);
  // The final clamp keeps float rounding in the log path from returning a value a hair outside
  // 0..1.
  return std::clamp(t, 0.0f, 1.0f);
}

// Inverse of ControlToNormalized for the same id. Unknown or retired ids give 0, and positions are
// clamped first, so −0.2 acts as 0 and 1.5 as 1.
float ControlFromNormalized(ControlId id, float position) {
  const ControlDescriptor* d = DescriptorFor(id);
  if (d == nullptr) return 0.0f;
  // A host or modulation source that hands over NaN gets the value a reset writes, so the
  // control stays playable and nothing non-finite is stored.
  if (std::isnan(position)) return d->default_value;
  const float t = std::clamp(position, 0.0f, 1.0f);
  // Computed for every scale as min + t × width with a single rounding; the log branch replaces
  // it.
  float v = std::fma(t, d->maximum - d->minimum, d->minimum);
  if (IsLogScale(*d)) {
    // Example: a cutoff at t = 0.5 gives 20 × √1200 ≈ 692.8 Hz, the geometric midpoint, so equal
    // slider steps give equal frequency ratios.
    v = d->minimum * std::pow(d->maximum / d->minimum, t);
  } else if (d->scale == ControlScale::Integer) {
    // Example: partials in 1..48 at t = 0.5 gives 24.5, which rounds away from zero to 25.
    v = std::round(v);
  } else {
    return v;  // linear and fine: the fused step alone already stays inside the range
  }
  // Catches pow landing a rounding step past either end of the range.
  return std::clamp(v, d->minimum, d->maximum);
}

}  // namespace vantorel::dsp
