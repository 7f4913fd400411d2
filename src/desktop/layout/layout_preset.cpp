#include "desktop/layout/layout_preset.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.h"
#include "desktop/board/board_files.h"
#include "desktop/browser/model_recipe.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/layout/layout_document.h"
#include "desktop/layout/layout_persistence.h"
#include "desktop/workbench/workbench_layout_state.h"
#include "io/atomic_file.h"

namespace vantorel::desktop {
namespace {

namespace message = layout_preset_message;

// Element and attribute names of the file.
constexpr const char* kRootTag = "VantorelLayout";
constexpr const char* kLayoutTag = "Layout";
constexpr const char* kWorkspaceTag = "Workspace";
constexpr const char* kElementsTag = "Elements";
constexpr const char* kBoxesTag = "Boxes";
constexpr const char* kBoxTag = "Box";
constexpr const char* kControlsTag = "Controls";
constexpr const char* kControlTag = "Control";
constexpr const char* kSectionTag = "Section";
constexpr const char* kRackTag = "Rack";
constexpr const char* kModuleTag = "Module";
constexpr const char* kWorkbenchTag = "Workbench";
constexpr const char* kSizeTag = "Size";
constexpr const char* kFoldTag = "Fold";
constexpr const char* kItemsTag = "Items";
constexpr const char* kAdjustmentTag = "Adjustment";

constexpr const char* kVersionAttribute = "version";
constexpr const char* kNameAttribute = "name";
constexpr const char* kPresentationAttribute = "presentation";
constexpr const char* kModeAttribute = "mode";
constexpr const char* kKeyHeightAttribute = "keyHeight";
constexpr const char* kBrowserAttribute = "browser";
constexpr const char* kInspectorAttribute = "inspector";
constexpr const char* kOrderAttribute = "order";
constexpr const char* kPanelWidthAttribute = "panelWidth";
constexpr const char* kPanelHeightAttribute = "panelHeight";
constexpr const char* kRailAttribute = "rail";
constexpr const char* kDrawerAttribute = "drawer";
constexpr const char* kWaveAttribute = "wave";
constexpr const char* kLayoutSlotAttribute = "layoutSlot";
constexpr const char* kNextAttribute = "next";
constexpr const char* kIdAttribute = "id";
constexpr const char* kExpandedAttribute = "expanded";
constexpr const char* kTemporaryAttribute = "temporary";
constexpr const char* kChangeAttribute = "change";
constexpr const char* kSourceRelativeAttribute = "sourceRelative";
constexpr const char* kCompositionVersionAttribute = "compositionVersion";

constexpr const char* kDesignMode = "design";
constexpr const char* kPerformMode = "perform";
constexpr const char* kCollapsed = "0";
constexpr const char* kExpanded = "1";

constexpr int kLayoutFileVersion = 1;
constexpr int kOrderSlots = 12;
constexpr int kMaxBoxes = 64;
constexpr int kMaxBoxId = 1000000;
constexpr int kMaxControlEntries = 354;
constexpr int kMinRackListVersion = 4;
constexpr int kMaxRackNameCharacters = 256;
constexpr int kMaxControlId = 225;
constexpr int kMaxWorkbenchEntries = 4096;
constexpr int kMaxElementsChildren = 4097;
// The largest size in pixels of the workspace, a control, a section or a workbench group.
constexpr int kMaxSize = 10000;
constexpr int kMaxPresentation = 5;

[[noreturn]] void Fail(const char* text) {
  throw std::runtime_error(text);
}

// The framework matches tag names without regard to case; this format's names are exact.
bool HasTag(const juce::XmlElement& element, const char* tag) {
  return element.getTagName() == tag;
}

const juce::XmlElement* FirstChild(const juce::XmlElement& element, const char* tag) {
  for (const auto* child : element.getChildIterator())
    if (HasTag(*child, tag)) return child;
  return nullptr;
}

// Present, one finite number and inside [low, high]. For the numbers the instrument keeps as
// fractions (box places, element adjustments), read as their restorers read them.
void CheckRange(const juce::XmlElement& element, const char* attribute, double low, double high) {
  if (!element.hasAttribute(attribute)) Fail(message::kInvalidDimensions);
  const std::optional<double> value = ReadDoubleAttribute(element, attribute, 0.0);
  if (!value || *value < low || *value > high) Fail(message::kInvalidDimensions);
}

// The same for a number applied as a whole one (sizes in pixels, indices): read by the one reader
// their restorers use, so that the number checked is the number applied, and refused when it is
// not whole ("160.5", which no restorer could apply as written).
void CheckWhole(const juce::XmlElement& element, const char* attribute, int low, int high) {
  if (!element.hasAttribute(attribute)) Fail(message::kInvalidDimensions);
  const std::optional<int> value = ReadWholeAttribute(element, attribute, 0);
  if (!value || *value < low || *value > high) Fail(message::kInvalidDimensions);
}

// An attribute the instrument writes but may be missing from older files: checked only when there.
void CheckWholeIfPresent(const juce::XmlElement& element, const char* attribute, int low,
                         int high) {
  if (element.hasAttribute(attribute)) CheckWhole(element, attribute, low, high);
}

void ValidateOrder(const juce::XmlElement& layout) {
  const std::vector<int> order =
      LayoutPreset::ReadSlotOrder(layout.getStringAttribute(kOrderAttribute));
  std::bitset<kOrderSlots> seen;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kOrderSlots); ++i) {
    if (i >= order.size() || order[i] < 0 || order[i] >= kOrderSlots) Fail(message::kInvalidOrder);
    const auto slot = static_cast<std::size_t>(order[i]);
    if (seen.test(slot)) Fail(message::kDuplicateOrder);
    seen.set(slot);
  }
}

void ValidateControls(const juce::XmlElement& controls) {
  if (controls.getNumChildElements() > kMaxControlEntries) Fail(message::kTooManyControls);
  // A version that is not one whole number refuses the file, as any other such number does.
  const std::optional<int> version = ReadWholeAttribute(controls, kVersionAttribute, 0);
  if (!version) Fail(message::kInvalidDimensions);
  std::bitset<kMaxControlId + 1> seen;
  for (const auto* child : controls.getChildIterator()) {
    if (HasTag(*child, kRackTag) || HasTag(*child, kModuleTag)) {
      const juce::String name = child->getStringAttribute(kNameAttribute);
      if (*version < kMinRackListVersion || name.isEmpty() ||
          name.length() > kMaxRackNameCharacters || child->getNumChildElements() > 0)
        Fail(message::kInvalidRack);
      const juce::String expanded = child->getStringAttribute(kExpandedAttribute);
      if (expanded != kCollapsed && expanded != kExpanded) Fail(message::kInvalidRackState);
      continue;
    }
    const bool control = HasTag(*child, kControlTag);
    if (!control && !HasTag(*child, kSectionTag)) Fail(message::kInvalidControlEntry);
    CheckWhole(*child, "w", 0, kMaxSize);
    CheckWhole(*child, "h", 0, kMaxSize);
    if (!control) continue;
    const int id = ReadWholeAttribute(*child, kIdAttribute, -1).value_or(-1);
    if (id < 0 || id > kMaxControlId || seen.test(static_cast<std::size_t>(id)))
      Fail(message::kInvalidControl);
    seen.set(static_cast<std::size_t>(id));
    // A slot is applied as written: 0 (no slot) or one the board can key its dial with. Any
    // other would be checked here and then dropped by the board.
    if (const std::optional<int> slot = ReadWholeAttribute(*child, kLayoutSlotAttribute, 0);
        !slot || (*slot != 0 && !board_files::IsUsableSlot(*slot)))
      Fail(message::kInvalidDimensions);
  }
}

void ValidateBoxes(const juce::XmlElement& boxes) {
  if (boxes.getNumChildElements() > kMaxBoxes) Fail(message::kTooManyBoxes);
  CheckWhole(boxes, kNextAttribute, 1, kMaxBoxId + 1);
  const int next = *ReadWholeAttribute(boxes, kNextAttribute, 0);
  std::vector<int> used;
  for (const auto* box : boxes.getChildIterator()) {
    const int id = ReadWholeAttribute(*box, kIdAttribute, 0).value_or(0);
    if (!HasTag(*box, kBoxTag) || id < 1 || id > kMaxBoxId || id >= next ||
        std::find(used.begin(), used.end(), id) != used.end())
      Fail(message::kInvalidBoxIdentity);
    used.push_back(id);
    CheckRange(*box, "x", 0.0, 1.0);
    CheckRange(*box, "y", 0.0, 1.0);
    CheckRange(*box, "w", 0.001, 1.0);
    CheckRange(*box, "h", 0.001, 1.0);
    const juce::XmlElement* controls = FirstChild(*box, kControlsTag);
    if (controls == nullptr || box->getNumChildElements() != 1) Fail(message::kBoxControlsMissing);
    ValidateControls(*controls);
  }
}

void ValidateWorkbench(const juce::XmlElement& workbench) {
  if (workbench.getNumChildElements() > kMaxWorkbenchEntries) Fail(message::kTooManySourceEntries);
  for (const auto* entry : workbench.getChildIterator()) {
    const bool fold = HasTag(*entry, kFoldTag);
    if (!fold && !HasTag(*entry, kSizeTag)) Fail(message::kInvalidSourceEntry);
    // An entry the workbench never keeps (a layer-0 key outside the effect groups) would be
    // checked here and dropped when applied.
    if (!WorkbenchKeyStorable(entry->getStringAttribute("key").toStdString()))
      Fail(message::kInvalidSourceEntry);
    if (fold) continue;
    CheckWhole(*entry, "w", 0, kMaxSize);
    CheckWhole(*entry, "h", 0, kMaxSize);
  }
}

void ValidateWorkspace(const juce::XmlElement& workspace) {
  for (const char* attribute :
       {kPanelWidthAttribute, kPanelHeightAttribute, kRailAttribute, kDrawerAttribute})
    CheckWhole(workspace, attribute, 0, kMaxSize);
  CheckWholeIfPresent(workspace, kWaveAttribute, 0, kMaxSize);
  const juce::XmlElement* boxes = FirstChild(workspace, kBoxesTag);
  const juce::XmlElement* controls = FirstChild(workspace, kControlsTag);
  const juce::XmlElement* workbench = FirstChild(workspace, kWorkbenchTag);
  if (boxes == nullptr || controls == nullptr || workbench == nullptr ||
      workspace.getNumChildElements() != 3)
    Fail(message::kWorkspaceSectionsMissing);
  ValidateControls(*controls);
  ValidateBoxes(*boxes);
  ValidateWorkbench(*workbench);
}

void ValidateElements(const juce::XmlElement& elements) {
  const juce::XmlElement* items = FirstChild(elements, kItemsTag);
  if (items == nullptr || elements.getNumChildElements() > kMaxElementsChildren)
    Fail(message::kInvalidElementLayout);
  const std::string itemsText = items->getAllSubText().toStdString();
  // The instrument writes every control character of a label escaped and ends each line with a
  // line feed alone, so any other raw control character was not written by it; kept, it would
  // not read back the same once stored (a carriage return comes back as a line feed).
  if (std::any_of(itemsText.begin(), itemsText.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20u && byte != '\n') || byte == 0x7Fu;
      }))
    Fail(message::kInvalidItems);
  // Only the header is checked here. The lines are read when the layout is applied, by the same
  // reader as the items preference file: it clamps a label into its parent and skips what it
  // cannot use, so a label the editor itself placed (in a parent so tall that its height is below
  // the smallest fraction kept) loads back, clamped, instead of refusing the whole file.
  std::istringstream text(itemsText);
  const std::optional<std::uint32_t> nextLabel = ReadLayoutItemsHeader(text);
  if (!nextLabel || *nextLabel == 0) Fail(message::kInvalidItems);
  for (const auto* child : elements.getChildIterator()) {
    if (HasTag(*child, kItemsTag)) continue;
    if (!HasTag(*child, kAdjustmentTag)) Fail(message::kInvalidAdjustment);
    const bool sourceRelative = child->getBoolAttribute(kSourceRelativeAttribute, false);
    // The same ranges the editor keeps its placements in (StorableAdjustment), so that what it
    // captures always passes.
    const double maxX = kAdjustmentMaxX;
    const double maxY = sourceRelative ? kAdjustmentMaxY : kAdjustmentMaxPlainY;
    CheckRange(*child, "x", -maxX, maxX);
    CheckRange(*child, "y", -maxY, maxY);
    CheckRange(*child, "w", 0.001, kAdjustmentMaxFactor);
    CheckRange(*child, "h", 0.001, sourceRelative ? kAdjustmentMaxPixels : kAdjustmentMaxFactor);
    CheckWholeIfPresent(*child, kCompositionVersionAttribute, 0, kAdjustmentMaxCompositionVersion);
  }
}

// Controls that the board shows only to mark a recent change are kept as ordinary pinned ones.
void ClearChangeMarks(juce::XmlElement& element) {
  if (HasTag(element, kControlTag)) {
    element.setAttribute(kTemporaryAttribute, 0);
    element.removeAttribute(kChangeAttribute);
  }
  for (auto* child : element.getChildIterator()) ClearChangeMarks(*child);
}

// What the framework's writer cannot put out so that it reads back the same is left out of the
// stored copy: characters XML cannot hold (written as references no parser takes), a carriage
// return of a text (written as it is, read as a line feed) and text that is blank only (read as
// the layout between elements).
void KeepToWhatReadsBack(juce::XmlElement& element) {
  for (int i = 0; i < element.getNumAttributes(); ++i) {
    const juce::String value = element.getAttributeValue(i);
    if (!HoldsOnlyXmlCharacters(value))
      element.setAttribute(element.getAttributeName(i), WithXmlCharactersOnly(value));
  }
  std::vector<juce::XmlElement*> blank;
  for (auto* child : element.getChildIterator()) {
    if (!child->isTextElement()) {
      KeepToWhatReadsBack(*child);
      continue;
    }
    const juce::String text =
        WithXmlCharactersOnly(child->getText()).replace("\r\n", "\n").replace("\r", "\n");
    if (text != child->getText()) child->setText(text);
    if (!text.containsNonWhitespaceChars()) blank.push_back(child);
  }
  for (auto* child : blank) element.removeChildElement(child, true);
}

// Checks the bytes of a layout file, as they are on disk.
std::unique_ptr<juce::XmlElement> ParseBytes(std::string_view bytes) {
  if (static_cast<std::int64_t>(bytes.size()) > kMaxLayoutFileBytes) Fail(message::kTooLarge);
  GuardedXmlReading reading = ReadGuardedXml(bytes);
  std::unique_ptr<juce::XmlElement> root = std::move(reading.root);
  if (root == nullptr || !HasTag(*root, kRootTag)) Fail(message::kNotALayout);
  if (ReadWholeAttribute(*root, kVersionAttribute, 0) != kLayoutFileVersion)
    Fail(message::kUnsupportedVersion);
  const juce::XmlElement* layout = FirstChild(*root, kLayoutTag);
  // No layout holds nearly as many elements and texts as the reader builds, so a file of more is
  // refused as a layout without looking at them.
  if (reading.tooManyNodes) Fail(message::kInvalidContents);
  if (root->getNumChildElements() != 1 || layout == nullptr) Fail(message::kContentsMissing);
  LayoutPreset::Validate(*layout);
  return root;
}

}  // namespace

namespace LayoutPreset {

std::vector<int> ReadSlotOrder(const juce::String& text) {
  std::istringstream in(text.toStdString());
  in.imbue(std::locale::classic());
  std::vector<int> order;
  int slot = 0;
  while (order.size() < static_cast<std::size_t>(kOrderSlots) && core::ReadNumberField(in, slot))
    order.push_back(slot);
  return order;
}

std::unique_ptr<juce::XmlElement> Read(const juce::File& file) {
  const std::optional<std::string> bytes = ReadBoundedFile(file, kMaxLayoutFileBytes);
  if (!bytes) Fail(message::kMissingOrTooLarge);
  return ParseBytes(*bytes);
}

std::unique_ptr<juce::XmlElement> Parse(const juce::String& text) {
  // The framework's string ends at its first zero byte, as its parser's reading does.
  const char* bytes = text.toRawUTF8();
  return ParseBytes(std::string_view(bytes, std::strlen(bytes)));
}

void Validate(const juce::XmlElement& layout) {
  if (!HasTag(layout, kLayoutTag) || layout.getNumChildElements() != 2)
    Fail(message::kInvalidContents);
  if (layout.hasAttribute(kPresentationAttribute)) {
    CheckWhole(layout, kPresentationAttribute, 0, kMaxPresentation);
    const juce::String mode = layout.getStringAttribute(kModeAttribute);
    if (mode != kDesignMode && mode != kPerformMode) Fail(message::kInvalidView);
  }
  // A layout that carries a broken recipe is refused whole, with the recipe reader's own words.
  if (layout.hasAttribute(modelling::kModelRecipeAttribute))
    modelling::Recipe::Parse(
        layout.getStringAttribute(modelling::kModelRecipeAttribute).toStdString());
  CheckWhole(layout, kKeyHeightAttribute, 80, 480);
  CheckWhole(layout, kBrowserAttribute, 180, 480);
  CheckWhole(layout, kInspectorAttribute, 112, 300);
  ValidateOrder(layout);
  const juce::XmlElement* workspace = FirstChild(layout, kWorkspaceTag);
  const juce::XmlElement* elements = FirstChild(layout, kElementsTag);
  if (workspace == nullptr || elements == nullptr) Fail(message::kSectionsMissing);
  ValidateWorkspace(*workspace);
  ValidateElements(*elements);
}

std::unique_ptr<juce::XmlElement> Document(const juce::XmlElement& layout,
                                           const juce::String& name) {
  Validate(layout);
  auto document = std::make_unique<juce::XmlElement>(kRootTag);
  document->setAttribute(kVersionAttribute, kLayoutFileVersion);
  document->setAttribute(kNameAttribute,
                         WithXmlCharactersOnly(name).substring(0, kMaxLayoutNameCharacters));
  auto* stored = new juce::XmlElement(layout);
  document->addChildElement(stored);
  ClearChangeMarks(*document);
  KeepToWhatReadsBack(*stored);
  // What was left out must not have broken the copy (a recipe field of control characters only).
  Validate(*stored);
  return document;
}

void Write(const juce::File& target, const juce::XmlElement& layout) {
  const std::unique_ptr<juce::XmlElement> document =
      Document(layout, target.getFileNameWithoutExtension());
  const std::string bytes = document->toString().toStdString();
  bool written = false;
  const io::AtomicWriteStatus status = io::ReplaceFileAtomically(
      std::filesystem::path(target.getFullPathName().toStdString()), [&](std::FILE* out) {
        // Flushed here, so that a full disk shows as a failed write rather than a failed
        // replacement.
        written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                  std::fflush(out) == 0;
        return written;
      });
  if (status == io::AtomicWriteStatus::Written) return;
  // Once every byte is in the temporary file, what failed is putting it in the target's place;
  // the target is as it was either way.
  Fail(written && status == io::AtomicWriteStatus::CannotComplete ? message::kCouldNotReplace
                                                                  : message::kCouldNotWrite);
}

}  // namespace LayoutPreset
}  // namespace vantorel::desktop
