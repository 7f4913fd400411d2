/*
 * Checks the outline builders in ui/material_geometry: ElasticShape for a role's body,
 * SceneDepthLayer for a scaled and leaning copy of an outline, SoundSurface with its body and
 * faces, and SourceMaterial for a source's outline. An outline is a list of top points left to
 * right followed by bottom points right to left, so top i and bottom count − 1 − i share an x. The
 * tests pin point counts and their resolution floors, per-role extents and bounds, clamping of
 * out-of-range inputs, and that infinities and NaN still give finite points. Points compare
 * exactly, so any change in arithmetic fails a test.
 */
#include "ui/material_geometry.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantorel::ui {
namespace {

using test::kInf;
using test::kNaN;
// The largest finite float; with its negative, ±1e30, the infinities, NaN, the denormal 1e-40,
// zero and one it makes up the extremes every outline must survive.
constexpr float kMax = std::numeric_limits<float>::max();

// Inputs a broken caller could hand over: every one must still give a drawable outline.
const float kExtremes[] = {kInf, -kInf, kNaN, kMax, -kMax, 1e30f, -1e30f, 1e-40f, 0.0f, 1.0f};

// Casts any int, even one outside the enum's named values, so tests can reach the fallback for
// unknown roles.
ElasticRole Role(int value) {
  return static_cast<ElasticRole>(value);
}

// isfinite rejects NaN as well as the infinities, so one bad coordinate fails the whole outline.
bool AllFinite(const std::vector<Point>& points) {
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

// Exact float comparison: a NaN coordinate is unequal to everything, so an outline holding NaN
// never counts as the same.
bool SamePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

// Top point i and bottom point (count - 1 - i) stand on the same x: the painters rely on it.
void ExpectPairedEdges(const std::vector<Point>& outline) {
  // An odd count cannot split into paired top and bottom edges.
  ASSERT_EQ(outline.size() % 2, 0u);
  for (std::size_t i = 0; i < outline.size() / 2; ++i) {
    EXPECT_EQ(outline[i].x, outline[outline.size() - 1 - i].x) << "pair " << i;
  }
}

// ---- elastic shape
// -------------------------------------------------------------------------------

TEST(ElasticShape, HasTwoPointsPerStepWithAtLeastTwelveSteps) {
  struct Case {
    int resolution;
    std::size_t points;
  };
  // The resolution is raised to at least 12 steps, and n steps give n + 1 points per edge: 12
  // gives 2 × 13 = 26, 13 gives 28, 88 gives 178, while −7 and 0 fall to the floor.
  const Case cases[] = {{-7, 26}, {0, 26}, {12, 26}, {13, 28}, {88, 178}, {400, 802}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    EXPECT_EQ(ElasticShape(ElasticRole::kGeneric, {}, c.resolution).size(), c.points);
  }
}

TEST(ElasticShape, SpansItsRolesHalfExtentAroundTheCentre) {
  struct Case {
    int role;
    float halfExtent;
  };
  // Roles −1 and 250 lie outside the table and take the 0.38 fallback extent.
  const Case cases[] = {{0, 0.38f},  {1, 0.38f}, {2, 0.415f}, {3, 0.325f},
                        {4, 0.38f},  {5, 0.38f}, {6, 0.38f},  {7, 0.38f},
                        {8, 0.445f}, {9, 0.38f}, {-1, 0.38f}, {250, 0.38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const std::vector<Point> shape = ElasticShape(Role(c.role), {0.7f, 1.0f, 0.0f}, 40);
    EXPECT_FLOAT_EQ(shape.front().x, 0.5f - c.halfExtent);
    // At resolution 40, index 40 is the last top point, at the right end; front and back are the
    // first top and last bottom points, both at the left end.
    EXPECT_FLOAT_EQ(shape[40].x, 0.5f + c.halfExtent);
    EXPECT_FLOAT_EQ(shape.back().x, 0.5f - c.halfExtent);
    ExpectPairedEdges(shape);
  }
}

TEST(ElasticShape, IgnoresPullsWhileNotPressed) {
  // Not engaged and zero in the third field; the outline built from it is the reference every
  // pulled copy must match.
  Interaction resting{0.4f, 1.0f, 0.0f, 0.0f, 0.0f, false};
  const float pulls[][2] = {{1.0f, -1.0f}, {-0.6f, 0.9f}, {kInf, kNaN}, {-1e30f, 1e30f}};
  for (int role = 0; role <= 9; ++role) {
    const std::vector<Point> expected = ElasticShape(Role(role), resting, 30);
    for (const auto& pull : pulls) {
      SCOPED_TRACE(testing::Message() << "role " << role << " pull " << pull[0] << ", " << pull[1]);
      Interaction pulled = resting;
      pulled.pullX = pull[0];
      pulled.pullY = pull[1];
      // Even engaged, a pull has no effect while the third field is zero, and the infinite, NaN
      // and ±1e30 pulls must leave no trace either.
      pulled.engaged = true;
      EXPECT_TRUE(SamePoints(ElasticShape(Role(role), pulled, 30), expected));
    }
  }
}

TEST(ElasticShape, APullWhilePressedReshapesTheBody) {
  const Interaction pressed{0.5f, 1.0f, 1.0f, 0.0f, 0.0f, true};
  Interaction pulled = pressed;
  pulled.pullY = 1.0f;
  // Roles 0 to 8 must each change shape under a pull of 1 in y once the third field is 1.
  for (int role = 0; role <= 8; ++role) {
    SCOPED_TRACE(role);
    EXPECT_FALSE(
        SamePoints(ElasticShape(Role(role), pressed, 30), ElasticShape(Role(role), pulled, 30)));
  }
}

TEST(ElasticShape, RolesBeyondTheTableWearTheGenericBodyOfTheLastRow) {
  // Engaged with pulls in both directions, so any role-specific response to a pull would show.
  const Interaction state{0.62f, 1.0f, 1.0f, 0.3f, -0.4f, true};
  const std::vector<Point> other = ElasticShape(Role(9), state, 48);
  // Roles 10, 1000 and −4 all fall outside the table and must match role 9 point for point.
  EXPECT_TRUE(SamePoints(ElasticShape(Role(10), state, 48), other));
  EXPECT_TRUE(SamePoints(ElasticShape(Role(1000), state, 48), other));
  EXPECT_TRUE(SamePoints(ElasticShape(Role(-4), state, 48), other));
  // Same extent and profile as role 7, but the last row's larger amplitude and no skew.
  EXPECT_FALSE(SamePoints(ElasticShape(ElasticRole::kGeneric, state, 48), other));
}

TEST(ElasticShape, EveryRoleHasItsOwnBody) {
  const Interaction state{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, false};
  // Forty-five distinct pairs among roles 0 to 9 at rest; each pair must differ somewhere.
  for (int a = 0; a <= 9; ++a) {
    for (int b = a + 1; b <= 9; ++b) {
      SCOPED_TRACE(testing::Message() << a << " vs " << b);
      EXPECT_FALSE(SamePoints(ElasticShape(Role(a), state, 24), ElasticShape(Role(b), state, 24)));
    }
  }
}

// The baseline tilt per role, so the test can find the baseline each top point hangs from.
float Tilt(int role) {
  // Tilts for roles 0 to 8; every other role, 9 included, uses −0.035, the value roles 1, 3, 6 and
  // 7 share.
  const float tilts[] = {-0.19f, -0.035f, 0.16f, -0.035f, 0.12f, -0.11f, -0.035f, -0.035f, 0.065f};
  return role >= 0 && role <= 8 ? tilts[role] : -0.035f;
}

TEST(ElasticShape, StaysInsideItsBoundsForEveryRoleAndInteraction) {
  const Interaction states[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, true},
      {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, true}, {0.5f, 0.0f, 1.0f, 1.0f, -1.0f, true},
      {0.3f, 1.0f, 0.5f, -0.5f, 0.8f, true},  {5.0f, -3.0f, 9.0f, 40.0f, -40.0f, true},
  };
  // Roles −1 and 10 reach the fallback, and the last state carries values far outside 0 to 1, so
  // the bounds must hold for those too.
  for (int role = -1; role <= 10; ++role) {
    for (const Interaction& state : states) {
      SCOPED_TRACE(testing::Message() << "role " << role << " value " << state.value << " press "
                                      << state.press << " pull " << state.pullY);
      const int n = 64;
      const std::vector<Point> shape = ElasticShape(Role(role), state, n);
      // 64 steps give 65 top and 65 bottom points.
      ASSERT_EQ(shape.size(), 2u * (n + 1));
      for (int i = 0; i <= n; ++i) {
        const float u = static_cast<float>(i) / n;
        // For role 0 at u = 0 the baseline is 0.52 + (−0.19)(−0.5) + 0 = 0.615, so its top point
        // may lie from 0.195 to 0.615, within the 1e-5 tolerance.
        const float baseline =
            0.52f + Tilt(role) * (u - 0.5f) + 0.025f * std::sin(2.0f * 3.1415927f * u);
        const Point top = shape[static_cast<std::size_t>(i)];
        const Point bottom = shape[shape.size() - 1 - static_cast<std::size_t>(i)];
        // The top rises from its baseline by at most 0.42 and never dips below it.
        EXPECT_LE(top.y, baseline + 1e-5f);
        EXPECT_GE(top.y, baseline - 0.42f - 1e-5f);
        // The bottom stays within 0.02 to 0.98 and never has a smaller y than its top.
        EXPECT_GE(bottom.y, 0.02f);
        EXPECT_LE(bottom.y, 0.98f);
        EXPECT_GE(bottom.y, top.y);
      }
    }
  }
}

TEST(ElasticShape, IsFiniteAtExtremeInputs) {
  // The lowest int is written as −2147483647 − 1 because 2147483648 does not fit in int and cannot
  // be negated as a literal.
  for (int role : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2147483647 - 1, 2147483647}) {
    for (float extreme : kExtremes) {
      SCOPED_TRACE(testing::Message() << "role " << role << " input " << extreme);
      // Each of the five float fields extreme on its own, then all of them at once.
      const Interaction inputs[] = {
          {extreme, 1.0f, 1.0f, 0.5f, 0.5f, true},
          {0.5f, extreme, 1.0f, 0.5f, 0.5f, true},
          {0.5f, 1.0f, extreme, 0.5f, 0.5f, true},
          {0.5f, 1.0f, 1.0f, extreme, 0.5f, true},
          {0.5f, 1.0f, 1.0f, 0.5f, extreme, true},
          {extreme, extreme, extreme, extreme, extreme, true},
      };
      for (const Interaction& input : inputs) {
        EXPECT_TRUE(AllFinite(ElasticShape(Role(role), input, 20)));
      }
    }
  }
}

TEST(ElasticShape, ANotANumberCountsAsZero) {
  // The NaN in each of the four other fields must give exactly the points that zeros there give.
  const Interaction zero{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, true};
  const Interaction broken{kNaN, kNaN, 1.0f, kNaN, kNaN, true};
  EXPECT_TRUE(SamePoints(ElasticShape(ElasticRole::kTone, broken, 32),
                         ElasticShape(ElasticRole::kTone, zero, 32)));
}

// ---- scene depth layer
// ---------------------------------------------------------------------------

TEST(SceneDepthLayer, KeepsEveryXAndTheCount) {
  const std::vector<Point> body = ElasticShape(ElasticRole::kLevel, {0.5f}, 40);
  // The depth layer moves points only vertically: every x and the count stay, yet some y must
  // change.
  const std::vector<Point> layer = SceneDepthLayer(body, 0.87f, -0.15f, 0.8f);
  ASSERT_EQ(layer.size(), body.size());
  for (std::size_t i = 0; i < body.size(); ++i) EXPECT_EQ(layer[i].x, body[i].x);
  EXPECT_TRUE(AllFinite(layer));
  EXPECT_FALSE(SamePoints(layer, body));
}

TEST(SceneDepthLayer, LeavesTheEndsOfTheSceneAlone) {
  // At x = 0 the layer's lean vanishes, so only the scale acts on the point.
  const Point ends[] = {{0.0f, 0.2f}, {0.0f, 0.9f}};
  const std::vector<Point> layer = SceneDepthLayer(ends, 0.62f, 0.087f, 2.5f);
  // 0.5 + (0.2 − 0.5) × 0.62 = 0.314 and 0.5 + 0.4 × 0.62 = 0.748: the point is scaled toward 0.5,
  // and the last argument, 2.5, has no effect at x = 0 either.
  EXPECT_FLOAT_EQ(layer[0].y, 0.5f + (0.2f - 0.5f) * 0.62f);
  EXPECT_FLOAT_EQ(layer[1].y, 0.5f + (0.9f - 0.5f) * 0.62f);
}

TEST(SceneDepthLayer, AnEmptyOutlineGivesAnEmptyLayer) {
  // An empty outline comes back empty.
  EXPECT_TRUE(SceneDepthLayer({}, 0.87f, -0.15f, 0.8f).empty());
}

// ---- sound surface
// -------------------------------------------------------------------------------

TEST(SoundSurface, SamplesAtLeastThirtyThreePositions) {
  struct Case {
    int resolution;
    std::size_t surface;
    std::size_t body;
  };
  // At least 32 steps, so at least 33 samples; a higher resolution n gives n + 1 samples, and the
  // closed body doubles that to 66, 68 or 202.
  const Case cases[] = {{-1, 33, 66}, {0, 33, 66}, {32, 33, 66}, {33, 34, 68}, {100, 101, 202}};
  // A single anchor of kind 0 at 0.3.
  const SoundAnchor anchors[] = {{0.3f, 0.8f, 0.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    const std::vector<Point> surface = SoundSurface(anchors, c.resolution);
    const std::vector<Point> body = SoundSurfaceBody(anchors, c.resolution);
    ASSERT_EQ(surface.size(), c.surface);
    ASSERT_EQ(body.size(), c.body);
    EXPECT_EQ(surface.front().x, 0.0f);
    EXPECT_EQ(surface.back().x, 1.0f);
    ExpectPairedEdges(body);
    // The body's top edge is the surface itself, and each bottom point has a y no smaller than its
    // top's.
    for (std::size_t i = 0; i < surface.size(); ++i) {
      EXPECT_EQ(body[i].x, surface[i].x);
      EXPECT_EQ(body[i].y, surface[i].y);
      EXPECT_LE(body[i].y, body[body.size() - 1 - i].y);
    }
  }
}

TEST(SoundSurfaceFaces, WithoutAnchorsMeetAtTheMiddleAtBothEnds) {
  for (float x : {0.0f, 1.0f}) {
    SCOPED_TRACE(x);
    const std::array<float, 2> faces = SoundSurfaceFaces({}, x);
    // With no anchors both faces come together at 0.5 at either end.
    EXPECT_EQ(faces[0], 0.5f);
    EXPECT_EQ(faces[1], 0.5f);
  }
  // In the middle they open apart, the first face at the smaller y.
  const std::array<float, 2> middle = SoundSurfaceFaces({}, 0.5f);
  EXPECT_LT(middle[0], middle[1]);
}

TEST(SoundSurfaceFaces, WithAnchorsStillCoincideAtBothEnds) {
  // Anchors near both ends and one with an out-of-range third field; the faces must still meet at
  // the ends, now away from 0.5.
  const SoundAnchor anchors[] = {
      {0.03f, 1.0f, 0.0f, 0.0f, 0}, {0.97f, 0.9f, -0.5f, 1.0f, 1}, {0.5f, 0.2f, 3.0f, 0.0f, 2}};
  for (float x : {0.0f, 1.0f}) {
    SCOPED_TRACE(x);
    const std::array<float, 2> faces = SoundSurfaceFaces(anchors, x);
    EXPECT_EQ(faces[0], faces[1]);
    EXPECT_NE(faces[0], 0.5f);
  }
}

TEST(SoundSurfaceFaces, OnlyABendingAnchorUsesItsBend) {
  const float x = 0.4f;
  struct Case {
    std::uint8_t kind;
    bool bends;
  };
  // Only kind 1 responds to the fourth field; kinds 0, 2 and 255 ignore it.
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const SoundAnchor straight[] = {{0.4f, 0.6f, 0.5f, 0.0f, c.kind}};
    const SoundAnchor bent[] = {{0.4f, 0.6f, 0.5f, 1.0f, c.kind}};
    EXPECT_EQ(SoundSurfaceFaces(straight, x) != SoundSurfaceFaces(bent, x), c.bends);
  }
}

TEST(SoundSurfaceFaces, ClampsLevelBendAndPosition) {
  const float x = 0.35f;
  const SoundAnchor clamped[] = {{0.97f, 1.0f, 0.0f, -1.0f, 1}};
  // Position 40 acts as 0.97, level 9 as 1 and bend −7 as −1, so both anchors give identical faces
  // at x = 0.35.
  const SoundAnchor wild[] = {{40.0f, 9.0f, 0.0f, -7.0f, 1}};
  EXPECT_EQ(SoundSurfaceFaces(wild, x), SoundSurfaceFaces(clamped, x));
}

TEST(SoundSurfaceFaces, IsFiniteAtExtremeAnchorValues) {
  for (float extreme : kExtremes) {
    SCOPED_TRACE(extreme);
    // Each of the first four fields extreme in turn, on anchors of kind 1 so the bend is read too.
    const SoundAnchor anchors[] = {{extreme, 0.5f, 0.5f, 0.5f, 1},
                                   {0.5f, extreme, 0.5f, 0.5f, 1},
                                   {0.5f, 0.5f, extreme, 0.5f, 1},
                                   {0.5f, 0.5f, 0.5f, extreme, 1}};
    EXPECT_TRUE(AllFinite(SoundSurfaceBody(anchors, 48)));
  }
}

// ---- source material
// -----------------------------------------------------------------------------

SourceMaterialState Middle() {
  // All six shaping values at mid-range, activeHandle −1 for no drag and both pulls at zero.
  return {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -1, 0.0f, 0.0f};
}

TEST(SourceMaterial, HasTwoPointsPerStepWithAtLeastFortyEightSteps) {
  struct Case {
    int resolution;
    std::size_t points;
  };
  // At least 48 steps give 2 × 49 = 98 points; 49 gives 100 and 160 gives 322, for each of kinds 0
  // to 3.
  const Case cases[] = {{-3, 98}, {0, 98}, {47, 98}, {48, 98}, {49, 100}, {160, 322}};
  for (int kind = 0; kind <= 3; ++kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " resolution " << c.resolution);
      const std::vector<Point> outline =
          SourceMaterial(static_cast<SourceKind>(kind), Middle(), c.resolution);
      ASSERT_EQ(outline.size(), c.points);
      EXPECT_EQ(outline.front().x, 0.0f);
      // The last top point sits at x = 1, halfway through the list.
      EXPECT_EQ(outline[outline.size() / 2 - 1].x, 1.0f);
      ExpectPairedEdges(outline);
    }
  }
}

TEST(SourceMaterial, AValueOutsideItsRangeActsAsItsClampedValue) {
  struct Case {
    const char* field;
    float SourceMaterialState::*member;
    float wild;
    float clamped;
  };
  // Each shaping value acts as if clamped to 0..1, with tone at infinity acting as 1; pullY's
  // lower end is −1.
  const Case cases[] = {
      {"gain", &SourceMaterialState::gain, 4.0f, 1.0f},
      {"filter", &SourceMaterialState::filter, -2.0f, 0.0f},
      {"resonance", &SourceMaterialState::resonance, 1.5f, 1.0f},
      {"character", &SourceMaterialState::character, 30.0f, 1.0f},
      {"motion", &SourceMaterialState::motion, -0.1f, 0.0f},
      {"tone", &SourceMaterialState::tone, kInf, 1.0f},
      {"pullY", &SourceMaterialState::pullY, -9.0f, -1.0f},
  };
  for (int kind = 0; kind <= 3; ++kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << c.field);
      SourceMaterialState wild = Middle();
      // An active handle makes the pull take part, so pullY's clamp is really exercised.
      wild.activeHandle = 2;
      SourceMaterialState clamped = wild;
      wild.*c.member = c.wild;
      clamped.*c.member = c.clamped;
      const auto k = static_cast<SourceKind>(kind);
      EXPECT_TRUE(SamePoints(SourceMaterial(k, wild, 64), SourceMaterial(k, clamped, 64)));
    }
  }
}

// Half thickness recovered from a flat spindle's top edge, whose centre stays at 0.5.
float SpindleHalfThickness(float top) {
  // Inverts a top edge of 0.5 − 0.46 tanh(h / 0.46): a top of 0.5 gives zero thickness, and the
  // edge can only approach 0.04.
  return -0.46f * std::atanh((top - 0.5f) / 0.46f);
}

TEST(SourceMaterial, AnUnknownKindIsASpindleShapedOnlyByTheFilterPeak) {
  SourceMaterialState state = Middle();
  state.motion = 0.0f;
  state.gain = 0.8f;
  state.filter = 0.2f;  // peak at m = 0.298
  state.resonance = 1.0f;
  const int n = 100;
  const std::vector<Point> spindle = SourceMaterial(static_cast<SourceKind>(3), state, n);
  // Kind 77 and kind 3 give the same points.
  EXPECT_TRUE(SamePoints(SourceMaterial(static_cast<SourceKind>(77), state, n), spindle));
  // Character and tone only shape the named families.
  SourceMaterialState other = state;
  other.character = 0.0f;
  other.tone = 1.0f;
  EXPECT_TRUE(SamePoints(SourceMaterial(static_cast<SourceKind>(3), other, n), spindle));

  // Thickness floor for gain 0.8: 0.025 × (0.58 + 0.424) ≈ 0.0251.
  const float floor = 0.025f * (0.58f + 0.53f * state.gain);
  // Dividing by the taper sin(πm)^0.57 leaves the profile; the peak sits at m = 0.16 + 0.69 ×
  // filter, here 0.298, so at m = 0.3 the profile must exceed three times the floor and at m = 0.8
  // be the floor alone.
  const float atPeak =
      SpindleHalfThickness(spindle[30].y) / std::pow(std::sin(3.1415927f * 0.3f), 0.57f);
  const float farAway =
      SpindleHalfThickness(spindle[80].y) / std::pow(std::sin(3.1415927f * 0.8f), 0.57f);
  EXPECT_NEAR(farAway, floor, 1e-4f);
  EXPECT_GT(atPeak, 3.0f * floor);
}

TEST(SourceMaterial, HalfThicknessNeverFallsBelowItsFloorTimesTheTaper) {
  for (float gain : {0.0f, 0.5f, 1.0f}) {
    SourceMaterialState state = Middle();
    state.gain = gain;
    state.motion = 0.0f;
    const int n = 96;
    const std::vector<Point> spindle = SourceMaterial(static_cast<SourceKind>(5), state, n);
    // Ends excluded: the taper is zero there, so the floor times it is zero too.
    for (int i = 1; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "gain " << gain << " point " << i);
      const float m = static_cast<float>(i) / n;
      const float taper = std::pow(std::sin(3.1415927f * m), 0.57f);
      EXPECT_GE(SpindleHalfThickness(spindle[static_cast<std::size_t>(i)].y),
                0.025f * (0.58f + 0.53f * gain) * taper - 1e-5f);
    }
  }
}

TEST(SourceMaterial, ACentredSpindleIsMirrorSymmetric) {
  SourceMaterialState state = Middle();
  state.motion = 0.0f;
  state.filter = 0.34f / 0.69f;  // filter peak at m = 0.5
  const int n = 64;
  const std::vector<Point> spindle = SourceMaterial(static_cast<SourceKind>(4), state, n);
  // Point i and point n − i must match in y and mirror each other in x around 0.5.
  for (int i = 0; i <= n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(spindle[static_cast<std::size_t>(i)].y, spindle[static_cast<std::size_t>(n - i)].y,
                2e-5f);
    EXPECT_NEAR(spindle[static_cast<std::size_t>(i)].x,
                1.0f - spindle[static_cast<std::size_t>(n - i)].x, 1e-6f);
  }
  // The ends taper to a point on the centre line.
  EXPECT_FLOAT_EQ(spindle.front().y, 0.5f);
  EXPECT_FLOAT_EQ(spindle.back().y, 0.5f);
}

// Where along the material a dragged handle moves the outline most.
float StrongestPullAt(SourceKind kind, int handle) {
  // Returns the x of the top point whose y changes most between resting and pulled; on a tie the
  // first such point wins.
  SourceMaterialState resting = Middle();
  SourceMaterialState pulled = resting;
  pulled.activeHandle = handle;
  pulled.pullY = 1.0f;
  const int n = 200;
  const std::vector<Point> a = SourceMaterial(kind, resting, n);
  const std::vector<Point> b = SourceMaterial(kind, pulled, n);
  // Starting below zero, the first point always sets best, even when nothing changes.
  float best = -1.0f;
  float at = -1.0f;
  for (int i = 0; i <= n; ++i) {
    const float change =
        std::abs(a[static_cast<std::size_t>(i)].y - b[static_cast<std::size_t>(i)].y);
    if (change > best) {
      best = change;
      at = a[static_cast<std::size_t>(i)].x;
    }
  }
  return at;
}

TEST(SourceMaterial, ADraggedHandleBulgesAtItsPlaceAndBeyondFiveAtTheLast) {
  const auto kind = static_cast<SourceKind>(9);  // flat: nothing else moves the outline
  for (int handle = 0; handle <= 5; ++handle) {
    SCOPED_TRACE(handle);
    // Each handle's bulge must peak within 0.06 of its listed position.
    EXPECT_NEAR(StrongestPullAt(kind, handle),
                kSourceHandlePositions[static_cast<std::size_t>(handle)], 0.06f);
  }
  SourceMaterialState last = Middle();
  last.activeHandle = 5;
  last.pullY = 0.7f;
  SourceMaterialState beyond = last;
  // A handle past the last acts as handle 5.
  beyond.activeHandle = 12;
  EXPECT_TRUE(SamePoints(SourceMaterial(SourceKind::kFm, beyond, 60),
                         SourceMaterial(SourceKind::kFm, last, 60)));
  // A negative handle is no drag at all, whatever the pulls say.
  SourceMaterialState none = Middle();
  SourceMaterialState ignored = none;
  ignored.activeHandle = -3;
  ignored.pullY = 1.0f;
  ignored.pullX = -1.0f;
  EXPECT_TRUE(SamePoints(SourceMaterial(SourceKind::kFm, ignored, 60),
                         SourceMaterial(SourceKind::kFm, none, 60)));
}

TEST(SourceMaterial, StaysInsideTheUnitSquareAndFiniteAtExtremeInputs) {
  for (int kind : {0, 1, 2, 3, -1}) {
    for (float extreme : kExtremes) {
      // Nine slots over eight fields: the ninth sets pullY again but also raises activeHandle to
      // the int maximum.
      for (int field = 0; field < 9; ++field) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << kind << " field " << field << " value " << extreme);
        SourceMaterialState state = Middle();
        state.activeHandle = 1;
        float* fields[] = {&state.gain,      &state.filter, &state.resonance,
                           &state.character, &state.motion, &state.tone,
                           &state.pullX,     &state.pullY,  &state.pullY};
        *fields[field] = extreme;
        if (field == 8) state.activeHandle = 2147483647;
        const std::vector<Point> outline = SourceMaterial(static_cast<SourceKind>(kind), state, 50);
        ASSERT_TRUE(AllFinite(outline));
        for (const Point& p : outline) {
          // 0.04 and 0.96 are 0.5 ∓ 0.46, the reach SpindleHalfThickness inverts, with a 1e-6
          // tolerance.
          EXPECT_GE(p.y, 0.04f - 1e-6f);
          EXPECT_LE(p.y, 0.96f + 1e-6f);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::ui
