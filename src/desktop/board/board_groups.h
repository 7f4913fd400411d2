#pragma once

#include <juce_graphics/juce_graphics.h>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The naming and ordering rules of the control board: which rack and module a control belongs
// to, the order racks and modules come in, captions, header texts and the compact value text.
// Plain functions of ids, names and patches; the board and its tests share them.
namespace vantorel::desktop {

inline constexpr const char* kGroupSeparator = " / ";

// The rack part of a group name (before the first " / "), and the module part (after it; empty
// when there is no separator).
juce::String RackOf(const juce::String& group);
juce::String ModuleOf(const juce::String& group);

// The catalogue group "RACK / Module" of a control.
juce::String CatalogueGroup(dsp::ControlId id);

// "SUBTRACTIVE" 0, "FM" 1, "ADDITIVE" 2, "WAVETABLE" 3, "VOICE" 4, "WHOLE SOUND" 5, "FX" 6,
// "MODULATION" 7, anything else 8.
int SourceOrder(const juce::String& rack);

// The canonical order of modules inside a rack; 28 for any module without a place of its own.
int ModuleOrder(const juce::String& module);

// The palette index of a rack's colour: 3 for the wavetable, the layer order for the first three
// racks, 5 for the effects and 4 for everything else.
unsigned RackColourIndex(const juce::String& rack);

// "Subtractive", "Effects", "Whole sound": a rack's caption for headers and panels.
juce::String SourceCaption(const juce::String& rack);

// The prefix followed by the name in lower case, " / " and then spaces turned into dashes.
juce::String HeaderId(const char* prefix, const juce::String& name);

// The short caption of a control inside its rack ("Attack", "From 2", "Delay send").
juce::String RackControlName(const dsp::Patch& patch, dsp::ControlId id);

// The dial text of rack boards: the value text with its number trimmed of trailing zeros and the
// unit re-attached; macros and tempo-synced controls keep their text.
juce::String CompactValueText(const dsp::Patch& patch, dsp::ControlId id, double value);

// A module header's title: "Modulation into operator" shortened, a layer's "Character" shown as
// "Drive / tone".
juce::String ModuleTitle(const juce::String& group);

// The title and detail of a rack header.
struct RackHeaderText {
  juce::String title;
  juce::String detail;
};
RackHeaderText RackHeaderTexts(const juce::String& rack, int modules, int controls, bool mainBoard);

// The caption the FM routing extras of an operator envelope show: "FROM 2" for the amount from
// operator 2; every other extra reads "AMOUNT".
juce::String EnvelopeExtraCaption(dsp::ControlId id);

// The font of the board's captions and headers.
juce::Font BoardFont(float height, bool bold);

}  // namespace vantorel::desktop
