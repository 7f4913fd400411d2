/*
 * Checks the layer editing helpers against the control catalogue and the Patch they edit. The
 * start tables are checked by looking up control names at fixed offsets. SelectFilter is checked
 * by comparing whole patches before and after the call, and FilterCurveY by pinned plot heights
 * around the cutoff and by its clamp to the plot margins. DragSource is checked by reading back
 * the controls it writes through dsp::ReadControl and dsp::ControlFromNormalized.
 */
#include "desktop/foundation/layer_edit_helpers.h"

#include <gtest/gtest.h>

#include <string_view>

#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop::performance {
namespace {

using dsp::FilterMode;
using dsp::FilterModel;
using dsp::FilterType;

// Returns the name of the control with that id, or "(none)" when the catalogue has no descriptor,
// so a bad table entry fails as a readable mismatch.
std::string_view NameOf(int id) {
  const auto* descriptor = dsp::DescriptorFor(static_cast<dsp::ControlId>(id));
  return descriptor != nullptr ? descriptor->name : std::string_view("(none)");
}

// The runs of ids the tables promise: the amp stages after the attack, resonance after the
// cutoff and the filter envelope two ids on.
TEST(LayerEditHelpers, StartTablesOpenTheEnvelopeAndFilterRunsOfEachSource) {
  // Source 3 has no envelope or filter run, so only sources 0, 1, 2 and 4 are walked; source 3's
  // entries must be kNoControl.
  for (const std::size_t source : {0u, 1u, 2u, 4u}) {
    SCOPED_TRACE(source);
    const int amp = kAmpStarts[source];
    EXPECT_EQ(NameOf(amp), "ATTACK");
    EXPECT_EQ(NameOf(amp + 1), "DECAY");
    EXPECT_EQ(NameOf(amp + 2), "SUSTAIN");
    EXPECT_EQ(NameOf(amp + 3), "RELEASE");
    const int filter = kFilterStarts[source];
    // The cutoff is identified by its unit rather than by its name.
    EXPECT_EQ(dsp::DescriptorFor(static_cast<dsp::ControlId>(filter))->unit, " Hz");
    EXPECT_EQ(NameOf(filter + 1), "RESONANCE");
    // The filter envelope starts two ids after the cutoff, and its release is the fourth stage, at
    // +5.
    EXPECT_EQ(NameOf(filter + 2), "F ATTACK");
    EXPECT_EQ(NameOf(filter + 5), "F RELEASE");
  }
  EXPECT_EQ(kAmpStarts[3], dsp::kNoControl);
  EXPECT_EQ(kFilterStarts[3], dsp::kNoControl);
  // Entry 0 is a RELEASE control of its own. Each later entry is the amp release at start + 3 of
  // sources 0, 1, 2 and 4, in that order.
  EXPECT_EQ(NameOf(kReleaseControls[0]), "RELEASE");
  const std::size_t sources[] = {0, 1, 2, 4};
  for (std::size_t r = 1; r < kReleaseControls.size(); ++r) {
    EXPECT_EQ(kReleaseControls[r], kAmpStarts[sources[r - 1]] + 3);
  }
}

TEST(LayerEditHelpers, SelectFilterSetsModelAndModeOfTheType) {
  struct Case {
    FilterType type;
    FilterModel model;
    FilterMode mode;
  };
  // An unknown type value of 9 falls back to the state-variable low-pass.
  const Case cases[] = {
      {FilterType::LowPass, FilterModel::StateVariable, FilterMode::LowPass},
      {FilterType::BandPass, FilterModel::StateVariable, FilterMode::BandPass},
      {FilterType::HighPass, FilterModel::StateVariable, FilterMode::HighPass},
      {FilterType::Notch, FilterModel::StateVariable, FilterMode::Notch},
      {FilterType::Ladder, FilterModel::Ladder, FilterMode::LowPass},
      {static_cast<FilterType>(9), FilterModel::StateVariable, FilterMode::LowPass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    dsp::Patch patch;
    // Starting from notch modes and disabled filters makes every write by SelectFilter visible.
    patch.filter.mode = FilterMode::Notch;
    for (auto& mix : patch.mix.engine) {
      mix.filter_enabled = false;
      mix.filter_mode = FilterMode::Notch;
    }

    dsp::Patch bus = patch;
    // Passing true edits the bus filter on patch.filter and leaves the per-source mix untouched,
    // even though source 2 is given.
    SelectFilter(bus, 2, c.type, true);
    EXPECT_EQ(bus.filter.model, c.model);
    EXPECT_EQ(bus.filter.mode, c.mode);
    EXPECT_TRUE(bus.mix == patch.mix) << "the bus choice ignores the source";

    dsp::Patch layer = patch;
    // Passing false edits source 4's own filter and switches it on, leaving the bus filter and
    // sources 0 to 3 as they were.
    SelectFilter(layer, 4, c.type, false);
    EXPECT_EQ(layer.mix.engine[4].filter_model, c.model);
    EXPECT_EQ(layer.mix.engine[4].filter_mode, c.mode);
    EXPECT_TRUE(layer.mix.engine[4].filter_enabled);
    EXPECT_TRUE(layer.filter == patch.filter);
    for (std::size_t other = 0; other < 4; ++other) {
      EXPECT_TRUE(layer.mix.engine[other] == patch.mix.engine[other]);
    }
  }
}

TEST(LayerEditHelpers, SelectFilterLeavesThePatchAloneForASourcePastTheWavetable) {
  dsp::Patch patch;
  const dsp::Patch before = patch;
  // Source 5, and the largest size_t that -1 converts to, are out of range and must change
  // nothing.
  SelectFilter(patch, 5, FilterType::Ladder, false);
  SelectFilter(patch, static_cast<std::size_t>(-1), FilterType::Ladder, false);
  EXPECT_TRUE(patch == before);
}

// In these cases full pass sits at y 0.35 and full stop at 0.9, so a larger y means less signal.
// At the cutoff the low-pass sits half way, at 0.625, and a resonance r lifts it by 0.25 × r, so r
// 0.8 gives 0.425 and r 0.4 gives 0.525. The band-pass peak starts at 0.35 and reaches 0.1 at r 1,
// and the notch with r 1 falls to full stop.
TEST(LayerEditHelpers, FilterCurveAtTheCutoffAndFarFromIt) {
  struct Case {
    FilterType type;
    float resonance;
    float x;
    float expected;
  };
  // At the cutoff the slope is half way and the resonant bump is at its top.
  const Case cases[] = {
      {FilterType::LowPass, 0.0f, 0.5f, 0.625f},
      {FilterType::LowPass, 0.8f, 0.5f, 0.425f},
      {FilterType::Ladder, 0.4f, 0.5f, 0.525f},
      {FilterType::HighPass, 0.4f, 0.5f, 0.525f},
      {FilterType::BandPass, 0.0f, 0.5f, 0.35f},
      {FilterType::BandPass, 1.0f, 0.5f, 0.1f},
      {FilterType::Notch, 1.0f, 0.5f, 0.9f},
      // Far below the cutoff a low-pass passes everything, a high-pass nothing; far above the
      // other way round; the notch passes both.
      {FilterType::LowPass, 0.0f, 0.0f, 0.35f},
      {FilterType::LowPass, 0.0f, 1.0f, 0.9f},
      {FilterType::HighPass, 0.0f, 0.0f, 0.9f},
      {FilterType::HighPass, 0.0f, 1.0f, 0.35f},
      {FilterType::Notch, 0.0f, 0.0f, 0.35f},
      {FilterType::BandPass, 0.0f, 1.0f, 0.9f},
      {static_cast<FilterType>(7), 0.0f, 0.0f, 0.35f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.type) << " r=" << c.resonance << " x=" << c.x);
    // The cutoff is held at 0.5, so x = 0.5 lies exactly on it.
    EXPECT_NEAR(FilterCurveY(c.type, 0.5f, c.resonance, c.x), c.expected, 1e-4f);
  }
}

// Just above the cutoff the ladder curve sits lower on the plot, with a larger y, than the
// state-variable low-pass at the same point.
TEST(LayerEditHelpers, LadderFallsMoreSteeplyThanTheTwelveDecibelLowPass) {
  const float ladder = FilterCurveY(FilterType::Ladder, 0.5f, 0.0f, 0.55f);
  const float lowPass = FilterCurveY(FilterType::LowPass, 0.5f, 0.0f, 0.55f);
  EXPECT_GT(ladder, lowPass);
}

TEST(LayerEditHelpers, FilterCurveStaysInsideThePlot) {
  // Walks type values 0 to 5, cutoffs at both ends and between, resonance up to 3, and x from -0.2
  // to 1.2, which passes the plot on both sides.
  for (int t = 0; t <= 5; ++t) {
    for (float cutoff : {0.0f, 0.3f, 1.0f}) {
      for (float resonance : {0.0f, 1.0f, 3.0f}) {
        for (int i = -4; i <= 24; ++i) {
          const float y = FilterCurveY(static_cast<FilterType>(t), cutoff, resonance, i / 20.0f);
          EXPECT_GE(y, 0.03f);
          EXPECT_LE(y, 0.97f);
        }
      }
    }
  }
  // A resonance far above 1 would draw the peak above the plot: it is held at the top margin.
  EXPECT_FLOAT_EQ(FilterCurveY(FilterType::BandPass, 0.5f, 3.0f, 0.5f), 0.03f);
}

TEST(LayerEditHelpers, DragSourceWritesEachSourcesShapeControls) {
  struct Case {
    std::size_t source;
    int horizontal, vertical;
  };
  // Each case gives the horizontal and vertical control ids for a source. Sources 3 and 9 reuse
  // source 0's ids 3 and 7, so out-of-range sources fall back to those controls.
  const Case cases[] = {{0, 3, 7}, {1, 46, 25}, {2, 58, 59}, {4, 203, 202}, {3, 3, 7}, {9, 3, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    dsp::Patch patch;
    // The patch is sanitized first, so controls are read back from a valid patch.
    dsp::SanitizePatch(patch);
    const dsp::Patch before = patch;
    const auto h = static_cast<dsp::ControlId>(c.horizontal);
    const auto v = static_cast<dsp::ControlId>(c.vertical);
    // The horizontal control takes x unchanged and the vertical control takes 1 − y, so y 0.2
    // writes 0.8.
    DragSource(patch, c.source, {0.3f, 0.2f});
    EXPECT_NEAR(dsp::ReadControl(patch, h), dsp::ControlFromNormalized(h, 0.3f), 1e-4f);
    EXPECT_NEAR(dsp::ReadControl(patch, v), dsp::ControlFromNormalized(v, 0.8f), 1e-4f);
    // Positions past the plot clamp to its edges.
    DragSource(patch, c.source, {-4.0f, 7.0f});
    EXPECT_EQ(dsp::ReadControl(patch, h), dsp::ControlFromNormalized(h, 0.0f));
    // y 7 clamps to 1, which inverts to 0, while x -4 clamps to 0.
    EXPECT_EQ(dsp::ReadControl(patch, v), dsp::ControlFromNormalized(v, 0.0f));
    // Only the subtractive source crossfades SINE against SAW.
    if (c.source != 0) {
      EXPECT_EQ(patch.osc.sine, before.osc.sine);
    }
  }
  // On an unsanitized patch, source 0 writes x straight into saw and 1 − x into sine, so 0.25
  // gives 0.25 and 0.75.
  dsp::Patch patch;
  DragSource(patch, 0, {0.25f, 0.5f});
  EXPECT_FLOAT_EQ(patch.osc.saw, 0.25f);
  EXPECT_FLOAT_EQ(patch.osc.sine, 0.75f);
}

TEST(LayerEditHelpers, SourceDragControlsNameTheSketchAxes) {
  // The names are looked up in the catalogue, which pins the controls that each source's sketch
  // axes drive.
  EXPECT_EQ(NameOf(SourceDragControlsFor(1).horizontal), "2 → 1");
  EXPECT_EQ(NameOf(SourceDragControlsFor(1).vertical), "OP2 RATIO");
  EXPECT_EQ(NameOf(SourceDragControlsFor(2).horizontal), "PARTIALS");
  EXPECT_EQ(NameOf(SourceDragControlsFor(4).vertical), "TABLE");
  EXPECT_EQ(NameOf(SourceDragControlsFor(0).vertical), "PULSE");
}

}  // namespace
}  // namespace vantorel::desktop::performance
