/*
 * Checks the control catalogue against the panels that show it. Every id below kControlCount
 * either has a descriptor or is retired, never both. Each descriptor must be well formed and carry
 * fixed captions, ranges and feel. ControlsFor gives each surface its rows, which match the
 * canonical row except that name and group may be renamed. The tests also check which surfaces
 * each architecture picks and which ids count as level controls.
 */
#include "dsp/control_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "dsp/patch.h"

namespace vantorel::dsp {
namespace {

TEST(ControlCatalogue, EveryIdIsEitherRetiredOrDescribed) {
  int described = 0;
  int retired = 0;
  for (int id = 0; id < kControlCount; ++id) {
    SCOPED_TRACE(id);
    const ControlDescriptor* descriptor = DescriptorFor(ControlId(id));
    // Comparing "no descriptor" with the negation of "retired" through EXPECT_NE requires a null
    // descriptor exactly when the id is retired.
    EXPECT_NE(descriptor == nullptr, !IsRetiredControl(ControlId(id)));
    if (descriptor != nullptr) {
      EXPECT_EQ(descriptor->id, static_cast<std::uint32_t>(id));
      ++described;
    }
    if (IsRetiredControl(ControlId(id))) ++retired;
  }
  EXPECT_EQ(described, 190);
  EXPECT_EQ(retired, 36);
  for (int id : {226, 227, 300, 65535}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DescriptorFor(ControlId(id)), nullptr);
    EXPECT_FALSE(IsRetiredControl(ControlId(id)));
  }
}

TEST(ControlCatalogue, RowsAreWellFormed) {
  // Units that follow a number carry their own leading space; "x" is appended with none.
  const std::set<std::string_view> units = {"", " Hz", " s", " ct", " st", " ms", "x"};
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* d = DescriptorFor(ControlId(id));
    if (d == nullptr) continue;
    SCOPED_TRACE(id);
    EXPECT_FALSE(d->name.empty());
    EXPECT_FALSE(d->group.empty());
    // Strictly less rules out a zero-width range, not just an inverted one.
    EXPECT_LT(d->minimum, d->maximum);
    EXPECT_GE(d->default_value, d->minimum);
    EXPECT_LE(d->default_value, d->maximum);
    EXPECT_TRUE(units.contains(d->unit));
    EXPECT_GT(d->drag_speed, 0.0f);
    // Ids 177 through 184 are the only rows that may not be learned; every other described id must
    // be learnable.
    EXPECT_EQ(d->learnable, id < 177 || id > 184);
    if (d->scale == ControlScale::Log || d->scale == ControlScale::LogRatio) {
      // A logarithmic scale cannot reach zero, so its range must start above it.
      EXPECT_GT(d->minimum, 0.0f);
    }
  }
}

TEST(ControlCatalogue, RowsCarryTheirCaptionsRangesAndFeel) {
  struct Case {
    int id;
    std::string_view name;
    std::string_view group;
    float minimum, maximum, default_value;
    ControlScale scale;
    std::string_view unit;
    float drag_speed;
  };
  const Case cases[] = {
      {0, "GAIN", "OUTPUT", 0.0f, 1.0f, 0.24f, ControlScale::Linear, "", 1.0f},
      {9, "CUTOFF", "FILTER", 20.0f, 24000.0f, 5200.0f, ControlScale::Log, " Hz", 1.0f},
      {13, "ENV\u2192FILTER", "FILTER", -1.0f, 1.0f, 0.28f, ControlScale::Linear, "", 1.0f},
      {18, "OP1 RATIO", "OPERATORS", 0.0625f, 32.0f, 1.0f, ControlScale::LogRatio, "x", 0.58f},
      {46, "2 \u2192 1", "FM MATRIX", 0.0f, 20.0f, 1.5f, ControlScale::Linear, "", 1.0f},
      {58, "PARTIALS", "HARMONICS", 1.0f, 48.0f, 18.0f, ControlScale::Integer, "", 1.0f},
      {129, "SUB \u2192 DELAY", "DELAY SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f},
      {145, "CHORUS DEPTH", "CHORUS", 0.0f, 30.0f, 3.5f, ControlScale::Linear, " ms", 1.0f},
      {156, "LFO 2 RATE", "MODULATION", 0.01f, 40.0f, 0.17f, ControlScale::Log, " Hz", 0.62f},
      {157, "LFO 2 DEPTH", "MODULATION", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 0.9f},
      {163, "OSC 2 FINE", "CLASSIC", -100.0f, 100.0f, 0.0f, ControlScale::Fine, " ct", 1.0f},
      {185, "BRIGHT", "WHOLE SOUND / FILTER", 20.0f, 24000.0f, 24000.0f, ControlScale::Log, " Hz",
       1.0f},
      {224, "FILTER TYPE", "WAVETABLE", 0.0f, 5.0f, 1.0f, ControlScale::Integer, "", 1.0f},
      {225, "PITCH", "WAVETABLE", -24.0f, 24.0f, 0.0f, ControlScale::Linear, " st", 1.0f},
  };
  // Floats are compared exactly, so each literal in the table must match the stored value bit for
  // bit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ControlDescriptor* d = DescriptorFor(ControlId(c.id));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name, c.name);
    EXPECT_EQ(d->group, c.group);
    EXPECT_EQ(d->minimum, c.minimum);
    EXPECT_EQ(d->maximum, c.maximum);
    EXPECT_EQ(d->default_value, c.default_value);
    EXPECT_EQ(d->scale, c.scale);
    EXPECT_EQ(d->unit, c.unit);
    EXPECT_EQ(d->drag_speed, c.drag_speed);
  }
}

TEST(ControlSurfaces, ListLiveControlsAsTheirCanonicalRowsUnderPanelCaptions) {
  std::set<std::uint32_t> shown;
  for (int s = 0; s < kControlSurfaceCount; ++s) {
    SCOPED_TRACE(s);
    for (const ControlDescriptor& row : ControlsFor(ControlSurface(s))) {
      const ControlDescriptor* canonical = DescriptorFor(ControlId(row.id));
      ASSERT_NE(canonical, nullptr) << row.id;
      // Only name and group are overwritten before the whole-row comparison, so a panel row that
      // differs in range, default, scale, unit, feel or learnability fails.
      ControlDescriptor expected = *canonical;
      expected.name = row.name;
      expected.group = row.group;
      EXPECT_TRUE(row == expected) << row.id;
      shown.insert(row.id);
    }
  }
  // Every live control is on some panel except the triangle level, the chorus depth and the
  // four FM output switches.
  EXPECT_EQ(shown.size(), 190u - 6u);
  for (std::uint32_t hidden : {5u, 145u, 198u, 199u, 200u, 201u}) {
    EXPECT_FALSE(shown.contains(hidden)) << hidden;
  }
}

TEST(ControlSurfaces, OperatorPanelRenamesItsOwnControls) {
  const auto rows = ControlsFor(ControlSurface::FmOp1);
  ASSERT_EQ(rows.size(), 7u);
  // The operator panel lists ids 18 to 24 in catalogue order, so row 3 is id 21.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, 18 + i);
  EXPECT_EQ(rows[0].name, "RATIO");
  EXPECT_EQ(rows[0].group, "OP1");
  EXPECT_EQ(rows[3].name, "ATTACK");
  EXPECT_EQ(rows[3].group, "OP1 ENV");
  // The panel's renaming leaves the catalogue's own caption and group untouched.
  EXPECT_EQ(DescriptorFor(ControlId(18))->name, "OP1 RATIO");
  EXPECT_EQ(DescriptorFor(ControlId(18))->group, "OPERATORS");
}

TEST(ControlSurfaces, EffectsPanelListsMacrosFirstAndRenamesSaturation) {
  const auto rows = ControlsFor(ControlSurface::Effects);
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[0].id, 177u);
  // Row 14 shows id 141 under a panel-only caption; the Effects panel runs from id 177 to id 153.
  EXPECT_EQ(rows[14].id, 141u);
  EXPECT_EQ(rows[14].name, "OVERDRIVE");
  EXPECT_EQ(rows[14].group, "COLOR");
  EXPECT_EQ(rows[25].id, 153u);
}

TEST(ControlSurfaces, RetiredArchitecturePanelsAndUnknownSurfacesAreEmpty) {
  // Surfaces 8, 15 and 24 are the retired architecture panels, and 255 lies past every surface.
  for (int s : {8, 15, 24, 255}) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(ControlsFor(ControlSurface(s)).empty());
  }
}

TEST(ControlSurfaces, ArchitecturesPickTheirPanels) {
  struct Case {
    int architecture;
    ControlSurface primary;
    ControlSurface performance;
  };
  // Architecture 4 has a primary panel of its own but shares the subtractive performance panel,
  // and unknown values such as 5 and 200 fall back to the subtractive pair.
  const Case cases[] = {
      {0, ControlSurface::Subtractive, ControlSurface::PerfSub},
      {1, ControlSurface::Fm, ControlSurface::PerfFm},
      {2, ControlSurface::Additive, ControlSurface::PerfAdd},
      {3, ControlSurface::RetiredPrimary, ControlSurface::RetiredPerformance},
      {4, ControlSurface::Hybrid, ControlSurface::PerfSub},
      {5, ControlSurface::Subtractive, ControlSurface::PerfSub},
      {200, ControlSurface::Subtractive, ControlSurface::PerfSub},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.architecture);
    EXPECT_EQ(PrimarySurface(Architecture(c.architecture)), c.primary);
    EXPECT_EQ(PerformanceSurface(Architecture(c.architecture)), c.performance);
  }
}

TEST(ControlCatalogue, LevelControlsIncludeRetiredLevels) {
  const std::set<int> levels = {0, 69, 70, 71, 72, 73, 74, 75, 76, 158, 161, 204, 205};
  // The scan runs past the catalogue to 300, so every id outside the set, out-of-range ones
  // included, must report false.
  for (int id = 0; id <= 300; ++id) {
    EXPECT_EQ(IsLevelControl(ControlId(id)), levels.contains(id)) << id;
  }
}

}  // namespace
}  // namespace vantorel::dsp
