/*
 * Checks ExpressionPreview, which samples a compiled expression over its duration for one control
 * and route and caches the resulting curve, and ExpressionCurve, the component that turns mouse
 * positions into scrub positions. RouteIn and ContextAt build an enabled expression route to
 * resonance and an evaluation context that carries resonance's range at 120 bpm. The preview tests
 * cover how Add and Absolute map the program's output, how the cache is kept until Invalidate or a
 * changed input, and where the live cursor lands. The curve test checks the usable scrub width.
 */
#include "desktop/modulation/expression_curve.h"

#include <gtest/gtest.h>

#include "desktop/synthetic_events.h"
#include "desktop/test_control_ids.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

using test::kResonance;

dsp::ModRoute RouteIn(dsp::ModMode mode, float depth, float bias = 0.0f) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = dsp::ModSourceKind::Expression;
  route.destination = kResonance;
  route.mode = mode;
  route.depth = depth;
  route.bias = bias;
  return route;
}

// The minimum and maximum come from resonance's descriptor, so the preview can clamp and report
// limits in that control's own units.
dsp::ExpressionContext ContextAt(float x) {
  const dsp::ControlDescriptor* d = dsp::DescriptorFor(kResonance);
  dsp::ExpressionContext context;
  context.input = x;
  context.control = kResonance;
  context.minimum = d->minimum;
  context.maximum = d->maximum;
  context.tempo = 120.0f;
  return context;
}

// Add with depth 0.25 around a base of 0.5 and a program of constant 1 gives 0.5 + 0.25 = 0.75 at
// every sample. The bias of 0.5 then pushes the sum past 1, so samples sit at 1.0 and SampleValue
// reports limited with the control's maximum.
TEST(ExpressionPreview, AddMapsAroundTheBaseAndReportsTheLimit) {
  const float x = dsp::ControlFromNormalized(kResonance, 0.5f);
  const dsp::ExpressionProgram one = dsp::CompileExpression("1");
  ExpressionPreview preview;
  preview.Refresh(kResonance, RouteIn(dsp::ModMode::Add, 0.25f), one, ContextAt(x), 120.0f);
  for (float s : preview.GetCurve().samples) EXPECT_NEAR(s, 0.75f, 1e-4f);
  EXPECT_NEAR(preview.GetCurve().base, 0.5f, 1e-4f);
  EXPECT_FALSE(preview.SampleValue(0.5f).limited);

  // Without Invalidate the next Refresh could keep the cached curve; the later caching test shows
  // that a new program alone does not resample.
  preview.Invalidate();
  preview.Refresh(kResonance, RouteIn(dsp::ModMode::Add, 0.25f, 0.5f), one, ContextAt(x), 120.0f);
  for (float s : preview.GetCurve().samples) EXPECT_NEAR(s, 1.0f, 1e-4f);
  const ExpressionPreview::Sample sample = preview.SampleValue(0.25f);
  EXPECT_TRUE(sample.limited);
  EXPECT_FLOAT_EQ(sample.value, dsp::DescriptorFor(kResonance)->maximum);
  // seconds is the normalised position times the curve's duration, here 0.25 of it.
  EXPECT_NEAR(sample.seconds, 0.25 * preview.GetCurve().duration, 1e-6);
}

// Absolute maps a program output of -1 to the bias (0.2) and +1 to bias plus depth (0.2 + 0.5 =
// 0.7).
TEST(ExpressionPreview, AbsoluteSpansFromTheBiasToBiasPlusDepth) {
  ExpressionPreview preview;
  const dsp::ModRoute route = RouteIn(dsp::ModMode::Absolute, 0.5f, 0.2f);
  preview.Refresh(kResonance, route, dsp::CompileExpression("-1"), ContextAt(0.0f), 120.0f);
  EXPECT_NEAR(preview.TargetValue(ContextAt(0.0f)), 0.2f, 1e-6f);
  preview.Refresh(kResonance, route, dsp::CompileExpression("1"), ContextAt(0.0f), 120.0f);
  EXPECT_NEAR(preview.TargetValue(ContextAt(0.0f)), 0.7f, 1e-6f);
  EXPECT_FALSE(preview.Transform());
}

TEST(ExpressionPreview, KeepsItsCurveUntilAnInputChangesOrItIsInvalidated) {
  ExpressionPreview preview;
  const dsp::ModRoute route = RouteIn(dsp::ModMode::Transform, 1.0f);
  const dsp::ExpressionContext context = ContextAt(0.3f);
  preview.Refresh(kResonance, route, dsp::CompileExpression("0.3"), context, 120.0f);
  const auto first = preview.GetCurve().samples;
  // A new program alone, without Invalidate, keeps the old curve (the window invalidates).
  preview.Refresh(kResonance, route, dsp::CompileExpression("0.6"), context, 120.0f);
  EXPECT_EQ(preview.GetCurve().samples, first);
  dsp::ExpressionContext sent = context;
  // Changing a route send is an input change, so this Refresh must resample and the first sample
  // becomes 0.6.
  sent.sent[3] = 0.5f;  // a route send moved
  preview.Refresh(kResonance, route, dsp::CompileExpression("0.6"), sent, 120.0f);
  EXPECT_NE(preview.GetCurve().samples, first);
  EXPECT_NEAR(preview.SampleValue(0.0f).value, 0.6f, 1e-5f);
}

// LOOP(ENV(...,bars(1),...)) at 120 bpm lasts one bar of four beats, i.e. 2 s. At 2.5 s the looped
// cursor wraps to 0.5 s, which is 0.5 / 2 = 0.25. With the flag false there is no cursor, shown as
// -1.
TEST(ExpressionPreview, LiveCursorWrapsOnALoopAndRunsPastTheEndOtherwise) {
  ExpressionPreview looped;
  const dsp::ModRoute route = RouteIn(dsp::ModMode::Transform, 1.0f);
  looped.Refresh(kResonance, route,
                 dsp::CompileExpression("LOOP(ENV(.2,.2,.6,.2,bars(1),rampDown(1)))"),
                 ContextAt(0.5f), 120.0f);
  ASSERT_NEAR(looped.GetCurve().duration, 2.0f, 1e-4f);
  dsp::ExpressionContext at = ContextAt(0.5f);
  at.seconds = 2.5;
  at.beats = 5.0;
  EXPECT_NEAR(looped.LivePosition(at, true), 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(looped.LivePosition(at, false), -1.0f);

  ExpressionPreview once;
  once.Refresh(kResonance, route, dsp::CompileExpression("rampDown(0.5,2s)"), ContextAt(0.5f),
               120.0f);
  at.seconds = 3.0;
  at.beats = 6.0;
  // A plain 2 s ramp does not wrap: at 3 s the position is 1.5, past the end of the curve.
  EXPECT_GT(once.LivePosition(at, true), 1.0f);
}

// The scrub area leaves 14 px at each side. At width 228 that is (114 - 14) / 200 = 0.5 on press.
// The release at x 500 clamps to 1.0 and is reported as not pressed, and previewPosition keeps it.
TEST(ExpressionCurve, ScrubsWithinTheUsableWidthOnly) {
  juce::ScopedJuceInitialiser_GUI juce;
  ExpressionCurve curve;
  std::vector<std::pair<float, bool>> scrubs;
  curve.onScrub = [&scrubs](float p, bool pressed) { scrubs.emplace_back(p, pressed); };
  curve.setSize(228, 160);
  curve.mouseDown(synthetic::MouseAt(curve, {114.0f, 50.0f}));
  curve.mouseUp(synthetic::MouseAt(curve, {500.0f, 50.0f}));
  ASSERT_EQ(scrubs.size(), 2u);
  EXPECT_FLOAT_EQ(scrubs[0].first, 0.5f);
  EXPECT_TRUE(scrubs[0].second);
  EXPECT_FLOAT_EQ(scrubs[1].first, 1.0f);
  EXPECT_FALSE(scrubs[1].second);
  EXPECT_FLOAT_EQ(curve.previewPosition, 1.0f);

  // At width 29 the usable width is 29 - 28 = 1 px, and a press there produces no scrub at all.
  curve.setSize(29, 160);
  curve.mouseDown(synthetic::MouseAt(curve, {10.0f, 50.0f}));
  EXPECT_EQ(scrubs.size(), 2u);
}

}  // namespace
}  // namespace vantorel::desktop
