#pragma once

// Replaces the global allocation functions with counting ones, so a test can show that code
// meant for the audio thread never reaches the heap. Include it from exactly one source file of
// a test binary of its own (CMake builds every *_alloc_test.cpp that way).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vantorel::testing {

inline std::atomic<bool> counting_allocations{false};
inline std::atomic<std::size_t> counted_allocations{0};

inline void* CountedAllocate(std::size_t size, std::size_t alignment) {
  if (counting_allocations.load()) counted_allocations.fetch_add(1);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}

// The number of allocations made while `run` executes.
template <typename Run>
std::size_t AllocationsDuring(Run&& run) {
  counted_allocations.store(0);
  counting_allocations.store(true);
  run();
  counting_allocations.store(false);
  return counted_allocations.load();
}

}  // namespace vantorel::testing

void* operator new(std::size_t size) {
  return vantorel::testing::CountedAllocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
  return vantorel::testing::CountedAllocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return vantorel::testing::CountedAllocate(size, alignof(std::max_align_t));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return vantorel::testing::CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return vantorel::testing::CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
