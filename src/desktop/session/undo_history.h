#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantorel::desktop {

inline constexpr std::size_t kUndoMaxEntries = 128;
inline constexpr std::size_t kUndoMaxBytes = 33'554'432;

// The editor's undo and redo: a linear list of whole-state texts with a cursor on the entry that
// matches the editor's present state. The texts are opaque here; they are only stored, compared
// byte for byte with the entry at the cursor, and handed back.
class UndoHistory {
 public:
  struct Entry {
    std::string state;
    std::string label;  // the action that led here from the entry before; empty for the first
  };

  explicit UndoHistory(std::size_t maxEntries = kUndoMaxEntries,
                       std::size_t maxBytes = kUndoMaxBytes);

  // One entry with this state and no label, under the cursor.
  void Reset(std::string state);
  // Appends after the cursor, dropping the redo steps, and trims the oldest entries to the
  // limits (never below two). False when nothing was appended: the history was empty (it is reset
  // to the state instead) or the state equals the one at the cursor.
  bool Commit(std::string state, std::string label);

  std::size_t Count() const { return entries.size(); }
  bool CanUndo() const { return !entries.empty() && cursor != 0; }
  bool CanRedo() const { return cursor + 1 < entries.size(); }
  // What an undo would take back: the label of the entry at the cursor.
  const std::string& UndoLabel() const;
  // What a redo would bring back: the label of the entry after the cursor.
  const std::string& RedoLabel() const;

  std::vector<Entry> entries;  // oldest first
  std::size_t cursor = 0;
  std::size_t maxEntries;
  std::size_t maxBytes;                   // only state texts count
  static inline const std::string empty;  // handed back where there is no entry
};

}  // namespace vantorel::desktop
