/*
 * Checks the design preview wave, the graph layout of history nodes, the wave path geometry and
 * the shared drawing helpers. Preview(patch) is compared sample by sample with a double-precision
 * reference built from each source's shape, and several sounding sources are expected to average.
 * GraphLayout::Update receives hand-built DesignHistory node lists, and the tests check the
 * positions, rows and depths it assigns in lane and tree arrangement. WaveGeometry::Build and
 * WavePath must reject spans that do not run rightwards, and the tests count the path points they
 * produce. Quiet, Font, RoleColour and Dot are checked through focus flags, font properties,
 * packed colours and painted pixels.
 */
#include "desktop/design/design_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "desktop/design/design_test_support.h"
#include "desktop/design/weave_model.h"
#include "desktop/foundation/layout_element.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop::design {
namespace {

// Lets tests name controls by plain number when calling WriteControl and ControlFromNormalized.
constexpr dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

using test::Hybrid;

// The wave of one source, worked out in double precision from its shape.
std::vector<double> ReferenceWave(const dsp::Patch& patch, std::size_t s) {
  const woven::Shape shape = woven::GetShape(patch, s);
  // The envelope ramps are fractions of the 0..1 span. With attack 0, a is 0.04, so min(t / a, 1)
  // reaches full level at t = 0.04, about sample 7.6 of 191. With tail 0, r is 0.12, so the fall
  // starts at t = 0.88.
  const double a = 0.04 + 0.4 * shape.attack, r = 0.12 + 0.48 * shape.tail;
  const double level = 0.3 + 0.7 * shape.sustain, f1 = 45 + 360.0 * shape.cutoff;
  const double f2 = 73 + 480.0 * shape.character, d = 1 + 3.0 * shape.character;
  // Each source index moves the sin-squared swell by 0.3 of a half turn, so two sources with the
  // same shape still give different waves.
  const double phase = 0.3 * static_cast<double>(s);
  // A disabled engine still draws, at a tenth of its level, which is what QuietAndSilentSources
  // checks.
  const double m = patch.mix.engine[s].enabled ? 1.0 : 0.1;
  std::vector<double> wave(192);
  for (int i = 0; i < 192; ++i) {
    // Dividing by 191 rather than 192 makes the last sample land exactly on t = 1, where the tail
    // factor is zero.
    const double t = i / 191.0;
    const double p = std::sin(std::numbers::pi * (phase + d * t));
    // The swell factor stays between 0.38 and 1. At t = 0 the attack factor is 0, so wave[0] is
    // exactly zero whatever the other factors are.
    wave[static_cast<std::size_t>(i)] = m * level * std::min(t / a, 1.0) *
                                        std::min((1 - t) / r, 1.0) * (0.38 + 0.62 * p * p) *
                                        (std::sin(f1 * t) + 0.38 * std::sin(f2 * t));
  }
  return wave;
}

// Returns 0 for an all-zero wave, so a silent preview can be checked with an exact comparison.
double MaxAbs(const DesignHistory::Preview& preview) {
  double peak = 0.0;
  for (float v : preview.wave) peak = std::max(peak, std::abs(static_cast<double>(v)));
  return peak;
}

TEST(DesignPreviewPicture, DrawsTheSoundingSources) {
  dsp::Patch subtractive;
  // Two controls are moved away from the empty patch, and the reference reads the same shape back
  // through GetShape, so the test holds whatever values these controls map to.
  dsp::WriteControl(subtractive, Id(85), dsp::ControlFromNormalized(Id(85), 0.2f));
  dsp::WriteControl(subtractive, Id(89), dsp::ControlFromNormalized(Id(89), 0.4f));
  const DesignHistory::Preview one = Preview(subtractive);
  EXPECT_EQ(one.sources, "Subtractive");
  EXPECT_EQ(one.source, 0u);
  const std::vector<double> reference = ReferenceWave(subtractive, 0);
  // The preview stores floats and the reference uses doubles, hence the 1e-3 tolerance rather than
  // exact equality.
  for (std::size_t i = 0; i < 192; ++i) EXPECT_NEAR(one.wave[i], reference[i], 1e-3) << i;
  EXPECT_GT(MaxAbs(one), 0.1);
  // The front is compared exactly because the attack factor is exactly 0. The back only comes near
  // zero, because t = 1 is reached through float arithmetic.
  EXPECT_EQ(one.wave.front(), 0.0f);
  EXPECT_NEAR(one.wave.back(), 0.0f, 1e-6f);

  const dsp::Patch both = Hybrid(0.5f, 0.5f, 0.0f, 0.0f);
  const DesignHistory::Preview mixed = Preview(both);
  EXPECT_EQ(mixed.sources, "Subtractive + FM");
  // With two sources, source reads 1, and with all four it reads 4. For a single source it matches
  // that source's index, as the Additive case below shows.
  EXPECT_EQ(mixed.source, 1u);
  const std::vector<double> sub = ReferenceWave(both, 0), fm = ReferenceWave(both, 1);
  // Two sounding sources give the plain mean of their individual waves.
  for (std::size_t i = 0; i < 192; ++i)
    EXPECT_NEAR(mixed.wave[i], (sub[i] + fm[i]) / 2.0, 1e-3) << i;

  const DesignHistory::Preview all = Preview(Hybrid(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(all.sources, "Subtractive + FM + Additive + Wavetable");
  EXPECT_EQ(all.source, 4u);
  // Every source's envelope is zero at both ends, so the mixed endpoints must vanish too, even
  // with all four sources summed.
  EXPECT_NEAR(all.wave.front(), 0.0f, 1e-6f);
  EXPECT_NEAR(all.wave.back(), 0.0f, 1e-6f);
}

TEST(DesignPreviewPicture, QuietAndSilentSources) {
  dsp::Patch on;
  on.architecture = dsp::Architecture::Additive;
  dsp::Patch off = on;
  // Engine slot 2 is the Additive source, as quiet.source confirms. Disabling it keeps the source
  // named but scales its wave.
  off.mix.engine[2].enabled = false;
  const DesignHistory::Preview loud = Preview(on), quiet = Preview(off);
  EXPECT_EQ(quiet.sources, "Additive");
  EXPECT_EQ(quiet.source, 2u);
  for (std::size_t i = 0; i < 192; ++i) EXPECT_NEAR(quiet.wave[i], 0.1f * loud.wave[i], 1e-6f);

  // With no source sounding, the name is empty, the source is 0 and every sample is zero.
  const DesignHistory::Preview silent = Preview(Hybrid(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(silent.sources.empty());
  EXPECT_EQ(silent.source, 0u);
  EXPECT_EQ(MaxAbs(silent), 0.0);

  // An engine route alone brings a source in.
  dsp::Patch routed = Hybrid(0.0f, 0.0f, 0.0f, 0.0f);
  // Every source level is zero here, yet an enabled engine route reading wavetable audio is enough
  // to list Wavetable.
  routed.route.engine[0].enabled = true;
  routed.route.engine[0].source = dsp::EngineSignalSource::WavetableAudio;
  EXPECT_EQ(Preview(routed).sources, "Wavetable");
}

// Only id, parent and lane are set. A parent of 0 marks a root, as DesignHistory itself uses.
DesignHistory::Node MakeNode(std::uint64_t id, std::uint64_t parent, std::uint32_t lane) {
  DesignHistory::Node node;
  node.id = id;
  node.parent = parent;
  node.lane = lane;
  return node;
}

// Builds one root in lane 0 and count - 1 children of it, one in each further lane, so each lane
// holds exactly one node.
DesignHistory Lanes(std::uint32_t count) {
  DesignHistory history;
  history.nodes.push_back(MakeNode(1, 0, 0));
  for (std::uint32_t lane = 1; lane < count; ++lane)
    history.nodes.push_back(MakeNode(1 + lane, 1, lane));
  return history;
}

TEST(DesignGraphLayout, LanesSpreadOutwardsFromTheMiddle) {
  struct Case {
    std::uint32_t lanes;
    std::vector<float> positions;  // by lane 0, 1, 2, ...
  };
  // Lane 0 goes to row count / 2, and later lanes alternate one row up, then one row down. For 4
  // lanes, lane 0 is at row 2, lane 1 at 1, lane 2 at 3 and lane 3 at 0.
  const std::vector<Case> cases = {
      {1, {0}}, {2, {1, 0}}, {3, {1, 0, 2}}, {4, {2, 1, 3, 0}}, {5, {2, 1, 3, 0, 4}}};
  for (const Case& c : cases) {
    GraphLayout layout;
    // Passing true selects the lane arrangement. The tree test below passes false.
    layout.Update(Lanes(c.lanes), {}, true);
    ASSERT_EQ(layout.entries.size(), c.lanes);
    EXPECT_EQ(layout.rows, static_cast<std::int32_t>(c.lanes));
    std::vector<float> positions;
    for (const auto& entry : layout.entries) {
      positions.push_back(entry.position);
      // In the lane arrangement, positions are whole rows, so position and row must agree.
      EXPECT_EQ(static_cast<float>(entry.row), entry.position);
      EXPECT_GE(entry.row, 0);
      EXPECT_LT(entry.row, layout.rows);
    }
    EXPECT_EQ(positions, c.positions) << c.lanes << " lanes";
  }
}

TEST(DesignGraphLayout, DepthsGapsFiltersAndEmptyHistories) {
  GraphLayout layout;
  layout.Update(DesignHistory{}, {}, true);
  EXPECT_TRUE(layout.entries.empty());
  // An empty history still reports one row and depth 0, so a drawing has a nonzero height to
  // divide by.
  EXPECT_EQ(layout.rows, 1);
  EXPECT_EQ(layout.maxDepth, 0);

  DesignHistory gaps;
  // Only lanes 0 and 3 are used. The layout closes the gap and places them like the two-lane case,
  // lane 3 on row 0 and lane 0 on row 1, over 2 rows.
  gaps.nodes = {MakeNode(4, 0, 0), MakeNode(5, 4, 3), MakeNode(6, 5, 3)};
  layout.Update(gaps, {}, true);
  EXPECT_EQ(layout.Find(4)->position, 1.0f);
  EXPECT_EQ(layout.Find(5)->position, 0.0f);
  // Depth counts parent links back to a root: 6 to 5 to 4 gives 2.
  EXPECT_EQ(layout.Find(6)->depth, 2);
  EXPECT_EQ(layout.maxDepth, 2);
  EXPECT_EQ(layout.rows, 2);
  EXPECT_EQ(layout.Find(99), nullptr);

  // A parent that was pruned, or one the filter leaves out, makes a node a root.
  DesignHistory pruned;
  // Node 7 names parent 3, which is absent, so 7 is laid out as a root at depth 0, and 9 sits two
  // links below it.
  pruned.nodes = {MakeNode(7, 3, 0), MakeNode(8, 7, 0), MakeNode(9, 8, 1)};
  layout.Update(pruned, {}, true);
  EXPECT_EQ(layout.Find(7)->depth, 0);
  EXPECT_EQ(layout.Find(9)->depth, 2);
  // The filter keeps only 7 and 9. Node 9's parent 8 is filtered out, so 9 becomes a root at depth
  // 0.
  layout.Update(pruned, {7, 9}, true);
  EXPECT_EQ(layout.entries.size(), 2u);
  EXPECT_EQ(layout.Find(9)->depth, 0);
  EXPECT_EQ(layout.Find(8), nullptr);
}

TEST(DesignGraphLayout, TreeArrangementCentresParentsOverTheirLeaves) {
  DesignHistory tree;
  tree.nodes = {MakeNode(1, 0, 0), MakeNode(2, 1, 0), MakeNode(3, 1, 1),
                MakeNode(4, 3, 1), MakeNode(5, 3, 2), MakeNode(6, 0, 3)};
  GraphLayout layout;
  layout.Update(tree, {}, false);
  EXPECT_EQ(layout.Find(2)->position, 0.0f);
  EXPECT_EQ(layout.Find(4)->position, 1.0f);
  EXPECT_EQ(layout.Find(5)->position, 2.0f);
  EXPECT_EQ(layout.Find(3)->position, 1.5f);
  // Here row does not follow position: node 3 sits at 1.5 but is expected on row 0.
  EXPECT_EQ(layout.Find(3)->row, 0);
  EXPECT_EQ(layout.Find(1)->position, 0.75f);
  EXPECT_EQ(layout.Find(6)->position, 3.0f);
  EXPECT_EQ(layout.rows, 4);

  DesignHistory pair;
  pair.nodes = {MakeNode(1, 0, 0), MakeNode(2, 1, 0), MakeNode(3, 1, 1)};
  layout.Update(pair, {}, false);
  EXPECT_EQ(layout.Find(1)->position, 0.5f);
}

// Counts path vertices from subpath starts and straight segments only. Curves and closing elements
// are not counted.
int PathPoints(const juce::Path& path) {
  int points = 0;
  for (juce::Path::Iterator it(path); it.next();)
    if (it.elementType == juce::Path::Iterator::startNewSubPath ||
        it.elementType == juce::Path::Iterator::lineTo)
      ++points;
  return points;
}

TEST(DesignWaveGeometry, BuildsOnlyRightwardsWithBoundedSegments) {
  DesignHistory::Preview preview = Preview(dsp::Patch{});
  WaveGeometry fresh;
  EXPECT_FALSE(fresh.valid);
  EXPECT_TRUE(fresh.bounds.isEmpty());

  // An end left of the start, at the start, or only half a pixel to its right all leave the
  // geometry invalid, with an empty wave.
  for (float end : {10.5f, 10.0f, -40.0f}) {
    WaveGeometry geometry;
    geometry.Build({10.0f, 20.0f}, {end, 30.0f}, preview, 10.0f, true);
    EXPECT_FALSE(geometry.valid) << end;
    EXPECT_TRUE(geometry.wave.isEmpty());
  }

  // Widths of 20 px, 1000 px and 30.9 px must give 48, 400 and 60 segments, so the fractional
  // width and the wide span are both pinned.
  EXPECT_EQ(WaveSegments(20.0f), 48);
  EXPECT_EQ(WaveSegments(1000.0f), 400);
  EXPECT_EQ(WaveSegments(30.9f), 60);
  WaveGeometry narrow;
  narrow.Build({0.0f, 0.0f}, {20.0f, 10.0f}, preview, 6.0f, false);
  EXPECT_TRUE(narrow.valid);
  EXPECT_FALSE(narrow.detailed);
  // n segments give n + 1 points: 48 segments become 49 vertices. With detail off, the band and
  // echo paths are left empty.
  EXPECT_EQ(PathPoints(narrow.wave), 49);
  EXPECT_TRUE(narrow.band.isEmpty());
  EXPECT_TRUE(narrow.echo1.isEmpty());

  WaveGeometry wide;
  wide.Build({0.0f, 100.0f}, {1000.0f, 40.0f}, preview, 12.0f, true);
  EXPECT_TRUE(wide.detailed);
  EXPECT_EQ(PathPoints(wide.wave), 401);
  // The band traces 401 points along each of its two edges, which makes 802.
  EXPECT_EQ(PathPoints(wide.band), 802);
  EXPECT_EQ(PathPoints(wide.bandEdge), 401);
  EXPECT_EQ(PathPoints(wide.echo3), 401);
  // The bounds hold every path with 8 px to spare.
  const juce::Rectangle<float> inner = wide.bounds.reduced(8.0f);
  for (const juce::Path* path : {&wide.spine, &wide.band, &wide.wave, &wide.echo1})
    EXPECT_TRUE(inner.expanded(0.01f).contains(path->getBounds()));
  EXPECT_NEAR(wide.bounds.getX(), -8.0f, 0.01f);
  EXPECT_NEAR(wide.bounds.getRight(), 1008.0f, 0.01f);
}

// True only when every pixel has zero alpha. The image starts cleared, so any drawn pixel shows.
bool Blank(const juce::Image& image) {
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (image.getPixelAt(x, y).getAlpha() != 0) return false;
  return true;
}

// All three paints go to the same image, so the first two must leave it blank for the last check
// to prove that only the valid span drew.
TEST(DesignWaveGeometry, PaintsOnlyValidGeometryInsideTheClip) {
  const DesignHistory::Preview preview = Preview(dsp::Patch{});
  juce::Image image(juce::Image::ARGB, 120, 60, true);
  {
    // The Graphics object lives in its own block so it is destroyed before the pixels are read.
    juce::Graphics g(image);
    // The span runs right to left, from 100 to 20, so nothing is drawn.
    WavePath(g, {100.0f, 30.0f}, {20.0f, 30.0f}, preview, juce::Colours::white, 1.0f, 10.0f, true);
  }
  EXPECT_TRUE(Blank(image));
  {
    juce::Graphics g(image);
    // The clip keeps only the top-left 10 by 10 pixels, while this wave lies from x = 40 to 110,
    // so nothing can land inside it.
    g.reduceClipRegion(0, 0, 10, 10);
    WavePath(g, {40.0f, 40.0f}, {110.0f, 50.0f}, preview, juce::Colours::white, 1.0f, 4.0f, false);
  }
  EXPECT_TRUE(Blank(image));
  {
    juce::Graphics g(image);
    WavePath(g, {10.0f, 30.0f}, {110.0f, 30.0f}, preview, juce::Colours::white, 1.0f, 10.0f, true);
  }
  EXPECT_FALSE(Blank(image));
}

TEST(DesignShared, QuietFontAndThemeColours) {
  juce::Component component;
  component.setWantsKeyboardFocus(true);
  // Quiet removes both kinds of keyboard focus and sets the navigation property that the layout
  // code reads.
  Quiet(component);
  EXPECT_FALSE(component.getWantsKeyboardFocus());
  EXPECT_FALSE(component.getMouseClickGrabsKeyboardFocus());
  EXPECT_TRUE(static_cast<bool>(component.getProperties()[layout_property::kNavigation]));

  EXPECT_TRUE(Font(11.0f, true).isBold());
  EXPECT_FALSE(Font(11.0f, false).isBold());
  EXPECT_FLOAT_EQ(Font(13.0f, false).getHeight(), 13.0f);

  // Colours are compared as packed ARGB, so the alpha channel is pinned along with the hue.
  EXPECT_EQ(RoleColour(Role::Text, ui::SurfaceTheme::Silver).getARGB(), 0xff14191du);
  EXPECT_EQ(RoleColour(Role::Ground, ui::SurfaceTheme::Obsidian).getARGB(), 0xff090d10u);
  EXPECT_EQ(RoleColour(Role::Muted, ui::SurfaceTheme::Graphite).getARGB(), 0xff929da5u);
  EXPECT_EQ(RoleColour(Role::Well, ui::SurfaceTheme::Silver).getARGB(), 0xfffcfcfbu);
}

TEST(DesignShared, TheSelectedDotGlowsBrighterThanItsColourArgument) {
  const auto paint = [](bool selected, juce::Colour colour) {
    juce::Image image(juce::Image::ARGB, 60, 60, true);
    juce::Graphics g(image);
    Dot(g, {30.0f, 30.0f}, colour, selected, 8.0f);
    return image;
  };
  // Sums alpha over all pixels, so a larger glow or a more opaque dot both raise the total.
  const auto energy = [](const juce::Image& image) {
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
      for (int x = 0; x < image.getWidth(); ++x) sum += image.getPixelAt(x, y).getAlpha();
    return sum;
  };
  const juce::Image plain = paint(false, juce::Colours::red);
  EXPECT_GT(energy(plain), 0.0);
  EXPECT_GT(energy(paint(true, juce::Colours::red)), energy(plain));
  // The colour is not used: another colour paints the same dot.
  const juce::Image other = paint(false, juce::Colours::green);
  // Every second pixel in each direction is compared, 900 samples in all. ASSERT stops at the
  // first mismatch instead of reporting hundreds.
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < 60; x += 2) ASSERT_EQ(plain.getPixelAt(x, y), other.getPixelAt(x, y));
}

}  // namespace
}  // namespace vantorel::desktop::design
