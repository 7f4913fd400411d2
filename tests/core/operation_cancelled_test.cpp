/*
 * Checks that a thrown OperationCancelled is caught as std::runtime_error and carries the text
 * "Operation cancelled".
 */
#include "core/operation_cancelled.h"

#include <gtest/gtest.h>

namespace {

TEST(OperationCancelled, IsARuntimeErrorWithTheSharedText) {
  try {
    throw vantorel::core::OperationCancelled();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Operation cancelled");
    return;
  }
  FAIL() << "a cancellation must be catchable as a runtime error";
}

}  // namespace
