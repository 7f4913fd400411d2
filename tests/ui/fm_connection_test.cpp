#include "ui/fm_connection.h"

#include <gtest/gtest.h>

#include <limits>

#include "dsp/control_access.h"

namespace vantorel::ui {
namespace {

// A patch whose FM routing resembles none of the presets, with odd amounts everywhere.
dsp::Patch Tangled() {
  dsp::Patch patch;
  for (std::size_t cell = 0; cell < 16; ++cell)
    patch.fm.matrix[cell] = 0.1f * static_cast<float>(cell % 5);
  patch.fm.output = {true, false, true, false};
  patch.fm.op[2].ratio = 3.5f;
  return patch;
}

TEST(FmConnectionModel, EveryPresetAppliesAndIsRecognised) {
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
    EXPECT_EQ(RecognizeFmConnection(patch), c.connection);
  }
}

TEST(FmConnectionModel, FreeChangesNothing) {
  dsp::Patch patch = Tangled();
  const dsp::Patch before = patch;
  ApplyFmConnection(patch, FmConnection::Free);
  ApplyFmConnection(patch, static_cast<FmConnection>(9));
  EXPECT_EQ(patch, before);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::Free);
}

TEST(FmConnectionModel, RecognitionReadsSignsAndOutputsOnly) {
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
         p.fm.matrix[1] = -1.0f;
         p.fm.matrix[2] = std::numeric_limits<float>::quiet_NaN();
       },
       FmConnection::Pair},
      {"the diagonal does not count",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::FourInSeries);
         p.fm.matrix[0] = 1.0f;
       },
       FmConnection::FourInSeries},
      {"a stray link makes any routing free",
       [](dsp::Patch& p) {
         ApplyFmConnection(p, FmConnection::ThreeInSeries);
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
  m(patch, 4, 3, 0.7f);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::Free);
  m(patch, 2, 1, 0.2f);
  EXPECT_EQ(RecognizeFmConnection(patch), FmConnection::CrossConnected);
}

TEST(FmConnectionModel, EdgesAndOutputWords) {
  EXPECT_FALSE(FmConnectionEdge(FmConnection::FourInSeries, 3, 4));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::Pair, -1, 0));
  EXPECT_TRUE(FmConnectionEdge(FmConnection::CrossConnected, 3, 2));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::CrossConnected, 1, 2));
  EXPECT_FALSE(FmConnectionEdge(FmConnection::ThreeInSeries, 2, 3));
  EXPECT_EQ(FmConnectionOutputs(FmConnection::TwoPairs), 0x01000100u);
  EXPECT_EQ(FmConnectionOutputs(FmConnection::Free), 0u);
  EXPECT_EQ(FmConnectionOutputs(static_cast<FmConnection>(200)), 0u);
}

}  // namespace
}  // namespace vantorel::ui
