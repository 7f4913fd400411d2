#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantorel::dsp {

// The patch's engine family; defined with the patch record. Declared here so that the surface
// lookups can take it without the catalogue depending on the record.
enum class Architecture : std::uint8_t;

// A control of the patch. Ids are stable: they are stored in patch texts, host parameters, macro
// targets and routes, so a control that leaves the instrument is retired, never renumbered. Only
// the ids other code names on purpose have an enumerator; any id 0..225 is a valid value.
enum ControlId : std::uint16_t {
  kControlGain = 0,
  kControlVelocity = 1,
  kControlCutoff = 9,
  kControlPartials = 58,
  kControlUnisonVoices = 137,
  kControlMacro1 = 177,
  kControlMacro8 = 184,
  kControlBright = 185,
  kControlFmOutput1 = 198,
  kControlFmOutput4 = 201,
  kControlWavetableTable = 202,
  kControlWavetableEnabled = 223,
  kControlWavetableFilterType = 224,
  kControlWavetablePitch = 225,
  // One past the last id; also what routes and macro targets hold when they aim at nothing.
  kControlCount = 226,
  kNoControl = 226,
};

// How a control's range maps to a normalised position 0..1.
enum class ControlScale : std::uint8_t {
  Linear = 0,
  Log = 1,       // logarithmic when the minimum is above 0, else linear
  Integer = 2,   // linear; values from positions are rounded to whole numbers
  LogRatio = 3,  // as Log; the FM operator ratios
  Fine = 4,      // as Linear; the classic fine tunings
};

struct ControlDescriptor {
  std::uint32_t id = 0;
  std::string_view name;   // upper-case caption, UTF-8
  std::string_view group;  // upper-case caption of the control's group
  float minimum = 0.0f;
  float maximum = 1.0f;
  float default_value = 0.0f;
  ControlScale scale = ControlScale::Linear;
  std::string_view unit;  // appended to shown values; a leading space is part of it
  float drag_speed = 1.0f;
  bool learnable = true;

  friend bool operator==(const ControlDescriptor&, const ControlDescriptor&) = default;
};

// The ordered control lists of the editor panels.
enum class ControlSurface : std::uint8_t {
  Subtractive = 0,
  Fm = 1,
  FmOp1 = 2,
  FmOp2 = 3,
  FmOp3 = 4,
  FmOp4 = 5,
  FmRouting = 6,
  Additive = 7,
  RetiredPrimary = 8,  // architecture 3 has no panel: always empty
  Hybrid = 9,
  Mixer = 10,
  Bus = 11,
  PerfSub = 12,
  PerfFm = 13,
  PerfAdd = 14,
  RetiredPerformance = 15,  // architecture 3 has no panel: always empty
  Envelope = 16,
  Voice = 17,
  Effects = 18,
  Modulation = 19,
  Classic = 20,
  Vibrato = 21,
  Wavetable = 22,
  PerfWavetable = 23,
};

inline constexpr int kControlSurfaceCount = 24;
inline constexpr int kDescribedControlCount = 190;
inline constexpr int kRetiredControlCount = 36;

// Ids that once were controls: no descriptor, no patch field, no key.
inline constexpr std::uint16_t kRetiredControls[kRetiredControlCount] = {
    63,  64,  65,  66,  67,  68,  72,  76,  80,  84,  118, 119, 120, 121, 122, 123, 124, 125,
    126, 127, 128, 132, 136, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 192, 193};

// The canonical row of `id`; null for a retired id or one past the catalogue.
const ControlDescriptor* DescriptorFor(ControlId id);

bool IsRetiredControl(ControlId id);

// The surface's rows in display order, with the surface's own captions; empty for the retired
// architecture's surfaces and for values past the last surface.
std::span<const ControlDescriptor> ControlsFor(ControlSurface surface);

ControlSurface PrimarySurface(Architecture architecture);
ControlSurface PerformanceSurface(Architecture architecture);

// Controls that set a loudness. The retired 72 and 76 were level controls and still answer true.
bool IsLevelControl(ControlId id);

}  // namespace vantorel::dsp
