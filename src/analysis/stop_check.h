#pragma once

#include <stop_token>

#include "core/operation_cancelled.h"

namespace vantorel::analysis {

// The check every long stage of analysis and learning makes between its steps.
inline void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw core::OperationCancelled();
}

}  // namespace vantorel::analysis
