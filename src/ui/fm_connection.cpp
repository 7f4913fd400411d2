#include "ui/fm_connection.h"

namespace vantorel::ui {
namespace {

bool Operator(int k) {
  return k >= 0 && k < 4;
}

std::size_t Cell(int from, int to) {
  return static_cast<std::size_t>(4 * to + from);
}

}  // namespace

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

FmConnection RecognizeFmConnection(const dsp::Patch& patch) {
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
