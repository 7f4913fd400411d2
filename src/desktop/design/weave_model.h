#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "desktop/design/source_presence.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// Turns a gesture on one of the five handles of a sound into control edits, and reduces a source
// to the few numbers the woven canvas and the design previews draw. Pure functions on the message
// thread, except Drag, which writes into the patch it is given.
namespace vantorel::desktop::woven {

enum class Handle { Attack = 0, Sustain = 1, Tail = 2, Width = 3, Cutoff = 4 };

inline constexpr std::string_view kAllAttacksCaption = "ALL ATTACKS";
inline constexpr std::string_view kAllSustainsCaption = "ALL SUSTAINS";
inline constexpr std::string_view kAllTailsCaption = "ALL TAILS";
inline constexpr std::string_view kWidthCaption = "WIDTH";
inline constexpr std::string_view kAllCutoffsCaption = "ALL CUTOFFS";

inline constexpr std::size_t kSelectionCapacity = 32;

// The controls one handle stands for across all present sources; the caption doubles as the name
// of a macro made from them.
struct RelativeSelection {
  std::array<dsp::ControlId, kSelectionCapacity> ids{};
  std::size_t count = 0;
  std::string_view caption;
};

struct Shape {
  float source = 0.0f;
  float attack = 0.0f;
  float sustain = 0.0f;
  float tail = 0.0f;
  float cutoff = 0.0f;
  float character = 0.0f;
  float width = 0.0f;
  float resonance = 0.0f;
};

// The cross-section of a source's ribbon at one position along it.
struct FilamentSection {
  float position = 0.0f;
  float envelope = 0.0f;
  float centre = 0.0f;
  float swing = 0.0f;
  float phase = 0.0f;
  float tailBulge = 0.0f;
  float ripple = 0.0f;
  float ripplePhase = 0.0f;
  float source = 0.0f;
  float lift = 0.0f;
  float spread = 0.0f;
};

struct RibbonHit {
  int source = -1;
  Handle handle = Handle::Attack;
  float position = 0.0f;
};

// The control a source's character reads: its main timbre parameter.
dsp::ControlId CharacterControl(std::size_t source);

RelativeSelection GetRelativeSelection(const dsp::Patch& patch, Handle handle);
// The in-use relative macro (0..7) whose targets are exactly the selection, or -1.
int FindRelativeMacro(const dsp::Patch& patch, const RelativeSelection& selection);
dsp::ControlId GestureControl(const dsp::Patch& patch, std::size_t source, bool wholeSound,
                              Handle handle);
// dx and dy are normalised totals since the gesture began (positive dy downward). Reads come from
// `start`, writes go to `target`, so repeated calls during one gesture do not accumulate.
void Drag(dsp::Patch& target, const dsp::Patch& start, std::size_t source, bool wholeSound,
          Handle handle, float dx, float dy);
Shape GetShape(const dsp::Patch& patch, std::size_t source);

FilamentSection PrepareFilament(const Shape& shape, float position, float lift, float spread);
performance::Point Filament(const FilamentSection& section, float across);
RibbonHit HitRibbon(const dsp::Patch& patch, std::size_t selectedSource, performance::Point point,
                    float scale, float tolerance, float lift, float spread);

}  // namespace vantorel::desktop::woven
