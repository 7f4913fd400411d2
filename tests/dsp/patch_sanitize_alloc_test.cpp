// The patch rules run on the audio thread too (the engine re-applies tempo sync and macros to its
// working copy): sanitising, morphing, tempo sync, macros and rhythm rules must never reach the
// heap. This binary counts every global allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "dsp/patch_morph.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load()) allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (counting.load()) allocations.fetch_add(1);
  const auto align = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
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

namespace vantorel::dsp {
namespace {

// Counts the allocations made while `run` executes.
template <typename Run>
std::size_t AllocationsDuring(Run&& run) {
  allocations.store(0);
  counting.store(true);
  run();
  counting.store(false);
  return allocations.load();
}

TEST(PatchSanitizeAllocation, CounterSeesAnAllocation) {
  int* volatile kept = nullptr;
  EXPECT_EQ(AllocationsDuring([&] { kept = new int(3); }), 1u);
  delete kept;
}

TEST(PatchSanitizeAllocation, PatchRulesAllocateNothing) {
  // Patches are large: they live on the heap, made before counting starts.
  auto a = std::make_unique<Patch>();
  auto b = std::make_unique<Patch>();
  auto out = std::make_unique<Patch>();
  a->performance.mode = PerformanceMode::Arpeggio;
  a->tempo.control[147] = 17;
  b->filter.cutoff = 900.0f;
  b->mod.lfo[0].phase = -3.5f;
  const ControlId ids[] = {kControlCutoff, kControlGain};
  EXPECT_EQ(AllocationsDuring([&] {
              SanitizePatch(*a);
              WriteControl(*a, ControlId(147), 0.4f);
              ResolveReleaseStages(*b);
              *out = MorphPatches(*a, *b, 0.3f);
              ApplyTempoSync(*out, 133.0f);
              CreateRelativeMacro(*out, ids, "MACRO");
              out->macro[0].amount = 0.5f;
              ApplyRelativeMacros(*out);
              AddRhythmModule(out->rhythm, false);
              SanitizeRhythm(out->rhythm);
            }),
            0u);
  EXPECT_TRUE(HasNoteArp(a->rhythm));
}

}  // namespace
}  // namespace vantorel::dsp
