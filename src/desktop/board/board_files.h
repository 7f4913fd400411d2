#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/layout/performance_layout.h"

// The text formats of the control board's own files: the board file of the main board and of
// each box's board, and the boxes file. Readers never fail: they keep what they could read up to
// the first malformed item. Writers produce the exact text the readers take back.
namespace vantorel::desktop::board_files {

// ---- the board file --------------------------------------------------------------------------

inline constexpr int kMainBoardVersion = 4;
inline constexpr int kBoxBoardVersion = 2;
inline constexpr int kOldestBoardVersion = 1;

// Cell sizes a stored control may take, and sizes a stored section may take.
inline constexpr int kMinControlWidth = 100;
inline constexpr int kMaxControlWidth = 600;
inline constexpr int kMinControlHeight = 112;
inline constexpr int kMaxControlHeight = 360;
inline constexpr int kMinSectionWidth = 120;
inline constexpr int kMaxSectionWidth = 2400;
inline constexpr int kMinSectionHeight = 0;
inline constexpr int kMaxSectionHeight = 1800;

// Layout slots stay far enough below the int range that the caption's key (slot + 1) and every
// sum of slots the board forms cannot overflow.
inline constexpr int kSlotLimit = 1 << 30;

// The largest control id a board pins.
inline constexpr int kLastControlId = 225;

int ClampControlWidth(int width);
int ClampControlHeight(int height);
PerformanceSize ClampSectionSize(int width, int height);
bool IsUsableSlot(long long slot);

// One item of the board file body, in file order: a pinned control with its size (tag 'C';
// version 1 ids come as 'C' with the default size) or a layout slot (tag 'K').
struct BoardFileItem {
  char tag = 'C';
  int id = 0;
  int width = kDefaultControlSize.width;  // clamped on reading
  int height = kDefaultControlSize.height;
  int slot = 0;  // K items only: 1 .. kSlotLimit - 1
  friend bool operator==(const BoardFileItem&, const BoardFileItem&) = default;
};

// What a board file holds. Names are UTF-8 as stored; maps keep byte order, which is the order
// the writer uses.
struct BoardFileContent {
  // 1..4 for a file the board understands; 0 when the file has no number first; any other
  // number as read (a newer format: the board neither reads nor replaces such a file).
  int version = 0;
  std::vector<BoardFileItem> items;
  std::map<std::string, PerformanceSize> sections;
  std::map<std::string, bool> racks;
  std::map<std::string, bool> modules;

  bool Readable() const { return version >= kOldestBoardVersion && version <= kMainBoardVersion; }
};

// Reads a board file's text. Ids outside 0..225 are skipped, sizes clamped, K lines with slots
// outside 1 .. kSlotLimit - 1 skipped; reading stops at the first malformed item or unknown tag.
BoardFileContent ReadBoardText(std::string_view text);

// One control as the writer sees it, in display order; temporary pins are left out by the
// caller.
struct BoardFileControl {
  int id = 0;
  int width = kDefaultControlSize.width;
  int height = kDefaultControlSize.height;
  int slot = 0;  // 0 when the control has no layout slot
};

// The exact text of a board file: the header ("2" on box boards, "4" otherwise), C lines, S, R
// and M lines in name order, and (except on box boards) K lines.
std::string WriteBoardText(bool boxMode, const std::vector<BoardFileControl>& controls,
                           const std::map<std::string, PerformanceSize>& sections,
                           const std::map<std::string, bool>& racks,
                           const std::map<std::string, bool>& modules);

// A name written between double quotes with a backslash before every quote and backslash.
std::string QuoteName(std::string_view name);

// ---- the boxes file --------------------------------------------------------------------------

inline constexpr int kBoxesVersion = 1;
inline constexpr std::size_t kMaxBoxes = 64;
inline constexpr int kFirstBoxId = 1;
inline constexpr int kLastBoxId = 1000000;
inline constexpr float kMinBoxFraction = 0.08f;

struct BoxRecord {
  int id = 0;
  std::string name;  // UTF-8
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  friend bool operator==(const BoxRecord&, const BoxRecord&) = default;
};

struct BoxesContent {
  int version = 0;  // 0 when the text does not begin with a number
  int nextId = 1;
  std::vector<BoxRecord> boxes;
};

// Applies the boxes file's rules to one more record: skips ids outside 1..1000000, records whose
// four numbers do not sum to a finite value, records past the 64th box and repeated ids;
// otherwise clamps the fractions, appends the box and raises nextId above its id. Used for the
// file and for boxes restored from a layout, so both obey one set of rules.
bool AcceptBoxRecord(BoxesContent& content, BoxRecord record);

// Clamps nextId into 1..1000001 and, when boxes are kept, above the largest id.
void SettleNextId(BoxesContent& content);

// Reads the boxes file's text; boxes only for version 1.
BoxesContent ReadBoxesText(std::string_view text);

// The exact text of the boxes file.
std::string WriteBoxesText(int nextId, const std::vector<BoxRecord>& boxes);

// A fraction in six significant digits, trailing zeros removed: 0.648, 0.0833333, 1, 1e-05.
std::string FractionText(float value);

// ---- box placement ---------------------------------------------------------------------------

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where a box with these fractions sits in a container: at least 220 x 150 unless the container
// is smaller, never larger than it, always inside it.
PixelRect PlaceBox(float fx, float fy, float fw, float fh, int width, int height);

// The spot of a new 340 x 230 box (smaller in a small container): the first free cell from the
// top right, in rows, or the top right corner when every cell is taken.
PixelRect NewBoxSpot(int width, int height, const std::vector<PixelRect>& existing);

// Whether two rectangles share area (touching edges do not).
bool Overlaps(const PixelRect& a, const PixelRect& b);

}  // namespace vantorel::desktop::board_files
