/*
 * Checks LayoutPreset, which reads, validates and writes layout files and refuses each fault by
 * throwing a runtime_error with its own message from layout_preset_message. Most cases start from
 * one complete sample file, change one thing through small Edit functions that walk a path of
 * first children by tag, and write the tree out again. Refusal then gives the expected message, or
 * the empty string for an accepted file. Other tests feed malformed text straight to Parse, store
 * what Parse accepts through Document and parse it again expecting the same tree, and drive Read
 * and Write on files in a temporary folder.
 */
#include "desktop/layout/layout_preset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

#include "desktop/browser/model_recipe.h"
#include "desktop/ends_in_time.h"
#include "desktop/heavy_layouts.h"
#include "desktop/hostile_xml.h"
#include "desktop/layout/layout_document.h"

namespace vantorel::desktop {
namespace {

namespace message = layout_preset_message;

// A complete arrangement as the main window captures it: two boxes besides the board's own
// controls, racks folded and open, a workbench entry of each kind, labels and two adjustments.
constexpr const char* kValidFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<VantorelLayout version="1" name="Stage">
  <Layout presentation="2" mode="perform" keyHeight="120" browser="240" inspector="150"
          order="3 1 2 0 4 5 6 7 8 9 10 11 ">
    <Workspace panelWidth="300" panelHeight="200" rail="80" drawer="120" wave="240">
      <Boxes next="5">
        <Box id="1" name="One" x="0.1" y="0.1" w="0.3" h="0.3">
          <Controls version="4">
            <Control id="7" w="128" h="148" temporary="1" change="Cutoff"/>
            <Rack name="FM" expanded="1"/>
          </Controls>
        </Box>
        <Box id="2" x="0" y="0" w="1" h="1"><Controls version="4"/></Box>
        <Box id="4" x="1" y="1" w="0.001" h="0.001"><Controls version="4"/></Box>
      </Boxes>
      <Controls version="4">
        <Control id="7" w="128" h="148" temporary="1" change="Resonance" layoutSlot="3"/>
        <Control id="225" w="0" h="10000"/>
        <Section name="FM / Operator routing" w="300" h="200"/>
        <Module name="FM / Operators" expanded="0"/>
      </Controls>
      <Workbench><Size key="a" w="10" h="20"/><Fold key="b" open="1"/></Workbench>
    </Workspace>
    <Elements>
      <Items>VANTOREL_LAYOUT_ITEMS 1 3
D "root/x" "X"
</Items>
      <Adjustment key="root/a" x="-2" y="150" w="0.5" h="300" sourceRelative="1" compositionVersion="2"/>
      <Adjustment key="root/b" x="2" y="-2" w="10" h="0.001" sourceRelative="0"/>
    </Elements>
  </Layout>
</VantorelLayout>
)";

// Parsed by the framework's parser, not by LayoutPreset::Parse, so every edit starts from the
// plain tree of the sample.
std::unique_ptr<juce::XmlElement> ValidDocument() {
  return juce::XmlDocument::parse(kValidFile);
}

// The element at a path of first children by tag, below the document's root.
juce::XmlElement& At(juce::XmlElement& root, std::initializer_list<const char*> path) {
  // An absent tag throws logic_error, which Refusal does not catch, so a wrong path fails the test
  // instead of reading as a refusal.
  juce::XmlElement* element = &root;
  for (const char* tag : path) {
    element = element->getChildByName(tag);
    if (element == nullptr) throw std::logic_error(std::string("no ") + tag);
  }
  return *element;
}

using Edit = std::function<void(juce::XmlElement& document)>;

// The valid file with one edit, as text.
std::string Edited(const Edit& edit) {
  // The framework writes the edited tree out again, so each case hands Parse a whole file,
  // declaration included.
  auto document = ValidDocument();
  edit(*document);
  return document->toString().toStdString();
}

// The path is copied into a vector because the returned function runs after this call has
// returned. An empty path edits the root element itself. These edit helpers follow the first child
// of each tag, so with several boxes only the first, the one with id 1, is reached.
Edit SetAttribute(std::initializer_list<const char*> path, const char* name, juce::String value) {
  std::vector<const char*> steps(path);
  return [steps, name, value](juce::XmlElement& document) {
    juce::XmlElement* element = &document;
    for (const char* tag : steps) element = element->getChildByName(tag);
    element->setAttribute(name, value);
  };
}

Edit RemoveAttribute(std::initializer_list<const char*> path, const char* name) {
  std::vector<const char*> steps(path);
  return [steps, name](juce::XmlElement& document) {
    juce::XmlElement* element = &document;
    for (const char* tag : steps) element = element->getChildByName(tag);
    element->removeAttribute(name);
  };
}

// The fragment is parsed again for each repetition, so `times` copies are appended after the
// element's existing children; the count limits below are reached this way.
Edit AddChild(std::initializer_list<const char*> path, juce::String xml, int times = 1) {
  std::vector<const char*> steps(path);
  return [steps, xml, times](juce::XmlElement& document) {
    juce::XmlElement* element = &document;
    for (const char* tag : steps) element = element->getChildByName(tag);
    for (int i = 0; i < times; ++i) element->addChildElement(juce::parseXML(xml).release());
  };
}

// Removes and deletes only the first child with that tag.
Edit RemoveChild(std::initializer_list<const char*> path, const char* tag) {
  std::vector<const char*> steps(path);
  return [steps, tag](juce::XmlElement& document) {
    juce::XmlElement* element = &document;
    for (const char* step : steps) element = element->getChildByName(step);
    element->removeChildElement(element->getChildByName(tag), true);
  };
}

// The string is built from the bytes together with their count. The message of a thrown
// runtime_error is returned, and an accepted file gives the empty string, which the case tables
// use to mean accepted.
std::string Refusal(const std::string& text) {
  try {
    LayoutPreset::Parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// Replaces the boxes by `count` valid ones with ids from 1.
Edit ManyBoxes(int count, int next) {
  // Every box covers its whole parent and holds an empty version-4 list. `next` is set apart from
  // the count so a case can put it well above the highest id, since an id at next is refused.
  return [count, next](juce::XmlElement& document) {
    juce::XmlElement& boxes =
        *document.getChildByName("Layout")->getChildByName("Workspace")->getChildByName("Boxes");
    boxes.deleteAllChildElements();
    boxes.setAttribute("next", next);
    for (int id = 1; id <= count; ++id) {
      auto box =
          juce::parseXML("<Box x=\"0\" y=\"0\" w=\"1\" h=\"1\"><Controls version=\"4\"/></Box>");
      box->setAttribute("id", id);
      boxes.addChildElement(box.release());
    }
  };
}

// Paths of first children by tag: kFirstBox is the box with id 1, kBoxControls is its list,
// kBoardControls is the list beside the boxes, and kAdjustment is the adjustment for "root/a".
const std::initializer_list<const char*> kLayout = {"Layout"};
const std::initializer_list<const char*> kWorkspace = {"Layout", "Workspace"};
const std::initializer_list<const char*> kBoxes = {"Layout", "Workspace", "Boxes"};
const std::initializer_list<const char*> kFirstBox = {"Layout", "Workspace", "Boxes", "Box"};
const std::initializer_list<const char*> kBoardControls = {"Layout", "Workspace", "Controls"};
const std::initializer_list<const char*> kBoxControls = {"Layout", "Workspace", "Boxes", "Box",
                                                         "Controls"};
const std::initializer_list<const char*> kWorkbench = {"Layout", "Workspace", "Workbench"};
const std::initializer_list<const char*> kElements = {"Layout", "Elements"};
const std::initializer_list<const char*> kAdjustment = {"Layout", "Elements", "Adjustment"};

// Parse returns the whole document, so the Layout sits as the root's first child.
TEST(LayoutPreset, TheSampleFileIsValid) {
  const auto document = LayoutPreset::Parse(kValidFile);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->getTagName(), "VantorelLayout");
  EXPECT_EQ(document->getChildElement(0)->getTagName(), "Layout");
}

// Each case holds exactly one fault and must get exactly its own message. So no two messages may
// be equal, and each check must run before any other that the same file would fail. Traced: the
// size case is the sample plus 4 MiB of blanks, past 4194304 bytes. The workbench holds its two
// entries plus 4095, making 4097, and the board's controls are its four plus 351, making 355.
TEST(LayoutPreset, EveryRefusalHasItsOwnMessage) {
  struct Case {
    const char* message;
    std::function<std::string()> text;
  };
  const Case cases[] = {
      {message::kTooLarge,
       [] { return std::string(kValidFile) + std::string(4 * 1024 * 1024, ' '); }},
      {message::kNotALayout, [] { return std::string("<VantorelLayout version=\"1\">"); }},
      {message::kUnsupportedVersion, [] { return Edited(SetAttribute({}, "version", "2")); }},
      {message::kContentsMissing, [] { return Edited(AddChild({}, "<Layout/>")); }},
      {message::kInvalidContents, [] { return Edited(AddChild(kLayout, "<Extra/>")); }},
      {message::kInvalidDimensions,
       [] { return Edited(SetAttribute(kLayout, "keyHeight", "79")); }},
      {message::kInvalidView, [] { return Edited(SetAttribute(kLayout, "mode", "edit")); }},
      {message::kInvalidOrder,
       [] { return Edited(SetAttribute(kLayout, "order", "0 1 2 3 4 5 6 7 8 9 10 12")); }},
      {message::kDuplicateOrder,
       [] { return Edited(SetAttribute(kLayout, "order", "0 1 2 3 3 5 6 7 8 9 10 11")); }},
      {message::kSectionsMissing,
       [] {
         // The Workspace is swapped for an unknown element, which keeps the Layout's child count.
         // The count check therefore passes and the missing section is what is found; removing
         // Elements alone gives kInvalidContents below.
         return Edited([](juce::XmlElement& d) {
           RemoveChild(kLayout, "Workspace")(d);
           AddChild(kLayout, "<Extra/>")(d);
         });
       }},
      {message::kWorkspaceSectionsMissing, [] { return Edited(AddChild(kWorkspace, "<Extra/>")); }},
      {message::kTooManyBoxes, [] { return Edited(ManyBoxes(65, 66)); }},
      {message::kInvalidBoxIdentity, [] { return Edited(SetAttribute(kFirstBox, "id", "5")); }},
      {message::kBoxControlsMissing,
       [] { return Edited(AddChild(kFirstBox, "<Controls version=\"4\"/>")); }},
      {message::kTooManySourceEntries,
       [] { return Edited(AddChild(kWorkbench, "<Fold key=\"k\"/>", 4095)); }},
      {message::kInvalidSourceEntry, [] { return Edited(AddChild(kWorkbench, "<Group/>")); }},
      {message::kInvalidElementLayout, [] { return Edited(RemoveChild(kElements, "Items")); }},
      {message::kInvalidItems,
       [] {
         // A label number of 0 in the items header is refused, while later cases accept 1000000
         // and 5000000.
         return Edited([](juce::XmlElement& d) {
           auto& items = At(d, {"Layout", "Elements", "Items"});
           items.deleteAllTextElements();
           items.addTextElement("VANTOREL_LAYOUT_ITEMS 1 0\n");
         });
       }},
      {message::kInvalidAdjustment, [] { return Edited(AddChild(kElements, "<Placement/>")); }},
      {message::kTooManyControls,
       [] { return Edited(AddChild(kBoardControls, "<Section w=\"1\" h=\"1\"/>", 351)); }},
      {message::kInvalidRack, [] { return Edited(SetAttribute(kBoardControls, "version", "3")); }},
      {message::kInvalidRackState,
       [] { return Edited(AddChild(kBoxControls, "<Module name=\"M\" expanded=\"true\"/>")); }},
      {message::kInvalidControlEntry,
       [] { return Edited(AddChild(kBoardControls, "<Knob w=\"1\" h=\"1\"/>")); }},
      {message::kInvalidControl,
       [] { return Edited(AddChild(kBoxControls, "<Control id=\"7\" w=\"1\" h=\"1\"/>")); }},
  };
  // SCOPED_TRACE names the expected message, so a failure shows which case it came from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Refusal(c.text()), c.message);
  }
}

// Each case edits the sample at or just past one limit. A number must be the whole attribute, with
// an optional sign and an exponent allowed when the value comes out whole. So "1.6e2" and
// "0.0002e6" read as 160 and 200, while "2147483647e-7" (214.7483647) and "2999999999e-7"
// (299.9999999) are refused. A value that would wrap into 32 bits is refused rather than read
// modulo 2^32: 4294967297 would become version 1, and 4294967299 would become a free box id 3.
TEST(LayoutPreset, TheChecksHoldAtTheirLimits) {
  struct Case {
    const char* what;
    Edit edit;
    const char* message;  // empty: accepted
  };
  // Bounds the cases pin down: keyHeight 80 and 480 pass and 480.01 fails; browser 179 and
  // inspector 301 fail; boxes next 1000001 passes while 0 and 1000002 fail. 64 boxes pass and 65
  // fail. Control id 226 fails where the sample's 225 passes. Slots 0 and 1073741823 pass and
  // 1073741824 fails. 354 board controls and 4096 workbench entries pass. A source-relative
  // adjustment's h may be 20000 but not 20001.
  const Case cases[] = {
      {"presentation 5 in design",
       [](auto& d) {
         // Presentation 5 is accepted with the mode "design", whereas 5.5 and -0.5 are refused as
         // dimensions.
         SetAttribute(kLayout, "presentation", "5")(d);
         SetAttribute(kLayout, "mode", "design")(d);
       },
       ""},
      {"presentation 5.5", SetAttribute(kLayout, "presentation", "5.5"),
       message::kInvalidDimensions},
      {"presentation -0.5", SetAttribute(kLayout, "presentation", "-0.5"),
       message::kInvalidDimensions},
      {"no presentation, any mode",
       [](auto& d) {
         // With no presentation the mode is not checked at all, even when it is another word. With
         // a presentation the mode must be there and in lower case.
         RemoveAttribute(kLayout, "presentation")(d);
         SetAttribute(kLayout, "mode", "anything")(d);
       },
       ""},
      {"no presentation, no mode",
       [](auto& d) {
         // Removing both is valid too, since the mode only matters beside a presentation.
         RemoveAttribute(kLayout, "presentation")(d);
         RemoveAttribute(kLayout, "mode")(d);
       },
       ""},
      {"presentation without mode", RemoveAttribute(kLayout, "mode"), message::kInvalidView},
      {"mode in upper case", SetAttribute(kLayout, "mode", "Perform"), message::kInvalidView},
      {"key height missing", RemoveAttribute(kLayout, "keyHeight"), message::kInvalidDimensions},
      {"key height 80", SetAttribute(kLayout, "keyHeight", "80"), ""},
      {"key height 480", SetAttribute(kLayout, "keyHeight", "480"), ""},
      {"key height 480.01", SetAttribute(kLayout, "keyHeight", "480.01"),
       message::kInvalidDimensions},
      {"key height not a number reads 0", SetAttribute(kLayout, "keyHeight", "tall"),
       message::kInvalidDimensions},
      // A number is the whole attribute: never its leading digits.
      {"key height with a unit after it", SetAttribute(kLayout, "keyHeight", "200px"),
       message::kInvalidDimensions},
      {"key height with a sign", SetAttribute(kLayout, "keyHeight", "+200"), ""},
      {"key height not a number at all", SetAttribute(kLayout, "keyHeight", "nan"),
       message::kInvalidDimensions},
      {"order with a sign", SetAttribute(kLayout, "order", "+0 1 2 3 4 5 6 7 8 9 10 11"), ""},
      {"order with text after a number",
       SetAttribute(kLayout, "order", "0x 1 2 3 4 5 6 7 8 9 10 11"), message::kInvalidOrder},
      {"key height infinite", SetAttribute(kLayout, "keyHeight", "1e400"),
       message::kInvalidDimensions},
      {"key height with an exponent of ten digits",
       SetAttribute(kLayout, "keyHeight", "1e0000000000000000002"), ""},
      {"key height with an exponent of ten significant digits",
       SetAttribute(kLayout, "keyHeight", "148882606e-4009202278"), message::kInvalidDimensions},
      {"key height written with an exponent", SetAttribute(kLayout, "keyHeight", "1.6e2"), ""},
      {"key height with a fraction", SetAttribute(kLayout, "keyHeight", "160.5"),
       message::kInvalidDimensions},
      {"key height of a whole number beyond int, scaled down",
       SetAttribute(kLayout, "keyHeight", "2147483647e-7"), message::kInvalidDimensions},
      {"inspector of a number beyond int, scaled down",
       SetAttribute(kLayout, "inspector", "2999999999e-7"), message::kInvalidDimensions},
      {"browser written with a fraction and an exponent",
       SetAttribute(kLayout, "browser", "0.0002e6"), ""},
      {"a version that wraps around to 1", SetAttribute({}, "version", "4294967297"),
       message::kUnsupportedVersion},
      {"a box id that wraps around to a free one", SetAttribute(kFirstBox, "id", "4294967299"),
       message::kInvalidBoxIdentity},
      {"browser 179", SetAttribute(kLayout, "browser", "179"), message::kInvalidDimensions},
      {"inspector 301", SetAttribute(kLayout, "inspector", "301"), message::kInvalidDimensions},
      {"order in any order", SetAttribute(kLayout, "order", "11 10 9 8 7 6 5 4 3 2 1 0 "), ""},
      {"order of eleven", SetAttribute(kLayout, "order", "0 1 2 3 4 5 6 7 8 9 10 "),
       message::kInvalidOrder},
      {"order with a word", SetAttribute(kLayout, "order", "0 1 2 x 4 5 6 7 8 9 10 11"),
       message::kInvalidOrder},
      {"order missing", RemoveAttribute(kLayout, "order"), message::kInvalidOrder},
      {"order negative", SetAttribute(kLayout, "order", "-1 1 2 3 4 5 6 7 8 9 10 11"),
       message::kInvalidOrder},
      {"a thirteenth number is ignored",
       SetAttribute(kLayout, "order", "0 1 2 3 4 5 6 7 8 9 10 11 11 x"), ""},
      {"no elements", RemoveChild(kLayout, "Elements"), message::kInvalidContents},
      {"tags are case-sensitive", [](auto& d) { At(d, kLayout).setTagName("layout"); },
       message::kContentsMissing},
      {"workspace rail 10001", SetAttribute(kWorkspace, "rail", "10001"),
       message::kInvalidDimensions},
      {"workspace without a wave is fine", RemoveAttribute(kWorkspace, "wave"), ""},
      {"workspace wave 10000", SetAttribute(kWorkspace, "wave", "10000"), ""},
      {"workspace wave 10001", SetAttribute(kWorkspace, "wave", "10001"),
       message::kInvalidDimensions},
      {"workspace wave at the least int", SetAttribute(kWorkspace, "wave", "-2147483648"),
       message::kInvalidDimensions},
      {"workspace wave with a fraction", SetAttribute(kWorkspace, "wave", "0.5"),
       message::kInvalidDimensions},
      {"workspace panel width with a fraction", SetAttribute(kWorkspace, "panelWidth", "300.5"),
       message::kInvalidDimensions},
      {"boxes next with a fraction", SetAttribute(kBoxes, "next", "5.5"),
       message::kInvalidDimensions},
      {"workspace without workbench", RemoveChild(kWorkspace, "Workbench"),
       message::kWorkspaceSectionsMissing},
      {"boxes next 0", SetAttribute(kBoxes, "next", "0"), message::kInvalidDimensions},
      {"boxes next 1000002", SetAttribute(kBoxes, "next", "1000002"), message::kInvalidDimensions},
      {"box id at next", SetAttribute(kFirstBox, "id", "5"), message::kInvalidBoxIdentity},
      {"box id repeated", SetAttribute(kFirstBox, "id", "2"), message::kInvalidBoxIdentity},
      {"box id missing", RemoveAttribute(kFirstBox, "id"), message::kInvalidBoxIdentity},
      {"a child of boxes that is not a box", AddChild(kBoxes, "<Controls version=\"4\"/>"),
       message::kInvalidBoxIdentity},
      {"65 valid boxes", ManyBoxes(65, 1000001), message::kTooManyBoxes},
      {"64 valid boxes", ManyBoxes(64, 1000001), ""},
      {"box w 0", SetAttribute(kFirstBox, "w", "0"), message::kInvalidDimensions},
      {"box x above 1", SetAttribute(kFirstBox, "x", "1.01"), message::kInvalidDimensions},
      {"box without controls", RemoveChild(kFirstBox, "Controls"), message::kBoxControlsMissing},
      {"rack in a version 3 list", [](auto& d) { SetAttribute(kBoxControls, "version", "3")(d); },
       message::kInvalidRack},
      {"rack in a list without version", RemoveAttribute(kBoxControls, "version"),
       message::kInvalidRack},
      {"rack with an empty name", AddChild(kBoxControls, "<Rack name=\"\" expanded=\"1\"/>"),
       message::kInvalidRack},
      {"rack name of 256 characters",
       AddChild(kBoxControls,
                "<Rack expanded=\"0\" name=\"" + juce::String::repeatedString("n", 256) + "\"/>"),
       ""},
      {"rack with a child", AddChild(kBoxControls, "<Rack name=\"R\" expanded=\"1\"><X/></Rack>"),
       message::kInvalidRack},
      {"rack state missing", AddChild(kBoxControls, "<Rack name=\"R\"/>"),
       message::kInvalidRackState},
      {"control id 226", AddChild(kBoardControls, "<Control id=\"226\" w=\"1\" h=\"1\"/>"),
       message::kInvalidControl},
      {"control id missing", AddChild(kBoardControls, "<Control w=\"1\" h=\"1\"/>"),
       message::kInvalidControl},
      {"control size checked before its id",
       AddChild(kBoardControls, "<Control id=\"7\" w=\"-1\" h=\"1\"/>"),
       message::kInvalidDimensions},
      {"section without size", AddChild(kBoardControls, "<Section name=\"S\"/>"),
       message::kInvalidDimensions},
      {"control size with a fraction",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"128.5\" h=\"148\"/>"),
       message::kInvalidDimensions},
      // A slot is applied as written, so only one the board can key a dial with passes.
      {"control slot at the least int",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"-2147483648\"/>"),
       message::kInvalidDimensions},
      {"control slot at the greatest int",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"2147483647\"/>"),
       message::kInvalidDimensions},
      {"control slot 0",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"0\"/>"), ""},
      {"control slot the board uses",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"1073741823\"/>"),
       ""},
      {"control slot past the board's",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"1073741824\"/>"),
       message::kInvalidDimensions},
      {"controls version that is no number", SetAttribute(kBoardControls, "version", "4.5"),
       message::kInvalidDimensions},
      {"controls version with a sign", SetAttribute(kBoardControls, "version", "+4"), ""},
      {"control id with a sign", AddChild(kBoardControls, "<Control id=\"+8\" w=\"1\" h=\"1\"/>"),
       ""},
      {"control id with text after it",
       AddChild(kBoardControls, "<Control id=\"8x\" w=\"1\" h=\"1\"/>"), message::kInvalidControl},
      {"control slot beyond int",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"2147483648\"/>"),
       message::kInvalidDimensions},
      {"control slot with a fraction",
       AddChild(kBoardControls, "<Control id=\"8\" w=\"1\" h=\"1\" layoutSlot=\"3.5\"/>"),
       message::kInvalidDimensions},
      {"workbench size with a fraction", AddChild(kWorkbench, "<Size w=\"1.5\" h=\"1\"/>"),
       message::kInvalidDimensions},
      // The workbench keeps no layer-0 entry outside its effect groups: one would be dropped.
      {"workbench size of a subtractive group",
       AddChild(kWorkbench, "<Size key=\"0/osc\" w=\"1\" h=\"1\"/>"), message::kInvalidSourceEntry},
      {"workbench fold of a subtractive group",
       AddChild(kWorkbench, "<Fold key=\"0/osc\" open=\"1\"/>"), message::kInvalidSourceEntry},
      {"workbench size of a subtractive effect",
       AddChild(kWorkbench, "<Size key=\"0/fx-delay\" w=\"1\" h=\"1\"/>"), ""},
      {"composition version with a fraction",
       SetAttribute(kAdjustment, "compositionVersion", "2.5"), message::kInvalidDimensions},
      {"order beyond int", SetAttribute(kLayout, "order", "99999999999 1 2 3 4 5 6 7 8 9 10 11"),
       message::kInvalidOrder},
      {"354 controls", AddChild(kBoardControls, "<Section w=\"1\" h=\"1\"/>", 350), ""},
      {"4096 workbench entries", AddChild(kWorkbench, "<Fold/>", 4094), ""},
      {"workbench size too large", AddChild(kWorkbench, "<Size w=\"10001\" h=\"1\"/>"),
       message::kInvalidDimensions},
      {"adjustment y 150 needs source-relative", SetAttribute(kAdjustment, "sourceRelative", "0"),
       message::kInvalidDimensions},
      {"adjustment source-relative as true", SetAttribute(kAdjustment, "sourceRelative", "true"),
       ""},
      {"adjustment w 0", SetAttribute(kAdjustment, "w", "0"), message::kInvalidDimensions},
      {"adjustment x below -2", SetAttribute(kAdjustment, "x", "-2.001"),
       message::kInvalidDimensions},
      {"adjustment h 20000 source-relative", SetAttribute(kAdjustment, "h", "20000"), ""},
      {"adjustment h 20001 source-relative", SetAttribute(kAdjustment, "h", "20001"),
       message::kInvalidDimensions},
      {"composition version optional", RemoveAttribute(kAdjustment, "compositionVersion"), ""},
      {"composition version 10001", SetAttribute(kAdjustment, "compositionVersion", "10001"),
       message::kInvalidDimensions},
      {"4097 element children",
       AddChild(kElements, "<Adjustment x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>", 4094), ""},
      {"4098 element children",
       AddChild(kElements, "<Adjustment x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>", 4095),
       message::kInvalidElementLayout},
      {"items of another version",
       [](auto& d) {
         // Items with header version 2 are refused; only version 1 is read.
         auto& items = At(d, {"Layout", "Elements", "Items"});
         items.deleteAllTextElements();
         items.addTextElement("VANTOREL_LAYOUT_ITEMS 2 3");
       },
       message::kInvalidItems},
      {"items with a label number the apply clamps",
       [](auto& d) {
         // A label number above 1000000 is still accepted, since only the header is checked here
         // and, as the case's name has it, the apply clamps the number.
         auto& items = At(d, {"Layout", "Elements", "Items"});
         items.deleteAllTextElements();
         items.addTextElement("VANTOREL_LAYOUT_ITEMS 1 5000000");
       },
       ""},
      {"items with the largest label number",
       [](auto& d) {
         auto& items = At(d, {"Layout", "Elements", "Items"});
         items.deleteAllTextElements();
         items.addTextElement("VANTOREL_LAYOUT_ITEMS 1 1000000");
       },
       ""},
      {"items with a negative label number",
       [](auto& d) {
         // A negative label number is refused, even though -4294967295 would wrap to 1 in 32 bits.
         auto& items = At(d, {"Layout", "Elements", "Items"});
         items.deleteAllTextElements();
         items.addTextElement("VANTOREL_LAYOUT_ITEMS 1 -4294967295");
       },
       message::kInvalidItems},
  };
  // Edited writes the edited tree out as text, so each case goes through Parse as a file would.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refusal(Edited(c.edit)), c.message);
  }
}

// Only the header of the labels and groups is checked: the lines are applied by the items reader,
// which clamps a label into its parent and skips what it cannot use or holds beyond its limits, so
// a file holding such lines is accepted and applies what that reader keeps.
TEST(LayoutPreset, TheLinesOfTheItemsAreLeftToTheItemsReader) {
  // Inserts the lines right after the sample's items header. The sample's own deletion line stays,
  // so every deletion count below includes it.
  const auto itemsWith = [](const std::string& lines) {
    std::string text = kValidFile;
    const std::string header = "VANTOREL_LAYOUT_ITEMS 1 3\n";
    text.insert(text.find(header) + header.size(), lines);
    return text;
  };
  // Builds `count` lines, each from its index, so keys differ and none replaces another.
  const auto repeated = [](int count, const auto& line) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += line(i);
    return lines;
  };
  struct Case {
    const char* what;
    std::string lines;
    std::size_t labels, deleted, groups;  // what the items reader keeps of the whole text
  };
  // The expected sizes are what LayoutDocument::Read keeps. 2048 added deletions plus the sample's
  // one are capped at 2048, and 513 groups are capped at 512. Labels without a finite size are
  // dropped. A group with a signed count and an unknown line are both skipped, leaving only the
  // sample's deletion.
  const Case cases[] = {
      {"a label of no finite size",
       "L \"root/layout-label-1\" \"root\" \"N\" 0.1 0.1 nan 0.2\n"
       "L \"root/layout-label-2\" \"root\" \"N\" 0.1 0.1 1e400 0.2\n",
       0, 1, 0},
      {"a label below the smallest height",
       "L \"root/layout-label-1\" \"root\" \"N\" 0 0 1 0.0099\n", 1, 1, 0},
      {"2,049 deletions",
       repeated(2048, [](int i) { return "D \"k" + std::to_string(i) + "\" \"K\"\n"; }), 0, 2048,
       0},
      {"513 groups",
       repeated(513,
                [](int i) {
                  const std::string n = std::to_string(i);
                  return "G 2 \"a" + n + "\" \"b" + n + "\"\n";
                }),
       0, 1, 512},
      {"an unknown line and a group with a signed count", "Q \"a\"\nG -2 \"a\" \"b\"\n", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = itemsWith(c.lines);
    // Parse must accept every case; the text is parsed again to reach the Items text.
    ASSERT_EQ(Refusal(text), "");
    const auto document =
        LayoutPreset::Parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    const auto* items =
        document->getChildByName("Layout")->getChildByName("Elements")->getChildByName("Items");
    // The Items text is read the way the layout is applied, through LayoutDocument::Read. Each
    // kept label must have been raised to the smallest height of 0.01, as the 0.0099 case shows.
    std::istringstream in(items->getAllSubText().toStdString());
    const LayoutDocument read = LayoutDocument::Read(in);
    EXPECT_EQ(read.labels.size(), c.labels);
    EXPECT_EQ(read.deleted.size(), c.deleted);
    EXPECT_EQ(read.groups.size(), c.groups);
    for (const auto& [key, label] : read.labels) EXPECT_EQ(label.height, 0.01f) << key;
  }
}

// The modelRecipe attribute is optional, since the sample lacks it. When present it must parse as
// a model recipe, and a refusal carries the recipe's own message from modelling rather than one of
// the layout's.
TEST(LayoutPreset, AModelRecipeMustParseAndItsOwnMessageIsKept) {
  const juce::String recipe =
      "VANTOREL_MODEL 1\nname \"R\"\npatch \"r.vantorel\"\nsection \"S\" \"\"\n"
      "control 0 \"Out\" \"\" \"\"\n";
  EXPECT_EQ(Refusal(Edited(SetAttribute(kLayout, "modelRecipe", recipe))), "");
  EXPECT_EQ(Refusal(Edited(SetAttribute(kLayout, "modelRecipe", "VANTOREL_MODEL 1\n"))),
            modelling::kRecipeIncompleteMessage);
  EXPECT_EQ(Refusal(Edited(SetAttribute(kLayout, "modelRecipe", "recipe"))),
            modelling::kRecipeUnsupportedMessage);
}

// Text that does not parse, or whose root tag differs even in case, is not a layout. Next the
// version must be present and 1, then the root needs its Layout child, and only then is the Layout
// itself checked, where an empty one is invalid contents.
TEST(LayoutPreset, RootChecksComeBeforeTheLayout) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", message::kNotALayout},
      {"not xml at all", message::kNotALayout},
      {"<Other version=\"1\"><Layout/></Other>", message::kNotALayout},
      {"<vantorelLayout version=\"1\"><Layout/></vantorelLayout>", message::kNotALayout},
      {"<VantorelLayout><Layout/></VantorelLayout>", message::kUnsupportedVersion},
      {"<VantorelLayout version=\"2\"><Layout/></VantorelLayout>", message::kUnsupportedVersion},
      {"<VantorelLayout version=\"1\"/>", message::kContentsMissing},
      {"<VantorelLayout version=\"1\"><Other/></VantorelLayout>", message::kContentsMissing},
      {"<VantorelLayout version=\"1\"><Layout/></VantorelLayout>", message::kInvalidContents},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Refusal(c.text), c.message);
  }
}

// Only each list is bound: the boxes together may hold every control id in each of the 64 boxes,
// and two boxes may each hold more controls than a list's entries would allow as one list.
TEST(LayoutPreset, TheControlsOfAllBoxesTogetherAreNotBound) {
  // Each test::LayoutFileOf call builds a whole file from counts. A single list one entry over its
  // bound is refused, while lists that are each full on their own, across up to 64 boxes, are
  // accepted.
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"every box full beside a full board", test::LayoutFileOf({}), ""},
      {"every list full", test::LayoutFileOf(test::HeaviestContents()), ""},
      {"two boxes of every control", test::LayoutFileOf({2, 226, 0, 0, 0, 0, 0}), ""},
      {"30 boxes of 9 controls", test::LayoutFileOf(test::PlausibleContents()), ""},
      {"full lists of sections", test::LayoutFileOf({64, 0, 354, 0, 354, 0, 0}), ""},
      {"a box list one entry past its bound", test::LayoutFileOf({1, 226, 129, 0, 0, 0, 0}),
       message::kTooManyControls},
      {"65 full boxes", test::LayoutFileOf({65, 226, 0, 0, 0, 0, 0}), message::kTooManyBoxes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refusal(c.text), c.message);
  }
}

// A file of more elements and texts than any layout holds is refused without building them,
// after the root's own checks.
TEST(LayoutPreset, AFileOfMoreElementsAndTextsThanAnyLayoutIsRefusedAtOnce) {
  // The file stays within kMaxLayoutFileBytes, so the size check does not refuse it. The refusal
  // must still finish within one second and carry the root's message, so a wrong version or tag is
  // reported first.
  struct Case {
    std::string root;
    const char* message;
  };
  const Case cases[] = {
      {"VantorelLayout version=\"1\"", message::kInvalidContents},
      {"VantorelLayout version=\"2\"", message::kUnsupportedVersion},
      {"Other version=\"1\"", message::kNotALayout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    const std::string text = test::TextRunsFile(c.root);
    EXPECT_LE(text.size(), static_cast<std::size_t>(kMaxLayoutFileBytes));
    const std::string expected = c.message;
    EXPECT_TRUE(test::EndsInTime([text, expected] { return Refusal(text) == expected; },
                                 std::chrono::seconds(1)));
  }
}

// Entities of a document type can expand without bound, deep nesting costs stack, and bytes
// that are not UTF-8 would read as other characters than the file holds: such files are refused
// as not being layouts.
TEST(LayoutPreset, HostileXmlIsRefusedBeforeParsing) {
  // The root and the Layout add two levels to `levels` Folds. With 62 Folds the deepest element
  // sits at depth 64 and the file still reaches the content checks, while 63 is refused.
  const auto nested = [](int levels) {
    std::string text = "<VantorelLayout version=\"1\"><Layout>";
    for (int i = 0; i < levels; ++i) text += "<Fold>";
    for (int i = 0; i < levels; ++i) text += "</Fold>";
    return text + "</Layout></VantorelLayout>";
  };
  // Entity a holds ten characters and each further entity holds ten references to the one before,
  // so a8 would expand to ten to the ninth power characters if expanded.
  std::string laughs = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i <= 8; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += i == 1 ? "&a;" : "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><VantorelLayout version=\"1\" name=\"&a8;\"><Layout/></VantorelLayout>";
  std::string notUtf8 = kValidFile;
  notUtf8.insert(notUtf8.find("browser=\"480") + 12, "\xb3");
  // A lead byte the framework decodes to 0 hides what follows it from a check that measures
  // the text by its characters.
  std::string hiddenTail = kValidFile;
  // Inserts a lead byte and a blank into the root's name, then a comment of bytes that are not
  // UTF-8 before the Workspace. The bad bytes thus lie behind the lead byte described above.
  hiddenTail.insert(hiddenTail.find("name=\"Stage") + 6, "\xe0 ");
  hiddenTail.insert(hiddenTail.find("<Workspace"), "<!-- \xb3\xff -->");
  std::string instructionInContent = kValidFile;
  // A processing instruction followed by text, inside the Layout's content.
  instructionInContent.insert(instructionInContent.find("<Boxes"), "<?x?>t");

  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The bare document type case drops the sample's first 39 characters, its XML declaration line,
  // so the DOCTYPE opens the text. Multi-byte characters of every length pass on to the version
  // check. Markup-like text inside comments, processing instructions, quoted values and CDATA is
  // not taken as markup. A '<' inside a quoted value is refused, and so is a reference to a
  // character XML cannot hold.
  const Case cases[] = {
      {"an entity that names itself",
       "<!DOCTYPE x [<!ENTITY a \"&a;\">]><VantorelLayout version=\"1\" name=\"&a;\">"
       "<Layout/></VantorelLayout>",
       message::kNotALayout},
      {"entities that multiply", laughs, message::kNotALayout},
      {"a bare document type", "<!DOCTYPE VantorelLayout>" + std::string(kValidFile).substr(39),
       message::kNotALayout},
      {"nesting of a hundred thousand levels", nested(100000), message::kNotALayout},
      {"nesting one level too deep", nested(63), message::kNotALayout},
      {"nesting at the limit reaches the checks", nested(62), message::kInvalidContents},
      {"a byte that is not UTF-8", notUtf8, message::kNotALayout},
      {"bytes that are not UTF-8 after a lead byte that decodes to 0", hiddenTail,
       message::kNotALayout},
      {"a lead byte at the very end", "<?<?xml\xe0", message::kNotALayout},
      {"a lead byte inside an end tag", "<V><L></\xe0>", message::kNotALayout},
      {"an overlong form", "<V>\xe0\x80\x80</V>", message::kNotALayout},
      {"an encoded surrogate", "<V>\xed\xa0\x80</V>", message::kNotALayout},
      {"a processing instruction inside an element", "<a><?x?>b</a>", message::kNotALayout},
      {"a processing instruction inside the workspace", instructionInContent, message::kNotALayout},
      {"characters of every length still pass",
       "<VantorelLayout name=\"\xc3\xa9\xe2\x82\xac"
       "\xf0\x9f\x8e\xb9\"/>",
       message::kUnsupportedVersion},
      {"markup inside comments, processing instructions, quotes and CDATA",
       "<?xml version=\"1.0\"?><?note <!x ?><!-- <!DOCTYPE <a> -->"
       "<VantorelLayout version=\"1\" name=\"!a> b> ]]>\"><Layout><![CDATA[<!x <y>]]></Layout>"
       "</VantorelLayout>",
       message::kInvalidContents},
      {"a '<' inside a quoted value",
       "<VantorelLayout version=\"1\" name=\"<b>\"><Layout/></VantorelLayout>",
       message::kNotALayout},
      {"a reference to a character XML cannot hold",
       "<VantorelLayout version=\"1\" name=\"&#1;\"><Layout/></VantorelLayout>",
       message::kNotALayout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refusal(c.text), c.message);
  }
}

// The framework's parser never returns on this text; the reader refuses it at once.
TEST(LayoutPreset, AByteOrderMarkInsideANameIsRefusedAtOnce) {
  // EndsInTime runs the refusal under its default time limit, so a parse that never returns fails
  // the test instead of hanging the run.
  EXPECT_TRUE(test::EndsInTime(
      [] { return Refusal(test::kByteOrderMarkInAName) == message::kNotALayout; }));
}

// A layout read from a file is stored again exactly as read: what the writer puts out reads back
// as the same tree, whatever form of XML the file used for it.
TEST(LayoutPreset, AStoredLayoutReadsBackTheSame) {
  // Each text writes the same arrangement in another form of XML. The parsed Layout is stored
  // through Document and parsed again, and the two trees must match with attribute order counting,
  // since isEquivalentTo is called with false.
  const std::string valid = kValidFile;
  const auto edited = [&valid](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"the sample file", valid},
      {"items split by a CDATA section",
       edited("<Items>VANTOREL_LAYOUT_ITEMS 1 3", "<Items>VANTOREL_LAYOUT_ITEMS<![CDATA[ 1 3]]>")},
      {"items with an escaped carriage return", edited("\"X\"", "\"X\\r\\tY\"")},
      {"items around a comment", edited("1 3\nD", "1 3\n<!-- note -->D")},
      {"values with blanks by reference", edited("key=\"a\"", "key=\"a&#9;b&#10;c&#13;\"")},
      {"a byte order mark and single quotes",
       "\xef\xbb\xbf" + edited("name=\"Stage\"", "name='St\"age'")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read =
        LayoutPreset::Parse(juce::String::fromUTF8(c.text.data(), static_cast<int>(c.text.size())));
    // Document takes the Layout, the root's first child, and a name for the new root.
    const auto stored = LayoutPreset::Document(*read->getChildElement(0), "again");
    const auto reread = LayoutPreset::Parse(stored->toString());
    EXPECT_TRUE(reread->isEquivalentTo(stored.get(), false)) << stored->toString();
  }
}

// The instrument escapes the control characters of a label and ends lines with a line feed; any
// other raw control character in the items (arriving as a character reference) is not its own.
TEST(LayoutPreset, ARawControlCharacterInTheItemsIsRefused) {
  // Each raw character is given by reference, once inside the quoted "X" of the sample's deletion
  // line and once right after it, between fields. Every placement must be refused as invalid
  // items.
  const std::string valid = kValidFile;
  for (const char* raw : {"&#13;", "&#9;", "&#127;", "&#13;&#10;"}) {
    SCOPED_TRACE(raw);
    for (const std::string& where : {std::string("\"X") + raw + "Y\"",  // inside a label
                                     std::string("\"X\"") + raw}) {     // between the fields
      std::string text = valid;
      text.replace(text.find("\"X\""), 3, where);
      EXPECT_EQ(Refusal(text), message::kInvalidItems) << where;
    }
  }
}

// The layout file fuzz target checks that every layout it reads stores and reads back the same;
// that holds for every seed of its corpus, and the seeds that are layouts reach the check.
TEST(LayoutPreset, EveryLayoutOfTheFuzzCorpusReadsBackTheSame) {
  // VANTOREL_SOURCE_DIR names the source tree when the tests are built. Seeds that Parse refuses
  // are skipped; at least four must be layouts, so the round-trip check is known to run.
  const juce::File corpus =
      juce::File(VANTOREL_SOURCE_DIR).getChildFile("fuzz/corpus/layout_file_fuzz");
  int layouts = 0;
  for (const juce::File& file : corpus.findChildFiles(juce::File::findFiles, false)) {
    SCOPED_TRACE(file.getFileName());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    std::unique_ptr<juce::XmlElement> read;
    try {
      read = LayoutPreset::Parse(bytes.toString());
    } catch (const std::runtime_error&) {
      continue;
    }
    ++layouts;
    const auto stored = LayoutPreset::Document(*read->getChildElement(0), "fuzz");
    const auto reread = LayoutPreset::Parse(stored->toString());
    EXPECT_TRUE(reread->isEquivalentTo(stored.get(), false)) << stored->toString();
  }
  EXPECT_GE(layouts, 4);
}

// A stray '<' makes the framework's parser give up on the element it is in and read the rest
// into the elements around it, and an unknown entity further on clears the error it noted: the
// parser alone returns an arrangement other than the file's. Such files are refused whole.
TEST(LayoutPreset, AStrayBracketOrAnUnknownEntityRefusesTheFile) {
  const std::string valid = kValidFile;
  const auto edited = [&valid](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string workbenchEnd = "</Workbench>\n    </Workspace>";
  // The replacement also drops the Workspace's end tag, so a stray '<' and the Workbench's end tag
  // stand where both elements used to close.
  const std::string stray = edited(workbenchEnd, "<  </Workbench>");
  std::string both = stray;
  // Replaces the 12 characters of key="root/b" with a key holding an undefined entity.
  both.replace(both.find("key=\"root/b\""), 12, "key=\"&a-b;\"");
  // The framework's own parser returns a tree for the combined text, so the refusal below must
  // come from LayoutPreset's checks.
  ASSERT_NE(juce::parseXML(juce::String(both)), nullptr);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a stray '<' and then an unknown entity", both},
      {"a stray '<' alone", stray},
      {"a stray '<' before a child", edited("<Boxes", "< <Boxes")},
      {"an unknown entity alone", edited("key=\"root/b\"", "key=\"&a-b;\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refusal(c.text), message::kNotALayout);
  }
}

// A file is checked on its bytes as stored: a byte that is not UTF-8 refuses it (the framework's
// file reading would take the text as another encoding), a byte order mark does not.
TEST(LayoutPreset, ReadChecksTheBytesOfTheFile) {
  // createTempFile only picks an unused name; the folder is made here and removed at the end. A
  // byte order mark is accepted, while a non-UTF-8 byte in the name, a lone lead byte at the end,
  // or a NUL byte with more text after it is refused as not a layout.
  const juce::File folder = juce::File::createTempFile("vantorel-layout-read");
  ASSERT_TRUE(folder.createDirectory());
  const auto read = [&folder](const std::string& bytes) -> std::string {
    const juce::File file = folder.getChildFile("file.vantorel-layout");
    if (!file.replaceWithData(bytes.data(), bytes.size())) return "not written";
    try {
      LayoutPreset::Read(file);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  };
  std::string latin1 = kValidFile;
  latin1.insert(latin1.find("Stage") + 2, "\xe9");
  EXPECT_EQ(read(kValidFile), "");
  EXPECT_EQ(read("\xef\xbb\xbf" + std::string(kValidFile)), "");
  EXPECT_EQ(read(latin1), message::kNotALayout);
  EXPECT_EQ(read(std::string(kValidFile) + "\xf4"), message::kNotALayout);
  EXPECT_EQ(read(std::string(kValidFile) + std::string(1, '\0') + "<x>"), message::kNotALayout);
  folder.deleteRecursively();
}

// Validate checks a Layout element on its own. Handed the whole document it throws
// kInvalidContents, and FAIL catches a missing throw.
TEST(LayoutPreset, ValidateRefusesAnythingButALayoutElement) {
  const auto document = ValidDocument();
  EXPECT_NO_THROW(LayoutPreset::Validate(At(*document, kLayout)));
  try {
    LayoutPreset::Validate(*document);
    FAIL() << "the whole document is not a Layout element";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), message::kInvalidContents);
  }
}

// Document builds a new root with exactly version "1" and the name, in that order, cutting the
// 170-character name to 160. Every Control in it gets temporary "0" and loses its change
// attribute. Everything else is copied, and the source tree keeps its own values. Handed anything
// but a Layout, such as the Workspace, it throws.
TEST(LayoutPreset, TheDocumentStoresChangeMarkedControlsAsOrdinaryOnes) {
  const auto source = ValidDocument();
  const juce::XmlElement& layout = At(*source, kLayout);
  const auto document = LayoutPreset::Document(layout, juce::String::repeatedString("n", 170));
  EXPECT_EQ(document->getTagName(), "VantorelLayout");
  ASSERT_EQ(document->getNumAttributes(), 2);
  EXPECT_EQ(document->getAttributeName(0), "version");
  EXPECT_EQ(document->getAttributeValue(0), "1");
  EXPECT_EQ(document->getAttributeName(1), "name");
  EXPECT_EQ(document->getAttributeValue(1), juce::String::repeatedString("n", 160));

  int controls = 0;
  // Visits every element depth first, counting the Controls and checking each one's marks.
  std::function<void(const juce::XmlElement&)> visit = [&](const juce::XmlElement& element) {
    if (element.getTagName() == "Control") {
      ++controls;
      EXPECT_EQ(element.getStringAttribute("temporary"), "0");
      EXPECT_FALSE(element.hasAttribute("change"));
    }
    for (const auto* child : element.getChildIterator()) visit(*child);
  };
  visit(*document);
  // Three Controls: one in the first box and two in the board's list.
  EXPECT_EQ(controls, 3);
  // Everything else is copied as it was, and the source is left alone.
  EXPECT_EQ(document->getChildElement(0)->getChildByName("Workspace")->getStringAttribute("wave"),
            "240");
  EXPECT_EQ(At(*source, kBoardControls).getChildElement(0)->getStringAttribute("change"),
            "Resonance");
  EXPECT_THROW(LayoutPreset::Document(At(*source, kWorkspace), "x"), std::runtime_error);
}

// Each test works in its own temporary folder, made by the constructor and removed with all it
// holds by the destructor.
class LayoutPresetFiles : public ::testing::Test {
 protected:
  LayoutPresetFiles() : folder_(juce::File::createTempFile("vantorel-layout-files")) {
    folder_.createDirectory();
  }
  ~LayoutPresetFiles() override { folder_.deleteRecursively(); }

  // Runs an action and returns the message of the runtime_error it throws, or the empty string
  // when it returns normally. Inside the fixture's tests this hides the file-scope Refusal.
  static std::string Refusal(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  juce::File folder_;
};

// Write stores the Layout under the file's name without its extension, as Document would, and
// leaves no other file behind. A second write replaces the content, as the new keyHeight of 300
// shows.
TEST_F(LayoutPresetFiles, AWrittenFileReadsBackEqual) {
  const auto source = ValidDocument();
  const juce::File target = folder_.getChildFile("Live set.vantorel-layout");
  LayoutPreset::Write(target, At(*source, kLayout));
  const auto read = LayoutPreset::Read(target);
  const auto expected = LayoutPreset::Document(At(*source, kLayout), "Live set");
  EXPECT_TRUE(read->isEquivalentTo(expected.get(), false));
  EXPECT_EQ(read->getStringAttribute("name"), "Live set");
  // Nothing but the target is left in the folder.
  EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFiles, "*"), 1);

  // Writing again replaces the file whole.
  At(*source, kLayout).setAttribute("keyHeight", 300);
  LayoutPreset::Write(target, At(*source, kLayout));
  EXPECT_EQ(LayoutPreset::Read(target)->getChildElement(0)->getIntAttribute("keyHeight"), 300);
}

// Characters XML cannot hold, in the file's name or in what the editor captured, are left out
// of the file, and a text is stored as it reads back: written as they are, the file would be
// unreadable or read back as another layout.
TEST_F(LayoutPresetFiles, AFileReadsBackWhateverCharactersItsLayoutHeld) {
  // A control character goes into a Module's name and into a text inside a Control, and the file's
  // name holds one too. After the round trip they are gone: the root's name reads "Liveset", the
  // Module's reads "FM / Op", and the Control has no child elements. The file still matches what
  // Document makes from the same Layout and name.
  const auto source = ValidDocument();
  juce::XmlElement& layout = At(*source, kLayout);
  At(*source, kBoardControls)
      .getChildByName("Module")
      ->setAttribute("name", juce::String::fromUTF8("FM\x01 / Op\xef\xbf\xbf"));
  At(*source, kBoardControls).getChildByName("Control")->addTextElement(" \x03 ");
  const juce::File target =
      folder_.getChildFile(juce::String::fromUTF8("Live\x01set.vantorel-layout"));
  LayoutPreset::Write(target, layout);
  const auto read = LayoutPreset::Read(target);
  const auto expected = LayoutPreset::Document(layout, juce::String::fromUTF8("Live\x01set"));
  EXPECT_TRUE(read->isEquivalentTo(expected.get(), false)) << expected->toString();
  EXPECT_EQ(read->getStringAttribute("name"), "Liveset");
  EXPECT_EQ(At(*read, {"Layout", "Workspace", "Controls", "Module"}).getStringAttribute("name"),
            "FM / Op");
  EXPECT_EQ(At(*read, {"Layout", "Workspace", "Controls", "Control"}).getNumChildElements(), 0);
}

// A browser width of 1000 fails validation, so Write throws without changing anything on disk. The
// earlier file keeps its text, and a new target is never created.
TEST_F(LayoutPresetFiles, AnInvalidLayoutChangesNothing) {
  const auto source = ValidDocument();
  const juce::File target = folder_.getChildFile("kept.vantorel-layout");
  LayoutPreset::Write(target, At(*source, kLayout));
  const juce::String before = target.loadFileAsString();

  At(*source, kLayout).setAttribute("browser", 1000);
  EXPECT_EQ(Refusal([&] { LayoutPreset::Write(target, At(*source, kLayout)); }),
            message::kInvalidDimensions);
  EXPECT_EQ(target.loadFileAsString(), before);

  const juce::File fresh = folder_.getChildFile("fresh.vantorel-layout");
  EXPECT_EQ(Refusal([&] { LayoutPreset::Write(fresh, At(*source, kLayout)); }),
            message::kInvalidDimensions);
  EXPECT_FALSE(fresh.exists());
  EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

// Write fails with kCouldNotWrite when the parent folder does not exist, and does not create it.
// It also fails when a folder stands at the target, and that folder's contents stay as they were.
TEST_F(LayoutPresetFiles, AnUnwritablePlaceFailsAndLeavesWhatIsThere) {
  const auto source = ValidDocument();
  // A folder that does not exist.
  const juce::File missing =
      folder_.getChildFile("no-such-folder").getChildFile("a.vantorel-layout");
  EXPECT_EQ(Refusal([&] { LayoutPreset::Write(missing, At(*source, kLayout)); }),
            message::kCouldNotWrite);
  EXPECT_FALSE(missing.getParentDirectory().exists());
  // A target whose place holds a folder.
  const juce::File taken = folder_.getChildFile("taken.vantorel-layout");
  ASSERT_TRUE(taken.createDirectory().wasOk());
  ASSERT_TRUE(taken.getChildFile("inside.txt").replaceWithText("kept"));
  EXPECT_EQ(Refusal([&] { LayoutPreset::Write(taken, At(*source, kLayout)); }),
            message::kCouldNotWrite);
  EXPECT_EQ(taken.getChildFile("inside.txt").loadFileAsString(), "kept");
}

// kMaxLayoutFileBytes must be 4194304, which the ASSERT on the written size confirms, and a file
// of exactly that size must still parse.
TEST_F(LayoutPresetFiles, FilesAreReadUpToFourMebibytes) {
  // The sample padded, inside an attribute nobody checks, to exactly the limit.
  const std::string valid = kValidFile;
  const std::string marker = "name=\"Stage";
  // Inserts `size` minus the sample's length of 'x' characters after name="Stage, so the result is
  // exactly `size` bytes.
  const auto padded = [&](std::int64_t size) {
    std::string text = valid;
    text.insert(text.find(marker) + marker.size(),
                std::string(static_cast<std::size_t>(size) - valid.size(), 'x'));
    return text;
  };
  const juce::File exact = folder_.getChildFile("exact.vantorel-layout");
  ASSERT_TRUE(exact.replaceWithData(padded(kMaxLayoutFileBytes).data(),
                                    static_cast<size_t>(kMaxLayoutFileBytes)));
  ASSERT_EQ(exact.getSize(), 4194304);
  EXPECT_NE(LayoutPreset::Read(exact), nullptr);

  const juce::File over = folder_.getChildFile("over.vantorel-layout");
  ASSERT_TRUE(over.replaceWithData(padded(kMaxLayoutFileBytes + 1).data(),
                                   static_cast<size_t>(kMaxLayoutFileBytes + 1)));
  // One byte over the limit, a missing file and a folder all get the same kMissingOrTooLarge
  // message.
  EXPECT_EQ(Refusal([&] { LayoutPreset::Read(over); }), message::kMissingOrTooLarge);
  EXPECT_EQ(Refusal([&] { LayoutPreset::Read(folder_.getChildFile("none.vantorel-layout")); }),
            message::kMissingOrTooLarge);
  EXPECT_EQ(Refusal([&] { LayoutPreset::Read(folder_); }), message::kMissingOrTooLarge);
}

}  // namespace
}  // namespace vantorel::desktop
