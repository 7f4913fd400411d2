#pragma once

#include <cstddef>
#include <string>

// Layout files at the edge of what a file may hold, shared by the window's tests and the editor
// benchmarks: the heaviest ones the checks let through and the heaviest ones they refuse.
namespace vantorel::test {

// What a generated layout holds. Each list names the control ids from 0 up (226 is every id the
// catalogue numbers) followed by its sections; a list holds at most 354 entries and a layout at
// most 64 boxes, 4096 workbench entries and 4096 element adjustments.
struct LayoutContents {
  int boxes = 64;
  int controlsPerBox = 226;
  int sectionsPerBox = 128;
  int boardControls = 226;
  int boardSections = 128;
  int workbenchEntries = 0;
  int adjustments = 0;
};

// A complete layout file of those contents, every number inside its range.
inline std::string LayoutFileOf(const LayoutContents& contents) {
  const auto list = [](const char* head, int controls, int sections) {
    std::string text = head;
    for (int id = 0; id < controls; ++id)
      text += "<Control id=\"" + std::to_string(id) + "\" w=\"128\" h=\"148\" temporary=\"0\"/>";
    for (int s = 0; s < sections; ++s)
      text += "<Section name=\"Section " + std::to_string(s) + "\" w=\"300\" h=\"200\"/>";
    return text + "</Controls>";
  };
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<VantorelLayout version=\"1\" name=\"Heavy\"><Layout presentation=\"0\" mode=\"perform\" "
      "keyHeight=\"162\" browser=\"258\" inspector=\"136\" order=\"0 1 2 3 4 5 6 7 8 9 10 11 \">"
      "<Workspace panelWidth=\"0\" panelHeight=\"0\" wave=\"224\" rail=\"128\" drawer=\"320\">" +
      list("<Controls version=\"4\">", contents.boardControls, contents.boardSections) +
      "<Boxes next=\"" + std::to_string(contents.boxes + 1) + "\">";
  for (int b = 0; b < contents.boxes; ++b) {
    const std::string id = std::to_string(b + 1);
    // Box boards write their lists without a version.
    text += "<Box id=\"" + id + "\" name=\"BOX " + id + "\" x=\"" + std::to_string((b % 8) / 8.0) +
            "\" y=\"" + std::to_string((b / 8) / 8.0) + "\" w=\"0.125\" h=\"0.125\">" +
            list("<Controls>", contents.controlsPerBox, contents.sectionsPerBox) + "</Box>";
  }
  text += "</Boxes><Workbench>";
  for (int e = 0; e < contents.workbenchEntries; ++e)
    text += "<Size key=\"group-" + std::to_string(e) + "\" w=\"400\" h=\"300\"/>";
  text += "</Workbench></Workspace><Elements><Items>VANTOREL_LAYOUT_ITEMS 1 1\n</Items>";
  for (int a = 0; a < contents.adjustments; ++a)
    text += "<Adjustment key=\"root/element-" + std::to_string(a) +
            "\" x=\"0.01\" y=\"0.02\" w=\"1\" h=\"1\" sourceRelative=\"0\"/>";
  return text + "</Elements></Layout></VantorelLayout>\n";
}

// The heaviest layout a file may hold: 64 boxes each listing every control id once (and sections
// up to the list's 354 entries), beside a board of the same and full workbench and element lists.
inline LayoutContents HeaviestContents() {
  return {64, 226, 128, 226, 128, 4096, 4096};
}

// A layout a musician plausibly keeps: 30 boxes of 9 controls beside a board of 30.
inline LayoutContents PlausibleContents() {
  return {30, 9, 0, 30, 0, 0, 0};
}

// The largest file a layout may be (4 MiB) in another root: a Layout element holding nothing
// but short runs of text between empty elements, well over a million parts to build as it stands.
inline std::string TextRunsFile(const std::string& root = "VantorelLayout version=\"1\"",
                                std::size_t bytes = std::size_t{4} * 1024 * 1024) {
  const std::string head = "<" + root + "><Layout>";
  const std::string tail = "</Layout></" + root.substr(0, root.find(' ')) + ">";
  const std::string run = "x<a/>";
  std::string text = head;
  text.reserve(bytes);
  while (text.size() + run.size() + tail.size() <= bytes) text += run;
  return text + tail;
}

// The largest file a layout may be, its Layout element holding empty elements of the most
// attributes an element may have (256): half a million attributes to build.
inline std::string AttributesFile(std::size_t bytes = std::size_t{4} * 1024 * 1024) {
  const std::string head = "<VantorelLayout version=\"1\"><Layout>";
  const std::string tail = "</Layout></VantorelLayout>";
  std::string element = "<a";
  for (int i = 0; i < 256; ++i) element += " n" + std::to_string(i) + "=\"\"";
  element += "/>";
  std::string text = head;
  text.reserve(bytes);
  while (text.size() + element.size() + tail.size() <= bytes) text += element;
  return text + tail;
}

}  // namespace vantorel::test
