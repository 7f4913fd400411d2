#pragma once

#include <filesystem>

#include "io/patch_document.h"

namespace vantorel::io {

// One patch file rewritten to bring its tags to an undo step: the document as read, and the same
// document with the step's tags.
struct TagEditChange {
  std::filesystem::path path;
  PatchDocument before;
  PatchDocument after;
};

}  // namespace vantorel::io

namespace vantorel::desktop {

inline constexpr const char* kUndoRoot = "VantorelUndo";
inline constexpr const char* kInvalidUndoState = "Invalid undo state";
inline constexpr const char* kTagsChangedOutside =
    "Patch tags changed outside Vantorel; file was not overwritten.";
inline constexpr const char* kEditPatchTagsLabel = "Edit patch tags";

// Writes `document` beside `path` first and renames it over the file, so a failed write leaves
// the old file whole. Throws on failure.
void WritePatchFileSafely(const std::filesystem::path& path, const io::PatchDocument& document);

}  // namespace vantorel::desktop
