#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace vantorel::plugin {

// Lock-free latest-value exchange between exactly one writer thread and one reader thread.
// Three slots rotate between the writer, the reader and the middle; the middle slot number and
// a "fresh" flag share one atomic word, so neither side ever waits, locks or allocates and the
// audio thread may take either role. Values posted in between takes are dropped.
template <typename T>
class Mailbox {
  static_assert(std::is_trivially_copyable_v<T>, "mailbox values are copied as plain bytes");

 public:
  static constexpr std::uint32_t kFresh = 4;
  static constexpr std::uint32_t kSlotMask = 3;

  // Writer side: makes the value the newest one.
  void Post(const T& value) {
    slots[back] = value;
    const std::uint32_t old = state.exchange(back | kFresh, std::memory_order_acq_rel);
    back = old & kSlotMask;
  }

  // Reader side: true when a newer value was picked up; it is then in Front().
  bool Fetch() {
    if ((state.load(std::memory_order_acquire) & kFresh) == 0) return false;
    const std::uint32_t old = state.exchange(front, std::memory_order_acq_rel);
    front = old & kSlotMask;
    return true;
  }

  // The reader's slot: the last value taken, or T's defaults before the first take.
  const T& Front() const { return slots[front]; }
  // The writer's slot, which it may fill in place before posting it with PostBack.
  T& Back() { return slots[back]; }
  void PostBack() {
    const std::uint32_t old = state.exchange(back | kFresh, std::memory_order_acq_rel);
    back = old & kSlotMask;
  }

  T slots[3] = {};
  std::atomic<std::uint32_t> state{1};
  std::uint32_t front = 0;
  std::uint32_t back = 2;
};

}  // namespace vantorel::plugin
