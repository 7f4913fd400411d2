#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"
#include "dsp/typed_routes.h"

// What the main window's modulation, relative macro and typed route commands do to a patch:
// which route slot a menu choice takes, what a macro command writes, which engine route is
// stored. Plain functions over a patch, so that every rule is tested without a window.
namespace vantorel::desktop::modulation {

// A status line message and how many 30 Hz ticks it stays.
struct Status {
  juce::String text;
  int ticks = 0;

  friend bool operator==(const Status&, const Status&) = default;
};

// ---- modulation routes of one control --------------------------------------------------------

// The route table is full: the design matrix's expression button says so on the status line,
// a control's menu in the expression window's error area (the expression edit's own message).
inline constexpr const char* kRoutesFullStatus =
    "ALL 24 ROUTES ARE IN USE / REMOVE AN ASSIGNMENT FIRST";
inline constexpr int kRoutesFullTicks = 120;
inline constexpr const char* kMappedSuffix = " > MAPPED";
inline constexpr int kMappedTicks = 55;
inline constexpr const char* kModdedPrefix = "MODDED / ";
inline constexpr const char* kModulationClearedStatus = "MODULATION CLEARED";
inline constexpr int kModulationClearedTicks = 55;
inline constexpr const char* kRhythmFullStatus = "32 RHYTHM MODULES / REMOVE ONE TO ADD ANOTHER";
inline constexpr int kRhythmFullTicks = 90;
inline constexpr const char* kMidiLearnPrompt = "MIDI LEARN / MOVE A CC FOR ";
inline constexpr const char* kNotLearnableStatus = "THIS CONTROL CANNOT BE MIDI-LEARNED";
inline constexpr int kNotLearnableTicks = 90;
// What a controller moved during MIDI learn leaves behind.
inline constexpr const char* kMidiLearnUndoLabel = "MIDI learn";
inline constexpr const char* kMidiCcPrefix = "MIDI CC ";
inline constexpr int kMidiMappedTicks = 75;
inline constexpr const char* kMidiLearnFullStatus =
    "MIDI LEARN / ALL ROUTES IN USE. REMOVE AN ASSIGNMENT FIRST.";
inline constexpr int kMidiLearnFullTicks = 150;
// A refusal must outlive the next tick, or the idle summary replaces it before anyone reads it.
inline constexpr const char* kMacroCapacityStatus = "MACRO CAPACITY REACHED";
inline constexpr int kMacroCapacityTicks = 90;

// Depth of a new route: an envelope reads stronger than the other sources.
inline constexpr float kEnvelopeRouteDepth = 0.45f;
inline constexpr float kRouteDepth = 0.25f;

// The short word of a source kind: "ENV", "LFO 1" ... "EXPRESSION"; "" past the ten kinds.
juce::String SourceWord(dsp::ModSourceKind kind);

// A slot that holds a route or is locked is not free.
bool IsRouteSlotFree(const dsp::ModRoute& route);

// The first slot, in order, that is assigned, aims at the control and has the source; -1.
int FindRoute(const dsp::Patch& patch, dsp::ControlId control, dsp::ModSourceKind kind);

// The first free slot; -1 when all 24 are taken.
int FirstFreeRoute(const dsp::Patch& patch);

enum class RouteOutcome {
  Reenabled,  // a bypassed route of that source came back with its own depth
  Written,    // a slot now carries the source at its default depth
  Full,       // nothing free: the patch is unchanged
};

struct RouteAdd {
  RouteOutcome outcome = RouteOutcome::Full;
  int slot = -1;
};

// Modulates the control from the source: re-enables a bypassed route of that source, rewrites
// an enabled one, or takes the first free slot.
RouteAdd AddRoute(dsp::Patch& patch, dsp::ControlId control, dsp::ModSourceKind kind);

// The slots of the assigned routes that aim at the control, in slot order.
std::vector<std::size_t> AssignmentSlots(const dsp::Patch& patch, dsp::ControlId control);

// The title of an assignment's sub-menu: source word, " / " or " (bypassed) / ", the depth.
juce::String AssignmentTitle(const dsp::ModRoute& route);

// Actions on an assignment: 1..4 depth 25, 50, 100 %, inverted 50 %; 5 remove; 6 view the
// expression; 7 bypass or enable.
inline constexpr int kAssignmentActionRemove = 5;
inline constexpr int kAssignmentActionExpression = 6;
inline constexpr int kAssignmentActionBypass = 7;

// Whether depth item 1..4 is ticked for the route.
bool DepthTicked(const dsp::ModRoute& route, int action);

// Applies action 1..5 or 7 to the slot; false (nothing written) when the slot no longer holds an
// assigned route on the control or the action is not one of those.
bool ApplyAssignmentAction(dsp::Patch& patch, dsp::ControlId control, std::size_t slot, int action);

// Every slot aimed at the control becomes a free slot, assigned or not.
void ClearRoutesTo(dsp::Patch& patch, dsp::ControlId control);

// The smoothing tempo division of a slot; false for a division past the 34 rows.
bool SetSmoothingDivision(dsp::Patch& patch, std::size_t slot, int division);

// Position 0..4 of a release control in the release list (17, 88, 99, 110, 211); -1 otherwise.
int ReleasePosition(dsp::ControlId control);

// Whether the release stage at that position is in use at key-up.
bool ReleaseStageOn(const dsp::Patch& patch, int position);

// Hangs the control on the module's first free output: offset 0.5 for most controls, a full
// multiply for levels. False when the module has no free output (nothing is written).
bool AddRhythmTarget(dsp::Patch& patch, std::size_t module, dsp::ControlId control);

// Maps the control to a new macro (choice -1) or to macro choice 0..7; the macro's index, or -1
// when no macro or target is free (the patch keeps its macros).
int MapToMacro(dsp::Patch& patch, dsp::ControlId control, int choice, std::string_view name);

// The tempo the control's sync menu divides: the host's while it leads, else the patch's.
float MenuTempo(bool hosted, bool hostTempoSync, double hostTempo, const dsp::Patch& patch);

// An inspector caption with its marks: "  LOCK" for a locked control, then one of "  FXN",
// "  MIDI" or "  *" for a control that something modulates.
juce::String BadgedCaption(const dsp::Patch& patch, dsp::ControlId control,
                           const juce::String& name);

// ---- relative macros -----------------------------------------------------------------------

inline constexpr const char* kMacroTargetsFullStatus = "MACRO TARGETS FULL / 32 TARGETS";
inline constexpr int kMacroTargetsFullTicks = 90;
inline constexpr const char* kSelectControlsStatus = "SELECT 2-32 CONTROLS TO MAP";
inline constexpr const char* kAllMacrosUsedStatus =
    "ALL 8 MACROS ARE USED / EDIT AN EXISTING MACRO";
inline constexpr int kMacroRefusalTicks = 90;
inline constexpr const char* kMacroCreatedStatus =
    "MACRO CREATED / NEUTRAL PRESERVES ALL BASE VALUES";
inline constexpr int kMacroCreatedTicks = 120;
inline constexpr const char* kNewMacroName = "MY MACRO";

// Actions on a macro target: 1..4 scale by 1..4 octaves, 5..8 offset by 10, 25, 50, 100 % of the
// range, 9 invert, 10 remove.
inline constexpr int kMacroActionInvert = 9;
inline constexpr int kMacroActionRemove = 10;

// Zeroes the macro's position; its targets stay.
void ResetMacroPosition(dsp::Patch& patch, std::size_t macro);

// Disables the macro and empties its name and all 32 targets.
void ClearMacro(dsp::Patch& patch, std::size_t macro);

// Whether target action 1..9 is ticked for the target.
bool MacroActionTicked(const dsp::RelativeTarget& target, int action);

// Applies target action 1..10; false for any other action or a target index past 31.
bool ApplyMacroTargetAction(dsp::Patch& patch, std::size_t macro, std::size_t target, int action);

// Adds the control as a target and switches the macro on; false when it cannot be added.
bool AddMacroTarget(dsp::Patch& patch, std::size_t macro, dsp::ControlId control);

// Stores what the macro editor delivered; the position keeps the value the user set meanwhile.
void StoreEditedMacro(dsp::Patch& patch, std::size_t macro, const dsp::RelativeMacro& edited);

// A macro maps 2 to 32 selected controls.
bool MacroSelectionSizeAccepted(std::size_t count);

// ---- typed engine routes -------------------------------------------------------------------

inline constexpr const char* kRouteRejectedStatus = "ROUTE REJECTED / INCOMPATIBLE SIGNAL TYPES";
inline constexpr int kRouteRejectedTicks = 90;
inline constexpr const char* kPatchBayFullStatus = "PATCH BAY FULL";
inline constexpr int kPatchBayFullTicks = 90;
inline constexpr int kRouteAddedTicks = 80;
inline constexpr const char* kCableUpdatedStatus = "PATCH CABLE UPDATED";
inline constexpr int kCableUpdatedTicks = 55;
inline constexpr const char* kCableRemovedStatus = "PATCH CABLE REMOVED";
inline constexpr int kCableRemovedTicks = 50;
inline constexpr const char* kPatchBayClearedStatus = "PATCH BAY CLEARED";
inline constexpr int kPatchBayClearedTicks = 55;
inline constexpr const char* kRoutedPrefix = "ROUTED / ";

// What a typed route command did: whether the patch changed, the slot, and what to report
// (empty text: report nothing).
struct TypedRouteChange {
  bool stored = false;
  int slot = -1;
  Status status;
};

// The route the modulation menu adds from an engine's signal to a control.
dsp::EngineRoute EngineControlRoute(dsp::ControlId control, dsp::EngineSignalSource source);

// "SUBTRACTIVE AUDIO > CONTROL / ENVELOPE FOLLOWER": the adapter part only when one is needed.
juce::String TypedRouteCaption(const dsp::EngineRoute& route, const dsp::TypedRoutePlan& plan);

// Plans the route, then stores it switched on in the first unused slot.
TypedRouteChange AddTypedRoute(dsp::Patch& patch, dsp::EngineRoute route);
// Replaces the route of a slot in use; a free slot or one past 11 is left alone, silently.
TypedRouteChange UpdateTypedRoute(dsp::Patch& patch, std::size_t slot, dsp::EngineRoute route);
// Switches a slot off; the rest of the route stays for the next cable in that slot to replace.
TypedRouteChange RemoveTypedRoute(dsp::Patch& patch, std::size_t slot);
TypedRouteChange ClearTypedRoutes(dsp::Patch& patch);

}  // namespace vantorel::desktop::modulation
