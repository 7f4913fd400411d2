/*
 * Builds the one table that ties each patch text key to a getter, which formats a field of a given
 * patch, and a setter, which parses text into that field; it also sets the fields that writing
 * derives from others. BuildKeyTable passes a throwaway layout patch to the Bind groups in a fixed
 * order. Each KeyTable binder turns a field's address into a byte offset within the record, and
 * the stored lambdas reach the same field in any later patch through FieldAt. The group order is
 * the order keys appear in written text. PatchKeyTable keeps the table in a function-local static
 * built on the first call.
 */
#include "io/patch_keys.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dsp/control_catalogue.h"
#include "dsp/expression.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_file.h"

namespace vantorel::io {
namespace {

using dsp::ControlId;
using dsp::EnvelopeParams;
using dsp::Patch;

// Flags are written as one digit; "true" is also read as set, every other text as clear.
constexpr std::string_view kFlagSet = "1";
constexpr std::string_view kFlagClear = "0";
constexpr std::string_view kFlagSetWord = "true";
// Patch texts write the no-control value of routes and targets as the largest 16-bit id.
constexpr std::uint16_t kNoControlText = 65535;
// A "grain.mode" of 1 was the old way of saying "draw no random values at voice start".
constexpr std::uint32_t kGrainModeNoSkips = 1;
// Any old grain.mode other than 1 maps to this many skips; a value that is not digits still
// throws.
constexpr std::uint8_t kDefaultRandomSkips = 24;

// Locale-independent digits with no sign or separators, used for every unsigned value and key
// index; 65535 gives "65535".
std::string Decimal(unsigned long long value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 24 places hold every 64-bit value
  return std::string(digits, end);
}

void AppendPart(std::string& key, std::string_view part) {
  key += part;
}
// With the text overload above, this lets Key mix fixed parts and indexes: Key("macro.", 2,
// ".name") gives "macro.2.name".
void AppendPart(std::string& key, std::size_t index) {
  key += Decimal(index);
}

// Keys with indexes are fixed text with decimal indexes (no leading zeros) between.
template <typename... Parts>
std::string Key(const Parts&... parts) {
  // Reserving 40 bytes is a sizing guess only; a longer key grows the string as usual.
  std::string key;
  key.reserve(40);
  (AppendPart(key, parts), ...);
  return key;
}

// Where a field sits inside a patch: the table is built once and serves every patch, so a
// binding keeps the field's place in the record rather than a pointer into one patch.
template <typename T>
T& FieldAt(Patch& patch, std::size_t offset) {
  // The offset must come from OffsetOf on the layout patch, and T must be the type of the field at
  // that place; any other pairing reads the wrong bytes. The const overload below serves getters,
  // this one setters.
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&patch) + offset);
}
template <typename T>
const T& FieldAt(const Patch& patch, std::size_t offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&patch) + offset);
}

// The fields keep zero-terminated text, and the writer stops at the first zero byte; a reader
// that kept the bytes after one would hand back a sound that changes when written and read again.
std::string UpToNul(std::string text) {
  // A text of a, b, a zero byte, c, d becomes "ab"; a text without a zero byte comes back
  // unchanged.
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// The table under construction. The binders are handed the fields of a layout patch only to
// learn where each field sits; every getter and setter captures that place alone.
class KeyTable {
 public:
  // Holds references only: the layout patch and the table must outlive every Bind call, as they do
  // in BuildKeyTable.
  KeyTable(const Patch& layout, std::vector<Binding>& table) : layout_(layout), table_(table) {}

  void BindFloat(std::string key, float& field) {
    // A non-finite value would be written as text the reader refuses, losing the whole file;
    // such a value was never a setting anyway, so the field's default stands in for it.
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          // For example, a NaN in fx.trim is written as the default patch's fx.trim. The setter
          // stores any finite number as read, with no range check here; ParseFloat throws on
          // anything else, which fails the whole parse.
          const float value = FieldAt<float>(patch, at);
          return FormatFloat(std::isfinite(value) ? value : DefaultFloatAt(at));
        },
        [at](Patch& patch, std::string_view text) {
          FieldAt<float>(patch, at) = ParseFloat(text);
        });
  }

  void BindFlag(std::string key, bool& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          return std::string(FieldAt<bool>(patch, at) ? kFlagSet : kFlagClear);
        },
        [at](Patch& patch, std::string_view text) {
          // The comparison is exact: "1" and "true" set the flag, while "TRUE", "yes", " 1" or an
          // empty value clear it without an error.
          FieldAt<bool>(patch, at) = text == kFlagSet || text == kFlagSetWord;
        });
  }

  void BindByte(std::string key, std::uint8_t& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) { return Decimal(FieldAt<std::uint8_t>(patch, at)); },
        [at](Patch& patch, std::string_view text) {
          // Digits only, within 0..255: "256", "-1" or an empty value throw and refuse the whole
          // text.
          FieldAt<std::uint8_t>(patch, at) = ParseInteger<std::uint8_t>(text);
        });
  }

  void BindSignedByte(std::string key, std::int8_t& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) { return std::to_string(FieldAt<std::int8_t>(patch, at)); },
        [at](Patch& patch, std::string_view text) {
          // The sign is handled here because ParseInteger takes digits only. One leading minus is
          // removed and the rest is read as 0..255, so "--5" and "+5" still throw.
          const bool negative = !text.empty() && text.front() == '-';
          if (negative) text.remove_prefix(1);
          const int magnitude = ParseInteger<std::uint8_t>(text);
          const int value = negative ? -magnitude : magnitude;
          // The magnitude range lets -128 through, while "128" and "-129" throw; "-0" reads as 0.
          // The getter's std::to_string prints the promoted int, so the byte is written as a
          // number, not a character.
          if (value < -128 || value > 127) throw std::runtime_error(kPatchInvalidIntegerMessage);
          FieldAt<std::int8_t>(patch, at) = static_cast<std::int8_t>(value);
        });
  }

  void BindUnsigned(std::string key, std::uint32_t& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) { return Decimal(FieldAt<std::uint32_t>(patch, at)); },
        [at](Patch& patch, std::string_view text) {
          // The full 32-bit range is accepted; "4294967296" throws.
          FieldAt<std::uint32_t>(patch, at) = ParseInteger<std::uint32_t>(text);
        });
  }

  void BindControl(std::string key, ControlId& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          const ControlId id = FieldAt<ControlId>(patch, at);
          // kNoControl is written as 65535 and 65535 reads back as kNoControl, so an empty route
          // comes back empty whatever kNoControl's own value is.
          return Decimal(id == dsp::kNoControl ? kNoControlText : static_cast<std::uint16_t>(id));
        },
        [at](Patch& patch, std::string_view text) {
          // Ids above the catalogue are kept as read: sanitising decides what each route makes
          // of them.
          const std::uint16_t id = ParseInteger<std::uint16_t>(text);
          FieldAt<ControlId>(patch, at) =
              id == kNoControlText ? dsp::kNoControl : static_cast<ControlId>(id);
        });
  }

  // Enums are written as their numbers; a number without an enumerator is kept for sanitising.
  template <typename Enum>
  void BindEnum(std::string key, Enum& field) {
    // One byte is required because the value is written through uint8_t and read back by
    // ParseInteger<std::uint8_t>; a wider enum could hold numbers the text cannot carry. Any value
    // in 0..255 is stored, enumerator or not; "256" throws.
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == 1);
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          return Decimal(static_cast<std::uint8_t>(FieldAt<Enum>(patch, at)));
        },
        [at](Patch& patch, std::string_view text) {
          FieldAt<Enum>(patch, at) = static_cast<Enum>(ParseInteger<std::uint8_t>(text));
        });
  }

  // Zero-terminated text in a fixed field; the field always keeps at least one terminator.
  template <std::size_t Size>
  void BindText(std::string key, char (&field)[Size]) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          const char* text = &FieldAt<char>(patch, at);
          // At most Size - 1 bytes are written even if the field holds no terminator, which
          // matches what the setter accepts.
          return Escape(std::string_view(text, ::strnlen(text, Size - 1)));
        },
        [at](Patch& patch, std::string_view text) {
          const std::string value = UpToNul(Unescape(text));
          // A value of Size bytes or more is refused, keeping room for the terminator: with Size
          // 16, a 15-byte value loads and a 16-byte one throws. The field is zeroed first, so no
          // bytes of an older, longer text remain after the new one.
          if (value.size() >= Size) throw std::runtime_error(kPatchTextTooLongMessage);
          char* field = &FieldAt<char>(patch, at);
          std::memset(field, 0, Size);
          std::memcpy(field, value.data(), value.size());
        });
  }

  // A route's expression is stored as its text and compiled again on reading. A text that does
  // not compile leaves a program that evaluates to 0 rather than refusing the whole patch.
  void BindExpression(std::string key, dsp::ExpressionProgram& field) {
    const std::size_t at = OffsetOf(field);
    Add(
        std::move(key),
        [at](const Patch& patch) {
          const auto& program = FieldAt<dsp::ExpressionProgram>(patch, at);
          // Unlike BindText, this scans the whole sizeof program.text, so a text that fills the
          // array without a terminator is written whole.
          return Escape(
              std::string_view(program.text, ::strnlen(program.text, sizeof program.text)));
        },
        [at](Patch& patch, std::string_view text) {
          const dsp::ExpressionCompileResult compiled =
              dsp::CompileExpression(UpToNul(Unescape(text)));
          // The compile result is assigned through an ExpressionProgram reference, so only that
          // part of it replaces the field.
          FieldAt<dsp::ExpressionProgram>(patch, at) =
              static_cast<const dsp::ExpressionProgram&>(compiled);
        });
  }

  void BindEnvelope(std::string_view prefix, EnvelopeParams& envelope) {
    // Each envelope gets seven float keys in this fixed order, each the prefix plus a stage name,
    // e.g. "fm.op2.env.decay".
    BindFloat(Key(prefix, ".attack"), envelope.attack);
    BindFloat(Key(prefix, ".decay"), envelope.decay);
    BindFloat(Key(prefix, ".sustain"), envelope.sustain);
    BindFloat(Key(prefix, ".release"), envelope.release);
    BindFloat(Key(prefix, ".attack_curve"), envelope.attack_curve);
    BindFloat(Key(prefix, ".decay_curve"), envelope.decay_curve);
    BindFloat(Key(prefix, ".release_curve"), envelope.release_curve);
  }

  // The old spelling of the voices' random skips: read, never written.
  void BindGrainMode(std::string key) {
    // There is no getter, so AppendKeys skips this binding and the key is never written. The
    // setter maps 1 to no skips and any other number to kDefaultRandomSkips. When a text holds
    // both this key and compat.voice_random_skips, whichever line comes later sets the field.
    table_.push_back(Binding{std::move(key), {}, [](Patch& patch, std::string_view text) {
                               patch.voice_random_skips =
                                   ParseInteger<std::uint32_t>(text) == kGrainModeNoSkips
                                       ? 0
                                       : kDefaultRandomSkips;
                             }});
  }

 private:
  template <typename Get, typename Set>
  void Add(std::string key, Get get, Set set) {
    // Table order is call order, which is the order keys are written in.
    table_.push_back(Binding{std::move(key), std::move(get), std::move(set)});
  }

  template <typename T>
  std::size_t OffsetOf(const T& field) const {
    // The field must lie inside layout_, at any depth. The offset counts bytes from the start of
    // the patch record and is the same for every Patch.
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&field) -
                                    reinterpret_cast<const char*>(&layout_));
  }

  static float DefaultFloatAt(std::size_t offset) {
    // A default-constructed patch, built when the first non-finite value is met, supplies the
    // value written in place of a non-finite float.
    static const Patch kDefaultPatch{};
    return FieldAt<float>(kDefaultPatch, offset);
  }

  const Patch& layout_;
  std::vector<Binding>& table_;
};

// Retired controls have no lock and no tempo division key.
template <typename Bind>
void ForEachLiveControl(Bind bind) {
  // Ids keep their catalogue numbers, so a retired id leaves a gap in the key numbering rather
  // than shifting the later keys.
  for (std::size_t id = 0; id < dsp::kControlCount; ++id) {
    if (!dsp::IsRetiredControl(static_cast<ControlId>(id))) bind(id);
  }
}

// Panels 10 and 14 belonged to the retired source and have no lock key.
bool IsRetiredPanel(std::size_t panel) {
  return panel == static_cast<std::size_t>(dsp::RandomPanel::RetiredSource) ||
         panel == static_cast<std::size_t>(dsp::RandomPanel::RetiredStrip);
}

void BindOutputStage(KeyTable& t, Patch& p) {
  // This group runs first, so grain.mode and these fx keys open the table. The other fx keys are
  // bound in BindUnisonAndEffects, and moving either set changes the written order.
  t.BindGrainMode("grain.mode");
  t.BindFloat("fx.warmth", p.fx.warmth);
  t.BindFloat("fx.trim", p.fx.trim);
  t.BindFloat("fx.resonance", p.fx.resonance);
  t.BindFloat("fx.postTone", p.fx.postTone);
  t.BindFloat("fx.stereoWidth", p.fx.stereoWidth);
  t.BindFloat("fx.brightness", p.fx.brightness);
}

void BindMacros(KeyTable& t, Patch& p) {
  for (std::size_t m = 0; m < dsp::kMacroCount; ++m) {
    dsp::RelativeMacro& macro = p.macro[m];
    // Macro and target indexes start at 0, e.g. "macro.1.target.0.depth".
    t.BindFlag(Key("macro.", m, ".present"), macro.present);
    t.BindText(Key("macro.", m, ".name"), macro.name);
    t.BindFloat(Key("macro.", m, ".amount"), macro.amount);
    for (std::size_t n = 0; n < dsp::kMacroTargetCount; ++n) {
      dsp::RelativeTarget& target = macro.target[n];
      t.BindControl(Key("macro.", m, ".target.", n, ".control"), target.control);
      t.BindEnum(Key("macro.", m, ".target.", n, ".mode"), target.mode);
      t.BindFloat(Key("macro.", m, ".target.", n, ".depth"), target.depth);
    }
  }
}

void BindCoreAndClassic(KeyTable& t, Patch& p) {
  t.BindEnum("architecture", p.architecture);
  t.BindEnum("quality", p.quality);
  t.BindFloat("fundamental_hz", p.fundamental_hz);
  t.BindFloat("gain", p.gain);
  t.BindFloat("velocity_sensitivity", p.velocity_sensitivity);
  t.BindFloat("osc.sine", p.osc.sine);
  t.BindFloat("osc.saw", p.osc.saw);
  t.BindFloat("osc.square", p.osc.square);
  t.BindFloat("osc.triangle", p.osc.triangle);
  t.BindFloat("osc.noise", p.osc.noise);
  t.BindFloat("osc.pulse_width", p.osc.pulse_width);
  t.BindFloat("osc.drift_cents", p.osc.drift_cents);

  t.BindFloat("classic.osc1Level", p.classic.osc1Level);
  t.BindFloat("classic.osc1Tune", p.classic.osc1Tune);
  t.BindFloat("classic.osc1Fine", p.classic.osc1Fine);
  t.BindFloat("classic.osc2Level", p.classic.osc2Level);
  t.BindFloat("classic.osc2Tune", p.classic.osc2Tune);
  t.BindFloat("classic.osc2Fine", p.classic.osc2Fine);
  t.BindFloat("classic.osc2PulseWidth", p.classic.osc2PulseWidth);
  t.BindEnum("classic.osc2_wave", p.classic.osc2_wave);
}

void BindLocks(KeyTable& t, Patch& p) {
  dsp::LockParams& lock = p.lock;
  ForEachLiveControl(
      [&](std::size_t id) { t.BindFlag(Key("lock.control.", id), lock.control[id]); });
  // Source-indexed locks exist only for the active sources; each key carries the source's own
  // index, not a count from 0.
  for (const std::size_t s : dsp::kActiveSourceIndices) {
    t.BindFlag(Key("lock.source.", s), lock.source[s]);
    t.BindFlag(Key("lock.filter.", s), lock.filter[s]);
    t.BindFlag(Key("lock.shape.", s), lock.shape[s]);
    t.BindFlag(Key("lock.mix.", s), lock.mix[s]);
  }
  // Panel indexes run from 0 to kRandomPanelLockCount - 1 without the two retired panels, which
  // leave gaps as retired controls do.
  for (std::size_t panel = 0; panel < dsp::kRandomPanelLockCount; ++panel) {
    if (!IsRetiredPanel(panel)) t.BindFlag(Key("lock.panel.", panel), lock.panel[panel]);
  }
  t.BindFlag("lock.space", lock.space);
  t.BindFlag("lock.motion", lock.motion);
  t.BindFlag("lock.voice", lock.voice);
  t.BindFlag("lock.bus_filter", lock.bus_filter);
  t.BindFlag("lock.mixer", lock.mixer);
}

void BindFilterAndEnvelope(KeyTable& t, Patch& p) {
  t.BindEnum("filter.model", p.filter.model);
  t.BindEnum("filter.mode", p.filter.mode);
  t.BindFloat("filter.cutoff", p.filter.cutoff);
  t.BindFloat("filter.resonance", p.filter.resonance);
  t.BindFloat("filter.drive", p.filter.drive);
  t.BindFloat("filter.keytrack", p.filter.keytrack);
  t.BindFloat("filter.env", p.filter.env);

  // release_enabled[0] belongs to the main envelope, and source s uses release_enabled[1 + s],
  // bound in BindSourceMixer; for example, source 2 uses release_enabled[3].
  t.BindFlag("env.release_enabled", p.release_enabled[0]);
  t.BindEnvelope("env", p.env);
}

void BindFm(KeyTable& t, Patch& p) {
  // Operators are numbered from 1 in keys, so "fm.op1.ratio" is op[0], while matrix cells count
  // from 0. Both loops take their bounds from the patch's arrays.
  for (std::size_t n = 1; n <= p.fm.op.size(); ++n) {
    dsp::FmOperator& op = p.fm.op[n - 1];
    t.BindFloat(Key("fm.op", n, ".ratio"), op.ratio);
    t.BindFloat(Key("fm.op", n, ".level"), op.level);
    t.BindFloat(Key("fm.op", n, ".feedback"), op.feedback);
    t.BindFlag(Key("fm.op", n, ".output"), p.fm.output[n - 1]);
    t.BindEnvelope(Key("fm.op", n, ".env"), op.env);
  }
  for (std::size_t cell = 0; cell < p.fm.matrix.size(); ++cell) {
    t.BindFloat(Key("fm.matrix.", cell), p.fm.matrix[cell]);
  }
}

void BindLayers(KeyTable& t, Patch& p) {
  t.BindUnsigned("add.partials", p.add.partials);
  t.BindFloat("add.slope", p.add.slope);
  t.BindFloat("add.odd_even", p.add.odd_even);
  t.BindFloat("add.stretch", p.add.stretch);
  t.BindFloat("add.shimmer", p.add.shimmer);
  t.BindFloat("hybrid.subtractive", p.hybrid.subtractive);
  t.BindFloat("hybrid.fm", p.hybrid.fm);
  t.BindFloat("hybrid.additive", p.hybrid.additive);
  t.BindFloat("hybrid.wavetable", p.hybrid.wavetable);
  t.BindEnum("wavetable.table", p.wavetable.table);
  t.BindFloat("wavetable.position", p.wavetable.position);
  t.BindFloat("wavetable.pitch", p.wavetable.pitch);
  // This is the key written for the voices' random skips; grain.mode only reads into the same
  // field.
  t.BindByte("compat.voice_random_skips", p.voice_random_skips);
}

void BindSourceMixer(KeyTable& t, Patch& p) {
  for (const std::size_t s : dsp::kActiveSourceIndices) {
    dsp::EngineMix& mix = p.mix.engine[s];
    // There is no dot between "engine" and the index: source 2 gives "mix.engine2.level", unlike
    // "rhythm.2.level" below.
    const std::string prefix = Key("mix.engine", s);
    t.BindFloat(Key(prefix, ".vibrato_rate"), mix.vibrato_rate);
    t.BindFloat(Key(prefix, ".vibrato_depth"), mix.vibrato_depth);
    t.BindFlag(Key(prefix, ".enabled"), mix.enabled);
    t.BindFloat(Key(prefix, ".level"), mix.level);
    t.BindFloat(Key(prefix, ".drive"), mix.drive);
    t.BindFloat(Key(prefix, ".tone"), mix.tone);
    t.BindFlag(Key(prefix, ".amp_env.release_enabled"), p.release_enabled[1 + s]);
    t.BindEnvelope(Key(prefix, ".amp_env"), mix.amp_env);
    t.BindEnvelope(Key(prefix, ".filter_env"), mix.filter_env);
    t.BindFlag(Key(prefix, ".filter_enabled"), mix.filter_enabled);
    t.BindEnum(Key(prefix, ".filter_model"), mix.filter_model);
    t.BindEnum(Key(prefix, ".filter_mode"), mix.filter_mode);
    t.BindFloat(Key(prefix, ".filter_cutoff"), mix.filter_cutoff);
    t.BindFloat(Key(prefix, ".filter_resonance"), mix.filter_resonance);
    t.BindFloat(Key(prefix, ".filter_amount"), mix.filter_amount);
    t.BindFlag(Key(prefix, ".delay_send_enabled"), mix.delay_send_enabled);
    t.BindFlag(Key(prefix, ".reverb_send_enabled"), mix.reverb_send_enabled);
    t.BindFloat(Key(prefix, ".delay_send"), mix.delay_send);
    t.BindFloat(Key(prefix, ".reverb_send"), mix.reverb_send);
  }
}

void BindUnisonAndEffects(KeyTable& t, Patch& p) {
  // unison.voices takes any 32-bit number; only ParseInteger's digit and range check applies here.
  t.BindUnsigned("unison.voices", p.unison.voices);
  t.BindFloat("unison.detune", p.unison.detune);
  t.BindFloat("unison.width", p.unison.width);
  t.BindFloat("unison.phase", p.unison.phase);
  t.BindFloat("unison.center", p.unison.center);

  dsp::EffectsParams& fx = p.fx;
  t.BindFlag("fx.saturation_enabled", fx.saturation_enabled);
  t.BindFlag("fx.tone_enabled", fx.tone_enabled);
  t.BindFlag("fx.chorus_enabled", fx.chorus_enabled);
  t.BindFlag("fx.delay_enabled", fx.delay_enabled);
  t.BindFlag("fx.reverb_enabled", fx.reverb_enabled);
  t.BindFloat("fx.saturation", fx.saturation);
  t.BindFloat("fx.tone", fx.tone);
  t.BindFloat("fx.chorus_mix", fx.chorus_mix);
  t.BindFloat("fx.chorus_rate", fx.chorus_rate);
  t.BindFloat("fx.chorus_depth", fx.chorus_depth);
  t.BindFloat("fx.delay_mix", fx.delay_mix);
  t.BindFloat("fx.delay_time", fx.delay_time);
  t.BindFloat("fx.delay_feedback", fx.delay_feedback);
  t.BindFloat("fx.reverb_mix", fx.reverb_mix);
  t.BindFloat("fx.reverb_size", fx.reverb_size);
  t.BindFloat("fx.reverb_decay", fx.reverb_decay);
  t.BindFloat("fx.reverb_damping", fx.reverb_damping);
  t.BindFloat("fx.reverb_width", fx.reverb_width);
}

void BindPerformance(KeyTable& t, Patch& p) {
  dsp::PerformanceParams& perf = p.performance;
  dsp::ChordKeyboard& keyboard = perf.keyboard;
  t.BindFlag("keyboard.chords.enabled", keyboard.enabled);
  for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad) {
    t.BindText(Key("keyboard.chord", pad, ".label"), keyboard.label[pad]);
    t.BindByte(Key("keyboard.chord", pad, ".count"), keyboard.chord[pad].count);
    for (std::size_t n = 0; n < dsp::kChordNoteCount; ++n) {
      // Keys such as "keyboard.chord3.note0"; every note slot is written, whatever the pad's
      // count.
      t.BindByte(Key("keyboard.chord", pad, ".note", n), keyboard.chord[pad].note[n]);
    }
  }

  // The sequence settings come before the steps in the text, unlike in the record.
  t.BindEnum("performance.voice_mode", perf.voice_mode);
  t.BindByte("performance.voice_limit", perf.voice_limit);
  t.BindEnum("performance.mode", perf.mode);
  t.BindByte("performance.bars", perf.bars);
  t.BindFloat("performance.bpm", perf.bpm);
  t.BindFloat("performance.gate", perf.gate);
  t.BindFloat("performance.swing", perf.swing);
  t.BindByte("performance.sequence_length", perf.sequence_length);
  t.BindByte("performance.sequence_rate", perf.sequence_rate);
  t.BindByte("performance.sequence_root", perf.sequence_root);
  t.BindFlag("performance.sequence_long_first", perf.sequence_long_first);
  for (std::size_t n = 0; n < dsp::kSequenceStepCount; ++n) {
    dsp::SequenceStep& step = perf.step[n];
    t.BindFlag(Key("performance.step", n, ".enabled"), step.enabled);
    // This is the only signed byte in the table, so a step note may be written with a leading
    // minus.
    t.BindSignedByte(Key("performance.step", n, ".note"), step.note);
    t.BindByte(Key("performance.step", n, ".velocity"), step.velocity);
  }
}

void BindRhythm(KeyTable& t, Patch& p) {
  for (std::size_t m = 0; m < dsp::kRhythmModuleCount; ++m) {
    dsp::RhythmModule& module = p.rhythm.modules[m];
    // Here the index follows a dot: "rhythm.0.step5.value", "rhythm.0.route1.depth".
    const std::string prefix = Key("rhythm.", m);
    t.BindFlag(Key(prefix, ".random_locked"), module.random_locked);
    t.BindFlag(Key(prefix, ".present"), module.present);
    t.BindFlag(Key(prefix, ".enabled"), module.enabled);
    t.BindFlag(Key(prefix, ".notes"), module.notes);
    t.BindUnsigned(Key(prefix, ".id"), module.id);
    t.BindByte(Key(prefix, ".length"), module.length);
    t.BindByte(Key(prefix, ".rate"), module.rate);
    t.BindByte(Key(prefix, ".octaves"), module.octaves);
    t.BindEnum(Key(prefix, ".pattern_direction"), module.pattern_direction);
    t.BindEnum(Key(prefix, ".note_direction"), module.note_direction);
    t.BindFloat(Key(prefix, ".level"), module.level);
    t.BindFloat(Key(prefix, ".gate"), module.gate);
    t.BindFloat(Key(prefix, ".swing"), module.swing);
    t.BindFloat(Key(prefix, ".smooth"), module.smooth);
    t.BindByte(Key(prefix, ".smooth_division"), module.smooth_division);
    for (std::size_t s = 0; s < dsp::kRhythmStepCount; ++s) {
      t.BindFlag(Key(prefix, ".step", s, ".enabled"), module.step[s].enabled);
      t.BindFloat(Key(prefix, ".step", s, ".value"), module.step[s].value);
    }
    for (std::size_t r = 0; r < dsp::kRhythmRouteCount; ++r) {
      dsp::RhythmRoute& route = module.route[r];
      t.BindFlag(Key(prefix, ".route", r, ".enabled"), route.enabled);
      t.BindControl(Key(prefix, ".route", r, ".destination"), route.destination);
      t.BindEnum(Key(prefix, ".route", r, ".mode"), route.mode);
      t.BindFloat(Key(prefix, ".route", r, ".depth"), route.depth);
    }
  }
}

void BindModulation(KeyTable& t, Patch& p) {
  // LFOs count from 1 in keys ("mod.lfo1.rate" is lfo[0]); the routes below count from 0.
  for (std::size_t n = 1; n <= dsp::kLfoCount; ++n) {
    dsp::LfoParams& lfo = p.mod.lfo[n - 1];
    t.BindFloat(Key("mod.lfo", n, ".rate"), lfo.rate);
    t.BindFloat(Key("mod.lfo", n, ".depth"), lfo.depth);
    t.BindFloat(Key("mod.lfo", n, ".phase"), lfo.phase);
    t.BindEnum(Key("mod.lfo", n, ".shape"), lfo.shape);
  }
  for (std::size_t n = 0; n < dsp::kModRouteCount; ++n) {
    dsp::ModRoute& route = p.mod.route[n];
    const std::string prefix = Key("mod.route", n);
    t.BindFlag(Key(prefix, ".enabled"), route.enabled);
    t.BindEnum(Key(prefix, ".source"), route.source);
    t.BindControl(Key(prefix, ".destination"), route.destination);
    t.BindEnum(Key(prefix, ".mode"), route.mode);
    t.BindEnum(Key(prefix, ".curve"), route.curve);
    t.BindByte(Key(prefix, ".cc"), route.cc);
    t.BindFloat(Key(prefix, ".depth"), route.depth);
    t.BindFloat(Key(prefix, ".bias"), route.bias);
    t.BindFloat(Key(prefix, ".slew"), route.slew);
    t.BindByte(Key(prefix, ".slew_division"), route.slew_division);
    t.BindFlag(Key(prefix, ".random_locked"), route.random_locked);
    // This is written from the copy DeriveTextFields prepared, so it reflects enabled and
    // Assigned(); on reading, a value stated in the text replaces the derived one.
    t.BindFlag(Key(prefix, ".bypassed"), route.bypassed);
    t.BindExpression(Key(prefix, ".expression"), route.expression);
  }
}

void BindEngineRoutesAndTempo(KeyTable& t, Patch& p) {
  for (std::size_t n = 0; n < dsp::kEngineRouteCount; ++n) {
    dsp::EngineRoute& route = p.route.engine[n];
    // "route.engine" joins its index without a dot, as mix.engine does.
    const std::string prefix = Key("route.engine", n);
    t.BindFlag(Key(prefix, ".enabled"), route.enabled);
    t.BindEnum(Key(prefix, ".source"), route.source);
    t.BindEnum(Key(prefix, ".target"), route.target);
    t.BindControl(Key(prefix, ".control"), route.control);
    t.BindEnum(Key(prefix, ".adapter"), route.adapter);
    t.BindFloat(Key(prefix, ".amount"), route.amount);
    t.BindFloat(Key(prefix, ".bias"), route.bias);
    t.BindFloat(Key(prefix, ".slew"), route.slew);
    t.BindByte(Key(prefix, ".slew_division"), route.slew_division);
  }
  ForEachLiveControl(
      [&](std::size_t id) { t.BindByte(Key("tempo.control", id), p.tempo.control[id]); });
}

}  // namespace

void DeriveTextFields(Patch& patch) {
  // Writing shows the derived stages; reading resolves the blank patch first so the file's
  // stated stages win.
  dsp::ResolveReleaseStages(patch);
  // A switched-off slot that still holds settings is shown as bypassed, an idle one is not.
  for (dsp::ModRoute& route : patch.mod.route) {
    // An enabled route is never bypassed. A disabled route is marked bypassed only when Assigned()
    // says it holds settings, so an idle slot writes 0.
    route.bypassed = route.enabled ? false : route.Assigned();
  }
}

namespace {

std::vector<Binding> BuildKeyTable() {
  // Only the places of the fields are taken from this patch; its values are never read.
  const auto layout = std::make_unique<Patch>();
  // The layout patch is freed when the function returns; the bindings stay valid because they hold
  // offsets, not addresses in this patch.
  Patch& patch = *layout;
  std::vector<Binding> table;
  // The table is sized by kPatchKeyCount; a table longer than that simply grows.
  table.reserve(kPatchKeyCount);
  KeyTable t(patch, table);
  // This call sequence fixes the written key order. Reading does not depend on it, since
  // out-of-order keys are found through the key index, but texts written before and after a
  // reordering differ byte for byte.
  BindOutputStage(t, patch);
  BindMacros(t, patch);
  BindCoreAndClassic(t, patch);
  BindLocks(t, patch);
  BindFilterAndEnvelope(t, patch);
  BindFm(t, patch);
  BindLayers(t, patch);
  BindSourceMixer(t, patch);
  BindUnisonAndEffects(t, patch);
  BindPerformance(t, patch);
  BindRhythm(t, patch);
  BindModulation(t, patch);
  BindEngineRoutesAndTempo(t, patch);
  return table;
}

}  // namespace

const std::vector<Binding>& PatchKeyTable() {
  // Constant for the life of the program; built on first use, safely from any thread.
  static const std::vector<Binding> kTable = BuildKeyTable();
  // If building throws, the exception reaches the caller and the next call tries again, as with
  // any function-local static.
  return kTable;
}

}  // namespace vantorel::io
