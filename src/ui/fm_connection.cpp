/*
 * Describes four-operator FM routings for the editor. A patch holds a 4 by 4 matrix of link
 * amounts, indexed by target row and source column, and one output flag per operator. Each named
 * connection is a fixed set of links and output flags: ApplyFmConnection writes that set into a
 * patch, and RecognizeFmConnection matches a patch back to a connection, yielding Free when none
 * fits. FmFlow turns the patch's links into positions for drawing the operators in a row.
 */
#include "ui/fm_connection.h"

#include <cstdlib>

namespace vantorel::ui {
namespace {

bool Operator(int k) {
  return k >= 0 && k < 4;
}

// Row-major by target: the link from operator 2 to operator 3 is cell 4 * 3 + 2 = 14.
std::size_t Cell(int from, int to) {
  return static_cast<std::size_t>(4 * to + from);
}

}  // namespace

// No connection links an operator to itself. CrossConnected is TwoPairs with each pair also linked
// backwards, from 1 to 0 and from 3 to 2.
bool FmConnectionEdge(FmConnection connection, int from, int to) {
  if (!Operator(from) || !Operator(to)) return false;
  switch (connection) {
    case FmConnection::Pair:
      return from == 0 && to == 1;
    case FmConnection::ThreeInSeries:
      return to == from + 1 && from < 2;
    case FmConnection::FourInSeries:
      return to == from + 1;
    case FmConnection::TwoPairs:
      return (from == 0 && to == 1) || (from == 2 && to == 3);
    case FmConnection::CrossConnected:
      return from / 2 == to / 2 && from != to;
    default:
      return false;
  }
}

// One byte per operator, with the lowest byte for operator 0; a nonzero byte turns that operator's
// output on. Pair sets operator 1, the series connections set their last operator, and both pair
// layouts set operators 1 and 3.
std::uint32_t FmConnectionOutputs(FmConnection connection) {
  switch (connection) {
    case FmConnection::Pair:
      return 0x00000100u;
    case FmConnection::ThreeInSeries:
      return 0x00010000u;
    case FmConnection::FourInSeries:
      return 0x01000000u;
    case FmConnection::TwoPairs:
    case FmConnection::CrossConnected:
      return 0x01000100u;
    default:
      return 0u;
  }
}

void ApplyFmConnection(dsp::Patch& patch, FmConnection connection) {
  // Values from kFmConnectionCount - 1 upward leave the patch unchanged. Otherwise every cell is
  // rewritten, so earlier amounts, self-links included, become 0 or 1.
  if (static_cast<std::size_t>(connection) >= kFmConnectionCount - 1) return;
  const std::uint32_t outputs = FmConnectionOutputs(connection);
  for (int k = 0; k < 4; ++k)
    patch.fm.output[static_cast<std::size_t>(k)] = ((outputs >> (8 * k)) & 0xffu) != 0;
  for (int to = 0; to < 4; ++to)
    for (int from = 0; from < 4; ++from)
      patch.fm.matrix[Cell(from, to)] = FmConnectionEdge(connection, from, to) ? 1.0f : 0.0f;
}

float FmLink(const dsp::Patch& patch, int from, int to) {
  if (!Operator(from) || !Operator(to)) return 0.0f;
  return patch.fm.matrix[Cell(from, to)];
}

bool FmOutputOn(const dsp::Patch& patch, int k) {
  return Operator(k) && patch.fm.output[static_cast<std::size_t>(k)];
}

// Self-links never make an operator active; only its output or a positive link to or from another
// operator does.
bool FmOperatorActive(const dsp::Patch& patch, int k) {
  if (!Operator(k)) return false;
  if (FmOutputOn(patch, k)) return true;
  for (int other = 0; other < 4; ++other)
    if (other != k && (FmLink(patch, other, k) > 0.0f || FmLink(patch, k, other) > 0.0f))
      return true;
  return false;
}

FmFlowGeometry FmFlow(const dsp::Patch& patch, float x, float y, float width, float height,
                      bool compact) {
  FmFlowGeometry flow;
  flow.centre_y = y + height / 2.0f;
  flow.radius = compact ? 7.0f : 13.0f;
  for (int k = 0; k < 4; ++k)
    flow.node_x[static_cast<std::size_t>(k)] = x + width * (0.12f + 0.21f * static_cast<float>(k));
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      if (from == to || !(FmLink(patch, from, to) > 0.0f)) continue;
      FmFlowLink& link = flow.links[flow.link_count++];
      const int d = to > from ? 1 : -1;
      const float fd = static_cast<float>(d);
      // A pair of opposite links runs above and below the centre line so both stay readable.
      const bool reverse = FmLink(patch, to, from) > 0.0f;
      link.from = from;
      link.to = to;
      link.direction = d;
      // In an opposite pair, the rightward link is drawn 4 above the centre line and the leftward
      // link 4 below it.
      link.y = reverse ? flow.centre_y - 4.0f * fd : flow.centre_y;
      // Links start at the source's rim and stop 2 short of the target's rim. With x 0, width 400
      // and radius 13, the link from 0 to 1 runs from 61 to 117.
      link.x0 = flow.node_x[static_cast<std::size_t>(from)] + fd * flow.radius;
      link.x1 = flow.node_x[static_cast<std::size_t>(to)] - fd * (flow.radius + 2.0f);
      link.curved = !compact && (reverse || std::abs(to - from) >= 2);
      link.control_x = (link.x0 + link.x1) / 2.0f;
      // The control point lies 30 above the centre for rightward links and 30 below it for
      // leftward ones.
      link.control_y = flow.centre_y - 30.0f * fd;
    }
  }
  return flow;
}

FmConnection RecognizeFmConnection(const dsp::Patch& patch) {
  // Connections are tried in enumerator order, and the first whose outputs and off-diagonal links
  // both match is returned. Diagonal cells are ignored, so a patch that differs only in its
  // self-links is still recognized.
  for (std::size_t value = 0; value + 1 < kFmConnectionCount; ++value) {
    const auto connection = static_cast<FmConnection>(value);
    const std::uint32_t outputs = FmConnectionOutputs(connection);
    bool same = true;
    for (int k = 0; k < 4 && same; ++k)
      same = patch.fm.output[static_cast<std::size_t>(k)] == (((outputs >> (8 * k)) & 0xffu) != 0);
    for (int to = 0; to < 4 && same; ++to)
      for (int from = 0; from < 4 && same; ++from) {
        if (from == to) continue;
        // A zero, negative or not-a-number amount is no link.
        const bool linked = FmLink(patch, from, to) > 0.0f;
        same = linked == FmConnectionEdge(connection, from, to);
      }
    if (same) return connection;
  }
  return FmConnection::Free;
}

}  // namespace vantorel::ui
