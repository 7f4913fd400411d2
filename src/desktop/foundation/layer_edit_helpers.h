#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "dsp/control_catalogue.h"
#include "dsp/filters.h"
#include "dsp/patch.h"

// Per-source ("layer") helpers shared by the perform workspace, the control board and the graph
// controls. A source index is 0 subtractive, 1 FM, 2 additive, 3 retired (no engine), 4
// wavetable; the tables hold kNoControl for the retired source.
namespace vantorel::desktop::performance {

inline constexpr std::size_t kSourceIndexCount = 5;
using SourceControls = std::array<dsp::ControlId, kSourceIndexCount>;

// Source indices in display order.
inline constexpr std::array<std::size_t, 4> kDisplaySources = {0, 1, 2, 4};
inline constexpr std::array<const char*, dsp::kSourceCount> kShortNames = {
    "Subtractive", "FM", "Additive", "", "Wavetable"};

// A pointer position inside a plot: 0 is the left or top edge, 1 the right or bottom edge.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// The amp envelope's attack per source; decay, sustain and release are the next three ids.
inline constexpr SourceControls kAmpStarts = {dsp::ControlId{85}, dsp::ControlId{96},
                                              dsp::ControlId{107}, dsp::kNoControl,
                                              dsp::ControlId{208}};

// The layer filter's cutoff per source; resonance is the next id, the filter envelope's attack,
// decay, sustain and release the ids two to five after it.
inline constexpr SourceControls kFilterStarts = {dsp::ControlId{89}, dsp::ControlId{100},
                                                 dsp::ControlId{111}, dsp::kNoControl,
                                                 dsp::ControlId{212}};

// The release of the shared envelope, then of the subtractive, FM, additive and wavetable amp
// envelopes, with their captions.
inline constexpr std::array<dsp::ControlId, 5> kReleaseControls = {
    dsp::ControlId{17}, dsp::ControlId{88}, dsp::ControlId{99}, dsp::ControlId{110},
    dsp::ControlId{211}};
inline constexpr std::array<const char*, 5> kReleaseNames = {"Shared", "Subtractive", "FM",
                                                             "Additive", "Wavetable"};

// Sets the filter model and mode of `type`: the bus filter when `bus` is set (the source is then
// ignored), otherwise the source's own filter, which is also switched on. A source past the
// wavetable has no filter and is left alone.
void SelectFilter(dsp::Patch& patch, std::size_t source, dsp::FilterType type, bool bus);

// The schematic response height of a filter at horizontal position `x`, for the curve the filter
// views draw; cutoff, resonance and x are positions 0..1. Measured from the top of the plot and
// kept inside 0.03..0.97, so a full response draws near the top and a curve never touches the
// edges.
float FilterCurveY(dsp::FilterType type, float cutoff, float resonance, float x);

// The two sound-shape controls a drag on a source's sketch edits: the horizontal one follows x,
// the vertical one follows the height (1 - y). FM: operator 2 into operator 1 and OP2 RATIO;
// additive: PARTIALS and SLOPE; wavetable: POSITION and TABLE; everything else the subtractive
// SAW and PULSE.
struct SourceDragControls {
  dsp::ControlId horizontal;
  dsp::ControlId vertical;
};
SourceDragControls SourceDragControlsFor(std::size_t source);

// Writes the two shape controls of a source from a pointer position, each clamped to 0..1. On
// the subtractive source SINE follows as 1 - SAW, so the horizontal drag crossfades the two.
void DragSource(dsp::Patch& patch, std::size_t source, Point p);

// The caption of each source's layer; the retired source has none.
inline constexpr std::array<const char*, kSourceIndexCount> kEngineNames = {
    "SUBTRACTIVE", "FM", "ADDITIVE", "", "WAVETABLE"};

// The layer feeds an active typed engine route with its audio, so it is heard even when the
// hybrid mix gives it no weight. False for the retired source and past the wavetable.
bool Routed(const dsp::Patch& patch, std::size_t source);

// The layer sounds through the mix: a hybrid weighs it above 0.00001, or it is the patch's only
// engine. False for the retired source and past the wavetable.
bool LayerPresent(const dsp::Patch& patch, std::size_t source);

// Makes an absent, unrouted layer audible: the patch becomes a hybrid in which the sound that was
// playing keeps its weight and the new layer joins at 0.5, switched on and, when silent, at full
// level. A present or routed layer, the retired source and anything past the wavetable are left
// alone.
void AddLayer(dsp::Patch& patch, std::size_t source);

// Silences a layer: its hybrid weight goes to 0 and every engine route it feeds is cut. Refuses
// (false, nothing changed) for the last audible layer, a non-hybrid patch's own engine, a layer
// neither present nor routed, and the retired or unknown sources.
bool RemoveLayer(dsp::Patch& patch, std::size_t source);

}  // namespace vantorel::desktop::performance

namespace vantorel::desktop::creative {

// The sound component a control belongs to: a layer caption, "MODULATION", "FX", "VOICE", or
// "WHOLE SOUND" for everything shared (and for ids without a control).
std::string_view ComponentFor(dsp::ControlId id);

// For a relative macro, the component all its mappable targets share ("WHOLE SOUND" when they
// differ or there are none); for any other control its own component.
std::string_view MacroComponent(const dsp::Patch& patch, dsp::ControlId id);

}  // namespace vantorel::desktop::creative
