#pragma once

#include <stop_token>

#include "core/operation_cancelled.h"

namespace vantorel::analysis {

// The check every long stage of analysis and learning makes between its steps.
using core::ThrowIfStopped;

}  // namespace vantorel::analysis
