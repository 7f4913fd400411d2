#pragma once

#include <stdexcept>
#include <stop_token>

namespace vantorel::core {

inline constexpr const char* kOperationCancelledMessage = "Operation cancelled";

// Raised by a background job or an offline render when its stop request was seen; callers tell
// a cancellation apart from a failure by this type.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error(kOperationCancelledMessage) {}
};

// The check every long computation makes between its stages: a set stop ends it with no
// partial result.
inline void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw OperationCancelled();
}

}  // namespace vantorel::core
