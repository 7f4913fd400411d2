#pragma once

#include <cstdint>

namespace vantorel::dsp {

// Operations of the expression stack machine; the numbers are stored in compiled programs.
enum class ExprOpcode : std::uint8_t {
  Const = 0,
  Variable = 1,
  Add = 2,
  Subtract = 3,
  Multiply = 4,
  Divide = 5,
  Negate = 6,
  Sin = 7,
  Cos = 8,
  Tanh = 9,
  Abs = 10,
  Min = 11,
  Max = 12,
  Clamp = 13,
  Tan = 14,
  Ln = 15,
  Log10 = 16,
  Log2 = 17,
  Exp = 18,
  Exp2 = 19,
  Sqrt = 20,
  Pow = 21,
  Floor = 22,
  Ceil = 23,
  Round = 24,
  Asin = 25,
  Acos = 26,
  Atan = 27,
  Sign = 28,
  Lerp = 29,
  Duration = 30,
  Level = 31,
  Ramp = 32,
  Step = 33,
  Oscillator = 34,
  Envelope = 35,
  LoopBegin = 36,
  LoopEnd = 37,
  Curve = 38,
  Sent = 39,
};

// Inputs an expression can read, in the order of the first ten floats of ExpressionContext.
enum class ExprVariable : std::uint8_t {
  Input = 0,
  Envelope = 1,
  Lfo1 = 2,
  Lfo2 = 3,
  Velocity = 4,
  Key = 5,
  Pressure = 6,
  Timbre = 7,
  Random = 8,
  Cc = 9,
};

struct ExprInstruction {
  ExprOpcode opcode = ExprOpcode::Const;
  float value = 0.0f;
  ExprVariable variable = ExprVariable::Input;
  bool beats = false;
  float loop_beats = 0.0f;

  friend bool operator==(const ExprInstruction&, const ExprInstruction&) = default;
};

inline constexpr int kMaxExpressionInstructions = 64;
inline constexpr int kMaxExpressionTextBytes = 255;

// A compiled expression: a fixed-size record so that a patch holding one stays a plain value
// the audio thread can copy. The default (all zero) is the empty, invalid program.
struct ExpressionProgram {
  ExprInstruction instructions[kMaxExpressionInstructions] = {};
  std::uint8_t count = 0;
  char text[kMaxExpressionTextBytes + 1] = {};
  bool valid = false;
  bool returns_shape = false;
  bool has_oscillator = false;
  bool has_loop = false;
  std::uint64_t hash = 0;
  float seconds = 0.0f;
  float beats = 0.0f;

  friend bool operator==(const ExpressionProgram&, const ExpressionProgram&) = default;
};

}  // namespace vantorel::dsp
