#pragma once

#include <algorithm>
#include <cstdint>

namespace vantorel::dsp {

// One MIDI channel's pitch wheel and its bend range, with the registered-parameter selection that
// lets a controller change the range (RPN 0,0: pitch-bend sensitivity).
struct MidiPitchState {
  static constexpr std::int32_t kCentre = 8192;
  static constexpr std::int32_t kNoParameter = 127;
  static constexpr std::int32_t kMaxSemitones = 96;
  static constexpr std::int32_t kMaxCents = 99;

  std::int32_t bend = kCentre;  // last 14-bit pitch bend value
  std::int32_t semitones = 2;   // bend range, whole semitones
  std::int32_t cents = 0;       // bend range, cents
  std::int32_t rpnMsb = kNoParameter;
  std::int32_t rpnLsb = kNoParameter;

  bool BendSensitivitySelected() const { return rpnMsb == 0 && rpnLsb == 0; }

  // Applies a controller to the parameter selection; true when the bend range changed.
  bool Controller(int controller, int value) {
    const std::int32_t v = std::clamp(value, 0, 127);
    switch (controller) {
      case 101:
        rpnMsb = v;
        return false;
      case 100:
        rpnLsb = v;
        return false;
      case 98:
      case 99:  // a non-registered parameter deselects the registered one
        rpnMsb = kNoParameter;
        rpnLsb = kNoParameter;
        return false;
      case 6:
        if (!BendSensitivitySelected()) return false;
        semitones = std::min(v, kMaxSemitones);
        return true;
      case 38:
        if (!BendSensitivitySelected()) return false;
        cents = std::min(v, kMaxCents);
        return true;
      default:
        return false;
    }
  }

  // The wheel in semitones; the divisor differs on each side of the centre so that both ends of
  // the wheel reach exactly the full range.
  float BendSemitones() const {
    const double range = semitones + 0.01 * cents;
    const double divisor = bend < kCentre ? 8192.0 : 8191.0;
    return static_cast<float>((bend - kCentre) / divisor * range);
  }
};

}  // namespace vantorel::dsp
