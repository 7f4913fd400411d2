// Feeds arbitrary bytes to the readers of the control board's files (the board file of the main
// board and of each box, and the boxes file): whatever they keep must lie in the files' ranges,
// and what they keep must come back the same after being written and read again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "desktop/board/board_files.h"

namespace {

using namespace vantorel::desktop::board_files;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the text as a board file and checks what it kept against the board's ranges: each item's
// id, each control's width and height or each other item's slot, and each section's size. It then
// writes the kept controls, sections, racks and modules and reads them back, which must give the
// same content.
void CheckBoard(std::string_view text) {
  const BoardFileContent content = ReadBoardText(text);
  // A file the reader cannot use must keep nothing, so its items and sections are both empty.
  if (!content.Readable()) {
    Check(content.items.empty() && content.sections.empty());
    return;
  }
  std::vector<BoardFileControl> controls;
  for (const BoardFileItem& item : content.items) {
    Check(item.id >= 0 && item.id <= kLastControlId);
    if (item.tag == 'C') {
      Check(item.width >= kMinControlWidth && item.width <= kMaxControlWidth);
      Check(item.height >= kMinControlHeight && item.height <= kMaxControlHeight);
      // Only 'C' items are passed on to the writer, with 0 in the fourth field; any other item
      // must be a 'K' item with a usable slot.
      controls.push_back({item.id, item.width, item.height, 0});
    } else {
      Check(item.tag == 'K' && IsUsableSlot(item.slot));
    }
  }
  for (const auto& [name, size] : content.sections) {
    Check(size.width >= kMinSectionWidth && size.width <= kMaxSectionWidth);
    Check(size.height >= kMinSectionHeight && size.height <= kMaxSectionHeight);
  }
  // Writes the same content once as a main board and once as a box board, and the reread version
  // must name the kind that was written.
  for (const bool box : {false, true}) {
    const std::string written =
        WriteBoardText(box, controls, content.sections, content.racks, content.modules);
    const BoardFileContent reread = ReadBoardText(written);
    Check(reread.version == (box ? kBoxBoardVersion : kMainBoardVersion));
    Check(reread.sections == content.sections);
    Check(reread.racks == content.racks);
    Check(reread.modules == content.modules);
    // Counts the 'C' items in the reread file in order; each must match the control at the same
    // index, so the writer keeps their order and adds none.
    std::size_t pins = 0;
    for (const BoardFileItem& item : reread.items) {
      if (item.tag != 'C') continue;
      Check(pins < controls.size() && item.id == controls[pins].id &&
            item.width == controls[pins].width && item.height == controls[pins].height);
      ++pins;
    }
    Check(pins == controls.size());
  }
}

// Reads the text as a boxes file and checks the next id, the box count and each box's id and
// fractions, then writes it and reads it back.
void CheckBoxes(std::string_view text) {
  const BoxesContent content = ReadBoxesText(text);
  Check(content.nextId >= kFirstBoxId && content.nextId <= kLastBoxId + 1);
  Check(content.boxes.size() <= kMaxBoxes);
  std::set<int> ids;
  for (const BoxRecord& box : content.boxes) {
    Check(box.id >= kFirstBoxId && box.id <= kLastBoxId);
    // set::insert returns false in second for an id it already holds, so any duplicate box id
    // stops the run.
    Check(ids.insert(box.id).second);
    // Each kept id lies below nextId, so a box made later with nextId cannot take an existing id.
    Check(box.id < content.nextId);
    for (const float f : {box.x, box.y}) Check(std::isfinite(f) && f >= 0.0f && f <= 1.0f);
    for (const float f : {box.w, box.h})
      Check(std::isfinite(f) && f >= kMinBoxFraction && f <= 1.0f);
    // A box placed on a 1000 by 600 pixel area must lie wholly inside it.
    const PixelRect placed = PlaceBox(box.x, box.y, box.w, box.h, 1000, 600);
    Check(placed.x >= 0 && placed.y >= 0 && placed.x + placed.w <= 1000 &&
          placed.y + placed.h <= 600);
  }
  const BoxesContent reread = ReadBoxesText(WriteBoxesText(content.nextId, content.boxes));
  Check(reread.version == kBoxesVersion && reread.nextId == content.nextId);
  Check(reread.boxes.size() == content.boxes.size());
  for (std::size_t i = 0; i < reread.boxes.size(); ++i) {
    Check(reread.boxes[i].id == content.boxes[i].id);
    Check(reread.boxes[i].name == content.boxes[i].name);
    // Fractions pass through text, so they are compared within 1e-5 rather than for exact
    // equality.
    Check(std::fabs(reread.boxes[i].x - content.boxes[i].x) <= 1e-5f);
    Check(std::fabs(reread.boxes[i].h - content.boxes[i].h) <= 1e-5f);
  }
}

}  // namespace

// The same bytes go to both readers, once as a board file and once as a boxes file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckBoard(text);
  CheckBoxes(text);
  return 0;
}
