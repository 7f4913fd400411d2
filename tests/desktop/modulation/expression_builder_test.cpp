/*
 * Checks expression_builder's Build, which splices one builder element into a draft at a selected
 * range and returns an Edit holding the new text, the replacement and the [start, end) it covers,
 * or else a message with the draft left as it was. The tests cover each element inserted from an
 * empty selection, the replacement of a selection, every refusal message, the accepted limits of
 * each setting, and refusals that carry the compiler's own error. They also cover Parts, the
 * formatting helpers, EnvelopeTargets, and a seeded random run over arbitrary drafts and ranges.
 * Every accepted edit must compile with dsp::CompileExpression and must equal the draft with
 * [start, end) swapped for the replacement.
 */
#include "desktop/modulation/expression_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dsp/expression.h"

namespace vantorel::desktop::expression_builder {
namespace {

// Value-initialised Settings. The expected strings below show what the defaults produce: depth
// 0.5, a time of 2 in seconds ("2s"), envelope fractions 0.2/0.2/0.6/0.2 and bend 0.5.
Settings Defaults() {
  return Settings{};
}

// The table pins down the rules Build follows. A placeholder draft such as "x" or "input" is
// replaced outright. Any other draft becomes "(draft)+shape". A shape added inside an ENV goes
// into its shape argument without a time of its own. LOOP wraps the existing text. An ENV placed
// around a ramp takes over the ramp's time and sets envelope_owns_timing.
TEST(ExpressionBuilder, BuildsTheDocumentedElementsFromAnEmptySelection) {
  struct Case {
    const char* draft;
    int element;
    const char* result;
    bool ownsTiming;
  };
  // Example: "rampDown(0.5,2s)" with kEnvelope loses its ",2s" to the envelope's own 2s clock,
  // which is why ownsTiming is true only in that row.
  const Case cases[] = {
      {"x", kLoop, "LOOP(rampDown(0.5,2s))", false},
      {"x", kEnvelope, "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5))", false},
      {"x", kOscillate, "oscillate(0.5,2s)", false},
      {"rampDown(0.5,2s)", kEnvelope, "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5))", true},
      {"sine(input,beats(1))*0.5", kRampUp, "(sine(input,beats(1))*0.5)+rampUp(0.5,2s)", false},
      {"ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))", kRampUp,
       "ENV(0.2,0.2,0.6,0.2,2s,(rampDown(1))+rampUp(0.5))", false},
      {"LOOP(ENV(0.2,0.2,0.6,0.2,2s,rampDown(1)))", kStepDown,
       "LOOP(ENV(0.2,0.2,0.6,0.2,2s,(rampDown(1))+stepDown(0.5)))", false},
      {"input", kCurveUp, "CurveUp(0.5,2s,0.5)", false},
      {"x", kCurveDown, "CurveDown(0.5,2s,0.5)", false},
      {"rampUp(1,2s)", kLoop, "LOOP(rampUp(1,2s))", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draft);
    SCOPED_TRACE(c.element);
    // Start and end of 0 form an empty selection at the front, so Build decides by the draft's
    // content alone.
    const Edit edit = Build(c.draft, 0, 0, c.element, Defaults());
    EXPECT_EQ(edit.message, "");
    EXPECT_EQ(edit.text, c.result);
    EXPECT_EQ(edit.envelope_owns_timing, c.ownsTiming);
    EXPECT_TRUE(dsp::CompileExpression(edit.text).valid);
    // The caller can apply the result as one replacement edit. This holds only if text,
    // replacement, start and end all agree.
    EXPECT_EQ(std::string(c.draft).substr(0, edit.start) + edit.replacement +
                  std::string(c.draft).substr(edit.end),
              edit.text);
  }
}

// Range 0..1 covers just "x", so the shape replaces it and " * 0.5" stays as it was.
TEST(ExpressionBuilder, ASelectionIsReplacedNotAddedTo) {
  const std::string draft = "x * 0.5";
  Edit edit = Build(draft, 0, 1, kRampDown, Defaults());
  EXPECT_EQ(edit.text, "rampDown(0.5,2s) * 0.5");
  EXPECT_EQ(edit.start, 0u);
  EXPECT_EQ(edit.end, 1u);

  const std::string shapes = "rampDown(0.5,2s)+rampUp(1,2s)";
  // "rampDown(0.5,2s)" is 16 characters, so index 16 is the '+' and 17..size selects exactly
  // "rampUp(1,2s)". That selected shape is replaced, not joined with a '+'.
  edit = Build(shapes, 17, shapes.size(), kStepUp, Defaults());
  EXPECT_EQ(edit.message, "");
  EXPECT_EQ(edit.text, "rampDown(0.5,2s)+stepUp(0.5,2s)");
}

// Each refusal must return the draft unchanged and an empty replacement, so a caller cannot apply
// a partial edit.
TEST(ExpressionBuilder, RefusesWithAMessageAndChangesNothing) {
  // Starts from default Settings and applies one change, so each case breaks exactly one limit.
  auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  // Grows as "x", "x+1", and so on, in steps of two, and stops at 251 characters. Wrapping it as
  // "(...)+rampUp(0.5,2s)" then overflows the result limit, while the draft alone is accepted.
  std::string draft250 = "x";
  while (draft250.size() < 250) draft250 += "+1";
  // 256 characters: the draft itself is over the limit even though, trimmed, it is only the
  // placeholder "x".
  const std::string long256 = std::string(255, ' ') + "x";
  struct Case {
    const char* name;
    std::string draft;
    std::size_t start;
    std::size_t end;
    int element;
    Settings settings;
    std::string message;
  };
  // Order of checks shown here: a start after the end or an end past the draft is a selection
  // error. A time of 0 or below, or unit 7, is a time error, and a loop with zero time gets its
  // own loop message. The envelope's attack+decay+release of 0.4+0.4+0.3 = 1.1 is refused, while
  // 1.0 is accepted in the next test.
  const Case cases[] = {
      {"reversed", "x", 1, 0, kRampUp, Defaults(), kSelectionMessage},
      {"beyond", "x", 0, 5, kRampUp, Defaults(), kSelectionMessage},
      {"long draft", long256, 0, 0, kRampUp, Defaults(), kDraftTooLongMessage},
      {"zero time", "x", 0, 0, kOscillate, with([](Settings& s) { s.time = 0; }), kTimeMessage},
      {"negative time", "x", 0, 0, kEnvelope, with([](Settings& s) { s.time = -1; }), kTimeMessage},
      {"bad unit", "x", 0, 0, kRampUp, with([](Settings& s) { s.unit = 7; }), kTimeMessage},
      {"depth", "x", 0, 0, kRampUp, with([](Settings& s) { s.depth = 1.5; }), kDepthMessage},
      {"loop zero time", "x", 0, 0, kLoop, with([](Settings& s) { s.time = 0; }), kLoopMessage},
      {"envelope range", "x", 0, 0, kEnvelope, with([](Settings& s) { s.sustain = 1.2; }),
       kEnvelopeRangeMessage},
      {"envelope total", "x", 0, 0, kEnvelope, with([](Settings& s) {
         s.attack = 0.4;
         s.decay = 0.4;
         s.release = 0.3;
       }),
       kEnvelopeTotalMessage},
      {"bend", "x", 0, 0, kCurveUp, with([](Settings& s) { s.bend = 1.01; }), kBendMessage},
      {"unknown", "x", 0, 0, 12, Defaults(), kUnknownElementMessage},
      {"grows too long", draft250, 0, 0, kRampUp, Defaults(), kResultTooLongMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Edit edit = Build(c.draft, c.start, c.end, c.element, c.settings);
    EXPECT_EQ(edit.message, c.message);
    EXPECT_EQ(edit.text, c.draft);
    EXPECT_EQ(edit.replacement, "");
  }
}

// Boundaries that must pass: an envelope sum of exactly 0.4+0.4+0.2 = 1.0, and bend at -1 and at
// +1, which Number writes as "-1" and "1".
TEST(ExpressionBuilder, AcceptsTheLimitsOfEachSetting) {
  Settings s;
  s.attack = 0.4;
  s.decay = 0.4;
  s.release = 0.2;
  EXPECT_EQ(Build("x", 0, 0, kEnvelope, s).message, "");
  s.bend = -1.0;
  EXPECT_EQ(Build("x", 0, 0, kCurveUp, s).text, "CurveUp(0.5,2s,-1)");
  s.bend = 1.0;
  EXPECT_EQ(Build("x", 0, 0, kCurveDown, s).text, "CurveDown(0.5,2s,1)");
  // A loop around existing text ignores time and depth.
  s.time = 0;
  s.depth = 3;
  EXPECT_EQ(Build("rampUp(1,2s)", 0, 0, kLoop, s).text, "LOOP(rampUp(1,2s))");
}

// Range 0..5 selects "max(x", so the loop closes inside the call and yields "LOOP(max(x),0.5)".
// Build must refuse it with the compiler's error for that exact text, after kNotAddedPrefix.
TEST(ExpressionBuilder, ARangeThatDoesNotCompileIsRefusedWithTheCompilersMessage) {
  const std::string draft = "max(x,0.5)";
  const Edit edit = Build(draft, 0, 5, kLoop, Defaults());  // "max(x" wraps half a call
  // rfind(prefix, 0) == 0 is a starts-with check, so the next comparison is only reached for a
  // prefixed message.
  ASSERT_EQ(edit.message.rfind(kNotAddedPrefix, 0), 0u);
  const std::string compiled = dsp::CompileExpression("LOOP(max(x),0.5)").error;
  EXPECT_EQ(edit.message, kNotAddedPrefix + compiled);
  EXPECT_EQ(edit.text, draft);
}

// Parts lists each call before the call that encloses it, and gives ENV and LOOP a "body" entry
// for the range they wrap. A parenthesised group's range starts at the space before "(". Text with
// no calls, or with unbalanced parentheses such as ")x(", gives no parts.
TEST(ExpressionBuilder, ListsPartsInnermostFirstWithBodies) {
  const std::string draft = "LOOP(ENV(.2,.2,.6,.2,bars(1),rampDown(1))) + (x)";
  const std::vector<Part> parts = Parts(draft);
  std::vector<std::string> seen;
  for (const Part& p : parts)
    seen.push_back(p.label + "=" + draft.substr(p.start, p.end - p.start));
  const std::vector<std::string> expected = {
      "bars=bars(1)",
      "rampdown=rampDown(1)",
      "env=ENV(.2,.2,.6,.2,bars(1),rampDown(1))",
      "env body=rampDown(1)",
      "loop=LOOP(ENV(.2,.2,.6,.2,bars(1),rampDown(1)))",
      "loop body=ENV(.2,.2,.6,.2,bars(1),rampDown(1))",
      "group= (x)",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(Parts("x * 0.5").empty());
  EXPECT_TRUE(Parts(")x(").empty());
}

// The Number expectations match %.8g-style output: eight significant digits, with no trailing
// zeros and an exponent for very small values. Duration maps unit 0 to seconds, 1 to ms, 2 to
// beats(), 3 to bars(), and any other unit to an empty string. Placeholder trims whitespace and is
// case-sensitive. RampOrStep is case-insensitive but needs a direction. InsideEnvelopeShape is
// true only inside ENV's final shape argument, not in its time or past the end.
TEST(ExpressionBuilder, HelpersFormatAndRecogniseTheirInputs) {
  EXPECT_EQ(Number(0.5), "0.5");
  EXPECT_EQ(Number(2), "2");
  EXPECT_EQ(Number(1.0 / 3.0), "0.33333333");
  EXPECT_EQ(Number(0.00001), "1e-05");
  Settings s;
  const std::pair<int, const char*> units[] = {
      {0, "2s"}, {1, "2ms"}, {2, "beats(2)"}, {3, "bars(2)"}, {4, ""}};
  for (const auto& [unit, text] : units) {
    s.unit = unit;
    EXPECT_EQ(Duration(s), text);
  }
  EXPECT_TRUE(Placeholder("  x\n"));
  EXPECT_TRUE(Placeholder(""));
  EXPECT_TRUE(Placeholder("input"));
  EXPECT_FALSE(Placeholder("X"));
  EXPECT_TRUE(RampOrStep("STEPdown"));
  EXPECT_FALSE(RampOrStep("ramp"));
  const std::string env = "ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))";
  EXPECT_TRUE(InsideEnvelopeShape(env, env.find("rampDown")));
  EXPECT_FALSE(InsideEnvelopeShape(env, env.find("2s")));
  EXPECT_FALSE(InsideEnvelopeShape(env, env.size()));
}

// EnvelopeTargets removes the time argument from ramp and step calls only. It leaves oscillate,
// shapes already inside an ENV and unbalanced text as they are, and sets changed only when
// something was removed.
TEST(ExpressionBuilder, EnvelopeTargetsDropRampAndStepTimesOnly) {
  struct Case {
    const char* in;
    const char* out;
    bool changed;
  };
  const Case cases[] = {
      {"rampDown(1)", "rampDown(1)", false},
      {"ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5,2s))", "ENV(0.2,0.2,0.6,0.2,2s,rampDown(0.5,2s))",
       false},
      {"stepUp(0.3,beats(1))", "stepUp(0.3)", true},
      {"(rampUp(1,2s))+oscillate(0.5,2s)", "(rampUp(1))+oscillate(0.5,2s)", true},
      {"rampUp(1,2s", "rampUp(1,2s", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    bool changed = false;
    EXPECT_EQ(EnvelopeTargets(c.in, changed, 0), c.out);
    EXPECT_EQ(changed, c.changed);
  }
  bool changed = false;
  // With 65 as the third argument, even a strippable step comes back untouched and unreported.
  EXPECT_EQ(EnvelopeTargets("stepUp(0.3,2s)", changed, 65), "stepUp(0.3,2s)");
}

// A property check: whatever the draft, range and settings, Build either returns a compiling edit
// that obeys the splice invariant or refuses with the draft intact.
TEST(ExpressionBuilder, AnyDraftAndRangeGivesACompilingDraftOrAMessage) {
  // Drafts from pieces a musician types, with every kind of range, including broken ones.
  const char* pieces[] = {"x",
                          "input",
                          "*0.5",
                          "+",
                          "rampDown(0.5,2s)",
                          "ENV(",
                          ")",
                          ",",
                          "LOOP(",
                          "sine(input,beats(1))",
                          " ",
                          "stepUp(1,bars(1))",
                          "(",
                          "env",
                          "\xc3\xa9",
                          "CurveUp(0.5,2s,0.5)"};
  // A fixed seed makes the 3000 rounds the same on every run, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string draft;
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) draft += pieces[random() % std::size(pieces)];
    // Ends are drawn from 0..size+1, so ranges can be reversed or run one past the end and reach
    // the selection checks.
    const std::size_t a = random() % (draft.size() + 2);
    const std::size_t b = random() % (draft.size() + 2);
    Settings settings;
    // The time is one of 0, 0.75, 1.5, 2.25 or 3, so zero time is drawn about one round in five.
    settings.time = (random() % 5) * 0.75;
    settings.unit = static_cast<int>(random() % 5);
    const Edit edit = Build(draft, a, b, static_cast<int>(random() % 10), settings);
    SCOPED_TRACE(draft);
    if (edit.message.empty()) {
      EXPECT_TRUE(dsp::CompileExpression(edit.text).valid) << edit.text;
      // 255 is the most characters an accepted draft may hold.
      EXPECT_LE(edit.text.size(), 255u);
      EXPECT_EQ(draft.substr(0, edit.start) + edit.replacement + draft.substr(edit.end), edit.text);
    } else {
      EXPECT_EQ(edit.text, draft);
      EXPECT_TRUE(edit.replacement.empty());
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop::expression_builder
