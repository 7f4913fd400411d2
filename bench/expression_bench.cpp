// Expression routes are evaluated per voice and route at control rate, so one evaluation must
// stay far below a microsecond: 16 voices x 24 routes x every 16 sub-samples at 96 kHz is about
// 2.3 million evaluations per second in the worst case.
#include <benchmark/benchmark.h>

#include "dsp/expression.h"

namespace {

using vantorel::dsp::CompileExpression;
using vantorel::dsp::EvaluateExpression;
using vantorel::dsp::ExpressionCompileResult;
using vantorel::dsp::ExpressionContext;

void EvaluateTimes(benchmark::State& state, const char* text) {
  const ExpressionCompileResult program = CompileExpression(text);
  if (!program.valid) {
    state.SkipWithError(program.error);
    return;
  }
  ExpressionContext context;
  context.lfo1 = 0.3f;
  context.velocity = 0.8f;
  context.control = vantorel::dsp::kControlCutoff;
  context.minimum = 20.0f;
  context.maximum = 24000.0f;
  context.input = 1200.0f;
  double seconds = 0.0;
  for (auto _ : state) {
    context.seconds = seconds;
    context.beats = seconds * 2.0;
    benchmark::DoNotOptimize(EvaluateExpression(program, context));
    seconds += 1.0 / 6000.0;
  }
}

// A plain value: the input scaled, with an LFO and velocity mixed in.
void BM_ExpressionEvaluateValue(benchmark::State& state) {
  EvaluateTimes(state, "x * (0.5 + lfo1 * 0.1) + vel * 200");
}
BENCHMARK(BM_ExpressionEvaluateValue);

// A timed shape of the kind the builder produces: a looping envelope around a ramp and an
// oscillator, which also takes the normalised path through the control catalogue.
void BM_ExpressionEvaluateShape(benchmark::State& state) {
  EvaluateTimes(state,
                "LOOP(ENV(0.1, 0.2, 0.6, 0.2, bars(1), rampDown(0.5)) + sine(x, 250ms) * 0.5)");
}
BENCHMARK(BM_ExpressionEvaluateShape);

void BM_ExpressionCompile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(CompileExpression(
        "LOOP(ENV(0.1, 0.2, 0.6, 0.2, bars(1), rampDown(0.5)) + sine(x, 250ms) * 0.5)"));
  }
}
BENCHMARK(BM_ExpressionCompile);

}  // namespace
