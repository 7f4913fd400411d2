#pragma once

#include <stdexcept>

namespace vantorel::core {

inline constexpr const char* kOperationCancelledMessage = "Operation cancelled";

// Raised by a background job or an offline render when its stop request was seen; callers tell
// a cancellation apart from a failure by this type.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error(kOperationCancelledMessage) {}
};

}  // namespace vantorel::core
