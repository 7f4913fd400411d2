/*
 * Holds the user's floating boxes, each wrapping its own PerformanceBoard saved to its own file,
 * and keeps their places as fractions of the container so they scale with it. Box wires its
 * board's callbacks through to the container's callbacks, and the container passes the current
 * patch and layout-editing state down to every box, including boxes made later. Boxes come from
 * the boxes file at construction, from AddBox or from RestoreLayout. Any change ends in Save,
 * which writes the box list only when its text changes and never when the file came from a newer
 * version.
 */
#include "desktop/board/performance_boxes.h"

#include <algorithm>
#include <limits>

#include "desktop/board/board_files.h"
#include "desktop/board/board_groups.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

// Minimum size passed to RegisterLayoutElement for a box.
constexpr int kBoxMinWidth = 220;
constexpr int kBoxMinHeight = 150;
// Item ids for the box options menu. Both are nonzero because 0 means the menu was dismissed.
constexpr int kRenameItemId = 1;
constexpr int kRemoveItemId = 2;

// Stores the box's fractional place, not its pixel bounds, so a saved layout fits any container
// size.
board_files::BoxRecord RecordOf(const PerformanceBoxes::Box& box) {
  return {box.id,
          box.name.toStdString(),
          box.fraction.getX(),
          box.fraction.getY(),
          box.fraction.getWidth(),
          box.fraction.getHeight()};
}

// Marks the button as navigation and stops it from taking keyboard focus, whether by click or by
// tabbing.
void NavigationButton(juce::TextButton& button, const char* id) {
  button.setComponentID(id);
  button.getProperties().set(prop::kNavigation, true);
  button.setWantsKeyboardFocus(false);
  button.setMouseClickGrabsKeyboardFocus(false);
}

}  // namespace

// Whitespace is trimmed before the length cap, so a name made only of spaces comes back empty and
// ApplyName refuses it.
juce::String BoxNameFromInput(const juce::String& typed) {
  return typed.trim().substring(0, boxes_text::kMaxNameLength);
}

// ---- a box -----------------------------------------------------------------------------------

PerformanceBoxes::Box::Box(PerformanceBoxes& boxOwner, int boxId, const juce::String& boxName,
                           juce::Rectangle<float> boxFraction, const juce::File& boardFile,
                           bool readBoard)
    : owner(boxOwner),
      id(boxId),
      name(boxName),
      fraction(boxFraction),
      board(boardFile, true, false, -1, readBoard) {
  // The component id carries the box id, so each box's id is distinct.
  setComponentID(boxes_text::kBoxIdPrefix + juce::String(id));
  RegisterLayoutElement(*this, {kLayoutBoxKind, name, kBoxMinWidth, kBoxMinHeight, false});
  board.setComponentID(boxes_text::kBoardId);
  addAndMakeVisible(board);
  addAndMakeVisible(addControlButton);
  addAndMakeVisible(optionsButton);
  NavigationButton(addControlButton, boxes_text::kAddControlId);
  NavigationButton(optionsButton, boxes_text::kOptionsId);
  optionsButton.setTooltip(boxes_text::kOptionsTip);
  // The add button opens the picker in normal mode, not macro mode.
  addControlButton.onClick = [this] { board.ShowPicker(false); };
  optionsButton.onClick = [this] { ShowOptions(); };
  board.onControlsChanged = [this] {
    if (owner.onChanged) owner.onChanged();
  };
  board.onControlChange = [this](dsp::ControlId control, float value) {
    if (owner.onControlChange) owner.onControlChange(control, value);
  };
  board.onControlMenu = [this](dsp::ControlId control, juce::Component* view) {
    if (owner.onControlEdit) owner.onControlEdit(control, view);
  };
  board.onToggleLock = [this](dsp::ControlId control) {
    if (owner.onToggleLock) owner.onToggleLock(control);
  };
  // onMakeMacro returns the slot it used. A result outside 0 to kMacroCount - 1 counts as failure
  // and pins nothing, and on success the new macro's control is pinned on this board.
  board.onNewMacro = [this](dsp::ControlId control) {
    if (!owner.onMakeMacro) return;
    const int slot = owner.onMakeMacro(control);
    if (slot >= 0 && slot < static_cast<int>(dsp::kMacroCount))
      board.Pin(static_cast<dsp::ControlId>(dsp::kControlMacro1 + slot));
  };
  // A box made after SetPatch or SetLayoutEditing starts in the same state as the others.
  if (owner.hasPatch) board.SetPatch(owner.patch);
  board.SetLayoutEditing(owner.layoutEditing);
}

PerformanceBoxes::Box::~Box() = default;

void PerformanceBoxes::Box::resized() {
  // Everything is inset 8 px. For a 300x200 box, the header is 32 high, options sits at (262, 8)
  // 30x32, add at (156, 10) 104x28, and the board at (8, 44) 284x148.
  const int iw = std::max(getWidth() - 16, 0);
  const int ih = std::max(getHeight() - 16, 0);
  const int hh = std::min(ih, 32);
  const int ow = std::min(iw, 30);
  optionsButton.setBounds(8 + iw - ow, 8, ow, hh);
  const int aw = std::min(iw - ow, 108);
  addControlButton.setBounds(8 + iw - ow - aw + 2, 10, std::max(aw - 4, 0), std::max(hh - 4, 0));
  board.setBounds(8, hh + 12, iw, std::max(ih - hh - 4, 0));
  repaint();
}

void PerformanceBoxes::Box::paint(juce::Graphics& g) {
  // The half-pixel inset puts the 1 px outline on pixel centres so it draws crisp.
  const juce::Rectangle<float> r(0.5f, 0.5f, static_cast<float>(std::max(getWidth() - 1, 0)),
                                 static_cast<float>(std::max(getHeight() - 1, 0)));
  g.setColour(PaletteColour(PaletteRole::Window).withAlpha(0.96f));
  g.fillRoundedRectangle(r, 10.0f);
  g.setColour(PaletteColour(PaletteRole::Line));
  g.drawRoundedRectangle(r, 10.0f, 1.0f);
  const int hh = std::min(std::max(getHeight() - 16, 0), 32);
  g.setColour(juce::Colour(ui::kAccentArgb));
  g.setFont(BoardFont(12.0f, true));
  // The title width leaves 166 px on the right for the header buttons.
  g.drawFittedText(name, {14, 8, std::max(getWidth() - 166, 0), hh},
                   juce::Justification::centredLeft, 2, 1.0f);
}

void PerformanceBoxes::Box::mouseDoubleClick(const juce::MouseEvent& e) {
  // Only a double click in the title strip renames. Double clicks lower down belong to the board.
  if (e.getPosition().y <= boxes_text::kTitleStrip) Rename();
}

void PerformanceBoxes::Box::ShowOptions() {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addItem(kRenameItemId, boxes_text::kRenameItem);
  menu.addItem(kRemoveItemId, boxes_text::kRemoveItem);
  // The box may be removed before the async menu returns, so the callback checks self first.
  juce::Component::SafePointer<Box> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&optionsButton),
                     [self](int result) {
                       if (self == nullptr) return;
                       if (result == kRenameItemId)
                         self->Rename();
                       else if (result == kRemoveItemId)
                         self->Remove();
                     });
}

void PerformanceBoxes::Box::Remove() {
  // The owner destroys this box: nothing of it may be touched afterwards.
  owner.RemoveBox(id);
}

bool PerformanceBoxes::Box::ApplyName(const juce::String& typed) {
  const juce::String next = BoxNameFromInput(typed);
  // Returns false and leaves the name unchanged when the trimmed input is empty.
  if (next.isEmpty()) return false;
  name = next;
  // The name lives in the boxes file, so the container saves it.
  owner.Save();
  repaint();
  return true;
}

void PerformanceBoxes::Box::Rename() {
  // Allocated with new because enterModalState is told to delete the window when it is dismissed,
  // after the callback has read the text field.
  auto* window = new juce::AlertWindow(boxes_text::kRenameTitle, boxes_text::kRenameMessage,
                                       juce::MessageBoxIconType::NoIcon);
  window->setLookAndFeel(&SharedLookAndFeel());
  window->addTextEditor(boxes_text::kNameField, name, boxes_text::kNameLabel);
  // Button result 1 is Save (Return) and 0 is Cancel (Escape). Only 1 applies the name.
  window->addButton(boxes_text::kSave, 1, juce::KeyPress(juce::KeyPress::returnKey));
  window->addButton(boxes_text::kCancel, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  juce::Component::SafePointer<Box> self(this);
  window->enterModalState(
      true, juce::ModalCallbackFunction::create([self, window](int result) {
        if (result == 1 && self != nullptr)
          self->ApplyName(window->getTextEditorContents(boxes_text::kNameField));
      }),
      true);
}

// ---- the container ---------------------------------------------------------------------------

PerformanceBoxes::PerformanceBoxes(const juce::File& file)
    : boxesFile(PreferenceFileOr(file, boxes_text::kBoxesFile)) {
  setComponentID(boxes_text::kContainerId);
  getProperties().set(prop::kTransparent, true);
  setWantsKeyboardFocus(false);
  const std::optional<juce::String> text = ReadPreferenceText(boxesFile);
  // With no boxes file the container starts empty, and nextId keeps its initial value.
  if (!text) return;
  const std::string bytes = text->toStdString();
  const board_files::BoxesContent content = board_files::ReadBoxesText(bytes);
  // A newer instrument's boxes stay as they are; this session works from defaults.
  fileIsNewer = content.version > board_files::kBoxesVersion;
  // savedText lets Save skip writing text that matches the file.
  if (!fileIsNewer) savedText = bytes;
  for (const board_files::BoxRecord& r : content.boxes)
    MakeBox(r.id, juce::String::fromUTF8(r.name.data(), static_cast<int>(r.name.size())),
            {r.x, r.y, r.w, r.h});
  nextId = content.nextId;
}

PerformanceBoxes::~PerformanceBoxes() {
  // Runs in the destructor body, so the boxes, which hold a reference to this container, are
  // destroyed while its other members still exist.
  boxes.clear();
}

juce::File PerformanceBoxes::BoardFileFor(int id) const {
  // Each box's board file is a sibling of the boxes file, named from its stem, the infix and the
  // box id, so box ids must stay unique.
  return boxesFile.getSiblingFile(boxesFile.getFileNameWithoutExtension() +
                                  boxes_text::kBoxFileInfix + juce::String(id) + ".txt");
}

PerformanceBoxes::Box* PerformanceBoxes::MakeBox(int id, const juce::String& name,
                                                 juce::Rectangle<float> fraction, bool readBoard) {
  auto box = std::make_unique<Box>(*this, id, name, fraction, BoardFileFor(id), readBoard);
  // No bounds are set here. The box gets its place on the container's next resized().
  addAndMakeVisible(*box);
  box->toFront(false);
  boxes.push_back(std::move(box));
  // The returned pointer stays valid until the box is removed or the boxes are cleared.
  return boxes.back().get();
}

PerformanceBoxes::Box* PerformanceBoxes::AddBox(const juce::String& name) {
  // Returns nullptr at the box limit or when ids are used up. Ids are never reused.
  if (boxes.size() >= board_files::kMaxBoxes || nextId > board_files::kLastBoxId) return nullptr;
  const int W = getWidth(), H = getHeight();
  std::vector<board_files::PixelRect> existing;
  for (const auto& b : boxes)
    existing.push_back({b->getX(), b->getY(), b->getWidth(), b->getHeight()});
  // The spot is chosen in pixels against the current bounds of the other boxes.
  const board_files::PixelRect spot = board_files::NewBoxSpot(W, H, existing);
  const int id = nextId++;
  const juce::String boxName =
      name.isEmpty() ? boxes_text::kDefaultNamePrefix + juce::String(id) : name;
  // Clamping to 1 avoids dividing by zero while the container has no size. In a 1000x600
  // container, a spot at (100, 50, 300, 200) is stored as (0.1, 0.083, 0.3, 0.333).
  const float W1 = static_cast<float>(std::max(W, 1)), H1 = static_cast<float>(std::max(H, 1));
  Box* box = MakeBox(id, boxName,
                     {static_cast<float>(spot.x) / W1, static_cast<float>(spot.y) / H1,
                      static_cast<float>(spot.w) / W1, static_cast<float>(spot.h) / H1});
  resized();
  Save();
  if (onBoxAdded) onBoxAdded(box);
  return box;
}

void PerformanceBoxes::RemoveBox(int id) {
  // Erasing destroys the box and its board, so a Box calling this must not touch itself
  // afterwards.
  boxes.erase(
      std::remove_if(boxes.begin(), boxes.end(), [id](const auto& b) { return b->id == id; }),
      boxes.end());
  Save();
}

void PerformanceBoxes::SetPatch(const dsp::Patch& next) {
  hasPatch = true;
  // Kept so boxes made later start with it, through the Box constructor.
  patch = next;
  for (auto& b : boxes) b->board.SetPatch(patch);
}

void PerformanceBoxes::SetLayoutEditing(bool editing) {
  layoutEditing = editing;
  for (auto& b : boxes) {
    b->board.SetLayoutEditing(editing);
    b->repaint();
  }
}

bool PerformanceBoxes::ContainsControl(dsp::ControlId id) const {
  return std::any_of(boxes.begin(), boxes.end(),
                     [id](const auto& b) { return b->board.IsPinned(id); });
}

// The x, y, w and h attributes are fractions. Each box's board adds its controls as a child
// element, which RestoreLayout looks for under the name Controls.
std::unique_ptr<juce::XmlElement> PerformanceBoxes::CaptureLayout() const {
  auto element = std::make_unique<juce::XmlElement>("Boxes");
  element->setAttribute("next", nextId);
  for (const auto& b : boxes) {
    auto* child = element->createNewChildElement("Box");
    child->setAttribute("id", b->id);
    child->setAttribute("name", b->name);
    child->setAttribute("x", static_cast<double>(b->fraction.getX()));
    child->setAttribute("y", static_cast<double>(b->fraction.getY()));
    child->setAttribute("w", static_cast<double>(b->fraction.getWidth()));
    child->setAttribute("h", static_cast<double>(b->fraction.getHeight()));
    child->addChildElement(b->board.CaptureLayout().release());
  }
  return element;
}

void PerformanceBoxes::RestoreLayout(const juce::XmlElement& element) {
  // Restoring replaces all boxes, rather than merging with them.
  boxes.clear();
  // A layout is outside input like the boxes file: the same rules keep its ids unique (two
  // boards on one file would overwrite each other's pins), its places finite and its count bound.
  board_files::BoxesContent accepted;
  // Every number is read as the layout file's check reads it, so a checked file applies the
  // numbers checked.
  accepted.nextId = ReadWholeAttribute(element, "next", 1).value_or(1);
  // controls gets an entry only when a record is accepted, so it stays in step with accepted.boxes
  // by index. The entry may be null when the box has no Controls child.
  std::vector<const juce::XmlElement*> controls;
  for (const auto* child : element.getChildWithTagNameIterator("Box")) {
    board_files::BoxRecord r;
    r.id = ReadWholeAttribute(*child, "id", 0).value_or(0);
    r.name = child->getStringAttribute("name").toStdString();
    // A place that is not one number reads as NaN, which the box rules refuse.
    const auto place = [child](const char* name) {
      return static_cast<float>(ReadDoubleAttribute(*child, name, 0.0)
                                    .value_or(std::numeric_limits<double>::quiet_NaN()));
    };
    r.x = place("x");
    r.y = place("y");
    r.w = place("w");
    r.h = place("h");
    if (board_files::AcceptBoxRecord(accepted, std::move(r)))
      controls.push_back(child->getChildByName("Controls"));
  }
  // nextId is settled by board_files only after all records are read.
  board_files::SettleNextId(accepted);
  nextId = accepted.nextId;
  for (std::size_t i = 0; i < accepted.boxes.size(); ++i) {
    const board_files::BoxRecord& r = accepted.boxes[i];
    // A board whose controls the layout holds does not build those of its file first.
    Box* box = MakeBox(r.id, juce::String::fromUTF8(r.name.data(), static_cast<int>(r.name.size())),
                       {r.x, r.y, r.w, r.h}, controls[i] == nullptr);
    if (controls[i] != nullptr) box->board.RestoreLayout(*controls[i]);
  }
  resized();
  Save();
}

void PerformanceBoxes::Save() {
  // onChanged fires on every call, even when nothing is written.
  if (onChanged) onChanged();
  // A file written by a newer version is never overwritten this session.
  if (fileIsNewer) return;
  std::vector<board_files::BoxRecord> records;
  for (const auto& b : boxes) records.push_back(RecordOf(*b));
  const std::string text = board_files::WriteBoxesText(nextId, records);
  if (text == savedText) return;
  // savedText moves only after a successful write, so a failed write is tried again on the next
  // Save.
  if (WritePreferenceText(boxesFile,
                          juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))))
    savedText = text;
}

bool PerformanceBoxes::hitTest(int x, int y) {
  // Outside the visible boxes the container takes no clicks, so they reach whatever lies beneath
  // it.
  return std::any_of(boxes.begin(), boxes.end(), [x, y](const auto& b) {
    return b->isVisible() && b->getBounds().contains(x, y);
  });
}

void PerformanceBoxes::resized() {
  for (auto& b : boxes) {
    // Each box's fractions are turned back into pixels for the container's current size.
    const board_files::PixelRect r =
        board_files::PlaceBox(b->fraction.getX(), b->fraction.getY(), b->fraction.getWidth(),
                              b->fraction.getHeight(), getWidth(), getHeight());
    b->setBounds(r.x, r.y, r.w, r.h);
  }
}

}  // namespace vantorel::desktop
