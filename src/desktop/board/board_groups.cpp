/*
 * Sorts each control into a rack and a module for the board, and gives the short texts the board
 * shows. CatalogueGroup joins rack, kGroupSeparator and module into one group string: the rack
 * comes from the control's component, the module from fixed id ranges. RackOf and ModuleOf split
 * that string back apart. SourceOrder and ModuleOrder give sort keys for the names, and the
 * caption, title and label functions turn them into display text. The ranges in CatalogueModule,
 * the name tables and RackControlName pick by the same id offsets, so they must change together.
 */
#include "desktop/board/board_groups.h"

#include <array>
#include <string_view>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

// Uses the view's explicit length, since a string_view need not end in a null.
juce::String Text(std::string_view text) {
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

bool In(unsigned id, unsigned first, unsigned last) {
  return id >= first && id <= last;
}

// Ranges are tested in order and the first match wins; any other id falls into Output.
const char* CatalogueModule(unsigned c) {
  // Layer blocks repeat per source; the rack comes from the control's component.
  if (In(c, 2, 6)) return "Waveform mix";
  if (c == 7 || In(c, 158, 160)) return "Oscillator 1";
  if (In(c, 161, 164)) return "Oscillator 2";
  if (In(c, 69, 71) || c == 204) return "Layer weight";
  if (In(c, 73, 75) || In(c, 129, 131) || In(c, 133, 135) || c == 205 || c == 219 || c == 220)
    return "Level and sends";
  if (In(c, 77, 83) || In(c, 206, 207) || c == 225) return "Character";
  // Ids 85 to 117 form three blocks of eleven. Within a block, offsets 0-3 are the amp envelope,
  // 4-5 the filter and 6-10 the filter envelope, so id 100 (offset 4) is Filter.
  if (In(c, 85, 117)) {
    const unsigned k = (c - 85) % 11;
    return k < 4 ? "Amp envelope" : k < 6 ? "Filter" : "Filter envelope";
  }
  if (In(c, 208, 211)) return "Amp envelope";
  if (In(c, 212, 213)) return "Filter";
  if (In(c, 214, 218)) return "Filter envelope";
  if (In(c, 186, 191) || In(c, 221, 222)) return "Vibrato";
  if (In(c, 198, 201) || In(c, 223, 224)) return "Output";
  if (In(c, 58, 62)) return "Harmonics";
  if (In(c, 202, 203)) return "Wavetable";
  if (c == 8) return "Analog drift";
  if (In(c, 137, 140)) return "Unison";
  if (c == 1) return "Velocity response";
  if (In(c, 9, 13)) return "Shared filter";
  if (In(c, 14, 17)) return "Shared amp envelope";
  if (In(c, 141, 142) || c == 176) return "Output character";
  if (In(c, 177, 184)) return "Macros";
  if (In(c, 143, 145)) return "Chorus";
  if (In(c, 146, 148)) return "Delay";
  if (In(c, 149, 153)) return "Reverb";
  if (In(c, 154, 155)) return "LFO 1";
  if (In(c, 156, 157)) return "LFO 2";
  return "Output";  // 0, 185, 194-197
}

// Indexed by (id - 85) % 11, the offsets CatalogueModule uses, so the first Attack belongs to the
// amp envelope and the second to the filter envelope.
constexpr std::array<const char*, 11> kEngineEnvelopeNames = {
    "Attack", "Decay", "Sustain", "Release", "Cutoff",         "Resonance",
    "Attack", "Decay", "Sustain", "Release", "Envelope amount"};
constexpr std::array<const char*, 7> kOperatorNames = {"Ratio", "Level",   "Feedback", "Attack",
                                                       "Decay", "Sustain", "Release"};
// Indexed by id - 143: offsets 0-2 are the chorus, 3-5 the delay and 6-10 the reverb, matching
// CatalogueModule's ranges.
constexpr std::array<const char*, 11> kEffectNames = {
    "Mix", "Rate", "Depth", "Mix", "Time", "Feedback", "Mix", "Size", "Decay", "Damping", "Width"};
constexpr std::array<const char*, 5> kSharedFilterNames = {"Cutoff", "Resonance", "Drive",
                                                           "Key tracking", "Envelope amount"};
constexpr std::array<const char*, 4> kUnisonNames = {"Voices", "Detune", "Width", "Phase"};
constexpr std::array<const char*, 7> kOscillatorNames = {
    "Level", "Tune", "Fine tune", "Level", "Tune", "Fine tune", "Pulse width"};

}  // namespace

juce::String RackOf(const juce::String& group) {
  const int at = group.indexOf(kGroupSeparator);
  return at < 0 ? group : group.substring(0, at);
}

juce::String ModuleOf(const juce::String& group) {
  const int at = group.indexOf(kGroupSeparator);
  // The module starts three characters after the separator begins; a group with no separator has
  // no module.
  return at < 0 ? juce::String() : group.substring(at + 3);
}

juce::String CatalogueGroup(dsp::ControlId id) {
  const unsigned c = id;
  // Ids with no descriptor skip the component lookup and are placed under WHOLE SOUND by fixed
  // names.
  if (dsp::DescriptorFor(id) == nullptr) {
    if (c == 80) return "WHOLE SOUND / Character";
    if (c == 132) return "WHOLE SOUND / Level and sends";
    return "WHOLE SOUND / Output";
  }
  const juce::String rack = Text(creative::ComponentFor(id));
  juce::String module;
  // Operator numbers come from the id: 32 gives (32 - 18) / 7 + 1 = Operator 3, and 50 gives (50 -
  // 46) / 3 + 1 = Modulation into operator 2.
  if (In(c, 18, 45))
    module = "Operator " + juce::String((c - 18) / 7 + 1);
  else if (In(c, 46, 57))
    module = "Modulation into operator " + juce::String((c - 46) / 3 + 1);
  else
    module = CatalogueModule(c);
  return rack + kGroupSeparator + module;
}

int SourceOrder(const juce::String& rack) {
  static const std::array<const char*, 8> kRacks = {
      "SUBTRACTIVE", "FM", "ADDITIVE", "WAVETABLE", "VOICE", "WHOLE SOUND", "FX", "MODULATION"};
  for (std::size_t i = 0; i < kRacks.size(); ++i)
    if (rack == kRacks[i]) return static_cast<int>(i);
  return 8;
}

int ModuleOrder(const juce::String& module) {
  static const std::array<const char*, 28> kModules = {"Macros",
                                                       "Oscillator 1",
                                                       "Oscillator 2",
                                                       "Waveform mix",
                                                       "Operator 1",
                                                       "Operator 2",
                                                       "Operator 3",
                                                       "Operator 4",
                                                       "Modulation into operator 1",
                                                       "Modulation into operator 2",
                                                       "Modulation into operator 3",
                                                       "Modulation into operator 4",
                                                       "Harmonics",
                                                       "Amp envelope",
                                                       "Filter",
                                                       "Filter envelope",
                                                       "Vibrato",
                                                       "Character",
                                                       "Layer weight",
                                                       "Level and sends",
                                                       "Analog drift",
                                                       "Unison",
                                                       "Shared amp envelope",
                                                       "Shared filter",
                                                       "Velocity response",
                                                       "Output character",
                                                       "Output",
                                                       "Chorus"};
  for (std::size_t i = 0; i < kModules.size(); ++i)
    if (module == kModules[i]) return static_cast<int>(i);
  // Names not in the list, such as Delay, Reverb, LFO 1, LFO 2 and Wavetable, all get 28 and sort
  // after every listed module.
  return 28;
}

unsigned RackColourIndex(const juce::String& rack) {
  // WAVETABLE is tested first because its order is 3, which would otherwise fall to 4. Orders 0-2
  // are used as they are, FX gets 5, and every other rack, unknown ones included, gets 4.
  if (rack == "WAVETABLE") return 3;
  const int order = SourceOrder(rack);
  if (order < 3) return static_cast<unsigned>(order);
  return rack == "FX" ? 5u : 4u;
}

juce::String SourceCaption(const juce::String& rack) {
  if (rack == "FX") return "Effects";
  if (rack == "FM") return "FM";
  // An empty rack stays empty. Otherwise only the first character keeps its case, so WHOLE SOUND
  // becomes Whole sound.
  if (rack.isEmpty()) return rack;
  return rack.substring(0, 1) + rack.substring(1).toLowerCase();
}

juce::String HeaderId(const char* prefix, const juce::String& name) {
  // Each separator is replaced whole by one hyphen before spaces become hyphens: prefix "rack-"
  // with WHOLE SOUND gives rack-whole-sound.
  return juce::String(prefix) + name.toLowerCase().replace(kGroupSeparator, "-").replace(" ", "-");
}

juce::String RackControlName(const dsp::Patch& patch, dsp::ControlId id) {
  const unsigned c = id;
  if (dsp::IsMacroControl(id)) return ControlName(patch, id);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return "CONTROL";
  if (c == 206) return "Drive";
  if (c == 207) return "Tone";
  if (c == 225) return "Pitch";
  // Labels are picked by the same offsets that chose the module, so names repeat across modules:
  // id 100 is offset 4 of its block and reads Cutoff.
  if (In(c, 85, 117)) return kEngineEnvelopeNames[(c - 85) % 11];
  if (In(c, 18, 45)) return kOperatorNames[(c - 18) % 7];
  if (In(c, 69, 71)) return "Weight";
  if (In(c, 73, 75)) return "Level";
  if (In(c, 77, 79)) return "Drive";
  if (In(c, 81, 83)) return "Tone";
  if (In(c, 129, 131)) return "Delay send";
  if (In(c, 133, 135)) return "Reverb send";
  if (In(c, 186, 191)) return c % 2 == 0 ? "Rate" : "Depth";
  if (In(c, 143, 153)) return kEffectNames[c - 143];
  if (In(c, 9, 13)) return kSharedFilterNames[c - 9];
  if (In(c, 14, 17)) return Text(descriptor->name);
  if (In(c, 137, 140)) return kUnisonNames[c - 137];
  // A modulation amount is labelled From plus the first character of its descriptor's name.
  if (In(c, 46, 57)) return "From " + Text(descriptor->name).substring(0, 1);
  if (In(c, 158, 164)) return kOscillatorNames[c - 158];
  if (c == 185) return "Cutoff";
  if (c == 7) return "Pulse width";
  if (c == 0) return "Level";
  return Text(descriptor->name);
}

juce::String CompactValueText(const dsp::Patch& patch, dsp::ControlId id, double value) {
  const juce::String text = ControlValueText(patch, id, value);
  // Macro values and controls with a nonzero tempo entry keep their full text; the size test
  // guards the index.
  if (dsp::IsMacroControl(id) || (id < patch.tempo.control.size() && patch.tempo.control[id] != 0))
    return text;
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  const juce::String unit = descriptor == nullptr ? juce::String() : Text(descriptor->unit).trim();
  juce::String number =
      unit.isEmpty() ? text.trim() : text.dropLastCharacters(unit.length()).trim();
  // Zeros are stripped only after a point, so 100 keeps its zeros. "12.50 ms" gives 12.5 ms, and
  // "2.00 x" with unit x gives 2x, written with no space.
  if (number.contains(".")) {
    while (number.endsWithChar('0')) number = number.dropLastCharacters(1);
    while (number.endsWithChar('.')) number = number.dropLastCharacters(1);
  }
  if (unit.isEmpty()) return number;
  return unit == "x" ? number + unit : number + " " + unit;
}

juce::String ModuleTitle(const juce::String& group) {
  const juce::String module = ModuleOf(group);
  // Character in racks of order 0-3 is titled Drive / tone; an unknown rack has order 8 and keeps
  // the module name.
  if (module == "Character" && SourceOrder(RackOf(group)) <= 3) return "Drive / tone";
  return module.replace("Modulation into operator", "Into operator");
}

RackHeaderText RackHeaderTexts(const juce::String& rack, int modules, int controls,
                               bool mainBoard) {
  RackHeaderText text;
  // The main board's subtractive rack counts controls only, singular for one. Other racks show
  // modules and controls, as in 1 module  /  3 controls.
  if (mainBoard && rack == "SUBTRACTIVE") {
    text.title = SourceCaption(rack) + " pins";
    text.detail = juce::String(controls) + (controls == 1 ? " control" : " controls");
    return text;
  }
  text.title = SourceCaption(rack);
  text.detail = juce::String(modules) + (modules == 1 ? " module" : " modules") + "  /  " +
                juce::String(controls) + " controls";
  return text;
}

juce::String EnvelopeExtraCaption(dsp::ControlId id) {
  // For ids 46-57, t is the target operator and a picks one of the other three: a is bumped past
  // t. So id 50 (k 4, t 1, a 1) gives FROM 3, and id 46 gives FROM 2.
  if (!In(id, 46, 57)) return "AMOUNT";
  const unsigned k = id - 46u;
  const unsigned a = k % 3;
  const unsigned t = k / 3;
  return "FROM " + juce::String(a + 1 + (a >= t ? 1 : 0));
}

juce::Font BoardFont(float height, bool bold) {
  return MakeUiFont(height, bold);
}

}  // namespace vantorel::desktop
