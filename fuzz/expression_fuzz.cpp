// Compiles arbitrary bytes as an expression the user typed and runs whatever compiles at a few
// moments, from the note start to far past any shape, across loop wraps and odd tempos. The
// compiler must never crash or accept a broken program, and the audio thread must never see a
// value that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dsp/expression.h"

namespace {

using vantorel::dsp::ExpressionContext;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantorel::dsp::ExpressionCompileResult result = vantorel::dsp::CompileExpression(text);

  // A refusal always says why; a success never does and always leaves a program to run.
  Check(std::memchr(result.error, '\0', sizeof result.error) != nullptr);
  Check(result.valid == (result.error[0] == '\0'));
  Check(result.count <= vantorel::dsp::kMaxExpressionInstructions);
  if (!result.valid) return 0;
  Check(result.count > 0);
  Check(std::isfinite(result.seconds) && std::isfinite(result.beats));

  const double times[] = {0.0, 0.013, 0.5, 1.999, 7.25, 86400.0, -1.0};
  const float tempos[] = {120.0f, 0.0f, 999.0f};
  ExpressionContext context;
  context.input = 0.3f;
  context.lfo1 = -0.7f;
  context.velocity = 1.0f;
  for (float& slot : context.sent) slot = 0.5f;
  for (const float tempo : tempos) {
    context.tempo = tempo;
    for (const double seconds : times) {
      context.seconds = seconds;
      context.beats = seconds * tempo / 60.0;
      Check(std::isfinite(vantorel::dsp::EvaluateExpression(result, context)));
    }
  }
  // The cutoff's logarithmic scale takes the oscillator's normalised path through the catalogue.
  context.control = vantorel::dsp::kControlCutoff;
  context.minimum = 20.0f;
  context.maximum = 24000.0f;
  context.input = 440.0f;
  context.seconds = 0.3;
  Check(std::isfinite(vantorel::dsp::EvaluateExpression(result, context)));
  Check(std::isfinite(vantorel::dsp::ExpressionPreviewSeconds(result, 120.0f)));
  return 0;
}
