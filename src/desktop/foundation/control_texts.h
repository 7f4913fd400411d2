#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// The value a typed text stands for; the reverse of ControlValueText. A division label of a synced
// control, a ratio ("1.5x") or percentage of a macro, else the text's leading number.
double ControlValueFromText(const dsp::Patch& patch, dsp::ControlId id, const juce::String& text);

// The number of a typed text, by its leading number: "12.5 ms" gives 12.5, "1/7" gives 1, "inf"
// or "-infinity" the largest number of its sign (so the field's clamp gives the end of its range),
// and any other text that does not start with a number gives 0 (core::ReadLeadingNumber). Every
// typed value of the editor is read through it, so one text reads the same in every field.
double LeadingNumber(const juce::String& text);

// For a slider with an editable text box and no text reading of its own: a typed text is read
// by LeadingNumber (after the framework has taken off the slider's suffix), so that it reads as
// it does in every other field.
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
// "kHz" and "ms" scale; elsewhere "inf" reads as the end of the range and a text without a number
// as 0, before the clamp); a control without descriptor is not clamped.
double ParseReadout(dsp::ControlId id, const juce::String& text);

}  // namespace visual_v2
}  // namespace vantorel::desktop
