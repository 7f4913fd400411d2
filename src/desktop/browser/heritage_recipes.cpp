/*
 * Builds, by index, one of three fixed layout recipes, each made of six titled sections of
 * existing control ids with panel-style labels. Recipe fills the fields shared by all layouts
 * first, then picks a layout. MakeSection turns each brace list of id and label pairs into
 * controls that all carry the same stock description and an empty macro name. Every call builds a
 * fresh value, so a caller may edit the result without changing what later calls return.
 */
#include "desktop/browser/heritage_recipes.h"

#include <initializer_list>
#include <utility>

namespace vantorel::desktop::heritage {
namespace {

// Used as the note of every layout, whichever index is asked for.
constexpr const char* kNote =
    "Subtractive-layer controls \xE2\x80\xA2 Right-click a control for modulation \xE2\x80\xA2 "
    "Save this arrangement from Layout";
// Every control in every layout gets this one description, so only the labels tell the controls
// apart.
constexpr const char* kControlDescription = "Edits the existing Vantorel control.";

// A brace-initialisable pair that keeps the tables below short; the id stays a plain number until
// MakeSection converts it.
struct Entry {
  unsigned id;
  const char* label;
};

// Controls keep the order of the brace list, which is the order the section holds them in.
modelling::Section MakeSection(const char* title, const char* description,
                               std::initializer_list<Entry> entries) {
  modelling::Section section{title, description, {}};
  for (const Entry& e : entries) {
    // The cast does no range check, so an id is taken as written; only Recipe::Parse checks ids
    // against the catalogue, and only when a recipe is read from text.
    section.controls.push_back(
        {static_cast<dsp::ControlId>(e.id), e.label, kControlDescription, ""});
  }
  return section;
}

}  // namespace

// Any index other than 0 or 1, negative ones included, falls through to the signal-flow layout, so
// a caller counting from 0 up to kHeritageLayoutCount gets each layout once.
modelling::Recipe Recipe(int index) {
  modelling::Recipe recipe;
  // Every layout points at the same placeholder name, which ends in .vantorel and has no path
  // separator, so it passes Parse's sibling-name check if the recipe is serialized and read back.
  recipe.patch = kLayoutOnlyPatch;
  recipe.note = kNote;
  if (index == 0) {
    recipe.name = "HERITAGE / SLIDER PANEL";
    recipe.description = "Slider-panel grouping: motion, oscillator, filter, envelope and chorus.";
    recipe.sections = {
        MakeSection("MOTION", "Vibrato and drift", {{186, "RATE"}, {187, "DEPTH"}, {8, "DRIFT"}}),
        MakeSection("OSCILLATOR", "Wave mix and pulse width",
                    {{3, "SAW"}, {4, "PULSE"}, {7, "WIDTH"}, {6, "NOISE"}}),
        MakeSection("FILTER", "Subtractive low-pass controls",
                    {{89, "CUTOFF"}, {90, "RESONANCE"}, {95, "ENV AMOUNT"}}),
        MakeSection("AMPLITUDE", "Attack / decay / sustain / release",
                    {{85, "ATTACK"}, {86, "DECAY"}, {87, "SUSTAIN"}, {88, "RELEASE"}}),
        MakeSection("CHORUS", "Vantorel's stereo chorus",
                    {{143, "MIX"}, {144, "RATE"}, {145, "DEPTH"}}),
        MakeSection("OUTPUT", "Layer level and whole-sound color",
                    {{73, "LAYER"}, {176, "WARMTH"}, {185, "BRIGHT"}, {0, "MASTER"}}),
    };
  } else if (index == 1) {
    recipe.name = "HERITAGE / DUAL OSCILLATOR";
    recipe.description =
        "Dual-oscillator grouping: two oscillators, filter and separate filter/amplitude contours.";
    recipe.sections = {
        MakeSection("OSCILLATOR A", "Pitch, pulse width and level",
                    {{159, "TUNE"}, {160, "FINE"}, {7, "PULSE WIDTH"}, {158, "LEVEL"}}),
        MakeSection("OSCILLATOR B", "Pitch, pulse width and level",
                    {{162, "TUNE"}, {163, "FINE"}, {164, "PULSE WIDTH"}, {161, "LEVEL"}}),
        MakeSection("FILTER", "Cutoff, resonance and contour amount",
                    {{89, "CUTOFF"}, {90, "RESONANCE"}, {95, "ENV AMOUNT"}, {6, "NOISE"}}),
        MakeSection("FILTER CONTOUR", "Dedicated filter envelope",
                    {{91, "ATTACK"}, {92, "DECAY"}, {93, "SUSTAIN"}, {94, "RELEASE"}}),
        MakeSection("AMPLITUDE", "Dedicated amplifier envelope",
                    {{85, "ATTACK"}, {86, "DECAY"}, {87, "SUSTAIN"}, {88, "RELEASE"}}),
        MakeSection("MOTION / OUTPUT", "Vibrato and level",
                    {{186, "RATE"}, {187, "DEPTH"}, {8, "DRIFT"}, {0, "MASTER"}}),
    };
  } else {
    recipe.name = "HERITAGE / SIGNAL FLOW";
    recipe.description =
        "Signal-flow slider banks: oscillators, mixer, filter, contour and motion.";
    // Many ids, such as 89, 90 and 85 to 88, recur across all three layouts under different
    // section titles and labels; the layouts differ in grouping and wording, not in which controls
    // exist.
    recipe.sections = {
        MakeSection("OSCILLATOR 1", "Pitch and pulse width",
                    {{159, "COARSE"}, {160, "FINE"}, {7, "WIDTH"}}),
        MakeSection("OSCILLATOR 2", "Pitch and pulse width",
                    {{162, "COARSE"}, {163, "FINE"}, {164, "WIDTH"}}),
        MakeSection(
            "MIXER / FILTER", "Oscillator mix and low-pass filter",
            {{158, "OSC 1"}, {161, "OSC 2"}, {6, "NOISE"}, {89, "CUTOFF"}, {90, "RESONANCE"}}),
        MakeSection(
            "FILTER CONTOUR", "Vantorel's filter ADSR and depth",
            {{91, "ATTACK"}, {92, "DECAY"}, {93, "SUSTAIN"}, {94, "RELEASE"}, {95, "AMOUNT"}}),
        MakeSection("AMPLITUDE", "Attack / decay / sustain / release",
                    {{85, "ATTACK"}, {86, "DECAY"}, {87, "SUSTAIN"}, {88, "RELEASE"}}),
        MakeSection("MOTION / OUTPUT", "Vibrato, drift and level",
                    {{186, "RATE"}, {187, "DEPTH"}, {8, "DRIFT"}, {0, "MASTER"}}),
    };
  }
  return recipe;
}

}  // namespace vantorel::desktop::heritage
