/*
 * Checks one known step from seed 1, the spread and mean of 200000 draws in [-1, 1], and that a
 * zero state never leaves zero.
 */
#include "dsp/xorshift32.h"

#include <gtest/gtest.h>

namespace vantorel::dsp {
namespace {

TEST(XorShift32, FirstStepFromSeedOneGivesTheKnownState) {
  XorShift32 random{1};
  // The expected value maps the new state onto [-1, 1] as state / 2147483647.5 - 1, so 270369
  // lands just above -1.
  EXPECT_EQ(random.Bipolar(), static_cast<float>(270369.0 / 2147483647.5 - 1.0));
  EXPECT_EQ(random.state, 270369u);
}

TEST(XorShift32, StaysBipolarAndCentredOverManyDraws) {
  XorShift32 random{1374772973};
  double sum = 0.0;
  float lowest = 1.0f;
  float highest = -1.0f;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = random.Bipolar();
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    sum += v;
  }
  EXPECT_GE(lowest, -1.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, -0.99f);
  EXPECT_GT(highest, 0.99f);
  EXPECT_NEAR(sum / kDraws, 0.0, 0.01);
}

// Shifting and xoring zero gives zero, so each draw maps to 0 / 2147483647.5 - 1, which is exactly
// -1.
TEST(XorShift32, ZeroStateIsStuckAtMinusOne) {
  XorShift32 random{0};
  EXPECT_EQ(random.Bipolar(), -1.0f);
  EXPECT_EQ(random.Bipolar(), -1.0f);
  EXPECT_EQ(random.state, 0u);
}

}  // namespace
}  // namespace vantorel::dsp
