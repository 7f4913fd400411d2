#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "desktop/layout/rack_items.h"

// The steps of the rack arrangement behind ArrangeRack: how the modules of one source are
// sorted into rows. Not for the board's own use; exposed so each rule is tested on its own.
namespace vantorel::desktop::rack_detail {

// Rack names the arrangement treats specially, compared byte for byte.
inline constexpr std::string_view kSubtractiveSource = "SUBTRACTIVE";
inline constexpr std::string_view kFmSource = "FM";
inline constexpr std::string_view kAdditiveSource = "ADDITIVE";
inline constexpr std::string_view kWavetableSource = "WAVETABLE";
inline constexpr std::string_view kWholeSoundSource = "WHOLE SOUND";

// Module titles the rules recognise, compared byte for byte.
inline constexpr std::string_view kOscillator1 = "Oscillator 1";
inline constexpr std::string_view kOscillator2 = "Oscillator 2";
inline constexpr std::string_view kOscillatorPrefix = "Oscillator ";
inline constexpr std::string_view kWaveformMix = "Waveform mix";
inline constexpr std::string_view kAmpEnvelope = "Amp envelope";
inline constexpr std::string_view kFilter = "Filter";
inline constexpr std::string_view kFilterEnvelope = "Filter envelope";
inline constexpr std::string_view kVibrato = "Vibrato";
inline constexpr std::string_view kCharacter = "Character";
inline constexpr std::string_view kLayerWeight = "Layer weight";
inline constexpr std::string_view kLevelAndSends = "Level and sends";
inline constexpr std::string_view kMacros = "Macros";
inline constexpr std::string_view kOperatorPrefix = "Operator ";
inline constexpr std::string_view kOperatorModulationPrefix = "Modulation into operator ";
inline constexpr std::string_view kOperator1 = "Operator 1";
inline constexpr std::string_view kOperator2 = "Operator 2";
inline constexpr std::string_view kOperator3 = "Operator 3";
inline constexpr std::string_view kOperator4 = "Operator 4";
inline constexpr std::string_view kOperatorRouting = "Operator routing";
inline constexpr std::string_view kHarmonics = "Harmonics";
inline constexpr std::string_view kWavetable = "Wavetable";
inline constexpr std::string_view kOutputCharacter = "Output character";
inline constexpr std::string_view kVelocityResponse = "Velocity response";
inline constexpr std::string_view kOutput = "Output";

// Modules are never placed narrower than this.
inline constexpr int kMinimumModuleWidth = 120;

using ModuleRow = std::vector<std::size_t>;  // module indices, left to right
using ModuleRows = std::vector<ModuleRow>;   // rows, top to bottom

// One source (rack) as every row and placement rule reads it.
struct SourceModules {
  const RackModuleSpec* modules = nullptr;  // every module of the arrangement
  std::size_t count = 0;
  std::string_view name;
  int width = kMinimumModuleWidth;  // the inner width the source is laid out in
  int gap = 12;
  std::vector<std::size_t> members;  // this source's modules, in arrangement order
  bool customised = false;
  bool sourceRack = false;

  const RackModuleSpec& Spec(std::size_t index) const { return modules[index]; }
  std::string_view Title(std::size_t index) const { return modules[index].module; }
  int Kind(std::size_t index) const { return modules[index].visual.kind; }

  // For each title in turn, every member with that title, in member order.
  std::vector<std::size_t> Collect(std::initializer_list<std::string_view> titles) const;
  // The narrowest width the module should get.
  int MinimumWidth(std::size_t index) const;
  // The first control with that id in the whole arrangement, or null. A control pinned twice
  // takes its size from its first appearance.
  const RackControlSpec* FirstControl(dsp::ControlId control) const;
  // The item shows a control the user has resized; the visual panel never counts.
  bool IsUserSized(const RackItem& item) const;
};

// Removes the indices from every row, then drops the rows left empty.
void RemoveFromRows(ModuleRows& rows, const std::vector<std::size_t>& indices);
// Appends the modules as one row, or as several when their minimum widths do not fit.
void AppendWrapped(ModuleRows& rows, const SourceModules& source, std::vector<std::size_t> list);
// Appends the finishing modules: filters, filter envelope, vibrato, character, layer weight and
// level and sends.
void AppendPolish(ModuleRows& rows, const SourceModules& source);
// Rows grouped by family (the rack layout policy) for the listed modules.
ModuleRows SemanticRows(const SourceModules& source, const std::vector<std::size_t>& list);
// The rows of a source the user has not customised, by the recipe for its name.
ModuleRows SourceRows(const SourceModules& source);

}  // namespace vantorel::desktop::rack_detail
