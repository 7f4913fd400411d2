/*
 * Reads and writes the board file and the boxes file as blank-separated text, and turns stored box
 * fractions into pixel rectangles. Both readers walk the text with one Tokens cursor and read each
 * item as a chain of fields. The first refused field ends the body, so everything read before it
 * is kept. Values are clamped or filtered on the way in, while the writers emit what they are
 * given and leave range rules to the next read.
 */
#include "desktop/board/board_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace vantorel::desktop::board_files {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads whitespace-separated tokens. A number is one whole blank-delimited field read by the
// instrument's number readers: "12abc", "nan" or a value beyond the target's range is no number
// the files ever held, and a failed read leaves the reader failed.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  // Parses the field as an int, so a value beyond int range is refused even though the result is
  // long long; "1.6e2" reads as 160. A refused field is not consumed, so the next read meets the
  // same field again.
  std::optional<long long> Integer() {
    const std::optional<int> value = core::ReadWholeNumberAs<int>(Field());
    if (!value) return std::nullopt;
    Take();
    return *value;
  }

  std::optional<float> Number() {
    const std::optional<float> value = core::ReadFloatNumber(Field());
    if (!value) return std::nullopt;
    Take();
    return *value;
  }

  // Any non-blank character is a tag, digits included, and it is consumed alone: "C12" gives 'C',
  // then the field "12".
  std::optional<char> Tag() {
    SkipBlanks();
    if (pos_ >= text_.size()) return std::nullopt;
    return text_[pos_++];
  }

  // A quoted name with backslash escapes, or one blank-delimited word.
  std::optional<std::string> Name() {
    SkipBlanks();
    if (pos_ >= text_.size()) return std::nullopt;
    std::string name;
    if (text_[pos_] != '"') {
      while (pos_ < text_.size() && !IsBlank(text_[pos_])) name += text_[pos_++];
      return name;
    }
    // Scans with a local index so pos_ moves only once the closing quote is found. An unterminated
    // name, or one ending in a lone backslash, leaves the cursor on the opening quote. A backslash
    // keeps the next character as it is.
    std::size_t p = pos_ + 1;
    while (p < text_.size()) {
      const char c = text_[p++];
      if (c == '"') {
        pos_ = p;
        return name;
      }
      if (c == '\\') {
        if (p >= text_.size()) break;
        name += text_[p++];
      } else {
        name += c;
      }
    }
    return std::nullopt;  // no closing quote: the name never ended
  }

 private:
  // The blank-delimited field at the read position (after blanks), not yet taken.
  std::string_view Field() {
    SkipBlanks();
    end_ = pos_;
    while (end_ < text_.size() && !IsBlank(text_[end_])) ++end_;
    return text_.substr(pos_, end_ - pos_);
  }
  void Take() { pos_ = end_; }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

int ClampControlWidth(int width) {
  return std::clamp(width, kMinControlWidth, kMaxControlWidth);
}

int ClampControlHeight(int height) {
  return std::clamp(height, kMinControlHeight, kMaxControlHeight);
}

PerformanceSize ClampSectionSize(int width, int height) {
  return {std::clamp(width, kMinSectionWidth, kMaxSectionWidth),
          std::clamp(height, kMinSectionHeight, kMaxSectionHeight)};
}

bool IsUsableSlot(long long slot) {
  return slot >= 1 && slot < kSlotLimit;
}

BoardFileContent ReadBoardText(std::string_view text) {
  BoardFileContent content;
  Tokens in(text);
  // No number first leaves version 0. A number outside 1..4 is kept so the caller can tell a newer
  // format, but its body is not read.
  const std::optional<long long> header = in.Integer();
  if (!header) return content;
  content.version = static_cast<int>(*header);
  if (!content.Readable()) return content;

  if (content.version == 1) {
    // Version 1 holds bare ids: ids in 0..225 get the default size, other ids are skipped, and the
    // first field that is no int ends the body.
    while (const std::optional<long long> id = in.Integer())
      if (*id >= 0 && *id <= kLastControlId)
        content.items.push_back(
            {'C', static_cast<int>(*id), kDefaultControlSize.width, kDefaultControlSize.height, 0});
    return content;
  }

  // Versions 2 to 4 share one grammar, with items in any order. A short or malformed item ends the
  // body. An item read whole but out of range is consumed and skipped, and sizes are clamped: "C
  // 12 700 50" keeps control 12 at 600 x 112.
  while (const std::optional<char> tag = in.Tag()) {
    if (*tag == 'C') {
      const auto id = in.Integer();
      const auto w = id ? in.Integer() : std::nullopt;
      const auto h = w ? in.Integer() : std::nullopt;
      if (!h) break;
      if (*id < 0 || *id > kLastControlId) continue;
      content.items.push_back({'C', static_cast<int>(*id), ClampControlWidth(static_cast<int>(*w)),
                               ClampControlHeight(static_cast<int>(*h)), 0});
    } else if (*tag == 'K') {
      const auto id = in.Integer();
      const auto slot = id ? in.Integer() : std::nullopt;
      if (!slot) break;
      if (*id < 0 || *id > kLastControlId || !IsUsableSlot(*slot)) continue;
      content.items.push_back({'K', static_cast<int>(*id), 0, 0, static_cast<int>(*slot)});
    } else if (*tag == 'S') {
      const auto name = in.Name();
      const auto w = name ? in.Integer() : std::nullopt;
      const auto h = w ? in.Integer() : std::nullopt;
      if (!h) break;
      // A repeated name replaces the earlier entry, here and for the flags below, where any
      // nonzero number means open.
      content.sections[*name] = ClampSectionSize(static_cast<int>(*w), static_cast<int>(*h));
    } else if (*tag == 'R' || *tag == 'M') {
      const auto name = in.Name();
      const auto flag = name ? in.Integer() : std::nullopt;
      if (!flag) break;
      (*tag == 'R' ? content.racks : content.modules)[*name] = *flag != 0;
    } else {
      break;
    }
  }
  return content;
}

std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    // Because the writer always quotes, Tokens::Name reads back any name, including empty ones and
    // ones with blanks.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string WriteBoardText(bool boxMode, const std::vector<BoardFileControl>& controls,
                           const std::map<std::string, PerformanceSize>& sections,
                           const std::map<std::string, bool>& racks,
                           const std::map<std::string, bool>& modules) {
  std::string out = std::to_string(boxMode ? kBoxBoardVersion : kMainBoardVersion) + "\n";
  for (const BoardFileControl& c : controls)
    out += "C " + std::to_string(c.id) + " " + std::to_string(c.width) + " " +
           std::to_string(c.height) + "\n";
  for (const auto& [name, size] : sections)
    out += "S " + QuoteName(name) + " " + std::to_string(size.width) + " " +
           std::to_string(size.height) + "\n";
  for (const auto& [name, open] : racks) out += "R " + QuoteName(name) + (open ? " 1\n" : " 0\n");
  for (const auto& [name, open] : modules) out += "M " + QuoteName(name) + (open ? " 1\n" : " 0\n");
  // K lines come last and only on the main board. A control with slot 0 still gets one, which the
  // reader skips because slots start at 1.
  if (!boxMode)
    for (const BoardFileControl& c : controls)
      out += "K " + std::to_string(c.id) + " " + std::to_string(c.slot) + "\n";
  return out;
}

// ---- boxes -----------------------------------------------------------------------------------

bool AcceptBoxRecord(BoxesContent& content, BoxRecord record) {
  if (record.id < kFirstBoxId || record.id > kLastBoxId) return false;
  // One test covers all four values: a NaN or an infinity in any of them makes the sum non-finite,
  // and so do finite values large enough to overflow it.
  const float sum = record.x + record.y + record.w + record.h;
  if (!std::isfinite(sum)) return false;
  if (content.boxes.size() >= kMaxBoxes) return false;
  for (const BoxRecord& b : content.boxes)
    if (b.id == record.id) return false;
  // After these clamps x + w may still pass 1; PlaceBox keeps the box inside its container.
  record.x = std::clamp(record.x, 0.0f, 1.0f);
  record.y = std::clamp(record.y, 0.0f, 1.0f);
  record.w = std::clamp(record.w, kMinBoxFraction, 1.0f);
  record.h = std::clamp(record.h, kMinBoxFraction, 1.0f);
  content.nextId = std::max(content.nextId, record.id + 1);
  content.boxes.push_back(std::move(record));
  return true;
}

void SettleNextId(BoxesContent& content) {
  // Every kept id is at most 1000000, so raising after the clamp keeps nextId within 1..1000001.
  content.nextId = std::clamp(content.nextId, kFirstBoxId, kLastBoxId + 1);
  for (const BoxRecord& b : content.boxes) content.nextId = std::max(content.nextId, b.id + 1);
}

BoxesContent ReadBoxesText(std::string_view text) {
  BoxesContent content;
  Tokens in(text);
  const auto version = in.Integer();
  if (!version) return content;
  content.version = static_cast<int>(*version);
  if (const auto next = in.Integer()) {
    content.nextId = static_cast<int>(*next);
    if (content.version == kBoxesVersion) {
      while (true) {
        BoxRecord r;
        const auto id = in.Integer();
        auto name = id ? in.Name() : std::nullopt;
        const auto x = name ? in.Number() : std::nullopt;
        const auto y = x ? in.Number() : std::nullopt;
        const auto w = y ? in.Number() : std::nullopt;
        const auto h = w ? in.Number() : std::nullopt;
        // A missing field ends reading, but a record refused by AcceptBoxRecord is only skipped.
        // "1 3 2 Left 0.1 0.2 0.5 0.05" keeps box 2 with h raised to 0.08 and nextId 3.
        if (!h) break;
        r.id = static_cast<int>(*id);
        r.name = std::move(*name);
        r.x = *x;
        r.y = *y;
        r.w = *w;
        r.h = *h;
        AcceptBoxRecord(content, std::move(r));
      }
    }
  }
  content.nextId = std::clamp(content.nextId, kFirstBoxId, kLastBoxId + 1);
  return content;
}

// Uses general format with six significant digits, so 1/12 prints as 0.0833333; a failed
// conversion writes "0".
std::string FractionText(float value) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::general, 6);
  if (ec != std::errc()) return "0";
  return std::string(buffer, ptr);
}

std::string WriteBoxesText(int nextId, const std::vector<BoxRecord>& boxes) {
  std::string out = "1 " + std::to_string(nextId) + "\n";
  for (const BoxRecord& b : boxes)
    out += std::to_string(b.id) + " " + QuoteName(b.name) + " " + FractionText(b.x) + " " +
           FractionText(b.y) + " " + FractionText(b.w) + " " + FractionText(b.h) + "\n";
  return out;
}

// ---- placement -------------------------------------------------------------------------------

namespace {

int RoundHalfAway(float value) {
  return static_cast<int>(std::lround(value));
}

// Products of huge fractions and sizes would not fit an int; placement clamps them anyway.
int ScaledPixels(float fraction, int size) {
  const float product = fraction * static_cast<float>(size);
  // A positive infinite product gives the whole size, and a negative one or NaN gives 0. Finite
  // products are clamped to plus or minus 1e9 so that lround's result fits an int.
  if (!std::isfinite(product)) return product > 0.0f ? size : 0;
  return RoundHalfAway(std::clamp(product, -1.0e9f, 1.0e9f));
}

}  // namespace

PixelRect PlaceBox(float fx, float fy, float fw, float fh, int width, int height) {
  PixelRect r;
  r.w = ScaledPixels(fw, width);
  // A 0.08 fraction of 1000 is 80 and becomes 220. In a 150-wide container the width is raised to
  // 220, then capped at 150.
  if (r.w < std::min(width, 220)) r.w = 220;
  r.w = std::min(r.w, width);
  r.h = ScaledPixels(fh, height);
  if (r.h < std::min(height, 150)) r.h = 150;
  r.h = std::min(r.h, height);
  r.x = ScaledPixels(fx, width);
  // The box is pulled left to keep its right edge inside: fx 0.9 in 1000 with w 220 gives 900,
  // then 780.
  r.x = r.x < 0 ? 0 : std::min(r.x, width - r.w);
  r.y = ScaledPixels(fy, height);
  r.y = r.y < 0 ? 0 : std::min(r.y, height - r.h);
  return r;
}

bool Overlaps(const PixelRect& a, const PixelRect& b) {
  if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return false;
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

PixelRect NewBoxSpot(int width, int height, const std::vector<PixelRect>& existing) {
  const int bw = std::min(std::max(width, 1), 340);
  const int bh = std::min(std::max(height, 1), 230);
  const int x0 = std::max(width - bw - 12, 0);
  PixelRect spot{x0, 12, bw, bh};
  // The search runs only when one row with its 12-pixel margin fits and boxes exist; otherwise the
  // top-right default stands.
  if (height >= bh + 12 && !existing.empty()) {
    bool found = false;
    // Rows step down by bh + 12, and the first row is always tried; columns step left by bw + 12
    // from x0. With width 1000 and height 800 the cells are x 648 and 296 on rows 12, 254 and 496.
    for (int y = 12; !found && (y == 12 || y + bh <= height); y += bh + 12) {
      for (int x = x0; x >= 0; x -= bw + 12) {
        const PixelRect candidate{x, y, bw, bh};
        if (std::none_of(existing.begin(), existing.end(),
                         [&](const PixelRect& e) { return Overlaps(candidate, e); })) {
          spot = candidate;
          found = true;
          break;
        }
      }
    }
  }
  // Keeps the bottom inside when the container allows it: at height 200 the search is skipped and
  // y goes from 12 to 0.
  spot.y = std::min(spot.y, std::max(height - bh, 0));
  return spot;
}

}  // namespace vantorel::desktop::board_files
