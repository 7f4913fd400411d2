/*
 * Checks the material shader Shade across the five named kinds and one kind cast from a bare
 * integer, with and without dimming. Sweeps of position, slope and non-finite input show that
 * every channel stays finite within 0 to 1, that points outside the body shade like the nearest
 * edge, and that the edges are more opaque than the middle. Further checks show that dimming
 * narrows the tone range and that the named kinds look different from each other.
 */
#include "ui/material_shade.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::ui::material {
namespace {

using test::kInf;
using test::kNaN;

// The last entry is cast from an integer rather than named, so every sweep also feeds Shade a kind
// given only by its number.
const Kind kKinds[] = {Kind::kPlain,    Kind::kSubtractive, Kind::kFm,
                       Kind::kAdditive, Kind::kSculpted,    static_cast<Kind>(9)};

// Uses exact float equality, so two colours match only when Shade yields identical channels, and a
// NaN in any channel makes them unequal.
bool SameColour(const Rgba& a, const Rgba& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

void ExpectUnitChannels(const Rgba& c) {
  for (float channel : {c.red, c.green, c.blue, c.alpha}) {
    EXPECT_TRUE(std::isfinite(channel));
    EXPECT_GE(channel, 0.0f);
    EXPECT_LE(channel, 1.0f);
  }
}

TEST(MaterialShade, EveryChannelStaysWithinZeroToOne) {
  const float slopes[] = {-kInf, -1e6f, -3.0f, -0.4f, 0.0f, 0.4f, 3.0f, 1e6f, kInf, kNaN};
  for (Kind kind : kKinds) {
    for (bool dim : {false, true}) {
      for (int iu = 0; iu <= 20; ++iu) {
        for (int iv = 0; iv <= 20; ++iv) {
          for (float slope : slopes) {
            const float u = iu / 20.0f;
            // u steps from 0 to 1 by 0.05 and v from -1 to 1 by 0.1 (iv 5 gives -0.5), so both
            // ends of each range are hit exactly.
            const float v = -1.0f + iv / 10.0f;
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " dim " << dim
                                            << " u " << u << " v " << v << " slope " << slope);
            ExpectUnitChannels(Shade(u, v, slope, kind, dim));
          }
        }
      }
    }
  }
}

TEST(MaterialShade, PlacesOutsideTheBodyActAsItsNearestEdge) {
  struct Case {
    float u, v, clampedU, clampedV;
  };
  // Each case pairs an out-of-range position with where it should land: u clamps to 0..1 and v to
  // -1..1, infinities go to the matching end, and NaN lands on 0, 0.
  const Case cases[] = {{-3.0f, 0.2f, 0.0f, 0.2f},  {7.0f, 0.2f, 1.0f, 0.2f},
                        {0.4f, -5.0f, 0.4f, -1.0f}, {0.4f, 9.0f, 0.4f, 1.0f},
                        {kInf, -kInf, 1.0f, -1.0f}, {kNaN, kNaN, 0.0f, 0.0f}};
  for (Kind kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "kind " << static_cast<int>(kind) << " u " << c.u << " v " << c.v);
      EXPECT_TRUE(SameColour(Shade(c.u, c.v, 0.3f, kind, false),
                             Shade(c.clampedU, c.clampedV, 0.3f, kind, false)));
    }
  }
}

TEST(MaterialShade, TheEdgesOfTheBodyAreTheMostOpaque) {
  // Across the thickness the rim term peaks at both edges, where the surface turns away.
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const float middle = Shade(0.5f, 0.0f, 0.0f, kind, false).alpha;
    EXPECT_GT(Shade(0.5f, -1.0f, 0.0f, kind, false).alpha, middle);
    EXPECT_GT(Shade(0.5f, 1.0f, 0.0f, kind, false).alpha, middle);
  }
}

TEST(MaterialShade, DimmingCompressesTheToneRange) {
  // The dim variant keeps every tone within 0.075..0.555 of grey.
  for (Kind kind : kKinds) {
    for (int iv = 0; iv <= 10; ++iv) {
      const float v = -1.0f + iv / 5.0f;
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " v " << v);
      const Rgba dim = Shade(0.3f, v, 0.1f, kind, true);
      // The lower bound is 0.075 scaled by 0.84, about 0.063, less a small float tolerance.
      EXPECT_GE(dim.red, 0.075f * (1.0f - 0.16f) - 1e-6f);
      EXPECT_LE(dim.red, 0.555f + 1e-6f);
      EXPECT_GE(dim.alpha, 0.6f - 1e-6f);
    }
  }
}

TEST(MaterialShade, EachFamilyHasItsOwnSurface) {
  // Only the first five, named kinds are compared, giving ten pairs; the integer-cast kind is left
  // out.
  for (std::size_t a = 0; a < 5; ++a) {
    for (std::size_t b = a + 1; b < 5; ++b) {
      SCOPED_TRACE(testing::Message() << a << " vs " << b);
      int differing = 0;
      for (int iu = 0; iu < 16; ++iu) {
        if (!SameColour(Shade(iu / 16.0f, 0.1f, 0.0f, kKinds[a], false),
                        Shade(iu / 16.0f, 0.1f, 0.0f, kKinds[b], false)))
          ++differing;
      }
      // At least 9 of the 16 samples along u must differ for a pair to count as distinct surfaces.
      EXPECT_GT(differing, 8);
    }
  }
}

}  // namespace
}  // namespace vantorel::ui::material
