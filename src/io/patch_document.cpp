/*
 * Implements the document's moves: name and tags are taken with std::exchange, so the source keeps
 * empty ones, the pair pointer is moved, and a self-move assignment returns unchanged.
 */
#include "io/patch_document.h"

#include <utility>

namespace vantorel::io {

PatchDocument::PatchDocument(PatchDocument&& other) noexcept
    : patch(other.patch),
      name(std::exchange(other.name, {})),
      snapshots(std::move(other.snapshots)),
      tags(std::exchange(other.tags, {})) {}

PatchDocument& PatchDocument::operator=(PatchDocument&& other) noexcept {
  if (this == &other) return *this;
  patch = other.patch;
  name = std::exchange(other.name, {});
  snapshots = std::move(other.snapshots);
  tags = std::exchange(other.tags, {});
  return *this;
}

}  // namespace vantorel::io
