/*
 * Tests of the control access layer. ReadControl and WriteControlUnchecked map a numeric ControlId
 * onto a Patch field. ControlToNormalized and ControlFromNormalized convert between a control's
 * value and a 0-to-1 position by its descriptor's scale. The checks cover ids without a
 * descriptor, that each described id reaches a field of its own, and conversion into integer, flag
 * and enum fields. They also cover log, ratio, linear, integer and fine scales, round trips over
 * every range, and that NaN or infinity never reaches a stored float. Described reports whether an
 * id has a descriptor.
 */
#include "dsp/control_access.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vantorel::dsp {
namespace {

using test::kInf;
using test::kNaN;

bool Described(int id) {
  return DescriptorFor(ControlId(id)) != nullptr;
}

TEST(ControlAccess, RetiredAndUnknownIdsReadZeroAndWriteNothing) {
  // None of these ids has a descriptor. Reads give 0, writes leave a default Patch equal to
  // Patch{}, and both conversions return 0.
  for (int id : {63, 128, 193, 226, 300}) {
    SCOPED_TRACE(id);
    Patch patch;
    EXPECT_EQ(ReadControl(patch, ControlId(id)), 0.0f);
    WriteControlUnchecked(patch, ControlId(id), 0.75f);
    EXPECT_EQ(patch, Patch{});
    EXPECT_EQ(ControlToNormalized(ControlId(id), 0.75f), 0.0f);
    EXPECT_EQ(ControlFromNormalized(ControlId(id), 0.75f), 0.0f);
  }
}

// Each control reaches one field of its own: writing it moves that control and no other.
TEST(ControlAccess, EveryControlReachesItsOwnField) {
  const Patch fresh;
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* d = DescriptorFor(ControlId(id));
    if (d == nullptr) continue;
    SCOPED_TRACE(id);
    Patch patch;
    // Writes the maximum unless the field defaults to it, and then the minimum, so the written
    // value differs from the default whenever the range has two ends.
    const float value = ReadControl(fresh, ControlId(id)) == d->maximum ? d->minimum : d->maximum;
    WriteControlUnchecked(patch, ControlId(id), value);
    EXPECT_EQ(ReadControl(patch, ControlId(id)), value);
    for (int other = 0; other < kControlCount; ++other) {
      // Undescribed ids are skipped, because they read 0 whatever the patch holds.
      if (other == id || !Described(other)) continue;
      EXPECT_EQ(ReadControl(patch, ControlId(other)), ReadControl(fresh, ControlId(other)))
          << "also moved " << other;
    }
  }
}

TEST(ControlAccess, ControlsReachTheNamedFields) {
  struct Case {
    int id;
    std::function<float(const Patch&)> field;
  };
  const Case cases[] = {
      {1, [](const Patch& p) { return p.velocity_sensitivity; }},
      {8, [](const Patch& p) { return p.osc.drift_cents; }},
      {24, [](const Patch& p) { return p.fm.op[0].env.release; }},
      {41, [](const Patch& p) { return p.fm.op[3].feedback; }},
      {46, [](const Patch& p) { return p.fm.matrix[1]; }},
      {54, [](const Patch& p) { return p.fm.matrix[11]; }},
      {57, [](const Patch& p) { return p.fm.matrix[14]; }},
      {83, [](const Patch& p) { return p.mix.engine[2].tone; }},
      {95, [](const Patch& p) { return p.mix.engine[0].filter_amount; }},
      {104, [](const Patch& p) { return p.mix.engine[1].filter_env.sustain; }},
      {135, [](const Patch& p) { return p.mix.engine[2].reverb_send; }},
      {157, [](const Patch& p) { return p.mod.lfo[1].depth; }},
      {164, [](const Patch& p) { return p.classic.osc2PulseWidth; }},
      {180, [](const Patch& p) { return p.macro[3].amount; }},
      {185, [](const Patch& p) { return p.fx.brightness; }},
      {191, [](const Patch& p) { return p.mix.engine[2].vibrato_depth; }},
      {196, [](const Patch& p) { return p.fx.postTone; }},
      {204, [](const Patch& p) { return p.hybrid.wavetable; }},
      {212, [](const Patch& p) { return p.mix.engine[4].filter_cutoff; }},
      {222, [](const Patch& p) { return p.mix.engine[4].vibrato_depth; }},
      {225, [](const Patch& p) { return p.wavetable.pitch; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Patch patch;
    // -123.5 lies outside every range, so finding it in the named field pins that id's mapping and
    // shows an unchecked write does not clamp.
    WriteControlUnchecked(patch, ControlId(c.id), -123.5f);  // unclamped
    EXPECT_EQ(c.field(patch), -123.5f);
  }
}

TEST(ControlAccess, WritesConvertToTheFieldType) {
  struct Case {
    int id;
    float written;
    float read_back;
  };
  // Writes round or truncate into the field's type. Control 58 rounds halves away from zero (2.5
  // gives 3, 3.5 gives 4) and sends negatives to 0. Control 198 becomes 1 from 0.5 upward. Control
  // 202 truncates and caps at 11, and 224 truncates and caps at 5. NaN stores 0 in each of these
  // fields.
  const Case cases[] = {
      {198, 0.49f, 0.0f}, {198, 0.5f, 1.0f}, {198, kNaN, 0.0f},   {223, 0.2f, 0.0f},
      {58, 2.5f, 3.0f},   {58, 3.5f, 4.0f},  {58, 2.49f, 2.0f},   {58, kNaN, 0.0f},
      {58, -7.0f, 0.0f},  {137, 1.5f, 2.0f}, {202, 12.7f, 11.0f}, {202, 3.9f, 3.0f},
      {202, -2.0f, 0.0f}, {202, kNaN, 0.0f}, {224, 5.0f, 5.0f},   {224, 3.0f, 3.0f},
      {224, 0.2f, 0.0f},  {224, 9.0f, 5.0f}, {224, 1.9f, 1.0f},   {224, kNaN, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " <- " << c.written);
    Patch patch;
    WriteControlUnchecked(patch, ControlId(c.id), c.written);
    EXPECT_EQ(ReadControl(patch, ControlId(c.id)), c.read_back);
  }
}

TEST(ControlAccess, WavetableFilterTypeSpansSwitchModelAndMode) {
  struct Case {
    float written;
    bool enabled;
    FilterModel model;
    FilterMode mode;
  };
  // The written value is truncated, so 0.2 acts as 0. Zero disables the filter and also resets it
  // to state-variable low-pass. 3 and 4 pick state-variable high-pass and notch, and 5 picks
  // Ladder low-pass. Each write overwrites the Ladder/Notch set before it.
  const Case cases[] = {
      {5.0f, true, FilterModel::Ladder, FilterMode::LowPass},
      {3.0f, true, FilterModel::StateVariable, FilterMode::HighPass},
      {4.0f, true, FilterModel::StateVariable, FilterMode::Notch},
      {0.2f, false, FilterModel::StateVariable, FilterMode::LowPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Patch patch;
    patch.mix.engine[4].filter_model = FilterModel::Ladder;
    patch.mix.engine[4].filter_mode = FilterMode::Notch;
    WriteControlUnchecked(patch, kControlWavetableFilterType, c.written);
    EXPECT_EQ(patch.mix.engine[4].filter_enabled, c.enabled);
    EXPECT_EQ(patch.mix.engine[4].filter_model, c.model);
    EXPECT_EQ(patch.mix.engine[4].filter_mode, c.mode);
  }
  Patch patch;
  patch.mix.engine[4].filter_mode = FilterMode(7);  // unknown modes read as low-pass
  EXPECT_EQ(ReadControl(patch, kControlWavetableFilterType), 1.0f);
  // A disabled filter reads 0 whatever its model is.
  patch.mix.engine[4].filter_enabled = false;
  patch.mix.engine[4].filter_model = FilterModel::Ladder;
  EXPECT_EQ(ReadControl(patch, kControlWavetableFilterType), 0.0f);
}

// Positions are clamped to 0..1. For control 9, whose range runs from 20 to 24000 (a ratio of
// 1200), 1e9 gives 1 and -5 gives 0.
TEST(ControlNormalization, MapsValuesByScale) {
  struct Case {
    int id;
    float value;
    float position;
  };
  // clang-format off
  const Case cases[] = {
      {9, 5200.0f, 0.78429f},  // log: ln(260) / ln(1200)
      {9, 20.0f, 0.0f},
      {9, 1.0e9f, 1.0f},
      {9, -5.0f, 0.0f},
      {18, 1.0f, 4.0f / 9.0f},  // log ratio: 1 is 4 of the 9 octaves above 1/16
      {0, 0.24f, 0.24f},        // linear
      {12, 0.5f, 0.5f},         // linear from -1 to 2
      {58, 24.5f, 0.5f},        // integer maps linearly
      {160, -50.0f, 0.25f},     // fine
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.value);
    EXPECT_NEAR(ControlToNormalized(ControlId(c.id), c.value), c.position, 5e-6f);
  }
}

// Positions are clamped to 0..1 first, so 2 and -1 reach control 58's ends 48 and 1. Integer
// scales then round halves away from zero: 1 + 0.5 × 47 = 24.5 gives 25. Control 159 runs from -24
// to 24, so positions near 0.5 give ±0.48, which rounds to 0.
TEST(ControlNormalization, MapsPositionsByScale) {
  struct Case {
    int id;
    float position;
    float value;
    float tolerance;
  };
  // clang-format off
  const Case cases[] = {
      {9, 0.5f, 692.82f, 0.01f},    // 20 * 1200^0.5
      {9, 1.0f, 24000.0f, 0.0f},
      {9, 0.0f, 20.0f, 0.0f},
      {18, 0.5f, 1.41421f, 1e-5f},  // sqrt(1/16 * 32)
      {58, 0.5f, 25.0f, 0.0f},      // 24.5 rounds away from zero
      {58, 2.0f, 48.0f, 0.0f},      // position clamped to 1
      {58, -1.0f, 1.0f, 0.0f},
      {137, 0.5f, 5.0f, 0.0f},      // 4.5 rounds away from zero
      {159, 0.51f, 0.0f, 0.0f},     // 0.48 rounds to 0
      {159, 0.49f, 0.0f, 0.0f},     // -0.48 rounds to 0
      {159, 0.0f, -24.0f, 0.0f},
      {160, 0.25f, -50.0f, 0.0f},   // fine
      {177, 0.75f, 0.5f, 0.0f},     // macro position
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.position);
    EXPECT_NEAR(ControlFromNormalized(ControlId(c.id), c.position), c.value, c.tolerance);
  }
}

TEST(ControlNormalization, RoundTripsOverEveryRange) {
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* d = DescriptorFor(ControlId(id));
    if (d == nullptr) continue;
    SCOPED_TRACE(id);
    // Integer controls must return every whole value from minimum to maximum unchanged. Other
    // scales map seven positions into the range and back to within 2e-6.
    if (d->scale == ControlScale::Integer) {
      for (float v = d->minimum; v <= d->maximum; v += 1.0f) {
        EXPECT_EQ(ControlFromNormalized(ControlId(id), ControlToNormalized(ControlId(id), v)), v);
      }
      continue;
    }
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
      const float value = ControlFromNormalized(ControlId(id), t);
      EXPECT_GE(value, d->minimum);
      EXPECT_LE(value, d->maximum);
      EXPECT_NEAR(ControlToNormalized(ControlId(id), value), t, 2e-6f);
    }
  }
}

// A NaN written today would survive sanitising and make the saved patch unreadable, so no
// non-finite number may reach a stored float through control access.
TEST(ControlAccessNonFinite, WritesLeaveFloatControlsUnchanged) {
  for (int id : {0, 9, 18, 160, 177, 184, 225}) {
    for (float bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(testing::Message() << id << " <- " << bad);
      Patch patch;
      // The macro amount starts at a non-default value, so comparing with before also covers a
      // field that does not hold its default.
      patch.macro[0].amount = 0.4f;
      const Patch before = patch;
      WriteControlUnchecked(patch, ControlId(id), bad);
      EXPECT_EQ(patch, before);
    }
  }
}

// For every described id and every non-finite input, all controls, described or not, must still
// read a finite value.
TEST(ControlAccessNonFinite, NoControlReadsNonFiniteAfterAnyWrite) {
  for (int id = 0; id < kControlCount; ++id) {
    if (!Described(id)) continue;
    for (float bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(testing::Message() << id << " <- " << bad);
      Patch patch;
      WriteControlUnchecked(patch, ControlId(id), bad);
      for (int other = 0; other < kControlCount; ++other) {
        EXPECT_TRUE(std::isfinite(ReadControl(patch, ControlId(other)))) << other;
      }
    }
  }
}

TEST(ControlAccessNonFinite, NormalizationFallsBackToTheDefault) {
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* d = DescriptorFor(ControlId(id));
    if (d == nullptr) continue;
    SCOPED_TRACE(id);
    // NaN falls back to the descriptor's default in both directions. Infinities clamp to the ends
    // of the position range and of the value range.
    EXPECT_EQ(ControlFromNormalized(ControlId(id), kNaN), d->default_value);
    EXPECT_EQ(ControlToNormalized(ControlId(id), kNaN),
              ControlToNormalized(ControlId(id), d->default_value));
    EXPECT_EQ(ControlToNormalized(ControlId(id), kInf), 1.0f);
    EXPECT_EQ(ControlToNormalized(ControlId(id), -kInf), 0.0f);
    // The top of a linear range is one rounding of the fused step away (STRETCH ends at
    // 3.99999976), hence the float comparison.
    EXPECT_FLOAT_EQ(ControlFromNormalized(ControlId(id), kInf), d->maximum);
    EXPECT_EQ(ControlFromNormalized(ControlId(id), -kInf), d->minimum);
  }
}

}  // namespace
}  // namespace vantorel::dsp
