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

// One key of the patch text bound to one field of one patch. `set` takes the raw value text and
// throws std::runtime_error for text the field cannot hold; `get` is empty for a key that is
// only ever read.
struct Binding {
  std::string name;
  std::function<std::string()> get;
  std::function<void(std::string_view)> set;
};

// The key table in file order, bound to `patch`, which must outlive the table and stay put.
// Building it resolves the patch's release stages and recomputes its mod routes' bypass marks, so
// a written text always shows them derived; a reader builds it before applying any line, so the
// file's values win.
std::vector<Binding> Bindings(dsp::Patch& patch);

// What building the table does to its patch. A writer that reuses one table for several patches,
// copying each into the bound patch in turn, calls this after each copy.
void DeriveTextFields(dsp::Patch& patch);

}  // namespace vantorel::io
