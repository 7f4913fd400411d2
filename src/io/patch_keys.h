#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/patch.h"

namespace vantorel::io {

inline constexpr const char* kPatchTextTooLongMessage = "Patch text field is too long";

// Entries of the key table, and how many of them are written (all but the setter-only key).
inline constexpr std::size_t kPatchKeyCount = 7467;
inline constexpr std::size_t kWrittenPatchKeyCount = 7466;

// One key of the patch text and the field of a patch it stores. `set` takes the raw value text
// and throws std::runtime_error for text the field cannot hold; `get` is empty for a key that is
// only ever read.
struct Binding {
  std::string name;
  std::function<std::string(const dsp::Patch&)> get;
  std::function<void(dsp::Patch&, std::string_view)> set;
};

// The key table in file order. It is the same for every patch, so it is built once, on first
// use, and shared by every reader and writer on any thread.
const std::vector<Binding>& PatchKeyTable();

// The stages and marks a written text always shows derived. A writer calls this on its copy of
// each patch before writing it; a reader calls it on the blank patch before applying any line,
// so the file's values win.
void DeriveTextFields(dsp::Patch& patch);

}  // namespace vantorel::io
