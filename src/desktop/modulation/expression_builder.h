#pragma once

#include <string>
#include <string_view>
#include <vector>

// Composes modulation-expression text for musicians who do not want to type the syntax: wraps,
// replaces or extends a draft with one element and proves the result compiles before offering
// it. Pure functions over UTF-8 byte strings; positions are byte offsets.
namespace vantorel::desktop::expression_builder {

// The builder's values. Depth, attack, decay, sustain and release are fractions 0..1, bend is
// -1..1 (negative concave), time is in the unit: 0 seconds, 1 milliseconds, 2 beats, 3 bars.
struct Settings {
  double depth = 0.5;
  double time = 2.0;
  double attack = 0.2;
  double decay = 0.2;
  double sustain = 0.6;
  double release = 0.2;
  int unit = 0;
  double bend = 0.5;
};

enum Element : int {
  kLoop = 0,
  kEnvelope = 1,
  kOscillate = 2,
  kRampDown = 3,
  kRampUp = 4,
  kStepDown = 5,
  kStepUp = 6,
  kCurveUp = 7,
  kCurveDown = 8,
};

inline constexpr int kElementCount = 9;

struct Edit {
  std::string text;
  std::string replacement;
  std::string message;
  std::size_t start = 0;
  std::size_t end = 0;
  bool envelope_owns_timing = false;
};

struct Part {
  std::string label;
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const Part&, const Part&) = default;
};

inline constexpr const char* kSelectionMessage =
    "Select a complete expression or leave the selection empty.";
inline constexpr const char* kDraftTooLongMessage =
    "Shorten the draft to Vantorel's 255-character limit before using the builder.";
inline constexpr const char* kTimeMessage =
    "Time must be positive. Choose seconds, ms, beats or bars.";
inline constexpr const char* kDepthMessage = "Depth must be between 0 and 100%.";
inline constexpr const char* kLoopMessage =
    "Choose a positive loop period and a depth between 0 and 100%.";
inline constexpr const char* kEnvelopeRangeMessage = "Envelope values must be between 0 and 100%.";
inline constexpr const char* kEnvelopeTotalMessage =
    "Attack + Decay + Release must total 100% or less. The remainder is hold time.";
inline constexpr const char* kBendMessage =
    "Bend must be between -100% (concave) and 100% (convex).";
inline constexpr const char* kUnknownElementMessage = "Unknown builder element.";
inline constexpr const char* kResultTooLongMessage =
    "This would exceed Vantorel's 255-character expression limit. Shorten the draft or select a "
    "smaller part.";
inline constexpr const char* kNotAddedPrefix = "Not added: ";

inline constexpr const char* kLoopBodyLabel = "loop body";
inline constexpr const char* kEnvBodyLabel = "env body";
inline constexpr const char* kGroupLabel = "group";

// The draft with the element applied to the byte range [start, end), or the reason it was not.
Edit Build(std::string_view text, std::size_t start, std::size_t end, int element,
           const Settings& settings);

// The calls of a draft in the order they close (innermost first); a loop or envelope is
// followed by its body.
std::vector<Part> Parts(std::string_view text);

// Whether the text, trimmed, is empty, "x" or "input".
bool Placeholder(std::string_view text);

// Eight significant digits in the classic locale: 0.5, 2, 0.33333333, 1e-05.
std::string Number(double value);

// "2s", "250ms", "beats(1)", "bars(2)"; empty for an unknown unit.
std::string Duration(const Settings& settings);

// rampUp, rampDown, stepUp or stepDown in any case.
bool RampOrStep(std::string_view name);

// Whether the position lies in the shape argument (the sixth or later) of an enclosing ENV.
bool InsideEnvelopeShape(std::string_view text, std::size_t position);

// The text with the time arguments of its ramps and steps removed, so that an enclosing ENV owns
// their timing; sets `changed` when it removed one. Envelopes inside are left whole.
std::string EnvelopeTargets(std::string_view text, bool& changed, int depth);

}  // namespace vantorel::desktop::expression_builder
