/*
 * Converts the layout document and the element adjustments into two preference texts and back, and
 * writes those texts to disk. Encode renders the document's items text and one line per
 * adjustment: a quoted key, x, y, w, h, the source-relative flag and the composition version.
 * ReadAdjustments parses such lines back, skipping any it cannot use and clamping values into
 * range. Save and WriteBackup put texts on disk through whole-file replacement, turning LF into CR
 * LF where the header asks for it.
 */
#include "desktop/layout/layout_persistence.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>

#include "core/number_text.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/layout/layout_text.h"
#include "io/atomic_file.h"

namespace vantorel::desktop {
namespace {

// Nine significant digits are enough for any float to read back as the same value, so an
// adjustment saved and read again compares equal to the one encoded.
constexpr int kFloatDigits = 9;

std::filesystem::path PathOf(const juce::File& file) {
  return std::filesystem::path(file.getFullPathName().toStdString());
}

// Replaces the file's bytes whole, creating its folder first. The texts are written as bytes,
// not through a framework string, so that whatever a label holds goes to disk unchanged.
bool ReplaceWithBytes(const juce::File& file, std::string_view bytes) {
  // A default File has no path and is refused before any folder is created.
  if (file == juce::File() || !file.getParentDirectory().createDirectory().wasOk()) return false;
  return io::ReplaceFileWithBytes(PathOf(file), bytes) == io::AtomicWriteStatus::Written;
}

// Each LF gets a CR placed before it, and room for the added CRs is reserved exactly. For example,
// "a\nb\n" (4 bytes) becomes "a\r\nb\r\n" (6 bytes).
std::string WithCrLf(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() +
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  for (const char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

void ReadAdjustmentLine(std::istream& line, LayoutAdjustments& adjustments) {
  std::string key;
  LayoutAdjustment a;
  // The key and all four numbers must be present; otherwise the whole line is dropped.
  if (!ReadLayoutQuoted(line, key) || !core::ReadNumberField(line, a.x) ||
      !core::ReadNumberField(line, a.y) || !core::ReadNumberField(line, a.w) ||
      !core::ReadNumberField(line, a.h))
    return;
  // Keys are element identity keys, always text; bytes that are not UTF-8 name no element.
  if (!juce::CharPointer_UTF8::isValidString(key.data(), static_cast<int>(key.size()))) return;
  int flag = 0;
  if (core::ReadNumberField(line, flag)) {
    // Any nonzero number counts as source-relative. So "… 2 7" gives sourceRelative true and,
    // because 2 is not a flag, version 0.
    a.sourceRelative = flag != 0;
    // Only 0 and 1 are flags; any other number ends the line, so the version stays 0.
    if (flag == 0 || flag == 1) {
      std::int32_t version = 0;
      if (core::ReadNumberField(line, version)) a.compositionVersion = version;
    }
  }
  // Checked after the optional fields are read, so a line with a non-finite value is dropped even
  // when its flag read correctly.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.w) || !std::isfinite(a.h))
    return;
  a.x = std::clamp(a.x, -kAdjustmentMaxX, kAdjustmentMaxX);
  a.y = std::clamp(a.y, -kAdjustmentMaxY, kAdjustmentMaxY);
  a.w = std::clamp(a.w, kAdjustmentMinSize, kAdjustmentMaxFactor);
  // Height is in pixels when source-relative and a factor otherwise, so its upper bound depends on
  // the mode.
  a.h = std::clamp(a.h, kAdjustmentMinSize,
                   a.sourceRelative ? kAdjustmentMaxPixels : kAdjustmentMaxFactor);
  a.compositionVersion = std::max(a.compositionVersion, 0);
  // A later line with the same key replaces the earlier one.
  adjustments.insert_or_assign(juce::String::fromUTF8(key.data(), static_cast<int>(key.size())), a);
}

}  // namespace

std::optional<LayoutAdjustment> StorableAdjustment(const LayoutAdjustment& a) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.w) || !std::isfinite(a.h))
    return std::nullopt;
  LayoutAdjustment s = a;
  // A plain vertical offset gets the tighter layout-file bound (2) rather than the read bound
  // (20000), so a layout file accepts what is stored.
  const float maxY = a.sourceRelative ? kAdjustmentMaxY : kAdjustmentMaxPlainY;
  s.x = std::clamp(a.x, -kAdjustmentMaxX, kAdjustmentMaxX);
  s.y = std::clamp(a.y, -maxY, maxY);
  s.w = std::clamp(a.w, kAdjustmentMinSize, kAdjustmentMaxFactor);
  s.h = std::clamp(a.h, kAdjustmentMinSize,
                   a.sourceRelative ? kAdjustmentMaxPixels : kAdjustmentMaxFactor);
  s.compositionVersion = std::clamp(a.compositionVersion, 0, kAdjustmentMaxCompositionVersion);
  return s;
}

bool LayoutPersistenceSnapshot::operator==(const LayoutPersistenceSnapshot& other) const {
  return itemsText == other.itemsText && adjustmentsText == other.adjustmentsText &&
         adjustments == other.adjustments;
}

namespace LayoutPersistence {

LayoutPersistenceSnapshot Encode(const LayoutDocument& document,
                                 const LayoutAdjustments& adjustments) {
  LayoutPersistenceSnapshot snapshot;
  std::ostringstream items;
  document.Write(items);
  snapshot.itemsText = items.str();

  std::ostringstream lines;
  // With the classic locale, numbers are always written with a '.' decimal point, matching
  // ReadAdjustments, which reads each line in the same locale.
  lines.imbue(std::locale::classic());
  lines << std::setprecision(kFloatDigits);
  for (const auto& [key, a] : adjustments) {
    WriteLayoutQuoted(lines, key.toStdString());
    lines << ' ' << a.x << ' ' << a.y << ' ' << a.w << ' ' << a.h << ' '
          << (a.sourceRelative ? 1 : 0) << ' ' << a.compositionVersion << '\n';
  }
  snapshot.adjustmentsText = lines.str();
  snapshot.adjustments = adjustments;
  return snapshot;
}

LayoutAdjustments ReadAdjustments(std::istream& in) {
  LayoutAdjustments adjustments;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    line.imbue(std::locale::classic());
    ReadAdjustmentLine(line, adjustments);
  }
  return adjustments;
}

LayoutAdjustments ReadAdjustmentsFile(const juce::File& file) {
  std::ifstream in(PathOf(file), std::ios::binary);
  if (!in) return {};
  return ReadAdjustments(in);
}

LayoutDocument ReadItemsFile(const juce::File& itemsFile) {
  std::ifstream in(PathOf(itemsFile), std::ios::binary);
  if (!in) return {};
  return LayoutDocument::Read(in);
}

bool Save(const juce::File& file, const LayoutPersistenceSnapshot& snapshot) {
  const bool items = ReplaceWithBytes(ElementLayoutItemsFile(file), WithCrLf(snapshot.itemsText));
  // Both writes run even if the first one fails, because each result is taken before the two are
  // combined.
  const bool adjustments = ReplaceWithBytes(file, snapshot.adjustmentsText);
  return items && adjustments;
}

bool WriteBackup(const juce::File& file, const juce::String& name,
                 const std::string& adjustmentsText) {
  juce::File backup = file.getSiblingFile(name);
  // An existing backup is never overwritten; a free numbered sibling name is used instead.
  if (backup.exists()) backup = backup.getNonexistentSibling(true);
  return ReplaceWithBytes(backup, WithCrLf(adjustmentsText));
}

}  // namespace LayoutPersistence
}  // namespace vantorel::desktop
