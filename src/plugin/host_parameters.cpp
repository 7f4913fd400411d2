/*
 * Maps the plugin's flat list of host parameter indices onto the synth, with each index having a
 * normalised 0..1 position. Most indices stand for a dsp control, and a block of 25 stands for
 * host-only extras kept in the patch or the configuration. SourceOf decides which kind an index
 * is, and ParameterToActual and ParameterFromActual convert between a position and an actual
 * value. ParameterValue and SetParameterValue read or write a Configuration through those
 * conversions, and GetParameterInfo describes each index for the host, with retired rows kept as
 * non-automatable placeholders. HostParameter exposes one index to the framework: it keeps its
 * position in an atomic and bumps a shared revision counter when a snapped position changes.
 */
#include "plugin/host_parameters.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "core/number_text.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/filters.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::plugin {

namespace {

// One host-only setting in actual units: a normalised 0..1 maps linearly onto minimum..maximum,
// and discrete ones round to whole numbers.
struct Extra {
  const char* id;
  const char* name;
  float minimum;
  float maximum;
  float defaultValue;
  bool discrete;
};

// A row's place is the extra number that SourceOf derives from the host index and that ReadExtra
// and WriteExtra switch on, so a row cannot move without renumbering both switches; rows 6, 10 and
// 24 are retired and read as 0.
constexpr Extra kExtras[kExtraCount] = {
    {"architecture", "Architecture", 0, 4, 0, true},
    {"osc2_wave", "Classic Osc 2 Wave", 0, 3, 0, true},
    {"bus_filter", "Bus Filter Type", 0, 4, 0, true},
    {"sub_filter", "Sub Filter Type", 0, 4, 0, true},
    {"fm_filter", "FM Filter Type", 0, 4, 0, true},
    {"add_filter", "Add Filter Type", 0, 4, 0, true},
    {"grain_filter", kRetiredParameterName, 0, 4, 0, true},
    {"sub_on", "Sub Enabled", 0, 1, 1, true},
    {"fm_on", "FM Enabled", 0, 1, 1, true},
    {"add_on", "Add Enabled", 0, 1, 1, true},
    {"grain_on", kRetiredParameterName, 0, 1, 1, true},
    {"drive_on", "Saturation Enabled", 0, 1, 1, true},
    {"tone_on", "Tone Enabled", 0, 1, 1, true},
    {"chorus_on", "Chorus Enabled", 0, 1, 1, true},
    {"delay_on", "Delay Enabled", 0, 1, 1, true},
    {"reverb_on", "Reverb Enabled", 0, 1, 1, true},
    {"seq_on", "Sequencer Enabled", 0, 1, 0, true},
    {"solo", "Solo Voice", 0, 1, 0, true},
    {"latch", "Latch", 0, 1, 0, true},
    {"host_sync", "Host Tempo Sync", 0, 1, 1, true},
    {"tempo", "Manual Tempo", 30, 300, 120, false},
    {"seq_gate", "Sequence Gate", 0.05f, 1, 0.72f, false},
    {"seq_swing", "Sequence Swing", 0, 0.49f, 0, false},
    {"seq_bars", "Sequence Bars (1/2/4/8)", 0, 3, 0, true},
    {"grain_cloud", kRetiredParameterName, 0, 1, 0, true},
};

// Host index of the "tempo" extra (176 + 20); it is the only extra given a unit.
constexpr int kTempoIndex = 196;
constexpr const char* kTempoUnit = " BPM";
constexpr const char* kControlIdPrefix = "control_";

// Which source a host index stands for.
struct Source {
  enum class Kind { Control, Extra, None } kind = Kind::None;
  int number = 0;  // control id or extra number
};

Source SourceOf(int index) {
  if (index >= 0 && index < kFirstExtraIndex) return {Source::Kind::Control, index};
  if (index >= kFirstExtraIndex && index < kFirstExtraIndex + kExtraCount)
    return {Source::Kind::Extra, index - kFirstExtraIndex};
  if (index >= kFirstExtraIndex + kExtraCount && index < kHostParameterCount)
    return {Source::Kind::Control, index - kExtraCount};
  return {};
}

// A normalised value from a host or a computation: above 1 is 1; negative, NaN or infinite is 0.
float Clean(float v) {
  if (!std::isfinite(v) || v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// std::round rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float RoundHalfAway(float v) {
  return std::round(v);
}

dsp::ControlId Control(int id) {
  return static_cast<dsp::ControlId>(id);
}

// The filter model and mode pair as the single filter-type number (0..4) that an extra shows.
float FilterTypeOf(dsp::FilterModel model, dsp::FilterMode mode) {
  return static_cast<float>(static_cast<int>(dsp::FilterTypeFor(model, mode)));
}

void SetFilterType(dsp::FilterModel& model, dsp::FilterMode& mode, int t) {
  // A type outside 0..4 falls back to 0 before it reaches FilterModelFor and FilterModeFor.
  const auto type = static_cast<dsp::FilterType>(t >= 0 && t <= 4 ? t : 0);
  model = dsp::FilterModelFor(type);
  mode = dsp::FilterModeFor(type);
}

// which is 0..4 in the order saturation, tone, chorus, delay, reverb, and it is not bounds-checked
// here; both callers pass extra number minus 11 for extras 11..15.
bool* EffectSwitch(dsp::Patch& patch, int which) {
  auto& fx = patch.fx;
  bool* switches[] = {&fx.saturation_enabled, &fx.tone_enabled, &fx.chorus_enabled,
                      &fx.delay_enabled, &fx.reverb_enabled};
  return switches[which];
}

// Returns each extra's actual value in the units of its kExtras row; ParameterFromActual then
// turns it into a position.
float ReadExtra(const Configuration& configuration, int extra) {
  const auto& patch = configuration.patch;
  switch (extra) {
    case 0:
      return static_cast<float>(static_cast<int>(patch.architecture));
    case 1:
      return static_cast<float>(static_cast<int>(patch.classic.osc2_wave));
    case 2:
      return FilterTypeOf(patch.filter.model, patch.filter.mode);
    case 3:
    case 4:
    case 5: {
      // Extras 3..5 are the filter types of mix engine layers 0..2; extras 7..9 below are the same
      // layers' switches.
      const auto& mix = patch.mix.engine[static_cast<std::size_t>(extra - 3)];
      return FilterTypeOf(mix.filter_model, mix.filter_mode);
    }
    case 7:
    case 8:
    case 9:
      return patch.mix.engine[static_cast<std::size_t>(extra - 7)].enabled ? 1.0f : 0.0f;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return *EffectSwitch(const_cast<dsp::Patch&>(patch), extra - 11) ? 1.0f : 0.0f;
    case 16:
      return patch.performance.mode == dsp::PerformanceMode::Sequence ? 1.0f : 0.0f;
    case 17:
      return patch.performance.voice_mode == dsp::VoiceMode::Solo ? 1.0f : 0.0f;
    case 18:
      return configuration.latch ? 1.0f : 0.0f;
    case 19:
      return configuration.hostSync ? 1.0f : 0.0f;
    case 20:
      return patch.performance.bpm;
    case 21:
      return patch.performance.gate;
    case 22:
      return patch.performance.swing;
    // A stored bar count maps back to the 0..3 step: 1 gives 0, 2 gives 1, 3 or 4 give 2, and
    // anything above 4 gives 3.
    case 23: {
      const int bars = patch.performance.bars;
      if (bars <= 1) return 0.0f;
      if (bars == 2) return 1.0f;
      if (bars <= 4) return 2.0f;
      return 3.0f;
    }
    default:
      return 0.0f;  // the retired extras
  }
}

// actual comes from ParameterToActual, so discrete extras arrive already rounded. Switches read as
// on above 0.5, and t truncates, with NaN or infinity becoming 0.
void WriteExtra(Configuration& configuration, int extra, float actual) {
  auto& patch = configuration.patch;
  const bool on = actual > 0.5f;
  const int t = std::isfinite(actual) ? static_cast<int>(actual) : 0;
  switch (extra) {
    case 0:
      // The whole patch goes through SanitizePatch straight after the architecture changes.
      patch.architecture = static_cast<dsp::Architecture>(t);
      dsp::SanitizePatch(patch);
      break;
    case 1:
      patch.classic.osc2_wave = static_cast<dsp::ClassicWave>(t);
      break;
    case 2:
      SetFilterType(patch.filter.model, patch.filter.mode, t);
      break;
    case 3:
    case 4:
    case 5: {
      auto& mix = patch.mix.engine[static_cast<std::size_t>(extra - 3)];
      SetFilterType(mix.filter_model, mix.filter_mode, t);
      break;
    }
    case 7:
    case 8:
    case 9:
      patch.mix.engine[static_cast<std::size_t>(extra - 7)].enabled = on;
      break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      *EffectSwitch(patch, extra - 11) = on;
      break;
    case 16:
      patch.performance.mode = on ? dsp::PerformanceMode::Sequence : dsp::PerformanceMode::Off;
      break;
    case 17:
      patch.performance.voice_mode = on ? dsp::VoiceMode::Solo : dsp::VoiceMode::Poly;
      break;
    case 18:
      configuration.latch = on;
      break;
    case 19:
      configuration.hostSync = on;
      break;
    case 20:
      // Continuous extras are stored as given, within the range ParameterToActual maps onto, such
      // as 30..300 for tempo.
      patch.performance.bpm = actual;
      break;
    case 21:
      patch.performance.gate = actual;
      break;
    case 22:
      patch.performance.swing = actual;
      break;
    case 23: {
      // t is clamped to 0..3 and becomes a bar count of 1, 2, 4 or 8; for example, step 2 gives 1
      // << 2 = 4 bars.
      const auto bars = static_cast<std::uint8_t>(1 << (t < 0 ? 0 : (t > 3 ? 3 : t)));
      if (bars != patch.performance.bars) {
        // A new bar count starts the sequence afresh; its root stays where the player left it.
        patch.performance.sequence_length = 0;
        patch.performance.sequence_rate = 4;
        patch.performance.sequence_long_first = false;
      }
      patch.performance.bars = bars;
      break;
    }
    default:
      break;  // the retired extras hold nothing
  }
}

// Whether the configuration already stands at normalised position v: its value reads as v, or as
// v once the host parameter has snapped it.
bool HoldsPosition(const Configuration& configuration, int index, float v) {
  // held is the current position. The second test passes it through the actual value and back, as
  // HostParameter::setValue snaps positions, so a position that differs from held only by that
  // snap still counts as held.
  const float held = ParameterValue(configuration, index);
  return held == v || ParameterFromActual(index, ParameterToActual(index, held)) == v;
}

std::int32_t VersionOfControl(int id) {
  if (id <= 193) return 1;
  if (id <= 197) return 2;
  if (id <= 201) return 3;
  if (id <= 224) return 4;
  return 5;
}

// index is the host index, and the envelope ranges below test it; for host indices below 176 it
// equals the control id.
std::string NameOfControl(int index, int id, const dsp::ControlDescriptor& descriptor) {
  // A few rows read better under the name the effects panel gives them.
  switch (id) {
    case 143:
      return "SPACE / CHORUS";
    case 149:
      return "SPACE / REVERB";
    case 151:
      return "SPACE / DECAY";
    default:
      break;
  }
  std::string name = std::string(descriptor.group) + " / " + std::string(descriptor.name);
  // The per-engine envelope rows share group and name; the engine prefix tells them apart.
  if (index >= 85 && index <= 95) return "Sub / " + name;
  if (index >= 96 && index <= 106) return "FM / " + name;
  if (index >= 107 && index <= 117) return "Add / " + name;
  return name;
}

}  // namespace

// Description rows for retired control ids, giving the unit, range, default and version the host
// sees under that id.
const RetiredParameter kRetiredParameters[36] = {
    {63, " ms", 2, 500, 42, false, 1},
    {64, "", 0, 1, 0.35f, false, 1},
    {65, " /s", 0.5f, 240, 24, false, 1},
    {66, "", 0, 1, 0.25f, false, 1},
    {67, " st", 0, 36, 0.08f, false, 1},
    {68, "", 0, 1, 0.15f, false, 1},
    {72, "", 0, 2, 0, false, 1},
    {76, "", 0, 2, 1, false, 1},
    {80, "", 0, 1, 0, false, 1},
    {84, "", -1, 1, 0, false, 1},
    {118, " s", 0.0001f, 10, 0.008f, false, 1},
    {119, " s", 0.0001f, 20, 0.18f, false, 1},
    {120, "", 0, 1, 0.72f, false, 1},
    {121, " s", 0.0001f, 30, 0.28f, false, 1},
    {122, " Hz", 20, 24000, 18000, false, 1},
    {123, "", 0, 0.995f, 0.08f, false, 1},
    {124, " s", 0.0001f, 10, 0.002f, false, 1},
    {125, " s", 0.0001f, 20, 0.24f, false, 1},
    {126, "", 0, 1, 0, false, 1},
    {127, " s", 0.0001f, 30, 0.2f, false, 1},
    {128, "", -1, 1, 0.18f, false, 1},
    {132, "", 0, 1, 1, false, 1},
    {136, "", 0, 1, 1, false, 1},
    {165, " ms", 2, 2000, 42, false, 1},
    {166, " oct", -6, 6, 0, false, 1},
    {167, " oct", -6, 6, 0, false, 1},
    {168, " s", 0.0001f, 10, 0.001f, false, 1},
    {169, " s", 0.0001f, 20, 2.5f, false, 1},
    {170, "", 0, 1, 0, false, 1},
    {171, " s", 0.0001f, 30, 0.2f, false, 1},
    {172, " s", 0.0001f, 10, 0.001f, false, 1},
    {173, " s", 0.0001f, 20, 2.5f, false, 1},
    {174, "", 0, 1, 0, false, 1},
    {175, " s", 0.0001f, 30, 0.2f, false, 1},
    {192, " Hz", 0.01f, 40, 5, false, 1},
    {193, " ct", 0, 200, 0, false, 1},
};

// Searches the 36 rows linearly and returns the first row with that control id by value; an id
// with no row gives nullopt.
std::optional<RetiredParameter> GetRetiredParameter(int control) {
  for (const auto& row : kRetiredParameters)
    if (row.control == control) return row;
  return std::nullopt;
}

// Extras are checked first, then retired controls, then live controls from the catalogue. An index
// outside 0..250, or a control id without a descriptor, returns a default ParameterInfo with an
// empty id.
ParameterInfo GetParameterInfo(int index) {
  ParameterInfo info;
  const Source source = SourceOf(index);
  if (source.kind == Source::Kind::Extra) {
    const Extra& extra = kExtras[source.number];
    info.id = extra.id;
    info.name = extra.name;
    info.unit = index == kTempoIndex ? kTempoUnit : "";
    info.minimum = extra.minimum;
    info.maximum = extra.maximum;
    info.defaultValue = extra.defaultValue;
    info.discrete = extra.discrete;
    info.version = 1;
    // 182, 186 and 200 are the retired extras 6, 10 and 24, so they are marked not automatable.
    info.automatable = !(index == 182 || index == 186 || index == 200);
    return info;
  }
  if (source.kind == Source::Kind::None) return info;

  const int id = source.number;
  if (const auto retired = GetRetiredParameter(id)) {
    info.id = kControlIdPrefix + std::to_string(id);
    info.name = kRetiredParameterName;
    info.unit = retired->unit;
    info.minimum = retired->minimum;
    info.maximum = retired->maximum;
    info.defaultValue = retired->defaultValue;
    info.discrete = retired->discrete;
    info.version = retired->version;
    info.automatable = false;
    return info;
  }
  const auto* descriptor = dsp::DescriptorFor(Control(id));
  if (descriptor == nullptr) return info;
  info.id = kControlIdPrefix + std::to_string(id);
  info.name = NameOfControl(index, id, *descriptor);
  info.unit = std::string(descriptor->unit);
  info.minimum = descriptor->minimum;
  info.maximum = descriptor->maximum;
  info.defaultValue = descriptor->default_value;
  // Only integer-scaled controls count as discrete, which gives them whole steps in getNumSteps.
  info.discrete = descriptor->scale == dsp::ControlScale::Integer;
  info.version = VersionOfControl(id);
  info.automatable = true;
  return info;
}

// The position is cleaned first, so NaN or out-of-range input maps to an end of the range. Extras
// map linearly: tempo at 0.5 is 30 + 270 × 0.5 = 165 BPM, and architecture at 0.3 is 4 × 0.3 =
// 1.2, rounded to 1.
float ParameterToActual(int index, float normalized) {
  const float v = Clean(normalized);
  const Source source = SourceOf(index);
  if (source.kind == Source::Kind::Control)
    return dsp::ControlFromNormalized(Control(source.number), v);
  if (source.kind == Source::Kind::Extra) {
    const Extra& extra = kExtras[source.number];
    const float actual = extra.minimum + (extra.maximum - extra.minimum) * v;
    return extra.discrete ? RoundHalfAway(actual) : actual;
  }
  return 0.0f;
}

// This is the inverse of ParameterToActual: discrete extras round before dividing, and Clean
// clamps the result. Architecture 2 gives 0.5, and a tempo of 400 gives (400 - 30) / 270 ≈ 1.37,
// which is held as 1; unknown indices read as 0.
float ParameterFromActual(int index, float actual) {
  const Source source = SourceOf(index);
  if (source.kind == Source::Kind::Control)
    return Clean(dsp::ControlToNormalized(Control(source.number), actual));
  if (source.kind == Source::Kind::Extra) {
    const Extra& extra = kExtras[source.number];
    const float a = extra.discrete ? RoundHalfAway(actual) : actual;
    return Clean((a - extra.minimum) / (extra.maximum - extra.minimum));
  }
  return 0.0f;
}

// Controls are read from the patch through the catalogue's normalisation; extras are read through
// ReadExtra and then ParameterFromActual.
float ParameterValue(const Configuration& configuration, int index) {
  const Source source = SourceOf(index);
  if (source.kind == Source::Kind::Control) {
    const auto id = Control(source.number);
    return Clean(dsp::ControlToNormalized(id, dsp::ReadControl(configuration.patch, id)));
  }
  if (source.kind == Source::Kind::Extra)
    return ParameterFromActual(index, ReadExtra(configuration, source.number));
  return 0.0f;
}

void SetParameterValue(Configuration& configuration, int index, float normalized) {
  const float v = Clean(normalized);
  const Source source = SourceOf(index);
  if (source.kind == Source::Kind::Control) {
    // Logarithmic ranges do not map every stored value back onto itself through a normalised
    // position: writing a position the configuration already holds would move the stored value
    // by a float step, and a project saved and reopened again and again would drift.
    if (HoldsPosition(configuration, index, v)) return;
    const auto id = Control(source.number);
    dsp::WriteControlUnchecked(configuration.patch, id, dsp::ControlFromNormalized(id, v));
  } else if (source.kind == Source::Kind::Extra) {
    // Discrete extras skip the held-position test and are always written; WriteExtra resets the
    // sequence only when a written bar count differs from the stored one.
    if (!kExtras[source.number].discrete && HoldsPosition(configuration, index, v)) return;
    WriteExtra(configuration, source.number, ParameterToActual(index, v));
  }
}

// Delegates so that GetParameterInfo runs once and the same description feeds both the framework
// attributes and the stored info.
HostParameter::HostParameter(int hostIndex, std::atomic<std::uint64_t>& revisionCounter)
    : HostParameter(hostIndex, revisionCounter, GetParameterInfo(hostIndex)) {}

HostParameter::HostParameter(int hostIndex, std::atomic<std::uint64_t>& revisionCounter,
                             ParameterInfo described)
    : juce::RangedAudioParameter(juce::ParameterID(described.id, described.version), described.name,
                                 juce::AudioProcessorParameterWithIDAttributes()
                                     .withLabel(described.unit)
                                     .withAutomatable(described.automatable)),
      index(static_cast<std::uint64_t>(hostIndex)),
      info(std::move(described)),
      revision(revisionCounter),
      value(0.0f) {
  const int i = hostIndex;
  // The framework range uses this file's own mapping for from-position and to-position, plus a
  // snap that takes an actual value through a position and back, so discrete extras snap to whole
  // steps.
  range = juce::NormalisableRange<float>(
      info.minimum, info.maximum, [i](float, float, float v) { return ParameterToActual(i, v); },
      [i](float, float, float v) { return ParameterFromActual(i, v); },
      [i](float, float, float v) { return ParameterToActual(i, ParameterFromActual(i, v)); });
  // The stored position starts at the default's position rather than at 0.
  value.store(getDefaultValue());
}

HostParameter::~HostParameter() = default;

float HostParameter::getValue() const {
  return value.load(std::memory_order_relaxed);
}

void HostParameter::setValue(float newValue) {
  const int i = static_cast<int>(index);
  // A raw host position is snapped to the nearest position the parameter can hold; for example,
  // architecture at 0.3 becomes actual 1 and is stored as 0.25.
  const float snapped = ParameterFromActual(i, ParameterToActual(i, newValue));
  const float old = value.exchange(snapped, std::memory_order_relaxed);
  // Only a real change bumps the shared counter. Release ordering means a thread that acquires the
  // new count also sees this value.
  if (snapped != old) revision.fetch_add(1, std::memory_order_release);
}

float HostParameter::getDefaultValue() const {
  // The default is stored in actual units, so it goes through the same mapping as any actual
  // value.
  return ParameterFromActual(static_cast<int>(index), info.defaultValue);
}

int HostParameter::getNumSteps() const {
  // Counts every whole value in the range: 0..4 gives 5 steps, and an on/off switch gives 2.
  if (info.discrete) return static_cast<int>(info.maximum - info.minimum) + 1;
  return juce::RangedAudioParameter::getNumSteps();
}

bool HostParameter::isDiscrete() const {
  return info.discrete;
}

bool HostParameter::isBoolean() const {
  // Only discrete parameters spanning exactly one unit, such as the 0..1 switches, are boolean;
  // the 0..3 bar step is not.
  return info.discrete && info.maximum - info.minimum == 1.0f;
}

juce::String HostParameter::getText(float normalisedValue, int maximumStringLength) const {
  const float actual = ParameterToActual(static_cast<int>(index), normalisedValue);
  juce::String text;
  if (info.discrete) {
    // Whole numbers print without a decimal point ("3"), as hosts show step values.
    text = actual == std::floor(actual) ? juce::String(static_cast<long long>(actual))
                                        : juce::String(actual);
  } else {
    const float magnitude = std::abs(actual);
    // The number of decimals follows magnitude: 18000 prints as "18000.0", 0.72 as "0.72" and
    // 0.008 as "0.0080".
    const int decimals = magnitude >= 100.0f ? 1 : (magnitude < 0.01f ? 4 : 2);
    // Written here rather than by the framework's number-to-text conversion, whose rounding and
    // form have changed between framework versions; the classic locale keeps the decimal point.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << static_cast<double>(actual);
    text = juce::String(out.str());
  }
  // A maximum length of zero or less means the text is not shortened.
  return maximumStringLength > 0 ? text.substring(0, maximumStringLength) : text;
}

float HostParameter::getValueForText(const juce::String& text) const {
  // The text's leading number, whatever follows it ("440 Hz", "12 34" is 12); a text without a
  // number ("loud") reads as 0. A number beyond a float's range keeps its sign at the float's
  // end, so the range clamps it to its own end rather than it turning infinite.
  constexpr double kLargest = std::numeric_limits<float>::max();
  const double actual =
      std::clamp(core::ReadLeadingNumber(text.toStdString()), -kLargest, kLargest);
  return ParameterFromActual(static_cast<int>(index), static_cast<float>(actual));
}

const juce::NormalisableRange<float>& HostParameter::getNormalisableRange() const {
  return range;
}

}  // namespace vantorel::plugin
