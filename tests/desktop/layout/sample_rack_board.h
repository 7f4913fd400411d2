/*
 * Builds one sample input that mirrors a full patch: five racks of modules, each naming its title,
 * its panel kind, the controls its panel lists and the controls it holds, followed by one source
 * entry per rack. Module gives every control the size 128 × 148, and Envelope adds a panel over
 * four consecutive ids. The push order fixes each module's index, and the row and placement tests
 * refer to modules by that index or by title.
 */
#pragma once

// A main board as the performance board describes it: every engine's rack with the modules and
// controls a full patch pins, each visual panel listing the controls it edits. Shared by the
// layout tests, the benchmark and the rack dump.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "desktop/layout/rack_arrangement.h"

namespace vantorel::desktop::sample {

// The ids keep the order they were given, and each int is cast to ControlId without any check.
inline std::vector<dsp::ControlId> Ids(std::initializer_list<int> ids) {
  std::vector<dsp::ControlId> list;
  for (int id : ids) list.push_back(static_cast<dsp::ControlId>(id));
  return list;
}

// A module whose controls are all at the default size.
inline RackModuleSpec Module(std::string rack, std::string title, int kind,
                             std::initializer_list<int> panel,
                             std::initializer_list<int> controls) {
  RackModuleSpec module;
  module.rack = std::move(rack);
  module.module = std::move(title);
  module.visual.kind = kind;
  module.visual.controls = Ids(panel);
  // Every control gets the 128 × 148 size that the tests treat as the default, so no control here
  // counts as resized.
  for (int id : controls) module.controls.push_back({static_cast<dsp::ControlId>(id), 128, 148});
  return module;
}

// An envelope module: its panel edits its four stages.
inline RackModuleSpec Envelope(std::string rack, std::string title, int attack,
                               std::initializer_list<int> extra = {}) {
  // The panel and the first four controls are the same consecutive ids, from attack to attack + 3.
  // Any extra ids are appended after them, as controls only.
  RackModuleSpec module = Module(std::move(rack), std::move(title), kEnvelopePanel,
                                 {attack, attack + 1, attack + 2, attack + 3},
                                 {attack, attack + 1, attack + 2, attack + 3});
  for (int id : extra) module.controls.push_back({static_cast<dsp::ControlId>(id), 128, 148});
  return module;
}

inline RackArrangementInput MainBoard() {
  RackArrangementInput input;
  // Indices into this vector are the module indices used by rows, so inserting or reordering
  // entries shifts what every row test expects.
  auto& m = input.modules;
  // The rack strings must match the source names below exactly, because sources collect their
  // members by comparing rack with name.
  const std::string sub = "SUBTRACTIVE";
  m.push_back(Module(sub, "Oscillator 1", kNoVisualPanel, {}, {7, 158, 159, 160}));
  m.push_back(Module(sub, "Oscillator 2", kNoVisualPanel, {}, {164, 161, 162, 163}));
  m.push_back(
      Module(sub, "Waveform mix", kOscillatorMixPanel, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 8}));
  m.push_back(Envelope(sub, "Amp envelope", 85));
  m.push_back(Module(sub, "Filter", kFilterPanel, {89, 90}, {89, 90, 95}));
  m.push_back(Envelope(sub, "Filter envelope", 91));
  m.push_back(Module(sub, "Vibrato", kNoVisualPanel, {}, {186, 187}));
  m.push_back(Module(sub, "Character", kNoVisualPanel, {}, {77, 81}));
  m.push_back(Module(sub, "Layer weight", kNoVisualPanel, {}, {69, 73}));
  m.push_back(Module(sub, "Level and sends", kNoVisualPanel, {}, {129, 133}));
  m.push_back(Module(sub, "Macros", kNoVisualPanel, {}, {177, 178, 179, 180}));

  const std::string fm = "FM";
  // Operator k starts its envelope at 14 + 7k and lists the three ids before that as extras, for
  // example 21 with 18 to 20 for k = 1. The placement tests rebuild operators with the same
  // formula.
  m.push_back(Envelope(fm, "Operator 1", 21, {18, 19, 20}));
  m.push_back(Envelope(fm, "Operator 2", 28, {25, 26, 27}));
  m.push_back(Envelope(fm, "Operator 3", 35, {32, 33, 34}));
  m.push_back(Envelope(fm, "Operator 4", 42, {39, 40, 41}));
  m.push_back(Module(fm, "Character", kNoVisualPanel, {}, {78, 82}));
  m.push_back(Module(fm, "Vibrato", kNoVisualPanel, {}, {188, 189}));
  m.push_back(Module(fm, "Level and sends", kNoVisualPanel, {}, {130, 134}));
  m.push_back(Module(fm, "Layer weight", kNoVisualPanel, {}, {70, 74}));
  m.push_back(Envelope(fm, "Amp envelope", 96));
  m.push_back(Module(fm, "Filter", kFilterPanel, {100, 101}, {100, 101, 106}));
  m.push_back(Envelope(fm, "Filter envelope", 102));
  // The routing panel lists all twelve ids from 46 to 57, which are also its controls.
  m.push_back(Module(fm, "Operator routing", kOperatorRoutingPanel,
                     {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57},
                     {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57}));

  const std::string add = "ADDITIVE";
  m.push_back(
      Module(add, "Harmonics", kHarmonicsPanel, {58, 59, 60, 61, 62}, {58, 59, 60, 61, 62}));
  m.push_back(Envelope(add, "Amp envelope", 107));
  m.push_back(Module(add, "Vibrato", kNoVisualPanel, {}, {190, 191}));
  m.push_back(Module(add, "Layer weight", kNoVisualPanel, {}, {71, 75}));
  m.push_back(Module(add, "Filter", kFilterPanel, {111, 112}, {111, 112, 117}));
  m.push_back(Envelope(add, "Filter envelope", 113));
  m.push_back(Module(add, "Character", kNoVisualPanel, {}, {79, 83}));

  const std::string wave = "WAVETABLE";
  m.push_back(Module(wave, "Wavetable", kWavetablePanel, {202, 203}, {202, 203, 225}));
  m.push_back(Module(wave, "Character", kNoVisualPanel, {}, {206, 207}));
  m.push_back(Envelope(wave, "Amp envelope", 208));
  m.push_back(Module(wave, "Filter", kFilterPanel, {212, 213}, {212, 213, 218, 224}));
  m.push_back(Envelope(wave, "Filter envelope", 214));
  m.push_back(Module(wave, "Level and sends", kNoVisualPanel, {}, {204, 205, 219, 220}));
  m.push_back(Module(wave, "Vibrato", kNoVisualPanel, {}, {221, 222}));

  const std::string whole = "WHOLE SOUND";
  m.push_back(
      Module(whole, "Output character", kOutputCharacterPanel, {141, 142, 176}, {141, 142, 176}));
  m.push_back(Module(whole, "Velocity response", kNoVisualPanel, {}, {1}));
  m.push_back(Module(whole, "Output", kNoVisualPanel, {}, {0, 197}));
  m.push_back(Envelope(whole, "Shared amp envelope", 14));
  m.push_back(Module(whole, "Unison", kNoVisualPanel, {}, {137, 138, 139}));
  m.push_back(Module(whole, "Chorus", kNoVisualPanel, {}, {143, 144, 145}));
  m.push_back(Module(whole, "Delay", kNoVisualPanel, {}, {146, 147, 148}));
  m.push_back(Module(whole, "Reverb", kNoVisualPanel, {}, {150, 151, 152, 153}));

  // One source entry per rack, in the same order the racks were filled, each built with true and
  // std::nullopt.
  for (const char* name : {"SUBTRACTIVE", "FM", "ADDITIVE", "WAVETABLE", "WHOLE SOUND"}) {
    input.sources.push_back({name, true, std::nullopt});
  }
  return input;
}

}  // namespace vantorel::desktop::sample
