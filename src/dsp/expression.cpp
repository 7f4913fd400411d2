/*
 * Compiles a typed-in formula into a small stack program and evaluates that program against a
 * context of modulation sources, a control's range and two clocks. CompileExpression folds pasted
 * typography to ASCII, then a recursive-descent Parser emits instructions through Emit. Emit
 * mirrors the run-time stack with Kind entries so it can refuse mixed kinds, fold constant math
 * and record the longest times and loop periods in the program. EvaluateExpression replays the
 * instructions on a float stack: timed opcodes read the seconds or beats clock, LOOP wraps both
 * clocks for its body, and a shape result becomes a position between the control's bounds. The
 * remaining functions are small helpers for LFO waves, modulation curves, shape depth and preview
 * length.
 */
#include "dsp/expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <system_error>

#include "dsp/control_access.h"

namespace vantorel::dsp {
namespace {

// Shared by the parser's shadow stack and the evaluator's float stack, which grow by the same pops
// and pushes per instruction.
constexpr int kStackSize = 16;
// Deepest LOOP nesting the parser accepts; it also sizes the evaluator's arrays of saved clocks.
constexpr int kMaxOpenLoops = 4;
// Longest name Primary reads; it also sizes the lowercase copy it matches against the tables.
constexpr int kMaxNameLength = 63;
// Upper bound for any constant time, applied to the number alike whether it counts seconds or
// beats.
constexpr float kMaxTimeSeconds = 86400.0f;
// Seed and multiplier of HashText.
constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ULL;
constexpr std::uint64_t kHashPrime = 1099511628211ULL;

// The evaluator skips opcode values at or above this count, and PopsOf gives them no operands.
constexpr int kOpcodeCount = 40;

// Values each opcode takes from the stack before it pushes its one result.
constexpr std::uint8_t kPops[kOpcodeCount] = {
    0, 0, 2, 2, 2, 2, 1, 1, 1, 1,  // Const .. Tanh
    1, 2, 2, 3, 1, 1, 1, 1, 1, 1,  // Abs .. Exp2
    1, 2, 1, 1, 1, 1, 1, 1, 1, 3,  // Sqrt .. Lerp
    1, 1, 2, 2, 2, 6, 0, 2, 3, 0,  // Duration .. Sent
};

// An out-of-table opcode gives 0, so Emit treats it as taking nothing from the stack.
int PopsOf(ExprOpcode opcode) {
  const auto index = static_cast<int>(opcode);
  return index < kOpcodeCount ? kPops[index] : 0;
}

// Only spaces and tabs count, because NormaliseText has already turned every line break into a
// space.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}
// ASCII only, so names match case-insensitively against the lowercase tables.
char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- normalising -------------------------------------------------------------------------------

// Text pasted from documents and chat tools brings typographic spaces and operator signs; they
// are folded to ASCII so that what the user sees is what compiles.
struct Replacement {
  const char* utf8;
  std::size_t length;
  char ascii;
};

// Each sequence is matched byte for byte before the byte is copied, and each is replaced by a
// single byte, so normalising never lengthens the text.
constexpr Replacement kReplacements[] = {
    {"\xC2\xA0", 2, ' '},      // no-break space
    {"\xE2\x80\x89", 3, ' '},  // thin space
    {"\xE2\x80\xAF", 3, ' '},  // narrow no-break space
    {"\xC3\x97", 2, '*'},      // multiplication sign
    {"\xC3\xB7", 2, '/'},      // division sign
    {"\xE2\x88\x92", 3, '-'},  // minus sign
};

// Returns false when the normalised text would not fit in 255 bytes.
bool NormaliseText(std::string_view text, char (&out)[kMaxExpressionTextBytes + 1],
                   std::size_t& length) {
  length = 0;
  std::size_t at = 0;
  // A byte that starts no listed sequence is copied as it is, including other multi-byte UTF-8,
  // which no parser rule accepts.
  while (at < text.size()) {
    char c = text[at];
    std::size_t used = 1;
    for (const auto& replacement : kReplacements) {
      if (text.size() - at >= replacement.length &&
          std::memcmp(text.data() + at, replacement.utf8, replacement.length) == 0) {
        c = replacement.ascii;
        used = replacement.length;
        break;
      }
    }
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') c = ' ';
    // Checked before the write, so exactly kMaxExpressionTextBytes bytes still fit and the
    // terminator always has room.
    if (length == static_cast<std::size_t>(kMaxExpressionTextBytes)) return false;
    out[length++] = c;
    at += used;
  }
  out[length] = '\0';
  return true;
}

// ---- names -------------------------------------------------------------------------------------

struct VariableName {
  std::string_view name;
  ExprVariable variable;
};

// Several spellings map to one variable; a name is looked up here only when no '(' follows it.
constexpr VariableName kVariableNames[] = {
    {"x", ExprVariable::Input},
    {"input", ExprVariable::Input},
    {"env", ExprVariable::Envelope},
    {"env1", ExprVariable::Envelope},
    {"lfo1", ExprVariable::Lfo1},
    {"lfo2", ExprVariable::Lfo2},
    {"vel", ExprVariable::Velocity},
    {"velocity", ExprVariable::Velocity},
    {"key", ExprVariable::Key},
    {"press", ExprVariable::Pressure},
    {"pressure", ExprVariable::Pressure},
    {"timbre", ExprVariable::Timbre},
    {"rand", ExprVariable::Random},
    {"random", ExprVariable::Random},
    {"cc", ExprVariable::Cc},
};

struct ConstantName {
  std::string_view name;
  float value;
};

// Primary tries variables first, so a constant can never hide a variable of the same name.
constexpr ConstantName kConstantNames[] = {
    {"pi", 3.1415927f},
    {"tau", 6.2831855f},
    {"e", 2.7182817f},
};

struct MathFunction {
  std::string_view name;
  ExprOpcode opcode;
  int arguments;
};

// "sin" and "sine" are missing on purpose: with a second argument they are the oscillator.
constexpr MathFunction kMathFunctions[] = {
    {"cos", ExprOpcode::Cos, 1},     {"cosine", ExprOpcode::Cos, 1},  {"tanh", ExprOpcode::Tanh, 1},
    {"abs", ExprOpcode::Abs, 1},     {"min", ExprOpcode::Min, 2},     {"max", ExprOpcode::Max, 2},
    {"clamp", ExprOpcode::Clamp, 3}, {"tan", ExprOpcode::Tan, 1},     {"ln", ExprOpcode::Ln, 1},
    {"log", ExprOpcode::Ln, 1},      {"log10", ExprOpcode::Log10, 1}, {"log2", ExprOpcode::Log2, 1},
    {"exp", ExprOpcode::Exp, 1},     {"exp2", ExprOpcode::Exp2, 1},   {"sqrt", ExprOpcode::Sqrt, 1},
    {"pow", ExprOpcode::Pow, 2},     {"floor", ExprOpcode::Floor, 1}, {"ceil", ExprOpcode::Ceil, 1},
    {"round", ExprOpcode::Round, 1}, {"asin", ExprOpcode::Asin, 1},   {"acos", ExprOpcode::Acos, 1},
    {"atan", ExprOpcode::Atan, 1},   {"sign", ExprOpcode::Sign, 1},   {"lerp", ExprOpcode::Lerp, 3},
};

struct TimeFunction {
  std::string_view name;
  float scale;
  bool beats;
};

// The scale converts the argument into the duration's unit and the flag picks the beats clock:
// bars(2) becomes 8 beats, ms(250) becomes 0.25 seconds.
constexpr TimeFunction kTimeFunctions[] = {
    {"ms", 0.001f, false},
    {"seconds", 1.0f, false},
    {"beats", 1.0f, true},
    {"bars", 4.0f, true},
};

// ---- parser ------------------------------------------------------------------------------------

// What the run-time stack will hold at this point, so that kind errors are reported while the
// user types instead of silently producing nonsense on the audio thread.
enum class Kind : std::uint8_t { Number, Seconds, Beats, Shape };

// Compile-time image of one stack slot: its kind, whether its value is known (constant and value),
// and whether it is exactly the bare input variable, which only the timed sine requires.
struct Entry {
  Kind kind = Kind::Number;
  bool constant = false;
  float value = 0.0f;
  bool input = false;
};

bool IsDuration(const Entry& entry) {
  return entry.kind == Kind::Seconds || entry.kind == Kind::Beats;
}

// Only a constant duration in (0, 86400] passes, whether it counts seconds or beats.
bool IsValidTime(const Entry& entry) {
  return IsDuration(entry) && entry.constant && entry.value > 0.0f &&
         entry.value <= kMaxTimeSeconds;
}

// Recursive descent over the normalised text: each rule returns false on error with error_ holding
// the message, and every value it produces goes through Emit so the program and the shadow stack
// grow together.
class Parser {
 public:
  Parser(const char* text, std::size_t length, ExpressionProgram& program)
      : text_(text), length_(length), program_(program) {}

  // Left-associative: a - b - c emits a, b, Subtract, c, Subtract, which is (a - b) - c.
  bool Expression() {
    if (!Term()) return false;
    for (;;) {
      if (Consume('+')) {
        if (!Term() || !Emit(ExprOpcode::Add)) return false;
      } else if (Consume('-')) {
        if (!Term() || !Emit(ExprOpcode::Subtract)) return false;
      } else {
        return true;
      }
    }
  }

  bool Term() {
    if (!Unary()) return false;
    for (;;) {
      if (Consume('*')) {
        if (!Unary() || !Emit(ExprOpcode::Multiply)) return false;
      } else if (Consume('/')) {
        if (!Unary() || !Emit(ExprOpcode::Divide)) return false;
      } else {
        return true;
      }
    }
  }

  // "^" binds tighter than a leading minus and associates to the right.
  bool Unary() {
    // Example: -2^2 is -(2^2) = -4, 2^3^2 is 2^9 = 512, and 2^-1 parses because the exponent is
    // itself a Unary.
    if (Consume('+')) return Unary();
    if (Consume('-')) return Unary() && Emit(ExprOpcode::Negate);
    if (!Primary()) return false;
    if (Consume('^')) return Unary() && Emit(ExprOpcode::Pow);
    return true;
  }

  // Blanks are skipped first, so any token may be preceded by them; pos_ moves past the character
  // only on a match.
  bool Consume(char c) {
    SkipBlanks();
    if (pos_ < length_ && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Emit(ExprOpcode opcode, float value = 0.0f, ExprVariable variable = ExprVariable::Input,
            bool beats = false);

  void SkipBlanks() {
    while (pos_ < length_ && IsBlank(text_[pos_])) ++pos_;
  }

  std::size_t position() const { return pos_; }
  const char* error() const { return error_; }
  int depth() const { return depth_; }
  // Only valid while depth_ > 0; CompileExpression calls it only after checking that exactly one
  // entry remains.
  const Entry& top() const { return stack_[depth_ - 1]; }

 private:
  bool Fail(const char* message) {
    error_ = message;
    return false;
  }
  // A failure without a message of its own keeps whatever an inner rule said.
  static bool Fail() { return false; }

  bool Primary();
  bool Number();
  bool Function(std::string_view name, std::size_t name_start);
  bool Arguments(int count);
  bool TimeFunctionCall(const TimeFunction& function);
  bool RampOrStep(bool ramp, float direction);
  bool Curve(float direction);
  bool Sine();
  bool Oscillate();
  bool Envelope();
  bool Loop();
  bool Sent();

  bool CheckKinds(ExprOpcode opcode, float& value, bool& beats, const Entry* operands,
                  Entry& result);
  bool FoldConstant(ExprOpcode opcode, const Entry* operands, int pops, Entry& result) const;
  void RaiseDuration(ExprOpcode opcode, const Entry& time);

  const char* text_;
  std::size_t length_;
  std::size_t pos_ = 0;
  ExpressionProgram& program_;
  const char* error_ = nullptr;
  Entry stack_[kStackSize];
  int depth_ = 0;
  int open_loops_ = 0;
  int env_shape_depth_ = 0;  // > 0 while parsing the shape argument of an ENV
  // Longest timing met since the innermost LOOP opened (or since the start), per unit; Loop reads
  // these as its period.
  float longest_seconds_ = 0.0f;
  float longest_beats_ = 0.0f;
};

// Tries in order a parenthesised expression, a number, a call (a name followed by '('), a variable
// and a constant.
bool Parser::Primary() {
  SkipBlanks();
  if (pos_ < length_ && text_[pos_] == '(') {
    ++pos_;
    if (!Expression()) return false;
    return Consume(')') ? true : Fail();
  }
  const bool starts_number =
      pos_ < length_ && (IsDigit(text_[pos_]) ||
                         (text_[pos_] == '.' && pos_ + 1 < length_ && IsDigit(text_[pos_ + 1])));
  if (starts_number) {
    const std::size_t start = pos_;
    if (Number()) return true;
    // A message here came from Emit, such as too many instructions, and must not be masked by a
    // name error.
    if (error_ != nullptr) return false;
    pos_ = start;  // a refused number is read as a name, which then fails as one
  }

  const std::size_t start = pos_;
  while (pos_ < length_ && IsNameChar(text_[pos_])) ++pos_;
  const std::size_t length = pos_ - start;
  if (length == 0 || length > static_cast<std::size_t>(kMaxNameLength)) {
    // pos_ goes back so the reported position is the name's first character.
    pos_ = start;
    return Fail(kExprUnknownName);
  }
  char lower[kMaxNameLength];
  for (std::size_t i = 0; i < length; ++i) lower[i] = ToLower(text_[start + i]);
  const std::string_view name(lower, length);

  // Blanks may separate a function name from its '('; without one, pos_ returns to just after the
  // name and leaves the blanks for the next token.
  const std::size_t after_name = pos_;
  SkipBlanks();
  if (pos_ < length_ && text_[pos_] == '(') {
    ++pos_;
    return Function(name, start);
  }
  pos_ = after_name;

  for (const auto& variable : kVariableNames)
    if (variable.name == name) return Emit(ExprOpcode::Variable, 0.0f, variable.variable);
  for (const auto& constant : kConstantNames)
    if (constant.name == name) return Emit(ExprOpcode::Const, constant.value);
  pos_ = start;
  return Fail(kExprInvalid);
}

// Returns false with no message when the token is not an acceptable number; the caller then
// reads it as a name.
bool Parser::Number() {
  // Scans digits, an optional fraction and an exponent taken only when digits follow, so in 2e the
  // scan stops before the e, which is left as the next token.
  const std::size_t start = pos_;
  std::size_t end = pos_;
  while (end < length_ && IsDigit(text_[end])) ++end;
  if (end < length_ && text_[end] == '.') {
    ++end;
    while (end < length_ && IsDigit(text_[end])) ++end;
  }
  if (end < length_ && (text_[end] == 'e' || text_[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < length_ && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
    if (exponent < length_ && IsDigit(text_[exponent])) {
      while (exponent < length_ && IsDigit(text_[exponent])) ++exponent;
      end = exponent;
    }
  }
  float value = 0.0f;
  // from_chars is locale-independent and reports both overflow and an underflow to zero as out of
  // range, while it keeps subnormal results.
  const auto [last, status] = std::from_chars(text_ + start, text_ + end, value);
  // A value out of range, such as 1e40, returns false with no message; Primary then rereads it as
  // a name and reports it invalid.
  if (status != std::errc() || last != text_ + end || !std::isfinite(value)) return false;
  pos_ = end;

  // A trailing ms or s makes the constant a time: 250ms emits Const 250 then Duration 0.001, a
  // Seconds entry of 0.25.
  float scale = 0.0f;
  if (length_ - pos_ >= 2 && text_[pos_] == 'm' && text_[pos_ + 1] == 's') {
    scale = 0.001f;
    pos_ += 2;
  } else if (pos_ < length_ && text_[pos_] == 's') {
    scale = 1.0f;
    pos_ += 1;
  }
  if (!Emit(ExprOpcode::Const, value)) return false;
  return scale == 0.0f || Emit(ExprOpcode::Duration, scale);
}

bool Parser::Function(std::string_view name, std::size_t name_start) {
  // sin and sine come first because the presence of a second argument decides between the math
  // sine and a timed oscillator.
  if (name == "sin" || name == "sine") return Sine();
  for (const auto& function : kMathFunctions)
    if (function.name == name) return Arguments(function.arguments) && Emit(function.opcode);
  for (const auto& function : kTimeFunctions)
    if (function.name == name) return TimeFunctionCall(function);
  if (name == "rampup") return RampOrStep(true, 1.0f);
  if (name == "rampdown") return RampOrStep(true, -1.0f);
  if (name == "stepup") return RampOrStep(false, 1.0f);
  if (name == "stepdown") return RampOrStep(false, -1.0f);
  if (name == "curveup") return Curve(1.0f);
  if (name == "curvedown") return Curve(-1.0f);
  if (name == "oscillate") return Oscillate();
  if (name == "env") return Envelope();
  if (name == "loop") return Loop();
  if (name == "sent") return Sent();
  pos_ = name_start;
  return Fail(kExprInvalid);
}

// Reads exactly count comma-separated expressions and the closing ')'; a missing comma or
// parenthesis fails without a message of its own.
bool Parser::Arguments(int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !Consume(',')) return Fail();
    if (!Expression()) return false;
  }
  return Consume(')') ? true : Fail();
}

bool Parser::TimeFunctionCall(const TimeFunction& function) {
  if (!Expression() || !Consume(')')) return Fail(kExprTimeNeedsArgument);
  return Emit(ExprOpcode::Duration, function.scale, ExprVariable::Input, function.beats);
}

// With a time this is a timed Ramp or Step; with only an amount it is a constant Level, which a
// step may be anywhere but a ramp only inside an ENV shape.
bool Parser::RampOrStep(bool ramp, float direction) {
  if (!Expression()) return false;
  if (Consume(',')) {
    if (env_shape_depth_ > 0) return Fail(kExprEnvOwnsTiming);
    if (!Expression() || !Consume(')')) return Fail(kExprShapeNeedsTime);
    return Emit(ramp ? ExprOpcode::Ramp : ExprOpcode::Step, direction);
  }
  if (!Consume(')')) return Fail(kExprExpectedParenAfterAmount);
  // Inside ENV the envelope supplies the timing; outside it a ramp without a time has none.
  if (ramp && env_shape_depth_ == 0) return Fail(kExprStandaloneRamp);
  return Emit(ExprOpcode::Level, direction);
}

// curveup(depth, time, bend): CheckKinds folds the bend into the emitted value.
bool Parser::Curve(float direction) {
  if (!Expression() || !Consume(',') || !Expression() || !Consume(',') || !Expression() ||
      !Consume(')'))
    return Fail(kExprCurveNeedsThree);
  return Emit(ExprOpcode::Curve, direction);
}

// sin(a) is the math function; sin(x, period) is an oscillator whose value 1 marks the timed sine,
// which CheckKinds limits to the bare input.
bool Parser::Sine() {
  if (!Expression()) return false;
  if (Consume(',')) {
    if (!Expression() || !Consume(')')) return Fail(kExprOscillatorNeedsPeriod);
    return Emit(ExprOpcode::Oscillator, 1.0f);
  }
  if (!Consume(')')) return Fail();
  return Emit(ExprOpcode::Sin);
}

// oscillate(amount, period) emits value 0, so at run time its clamped amount scales the swing.
bool Parser::Oscillate() {
  if (!Expression()) return false;
  if (!Consume(',')) return Fail(kExprOscillateNeedsPeriod);
  if (!Expression() || !Consume(')')) return Fail(kExprOscillatorNeedsPeriod);
  return Emit(ExprOpcode::Oscillator, 0.0f);
}

// The first five arguments are the attack, decay, sustain and release fractions and the time; only
// the sixth, the shape, is parsed with env_shape_depth_ raised, so a ramp or step there may not
// carry its own time and no timing inside it adds to the program's length.
bool Parser::Envelope() {
  for (int i = 0; i < 5; ++i)
    if (!Expression() || !Consume(',')) return Fail(kExprEnvNeedsSix);
  ++env_shape_depth_;
  const bool shape_parsed = Expression();
  --env_shape_depth_;
  if (!shape_parsed) return false;
  if (!Consume(')')) return Fail(kExprEnvExpectedParen);
  return Emit(ExprOpcode::Envelope);
}

bool Parser::Loop() {
  // The limit is checked at entry, so a fifth nested LOOP fails as soon as it opens.
  if (open_loops_ >= kMaxOpenLoops) return Fail(kExprLoopNesting);
  const float outer_longest_seconds = longest_seconds_;
  const float outer_longest_beats = longest_beats_;
  const float outer_program_seconds = program_.seconds;
  const float outer_program_beats = program_.beats;
  // Reset so that only the body's own times make up the period, apart from anything parsed before
  // the LOOP.
  longest_seconds_ = 0.0f;
  longest_beats_ = 0.0f;
  // Index of the LoopBegin instruction, patched below with the period once the body is known.
  const int begin = program_.count;
  if (!Emit(ExprOpcode::LoopBegin)) return false;

  ++open_loops_;
  const bool body_parsed = Expression();
  --open_loops_;
  // The nesting refusal is the one inner message worth keeping: otherwise every nested LOOP
  // would bury it under its own.
  if (!body_parsed) return error_ == kExprLoopNesting ? false : Fail(kExprLoopNeedsShape);
  if (!Consume(')')) return Fail(kExprLoopNeedsShape);
  // A body with no timed shape would have no period to wrap the clocks by.
  if (longest_seconds_ <= 0.0f && longest_beats_ <= 0.0f) return Fail(kExprLoopNeedsDuration);

  // The seconds period rides in the instruction's value and the beats period in loop_beats; the
  // evaluator uses both.
  program_.instructions[begin].value = longest_seconds_;
  program_.instructions[begin].loop_beats = longest_beats_;
  // One loop period stands for everything its body would otherwise have run for.
  program_.seconds = std::max(outer_program_seconds, longest_seconds_);
  program_.beats = std::max(outer_program_beats, longest_beats_);
  // An enclosing loop must still see this body's times when it picks its own period.
  longest_seconds_ = std::max(longest_seconds_, outer_longest_seconds);
  longest_beats_ = std::max(longest_beats_, outer_longest_beats);
  program_.has_loop = true;
  return Emit(ExprOpcode::LoopEnd);
}

// Reads one raw token up to a blank, parenthesis or comma, so sent(x) is reported as not a number
// rather than as an unknown name.
bool Parser::Sent() {
  SkipBlanks();
  const std::size_t start = pos_;
  while (pos_ < length_ && !IsBlank(text_[pos_]) && text_[pos_] != ')' && text_[pos_] != '(' &&
         text_[pos_] != ',')
    ++pos_;
  const std::size_t length = pos_ - start;
  if (length == 0 || length > 2 || !Consume(')')) return Fail(kExprSentNeedsSlot);
  int slot = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsDigit(text_[start + i])) return Fail(kExprSentNeedsNumber);
    // At most two digits, so slot stays below 100 before the range check.
    slot = slot * 10 + (text_[start + i] - '0');
  }
  if (slot < 1 || slot > kExpressionSentSlots) return Fail(kExprSentOutOfRange);
  // Stored 0-based: sent(3) emits value 2.
  return Emit(ExprOpcode::Sent, static_cast<float>(slot - 1));
}

bool Parser::Emit(ExprOpcode opcode, float value, ExprVariable variable, bool beats) {
  // Checked first, so the instruction array cannot overrun even when the kind checks would pass.
  if (program_.count >= kMaxExpressionInstructions) return Fail(kExprTooComplex);
  const int pops = PopsOf(opcode);
  if (depth_ < pops) return Fail(kExprMissingArgument);
  Entry operands[6];  // the most any opcode pops; unused ones stay default
  for (int i = 0; i < pops; ++i) operands[i] = stack_[depth_ - pops + i];
  Entry result;
  // Only the bare input variable is marked; any arithmetic on it produces a default Entry with
  // input false.
  if (opcode == ExprOpcode::Variable) result.input = variable == ExprVariable::Input;
  if (!CheckKinds(opcode, value, beats, operands, result)) return false;
  // Only opcodes ordered before Duration (arithmetic and the math functions) fold; timed and shape
  // opcodes depend on the run-time clocks.
  if (pops > 0 && static_cast<int>(opcode) < static_cast<int>(ExprOpcode::Duration))
    FoldConstant(opcode, operands, pops, result);
  // Checked after the kind checks, so a kind error is reported first; depth_ - pops + 1 is the
  // depth after this push.
  if (depth_ - pops + 1 > kStackSize) return Fail(kExprTooDeep);

  depth_ -= pops;
  stack_[depth_++] = result;
  ExprInstruction& instruction = program_.instructions[program_.count++];
  instruction.opcode = opcode;
  instruction.value = value;
  instruction.variable = variable;
  instruction.beats = beats;
  // Cleared here; only Loop sets it later, on its LoopBegin.
  instruction.loop_beats = 0.0f;
  return true;
}

// Decides the kind of the result (and, for the timed opcodes, the beats flag and the value) or
// refuses the combination.
bool Parser::CheckKinds(ExprOpcode opcode, float& value, bool& beats, const Entry* operands,
                        Entry& result) {
  // a and b alias the first two operands; for opcodes that pop fewer, they are default Number
  // entries.
  const Entry& a = operands[0];
  const Entry& b = operands[1];
  switch (opcode) {
    case ExprOpcode::Const:
      result = {Kind::Number, true, value, false};
      return true;
    case ExprOpcode::Variable:
    case ExprOpcode::Sent:
      result.kind = Kind::Number;
      return true;
    case ExprOpcode::LoopBegin:
      result = {Kind::Number, true, 0.0f, false};
      return true;
    // Only like kinds add: 1s + 500ms passes and so does shape + shape, but 1s + 2 or 1s + 2 beats
    // is refused.
    case ExprOpcode::Add:
    case ExprOpcode::Subtract:
      if (a.kind != b.kind) return Fail(kExprAddKinds);
      result.kind = a.kind;
      return true;
    // A number scales any kind and two shapes multiply, but a time times a time, or a time times a
    // shape, is refused.
    case ExprOpcode::Multiply:
      if (a.kind == Kind::Number) {
        result.kind = b.kind;
      } else if (b.kind == Kind::Number) {
        result.kind = a.kind;
      } else if (a.kind == Kind::Shape && b.kind == Kind::Shape) {
        result.kind = Kind::Shape;
      } else {
        return Fail(kExprScaleTime);
      }
      return true;
    case ExprOpcode::Divide:
      // Only a number may divide, so a time over a time is refused while 2s / 4 stays a time.
      if (b.kind != Kind::Number) return Fail(kExprDivideByNumber);
      result.kind = a.kind;
      return true;
    case ExprOpcode::Negate:
      result.kind = a.kind;
      return true;
    case ExprOpcode::Duration:
      // The time becomes known here: seconds(2) gives Seconds 2 and bars(2) gives Beats 8.
      if (a.kind != Kind::Number || !a.constant) return Fail(kExprDurationNotConstant);
      result = {beats ? Kind::Beats : Kind::Seconds, true, a.value * value, false};
      return true;
    case ExprOpcode::Level:
      if (a.kind != Kind::Number) return Fail(kExprShapeAmount);
      result.kind = Kind::Shape;
      return true;
    case ExprOpcode::Ramp:
    case ExprOpcode::Step:
    case ExprOpcode::Oscillator:
      if (a.kind != Kind::Number) return Fail(kExprShapeAmount);
      // The timed sine (value 1) needs the raw input variable: sin(x * 2, 1s) is refused because
      // the arithmetic leaves input false.
      if (opcode == ExprOpcode::Oscillator && value == 1.0f && !a.input)
        return Fail(kExprTimedSineInput);
      if (!IsValidTime(b)) return Fail(kExprTimeRange);
      beats = b.kind == Kind::Beats;
      if (opcode == ExprOpcode::Oscillator) program_.has_oscillator = true;
      RaiseDuration(opcode, b);
      result.kind = Kind::Shape;
      return true;
    case ExprOpcode::Envelope: {
      // The four fractions must be constants in [0, 1]; NaN fails both comparisons and is refused.
      for (int i = 0; i < 4; ++i) {
        const Entry& fraction = operands[i];
        if (fraction.kind != Kind::Number || !fraction.constant || !(fraction.value >= 0.0f) ||
            !(fraction.value <= 1.0f))
          return Fail(kExprEnvFractions);
      }
      // Attack, decay and release share one time, with a little slack for rounding: 0.3 + 0.3 +
      // 0.4 passes.
      if (operands[0].value + operands[1].value + operands[3].value > 1.00001f)
        return Fail(kExprEnvTotal);
      if (!IsValidTime(operands[4])) return Fail(kExprTimeRange);
      if (operands[5].kind != Kind::Shape) return Fail(kExprEnvWrapsShape);
      beats = operands[4].kind == Kind::Beats;
      RaiseDuration(opcode, operands[4]);
      result.kind = Kind::Shape;
      return true;
    }
    case ExprOpcode::LoopEnd:
      if (b.kind != Kind::Shape) return Fail(kExprLoopWrapsShape);
      result.kind = Kind::Shape;
      return true;
    // Operands are depth, time and bend. Example: curveup with bend 1 gets value 8 and with bend
    // -1 gets 1/8, while curvedown with bend 1 gets -1/8, the sign keeping the direction.
    case ExprOpcode::Curve: {
      const Entry& bend = operands[2];
      if (a.kind != Kind::Number) return Fail(kExprCurveDepth);
      if (!IsValidTime(b)) return Fail(kExprTimeRange);
      if (bend.kind != Kind::Number || !bend.constant || !(std::fabs(bend.value) <= 1.0f))
        return Fail(kExprCurveBend);
      beats = b.kind == Kind::Beats;
      // The bend becomes the curve's power here, so the audio thread only raises p to it.
      value = value * std::exp2(3.0f * value * bend.value);
      RaiseDuration(opcode, b);
      result.kind = Kind::Shape;
      return true;
    }
    default:  // the math functions
      // Every operand of a math function must be a plain number, so sqrt(2s) or min(x, rampup(1,
      // 1s)) is refused.
      for (int i = 0; i < PopsOf(opcode); ++i)
        if (operands[i].kind != Kind::Number) return Fail(kExprMathNumbers);
      result.kind = Kind::Number;
      return true;
  }
}

// Constant operands give a constant result, computed by the evaluator itself so that a folded
// value is exactly what the audio thread would compute.
bool Parser::FoldConstant(ExprOpcode opcode, const Entry* operands, int pops, Entry& result) const {
  // Nothing folds unless every operand is known; the result keeps input false.
  for (int i = 0; i < pops; ++i)
    if (!operands[i].constant) return false;
  ExpressionProgram scratch;
  for (int i = 0; i < pops; ++i) {
    scratch.instructions[i].opcode = ExprOpcode::Const;
    scratch.instructions[i].value = operands[i].value;
  }
  scratch.instructions[pops].opcode = opcode;
  // A program of the constant operands followed by the opcode, so running it leaves exactly the
  // folded value on the stack.
  scratch.count = static_cast<std::uint8_t>(pops + 1);
  scratch.valid = true;
  ExpressionContext context;  // all zero but maximum 1, tempo 120 and no control
  result.constant = true;
  // Run-time rules apply to the folded value too: ln(0) folds to 0 and a non-finite result is
  // stored as 0.
  result.value = EvaluateExpression(scratch, context);
  return true;
}

// An oscillator counts four periods toward the program's length but only one toward a loop's
// period.
void Parser::RaiseDuration(ExprOpcode opcode, const Entry& time) {
  // Timing inside an ENV's shape is scaled to the envelope's own time, which is what counts.
  if (env_shape_depth_ > 0) return;
  const float t = time.value;
  const float program_t = opcode == ExprOpcode::Oscillator ? 4.0f * t : t;
  if (time.kind == Kind::Beats) {
    longest_beats_ = std::max(longest_beats_, t);
    program_.beats = std::max(program_.beats, program_t);
  } else {
    longest_seconds_ = std::max(longest_seconds_, t);
    program_.seconds = std::max(program_.seconds, program_t);
  }
}

void SetError(ExpressionCompileResult& result, const char* message, std::size_t position) {
  // Positions are 1-based offsets into the normalised text, not into the text as typed.
  std::snprintf(result.error, sizeof result.error, "%s (at character %zu)", message, position);
}

// Each byte is mixed in by an xor and a multiply, so the hash depends on every byte and on their
// order.
std::uint64_t HashText(const char* text, std::size_t length) {
  std::uint64_t hash = kHashStart;
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= kHashPrime;
  }
  return hash;
}

// ---- evaluation helpers ------------------------------------------------------------------------

float Clamp01(float v) {
  // NaN fails both comparisons and passes through unchanged.
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
double Clamp01(double v) {
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Position of a time along a duration: 0 for a duration that is not positive.
float Progress(double t, float duration) {
  // Example: t 0.75 over a duration of 0.5 gives 1. The division runs in double, so long clocks
  // keep their precision.
  if (!(duration > 0.0f)) return 0.0f;
  return static_cast<float>(Clamp01(t / static_cast<double>(duration)));
}

float EffectiveTempo(float tempo) {
  // A non-finite tempo falls back to 120; any other is held within 1 to 1000.
  if (!std::isfinite(tempo)) return 120.0f;
  return std::clamp(tempo, 1.0f, 1000.0f);
}

}  // namespace

ExpressionCompileResult CompileExpression(std::string_view text) noexcept {
  ExpressionCompileResult result;
  char normalised[kMaxExpressionTextBytes + 1];
  std::size_t length = 0;
  // The length check comes before parsing, so an overlong text is refused whole with no position.
  if (!NormaliseText(text, normalised, length)) {
    std::snprintf(result.error, sizeof result.error, "%s", kExprTooLong);
    return result;
  }

  // The result is filled in place as the program the parser builds.
  Parser parser(normalised, length, result);
  if (!parser.Expression()) {
    // position() + 1 turns the parser's 0-based stop into a 1-based character.
    SetError(result, parser.error() != nullptr ? parser.error() : kExprInvalid,
             parser.position() + 1);
    return result;
  }
  // Trailing blanks are allowed; anything else left over is an unexpected token.
  parser.SkipBlanks();
  if (parser.position() < length) {
    SetError(result, kExprUnexpectedToken, parser.position() + 1);
    return result;
  }
  // The normalised text is kept even when the check below refuses the result.
  std::memcpy(result.text, normalised, length + 1);
  // Exactly one value must remain, and a bare time such as 2s is not a value.
  if (parser.depth() != 1 || IsDuration(parser.top())) {
    SetError(result, kExprMustReturnValue, length + 1);
    return result;
  }
  result.returns_shape = parser.top().kind == Kind::Shape;
  result.hash = HashText(normalised, length);
  result.valid = true;
  return result;
}

float EvaluateExpression(const ExpressionProgram& program,
                         const ExpressionContext& context) noexcept {
  // An invalid or oversized program gives 0 rather than being run.
  if (!program.valid || program.count > kMaxExpressionInstructions) return 0.0f;

  const float minimum = context.minimum;
  const float maximum = context.maximum;
  // The input is held within [minimum, maximum] before any shape moves it.
  float x = context.input < minimum ? minimum : (context.input > maximum ? maximum : context.input);
  // A non-finite input or range would poison every shape; start such a shape from the bottom.
  if (!std::isfinite(x)) x = std::isfinite(minimum) ? minimum : 0.0f;
  // Floored so that the fallback normalisation never divides by zero for an empty range.
  const float range = std::fmax(maximum - minimum, 1e-9f);
  const ControlDescriptor* descriptor = DescriptorFor(context.control);
  // A control with a descriptor uses its own mapping; otherwise the mapping is linear over the
  // range.
  const auto normalise = [&](float v) {
    return descriptor != nullptr ? ControlToNormalized(context.control, v) : (v - minimum) / range;
  };

  float z = 0.0f;
  float headroom = 0.0f;
  // z is where the control sits in normalised space, and headroom is its distance to the nearer
  // bound, so a full swing stays inside [0, 1]: z 0.3 gives headroom 0.3.
  if (program.has_oscillator) {
    z = normalise(x);
    if (!std::isfinite(z)) z = 0.0f;
    headroom = std::max(std::min(1.0f - z, z), 0.0f);
  }
  // Shape steps under an oscillator are offsets in the control's normalised space.
  const auto map_shape = [&](float d) {
    if (!program.has_oscillator) return d;
    // A positive d moves that fraction of the way toward maximum, a negative one toward minimum: x
    // 0.2 in [0, 1] with d 0.5 targets 0.6, an offset of 0.4.
    const float target = d >= 0.0f ? x + d * (maximum - x) : x + d * (x - minimum);
    return normalise(target) - z;
  };

  float stack[kStackSize];
  int depth = 0;
  // Working copies, because LOOP wraps them for its body and restores them afterwards.
  double seconds = context.seconds;
  double beats = context.beats;
  double saved_seconds[kMaxOpenLoops];
  double saved_beats[kMaxOpenLoops];
  int open_loops = 0;
  // Indexed by the ExprVariable value, so this order has to follow that enum.
  const float sources[10] = {context.input,    context.envelope, context.lfo1,     context.lfo2,
                             context.velocity, context.key,      context.pressure, context.timbre,
                             context.random,   context.cc};

  for (int i = 0; i < program.count; ++i) {
    const ExprInstruction& instruction = program.instructions[i];
    const auto index = static_cast<int>(instruction.opcode);
    if (index >= kOpcodeCount) continue;
    const float value = instruction.value;
    // Each timed instruction reads the clock its beats flag chose at compile time.
    const double t = instruction.beats ? beats : seconds;

    const int pops = kPops[index];
    float operand[6] = {};
    // Missing operands read as 0 and the depth never goes below zero.
    for (int k = 0; k < pops; ++k) {
      const int at = depth - pops + k;
      operand[k] = at >= 0 ? stack[at] : 0.0f;
    }
    depth = std::max(depth - pops, 0);
    const float a = operand[0];
    const float b = operand[1];
    const float c = operand[2];

    float r = 0.0f;
    switch (instruction.opcode) {
      case ExprOpcode::Const:
        r = value;
        break;
      case ExprOpcode::Variable: {
        const auto v = static_cast<int>(instruction.variable);
        r = v < 10 ? sources[v] : 0.0f;
        break;
      }
      case ExprOpcode::Add:
        r = a + b;
        break;
      case ExprOpcode::Subtract:
        r = a - b;
        break;
      case ExprOpcode::Multiply:
        r = a * b;
        break;
      case ExprOpcode::Divide:
        // Divisors of 1e-8 or less in size give 0 rather than a huge or infinite value.
        r = std::fabs(b) > 1e-8f ? a / b : 0.0f;
        break;
      case ExprOpcode::Negate:
        r = -a;
        break;
      case ExprOpcode::Sin:
        r = std::sin(a);
        break;
      case ExprOpcode::Cos:
        r = std::cos(a);
        break;
      case ExprOpcode::Tanh:
        r = std::tanh(a);
        break;
      case ExprOpcode::Abs:
        r = std::fabs(a);
        break;
      case ExprOpcode::Min:
        r = std::min(a, b);
        break;
      case ExprOpcode::Max:
        r = std::max(a, b);
        break;
      case ExprOpcode::Clamp:
        r = std::clamp(a, std::min(b, c), std::max(b, c));
        break;
      case ExprOpcode::Tan:
        r = std::tan(a);
        break;
      case ExprOpcode::Ln:
        // Logarithms of zero or negative values give 0 instead of an infinity or NaN.
        r = a > 0.0f ? std::log(a) : 0.0f;
        break;
      case ExprOpcode::Log10:
        r = a > 0.0f ? std::log10(a) : 0.0f;
        break;
      case ExprOpcode::Log2:
        r = a > 0.0f ? std::log2(a) : 0.0f;
        break;
      case ExprOpcode::Exp:
        r = std::exp(a);
        break;
      case ExprOpcode::Exp2:
        r = std::exp2(a);
        break;
      case ExprOpcode::Sqrt:
        r = std::sqrt(std::max(a, 0.0f));
        break;
      case ExprOpcode::Pow:
        r = std::pow(a, b);
        break;
      case ExprOpcode::Floor:
        r = std::floor(a);
        break;
      case ExprOpcode::Ceil:
        r = std::ceil(a);
        break;
      case ExprOpcode::Round:
        r = std::round(a);
        break;
      case ExprOpcode::Asin:
        r = std::asin(std::clamp(a, -1.0f, 1.0f));
        break;
      case ExprOpcode::Acos:
        r = std::acos(std::clamp(a, -1.0f, 1.0f));
        break;
      case ExprOpcode::Atan:
        r = std::atan(a);
        break;
      case ExprOpcode::Sign:
        r = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
        break;
      case ExprOpcode::Lerp:
        r = a + (b - a) * c;
        break;
      case ExprOpcode::Duration:
        r = a * value;
        break;
      case ExprOpcode::Level:
        // A constant shape: the clamped amount signed by direction, with no timing.
        r = map_shape(value * Clamp01(a));
        break;
      case ExprOpcode::Ramp:
        // Example: an amount of 0.5 over 2 s at t = 1 s gives 0.25 before mapping.
        r = map_shape(value * Clamp01(a) * Progress(t, b));
        break;
      case ExprOpcode::Step:
        // The full amount appears only once the time has run out, and 0 before that.
        r = map_shape(Progress(t, b) >= 1.0f ? value * Clamp01(a) : 0.0f);
        break;
      case ExprOpcode::Oscillator: {
        // Only the fractional part of the cycle count goes into the sine, so long clocks keep
        // their phase precise.
        const double cycles = b > 0.0f ? t / static_cast<double>(b) : 0.0;
        const double wave = std::sin(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
        // The timed sine swings across the full headroom; oscillate scales its swing by the
        // clamped amount.
        r = static_cast<float>(headroom * (value == 1.0f ? 1.0f : Clamp01(a)) * wave);
        break;
      }
      case ExprOpcode::Envelope: {
        const float attack = operand[0];
        const float decay = operand[1];
        const float sustain = operand[2];
        const float release = operand[3];
        const float time = operand[4];
        float gain = 0.0f;
        // Example: fractions 0.1, 0.2, 0.5, 0.3 over 2 s at t = 0.5 s give u = 0.25, inside the
        // decay, so gain = 1 - 0.5 * 0.15 / 0.2 = 0.625. Before the time starts and after it ends
        // the gain is 0.
        const float u = time > 0.0f ? static_cast<float>(t / static_cast<double>(time)) : -1.0f;
        if (u >= 0.0f && u < 1.0f) {
          if (attack > 0.0f && u < attack) {
            gain = u / attack;
          } else if (decay > 0.0f && u < attack + decay) {
            gain = 1.0f + (sustain - 1.0f) * (u - attack) / decay;
          } else if (release > 0.0f && u > 1.0f - release) {
            gain = sustain * (1.0f - u) / release;
          } else {
            gain = sustain;
          }
        }
        r = operand[5] * gain;
        break;
      }
      case ExprOpcode::LoopBegin: {
        // Too many open loops abandons the whole result.
        if (open_loops >= kMaxOpenLoops) return 0.0f;
        saved_seconds[open_loops] = seconds;
        saved_beats[open_loops] = beats;
        ++open_loops;
        // Example at tempo 120: a 4-beat period lasts 2 s. Against a 1.5 s period it wins, the
        // beats wrap modulo 4 and the seconds follow as beats * 0.5.
        const double tempo = EffectiveTempo(context.tempo);
        const double period_seconds = value;
        const double period_beats = instruction.loop_beats;
        // The longer of the two periods wins, and inside the loop both clocks agree.
        if (period_beats > 0.0 && period_seconds <= period_beats * 60.0 / tempo) {
          // Negative clocks count as 0 before wrapping.
          beats = std::fmod(std::max(beats, 0.0), period_beats);
          seconds = beats * 60.0 / tempo;
        } else if (period_seconds > 0.0) {
          seconds = std::fmod(std::max(seconds, 0.0), period_seconds);
          beats = seconds * tempo / 60.0;
        } else {
          // With neither period positive the whole evaluation gives 0.
          return 0.0f;
        }
        // LoopBegin pushes a placeholder 0; LoopEnd takes it as its first operand and returns the
        // body's value, its second.
        r = 0.0f;
        break;
      }
      case ExprOpcode::LoopEnd:
        if (open_loops == 0) return 0.0f;
        --open_loops;
        // Restores the clocks from before the loop, so time after it runs on unwrapped.
        seconds = saved_seconds[open_loops];
        beats = saved_beats[open_loops];
        r = b;
        break;
      case ExprOpcode::Curve: {
        // The sign of the compiled value is the direction and its size the power raised to.
        const float k = std::fabs(value);
        const float p = Progress(t, b);
        const float magnitude = Clamp01(a) * (k == 1.0f ? p : std::pow(p, k));
        r = map_shape(value < 0.0f ? -magnitude : magnitude);
        break;
      }
      case ExprOpcode::Sent: {
        // A slot that is not a whole number from 0 to 23 abandons the result.
        if (!(value >= 0.0f && value <= 23.0f) || value != std::floor(value)) return 0.0f;
        r = context.sent[static_cast<int>(value)];
        break;
      }
    }
    // A push past the stack's size abandons the result, and non-finite values are stored as 0 so
    // one bad step cannot spread.
    if (depth >= kStackSize) return 0.0f;
    stack[depth++] = std::isfinite(r) ? r : 0.0f;
  }

  const float top = depth > 0 ? stack[depth - 1] : 0.0f;
  // A plain number result is returned as it is, not held within the control's range.
  if (!program.returns_shape) return top;
  float result = 0.0f;
  if (program.has_oscillator) {
    // Under an oscillator the stacked offsets are added to z and held within [0, 1] before mapping
    // back.
    const float v = Clamp01(z + top);
    result =
        descriptor != nullptr ? ControlFromNormalized(context.control, v) : minimum + v * range;
  } else {
    // Example in [0, 1] at x 0.2: a top of 0.5 gives 0.6 and a top of -0.5 gives 0.1.
    const float u = std::clamp(top, -1.0f, 1.0f);
    result = u >= 0.0f ? x + u * (maximum - x) : x + u * (x - minimum);
  }
  // An absurd range (infinite or NaN bounds) must not reach the voice: stay where the control is.
  return std::isfinite(result) ? result : x;
}

float EvaluateLfo(LfoShape shape, float phase) noexcept {
  // The phase wraps into [0, 1), so any phase, negative or large, selects the same point of the
  // cycle.
  float f = phase - std::floor(phase);
  if (!std::isfinite(f)) f = 0.0f;
  constexpr float kTwoPi = 6.2831855f;
  switch (static_cast<int>(shape)) {
    case 0:
      return std::sin(kTwoPi * f);
    case 1:
      // Triangle: -1 at f 0, +1 at f 0.5, and back to -1 at the cycle's end.
      return 1.0f - 4.0f * std::fabs(f - 0.5f);
    case 2:
      // Rises from -1 to just under 1 across the cycle.
      return 2.0f * f - 1.0f;
    case 3:
      // +1 for the first half of the cycle, -1 for the second.
      return f < 0.5f ? 1.0f : -1.0f;
    default:
      return 0.0f;
  }
}

float ApplyModCurve(float amount, ModCurve curve) noexcept {
  // NaN counts as no movement.
  const float a = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
  switch (static_cast<int>(curve)) {
    case 1:
      // Signed square root: 0.25 gives 0.5 and -0.25 gives -0.5.
      return std::copysign(std::sqrt(std::fabs(a)), a);
    case 2:
      // Signed square: 0.5 gives 0.25 and -0.5 gives -0.25.
      return a * std::fabs(a);
    case 3:
      // Only the sign survives, and 0 counts as positive.
      return a >= 0.0f ? 1.0f : -1.0f;
    default:
      return a;
  }
}

// Moves from `from` toward `to` by the depth fraction in normalised space: a start of 0.2, a
// target of 0.6 and depth 0.5 give 0.4, held within [0, 1].
float ScaleShapeDepth(ControlId control, float from, float to, float depth) noexcept {
  const float start = ControlToNormalized(control, from);
  float v = start + depth * (ControlToNormalized(control, to) - start);
  // A NaN position falls back to the start, or to 0 when the start itself is NaN.
  if (std::isnan(v)) v = std::isnan(start) ? 0.0f : start;
  return ControlFromNormalized(control, Clamp01(v));
}

float ExpressionPreviewSeconds(const ExpressionProgram& program, float tempo) noexcept {
  // 8 beats at tempo 120 give 4 s; with no timing at all the preview falls back to 2 s.
  const float seconds = std::max(program.seconds, program.beats * 60.0f / EffectiveTempo(tempo));
  return seconds > 0.0f ? seconds : 2.0f;
}

}  // namespace vantorel::dsp
