/*
 * Links a patch to the woven ribbon view and back. GetShape reads a source's envelope, filter,
 * character and width values as 0..1 positions. PrepareFilament turns them into a cross-section at
 * one position along the ribbon, and Filament gives the height at a point across it. HitRibbon
 * uses the same path to find which present source and which handle lie under a pointer. Drag
 * applies a pointer move to the controls behind a handle, for one source or, in whole-sound mode,
 * through a relative macro covering exactly the handle's controls or on every present source.
 */
#include "desktop/design/weave_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop::woven {

namespace {

constexpr dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

constexpr dsp::ControlId kMainCutoff = Id(9);
constexpr dsp::ControlId kMainAttack = Id(14);
constexpr dsp::ControlId kWidth = Id(139);
// First ids of four envelopes that are added only when source 1 is present; like the main
// envelopes, each is offset by the handle's stage.
constexpr std::array<int, 4> kOperatorEnvelopes = {21, 28, 35, 42};

// Offset from a four-stage envelope's attack to the handle's stage.
int StageOffset(Handle handle) {
  switch (handle) {
    case Handle::Sustain:
      return 2;
    case Handle::Tail:
      return 3;
    default:
      return 0;
  }
}

// Ids past kSelectionCapacity are dropped silently, so a full selection holds only its first
// entries.
void Add(RelativeSelection& selection, dsp::ControlId id) {
  if (selection.count < kSelectionCapacity) selection.ids[selection.count++] = id;
}

// Moves from the start patch's value, not the target's, so repeated calls during one drag set an
// absolute offset rather than piling up. For example, a start of 0.9 with a delta of 0.2 clamps to
// 1.0.
void Nudge(dsp::Patch& target, const dsp::Patch& start, dsp::ControlId id, float delta) {
  const float position = dsp::ControlToNormalized(id, dsp::ReadControl(start, id));
  const float moved = std::clamp(position + delta, 0.0f, 1.0f);
  dsp::WriteControl(target, id, dsp::ControlFromNormalized(id, moved));
}

// Gives the position after dsp::RelativeValue, so the drawn shape follows the value that function
// yields; Stored skips that step.
float Effective(const dsp::Patch& patch, dsp::ControlId id) {
  const float value = dsp::RelativeValue(patch, id, dsp::ReadControl(patch, id));
  return dsp::ControlToNormalized(id, value);
}

float Stored(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

// A Gaussian bump with height 1 at the centre, falling to about 0.37 one width away.
float Bell(float t, float centre, float width) {
  const float z = (t - centre) / width;
  return std::exp(-z * z);
}

}  // namespace

// Every source other than 1, 2 and 4 uses control 3.
dsp::ControlId CharacterControl(std::size_t source) {
  switch (source) {
    case 1:
      return Id(46);
    case 2:
      return Id(58);
    case 4:
      return Id(203);
    default:
      return Id(3);
  }
}

RelativeSelection GetRelativeSelection(const dsp::Patch& patch, Handle handle) {
  RelativeSelection selection;
  switch (handle) {
    case Handle::Attack:
      selection.caption = kAllAttacksCaption;
      break;
    case Handle::Sustain:
      selection.caption = kAllSustainsCaption;
      break;
    case Handle::Tail:
      selection.caption = kAllTailsCaption;
      break;
    case Handle::Width:
      selection.caption = kWidthCaption;
      break;
    case Handle::Cutoff:
      selection.caption = kAllCutoffsCaption;
      break;
  }
  if (handle == Handle::Width) {
    Add(selection, kWidth);
    return selection;
  }
  // For handles other than width, each present source adds its filter start (for cutoff) or its
  // amp stage. Cutoff then adds the main cutoff and stops. The other handles add the main envelope
  // stage, the stage at filter start + 2 of each present source, and the four operator envelopes.
  const int k = StageOffset(handle);
  for (std::size_t s : dsp::kActiveSourceIndices) {
    if (!Present(patch, s)) continue;
    Add(selection, handle == Handle::Cutoff ? performance::kFilterStarts[s]
                                            : Id(performance::kAmpStarts[s] + k));
  }
  if (handle == Handle::Cutoff) {
    Add(selection, kMainCutoff);
    return selection;
  }
  Add(selection, Id(kMainAttack + k));
  for (std::size_t s : dsp::kActiveSourceIndices)
    if (Present(patch, s)) Add(selection, Id(performance::kFilterStarts[s] + 2 + k));
  if (Present(patch, 1))
    for (int first : kOperatorEnvelopes) Add(selection, Id(first + k));
  return selection;
}

// Returns the first present macro whose assigned targets match the selection in any order: the
// same count of non-empty targets, with every selected id among them. An empty selection matches a
// present macro with no targets, and -1 means no macro matched.
int FindRelativeMacro(const dsp::Patch& patch, const RelativeSelection& selection) {
  for (std::size_t m = 0; m < dsp::kMacroCount; ++m) {
    const dsp::RelativeMacro& macro = patch.macro[m];
    if (!macro.present) continue;
    std::size_t used = 0;
    for (const dsp::RelativeTarget& target : macro.target)
      if (target.control != dsp::kNoControl) ++used;
    if (selection.count == 0) {
      if (used == 0) return static_cast<int>(m);
      continue;
    }
    if (used != selection.count) continue;
    bool all = true;
    for (std::size_t i = 0; i < selection.count && all; ++i)
      all =
          std::any_of(macro.target.begin(), macro.target.end(),
                      [&](const dsp::RelativeTarget& t) { return t.control == selection.ids[i]; });
    if (all) return static_cast<int>(m);
  }
  return -1;
}

// In whole-sound mode a matching macro returns that macro's control (kControlMacro1 + index).
// Otherwise it returns the single source's control, and width ignores the source.
dsp::ControlId GestureControl(const dsp::Patch& patch, std::size_t source, bool wholeSound,
                              Handle handle) {
  if (wholeSound) {
    const int m = FindRelativeMacro(patch, GetRelativeSelection(patch, handle));
    if (m >= 0) return Id(dsp::kControlMacro1 + m);
  }
  if (handle == Handle::Width) return kWidth;
  if (handle == Handle::Cutoff) return performance::kFilterStarts[source];
  return Id(performance::kAmpStarts[source] + StageOffset(handle));
}

void Drag(dsp::Patch& target, const dsp::Patch& start, std::size_t source, bool wholeSound,
          Handle handle, float dx, float dy) {
  // Sustain and width follow the vertical axis with y inverted, so upward drags raise them; the
  // other handles follow dx.
  const bool vertical = handle == Handle::Sustain || handle == Handle::Width;
  const float delta = vertical ? -dy : dx;
  if (wholeSound) {
    // The macro is looked up in start, so the choice stays fixed for the whole drag.
    const int m = FindRelativeMacro(start, GetRelativeSelection(start, handle));
    if (m >= 0) {
      Nudge(target, start, Id(dsp::kControlMacro1 + m), delta);
      return;
    }
  }
  if (handle == Handle::Width) {
    Nudge(target, start, kWidth, -dy);
    return;
  }
  const int k = StageOffset(handle);
  for (std::size_t s : dsp::kActiveSourceIndices) {
    // Only the given source is moved, unless in whole-sound mode, which moves every present
    // source.
    if (!Present(start, s) || (s != source && !wholeSound)) continue;
    if (handle == Handle::Cutoff) {
      const dsp::ControlId cutoff = performance::kFilterStarts[s];
      // Cutoff takes both axes: dx moves the cutoff and -dy the control after it (which GetShape
      // reads as resonance). Any movement above 0.000001 switches the source's filter on.
      Nudge(target, start, cutoff, dx);
      if (std::abs(dx) + std::abs(dy) > 0.000001f) target.mix.engine[s].filter_enabled = true;
      Nudge(target, start, Id(cutoff + 1), -dy);
    } else {
      Nudge(target, start, Id(performance::kAmpStarts[s] + k), delta);
    }
  }
  // Whole-sound envelope drags also move the main envelope stage. Whole-sound cutoff drags without
  // a macro touch only the per-source filters.
  if (wholeSound && handle != Handle::Cutoff) Nudge(target, start, Id(kMainAttack + k), delta);
}

Shape GetShape(const dsp::Patch& patch, std::size_t source) {
  Shape shape;
  shape.source = static_cast<float>(source);
  // The index is clamped to the last source so the tables are never read past their end; the
  // character control and the source value still use the raw index.
  const dsp::ControlId amp = performance::kAmpStarts[std::min(source, dsp::kSourceCount - 1)];
  const dsp::ControlId cutoff = performance::kFilterStarts[std::min(source, dsp::kSourceCount - 1)];
  shape.attack = Effective(patch, amp);
  shape.sustain = Effective(patch, Id(amp + 2));
  shape.tail = Effective(patch, Id(amp + 3));
  shape.cutoff = Effective(patch, cutoff);
  shape.character = Stored(patch, CharacterControl(source));
  shape.width = Effective(patch, kWidth);
  shape.resonance = Stored(patch, Id(cutoff + 1));
  return shape;
}

FilamentSection PrepareFilament(const Shape& shape, float position, float lift, float spread) {
  constexpr float pi = std::numbers::pi_v<float>;
  const float t = std::clamp(position, 0.0f, 1.0f);
  const float S = shape.source;
  FilamentSection f;
  f.position = t;
  // The envelope is 0 at both ends and 1 at t = 0.5, which tapers the ribbon.
  f.envelope = std::pow(std::max(std::sin(pi * t), 0.0f), 0.8f);
  const float gA = Bell(t, 0.23f, 0.17f);
  const float gT = Bell(t, 0.85f, 0.16f);
  const float gS = Bell(t, 0.61f, 0.17f);
  const float gC = Bell(t, 0.42f, 0.12f);
  const float gE = std::exp(-(7.0f * (t - 0.87f)) * (7.0f * (t - 0.87f)));
  // Attack and tail shift the sampling point near their bumps, and a value of 0.5 leaves it alone.
  // For example, attack 1 at t = 0.23 gives u = 0.23 - 0.1 = 0.13.
  const float u = t - 0.2f * (shape.attack - 0.5f) * gA - 0.2f * (shape.tail - 0.5f) * gT;
  const float mid = 0.5f - 0.17f * std::sin(2.6f * pi * u + 0.42f * S) +
                    0.075f * std::sin(5.0f * pi * u + 0.7f * S) -
                    0.27f * (shape.sustain - 0.5f) * gS - 0.18f * (shape.cutoff - 0.5f) * gC;
  // Over the first quarter, the centre blends from a source-dependent start of 0.23 + 0.16·S
  // toward mid. At t = 0.125 the two are mixed evenly, and from t = 0.25 on it is mid alone.
  const float ramp = std::min(4.0f * t, 1.0f);
  f.centre = (0.23f + 0.16f * S) * (1.0f - ramp) + ramp * mid;
  f.swing = 0.055f + 0.07f * shape.sustain + 0.035f * shape.width + 0.055f * shape.resonance * gC;
  f.phase = pi * t * (shape.cutoff + 3.1f) + 0.6f * S;
  f.tailBulge = 0.065f * shape.tail * gE;
  f.ripple = f.envelope * (0.003f + 0.004f * shape.character);
  f.ripplePhase = 45.0f * t;
  f.source = S;
  f.lift = std::clamp(lift, -1.0f, 1.0f);
  f.spread = std::clamp(spread, -1.0f, 1.0f);
  return f;
}

// across is clamped to -1..1. The point keeps the section's position as x, and its height is
// clamped to 0.07..0.9.
performance::Point Filament(const FilamentSection& f, float across) {
  constexpr float pi = std::numbers::pi_v<float>;
  const float x = std::clamp(across, -1.0f, 1.0f);
  const float y = f.centre + x * f.swing * f.envelope * std::sin(0.9f * x + f.phase) +
                  f.tailBulge * std::sin(pi * x) +
                  f.ripple * std::sin(4.0f * x + f.ripplePhase + f.source) +
                  f.envelope * (0.026f * f.lift + 0.034f * f.spread * x);
  return {f.position, std::clamp(y, 0.07f, 0.9f)};
}

RibbonHit HitRibbon(const dsp::Patch& patch, std::size_t selectedSource, performance::Point point,
                    float scale, float tolerance, float lift, float spread) {
  RibbonHit hit;
  // A non-positive or NaN scale, or a point outside the unit square, returns the default hit.
  if (!(scale > 0.0f) || point.x < 0.0f || point.x > 1.0f || point.y < 0.0f || point.y > 1.0f)
    return hit;
  const float t = point.x;
  float best = 1'000'000.0f;
  for (std::size_t s : dsp::kActiveSourceIndices) {
    if (!Present(patch, s)) continue;
    const FilamentSection section = PrepareFilament(GetShape(patch, s), t, lift, spread);
    float low = 1.0f;
    float high = 0.0f;
    // Samples 17 points from -1 to 1 in steps of 0.125 to find the band the filament covers at t.
    for (int j = 0; j <= 16; ++j) {
      const float y = Filament(section, static_cast<float>(j) / 8.0f - 1.0f).y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
    // The distance is zero inside the band and scaled into the caller's units outside it; sources
    // farther away than tolerance are skipped.
    const float d = scale * std::max({0.0f, low - point.y, point.y - high});
    if (d > tolerance) continue;
    const float middle = Filament(section, 0.0f).y;
    const float score =
        d + 0.25f * scale * std::abs(middle - point.y) - (s == selectedSource ? 3.0f : 0.0f);
    if (score < best) {
      best = score;
      hit.source = static_cast<int>(s);
    }
  }
  if (hit.source < 0) return hit;
  // The handle depends only on position: attack before 0.3, cutoff before 0.5, sustain before
  // 0.73, and tail after that. A hit never yields width.
  hit.handle = t < 0.3f    ? Handle::Attack
               : t < 0.5f  ? Handle::Cutoff
               : t < 0.73f ? Handle::Sustain
                           : Handle::Tail;
  hit.position = t;
  return hit;
}

}  // namespace vantorel::desktop::woven
