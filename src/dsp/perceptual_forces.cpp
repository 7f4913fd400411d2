#include "dsp/perceptual_forces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

// Single precision throughout, so a drag gives the same patch on every build.
void Nudge(float& field, float step, float lo, float hi) {
  field = std::clamp(field + step, lo, hi);
}

void Scale(float& field, float octaves, float lo, float hi) {
  field = std::clamp(field * std::exp2(octaves), lo, hi);
}

void ApplyBright(Patch& p, float a) {
  switch (p.architecture) {
    case Architecture::Additive: {
      const long step = std::lround(a * 14.0f);  // halves away from zero
      const long partials = static_cast<long>(p.add.partials) + step;
      p.add.partials = static_cast<std::uint32_t>(std::clamp(partials, 1L, 48L));
      Nudge(p.add.slope, -0.55f * a, 0.05f, 6.0f);
      break;
    }
    case Architecture::Fm:
      Nudge(p.fm.matrix[1], 2.0f * a, 0.0f, 20.0f);  // operator 2 into operator 1
      Nudge(p.fm.op[1].level, 0.35f * a, 0.0f, 2.0f);
      break;
    default:
      Scale(p.filter.cutoff, 2.5f * a, 20.0f, 24000.0f);
      break;
  }
}

void ApplyWild(Patch& p, float a) {
  switch (p.architecture) {
    case Architecture::Additive:
      Nudge(p.add.stretch, 1.4f * a, -0.95f, 4.0f);
      Nudge(p.add.shimmer, 0.55f * a, 0.0f, 1.0f);
      break;
    case Architecture::Fm:
      Nudge(p.fm.matrix[1], 3.2f * a, 0.0f, 20.0f);
      Nudge(p.fm.matrix[6], 1.8f * a, 0.0f, 20.0f);  // operator 3 into operator 2
      Nudge(p.fm.op[2].feedback, 1.2f * a, 0.0f, 6.0f);
      break;
    default:
      Nudge(p.filter.drive, 0.38f * a, 0.0f, 1.0f);
      Nudge(p.osc.drift_cents, 7.0f * a, 0.0f, 20.0f);
      break;
  }
}

void ApplyWide(Patch& p, float a) {
  Nudge(p.unison.detune, 8.0f * a, 0.0f, 80.0f);
  Nudge(p.unison.width, 0.45f * a, 0.0f, 1.0f);
  // Detune and width are inaudible with fewer than three voices.
  if (a > 0.0f && p.unison.voices <= 2) p.unison.voices = 3;
}

void ApplyDeep(Patch& p, float a) {
  Nudge(p.fx.reverb_mix, 0.42f * a, 0.0f, 1.0f);
  Scale(p.fx.reverb_decay, 1.2f * a, 0.1f, 30.0f);
  Nudge(p.fx.delay_mix, 0.12f * a, 0.0f, 1.0f);
}

}  // namespace

std::string_view ToString(PerceptualForce force) {
  const auto index = static_cast<std::size_t>(force);
  return index < kPerceptualForceNames.size() ? kPerceptualForceNames[index] : "";
}

void ApplyPerceptualForce(Patch& patch, PerceptualForce force, float amount) {
  // A NaN amount would poison every nudged field: it nudges nothing.
  float a = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
  switch (force) {
    case PerceptualForce::Dark:
    case PerceptualForce::Focused:
    case PerceptualForce::Dry:
      a = -a;
      force = static_cast<PerceptualForce>(static_cast<std::uint8_t>(force) - 4);
      break;
    case PerceptualForce::Clean:
      ApplyPerceptualForce(patch, PerceptualForce::Wild, -a);
      // Clean also takes the grit out of the saturator; the force above has sanitised already.
      Nudge(patch.fx.saturation, -0.25f * a, 0.0f, 1.0f);
      return;
    default:
      break;
  }
  switch (force) {
    case PerceptualForce::Bright:
      ApplyBright(patch, a);
      break;
    case PerceptualForce::Wild:
      ApplyWild(patch, a);
      break;
    case PerceptualForce::Wide:
      ApplyWide(patch, a);
      break;
    case PerceptualForce::Deep:
      ApplyDeep(patch, a);
      break;
    default:
      break;
  }
  SanitizePatch(patch);
}

}  // namespace vantorel::dsp
