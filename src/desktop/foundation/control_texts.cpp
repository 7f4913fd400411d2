/*
 * Turns control values into text and back for sliders, menus and readouts. Relative macros show a
 * ratio when all their targets scale by one depth, and a percentage otherwise. Tempo-synced
 * controls show and accept division labels. The visual_v2 readouts choose dB, Hz/kHz or ms from
 * the control's kind and unit. Parsing mirrors the display, and it falls back to the leading
 * number of the typed text.
 */
#include "desktop/foundation/control_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/number_text.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {
namespace {

// The name given to an id that has no descriptor.
inline constexpr const char* kNoDescriptorName = "CONTROL";
inline constexpr const char* kSubtractivePrefix = "SUB / ";
inline constexpr const char* kFmPrefix = "FM / ";
inline constexpr const char* kAdditivePrefix = "ADD / ";
inline constexpr const char* kNameSeparator = " / ";

inline constexpr const char* kMacroTooltip =
    "Relative macro: source settings stay intact. Double-click for neutral. Right-click to edit "
    "targets and amounts.";
inline constexpr const char* kTimingTooltip =
    "Right-click for TEMPO SYNC: Free, straight, dotted or triplet. A synced dial selects musical "
    "divisions.";
inline constexpr const char* kControlTooltip = "Right-click for modulation, pinning and locks.";

inline constexpr const char* kFreeItem = "FREE / seconds or Hz";
inline constexpr const char* kStraightMenu = "STRAIGHT";
inline constexpr const char* kDottedMenu = "DOTTED";
inline constexpr const char* kTripletMenu = "TRIPLET";
inline constexpr const char* kOutsideRangeSuffix = " / outside range";

inline constexpr const char* kReadoutNotFinite = "--";
inline constexpr const char* kReadoutMuted = "-inf dB";
inline constexpr const char* kDecibelUnit = " dB";
inline constexpr const char* kKilohertzUnit = " kHz";
inline constexpr const char* kHertzUnit = " Hz";
inline constexpr const char* kMillisecondsUnit = " ms";
// Units as the catalogue spells them, without their leading space.
inline constexpr const char* kHertzUnitName = "Hz";
inline constexpr const char* kSecondsUnitName = "s";

// Takes an explicit byte length, so text does not need a terminator, as with fixed-size macro
// names.
juce::String Utf8(std::string_view text) {
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Macro ids form one contiguous range from kControlMacro1 to kControlMacro8.
bool IsMacro(dsp::ControlId id) {
  return id >= dsp::kControlMacro1 && id <= dsp::kControlMacro8;
}

// Precondition: IsMacro(id). The macro is found by its offset from the first macro id.
const dsp::RelativeMacro& MacroOf(const dsp::Patch& patch, dsp::ControlId id) {
  return patch.macro[static_cast<std::size_t>(id - dsp::kControlMacro1)];
}

// The framework's fixed-decimals form ("0.50" for 0.5 with 2 decimals).
juce::String Fixed(double value, int decimals) {
  return juce::String(value, decimals);
}

// The value rounded to the nearest integer and printed as one. Values past the range of a 64-bit
// integer (never a control's) keep the framework's general form instead of overflowing.
juce::String Rounded(double value) {
  const double rounded = std::round(value);
  if (std::abs(rounded) >= 9.0e18) return juce::String(rounded, 0);
  return juce::String(static_cast<juce::int64>(rounded));
}

// Units are trimmed before comparison, so spacing in the catalogue does not matter.
juce::String TrimmedUnit(const dsp::ControlDescriptor& descriptor) {
  return Utf8(descriptor.unit).trim();
}

// Every assigned target of a macro is a scale target of one depth: the macro then multiplies its
// targets by one common ratio.
const dsp::RelativeTarget* CommonScaleTarget(const dsp::RelativeMacro& macro) {
  // Unassigned targets are skipped. A macro with no assigned target also gives null, so it shows
  // as a percentage.
  const dsp::RelativeTarget* first = nullptr;
  for (const dsp::RelativeTarget& target : macro.target) {
    if (target.control == dsp::kNoControl) continue;
    if (target.mode != dsp::RelativeMode::scale) return nullptr;
    if (first == nullptr) {
      first = &target;
    } else if (target.depth != first->depth) {
      return nullptr;
    }
  }
  return first;
}

juce::String MacroValueText(const dsp::RelativeMacro& macro, double position) {
  if (const dsp::RelativeTarget* target = CommonScaleTarget(macro)) {
    // Depth 1 at position 0.5 gives 2^0.5 = "1.41x", and position -1 gives "0.50x".
    return Fixed(std::pow(2.0, position * static_cast<double>(target->depth)), 2) + "x";
  }
  // 0.25 reads "+25.0%". Zero gets no sign, and a negative value carries its own minus.
  return (position > 0.0 ? "+" : "") + Fixed(position * 100.0, 1) + "%";
}

double MacroValueFromText(const dsp::RelativeMacro& macro, const juce::String& text) {
  const double number = LeadingNumber(text);
  // A trailing "x" is read as a ratio against the first assigned scale target with non-zero depth:
  // "2x" at depth 1 gives log2(2)/1 = 1. The ratio is floored at 1e-6, so zero or a negative value
  // stays finite. Without such a target, the text falls through to the percentage reading.
  if (text.trim().endsWithIgnoreCase("x")) {
    for (const dsp::RelativeTarget& target : macro.target) {
      if (target.control == dsp::kNoControl || target.mode != dsp::RelativeMode::scale ||
          target.depth == 0.0f) {
        continue;
      }
      return std::log2(std::max(number, 0.000001)) / static_cast<double>(target.depth);
    }
  }
  // A percentage: "25" or "25%" gives 0.25.
  return number / 100.0;
}

juce::String TooltipFor(dsp::ControlId id) {
  // Macros are checked before timing, so a macro always gets the macro tooltip.
  if (IsMacro(id)) return kMacroTooltip;
  if (dsp::GetTimingUnit(id) != dsp::kTimingNone) return kTimingTooltip;
  return kControlTooltip;
}

juce::String KilohertzText(double hertz) {
  const double kilohertz = hertz / 1000.0;
  // Two decimals below 10 kHz, one above. Trailing zeros and a bare point are dropped: 1500 gives
  // "1.5 kHz", 2000 gives "2 kHz", and 12000 gives "12 kHz".
  juce::String text = Fixed(kilohertz, hertz < 10000.0 ? 2 : 1);
  text = text.trimCharactersAtEnd("0");
  if (text.endsWithChar('.')) text = text.dropLastCharacters(1);
  return text + kKilohertzUnit;
}

}  // namespace

bool HasExpression(const dsp::Patch& patch, dsp::ControlId id) {
  // True when any assigned route from the Expression source targets this control.
  return std::any_of(patch.mod.route.begin(), patch.mod.route.end(), [id](const auto& route) {
    return route.Assigned() && route.source == dsp::ModSourceKind::Expression &&
           route.destination == id;
  });
}

juce::String ControlName(const dsp::Patch& patch, dsp::ControlId id) {
  if (IsMacro(id)) {
    const dsp::RelativeMacro& macro = MacroOf(patch, id);
    // strnlen caps the read at kMacroNameBytes. An empty name falls back to the descriptor name.
    const std::size_t length = strnlen(macro.name, dsp::kMacroNameBytes);
    if (length > 0) return Utf8(std::string_view(macro.name, length));
  }
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return kNoDescriptorName;
  juce::String prefix;
  // Ids in these three ranges get the matching prefix before "group / name".
  if (id >= 85 && id <= 95) prefix = kSubtractivePrefix;
  if (id >= 96 && id <= 106) prefix = kFmPrefix;
  if (id >= 107 && id <= 117) prefix = kAdditivePrefix;
  return prefix + Utf8(descriptor->group) + kNameSeparator + Utf8(descriptor->name);
}

juce::String ControlValueText(const dsp::Patch& patch, dsp::ControlId id, double value) {
  if (IsMacro(id)) return MacroValueText(MacroOf(patch, id), value);
  // The bound check keeps the tempo array index valid. A non-zero entry means the control is
  // synced, so it shows its division label.
  if (id < dsp::kControlCount && patch.tempo.control[id] != 0) {
    return Utf8(dsp::TempoLabel(patch.tempo.control[id]));
  }
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // Decimals follow the size of the value: 250 gives "250.0", 0.005 gives "0.0050", 0.5 gives
  // "0.50". Integer controls show none.
  int decimals = std::abs(value) >= 100.0 ? 1 : (std::abs(value) < 0.01 ? 4 : 2);
  if (descriptor != nullptr && descriptor->scale == dsp::ControlScale::Integer) decimals = 0;
  const juce::String number = Fixed(value, decimals);
  // The unit is appended as stored, untrimmed, unlike in Readout.
  return descriptor == nullptr ? number : number + Utf8(descriptor->unit);
}

double ControlValueFromText(const dsp::Patch& patch, dsp::ControlId id, const juce::String& text) {
  if (IsMacro(id)) return MacroValueFromText(MacroOf(patch, id), text);
  if (id < dsp::kControlCount && patch.tempo.control[id] != 0) {
    const juce::String typed = text.trim();
    // The label is compared case-insensitively with every division row. A match becomes that row's
    // value at the patch's tempo, and no match falls through to the leading number.
    for (std::uint8_t row = 1; row <= dsp::kLastTempoDivision; ++row) {
      if (typed.equalsIgnoreCase(Utf8(dsp::TempoLabel(row)))) {
        return dsp::TempoControlValue(id, row, patch.performance.bpm);
      }
    }
  }
  return LeadingNumber(text);
}

double LeadingNumber(const juce::String& text) {
  return core::ReadLeadingNumber(text.toStdString());
}

void ReadTypedNumbers(juce::Slider& slider) {
  // Units typed after the number are ignored, so "120 Hz" reads as 120.
  slider.valueFromTextFunction = [](const juce::String& text) { return LeadingNumber(text); };
}

void ConfigureTempoText(juce::Slider& slider, const dsp::Patch& patch, dsp::ControlId id) {
  slider.setLookAndFeel(&SharedLookAndFeel());
  slider.setScrollWheelEnabled(false);
  slider.getProperties().set(layout_property::kControl, static_cast<int>(id));
  slider.getProperties().set(kRelativeMacroProperty, IsMacro(id));
  // The functions capture the patch's address, not a copy. The patch must outlive the slider's use
  // of them, and later edits to the patch show in the text.
  const dsp::Patch* shown = &patch;
  slider.textFromValueFunction = [shown, id](double value) {
    return ControlValueText(*shown, id, value);
  };
  slider.valueFromTextFunction = [shown, id](const juce::String& text) {
    return ControlValueFromText(*shown, id, text);
  };
  const juce::String tooltip = TooltipFor(id);
  slider.setTooltip(tooltip);
  slider.getProperties().set(layout_property::kBaseTooltip, tooltip);
  // Redraws the slider's text at once with the new conversion.
  slider.updateText();
}

juce::PopupMenu TempoMenu(std::uint8_t current, float bpm, int firstId, double lowestSeconds,
                          double highestSeconds) {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  // Free uses firstId and each row uses firstId + row, so a chosen id minus firstId gives the row,
  // with 0 meaning free.
  menu.addItem(firstId, kFreeItem, true, current == 0);
  // Rows come in triplet, straight, dotted order per note value; each submenu takes one kind.
  const struct {
    const char* title;
    std::uint8_t first_row;
  } kinds[] = {{kStraightMenu, 2}, {kDottedMenu, 3}, {kTripletMenu, 1}};
  for (const auto& kind : kinds) {
    juce::PopupMenu sub;
    sub.setLookAndFeel(&SharedLookAndFeel());
    for (std::uint8_t row = kind.first_row; row <= dsp::kLastTempoDivision; row += 3) {
      const double seconds = dsp::TempoSeconds(row, bpm);
      // Divisions outside the control's range stay listed but disabled, with a suffix.
      const bool fits = seconds >= lowestSeconds && seconds <= highestSeconds;
      const juce::String label = Utf8(dsp::TempoLabel(row));
      sub.addItem(firstId + row, fits ? label : label + kOutsideRangeSuffix, fits, current == row);
    }
    menu.addSubMenu(kind.title, sub);
  }
  return menu;
}

juce::PopupMenu ControlTempoMenu(const dsp::Patch& patch, dsp::ControlId id, float bpm,
                                 int firstId) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // A control with no descriptor gets an empty menu.
  if (descriptor == nullptr) return {};
  const double minimum = descriptor->minimum;
  const double maximum = descriptor->maximum;
  double lowest = minimum;
  double highest = maximum;
  switch (dsp::GetTimingUnit(id)) {
    case dsp::kTimingRate:
      // Rates in Hz become periods, so the bounds swap: a range of 0.1..20 Hz allows 0.05..10 s.
      // With a minimum of 0, the division by zero gives an unbounded top.
      lowest = 1.0 / maximum;
      highest = 1.0 / minimum;
      break;
    case dsp::kTimingMilliseconds:
      // Millisecond ranges are converted to seconds, the unit TempoSeconds is compared in.
      lowest = minimum * 0.001;
      highest = maximum * 0.001;
      break;
    default:
      break;
  }
  return TempoMenu(patch.tempo.control[id], bpm, firstId, lowest, highest);
}

namespace visual_v2 {

// Readout and ParseReadout treat these ids as linear gains.
bool IsGain(dsp::ControlId id) {
  return id == 0 || id == 73 || id == 74 || id == 75 || id == 194;
}

bool IsFrequency(dsp::ControlId id) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  return descriptor != nullptr && TrimmedUnit(*descriptor) == kHertzUnitName;
}

juce::String Readout(dsp::ControlId id, double value) {
  if (!std::isfinite(value)) return kReadoutNotFinite;
  if (IsGain(id)) {
    if (value <= 0.0) return kReadoutMuted;
    const double decibels = 20.0 * std::log10(value);
    // 0.5 gives "-6.0 dB" and 2 gives "+6.0 dB". Unity gain gives "0.0 dB", with no plus.
    return (decibels > 0.045 ? "+" : "") + Fixed(decibels, 1) + kDecibelUnit;
  }
  const double magnitude = std::abs(value);
  if (IsFrequency(id)) {
    // 440 gives "440 Hz", 55 gives "55.0 Hz", and 2500 gives "2.5 kHz".
    if (magnitude >= 1000.0) return KilohertzText(value);
    if (magnitude >= 100.0) return Rounded(value) + kHertzUnit;
    return Fixed(value, 1) + kHertzUnit;
  }
  const juce::String number =
      magnitude >= 100.0 ? Rounded(value) : Fixed(value, magnitude >= 10.0 ? 1 : 2);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return number;
  const juce::String unit = TrimmedUnit(*descriptor);
  if (unit.isEmpty()) return number;
  // Seconds below 1 are shown in milliseconds instead: 0.25 gives "250 ms", and 0.0005 gives "0.50
  // ms".
  if (value > 0.0 && value < 1.0 && unit == kSecondsUnitName) {
    const double milliseconds = value * 1000.0;
    return (milliseconds < 1.0 ? Fixed(milliseconds, 2) : Rounded(milliseconds)) +
           kMillisecondsUnit;
  }
  return number + " " + unit;
}

double ParseReadout(dsp::ControlId id, const juce::String& text) {
  const juce::String typed = text.trim().toLowerCase();
  // For a gain, "inf", "mute" or "off" reads as silence.
  const bool silent = IsGain(id) && (typed.contains("inf") || typed == "mute" || typed == "off");
  double number = silent ? 0.0 : LeadingNumber(typed);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (IsGain(id)) {
    if (silent) {
      number = 0.0;
    } else if (typed.contains("db")) {
      // Gain text with "db" is converted to linear: "-6 dB" gives about 0.501. A plain number is
      // taken as linear already.
      number = std::pow(10.0, number / 20.0);
    }
  } else if (IsFrequency(id) && typed.contains("khz")) {
    number *= 1000.0;
  } else if (typed.contains("ms") && descriptor != nullptr &&
             TrimmedUnit(*descriptor) == kSecondsUnitName) {
    number *= 0.001;
  }
  // Results are clamped to the descriptor range. Without a descriptor the number passes as read.
  if (descriptor == nullptr) return number;
  return std::clamp(number, static_cast<double>(descriptor->minimum),
                    static_cast<double>(descriptor->maximum));
}

}  // namespace visual_v2
}  // namespace vantorel::desktop
