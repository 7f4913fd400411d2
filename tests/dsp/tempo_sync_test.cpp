/*
 * Tests the tempo-sync helpers. Covered are the 34-entry division table, the tempo fallback for a
 * stopped host, which controls take seconds, milliseconds or rates, and converting a division
 * index to a control value at a tempo. Also covered are the range checks, finding the nearest
 * division to a value, labels and tempo-change detection. Last, ApplyTempoSync must rewrite a
 * Patch's synced fields, clamp them to their ranges and clear divisions that do not apply. Most
 * values are worked at 120 BPM, where one beat lasts 0.5 s.
 */
#include "dsp/tempo_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/control_access.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kNaN;
// The ApplyTempoSync tests show these ids writing fx.delay_time (147), fx.chorus_rate (144),
// fx.chorus_depth (145) and the first LFO's rate (154).
constexpr ControlId kDelayTime = ControlId(147);
constexpr ControlId kChorusRate = ControlId(144);
constexpr ControlId kChorusDepth = ControlId(145);
constexpr ControlId kLfo1Rate = ControlId(154);

TEST(TempoDivisions, RunFromFreeThroughElevenNoteValues) {
  ASSERT_EQ(kTempoDivisions.size(), 34u);
  EXPECT_EQ(kTempoDivisions[0].label, "FREE");
  EXPECT_EQ(kTempoDivisions[0].beats, 0.0f);
  EXPECT_EQ(kTempoDivisions[17].label, "1/4");
  EXPECT_EQ(kTempoDivisions[17].beats, 1.0f);
  EXPECT_EQ(kTempoDivisions[25].label, "2/1 T");
  EXPECT_EQ(kTempoDivisions[25].beats, 16.0f / 3.0f);
  EXPECT_EQ(kTempoDivisions[33].label, "8/1 D");
  EXPECT_EQ(kTempoDivisions[33].beats, 48.0f);
  // Each note value as triplet, plain and dotted.
  for (int i = 1; i <= 31; i += 3) {
    SCOPED_TRACE(i);
    const float plain = kTempoDivisions[i + 1].beats;
    // FLOAT_EQ here because 2/3 is not exact in float; the dotted ×1.5 is exact.
    EXPECT_FLOAT_EQ(kTempoDivisions[i].beats, plain * 2.0f / 3.0f);
    EXPECT_EQ(kTempoDivisions[i + 2].beats, plain * 1.5f);
    if (i > 1) {
      // Each plain value doubles the one three entries back, so the note values run in octaves.
      EXPECT_EQ(plain, kTempoDivisions[i - 2].beats * 2.0f);
    }
  }
}

TEST(TempoSync, EffectiveTempoReplacesWhatAStoppedHostReports) {
  // Positive tempi up to 1000 pass through; 0, NaN, negatives and anything above 1000 become 120.
  EXPECT_EQ(EffectiveBpm(0.0), 120.0);
  EXPECT_EQ(EffectiveBpm(std::nan("")), 120.0);
  EXPECT_EQ(EffectiveBpm(1000.001), 120.0);
  EXPECT_EQ(EffectiveBpm(1000.0), 1000.0);
  EXPECT_EQ(EffectiveBpm(1.0), 1.0);
  EXPECT_EQ(EffectiveBpm(-90.0), 120.0);
}

TEST(TempoSync, TimingUnitsFollowTheCatalogue) {
  EXPECT_EQ(GetTimingUnit(ControlId(14)), kTimingSeconds);
  EXPECT_EQ(GetTimingUnit(kDelayTime), kTimingSeconds);
  EXPECT_EQ(GetTimingUnit(ControlId(217)), kTimingSeconds);
  EXPECT_EQ(GetTimingUnit(kChorusDepth), kTimingMilliseconds);
  EXPECT_EQ(GetTimingUnit(kChorusRate), kTimingRate);
  EXPECT_EQ(GetTimingUnit(ControlId(221)), kTimingRate);
  EXPECT_EQ(GetTimingUnit(kControlCutoff), kTimingNone);
  EXPECT_EQ(GetTimingUnit(ControlId(63)), kTimingNone);
  EXPECT_EQ(GetTimingUnit(kNoControl), kTimingNone);
  int seconds = 0;
  // Counts the ids whose unit compares equal to 1; the catalogue must have exactly 41 of them.
  for (int id = 0; id < kControlCount; ++id) seconds += GetTimingUnit(ControlId(id)) == 1;
  EXPECT_EQ(seconds, 41);
}

TEST(TempoSync, ValuesAt120Bpm) {
  // Division 17 is one beat, 0.5 s at 120 BPM; as a rate that is 1 / 0.5 = 2 Hz.
  EXPECT_EQ(TempoControlValue(kDelayTime, 17, 120.0f), 0.5f);
  EXPECT_EQ(TempoControlValue(kChorusRate, 17, 120.0f), 2.0f);
  // Division 33 is 48 beats = 24 s, so the rate is 1/24 Hz.
  EXPECT_FLOAT_EQ(TempoControlValue(kLfo1Rate, 33, 120.0f), 1.0f / 24.0f);
  // Division 8 is 1/8 beat = 0.0625 s, shown in milliseconds as 62.5.
  EXPECT_EQ(TempoControlValue(kChorusDepth, 8, 120.0f), 62.5f);
  EXPECT_EQ(TempoControlValue(kControlCutoff, 17, 120.0f), 0.0f);
  // Index 0 (FREE) and the out-of-range index 34 both give 0 s; at 1000 BPM one beat lasts 60 /
  // 1000 = 0.06 s.
  EXPECT_EQ(TempoSeconds(0, 120.0f), 0.0f);
  EXPECT_EQ(TempoSeconds(34, 120.0f), 0.0f);
  EXPECT_EQ(TempoSeconds(17, 1000.0f), 0.06f);
}

TEST(TempoSync, DivisionsFitTheControlRange) {
  // Division 26 is 8 beats; 27, the dotted form, is 12 beats.
  EXPECT_TRUE(TempoDivisionFits(kDelayTime, 26, 120.0f));    // 4 s, the maximum
  EXPECT_FALSE(TempoDivisionFits(kDelayTime, 27, 120.0f));   // 6 s
  EXPECT_FALSE(TempoDivisionFits(kChorusDepth, 8, 120.0f));  // 62.5 ms
  EXPECT_FALSE(TempoDivisionFits(kControlCutoff, 17, 120.0f));
  EXPECT_FALSE(TempoDivisionFits(kDelayTime, 0, 120.0f));
  EXPECT_FALSE(TempoDivisionFits(ControlId(63), 17, 120.0f));
}

TEST(TempoSync, NearestDivisionOfTheDelayTime) {
  // 0.4 s lies nearest 15 (0.375 s), ahead of 16 (0.333 s) and 17 (0.5 s). Out-of-range values go
  // to the nearest fitting end, 26 or 1; NaN and controls without a timing unit give 0.
  EXPECT_EQ(NearestTempoDivision(kDelayTime, 0.4f, 120.0f), 15);
  EXPECT_EQ(NearestTempoDivision(kDelayTime, 0.5f, 120.0f), 17);
  EXPECT_EQ(NearestTempoDivision(kDelayTime, 100.0f, 120.0f), 26);
  EXPECT_EQ(NearestTempoDivision(kDelayTime, 0.0f, 120.0f), 1);
  EXPECT_EQ(NearestTempoDivision(kDelayTime, kNaN, 120.0f), 0);
  EXPECT_EQ(NearestTempoDivision(kControlCutoff, 1000.0f, 120.0f), 0);
}

// A division's own value leads back to the division at any tempo, odd ones included, as long as
// the value fits the control.
TEST(TempoSync, DivisionValuesRoundTripAtOddTempi) {
  for (float bpm : {31.7f, 87.3f, 119.99f, 133.333f, 174.0f, 299.9f, 999.0f}) {
    for (ControlId id : {kDelayTime, kChorusRate, kChorusDepth, kLfo1Rate, ControlId(17)}) {
      for (std::uint8_t i = 1; i <= 33; ++i) {
        // Only divisions whose value fits are expected to round-trip.
        if (!TempoDivisionFits(id, i, bpm)) continue;
        SCOPED_TRACE(::testing::Message() << bpm << " BPM, id " << id << ", division " << int(i));
        const std::uint8_t nearest = NearestTempoDivision(id, TempoControlValue(id, i, bpm), bpm);
        EXPECT_EQ(nearest, i);
      }
    }
  }
}

TEST(TempoSync, LabelsAndChanges) {
  // An index past the table is labelled FREE.
  EXPECT_EQ(TempoLabel(40), "FREE");
  EXPECT_EQ(TempoLabel(15), "1/8 D");
  EXPECT_FALSE(TempoChanged(120.0f, 120.0f));
  // A change of 0.001 BPM is not a change but 0.002 is; zero, negative and NaN tempi always count
  // as changed.
  EXPECT_FALSE(TempoChanged(120.0f, 120.001f));
  EXPECT_TRUE(TempoChanged(120.0f, 120.002f));
  EXPECT_TRUE(TempoChanged(0.0f, 120.0f));
  EXPECT_TRUE(TempoChanged(120.0f, -1.0f));
  EXPECT_TRUE(TempoChanged(kNaN, 120.0f));
}

TEST(ApplyTempoSync, RewritesSyncedControlsAndClampsToTheRange) {
  Patch patch;
  patch.tempo.control[147] = 17;
  patch.tempo.control[144] = 17;
  patch.tempo.control[154] = 33;
  patch.tempo.control[145] = 8;
  patch.tempo.control[kControlCutoff] = 17;
  // Index 40 lies past the table, and the cutoff has no timing unit; both must be cleared to 0,
  // leaving their values untouched.
  patch.tempo.control[14] = 40;
  const float cutoff = patch.filter.cutoff;
  const float attack = patch.env.attack;
  ApplyTempoSync(patch, 120.0f);
  EXPECT_EQ(patch.fx.delay_time, 0.5f);
  EXPECT_EQ(patch.fx.chorus_rate, 2.0f);
  EXPECT_FLOAT_EQ(patch.mod.lfo[0].rate, 1.0f / 24.0f);
  // 62.5 ms is clamped to 30.
  EXPECT_EQ(patch.fx.chorus_depth, 30.0f);
  EXPECT_EQ(patch.tempo.control[145], 8);  // kept, though its value lies past the range
  EXPECT_EQ(patch.tempo.control[kControlCutoff], 0);
  EXPECT_EQ(patch.filter.cutoff, cutoff);
  EXPECT_EQ(patch.tempo.control[14], 0);
  EXPECT_EQ(patch.env.attack, attack);
}

TEST(ApplyTempoSync, AStoppedHostCountsAs120) {
  // 0, NaN and anything above 1000 fall back to 120 BPM, so one beat gives 0.5 s; exactly 1000 is
  // kept and gives 0.06 s.
  for (float bpm : {0.0f, kNaN, 1000.5f}) {
    SCOPED_TRACE(bpm);
    Patch patch;
    patch.tempo.control[147] = 17;
    ApplyTempoSync(patch, bpm);
    EXPECT_EQ(patch.fx.delay_time, 0.5f);
  }
  Patch patch;
  patch.tempo.control[147] = 17;
  ApplyTempoSync(patch, 1000.0f);
  EXPECT_EQ(patch.fx.delay_time, 0.06f);
}

TEST(ApplyTempoSync, SmoothingAndSlewFollowTheirDivisions) {
  Patch patch;
  patch.rhythm.modules[3].smooth_division = 17;
  // Division 50 is past the table, so it is cleared and the stored smooth value is kept.
  patch.rhythm.modules[4].smooth_division = 50;
  patch.rhythm.modules[4].smooth = 0.05f;
  // Division 20 is 2 beats = 1 s at 120 BPM; division 34 is one past the last entry and is
  // cleared.
  patch.mod.route[2].slew_division = 20;
  patch.mod.route[3].slew_division = 34;
  // Division 33 is 48 beats = 24 s, which the slew range clamps to 5.
  patch.route.engine[1].slew_division = 33;
  ApplyTempoSync(patch, 120.0f);
  EXPECT_EQ(patch.rhythm.modules[3].smooth, 0.1f);  // 0.5 s clamped
  EXPECT_EQ(patch.rhythm.modules[4].smooth_division, 0);
  EXPECT_EQ(patch.rhythm.modules[4].smooth, 0.05f);
  EXPECT_EQ(patch.mod.route[2].slew, 1.0f);
  EXPECT_EQ(patch.mod.route[3].slew_division, 0);
  EXPECT_EQ(patch.route.engine[1].slew, 5.0f);  // 24 s clamped
}

}  // namespace
}  // namespace vantorel::dsp
