/*
 * Checks the expression language end to end. CompileExpression turns text into a fixed-size stack
 * program plus flags for shapes, oscillators and loops and their length in seconds or beats, or
 * else an error message ending in a 1-based character position. EvaluateExpression runs a valid
 * program against an ExpressionContext holding the input, modulation sources, time, tempo and the
 * target control's range. Math that has no finite answer, and programs that cannot run, give 0.
 * Further tests cover EvaluateLfo, ApplyModCurve, ScaleShapeDepth and ExpressionPreviewSeconds.
 */
#include "dsp/expression.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantorel::dsp {
namespace {

using test::kInf;
using test::kNaN;

using Op = ExprOpcode;
using Var = ExprVariable;

// Builds the prefix followed by the piece repeated the given number of times, for nesting and
// length limits.
std::string Repeat(const std::string& piece, int times, const std::string& prefix = "") {
  std::string text = prefix;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Copies the first count instructions so that whole programs compare as vectors, whatever the
// unused slots hold.
std::vector<ExprInstruction> InstructionsOf(const ExpressionProgram& program) {
  return {program.instructions, program.instructions + program.count};
}

TEST(ExpressionCompile, BuildsTheStackProgramTheUserWrote) {
  struct Case {
    std::string text;
    std::vector<ExprInstruction> instructions;
    bool shape;
    bool oscillator;
    bool loop;
    float seconds;
    float beats;
  };
  // Instructions come out in postfix order. Unary minus binds looser than ^, so "-2 ^ 2" negates
  // after the power, and ^ groups to the right, taking 3 ^ 2 first. Names ignore case, e and pi
  // become constants, and sent(n) stores slot n - 1. A time compiles to its number and a Duration
  // whose value scales it to seconds (1 for s, 0.001 for ms); beats and bars set the instruction's
  // flag instead, a bar counting 4 beats.
  const Case cases[] = {
      {"x", {{Op::Variable, 0, Var::Input}}, false, false, false, 0, 0},
      {"x * 0.5",
       {{Op::Variable, 0, Var::Input}, {Op::Const, 0.5f}, {Op::Multiply}},
       false,
       false,
       false,
       0,
       0},
      {"VEL + Pressure * -timbre",
       {{Op::Variable, 0, Var::Velocity},
        {Op::Variable, 0, Var::Pressure},
        {Op::Variable, 0, Var::Timbre},
        {Op::Negate},
        {Op::Multiply},
        {Op::Add}},
       false,
       false,
       false,
       0,
       0},
      {"-2 ^ 2",
       {{Op::Const, 2}, {Op::Const, 2}, {Op::Pow}, {Op::Negate}},
       false,
       false,
       false,
       0,
       0},
      {"2 ^ 3 ^ 2",
       {{Op::Const, 2}, {Op::Const, 3}, {Op::Const, 2}, {Op::Pow}, {Op::Pow}},
       false,
       false,
       false,
       0,
       0},
      {"clamp(lfo1, -e, pi)",
       {{Op::Variable, 0, Var::Lfo1},
        {Op::Const, 2.7182817f},
        {Op::Negate},
        {Op::Const, 3.1415927f},
        {Op::Clamp}},
       false,
       false,
       false,
       0,
       0},
      {"rampUp(0.5, 2s)",
       {{Op::Const, 0.5f}, {Op::Const, 2}, {Op::Duration, 1}, {Op::Ramp, 1}},
       true,
       false,
       false,
       2,
       0},
      {"rampUp(1, seconds(2 * 3))",
       {{Op::Const, 1},
        {Op::Const, 2},
        {Op::Const, 3},
        {Op::Multiply},
        {Op::Duration, 1},
        {Op::Ramp, 1}},
       true,
       false,
       false,
       6,
       0},
      {"stepDown(0.25)", {{Op::Const, 0.25f}, {Op::Level, -1}}, true, false, false, 0, 0},
      {"LOOP(sine(x, 500ms))",
       {{Op::LoopBegin, 0.5f},
        {Op::Variable, 0, Var::Input},
        {Op::Const, 500},
        {Op::Duration, 0.001f},
        {Op::Oscillator, 1},
        {Op::LoopEnd}},
       true,
       true,
       true,
       0.5f,
       0},
      {"sine(input, 500ms)",
       {{Op::Variable, 0, Var::Input},
        {Op::Const, 500},
        {Op::Duration, 0.001f},
        {Op::Oscillator, 1}},
       true,
       true,
       false,
       2,
       0},
      {"oscillate(0.3, beats(2))",
       {{Op::Const, 0.3f},
        {Op::Const, 2},
        {Op::Duration, 1, Var::Input, true},
        {Op::Oscillator, 0, Var::Input, true}},
       true,
       true,
       false,
       0,
       8},
      {"LOOP(rampUp(1, 2s) + stepUp(1, bars(1)))",
       {{Op::LoopBegin, 2, Var::Input, false, 4},
        {Op::Const, 1},
        {Op::Const, 2},
        {Op::Duration, 1},
        {Op::Ramp, 1},
        {Op::Const, 1},
        {Op::Const, 1},
        {Op::Duration, 4, Var::Input, true},
        {Op::Step, 1, Var::Input, true},
        {Op::Add},
        {Op::LoopEnd}},
       true,
       false,
       true,
       2,
       4},
      // Timing inside the envelope's shape is the envelope's business and raises nothing.
      {"ENV(0.25, 0.25, 0.5, 0.25, bars(1), rampDown(0.5) * sine(x, 10s))",
       {{Op::Const, 0.25f},
        {Op::Const, 0.25f},
        {Op::Const, 0.5f},
        {Op::Const, 0.25f},
        {Op::Const, 1},
        {Op::Duration, 4, Var::Input, true},
        {Op::Const, 0.5f},
        {Op::Level, -1},
        {Op::Variable, 0, Var::Input},
        {Op::Const, 10},
        {Op::Duration, 1},
        {Op::Oscillator, 1},
        {Op::Multiply},
        {Op::Envelope, 0, Var::Input, true}},
       true,
       true,
       false,
       0,
       4},
      {"CurveDown(1, 1s, 1)",
       {{Op::Const, 1}, {Op::Const, 1}, {Op::Duration, 1}, {Op::Const, 1}, {Op::Curve, -0.125f}},
       true,
       false,
       false,
       1,
       0},
      {"curveup(0.5, 3s, -1/3)",
       {{Op::Const, 0.5f},
        {Op::Const, 3},
        {Op::Duration, 1},
        {Op::Const, 1},
        {Op::Negate},
        {Op::Const, 3},
        {Op::Divide},
        {Op::Curve, 0.5f}},
       true,
       false,
       false,
       3,
       0},
      {"sent(3) + sent( 24 )",
       {{Op::Sent, 2}, {Op::Sent, 23}, {Op::Add}},
       false,
       false,
       false,
       0,
       0},
      // Typographic signs and line breaks pasted from elsewhere read as their ASCII twins.
      {"x \xC3\x97 2\n\xE2\x88\x92\xC2\xA0"
       "1",
       {{Op::Variable, 0, Var::Input},
        {Op::Const, 2},
        {Op::Multiply},
        {Op::Const, 1},
        {Op::Subtract}},
       false,
       false,
       false,
       0,
       0},
      {"1.5e-3 + .25",
       {{Op::Const, 1.5e-3f}, {Op::Const, 0.25f}, {Op::Add}},
       false,
       false,
       false,
       0,
       0},
      {"1e-40", {{Op::Const, 1e-40f}}, false, false, false, 0, 0},  // subnormal, kept
  };
  // Each text must compile with an empty error, exactly these instructions and these flags and
  // lengths.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ExpressionCompileResult result = CompileExpression(c.text);
    EXPECT_STREQ(result.error, "");
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(InstructionsOf(result), c.instructions);
    EXPECT_EQ(result.returns_shape, c.shape);
    EXPECT_EQ(result.has_oscillator, c.oscillator);
    EXPECT_EQ(result.has_loop, c.loop);
    EXPECT_FLOAT_EQ(result.seconds, c.seconds);
    EXPECT_FLOAT_EQ(result.beats, c.beats);
  }
}

TEST(ExpressionCompile, KeepsTheNormalisedTextAndItsHash) {
  const ExpressionCompileResult result = CompileExpression("x \xC3\x97 0.5");
  EXPECT_STREQ(result.text, "x * 0.5");
  EXPECT_EQ(result.hash, 0x61b8387c722a1c66ULL);  // FNV-1a of "x * 0.5" from the program's seed
  // Both spellings normalise to the same text and so share a hash, while a different number
  // changes it.
  EXPECT_EQ(CompileExpression("x * 0.5").hash, result.hash);
  EXPECT_NE(CompileExpression("x * 0.25").hash, result.hash);
  // An incomplete multi-byte sign is not recognised and passes through as raw bytes.
  EXPECT_STREQ(CompileExpression("x \xC3").error, "unexpected token (at character 3)");
}

TEST(ExpressionCompile, RefusesWhatAMusicianMightTypeWithMessageAndPosition) {
  struct Case {
    std::string text;
    const char* message;
    std::size_t position;
  };
  // The position is where the trouble is seen, counted from 1: the start of an unknown name, or
  // one past the end when the text stops too soon, as "x +" at 4. A missing operand, a missing
  // exponent and an empty text all report an unknown name.
  const Case cases[] = {
      {"", kExprUnknownName, 1},
      {"   ", kExprUnknownName, 4},
      {"x +", kExprUnknownName, 4},
      {"\xFF", kExprUnknownName, 1},
      {Repeat("a", 64), kExprUnknownName, 1},
      {"2 ^", kExprUnknownName, 4},
      {"foo", kExprInvalid, 1},
      {"2 + foo(1)", kExprInvalid, 5},
      {"(x", kExprInvalid, 3},
      {"sin(x", kExprInvalid, 6},
      {"min(x)", kExprInvalid, 6},
      {"1e39", kExprInvalid, 1},   // overflows a float
      {"1e-50", kExprInvalid, 1},  // underflows to zero
      {"x)", kExprUnexpectedToken, 2},
      {"x $", kExprUnexpectedToken, 3},
      {"2sin(x)", kExprUnexpectedToken, 3},  // "2s" is two seconds
      {"x + 2s", kExprAddKinds, 7},
      {"2s + beats(1)", kExprAddKinds, 14},
      {"2s * 2s", kExprScaleTime, 8},
      {"x / 2s", kExprDivideByNumber, 7},
      {"sin(2s)", kExprMathNumbers, 8},
      {"2s", kExprMustReturnValue, 3},
      {"beats(2)", kExprMustReturnValue, 9},
      {"seconds(x)", kExprDurationNotConstant, 11},
      {"ms()", kExprTimeNeedsArgument, 4},
      {"bars(1", kExprTimeNeedsArgument, 7},
      {"rampUp(0.5)", kExprStandaloneRamp, 12},
      {"rampUp(0.5, 2s", kExprShapeNeedsTime, 15},
      {"stepUp(0.5 x)", kExprExpectedParenAfterAmount, 12},
      {"rampUp(2s, 1s)", kExprShapeAmount, 15},
      {"rampUp(1, 2)", kExprTimeRange, 13},
      {"rampUp(1, 0s)", kExprTimeRange, 14},
      {"rampUp(1, 86401s)", kExprTimeRange, 18},
      {"sine(x * 0.5, 1s)", kExprTimedSineInput, 18},
      {"sine(x, 500 ms)", kExprOscillatorNeedsPeriod, 13},
      {"oscillate(0.3)", kExprOscillateNeedsPeriod, 14},
      {"oscillate(0.3, 2 beats)", kExprOscillatorNeedsPeriod, 18},
      {"CurveUp(1, 2s)", kExprCurveNeedsThree, 14},
      {"CurveUp(1, 2s, 2)", kExprCurveBend, 18},
      {"CurveUp(1, 2s, x)", kExprCurveBend, 18},
      {"CurveUp(2s, 2s, 0)", kExprCurveDepth, 19},
      {"ENV(0.1,0.2)", kExprEnvNeedsSix, 12},
      {"ENV(0.1,0.2,0.5,0.8,1s,rampDown(0.5))", kExprEnvTotal, 38},
      {"ENV(1.5,0,0,0,1s,stepUp(1))", kExprEnvFractions, 28},
      {"ENV(0,0,x,0,1s,stepUp(1))", kExprEnvFractions, 26},
      {"ENV(0.1,0.2,0.5,0.1,1s,rampDown(0.5,1s))", kExprEnvOwnsTiming, 37},
      {"ENV(0.1,0.2,0.5,0.1,1s,x)", kExprEnvWrapsShape, 26},
      {"ENV(0.1,0.2,0.5,0.1,1s,stepUp(1)", kExprEnvExpectedParen, 33},
      {"LOOP(x)", kExprLoopNeedsDuration, 8},
      {"LOOP(rampUp(1))", kExprLoopNeedsShape, 15},
      {"LOOP(rampUp(1, 1s) x", kExprLoopNeedsShape, 20},
      {Repeat("LOOP(", 5) + "rampUp(1, 1s)" + Repeat(")", 5), kExprLoopNesting, 26},
      {"sent(25)", kExprSentOutOfRange, 9},
      {"sent(0)", kExprSentOutOfRange, 8},
      {"sent(ab)", kExprSentNeedsNumber, 9},
      {"sent(123)", kExprSentNeedsSlot, 9},
      {"sent()", kExprSentNeedsSlot, 6},
      {"sent(3", kExprSentNeedsSlot, 7},
      // The seventeenth pending value: sixteen "1+(" levels, then the innermost 1.
      {Repeat("1+(", 16) + "1+1" + Repeat(")", 16), kExprTooDeep, 50},
      // x and 32 times "+x" would be 65 instructions.
      {Repeat("+x", 32, "x"), kExprTooComplex, 66},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ExpressionCompileResult result = CompileExpression(c.text);
    EXPECT_FALSE(result.valid);
    // Each message carries its position in the form " (at character N)".
    EXPECT_EQ(std::string(result.error),
              std::string(c.message) + " (at character " + std::to_string(c.position) + ")");
  }
}

TEST(ExpressionCompile, LimitsTheTextTo255Bytes) {
  // "x", 253 spaces and "1" make 255 bytes: the length passes, and only the stray token at
  // character 255 is refused.
  const std::string longest = Repeat(" ", 253, "x") + "1";  // 255 bytes, but a stray 1
  EXPECT_STREQ(CompileExpression(longest).error, "unexpected token (at character 255)");
  const std::string fits = Repeat(" ", 254, "x");
  EXPECT_TRUE(CompileExpression(fits).valid);
  EXPECT_EQ(std::string(CompileExpression(fits).text), fits);

  // One more byte, 256 in all, is refused for length alone, with nothing emitted, so the program
  // equals a default one.
  const ExpressionCompileResult too_long = CompileExpression(fits + " ");
  EXPECT_STREQ(too_long.error, kExprTooLong);
  EXPECT_EQ(static_cast<const ExpressionProgram&>(too_long), ExpressionProgram{});
  // Three-byte signs shrink to one byte, so the limit counts the normalised text.
  EXPECT_TRUE(CompileExpression(Repeat("\xE2\x80\x89", 254, "x")).valid);
}

TEST(ExpressionCompile, AFailedProgramKeepsWhatWasEmittedButNeverTurnsValid) {
  const ExpressionCompileResult syntax = CompileExpression("x * 2 +");
  EXPECT_FALSE(syntax.valid);
  // Variable, Const and Multiply were emitted before the trailing "+" failed.
  EXPECT_EQ(syntax.count, 3);
  EXPECT_STREQ(syntax.text, "");  // a text that did not parse is not kept
  const ExpressionCompileResult duration = CompileExpression("2s");
  EXPECT_FALSE(duration.valid);
  EXPECT_STREQ(duration.text, "2s");  // parsed, refused afterwards: the text stays
}

// Beats run at twice the seconds, as at 120 BPM.
ExpressionContext Context(float input, double seconds) {
  ExpressionContext context;
  context.input = input;
  context.seconds = seconds;
  context.beats = seconds * 2.0;
  return context;
}

TEST(ExpressionEvaluate, GivesTheValuesAndShapesAtGivenTimes) {
  struct Case {
    const char* text;
    float input;
    double seconds;
    float expected;
  };
  // Math with no finite answer gives 0: division by zero or by 1e-9, logarithms of zero or
  // negatives, the root of -4, a fractional power of -8 and exp(1000). Ramps and steps move the
  // input toward their target by the elapsed share: rampUp(1, 2s) from 0.8 at 1 s is 0.8 + 0.5 ×
  // 0.2 = 0.9, and stepUp(0.5, 1s) from 0.2 at 1 s is 0.2 + 0.5 × 0.8 = 0.6.
  const Case cases[] = {
      {"x / 0", 0.5f, 0, 0.0f},
      {"x / 1e-9", 0.5f, 0, 0.0f},
      {"ln(0) + ln(-1) + log10(0) + log2(-2)", 0, 0, 0.0f},
      {"sqrt(-4)", 0, 0, 0.0f},
      {"pow(-8, 1/3)", 0, 0, 0.0f},
      {"exp(1000)", 0, 0, 0.0f},  // overflow is not a number the voice can use
      {"2 ^ -1", 0, 0, 0.5f},
      {"-2 ^ 2", 0, 0, -4.0f},
      {"2 ^ 3 ^ 2", 0, 0, 512.0f},
      {"round(-2.5) + floor(1.5) * 10 + ceil(0.2) * 100", 0, 0, 107.0f},
      {"clamp(x, 0.5, 0.1) + sign(-3) + lerp(2, 4, 0.25)", 0.9f, 0, 2.0f},
      {"min(x, 0.3) + max(x, 0.3) + abs(-x)", 0.2f, 0, 0.7f},
      {"x * 4", 0.8f, 0, 3.2f},  // a value is not limited to the range
      {"rampUp(1, 2s)", 0.8f, 1, 0.9f},
      {"rampDown(1, 2s)", 0.8f, 1, 0.4f},
      {"rampUp(1, beats(4))", 0.0f, 1, 0.5f},  // 1 s is 2 beats here
      {"stepUp(0.5, 1s)", 0.2f, 0.5, 0.2f},
      {"stepUp(0.5, 1s)", 0.2f, 1, 0.6f},
      {"stepDown(2)", 0.6f, 0, 0.0f},  // amounts are limited to 0..1
      {"sine(x, 1s)", 0.2f, 0.25, 0.4f},
      {"sine(x, 1s)", 0.2f, 0.75, 0.0f},
      {"sine(x, 1s)", 0.5f, 0.25, 1.0f},
      {"oscillate(0.5, 1s)", 0.5f, 0.75, 0.25f},
      {"LOOP(rampUp(1, 1s))", 0.0f, 2.25, 0.25f},
      {"CurveUp(1, 2s, 1)", 0.0f, 1, 0.00390625f},  // 0.5 ^ 8
      {"CurveUp(1, 2s, -1)", 0.0f, 1, 0.9170040f},  // 0.5 ^ (1/8)
      {"CurveDown(1, 2s, 0)", 1.0f, 1, 0.5f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 0.5, 0.5f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 1, 1.0f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 1.5, 0.75f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 2.5, 0.5f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 3.5, 0.25f},
      {"ENV(0.25, 0.25, 0.5, 0.25, 4s, stepUp(1))", 0, 4, 0.0f},
      {"LOOP(ENV(0.5, 0, 1, 0.5, 2s, stepUp(1)))", 0, 2.5, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.seconds));
    const ExpressionCompileResult program = CompileExpression(c.text);
    ASSERT_TRUE(program.valid) << program.error;
    // ENV takes attack, decay and release as shares of its 4 s and its third value as the sustain
    // level: 1 s up to 1, 1 s down to 0.5 (0.75 halfway), held, and the last second down to 0, so
    // 0.25 at 3.5 s. LOOP wraps time by the shape's length, 2.25 s of a 1 s ramp acting as 0.25 s.
    EXPECT_NEAR(EvaluateExpression(program, Context(c.input, c.seconds)), c.expected, 1e-5f);
  }
}

TEST(ExpressionEvaluate, ReadsEveryVariableAndTheMatrixSlots) {
  ExpressionContext context;
  const float sources[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.8f, -0.9f, 1.0f};
  float* fields[] = {&context.input,    &context.envelope, &context.lfo1,     &context.lfo2,
                     &context.velocity, &context.key,      &context.pressure, &context.timbre,
                     &context.random,   &context.cc};
  // Fills the ten named sources with distinct values, two of them negative, so each name must read
  // its own field.
  for (int i = 0; i < 10; ++i) *fields[i] = sources[i];
  context.sent[0] = 0.25f;
  context.sent[23] = 0.75f;
  struct Case {
    const char* text;
    float expected;
  };
  // sent(1) and sent(24) read the first and last slots, sent[0] and sent[23].
  const Case cases[] = {
      {"input", 0.1f},    {"env1", 0.2f}, {"lfo1", 0.3f},     {"lfo2", 0.4f},
      {"velocity", 0.5f}, {"key", 0.6f},  {"press", 0.7f},    {"timbre", -0.8f},
      {"rand", -0.9f},    {"cc", 1.0f},   {"sent(1)", 0.25f}, {"sent(24)", 0.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(EvaluateExpression(CompileExpression(c.text), context), c.expected);
  }
}

TEST(ExpressionEvaluate, LoopsFollowTheLongerPeriodAtTheTempo) {
  // A 2-second ramp beside a one-beat step: at 120 BPM the seconds period is the longer one,
  // at 1 BPM (tempo 0 is brought up to 1) the beat lasts a minute and wins.
  const ExpressionCompileResult program =
      CompileExpression("LOOP(rampUp(1, 2s) + stepUp(0, beats(1)))");
  ASSERT_TRUE(program.valid) << program.error;
  struct Case {
    float tempo;
    double seconds;
    double beats;
    float expected;
  };
  const Case cases[] = {
      {120.0f, 3.0, 0.01, 0.5f},  // 3 s wraps to 1 s of 2
      {kNaN, 3.0, 0.01, 0.5f},    // a tempo that is not a number counts as 120
      {0.0f, 3.0, 0.01, 0.3f},    // 0.01 beat at 1 BPM is 0.6 s
      {0.0f, 3.0, 1.01, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    ExpressionContext context;
    context.tempo = c.tempo;
    context.seconds = c.seconds;
    context.beats = c.beats;
    // The last case shows that once the beat period is the longer one, the time comes from beats:
    // 1.01 beats wraps to 0.01, again 0.6 s of the 2 s ramp, so 0.3.
    EXPECT_NEAR(EvaluateExpression(program, context), c.expected, 1e-5f);
  }
}

TEST(ExpressionEvaluate, OscillatorsSwingInTheControlsOwnScale) {
  // A cutoff at the middle of its logarithmic range swings across the whole range.
  const float middle = 20.0f * std::sqrt(1200.0f);
  ExpressionContext context = Context(middle, 0.25);
  context.control = kControlCutoff;
  context.minimum = 20.0f;
  context.maximum = 24000.0f;
  const ExpressionCompileResult sine = CompileExpression("sine(x, 1s)");
  // The sine moves the normalised position from the middle to the top at a quarter cycle and to
  // the bottom at three quarters, landing on the range's ends.
  EXPECT_NEAR(EvaluateExpression(sine, context), 24000.0f, 0.5f);
  context.seconds = 0.75;
  EXPECT_NEAR(EvaluateExpression(sine, context), 20.0f, 0.01f);
  context.seconds = 0.0;
  EXPECT_NEAR(EvaluateExpression(sine, context), middle, 0.01f);
  // A ramp beside a silent oscillator is carried through the normalised space and still lands
  // halfway between the control's value and its maximum.
  const ExpressionCompileResult ramp = CompileExpression("rampUp(1, 2s) + oscillate(0, 1s)");
  context.seconds = 1.0;
  EXPECT_NEAR(EvaluateExpression(ramp, context), (middle + 24000.0f) / 2.0f, 0.5f);
}

TEST(ExpressionEvaluate, HandBuiltProgramsThatCannotRunGiveZero) {
  ExpressionProgram program;
  program.instructions[0] = {Op::Const, 5.0f};
  program.count = 1;
  // Evaluation needs the valid flag even when the instructions could run.
  EXPECT_EQ(EvaluateExpression(program, ExpressionContext{}), 0.0f);  // not valid
  program.valid = true;
  EXPECT_EQ(EvaluateExpression(program, ExpressionContext{}), 5.0f);

  ExpressionContext context;
  for (float& slot : context.sent) slot = 1.0f;
  for (float slot : {24.0f, 2.5f, -1.0f, kNaN}) {
    SCOPED_TRACE(slot);
    // Slots run from 0 to 23, as sent(24) compiles to 23; 24, a fraction, a negative and NaN all
    // give 0.
    program.instructions[1] = {Op::Sent, slot};
    program.count = 2;
    EXPECT_EQ(EvaluateExpression(program, context), 0.0f);
  }
  // A count beyond the instruction array gives 0.
  program.count = 200;
  EXPECT_EQ(EvaluateExpression(program, context), 0.0f);

  ExpressionProgram overflow;  // seventeen pushes
  overflow.valid = true;
  // The default instructions each push a value; 17 exceed the stack, 16 fit, and the top of 16
  // threes is 3.
  overflow.count = 17;
  EXPECT_EQ(EvaluateExpression(overflow, context), 0.0f);
  overflow.count = 16;
  for (auto& instruction : overflow.instructions) instruction.value = 3.0f;
  EXPECT_EQ(EvaluateExpression(overflow, context), 3.0f);

  ExpressionProgram unbalanced;  // a loop end without its beginning
  unbalanced.valid = true;
  unbalanced.instructions[0] = {Op::Const, 1.0f};
  unbalanced.instructions[1] = {Op::LoopEnd};
  unbalanced.count = 2;
  EXPECT_EQ(EvaluateExpression(unbalanced, context), 0.0f);
}

TEST(ExpressionEvaluate, HostileContextsStillGiveFiniteResults) {
  const char* texts[] = {"x * lfo1", "rampUp(1, 2s)", "sine(x, 1s)", "LOOP(stepUp(1, beats(1)))",
                         "CurveDown(1, 1s, 0.5) + oscillate(1, 3s)"};
  // Not-a-number and infinite inputs, times and ranges, an inverted range, a negative infinite
  // tempo and an unknown control; no combination may give a non-finite value.
  ExpressionContext contexts[5];
  contexts[0].input = kNaN;
  contexts[1].input = kInf;
  contexts[1].seconds = std::numeric_limits<double>::infinity();
  contexts[2].minimum = -kInf;
  contexts[2].maximum = kInf;
  contexts[3].minimum = kNaN;
  contexts[3].tempo = -kInf;
  contexts[3].beats = std::numeric_limits<double>::quiet_NaN();
  contexts[4].control = ControlId(9999);
  contexts[4].minimum = 5.0f;
  contexts[4].maximum = -5.0f;
  contexts[4].lfo1 = kNaN;
  for (const char* text : texts) {
    const ExpressionCompileResult program = CompileExpression(text);
    ASSERT_TRUE(program.valid) << text << ": " << program.error;
    for (const auto& context : contexts)
      EXPECT_TRUE(std::isfinite(EvaluateExpression(program, context))) << text;
  }
}

TEST(ExpressionLfo, ShapesOverOneCycle) {
  struct Case {
    LfoShape shape;
    float phase;
    float expected;
  };
  // Phase wraps by whole cycles, so 1.25 and -0.75 act as 0.25. Triangle runs from -1 at 0 to 1 at
  // 0.5, saw rises from -1 at 0 by 2 per cycle (0.5 at 0.75), square flips at exactly 0.5, an
  // unknown shape gives 0 and a NaN phase acts as 0.
  const Case cases[] = {
      {LfoShape::Sine, 0.25f, 1.0f},    {LfoShape::Sine, 1.25f, 1.0f},
      {LfoShape::Sine, -0.75f, 1.0f},   {LfoShape::Triangle, 0.0f, -1.0f},
      {LfoShape::Triangle, 0.5f, 1.0f}, {LfoShape::Triangle, 0.25f, 0.0f},
      {LfoShape::Saw, 0.75f, 0.5f},     {LfoShape::Saw, 0.0f, -1.0f},
      {LfoShape::Square, 0.49f, 1.0f},  {LfoShape::Square, 0.5f, -1.0f},
      {LfoShape(7), 0.3f, 0.0f},        {LfoShape::Saw, kNaN, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shape) << " at " << c.phase);
    EXPECT_NEAR(EvaluateLfo(c.shape, c.phase), c.expected, 1e-6f);
  }
}

TEST(ExpressionCurves, ShapeRouteAmounts) {
  struct Case {
    float amount;
    ModCurve curve;
    float expected;
  };
  // Amounts are held to -1..1 before the curve (2 gives 1, -3 squared gives -1) and keep their
  // sign through it; Sign counts 0 as positive, an unknown curve leaves 0.5 as it is, and NaN
  // gives 0.
  const Case cases[] = {
      {-0.25f, ModCurve::SignedSqrt, -0.5f},
      {-0.25f, ModCurve::SignedSquare, -0.0625f},
      {0.0f, ModCurve::Sign, 1.0f},
      {-0.1f, ModCurve::Sign, -1.0f},
      {2.0f, ModCurve::Linear, 1.0f},
      {-3.0f, ModCurve::SignedSquare, -1.0f},
      {0.5f, ModCurve(9), 0.5f},
      {kNaN, ModCurve::SignedSqrt, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " curve " << int(c.curve));
    EXPECT_FLOAT_EQ(ApplyModCurve(c.amount, c.curve), c.expected);
  }
}

TEST(ExpressionCurves, ShapeDepthBlendsAlongTheControlsScale) {
  struct Case {
    ControlId control;
    float from, to, depth, expected;
  };
  // Gain blends linearly, 0.2 to 0.6 at depth 0.5 giving 0.4; cutoff blends along its logarithmic
  // scale, giving the geometric middle. Depth is held to 1 in either direction of the range, and a
  // NaN depth stays at the starting value.
  const Case cases[] = {
      {kControlGain, 0.2f, 0.6f, 0.5f, 0.4f},
      {kControlCutoff, 20.0f, 24000.0f, 0.5f, 20.0f * std::sqrt(1200.0f)},
      {kControlCutoff, 20.0f, 24000.0f, 2.0f, 24000.0f},
      {kControlCutoff, 24000.0f, 20.0f, 2.0f, 20.0f},
      {kControlGain, 0.2f, 0.6f, kNaN, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.control) << " depth " << c.depth);
    // The tolerance is relative to the expected value, since cutoffs reach 24000.
    EXPECT_NEAR(ScaleShapeDepth(c.control, c.from, c.to, c.depth), c.expected, c.expected * 1e-5f);
  }
}

TEST(ExpressionPreview, RunsLongEnoughToShowTheWholeShape) {
  struct Case {
    const char* text;
    float tempo;
    float expected;
  };
  // A plain value and a 500 ms sine preview for 2 s, a ramp for its 3 s. oscillate(0.3, beats(2))
  // compiles to 8 beats: 4 s at 120 BPM and 480 s at tempo 0 taken as 1 BPM, while 0.48 s at 5000
  // BPM is 8 beats at 1000 BPM, so the tempo is held at 1000. With both kinds the longer wins: 4
  // beats at 60 BPM is 4 s against 3 s.
  const Case cases[] = {
      {"x", 120.0f, 2.0f},
      {"sine(x, 500ms)", 120.0f, 2.0f},
      {"rampUp(1, 3s)", 120.0f, 3.0f},
      {"oscillate(0.3, beats(2))", 120.0f, 4.0f},
      {"oscillate(0.3, beats(2))", 0.0f, 480.0f},
      {"oscillate(0.3, beats(2))", 5000.0f, 0.48f},
      {"rampUp(1, 3s) + stepUp(1, beats(4))", 60.0f, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.tempo);
    EXPECT_FLOAT_EQ(ExpressionPreviewSeconds(CompileExpression(c.text), c.tempo), c.expected);
  }
}

}  // namespace
}  // namespace vantorel::dsp
