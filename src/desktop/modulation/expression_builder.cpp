/*
 * Turns a builder choice and the current draft into a new modulation-expression draft. Build picks
 * the byte range to edit: the selection, or else the whole draft, narrowed through Parts into the
 * body of an enclosing LOOP or ENV. It then formats the element from Settings through Number and
 * Duration, splices it in, and keeps the result only if it stays within 255 bytes and
 * CompileExpression accepts it. The scanning helpers only count parentheses and commas over raw
 * bytes, finding names by stepping back from each '(' and arguments by depth. EnvelopeTargets and
 * InsideEnvelopeShape keep ramps and steps under an ENV without their own time argument.
 */
#include "desktop/modulation/expression_builder.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "dsp/expression.h"

namespace vantorel::desktop::expression_builder {

namespace {

// Byte limit applied both to the incoming draft and to the built result; the refusal messages
// quote the same 255.
constexpr std::size_t kMaxDraftBytes = 255;
// Recursion limit for EnvelopeTargets; text nested deeper is returned unchanged.
constexpr int kMaxNesting = 64;

// Only these four ASCII bytes count as whitespace, so Trim and NameStart never skip any other
// byte.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The cast to unsigned char keeps bytes above 127 valid arguments to isalnum.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The start of the name run that ends at `end` (exclusive), after skipping whitespace back.
std::size_t NameStart(std::string_view text, std::size_t paren, std::size_t& nameEnd) {
  // Example: in "env (x" with the parenthesis at 4, the space is skipped so nameEnd is 3 and the
  // result is 0; with no name before the parenthesis the result equals nameEnd and the name is
  // empty.
  std::size_t i = paren;
  while (i > 0 && IsSpace(text[i - 1])) --i;
  nameEnd = i;
  while (i > 0 && IsNameChar(text[i - 1])) --i;
  return i;
}

bool InRange(double value, double low, double high) {
  return std::isfinite(value) && value >= low && value <= high;
}

// The index of the parenthesis closing the one at `open`, or npos.
std::size_t MatchingParen(std::string_view text, std::size_t open) {
  // Assumes text[open] is '(': depth reaches 1 there, and the first ')' that brings it back to 0
  // is the match, so "f(a(b))" from 1 gives 6.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The top-level arguments of an argument list (the text between the parentheses).
std::vector<std::string_view> TopLevelArguments(std::string_view inner) {
  // Commas inside nested parentheses do not split, so "1,f(2,3)" gives "1" and "f(2,3)"; the last
  // piece is always pushed, so an empty list yields one empty argument.
  std::vector<std::string_view> arguments;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '(') ++depth;
    if (inner[i] == ')') --depth;
    if (inner[i] == ',' && depth == 0) {
      arguments.push_back(inner.substr(from, i - from));
      from = i + 1;
    }
  }
  arguments.push_back(inner.substr(from));
  return arguments;
}

}  // namespace

bool Placeholder(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  return trimmed.empty() || trimmed == "x" || trimmed == "input";
}

// The classic locale keeps '.' as the decimal point whatever the user's locale, and default float
// formatting with precision 8 gives eight significant digits.
std::string Number(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(8) << value;
  return out.str();
}

std::string Duration(const Settings& settings) {
  // An unknown unit yields an empty string, which Build turns into the time refusal.
  switch (settings.unit) {
    case 0:
      return Number(settings.time) + "s";
    case 1:
      return Number(settings.time) + "ms";
    case 2:
      return "beats(" + Number(settings.time) + ")";
    case 3:
      return "bars(" + Number(settings.time) + ")";
    default:
      return {};
  }
}

bool RampOrStep(std::string_view name) {
  const std::string lower = Lower(name);
  return lower == "rampup" || lower == "rampdown" || lower == "stepup" || lower == "stepdown";
}

bool InsideEnvelopeShape(std::string_view text, std::size_t position) {
  // Replays every '(', ',' and ')' before the position, keeping the lowered name and comma count
  // of each still-open call. Five or more commas in any open env put the position past its fifth
  // argument: for "ENV(0.2,0.2,0.6,0.2,2s," the count is 5 and the result is true.
  struct Open {
    std::string name;
    int commas = 0;
  };
  std::vector<Open> stack;
  const std::size_t stop = std::min(position, text.size());
  for (std::size_t i = 0; i < stop; ++i) {
    const char c = text[i];
    if (c == '(') {
      std::size_t nameEnd = 0;
      const std::size_t start = NameStart(text, i, nameEnd);
      stack.push_back({Lower(text.substr(start, nameEnd - start)), 0});
    } else if (c == ')') {
      if (!stack.empty()) stack.pop_back();
    } else if (c == ',') {
      if (!stack.empty()) ++stack.back().commas;
    }
  }
  for (const Open& open : stack)
    if (open.name == "env" && open.commas > 4) return true;
  return false;
}

std::string EnvelopeTargets(std::string_view text, bool& changed, int depth) {
  if (depth > kMaxNesting) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsNameChar(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t nameEnd = i;
    while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
    std::size_t paren = nameEnd;
    while (paren < text.size() && IsSpace(text[paren])) ++paren;
    // A name not followed by '(' is copied as written.
    if (paren >= text.size() || text[paren] != '(') {
      out.append(text.substr(i, nameEnd - i));
      i = nameEnd;
      continue;
    }
    const std::size_t close = MatchingParen(text, paren);
    // Unbalanced parentheses: the rest is copied unchanged and scanning stops.
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      return out;
    }
    const std::string_view name = text.substr(i, nameEnd - i);
    const std::string_view inner = text.substr(paren + 1, close - paren - 1);
    // Copies the name, any spaces before the parenthesis and the '(' exactly as written.
    out.append(text.substr(i, paren + 1 - i));
    if (Lower(name) == "env") {
      // An inner envelope keeps its own shape and timing, so its inner text is copied without
      // rewriting.
      out.append(inner);
    } else {
      const std::vector<std::string_view> arguments = TopLevelArguments(inner);
      // Only a ramp or step with exactly two top-level arguments loses its second, the time:
      // "rampDown(0.5,2s)" becomes "rampDown(0.5)". Its first argument is still rewritten; any
      // other call is rewritten through its whole inner text.
      if (RampOrStep(name) && arguments.size() == 2) {
        out += EnvelopeTargets(arguments[0], changed, depth + 1);
        changed = true;
      } else {
        out += EnvelopeTargets(inner, changed, depth + 1);
      }
    }
    out += ')';
    i = close + 1;
  }
  return out;
}

std::vector<Part> Parts(std::string_view text) {
  // Each open parenthesis records where its call starts and where its current argument starts;
  // each comma moves that to just past itself, so at the close the argument span is the last
  // argument. Parts are pushed as calls close, so inner calls come first and a loop or env body
  // directly follows its call. A stray ')' is ignored and an unclosed call yields no part.
  struct Open {
    std::size_t start = 0;
    std::size_t argument = 0;
    std::string name;
  };
  std::vector<Open> stack;
  std::vector<Part> parts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      std::size_t nameEnd = 0;
      const std::size_t nameStart = NameStart(text, i, nameEnd);
      // An unnamed group starts at the first space before its parenthesis.
      stack.push_back({nameStart, i + 1, Lower(text.substr(nameStart, nameEnd - nameStart))});
    } else if (c == ',') {
      if (!stack.empty()) stack.back().argument = i + 1;
    } else if (c == ')') {
      if (stack.empty()) continue;
      const Open open = stack.back();
      stack.pop_back();
      parts.push_back(
          {open.name.empty() ? std::string(kGroupLabel) : open.name, open.start, i + 1});
      if (open.name == "env") parts.push_back({kEnvBodyLabel, open.argument, i});
      if (open.name == "loop") parts.push_back({kLoopBodyLabel, open.argument, i});
    }
  }
  return parts;
}

Edit Build(std::string_view text, std::size_t start, std::size_t end, int element,
           const Settings& settings) {
  Edit edit;
  edit.text = std::string(text);
  auto refuse = [&edit](std::string message) {
    edit.message = std::move(message);
    return edit;
  };
  // A refusal returns the original text with only the message set.
  if (end < start || end > text.size()) return refuse(kSelectionMessage);
  if (text.size() > kMaxDraftBytes) return refuse(kDraftTooLongMessage);

  // An empty selection means the whole draft.
  const bool selected = start != end;
  std::size_t from = selected ? start : 0;
  std::size_t to = selected ? end : text.size();
  if (!selected && element != kLoop) {
    // Without a selection a shape element goes into the innermost loop or envelope body that
    // makes up the whole draft, so LOOP(ENV(..., shape)) edits the shape.
    const std::vector<Part> parts = Parts(text);
    // Walks from the last part (the outermost) inward; each body sits right after its call. When
    // the call is exactly the current trimmed range, the range narrows to the body, so
    // "LOOP(rampDown(0.5,2s))" narrows to "rampDown(0.5,2s)". A new ENV skips env bodies and so
    // wraps an existing envelope whole.
    for (std::size_t k = parts.size(); k-- > 1;) {
      const Part& body = parts[k];
      const bool loopBody = body.label == kLoopBodyLabel;
      const bool envBody = body.label == kEnvBodyLabel && element != kEnvelope;
      if (!loopBody && !envBody) continue;
      const Part& call = parts[k - 1];
      if (call.start < from || call.end > to) continue;
      if (text.substr(call.start, call.end - call.start) != Trim(text.substr(from, to - from)))
        continue;
      from = body.start;
      to = body.end;
    }
  }
  const std::string working(Trim(text.substr(from, to - from)));
  const bool placeholder = Placeholder(working);

  // The loop element checks depth and time only for its starter below.
  if (element != kLoop) {
    if (!(std::isfinite(settings.time) && settings.time > 0.0) || Duration(settings).empty())
      return refuse(kTimeMessage);
    if (!InRange(settings.depth, 0.0, 1.0)) return refuse(kDepthMessage);
  }

  const std::string depth = Number(settings.depth);
  std::string piece;
  bool ownsTiming = false;
  switch (element) {
    case kLoop:
      // Real text is wrapped as it is; an empty or "x" draft gets a starter ramp, which needs a
      // valid depth and time.
      if (!placeholder) {
        piece = "LOOP(" + working + ")";
      } else if (InRange(settings.depth, 0.0, 1.0) && std::isfinite(settings.time) &&
                 settings.time > 0.0) {
        piece = "LOOP(rampDown(" + depth + "," + Duration(settings) + "))";
      } else {
        return refuse(kLoopMessage);
      }
      break;
    case kEnvelope: {
      for (double v : {settings.attack, settings.decay, settings.sustain, settings.release})
        if (!InRange(v, 0.0, 1.0)) return refuse(kEnvelopeRangeMessage);
      // The small tolerance lets totals of exactly 100% pass despite floating-point rounding.
      if (settings.attack + settings.decay + settings.release > 1.000001)
        return refuse(kEnvelopeTotalMessage);
      // From a placeholder the shape is a timeless rampDown, since the envelope supplies the time;
      // otherwise the existing ramps and steps lose their time arguments, and ownsTiming records
      // whether any did. Default settings from "x" give "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5))".
      const std::string shape =
          placeholder ? "rampDown(" + depth + ")" : EnvelopeTargets(working, ownsTiming, 0);
      piece = "ENV(" + Number(settings.attack) + "," + Number(settings.decay) + "," +
              Number(settings.sustain) + "," + Number(settings.release) + "," + Duration(settings) +
              "," + shape + ")";
      break;
    }
    case kOscillate:
      piece = "oscillate(" + depth + "," + Duration(settings) + ")";
      break;
    case kRampDown:
    case kRampUp:
    case kStepDown:
    case kStepUp: {
      static constexpr const char* kNames[] = {"rampDown", "rampUp", "stepDown", "stepUp"};
      // kNames follows the enum order kRampDown to kStepUp. Inside an ENV shape the duration is
      // left out, so the envelope keeps the timing.
      piece = std::string(kNames[element - kRampDown]) + "(" + depth;
      if (!InsideEnvelopeShape(text, from)) {
        piece += ',';
        piece += Duration(settings);
      }
      piece += ")";
      break;
    }
    case kCurveUp:
    case kCurveDown:
      if (!std::isfinite(settings.bend) || std::abs(settings.bend) > 1.0)
        return refuse(kBendMessage);
      piece = std::string(element == kCurveUp ? "CurveUp(" : "CurveDown(") + depth + "," +
              Duration(settings) + "," + Number(settings.bend) + ")";
      break;
    default:
      return refuse(kUnknownElementMessage);
  }

  // With no selection, a shape element adds to existing movement instead of replacing it:
  // "rampUp(0.5,2s)" plus oscillate gives "(rampUp(0.5,2s))+oscillate(0.5,2s)". A placeholder is
  // simply replaced.
  if (!selected && element >= kOscillate && element <= kCurveDown && !placeholder)
    piece = "(" + working + ")+" + piece;

  // Splices over [from, to) of the original text, so whitespace that the trim removed inside that
  // range is dropped.
  std::string draft = std::string(text.substr(0, from)) + piece + std::string(text.substr(to));
  if (draft.size() > kMaxDraftBytes) return refuse(kResultTooLongMessage);
  // The draft is offered only if the expression compiler accepts it; otherwise the compiler's
  // error text follows the prefix.
  const dsp::ExpressionCompileResult compiled = dsp::CompileExpression(draft);
  if (!compiled.valid) return refuse(kNotAddedPrefix + std::string(compiled.error));

  edit.text = std::move(draft);
  edit.replacement = std::move(piece);
  // start and end are the replaced byte range in the original text, not in the result.
  edit.start = from;
  edit.end = to;
  edit.envelope_owns_timing = ownsTiming;
  return edit;
}

}  // namespace vantorel::desktop::expression_builder
