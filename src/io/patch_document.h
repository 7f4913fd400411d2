#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dsp/patch.h"

namespace vantorel::io {

inline constexpr const char* kDefaultPatchName = "UNTITLED";

// The A/B morph pair: two whole sounds and where the morph rail sits between them.
struct PatchSnapshots {
  dsp::Patch a;
  dsp::Patch b;
  float position = 0.0f;  // 0 is A, 1 is B
};

// Everything one patch text holds. The pair is shared between copies and read-only once the
// document has been handed on: whoever wants another pair builds a new one.
struct PatchDocument {
  dsp::Patch patch;
  std::string name = kDefaultPatchName;
  std::shared_ptr<PatchSnapshots> snapshots;  // empty: no A/B pair
  std::vector<std::string> tags;

  PatchDocument() = default;
  PatchDocument(const PatchDocument&) = default;
  PatchDocument& operator=(const PatchDocument&) = default;
  // A moved-from document is left with an empty name, no pair and no tags; the patch, a plain
  // record, is copied.
  PatchDocument(PatchDocument&& other) noexcept;
  PatchDocument& operator=(PatchDocument&& other) noexcept;
  ~PatchDocument() = default;
};

}  // namespace vantorel::io
