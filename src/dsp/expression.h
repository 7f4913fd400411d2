#pragma once

#include <cstddef>
#include <string_view>

#include "dsp/control_catalogue.h"
#include "dsp/expression_program.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// Refusals the expression editor shows next to the text. Each is written once here so that the
// editor, the tests and the compiler share one spelling.
inline constexpr char kExprTooLong[] = "expression too long (255 characters maximum)";
inline constexpr char kExprUnknownName[] = "unknown or overly long name";
inline constexpr char kExprInvalid[] = "invalid expression";
inline constexpr char kExprUnexpectedToken[] = "unexpected token";
inline constexpr char kExprTimeNeedsArgument[] = "time function needs one numeric argument";
inline constexpr char kExprDurationNotConstant[] = "duration must be a constant calculation";
inline constexpr char kExprEnvOwnsTiming[] = "ENV owns ramp/step timing; omit the inner time";
inline constexpr char kExprShapeNeedsTime[] = "shape requires amount and time";
inline constexpr char kExprExpectedParenAfterAmount[] = "expected ) after shape amount";
inline constexpr char kExprStandaloneRamp[] =
    "standalone ramp requires time, e.g. rampDown(0.5,2s)";
inline constexpr char kExprCurveNeedsThree[] =
    "CurveUp/CurveDown(depth,time,bend) needs three arguments";
inline constexpr char kExprOscillatorNeedsPeriod[] = "oscillator needs input/depth and a period";
inline constexpr char kExprOscillateNeedsPeriod[] = "oscillate(amount,time) needs a period";
inline constexpr char kExprEnvNeedsSix[] = "ENV(A,D,S,R,time,shape) needs six arguments";
inline constexpr char kExprEnvExpectedParen[] = "expected ) after ENV shape";
inline constexpr char kExprLoopNesting[] = "LOOP nesting limit is 4";
inline constexpr char kExprLoopNeedsShape[] = "LOOP(expression) needs one timed shape";
inline constexpr char kExprLoopNeedsDuration[] =
    "LOOP needs a duration from a ramp, step, oscillator or ENV";
inline constexpr char kExprSentNeedsSlot[] = "sent(row) needs a matrix slot from 1 to 24";
inline constexpr char kExprSentNeedsNumber[] = "use the row number in sent(1..24)";
inline constexpr char kExprSentOutOfRange[] = "matrix slots are numbered 1 to 24";
inline constexpr char kExprTooComplex[] = "expression too complex (64 instructions maximum)";
inline constexpr char kExprMissingArgument[] = "missing argument";
inline constexpr char kExprTooDeep[] = "expression nesting too deep";
inline constexpr char kExprAddKinds[] =
    "add shapes to shapes or numbers to numbers; a shape already includes its starting value";
inline constexpr char kExprScaleTime[] = "scale a time with a number";
inline constexpr char kExprDivideByNumber[] = "divide a shape or time by a number";
inline constexpr char kExprMathNumbers[] =
    "math functions use numbers; scale or combine shapes with operators";
inline constexpr char kExprShapeAmount[] = "shape amount must be a number";
inline constexpr char kExprTimedSineInput[] =
    "timed sine uses input or x; use oscillate(amount,time) for a depth";
inline constexpr char kExprTimeRange[] =
    "time must be positive seconds/ms, beats(n) or bars(n); maximum 86400";
inline constexpr char kExprEnvFractions[] =
    "ENV A/D/R are duration fractions and S is a level, all 0..1";
inline constexpr char kExprEnvTotal[] =
    "ENV attack + decay + release fractions must total at most 1";
inline constexpr char kExprEnvWrapsShape[] =
    "ENV wraps a shape such as rampDown(0.5) or sine(input,500ms)";
inline constexpr char kExprLoopWrapsShape[] = "LOOP wraps a timed shape or ENV";
inline constexpr char kExprCurveDepth[] = "curve depth must be a number";
inline constexpr char kExprCurveBend[] =
    "curve bend must be a constant from -1 (concave) to 1 (convex); 0 is linear";
inline constexpr char kExprMustReturnValue[] =
    "expression must return a value or a shape, not a duration";

inline constexpr std::size_t kExpressionErrorBytes = 128;
inline constexpr int kExpressionSentSlots = 24;

// What compiling a text gives: the program (valid only on success) and, on a failure, the message
// with the character position the editor points at. The program part is what a patch stores.
struct ExpressionCompileResult : ExpressionProgram {
  char error[kExpressionErrorBytes] = {};
};

// The sources one evaluation reads. The first ten floats are the variables in ExprVariable order.
struct ExpressionContext {
  float input = 0.0f;
  float envelope = 0.0f;
  float lfo1 = 0.0f;
  float lfo2 = 0.0f;
  float velocity = 0.0f;
  float key = 0.0f;
  float pressure = 0.0f;
  float timbre = 0.0f;
  float random = 0.0f;
  float cc = 0.0f;
  double seconds = 0.0;
  double beats = 0.0;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float tempo = 120.0f;
  ControlId control = kNoControl;
  float sent[kExpressionSentSlots] = {};
};

// Compiles any bytes (not necessarily zero-terminated). Never throws; allocates nothing.
ExpressionCompileResult CompileExpression(std::string_view text) noexcept;

// Runs a compiled program on the audio thread: no allocation, no lock, always a finite result;
// an invalid program gives 0.
float EvaluateExpression(const ExpressionProgram& program,
                         const ExpressionContext& context) noexcept;

// One LFO cycle per unit of phase; any phase is wrapped into its cycle.
float EvaluateLfo(LfoShape shape, float phase) noexcept;

// The curve of a route's amount, on the amount clamped to -1..1.
float ApplyModCurve(float amount, ModCurve curve) noexcept;

// Moves a control from one value towards another by a share of the way, measured along the
// control's own normalised scale (so a cutoff blends in octaves, not in hertz).
float ScaleShapeDepth(ControlId control, float from, float to, float depth) noexcept;

// How long the editor's curve preview should run to show the whole shape.
float ExpressionPreviewSeconds(const ExpressionProgram& program, float tempo) noexcept;

}  // namespace vantorel::dsp
