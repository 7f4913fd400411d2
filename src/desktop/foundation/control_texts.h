#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The shared text rules of the editor's controls: display names, value texts, the reverse parse
// of typed values, the tempo-sync menu and the compact readouts with units. Message thread only;
// the patch passed in is read, never written.
namespace vantorel::desktop {

// Some assigned modulation route drives the control from an expression.
bool HasExpression(const dsp::Patch& patch, dsp::ControlId id);

// "SUB / FILTER ADSR / CUTOFF", a named macro's own name, or "CONTROL" without a descriptor.
juce::String ControlName(const dsp::Patch& patch, dsp::ControlId id);

// The value as the control shows it: a macro as a ratio or a percentage, a synced control as its
// tempo division, anything else as a number followed by the control's unit.
juce::String ControlValueText(const dsp::Patch& patch, dsp::ControlId id, double value);

// The value a typed text stands for; the reverse of ControlValueText. Nothing when the text names
// no single value (no number, "nan", "1e999", "1.5.3"): the field then keeps its value.
std::optional<double> ControlValueFromText(const dsp::Patch& patch, dsp::ControlId id,
                                           const juce::String& text);

// The number of a typed text, with the unit the caller looks for after it: "12.5 ms" gives 12.5.
// Read by the instrument's decimal reader (core::ReadDecimalWithUnit); nothing when refused.
std::optional<double> LeadingNumber(const juce::String& text);

// What a slider's text box gives for a typed text: the value read, or the slider's own value when
// the text was refused, so that the field keeps what it showed.
double TypedValueOr(const std::optional<double>& typed, const juce::Slider& slider);

// For a slider with an editable text box and no text reading of its own: a typed text is read
// by LeadingNumber (after the framework has taken off the slider's suffix) instead of the
// framework's lenient reading, and a refused text keeps the slider's value.
void ReadTypedNumbers(juce::Slider& slider);

// Gives the slider the shared look and feel, turns its wheel off, tags it with the control, and
// installs the control's value texts, typed-value parse and tooltip. The slider keeps a reference
// to `patch`, which must outlive it.
void ConfigureTempoText(juce::Slider& slider, const dsp::Patch& patch, dsp::ControlId id);

// The tempo-sync menu: "FREE" with id firstId, then the straight, dotted and triplet divisions
// with id firstId + row, ticked at `current`; divisions whose length at `bpm` lies outside
// lowestSeconds..highestSeconds are disabled and say so.
juce::PopupMenu TempoMenu(std::uint8_t current, float bpm, int firstId, double lowestSeconds,
                          double highestSeconds);

// The tempo menu of one control, limited by its range; empty for a control without descriptor.
juce::PopupMenu ControlTempoMenu(const dsp::Patch& patch, dsp::ControlId id, float bpm,
                                 int firstId);

namespace visual_v2 {

// The output and source level controls shown in decibels.
bool IsGain(dsp::ControlId id);

// Controls whose unit is hertz.
bool IsFrequency(dsp::ControlId id);

// The compact readout: "-6.0 dB", "1.5 kHz", "250 ms", "0.42"; "--" for a value that is not
// finite.
juce::String Readout(dsp::ControlId id, double value);

// The value a readout text stands for, in the control's range ("-inf dB" and "off" mute a gain,
// "kHz" and "ms" scale); a control without descriptor is not clamped.
std::optional<double> ParseReadout(dsp::ControlId id, const juce::String& text);

}  // namespace visual_v2
}  // namespace vantorel::desktop
