#pragma once

#include <array>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// Brings every field of the patch into its valid range; applying it twice changes nothing more.
// No float field is left NaN or infinite: such a value takes the field's value in a new patch.
void SanitizePatch(Patch& patch);

// The header: architecture, quality, performance mode and random skips.
void SanitizeHeader(Patch& patch);
// Entry 3 of the sources, its release stage and its locks.
void SanitizeRetiredSource(Patch& patch);
// Tempo divisions, locks, macro targets and routes that aim at retired controls.
void SanitizeRetiredControls(Patch& patch);
// Switches off every route that would drive a macro.
void SanitizeMacroRoutes(Patch& patch);
// The value ranges of the sound's controls.
void SanitizeValueRanges(Patch& patch);
// Turns the legacy arpeggiator mode into a rhythm module.
void SanitizeLegacyArpeggiator(Patch& patch);
void SanitizePerformance(PerformanceParams& performance);
void SanitizeLfos(ModParams& mod);
void SanitizeModRoutes(ModParams& mod);
void SanitizeEngineRoutes(RouteParams& routes);
// A compiled expression holding a NaN or infinity is not what its text compiles to: the compiled
// part is cleared (an invalid program evaluates to 0) and the text kept, so the next compile of
// the text, e.g. when the patch is read back, brings the program back.
void SanitizeExpressionProgram(ExpressionProgram& program);

// Whether each envelope's own release stage is used: index 0 the main envelope, 1 + s the amp
// envelope of source s. Derived from the envelopes' shapes unless already resolved.
std::array<bool, kReleaseStageCount> ReleaseStagesFor(const Patch& patch);

// Stores the derived release stages once; a resolved patch keeps its switches.
void ResolveReleaseStages(Patch& patch);

// The writer behind every knob: re-picks a synced control's division, writes and sanitises.
void WriteControl(Patch& patch, ControlId id, float value);

}  // namespace vantorel::dsp
