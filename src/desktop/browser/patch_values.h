#pragma once

#include <initializer_list>
#include <string_view>

#include "dsp/patch.h"

// Code-built sounds are written by their patch-text keys, so they read like the files musicians
// share and every value goes through the setter a loaded file uses. An unknown key is a fault of
// the built-in data and raises std::logic_error.
namespace vantorel::desktop {

struct PatchValue {
  std::string_view key;
  double value;
};

// One envelope by its key prefix: attack / decay / sustain / release and the three curves.
struct PatchEnvelope {
  std::string_view key;
  double attack, decay, sustain, release;
  double attackCurve = -0.35, decayCurve = -0.55, releaseCurve = -0.55;
};

void SetPatchText(dsp::Patch& patch, std::string_view key, std::string_view text);
void SetPatchValue(dsp::Patch& patch, std::string_view key, double value);
void SetPatchValues(dsp::Patch& patch, std::initializer_list<PatchValue> values);
void SetPatchEnvelope(dsp::Patch& patch, const PatchEnvelope& envelope);

}  // namespace vantorel::desktop
