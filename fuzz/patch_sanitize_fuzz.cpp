// Fuzzes the patch sanitiser: bytes fill a new patch, and sanitising must leave no NaN or
// infinity in any float field and must change nothing when applied a second time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "patch_bytes.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "patch_sanitize_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantorel::dsp::Patch;
  // Patches are large: keep them off the fuzzer's small stack.
  auto once = std::make_unique<Patch>();
  vantorel::fuzz::FillPatchBytes(*once, data, size);
  vantorel::dsp::SanitizePatch(*once);
  vantorel::fuzz::ForEachFloat(*once, [](float& x) {
    if (!std::isfinite(x)) Fail("a float field is not finite after sanitising");
  });
  auto twice = std::make_unique<Patch>(*once);
  vantorel::dsp::SanitizePatch(*twice);
  // No NaN is left, so member-wise equality is the right test (padding bytes do not count).
  if (!(*twice == *once)) Fail("sanitising twice differs from sanitising once");
  return 0;
}
