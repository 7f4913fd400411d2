#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace vantorel::test {

// Whether `check` returns true within `limit`. It runs on a thread of its own, so an input that
// makes the code under test loop for ever fails the test that feeds it instead of hanging the
// whole run; such a thread is left behind and ends with the process. `check` must own what it
// uses (capture by value).
inline ::testing::AssertionResult EndsInTime(
    std::function<bool()> check, std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto outcome = std::make_shared<std::promise<bool>>();
  std::future<bool> result = outcome->get_future();
  std::thread([check = std::move(check), outcome] {
    try {
      outcome->set_value(check());
    } catch (...) {
      outcome->set_exception(std::current_exception());
    }
  }).detach();
  if (result.wait_for(limit) != std::future_status::ready)
    return ::testing::AssertionFailure() << "still running after " << limit.count() << " s";
  if (!result.get()) return ::testing::AssertionFailure() << "ended with another result";
  return ::testing::AssertionSuccess();
}

}  // namespace vantorel::test
