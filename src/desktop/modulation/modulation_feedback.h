#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "desktop/foundation/layout_element.h"
#include "dsp/control_catalogue.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"

// What modulates a control and where modulation drives it right now: value texts with units,
// the list of modulators of each control, and the live marks on every control slider that the
// control painters read. Message thread only.
namespace vantorel::desktop {

// One text per control: the modulators joined with " + ", empty when nothing modulates it.
using ModulationDescriptions = std::array<juce::String, dsp::kControlCount>;

inline constexpr const char* kDefaultBaseTooltip = "Right-click for modulation.";
inline constexpr const char* kMappedTooltip = "\nMapped: ";
inline constexpr const char* kSetValueTooltip = "\nSet value: ";
inline constexpr const char* kLiveTargetTooltip = "\nViolet / live target: ";
inline constexpr const char* kNewestVoiceTooltip = " / newest voice, MIDI note ";
inline constexpr const char* kNoVoiceTooltip = " / no sounding voice";
inline constexpr const char* kUnavailableTooltip = "\nViolet / assigned; live feedback unavailable";
inline constexpr const char* kDspNoteTooltip =
    "\nTargets include modulation; filter/envelope DSP may shape the sound further.";

// The display names of the ten modulation source kinds, in kind order.
inline constexpr std::array<const char*, 10> kModSourceNames = {
    "Envelope", "LFO 1",  "LFO 2",  "Velocity", "Key",
    "Pressure", "Timbre", "Random", "MIDI CC",  "Expression"};

// The name of a source kind; empty past the ten kinds.
juce::String ModSourceName(dsp::ModSourceKind kind);

// A control value with the control's unit: one decimal from 100 up, four below 0.01, else two;
// an integer control with no fixed decimals; a control without a descriptor as the number alone.
juce::String ActualControlText(dsp::ControlId id, float value);

// Everything that modulates one control, joined with " + "; empty when nothing does.
juce::String ModulationSources(const dsp::Patch& patch, dsp::ControlId id);

// The same for every control in one pass over the patch.
ModulationDescriptions BuildModulationDescriptions(const dsp::Patch& patch);

// The hover text of a control slider: its own tooltip, then, for a modulated control, what maps
// it, its set value and the live target (or why there is none).
juce::String ControlFeedbackTooltip(const juce::String& base, const juce::String& description,
                                    dsp::ControlId id, float own,
                                    const dsp::ControlFeedback* feedback);

// Marks every visible slider below `root` that stands for a control with the live state and,
// for the slider under the mouse, writes its tooltip. A slider repaints only when its marks
// changed. `feedback` may be null (no audio snapshot).
void UpdateControlFeedback(juce::Component& root, const ModulationDescriptions& descriptions,
                           const dsp::ControlFeedback* feedback);

}  // namespace vantorel::desktop
