#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The outlines behind the editor's soft, organic controls: the elastic control's body, the source
// material lump with its six handles and the woven sound surface. Everything is in a unit square
// (x 0 left to 1 right, y 0 top to 1 bottom); the painters shade these outlines and the
// components scale them into pixels. A closed body lists its top edge from left to right and then
// its bottom edge from right to left, so top point i and bottom point (count - 1 - i) share an x.
namespace vantorel::ui {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// The state of an elastic control at paint time. `engaged` is for the control's own drawing; the
// shape ignores it.
struct Interaction {
  float value = 0.0f;  // the control's value, normalised to 0..1
  float hover = 0.0f;  // 1 while the pointer is over the control
  float press = 0.0f;  // 1 while a drag is in progress
  float pullX = 0.0f;  // drag offset since the press, -1..1, right positive
  float pullY = 0.0f;  // drag offset since the press, -1..1, up positive
  bool engaged = false;
};

// Which body an elastic control wears. Values outside 0..8 are allowed and wear the generic body.
enum class ElasticRole : int {
  kLevel = 0,      // levels and gains
  kEffect = 1,     // effect sends and amounts
  kCutoff = 2,     // filter cutoffs and brightness
  kResonance = 3,  // resonances
  kTone = 4,       // tone controls
  kWarmth = 5,     // warmth
  kSpare = 6,      // no control wears it; the shape exists
  kGeneric = 7,    // every other control
  kWidth = 8,      // stereo width
};

// One anchor of the sound surface.
struct SoundAnchor {
  float position = 0.0f;  // x of the anchor
  float level = 0.0f;     // 0..1, clamped where used
  float offset = 0.0f;    // sideways shift, used unless the kind is 0
  float bend = 0.0f;      // -1..1, clamped where used; only kind 1 bends
  std::uint8_t kind = 0;  // 0 plain, 1 offset and bend, any other value offset only
};
static_assert(sizeof(SoundAnchor) == 20);

// The material family of a sound source; any other value gives a flat spindle.
enum class SourceKind : int {
  kSubtractive = 0,  // the wavetable source is drawn as subtractive too
  kFm = 1,
  kAdditive = 2,
};

struct SourceMaterialState {
  // Normalised 0..1 values of the source's controls; SourceMaterial clamps its copy.
  float gain = 0.0f;
  float filter = 0.0f;
  float resonance = 0.0f;
  float character = 0.0f;
  float motion = 0.0f;
  float tone = 0.0f;
  int activeHandle = -1;  // the handle being dragged, 0..5, or negative for none
  float pullX = 0.0f;     // drag offsets of that handle, -1..1
  float pullY = 0.0f;
};

// Where the six handles of a source material sit along it (handles 0 to 5).
inline constexpr std::array<float, 6> kSourceHandlePositions = {0.16f, 0.34f, 0.49f,
                                                                0.64f, 0.80f, 0.92f};

// Closed body of an elastic control: 2 x (max(resolution, 12) + 1) points.
std::vector<Point> ElasticShape(ElasticRole role, Interaction interaction, int resolution);

// The outline moved in y to form a further depth layer of the same scene; x is kept.
std::vector<Point> SceneDepthLayer(std::span<const Point> outline, float scale, float lift,
                                   float phase);

// The top face and then the bottom face of the sound surface at x.
std::array<float, 2> SoundSurfaceFaces(std::span<const SoundAnchor> anchors, float x);

// The top face sampled at max(resolution, 32) + 1 evenly spaced x from 0 to 1, as (x, top).
std::vector<Point> SoundSurface(std::span<const SoundAnchor> anchors, int resolution);

// Closed body of the sound surface: 2 x (max(resolution, 32) + 1) points.
std::vector<Point> SoundSurfaceBody(std::span<const SoundAnchor> anchors, int resolution);

// Closed body of a source material: 2 x (max(resolution, 48) + 1) points.
std::vector<Point> SourceMaterial(SourceKind kind, SourceMaterialState state, int resolution);

}  // namespace vantorel::ui
