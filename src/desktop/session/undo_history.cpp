/*
 * Implements the history's reset, commit and label lookups: a commit truncates the redo tail,
 * appends, moves the cursor to the new last entry, then trims from the oldest end.
 */
#include "desktop/session/undo_history.h"

#include <utility>

namespace vantorel::desktop {

UndoHistory::UndoHistory(std::size_t maxEntries, std::size_t maxBytes)
    : maxEntries(maxEntries), maxBytes(maxBytes) {}

void UndoHistory::Reset(std::string state) {
  entries.clear();
  entries.push_back({std::move(state), {}});
  cursor = 0;
}

bool UndoHistory::Commit(std::string state, std::string label) {
  if (entries.empty()) {
    Reset(std::move(state));
    return false;
  }
  // An unchanged state appends nothing and keeps any redo steps.
  if (entries[cursor].state == state) return false;

  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, entries.end());
  entries.push_back({std::move(state), std::move(label)});
  cursor = entries.size() - 1;

  std::size_t total = 0;
  for (const auto& entry : entries) total += entry.state.size();
  // The two newest entries always stay, so a single huge state still leaves one step to undo.
  std::size_t drop = 0;
  // Example: maxBytes 10 and three 8-byte states give total 24, so the oldest is dropped (total
  // 16); then only two remain and the loop stops over the limit.
  while (entries.size() - drop > 2 && (entries.size() - drop > maxEntries || total > maxBytes)) {
    total -= entries[drop].state.size();
    ++drop;
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
  // The cursor was the last index, so it stays in range after dropping.
  cursor -= drop;
  return true;
}

const std::string& UndoHistory::UndoLabel() const {
  return CanUndo() ? entries[cursor].label : empty;
}

const std::string& UndoHistory::RedoLabel() const {
  return CanRedo() ? entries[cursor + 1].label : empty;
}

}  // namespace vantorel::desktop
