/*
 * Covers the host-facing parameter table, where each index maps to an id, name, unit, range,
 * automation flag and version. Values move between the host's normalised 0-to-1 positions and a
 * Configuration through ParameterToActual, ParameterFromActual, ParameterValue and
 * SetParameterValue. Some indices are catalogue controls, some are extras such as architecture,
 * tempo, bars, latch and host sync, and some are retired but still answer. HostParameter wraps one
 * index over a shared atomic revision counter, which setValue raises only on a real change, and
 * converts between positions and text for the host.
 */
#include "plugin/host_parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace vantorel::plugin {
namespace {

TEST(HostParameters, EveryIndexHasAUniqueStableIdentifier) {
  std::set<std::string> ids;
  for (int i = 0; i < kHostParameterCount; ++i) {
    const ParameterInfo info = GetParameterInfo(i);
    SCOPED_TRACE(i);
    EXPECT_FALSE(info.id.empty());
    EXPECT_FALSE(info.name.empty());
    EXPECT_LT(info.minimum, info.maximum);
    EXPECT_GE(info.defaultValue, info.minimum);
    EXPECT_LE(info.defaultValue, info.maximum);
    // insert returns false for an id already seen, so any duplicate across the whole table fails
    // here.
    EXPECT_TRUE(ids.insert(info.id).second) << info.id;
  }
}

TEST(HostParameters, DescribesControlsExtrasRetiredAndFallback) {
  struct Case {
    int index;
    const char* id;
    const char* name;
    const char* unit;
    bool automatable;
    int version;
  };
  // A null name skips only the name check. In these rows, from index 201 on, a control's id is the
  // index minus 25 (201 gives control_176, 217 gives control_192, 250 gives control_225). Index
  // 251 lies past the table and returns the empty fallback.
  const Case cases[] = {
      {0, "control_0", "OUTPUT / GAIN", "", true, 1},
      {9, "control_9", "FILTER / CUTOFF", " Hz", true, 1},
      {85, "control_85", nullptr, " s", true, 1},
      {143, "control_143", "SPACE / CHORUS", "", true, 1},
      {176, "architecture", "Architecture", "", true, 1},
      {182, "grain_filter", "Retired parameter", "", false, 1},
      {196, "tempo", "Manual Tempo", " BPM", true, 1},
      {201, "control_176", nullptr, "", true, 1},
      {217, "control_192", "Retired parameter", " Hz", false, 1},
      {250, "control_225", nullptr, " st", true, 5},
      {251, "", "", "", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const ParameterInfo info = GetParameterInfo(c.index);
    EXPECT_EQ(info.id, c.id);
    if (c.name != nullptr) {
      EXPECT_EQ(info.name, c.name);
    }
    EXPECT_EQ(info.unit, c.unit);
    EXPECT_EQ(info.automatable, c.automatable);
    EXPECT_EQ(info.version, c.version);
  }
  // The per-engine envelope rows are told apart by an engine prefix.
  EXPECT_EQ(GetParameterInfo(85).name.rfind("Sub / ", 0), 0u);
  EXPECT_EQ(GetParameterInfo(100).name.rfind("FM / ", 0), 0u);
  EXPECT_EQ(GetParameterInfo(117).name.rfind("Add / ", 0), 0u);
  // A retired row still reports a real range and default, even though the host may not automate
  // it.
  const ParameterInfo retired = GetParameterInfo(217);
  EXPECT_FLOAT_EQ(retired.minimum, 0.01f);
  EXPECT_FLOAT_EQ(retired.maximum, 40.0f);
  EXPECT_FLOAT_EQ(retired.defaultValue, 5.0f);
}

TEST(HostParameters, ExtrasRoundTripThroughAConfiguration) {
  Configuration configuration;
  // Tempo at the middle of its range.
  EXPECT_FLOAT_EQ(ParameterToActual(196, 0.5f), 165.0f);

  // The bus filter's ladder model is type 4, the top of the range.
  SetParameterValue(configuration, 178, ParameterFromActual(178, 4.0f));
  // Setting the model leaves the filter mode at low-pass.
  EXPECT_EQ(configuration.patch.filter.model, dsp::FilterModel::Ladder);
  EXPECT_EQ(configuration.patch.filter.mode, dsp::FilterMode::LowPass);
  EXPECT_FLOAT_EQ(ParameterValue(configuration, 178), 1.0f);

  // A new bar count restarts the sequence settings but keeps its root.
  configuration.patch.performance.sequence_length = 12;
  configuration.patch.performance.sequence_rate = 7;
  configuration.patch.performance.sequence_long_first = true;
  configuration.patch.performance.sequence_root = 48;
  // A third of the way along the bars range gives 2 bars. Because 2 differs from the stored count,
  // the length resets to 0, the rate to 4 and long-first clears, while the root stays at 48.
  SetParameterValue(configuration, 199, 1.0f / 3.0f);
  EXPECT_EQ(configuration.patch.performance.bars, 2);
  EXPECT_EQ(configuration.patch.performance.sequence_length, 0);
  EXPECT_EQ(configuration.patch.performance.sequence_rate, 4);
  EXPECT_FALSE(configuration.patch.performance.sequence_long_first);
  EXPECT_EQ(configuration.patch.performance.sequence_root, 48);
  configuration.patch.performance.sequence_length = 5;
  SetParameterValue(configuration, 199, 1.0f / 3.0f);
  EXPECT_EQ(configuration.patch.performance.sequence_length, 5) << "same bars change nothing";

  configuration.patch.performance.bars = 8;
  // Eight bars reads back as position 1, the top of the range.
  EXPECT_FLOAT_EQ(ParameterValue(configuration, 199), 1.0f);

  // Index 194 sets the latch flag and index 195 the host-sync flag.
  SetParameterValue(configuration, 194, 1.0f);
  SetParameterValue(configuration, 195, 0.0f);
  EXPECT_TRUE(configuration.latch);
  EXPECT_FALSE(configuration.hostSync);

  // Out-of-range indices neither read nor write anything.
  const Configuration before = configuration;
  SetParameterValue(configuration, 251, 0.7f);
  EXPECT_EQ(configuration.patch, before.patch);
  // Reading an index past the table returns 0.
  EXPECT_EQ(ParameterValue(configuration, 300), 0.0f);
}

// The position read back is 0.25 after one trip through the actual value, so any snapping the
// mapping does shows up on both sides.
TEST(HostParameters, ControlsFollowTheCatalogueNormalisation) {
  Configuration configuration;
  for (int i : {0, 9, 58, 137, 201, 250}) {
    SCOPED_TRACE(i);
    SetParameterValue(configuration, i, 0.25f);
    const float back = ParameterValue(configuration, i);
    EXPECT_NEAR(back, ParameterFromActual(i, ParameterToActual(i, 0.25f)), 1e-6f);
  }
}

// The chorus and LFO rates are logarithmic: not every stored rate survives the trip through a
// normalised position. Writing back the position a host parameter took from a configuration (as
// every store of the host state does) must leave the stored value exactly as it was.
TEST(HostParameters, WritingBackTheHeldPositionKeepsTheStoredValue) {
  // Capture-free lambdas convert to this function pointer, which lets each case read and write its
  // own field by reference.
  struct Case {
    int index;
    float& (*field)(Configuration&);
  };
  const Case cases[] = {
      {144, [](Configuration& c) -> float& { return c.patch.fx.chorus_rate; }},
      {154, [](Configuration& c) -> float& { return c.patch.mod.lfo[0].rate; }},
      {156, [](Configuration& c) -> float& { return c.patch.mod.lfo[1].rate; }},
      {196, [](Configuration& c) -> float& { return c.patch.performance.bpm; }},
      {197, [](Configuration& c) -> float& { return c.patch.performance.gate; }},
      {198, [](Configuration& c) -> float& { return c.patch.performance.swing; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const ParameterInfo info = GetParameterInfo(c.index);
    int moved = 0;
    // These are 401 evenly spread stored values across each parameter's range.
    for (int step = 0; step <= 400; ++step) {
      Configuration configuration;
      // Values spread over the range, each nudged off the points the mapping lands on.
      float stored =
          info.minimum + (info.maximum - info.minimum) * static_cast<float>(step) / 400.0f;
      // The expression step % 3 adds 0, 1 or 2 ulps toward the maximum, so many stored values fall
      // between the points that the mapping can produce.
      for (int ulp = 0; ulp < step % 3; ++ulp) stored = std::nextafter(stored, info.maximum);
      c.field(configuration) = stored;
      // held is the position the host would read; snapped is held after one round trip through the
      // actual value.
      const float held = ParameterValue(configuration, c.index);
      const float snapped = ParameterFromActual(c.index, ParameterToActual(c.index, held));
      // Counts the values that the mapping alone would move; writing back must still keep them
      // exactly.
      if (ParameterToActual(c.index, snapped) != stored) ++moved;
      // Writing back either the snapped or the held position must leave the stored field
      // untouched.
      SetParameterValue(configuration, c.index, snapped);
      ASSERT_EQ(c.field(configuration), stored) << "step " << step;
      SetParameterValue(configuration, c.index, held);
      ASSERT_EQ(c.field(configuration), stored) << "step " << step;
    }
    // Only the logarithmic rates, indices below 196, must show movement; tempo, gate and swing are
    // exempt.
    if (c.index < 196) {
      EXPECT_GT(moved, 0) << "the mapping alone would keep every value";
    }
  }
}

TEST(HostParameters, CleaningKeepsHostValuesInsideTheUnitRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN and infinity both clean to position 0, while finite values clamp to the unit range: 7
  // gives the maximum of 1 and -3 gives 0.
  EXPECT_FLOAT_EQ(ParameterToActual(0, nan), 0.0f);
  EXPECT_FLOAT_EQ(ParameterToActual(0, inf), 0.0f);
  EXPECT_FLOAT_EQ(ParameterToActual(0, 7.0f), 1.0f);
  EXPECT_FLOAT_EQ(ParameterToActual(0, -3.0f), 0.0f);
}

class HostParameterObject : public ::testing::Test {
 protected:
  // Starts at 1 so that a single bump to 2 is visible; every HostParameter built here bumps this
  // same counter.
  std::atomic<std::uint64_t> revision{1};
};

TEST_F(HostParameterObject, SetValueBumpsTheRevisionOnlyOnChange) {
  HostParameter tempo(196, revision);
  EXPECT_EQ(revision.load(), 1u) << "construction does not count as a change";
  tempo.setValue(tempo.getValue());
  EXPECT_EQ(revision.load(), 1u);
  tempo.setValue(0.5f);
  EXPECT_EQ(revision.load(), 2u);
  // Position 0.5 of the 30 to 300 BPM range is 30 + 0.5 × 270 = 165, shown with one decimal.
  EXPECT_EQ(tempo.getText(tempo.getValue(), 0), "165.0");

  HostParameter architecture(176, revision);
  // NaN cleans to position 0, which is already the architecture's value, so nothing changes and
  // the revision stays at 2.
  architecture.setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(architecture.getValue(), 0.0f);
  EXPECT_EQ(revision.load(), 2u) << "NaN snaps to the default here, so nothing changed";
}

TEST_F(HostParameterObject, StepsTextsAndBooleans) {
  HostParameter architecture(176, revision);
  HostParameter subOn(183, revision);
  HostParameter bars(199, revision);
  HostParameter cutoff(9, revision);
  HostParameter attack(14, revision);
  HostParameter release(17, revision);
  // Continuous controls such as cutoff report the framework's default step count instead of a
  // count of their own.
  EXPECT_EQ(architecture.getNumSteps(), 5);
  EXPECT_EQ(cutoff.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
  EXPECT_TRUE(subOn.isBoolean());
  EXPECT_FALSE(bars.isBoolean());
  // With 5 steps the positions are 0, 0.25, 0.5, 0.75 and 1, so 0.75 is step 3.
  EXPECT_EQ(architecture.getText(0.75f, 0), "3");
  EXPECT_EQ(cutoff.getText(ParameterFromActual(9, 5200.0f), 0), "5200.0");
  EXPECT_EQ(release.getText(ParameterFromActual(17, 0.28f), 0), "0.28");
  EXPECT_EQ(attack.getText(ParameterFromActual(14, 0.008f), 0), "0.0080");
  // A maximum length of 3 cuts "5200.0" down to its first three characters.
  EXPECT_EQ(cutoff.getText(ParameterFromActual(9, 5200.0f), 3), "520");
  // Position 0.5 of cutoff reads as 692.82 Hz, so the parser must accept leading spaces, a plus
  // sign and exponent notation.
  EXPECT_NEAR(cutoff.getValueForText("692.82 Hz"), 0.5f, 1e-4f);
  EXPECT_NEAR(cutoff.getValueForText(" +6.9282e2 Hz"), 0.5f, 1e-4f);
  // The text's leading number, whatever follows it; a text without a number reads as 0; a
  // number beyond every range, or infinity, keeps its sign and lands on the range's end.
  const std::pair<const char*, float> cases[] = {
      {"12 34", 12.0f},
      {"1,5", 1.0f},
      {"692.82.5", 692.82f},
      {"440,5 Hz", 440.0f},
      {"loud", 0.0f},
      {"nan", 0.0f},
      {"inf", 24000.0f},
      {"-Infinity Hz", 0.0f},
      {"", 0.0f},
      {"1e39", 24000.0f},
      {"1e99999999999", 24000.0f},
      {"-1e99999999999 Hz", 0.0f},
  };
  for (const auto& [text, actual] : cases) {
    SCOPED_TRACE(text);
    // Both sides go through ParameterFromActual, so the expected position gets the same clamping
    // as the parsed text.
    EXPECT_EQ(cutoff.getValueForText(text), ParameterFromActual(9, actual));
  }
  // Magnitudes beyond the float range land exactly on positions 1 and 0.
  EXPECT_EQ(cutoff.getValueForText("1e99999999999"), 1.0f);
  EXPECT_EQ(cutoff.getValueForText("-1e99999999999"), 0.0f);
  // An extra: the tempo, 30 to 300 BPM.
  HostParameter tempo(196, revision);
  EXPECT_EQ(tempo.getValueForText("165 BPM"), 0.5f);
  // 12 is below the 30 BPM floor; comparing through ParameterFromActual applies the same clamp to
  // both sides.
  EXPECT_EQ(tempo.getValueForText("12 34"), ParameterFromActual(196, 12.0f));
  EXPECT_EQ(tempo.getValueForText("-1e99999999999"), 0.0f);
  EXPECT_EQ(tempo.getValueForText("1e99999999999"), 1.0f);
}

}  // namespace
}  // namespace vantorel::plugin
