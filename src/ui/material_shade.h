#pragma once

// The per-pixel lighting of the shaded material bodies: a lit, slightly glossy surface with a
// ridge highlight, a family-specific streak and a fine grain. Plain C++ so the texture can be
// computed and tested without the framework.
namespace vantorel::ui::material {

// The material family of a body.
enum class Kind : int {
  kPlain = 0,        // the woven surface
  kSubtractive = 1,  // also the wavetable source
  kFm = 2,
  kAdditive = 3,
  kSculpted = 4,  // the elastic control's body
};

// A colour as four 0..1 channels, not premultiplied.
struct Rgba {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;
};

// The colour of one point of a body: u its normalised x (0..1), v its place across the body's
// thickness (-1 at the top edge, +1 at the bottom), slope the steepness of the body there. `dim`
// gives the flatter, darker variant; the painters call it with dim false.
Rgba Shade(float u, float v, float slope, Kind kind, bool dim);

}  // namespace vantorel::ui::material
