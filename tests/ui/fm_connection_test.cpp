/*
 * Checks the FM routing presets both ways: applying each preset to a patch whose links all start
 * nonzero must leave exactly its links at full amount and exactly its operators heard, and
 * recognition must name the preset again from which off-diagonal cells hold a positive amount and
 * which operators are heard. Further tests cover FmConnectionEdge, the per-operator output word
 * and FmFlow's drawing geometry in full and compact form. Matrix cell 4 × (to − 1) + (from − 1)
 * holds how much operator from feeds operator to, so cells 0, 5, 10 and 15 are each operator
 * feeding itself.
 */
#include "ui/fm_connection.h"

#include <gtest/gtest.h>

#include <limits>

#include "dsp/control_access.h"

namespace vantorel::ui {
namespace {

// A patch whose FM routing resembles none of the presets, with odd amounts everywhere.
dsp::Patch Tangled() {
  dsp::Patch patch;
  // cell % 5 leaves the diagonal cells 0, 5, 10 and 15 at zero and gives each of the other twelve
  // cells an amount from 0.1 to 0.4, so a preset has to clear every link it does not use.
  for (std::size_t cell = 0; cell < 16; ++cell)
    patch.fm.matrix[cell] = 0.1f * static_cast<float>(cell % 5);
  patch.fm.output = {true, false, true, false};
  // A changed ratio on operator 3 lets the preset test see that applying a routing leaves operator
  // settings alone.
  patch.fm.op[2].ratio = 3.5f;
  return patch;
}

dsp::Patch WithPreset(FmConnection connection) {
  // Starts from a default patch, so only what the preset writes sets the routing.
  dsp::Patch patch;
  ApplyFmConnection(patch, connection);
  return patch;
}

TEST(FmConnectionModel, EveryPresetAppliesAndIsRecognised) {
  // One row per preset: the twelve off-diagonal links expected as control values, and which of the
  // four operators are heard.
  struct Case {
    FmConnection connection;
    std::array<int, 12> links;  // the FM MATRIX controls 46..57 after applying, 1 or 0
    std::array<bool, 4> outputs;
  };
  // Controls 46..57: 2>1 3>1 4>1 1>2 3>2 4>2 1>3 2>3 4>3 1>4 2>4 3>4.
  const Case cases[] = {
      {FmConnection::Pair, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {false, true, false, false}},
      {FmConnection::ThreeInSeries,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},
       {false, false, true, false}},
      {FmConnection::FourInSeries,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
       {false, false, false, true}},
      {FmConnection::TwoPairs, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {false, true, false, true}},
      {FmConnection::CrossConnected,
       {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1},
       {false, true, false, true}},
  };
  // Each preset goes over the tangled patch and is read back through the control map; an exact 0
  // or 1 means the preset wrote full amounts and cleared every other link.
  for (const Case& c : cases) {
    SCOPED_TRACE(kFmConnectionNames[static_cast<std::size_t>(c.connection)]);
    dsp::Patch patch = Tangled();
    const dsp::Patch before = patch;
    ApplyFmConnection(patch, c.connection);
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(dsp::ReadControl(patch, dsp::ControlId{static_cast<std::uint16_t>(46 + k)}),
                static_cast<float>(c.links[static_cast<std::size_t>(k)]))
          << "control " << 46 + k;
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(patch.fm.output[k], c.outputs[k]);
      EXPECT_EQ(patch.fm.matrix[5 * k], 0.0f);  // the diagonal
    }
    EXPECT_EQ(patch.fm.op, before.fm.op);  // ratios, levels and feedback stay
    // Recognition must round-trip: the patch just built is named as the preset that built it.
    EXPECT_EQ(RecognizeFmConnection(patch), c.connection);
  }
}

TEST(FmConnectionModel, FreeChangesNothing) {
  dsp::Patch patch = Tangled();
  const dsp::Patch before = patch;
  ApplyFmConnection(patch, FmConnection::Free);
  // An enum value past the last preset also leaves the patch exactly as it was.
  ApplyFmConnection(patch, static_cast<FmConnection>(9));
  EXPECT_EQ(patch, before);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::Free);
}

TEST(FmConnectionModel, RecognitionReadsSignsAndOutputsOnly) {
  // Writes how much operator from feeds operator to, both counted from one, into its matrix cell.
  const auto m = [](dsp::Patch& p, int from, int to, float v) {
    p.fm.matrix[static_cast<std::size_t>(4 * (to - 1) + (from - 1))] = v;
  };
  struct Case {
    const char* what;
    void (*edit)(dsp::Patch&);
    FmConnection expected;
  };
  const Case cases[] = {
      {"a tiny amount is a link",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::Pair);
         // Cell 4 is the pair's own 1 → 2 link, lowered to a tiny positive amount.
         p.fm.matrix[4] = 0.0001f;
       },
       FmConnection::Pair},
      {"pair links but operator 1 heard too",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::Pair);
         p.fm.output[0] = true;
       },
       FmConnection::Free},
      {"negative and not-a-number amounts are no links",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::Pair);
         // Cell 1 is 2 → 1 and cell 2 is 3 → 1; neither counts as a link, so the routing stays a
         // pair.
         p.fm.matrix[1] = -1.0f;
         p.fm.matrix[2] = std::numeric_limits<float>::quiet_NaN();
       },
       FmConnection::Pair},
      {"the diagonal does not count",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::FourInSeries);
         // Cell 0 is operator 1 feeding itself.
         p.fm.matrix[0] = 1.0f;
       },
       FmConnection::FourInSeries},
      {"a stray link makes any routing free",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::ThreeInSeries);
         // Cell 12 is 1 → 4, a link three in series does not have.
         p.fm.matrix[12] = 0.3f;
       },
       FmConnection::Free},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsp::Patch patch;
    c.edit(patch);
    EXPECT_EQ(RecognizeFmConnection(patch), c.expected);
  }
  // Two pairs plus 4 -> 3 is cross-connected only with 2 -> 1 as well.
  dsp::Patch patch;
  ApplyFmConnection(patch, FmConnection::TwoPairs);
  // 4 → 3 alone makes the two pairs lopsided, which matches no preset.
  m(patch, 4, 3, 0.7f);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::Free);
  m(patch, 2, 1, 0.2f);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::CrossConnected);
}

TEST(FmConnectionModel, EdgesAndOutputWords) {
  // The operator arguments count from zero: 4 is past the last operator, so even a pair of indices
  // next to each other gives no edge.
  EXPECT_FALSE(FmConnectionEdge(FmConnection::FourInSeries, 3, 4));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::Pair, -1, 0));
  EXPECT_TRUE(FmConnectionEdge(FmConnection::CrossConnected, 3, 2));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::CrossConnected, 1, 2));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::ThreeInSeries, 2, 3));
  // One byte per operator, the lowest for operator 1: two pairs hears operators 2 and 4, so bytes
  // 1 and 3 hold 1.
  EXPECT_EQ(FmConnectionOutputs(FmConnection::TwoPairs), 0x01000100u);
  EXPECT_EQ(FmConnectionOutputs(FmConnection::Free), 0u);
  // An out-of-range routing hears nothing.
  EXPECT_EQ(FmConnectionOutputs(static_cast<FmConnection>(200)), 0u);
}

TEST(FmConnectionFlow, OppositeLinksRunApartWithTheirOwnArrows) {
  dsp::Patch patch;
  // Clears the default routing so only the three cells below are set.
  patch.fm.matrix = {};
  patch.fm.matrix[4 * 1 + 0] = 0.5f;     // 1 -> 2
  patch.fm.matrix[4 * 0 + 1] = 0.0001f;  // 2 -> 1: a tiny amount is still a link
  patch.fm.matrix[4 * 3 + 2] = -1.0f;    // 3 -> 4: negative, no link
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "full");
    // Lays the four operators out in a 400 by 96 box at the origin; the compact form draws smaller
    // nodes.
    const FmFlowGeometry flow = FmFlow(patch, 0.0f, 0.0f, 400.0f, 96.0f, compact);
    // Node radius the expected ends derive from: a link leaves its source node's rim and stops 2
    // units short of the target's rim, so the full forward link runs from 48 + 13 = 61 to 132 − 15
    // = 117.
    const float r = compact ? 7.0f : 13.0f;
    EXPECT_FLOAT_EQ(flow.centre_y, 48.0f);
    EXPECT_FLOAT_EQ(flow.node_x[1], 132.0f);
    ASSERT_EQ(flow.link_count, 2u);
    const FmFlowLink& forward = flow.links[0];
    const FmFlowLink& back = flow.links[1];
    EXPECT_EQ(forward.from, 0);
    EXPECT_EQ(forward.direction, 1);
    EXPECT_EQ(back.direction, -1);
    // Opposite links between the same operators are drawn 8 units apart, the back link lower.
    EXPECT_FLOAT_EQ(back.y - forward.y, 8.0f);
    EXPECT_FLOAT_EQ(forward.x0, 48.0f + r);
    EXPECT_FLOAT_EQ(forward.x1, 132.0f - (r + 2.0f));
    EXPECT_FLOAT_EQ(back.x0, 132.0f - r);
    EXPECT_FLOAT_EQ(back.x1, 48.0f + r + 2.0f);
    EXPECT_EQ(forward.curved, !compact);
    EXPECT_EQ(back.curved, !compact);
  }
}

TEST(FmConnectionFlow, LinksThatSkipAnOperatorCurveInTheFullForm) {
  dsp::Patch patch;
  patch.fm.matrix = {};
  patch.fm.matrix[4 * 2 + 0] = 1.0f;  // 1 -> 3
  patch.fm.matrix[4 * 3 + 2] = 1.0f;  // 3 -> 4
  const FmFlowGeometry full = FmFlow(patch, 10.0f, 20.0f, 400.0f, 100.0f, false);
  ASSERT_EQ(full.link_count, 2u);
  EXPECT_TRUE(full.links[0].curved);
  EXPECT_FLOAT_EQ(full.links[0].y, full.centre_y);
  // A link that skips an operator leaves on the centre line and bends through a control point 30
  // units above it.
  EXPECT_FLOAT_EQ(full.links[0].control_y, full.centre_y - 30.0f);
  // 3 → 4 joins neighbours and stays straight.
  EXPECT_FALSE(full.links[1].curved);
  EXPECT_FALSE(FmFlow(patch, 10.0f, 20.0f, 400.0f, 100.0f, true).links[0].curved);
}

TEST(FmConnectionFlow, OperatorsTakePartWhenHeardOrLinked) {
  dsp::Patch patch = WithPreset(FmConnection::Pair);
  patch.fm.matrix[5 * 3] = 1.0f;  // operator 4's own feedback is no link
  EXPECT_TRUE(FmOperatorActive(patch, 0));
  EXPECT_TRUE(FmOperatorActive(patch, 1));
  // In a pair, operators 3 and 4 are neither heard nor linked.
  EXPECT_FALSE(FmOperatorActive(patch, 2));
  EXPECT_FALSE(FmOperatorActive(patch, 3));
  patch.fm.output[3] = true;
  EXPECT_TRUE(FmOperatorActive(patch, 3));
  // An index past the fourth operator is inactive.
  EXPECT_FALSE(FmOperatorActive(patch, 7));
}

}  // namespace
}  // namespace vantorel::ui
