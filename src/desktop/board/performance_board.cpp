/*
 * Keeps a board of pinned controls over a scrolling canvas: each Control owns a dial, a caption
 * and, on box boards, a tile. Rack boards key every dial and caption pair with a layout slot. Pin
 * builds and styles a control from the board's copy of the patch, and SetPatch later refreshes
 * every dial and caption from a new patch. ExposeChanges pins changed controls as temporary ones
 * with before-and-after texts, and ClearChanges drops them again. The main board keeps its
 * permanent pins, section sizes and open racks and modules in a board file, while CaptureLayout
 * and RestoreLayout carry the same state, plus temporaries, as XML. The loading and ready flags
 * hold back layout, saving and callbacks while pins arrive in bulk or before the board has
 * content.
 */
#include "desktop/board/performance_board.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "desktop/board/board_files.h"
#include "desktop/board/board_groups.h"
#include "desktop/design/source_presence.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/panels/fm_compact_rack.h"
#include "dsp/control_access.h"
#include "dsp/control_changes.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

// Set on both the canvas and the board only when the board shows one source (sourceIndex >= 0).
constexpr const char* kSilverGutters = "sourceEditorSilverGutters";
constexpr const char* kBoxViewportId = "viewport";
constexpr const char* kBoxCanvasId = "canvas";
constexpr const char* kTileIdPrefix = "control-";
// The matrix spans the twelve ids 46 through 57 inclusive; pinning any of them regroups the FM
// routing.
constexpr int kFmMatrixFirst = 46;
constexpr int kFmMatrixLast = 57;
constexpr int kFmMatrixCount = 12;

// Board file content travels as std::string; these two convert the juce names and texts to and
// from it.
std::string Utf8(const juce::String& text) {
  return text.toStdString();
}

// Passes the byte count explicitly, so the whole string is read as UTF-8 rather than up to a
// terminator.
juce::String FromUtf8(const std::string& text) {
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The FM matrix and the ids that the older files pinned as whole banks.
constexpr std::array<int, 12> kMigrationExcluded = {0,   73,  74,  75,  130, 131,
                                                    133, 134, 135, 205, 219, 220};

// A linear search of the twelve-entry table; ids outside it are never excluded.
bool Excluded(dsp::ControlId id) {
  return std::find(kMigrationExcluded.begin(), kMigrationExcluded.end(), static_cast<int>(id)) !=
         kMigrationExcluded.end();
}

// Lists, in ascending id order, every described control whose component is exactly the given name,
// minus the excluded ids; the migrations use it to tell whether an older file pinned a whole bank.
std::vector<dsp::ControlId> BankOf(std::string_view component) {
  std::vector<dsp::ControlId> ids;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (dsp::DescriptorFor(id) != nullptr && creative::ComponentFor(id) == component &&
        !Excluded(id))
      ids.push_back(id);
  }
  return ids;
}

// The macro slot is the id's offset from kControlMacro1, so kControlMacro1 + 2 reads macro[2];
// callers check IsMacroControl first, since other ids index outside the macros.
bool MacroEnabled(const dsp::Patch& patch, dsp::ControlId id) {
  return patch.macro[static_cast<std::size_t>(id - dsp::kControlMacro1)].present;
}

}  // namespace

// ---- small components ------------------------------------------------------------------------

PerformanceBoard::Canvas::Canvas() = default;
PerformanceBoard::Canvas::~Canvas() = default;

// The canvas draws and handles the mouse only through callbacks, which the board constructor
// points at DrawCanvas and the layout drag handlers; with none set, it does nothing.
void PerformanceBoard::Canvas::paint(juce::Graphics& g) {
  if (onPaint) onPaint(g);
}

void PerformanceBoard::Canvas::mouseDown(const juce::MouseEvent& e) {
  if (onMouseDown) onMouseDown(e);
}

void PerformanceBoard::Canvas::mouseDrag(const juce::MouseEvent& e) {
  if (onMouseDrag) onMouseDrag(e);
}

void PerformanceBoard::Canvas::mouseUp(const juce::MouseEvent& e) {
  if (onMouseUp) onMouseUp(e);
}

// The tile's id is the key by which Find, FindMutable and IndexOf find the whole Control.
PerformanceBoard::Tile::Tile(dsp::ControlId controlId) : id(controlId) {
  // Presses on a box tile in arrange mode belong to the canvas's drag handling.
  setInterceptsMouseClicks(false, true);
}

PerformanceBoard::Tile::~Tile() = default;

// Pin sets onLayout only on box boards, where it places the caption and dial inside the tile.
void PerformanceBoard::Tile::resized() {
  if (onLayout) onLayout();
}

// A dial starts without a text box: the framework builds the box anew on every change of style,
// look and feel or colour, and a layout of full boxes builds thousands of dials. StyleDial gives
// it its text box once, after everything the box is made from is set.
PerformanceBoard::Dial::Dial()
    : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox) {}
PerformanceBoard::Dial::~Dial() = default;

// A context click opens the control's menu instead of starting a drag; every other press behaves
// as a normal slider press.
void PerformanceBoard::Dial::mouseDown(const juce::MouseEvent& e) {
  if (IsContextClick(e.mods)) {
    if (onPopup) onPopup();
    return;
  }
  juce::Slider::mouseDown(e);
}

RackVisualSpec MakeVisualSpec(int kind, std::vector<dsp::ControlId> ids) {
  RackVisualSpec spec;
  spec.kind = kind;
  spec.controls = std::move(ids);
  return spec;
}

// ---- construction ----------------------------------------------------------------------------

PerformanceBoard::PerformanceBoard(const juce::File& givenFile, bool isBoxMode, bool unused,
                                   int source, bool applyFile)
    : file(givenFile == juce::File() ? Preferences() : givenFile),
      sourceIndex(source),
      boxMode(isBoxMode) {
  // The given file counts only on the main board; a source board returns before reading it and
  // SaveFile never writes for it.
  juce::ignoreUnused(unused);
  // A source board's canvas is not opaque, so what lies behind the board shows through it; the
  // main board's canvas paints every pixel.
  canvas.getProperties().set(kSilverGutters, sourceIndex >= 0);
  canvas.setOpaque(sourceIndex < 0);
  getProperties().set(kSilverGutters, sourceIndex >= 0);
  // The compact FM rack is built only on rack boards, and only for the main board (-1) or source
  // 1.
  if (!boxMode && (sourceIndex == -1 || sourceIndex == 1)) {
    compactFm = std::make_unique<FmCompactRack>(canvas);
    // An unlabelled edit, or one with no listener, goes through EditVisual; a labelled one first
    // replaces the board's patch and then reports that patch with the label.
    compactFm->onEdit = [this](const dsp::Patch& edited, const juce::String& label) {
      if (label.isEmpty() || !onComponentEdit) {
        EditVisual(edited);
        return;
      }
      SetPatch(edited);
      onComponentEdit(patch, label);
    };
    compactFm->onControlOptions = [this](dsp::ControlId id, juce::Component* component) {
      Menu(id, component);
    };
    // The rack's size may change, so the board lays out again and tells its owner.
    compactFm->onLayoutChanged = [this] {
      resized();
      RaiseControlsChanged();
    };
  }
  addAndMakeVisible(viewport);
  if (boxMode) {
    viewport.setComponentID(kBoxViewportId);
    canvas.setComponentID(kBoxCanvasId);
    canvas.getProperties().set(prop::kBackgroundOwner, true);
  }
  // The viewport does not own the canvas: the canvas is a member and must not be deleted by the
  // viewport.
  viewport.setViewedComponent(&canvas, false);
  viewport.setScrollBarsShown(true, false);
  viewport.setScrollBarThickness(12);
  // Dragging never scrolls, so presses and drags on the canvas reach the layout handlers.
  viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  viewport.setWantsKeyboardFocus(false);
  canvas.onPaint = [this](juce::Graphics& g) { DrawCanvas(g); };
  canvas.onMouseDown = [this](const juce::MouseEvent& e) { LayoutMouseDown(e); };
  canvas.onMouseDrag = [this](const juce::MouseEvent& e) { LayoutMouseDrag(e); };
  canvas.onMouseUp = [this](const juce::MouseEvent& e) { LayoutMouseUp(e); };

  // The main board reads its file; when that leaves no rack or module open state at all, its
  // controls are put into rack and module order.
  if (sourceIndex < 0) {
    ReadFile(applyFile);
    if (!boxMode && rackExpanded.empty() && moduleExpanded.empty()) SortIntoModuleOrder();
    return;
  }
  // Holds back layout, saving and callbacks in each Pin below; the source board is then built only
  // from controls whose component matches its engine's name.
  loading = true;
  // This list differs from kMigrationExcluded in that 130, 133 and 134 are not in it, so a source
  // board pins those when their component matches.
  static constexpr std::array<int, 9> kSourceExcluded = {0, 73, 74, 75, 131, 135, 205, 219, 220};
  // An index beyond the name table gives an empty caption, and then nothing is pinned.
  const std::string_view caption =
      static_cast<std::size_t>(sourceIndex) < performance::kEngineNames.size()
          ? performance::kEngineNames[static_cast<std::size_t>(sourceIndex)]
          : "";
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    const bool excluded =
        std::find(kSourceExcluded.begin(), kSourceExcluded.end(), c) != kSourceExcluded.end();
    // Source 1 still pins 74, and source 4 still pins 205, 219 and 220, although the list excludes
    // them.
    const bool exception =
        (sourceIndex == 1 && c == 74) || (sourceIndex == 4 && (c == 205 || c == 219 || c == 220));
    if (excluded && !exception) continue;
    // Source 4 leaves out 204 and 221 through 224 as well.
    if (sourceIndex == 4 && (c == 204 || (c >= 221 && c <= 224))) continue;
    if (!caption.empty() && creative::ComponentFor(id) == caption) Pin(id);
  }
  loading = false;
  ready = true;
  SetInline(true);
}

// Passing false skips onLayoutEdit, so no callback reaches an owner that is being destroyed.
PerformanceBoard::~PerformanceBoard() {
  // The owner may be half destroyed already: save quietly.
  SaveFile(false);
  // Graphs and panels hold components of the canvas; drop them before the canvas goes.
  visualModules.clear();
  rackHeaders.clear();
  moduleHeaders.clear();
  controls.clear();
  modulePanels.clear();
}

// The main board's default file in the preferences directory, used when the constructor is given a
// default-constructed File.
juce::File PerformanceBoard::Preferences() {
  return PreferencesDirectory().getChildFile(board_text::kMainBoardFile);
}

// Pin never adds a second control for an id it already has, so the first match is the only one.
PerformanceBoard::Control* PerformanceBoard::FindMutable(dsp::ControlId id) {
  for (auto& c : controls)
    if (c->tile.id == id) return c.get();
  return nullptr;
}

const PerformanceBoard::Control* PerformanceBoard::Find(dsp::ControlId id) const {
  for (const auto& c : controls)
    if (c->tile.id == id) return c.get();
  return nullptr;
}

int PerformanceBoard::IndexOf(dsp::ControlId id) const {
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i]->tile.id == id) return static_cast<int>(i);
  return -1;
}

// Reads the slot number from the dial's layout key: the text after its fifth character, read as a
// whole number; a key of five characters or fewer, or an unreadable tail, gives 0.
int PerformanceBoard::DialSlot(const Control& control) const {
  const juce::String key =
      control.dial.getProperties()[LayoutPropertyName(prop::kLayoutKey)].toString();
  if (key.length() <= 5) return 0;
  return core::ReadWholeNumberAs<int>(key.substring(5).toStdString()).value_or(0);
}

// A control takes two consecutive keys, the dial the slot and the caption the next one; Pin hands
// out odd slots, so control n gets 2n + 1 and 2n + 2.
void PerformanceBoard::SetSlot(Control& control, int slot) {
  control.dial.getProperties().set(LayoutPropertyName(prop::kLayoutKey),
                                   board_text::kItemKeyPrefix + juce::String(slot));
  control.caption.getProperties().set(LayoutPropertyName(prop::kLayoutKey),
                                      board_text::kItemKeyPrefix + juce::String(slot + 1));
}

void PerformanceBoard::RaiseControlsChanged() {
  if (onControlsChanged) onControlsChanged();
}

// ---- pinning ---------------------------------------------------------------------------------

void PerformanceBoard::Pin(dsp::ControlId id) {
  // Re-pinning a control that is already on the board makes it permanent and opens its group,
  // except while loading, where the caller does all of that once at the end.
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return;
  if (Control* existing = FindMutable(id)) {
    if (loading) return;
    existing->temporary = false;
    OpenControlGroup(id);
    resized();
    Save();
    RaiseControlsChanged();
    return;
  }
  // Controls are heap-owned, so the references the callbacks below capture stay valid when the
  // vector is reordered or grows.
  auto owned = std::make_unique<Control>(id);
  Control& c = *owned;
  if (boxMode) {
    canvas.addAndMakeVisible(c.tile);
    c.tile.setComponentID(kTileIdPrefix + juce::String(id));
    RegisterLayoutElement(c.tile, {0, {}, prop::kDefaultMinWidth, prop::kDefaultMinHeight, false});
    c.tile.addAndMakeVisible(c.dial);
    c.tile.addAndMakeVisible(c.caption);
    c.tile.onLayout = [this, &c] { BoxTileLayout(c); };
    c.dial.getProperties().set(LayoutPropertyName(prop::kControl), static_cast<int>(id));
  } else {
    // A key counts as taken when any control's dial or caption holds it.
    const auto used = [this](int key) {
      const juce::String text = board_text::kItemKeyPrefix + juce::String(key);
      return std::any_of(controls.begin(), controls.end(), [&](const auto& other) {
        return other->dial.getProperties()[LayoutPropertyName(prop::kLayoutKey)].toString() ==
                   text ||
               other->caption.getProperties()[LayoutPropertyName(prop::kLayoutKey)].toString() ==
                   text;
      });
    };
    // Starts after the existing pairs: with three controls the first try is 7 and 8, then 9 and
    // 10, and so on; removals and restored slots can leave keys taken anywhere, so it searches
    // upward.
    int slot = 2 * static_cast<int>(controls.size()) + 1;
    while (used(slot) || used(slot + 1)) slot += 2;
    SetSlot(c, slot);
    canvas.addAndMakeVisible(c.dial);
    canvas.addAndMakeVisible(c.caption);
  }
  LinkLayoutControl(c.dial, {&c.caption});
  if (boxMode) c.tile.getProperties().set(LayoutPropertyName(prop::kControlContainer), true);
  c.caption.setInterceptsMouseClicks(false, false);
  // Outside layout editing the dial takes clicks; while editing, presses pass through to the
  // canvas's drag handling.
  c.dial.setInterceptsMouseClicks(!layoutEditing, !layoutEditing);
  c.caption.setFont(BoardFont(boxMode ? 12.0f : 13.0f, true));
  if (boxMode) {
    c.caption.getProperties().set(LayoutPropertyName(prop::kCaptionBaseHeight), 22);
    c.caption.getProperties().set(LayoutPropertyName(prop::kCaptionFontHeight), 12.0);
  }
  c.caption.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::Ink));
  c.caption.setJustificationType(juce::Justification::centred);
  // The base tooltip is captured after styling; RefreshCaption builds each tooltip from this saved
  // text, so names and change texts never pile up on the dial.
  StyleDial(c);
  c.baseTooltip = c.dial.getTooltip();
  controls.push_back(std::move(owned));
  RefreshCaption(c);
  // Pinning a matrix id regroups the FM routing.
  if (id >= kFmMatrixFirst && id <= kFmMatrixLast) UpdateFmRoutingGroup();
  // While loading, the caller lays out, saves and notifies once at the end instead.
  if (!loading) {
    OpenControlGroup(id);
    resized();
    // A board that has not yet been given a patch or file content does not write its file.
    if (ready) Save();
    RaiseControlsChanged();
  }
}

// Expects a described control, as Pin checked; on box boards, level controls become vertical
// faders and every other control a rotary dial.
void PerformanceBoard::StyleDial(Control& c) {
  const dsp::ControlId id = c.tile.id;
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  Dial& dial = c.dial;
  dial.setWantsKeyboardFocus(false);
  dial.setMouseClickGrabsKeyboardFocus(false);
  dial.setScrollWheelEnabled(false);
  dial.getProperties().set(LayoutPropertyName(prop::kRackKnob), !boxMode);
  if (boxMode && dsp::IsLevelControl(id))
    dial.setSliderStyle(juce::Slider::LinearVertical);
  else
    dial.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
  const double minimum = descriptor->minimum;
  const double maximum = descriptor->maximum;
  const bool integer = descriptor->scale == dsp::ControlScale::Integer;
  // Maps the dial through the control's own normalisation; the snap clamps to the descriptor's
  // range and rounds integer controls, so an integer control dragged to 2.6 lands on 3 and a value
  // past the maximum on the maximum.
  juce::NormalisableRange<double> range(
      minimum, maximum,
      [id](double, double, double p) {
        return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(p)));
      },
      [id](double, double, double v) {
        return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
      },
      [integer](double lo, double hi, double v) {
        const double clamped = juce::jlimit(lo, hi, v);
        return integer ? std::round(clamped) : clamped;
      });
  dial.setNormalisableRange(range);
  ConfigureTempoText(dial, patch, id);
  // Rack boards show the compact text, computed from the board's current patch each time the text
  // is built.
  if (!boxMode)
    dial.textFromValueFunction = [this, id](double v) { return CompactValueText(patch, id, v); };
  // Alt with a double click returns the dial to the descriptor's default.
  dial.setDoubleClickReturnValue(true, descriptor->default_value, juce::ModifierKeys::altModifier);
  // A drag of 320 pixels sweeps the whole range.
  dial.setMouseDragSensitivity(320);
  dial.setColour(juce::Slider::rotarySliderFillColourId,
                 boxMode ? juce::Colour(ui::kAccentArgb) : RackColour(RackOf(CatalogueGroup(id))));
  // A macro dial is disabled while its macro is not present in the patch.
  dial.setEnabled(!dsp::IsMacroControl(id) || MacroEnabled(patch, id));
  // Setting the value without notification keeps this from echoing back through onControlChange.
  dial.setValue(dsp::ReadControl(patch, id), juce::dontSendNotification);
  dial.onValueChange = [this, id, &dial] {
    if (onControlChange) onControlChange(id, static_cast<float>(dial.getValue()));
  };
  dial.onPopup = [this, id, &dial] { Menu(id, &dial); };
  // Last, so the box is built once, with the dial's final look and feel, colours and tooltip.
  dial.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 88, boxMode ? 22 : 20);
}

juce::Colour PerformanceBoard::RackColour(const juce::String& rack) const {
  return visual::Colour(RackColourIndex(rack));
}

// The caption takes 22/148 of the tile's height, at least 12 pixels and at most the whole tile: a
// 148-pixel tile gives 22, a 74-pixel one rounds to 11 and is raised to 12; the dial gets the
// rest, inset by 3 pixels and never negative.
void PerformanceBoard::BoxTileLayout(Control& c) {
  const juce::Rectangle<int> r = c.tile.getLocalBounds();
  int caption = static_cast<int>(std::lround(r.getHeight() * 22.0 / 148.0));
  caption = std::min(std::max(caption, 12), r.getHeight());
  c.caption.setBounds(r.getX(), r.getY(), r.getWidth(), caption);
  c.dial.setBounds(r.getX() + 3, r.getY() + caption + 3, std::max(r.getWidth() - 6, 0),
                   std::max(r.getHeight() - caption - 6, 0));
}

// Collects each described control except macros that are not present, controls with no component,
// controls of a source layer absent from the patch, and the excluded ids. It pins them in rack and
// module order and returns how many were newly pinned or turned from temporary to permanent.
int PerformanceBoard::AddAllControls(std::span<const dsp::ControlId> excluded) {
  std::vector<dsp::ControlId> ids;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (dsp::DescriptorFor(id) == nullptr) continue;
    if (dsp::IsMacroControl(id) && !MacroEnabled(patch, id)) continue;
    const std::string_view component = creative::ComponentFor(id);
    bool eligible = true;
    // Only these four components depend on a layer; the wavetable checks layer index 4, not 3.
    if (component.empty())
      eligible = false;
    else if (component == "SUBTRACTIVE")
      eligible = woven::Present(patch, 0);
    else if (component == "FM")
      eligible = woven::Present(patch, 1);
    else if (component == "ADDITIVE")
      eligible = woven::Present(patch, 2);
    else if (component == "WAVETABLE")
      eligible = woven::Present(patch, 4);
    if (!eligible) continue;
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    ids.push_back(id);
  }
  // A stable sort, so controls of the same rack and module keep their ascending id order.
  std::stable_sort(ids.begin(), ids.end(), [](dsp::ControlId a, dsp::ControlId b) {
    const juce::String ga = CatalogueGroup(a), gb = CatalogueGroup(b);
    const int ra = SourceOrder(RackOf(ga)), rb = SourceOrder(RackOf(gb));
    if (ra != rb) return ra < rb;
    return ModuleOrder(ModuleOf(ga)) < ModuleOrder(ModuleOf(gb));
  });
  if (ids.empty()) return 0;
  int count = 0;
  // Each Pin below skips layout and saving; the refresh happens once, and only if something
  // changed.
  loading = true;
  for (const dsp::ControlId id : ids) {
    if (!IsPinned(id)) {
      Pin(id);
      ++count;
    }
    // Each control, new or existing, that is still temporary becomes permanent and adds to the
    // count.
    for (auto& c : controls)
      if (c->tile.id == id && c->temporary) {
        c->temporary = false;
        ++count;
      }
  }
  loading = false;
  if (count > 0) {
    SetPatch(patch);
    resized();
    Save();
    RaiseControlsChanged();
  }
  return count;
}

// Opens both the rack and the module of the control's group on rack boards, so a newly pinned
// control is not hidden in a closed section.
void PerformanceBoard::OpenControlGroup(dsp::ControlId id) {
  if (boxMode) return;
  const juce::String group = GroupFor(id);
  rackExpanded[RackOf(group)] = true;
  moduleExpanded[group] = true;
}

// ---- the patch -------------------------------------------------------------------------------

void PerformanceBoard::SetPatch(const dsp::Patch& next) {
  // The section names are compared after the update: unchanged sections only need their header
  // actions refreshed, while new or vanished sections need a full layout.
  const std::vector<juce::String> before = SectionNames();
  patch = next;
  if (compactFm) compactFm->SetPatch(next);
  // Any patch makes the board ready, so saving can begin.
  ready = true;
  for (auto& c : controls) {
    const dsp::ControlId id = c->tile.id;
    c->dial.setEnabled(!dsp::IsMacroControl(id) || MacroEnabled(patch, id));
    c->dial.setValue(dsp::ReadControl(patch, id), juce::dontSendNotification);
    // The text is rebuilt explicitly, since the compact text depends on the patch as well as on
    // the value, which may be unchanged.
    c->dial.updateText();
    RefreshCaption(*c);
  }
  for (auto& [name, module] : visualModules) module->SetPatch(patch);
  if (SectionNames() == before)
    RefreshHeaderActions();
  else
    resized();
}

// ---- captions and changes --------------------------------------------------------------------

void PerformanceBoard::RefreshCaption(Control& c) {
  // Box boards caption with the full control name; rack boards use the short rack name, with ids
  // 129–131 and 133–135 sharing one caption each.
  const dsp::ControlId id = c.tile.id;
  const juce::String name = ControlName(patch, id);
  juce::String base = name;
  if (!boxMode) {
    base = RackControlName(patch, id);
    if (id >= 129 && id <= 131) base = board_text::kDelayCaption;
    if (id >= 133 && id <= 135) base = board_text::kReverbCaption;
  }
  juce::String text = base;
  const auto change = changes.find(id);
  // An empty macro's mark takes the place of the changed mark, which box boards alone show; the
  // expression and lock marks are added in either case.
  if (dsp::IsMacroControl(id) && !MacroEnabled(patch, id))
    text << board_text::kEmptySuffix;
  else if (boxMode && change != changes.end())
    text << board_text::kChangedSuffix;
  if (HasExpression(patch, id)) text << board_text::kExpressionSuffix;
  if (dsp::IsRandomLocked(patch, id)) text << board_text::kLockSuffix;
  c.caption.setText(text, juce::dontSendNotification);

  // The dial's tooltip is the full name, the saved base tooltip and, for an exposed change, its
  // before-and-after text on a third line.
  juce::String tooltip = name + "\n" + c.baseTooltip;
  if (change != changes.end()) tooltip << "\n" << change->second;
  c.caption.setTooltip(name);
  c.dial.setTooltip(tooltip);
  c.dial.getProperties().set(LayoutPropertyName(prop::kBaseTooltip), tooltip);
  const juce::String rack = RackOf(CatalogueGroup(id));
  const int order = SourceOrder(rack);
  // Only the first four racks in source order (orders 0–3) carry an accent; "VOICE", order 4, and
  // everything after it get -1.
  c.dial.getProperties().set(LayoutPropertyName(prop::kSourceAccent), order < 4 ? order : -1);
  // On box boards the accent colour StyleDial set stays.
  if (!boxMode) c.dial.setColour(juce::Slider::rotarySliderFillColourId, RackColour(rack));
}

void PerformanceBoard::ExposeChanges(const dsp::Patch& before, const dsp::Patch& after,
                                     creative::DiscoveryMode mode) {
  // Replace first drops every earlier change and temporary pin; otherwise the new changes add to
  // the ones already shown.
  const dsp::ControlChanges changed = dsp::ChangedControls(before, after);
  loading = true;
  if (mode == creative::DiscoveryMode::Replace) ClearChanges();
  // The new patch is taken before pinning, so each newly styled dial starts from the changed
  // value.
  patch = after;
  for (const dsp::ControlId id : changed.ids) {
    const bool wasPinned = IsPinned(id);
    Pin(id);
    Control* c = FindMutable(id);
    if (c == nullptr) continue;
    // Only controls that were not already pinned become temporary, so ClearChanges removes what
    // the discovery added and leaves the user's own pins.
    if (!wasPinned) c->temporary = true;
    // The change text reads before value, arrow, after value, each formatted by the patch it
    // belongs to.
    juce::String text = ControlValueText(before, id, dsp::ReadControl(before, id)) +
                        board_text::kChangeArrow +
                        ControlValueText(after, id, dsp::ReadControl(after, id));
    // The bounds check keeps an id past the bitset's size from being tested.
    if (id < changed.modulated.size() && changed.modulated.test(id))
      text << board_text::kModulationChanged;
    changes[id] = text;
  }
  loading = false;
  SetPatch(after);
  resized();
  // After a Replace the view returns to the top, where the re-sorted controls start.
  if (mode == creative::DiscoveryMode::Replace) viewport.setViewPosition(0, 0);
  RaiseControlsChanged();
}

// Removes every matching control and then regroups the FM routing, since a matrix control may be
// among them.
void PerformanceBoard::RemoveWhere(const std::function<bool(const Control&)>& predicate) {
  controls.erase(std::remove_if(controls.begin(), controls.end(),
                                [&](const auto& c) { return predicate(*c); }),
                 controls.end());
  UpdateFmRoutingGroup();
}

// Drops all change texts and temporary pins, then refreshes the remaining captions and the layout.
void PerformanceBoard::ClearChanges() {
  changes.clear();
  RemoveWhere([](const Control& c) { return c.temporary; });
  SetPatch(patch);
  resized();
}

// Removes every target with its change text. When pinIt is set, pins the replacement permanently
// at the earliest target's place: targets at 2 and 5 give position 2, so a replacement appended at
// 8 moves to 2, while one already at 1 stays at 1; with no target found, position is the list's
// size and nothing moves.
void PerformanceBoard::ReplaceControls(std::span<const dsp::ControlId> targets,
                                       dsp::ControlId replacement, bool pinIt) {
  const auto isTarget = [&](dsp::ControlId id) {
    return std::find(targets.begin(), targets.end(), id) != targets.end();
  };
  loading = true;
  std::size_t position = controls.size();
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (isTarget(controls[i]->tile.id)) {
      position = std::min(position, i);
      changes.erase(controls[i]->tile.id);
    }
  RemoveWhere([&](const Control& c) { return isTarget(c.tile.id); });
  if (!pinIt) {
    loading = false;
    resized();
    Save();
    RaiseControlsChanged();
    return;
  }
  // Pinning while loading leaves an existing control unopened; OpenControlGroup below covers both
  // cases.
  Pin(replacement);
  const int index = IndexOf(replacement);
  if (index >= 0) {
    controls[static_cast<std::size_t>(index)]->temporary = false;
    const std::size_t target = std::min(static_cast<std::size_t>(index), position);
    auto moved = std::move(controls[static_cast<std::size_t>(index)]);
    controls.erase(controls.begin() + index);
    controls.insert(controls.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
  }
  loading = false;
  OpenControlGroup(replacement);
  resized();
  Save();
  RaiseControlsChanged();
}

// A lighter update than SetPatch: it only copies the patch and passes it to the compact FM rack
// and the graph views, with no dial, caption or layout refresh.
void PerformanceBoard::ObservePatch(const dsp::Patch& next) {
  patch = next;
  if (compactFm) compactFm->SetPatch(next);
  for (auto& [name, module] : visualModules)
    if (musical::GraphControl* view = module->View()) view->ObservePatch(patch);
}

// Inline boards hide the vertical scroll bar and, in both directions of the switch, scroll back to
// the top.
void PerformanceBoard::SetInline(bool on) {
  if (inlineMode == on) return;
  inlineMode = on;
  viewport.setScrollBarsShown(!on, false);
  viewport.setViewPosition(0, 0);
  resized();
}

// Everything is drawn by the canvas through DrawCanvas.
void PerformanceBoard::paint(juce::Graphics&) {}

// ---- files -----------------------------------------------------------------------------------

void PerformanceBoard::ReadFile(bool apply) {
  juce::File source = file;
  // When the rack board's default file is missing, its content is read from the V2 file, or
  // failing that the V1 file, beside it.
  if (!boxMode && file == Preferences() && !file.existsAsFile()) {
    const juce::File folder = file.getParentDirectory();
    source = folder.getChildFile(board_text::kMainBoardFileV2);
    if (!source.existsAsFile()) source = folder.getChildFile(board_text::kMainBoardFileV1);
  }
  loading = true;
  const std::optional<juce::String> text = ReadPreferenceText(source);
  // With apply, the content is applied now; without it, the file is only checked, and
  // RestoreLayout brings the content later.
  if (text && apply) ApplyFileContent(text->toStdString());
  if (text && !apply) {
    const board_files::BoardFileContent content = board_files::ReadBoardText(text->toStdString());
    // An unreadable file with a version above the board's marks the file as written by a newer
    // version, which stops every save.
    fileIsNewer = !content.Readable() && content.version > board_files::kMainBoardVersion;
    ready = content.Readable();
  }
  // Only the board's own file counts as already written; an older sibling is never rewritten.
  if (text && source == file && !fileIsNewer) savedText = text->toStdString();
  // A board whose content is still to come neither lays out nor writes its file until
  // RestoreLayout has given it that content: written now, the file would be emptied.
  loading = !apply;
}

// Pins each 'C' item and gives it its size, and sets slots on rack boards for controls already
// pinned by earlier items. It then restores the section sizes and open states, and runs the
// migrations the file's version calls for.
void PerformanceBoard::ApplyFileContent(const std::string& text) {
  const board_files::BoardFileContent content = board_files::ReadBoardText(text);
  // fileIsNewer stays set, so SaveFile will not overwrite the newer file.
  if (!content.Readable()) {
    // A newer instrument wrote this file; keep it as it is and start from defaults.
    fileIsNewer = content.version > board_files::kMainBoardVersion;
    return;
  }
  for (const board_files::BoardFileItem& item : content.items) {
    const auto id = static_cast<dsp::ControlId>(item.id);
    if (item.tag == 'C') {
      Pin(id);
      for (auto& c : controls)
        if (c->tile.id == id) {
          c->width = item.width;
          c->height = item.height;
        }
    } else if (!boxMode) {
      for (auto& c : controls)
        if (c->tile.id == id) SetSlot(*c, item.slot);
    }
  }
  for (const auto& [name, size] : content.sections) sectionSizes[FromUtf8(name)] = size;
  for (const auto& [name, open] : content.racks) rackExpanded[FromUtf8(name)] = open;
  for (const auto& [name, open] : content.modules) moduleExpanded[FromUtf8(name)] = open;
  // The subtractive migration runs only for version 2; the FM completion runs for every version up
  // to 3.
  if (content.version == 2) MigrateSubtractiveBank();
  if (content.version <= 3) CompleteLegacyFmSends();
  ready = true;
}

// Only permanent controls are written; temporary pins and change texts never reach the board file.
std::string PerformanceBoard::FileText() const {
  std::vector<board_files::BoardFileControl> list;
  for (const auto& c : controls)
    if (!c->temporary) list.push_back({c->tile.id, c->width, c->height, DialSlot(*c)});
  std::map<std::string, PerformanceSize> sections;
  for (const auto& [name, size] : sectionSizes) sections[Utf8(name)] = size;
  std::map<std::string, bool> racks, modules;
  for (const auto& [name, open] : rackExpanded) racks[Utf8(name)] = open;
  for (const auto& [name, open] : moduleExpanded) modules[Utf8(name)] = open;
  return board_files::WriteBoardText(boxMode, list, sections, racks, modules);
}

void PerformanceBoard::Save() const {
  SaveFile(true);
}

// Writes nothing for source boards, before the board is ready, while loading, or over a newer
// file. The text is compared with the last one written, so unchanged layouts cost no write.
// savedText changes only when the write succeeds, so a failed write is tried again on the next
// save.
void PerformanceBoard::SaveFile(bool raiseCallbacks) const {
  if (sourceIndex >= 0 || !ready || loading || fileIsNewer) return;
  // onLayoutEdit fires before the equality check, so it runs even when the file stays as it is.
  if (raiseCallbacks && onLayoutEdit) onLayoutEdit();
  const std::string text = FileText();
  if (text == savedText) return;
  if (WritePreferenceText(file, FromUtf8(text))) savedText = text;
}

// Unlike the board file, this keeps temporary controls and their change texts, so restoring it
// brings back exposed changes as well.
std::unique_ptr<juce::XmlElement> PerformanceBoard::CaptureLayout() const {
  auto element = std::make_unique<juce::XmlElement>("Controls");
  // Only rack boards stamp a version; a box board's list has none, which RestoreLayout reads as 0.
  if (!boxMode) element->setAttribute("version", board_files::kMainBoardVersion);
  for (const auto& c : controls) {
    auto* child = element->createNewChildElement("Control");
    child->setAttribute("id", static_cast<int>(c->tile.id));
    child->setAttribute("w", c->width);
    child->setAttribute("h", c->height);
    child->setAttribute("temporary", c->temporary ? 1 : 0);
    if (!boxMode) child->setAttribute("layoutSlot", DialSlot(*c));
    const auto change = changes.find(c->tile.id);
    if (change != changes.end()) child->setAttribute("change", change->second);
  }
  for (const auto& [name, size] : sectionSizes) {
    auto* child = element->createNewChildElement("Section");
    child->setAttribute("name", name);
    child->setAttribute("w", size.width);
    child->setAttribute("h", size.height);
  }
  // A box board has no racks to open, and its list carries no version, under which a layout
  // file refuses rack and module entries: one restored from a file or read from the box's own
  // board file is left out, so that the box's layout stays one a layout file can hold.
  if (boxMode) return element;
  for (const auto& [name, open] : rackExpanded) {
    auto* child = element->createNewChildElement("Rack");
    child->setAttribute("name", name);
    child->setAttribute("expanded", open ? 1 : 0);
  }
  for (const auto& [name, open] : moduleExpanded) {
    auto* child = element->createNewChildElement("Module");
    child->setAttribute("name", name);
    child->setAttribute("expanded", open ? 1 : 0);
  }
  return element;
}

// Rebuilds the board from scratch: every control, change, size and open state is dropped before
// the children are read, and loading holds back layout and saving until the end.
void PerformanceBoard::RestoreLayout(const juce::XmlElement& element) {
  loading = true;
  controls.clear();
  fmMatrixComplete = false;
  changes.clear();
  sectionSizes.clear();
  rackExpanded.clear();
  moduleExpanded.clear();
  for (const auto* child : element.getChildIterator()) {
    if (child->hasTagName("Control")) {
      // Layouts come from files and undo snapshots alike: hold them to the board file's ranges.
      // Every number is read as the layout file's check reads it, so a checked file applies the
      // numbers checked.
      const int raw = ReadWholeAttribute(*child, "id", 0).value_or(0);
      // Only the low 16 bits are kept, so an id of 65536 + 12 pins control 12.
      const auto id = static_cast<dsp::ControlId>(raw & 0xffff);
      Pin(id);
      // The last control has this id only when Pin just appended it or it was already last; an id
      // without a descriptor, or one pinned earlier in the list, is skipped.
      if (controls.empty() || controls.back()->tile.id != id) continue;
      Control& c = *controls.back();
      // A missing or unreadable size falls back to 128 × 148 before clamping;
      // MigrateSubtractiveBank treats exactly that size as untouched.
      c.width = board_files::ClampControlWidth(ReadWholeAttribute(*child, "w", 128).value_or(128));
      c.height =
          board_files::ClampControlHeight(ReadWholeAttribute(*child, "h", 148).value_or(148));
      c.temporary = child->getBoolAttribute("temporary", false);
      if (child->hasAttribute("change")) changes[id] = child->getStringAttribute("change");
      // Unusable slots, and all slots on box boards, leave the slot Pin chose.
      const int slot = ReadWholeAttribute(*child, "layoutSlot", 0).value_or(0);
      if (!boxMode && board_files::IsUsableSlot(slot))
        for (auto& other : controls)
          if (other->tile.id == id) SetSlot(*other, slot);
    } else if (child->hasTagName("Section")) {
      sectionSizes[child->getStringAttribute("name")] =
          board_files::ClampSectionSize(ReadWholeAttribute(*child, "w", 0).value_or(0),
                                        ReadWholeAttribute(*child, "h", 0).value_or(0));
    } else if (child->hasTagName("Rack")) {
      rackExpanded[child->getStringAttribute("name")] = child->getBoolAttribute("expanded", false);
    } else if (child->hasTagName("Module")) {
      moduleExpanded[child->getStringAttribute("name")] =
          child->getBoolAttribute("expanded", false);
    }
  }
  // A list without a version reads as 0, so it runs both migrations and the sort; on box boards
  // the migrations return at once and the sort is skipped.
  const int version = ReadWholeAttribute(element, "version", 0).value_or(0);
  if (version < 3) MigrateSubtractiveBank();
  if (version <= 3) {
    CompleteLegacyFmSends();
    if (!boxMode && rackExpanded.empty() && moduleExpanded.empty()) SortIntoModuleOrder();
  }
  // Layout editing is applied again so the rebuilt dials take or pass clicks for the current mode.
  loading = false;
  SetPatch(patch);
  SetLayoutEditing(layoutEditing);
  resized();
  Save();
}

// A stable sort: controls of the same rack and module keep their current order.
void PerformanceBoard::SortIntoModuleOrder() {
  std::stable_sort(controls.begin(), controls.end(), [this](const auto& a, const auto& b) {
    const juce::String ga = GroupFor(a->tile.id), gb = GroupFor(b->tile.id);
    const int ra = SourceOrder(RackOf(ga)), rb = SourceOrder(RackOf(gb));
    if (ra != rb) return ra < rb;
    return ModuleOrder(ModuleOf(ga)) < ModuleOrder(ModuleOf(gb));
  });
}

// On the main rack board, when every subtractive bank control is pinned, it finds the longest run
// of bank controls whose slots rise by exactly 2 with ascending keys. If that run covers at least
// three quarters of the bank, its members are unpinned, except those that are temporary, resized
// or sized as a section.
void PerformanceBoard::MigrateSubtractiveBank() {
  if (boxMode || sourceIndex >= 0 || controls.empty()) return;
  const std::vector<dsp::ControlId> bank = BankOf("SUBTRACTIVE");
  for (const dsp::ControlId id : bank)
    if (!IsPinned(id)) return;
  const auto inBank = [&](dsp::ControlId id) {
    return std::find(bank.begin(), bank.end(), id) != bank.end();
  };
  // Only controls with a slot of 1 or more take part, ordered by slot.
  std::vector<std::pair<int, dsp::ControlId>> pairs;
  for (const auto& c : controls) {
    const int slot = DialSlot(*c);
    if (slot >= 1) pairs.emplace_back(slot, c->tile.id);
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<dsp::ControlId> best;
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 compares plain ids; pass 1 compares rack order, then module order, then id, so a bank
    // pinned in either order is found.
    const auto key = [pass](dsp::ControlId id) {
      if (pass == 0) return std::array<int, 3>{id, 0, 0};
      const juce::String group = CatalogueGroup(id);
      return std::array<int, 3>{SourceOrder(RackOf(group)), ModuleOrder(ModuleOf(group)), id};
    };
    std::vector<dsp::ControlId> run;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i > 0) {
        // A run breaks at any gap: slots 1, 3, 5, 9 break before 9, since 9 is not 5 + 2; a
        // control outside the bank inside the run does not break it but is not counted.
        const bool follows = static_cast<long long>(pairs[i].first) ==
                                 static_cast<long long>(pairs[i - 1].first) + 2 &&
                             key(pairs[i].second) > key(pairs[i - 1].second);
        if (!follows) {
          if (run.size() > best.size()) best = run;
          run.clear();
        }
      }
      if (inBank(pairs[i].second)) run.push_back(pairs[i].second);
    }
    if (run.size() > best.size()) best = run;
  }
  // Integer division: a bank of 20 needs a run of at least 15, and a bank of 3 needs 2.
  if (best.size() < bank.size() * 3 / 4) return;
  RemoveWhere([&](const Control& c) {
    return !c.temporary && c.width == 128 && c.height == 148 &&
           std::find(best.begin(), best.end(), c.tile.id) != best.end() &&
           sectionSizes.find(SectionFor(c.tile.id)) == sectionSizes.end();
  });
}

// On the main rack board, when every id of the FM bank is pinned, also pins ids 130 and 134, which
// the bank leaves out.
void PerformanceBoard::CompleteLegacyFmSends() {
  if (boxMode || sourceIndex >= 0 || controls.empty()) return;
  for (const dsp::ControlId id : BankOf("FM"))
    if (!IsPinned(id)) return;
  Pin(static_cast<dsp::ControlId>(130));
  Pin(static_cast<dsp::ControlId>(134));
}

}  // namespace vantorel::desktop
