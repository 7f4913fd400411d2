#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "desktop/foundation/housing_pieces.h"
#include "desktop/layout/rack_arrangement.h"
#include "desktop/layout/rack_items.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

namespace musical {
class GraphControl;
}
class EnvelopeControl;
class FilterControl;
class CharacterControl;
class WaveBlendControl;
class FmRoutingControl;
class AdditiveSpectrumControl;
class WavetableControl;
class FmCompactRack;

namespace creative {
// How a board marks changes: Replace after a randomise (earlier marks go), Accumulate after a
// mutate (marks add up).
enum class DiscoveryMode : int { Replace = 0, Accumulate = 1 };
}  // namespace creative

// Texts the board shows or writes, spelled once.
namespace board_text {
inline constexpr const char* kMainBoardFile = "performance-controls-v3.txt";
inline constexpr const char* kMainBoardFileV2 = "performance-controls-v2.txt";
inline constexpr const char* kMainBoardFileV1 = "performance-controls-v1.txt";
inline constexpr const char* kItemKeyPrefix = "item-";
inline constexpr const char* kChangeArrow = " -> ";
inline constexpr const char* kModulationChanged = " / MODULATION CHANGED: right-click to edit";
inline constexpr const char* kEmptySuffix = " / EMPTY";
inline constexpr const char* kChangedSuffix = " / CHANGED";
inline constexpr const char* kExpressionSuffix = " / f(x)";
inline constexpr const char* kLockSuffix = " / LOCK";
inline constexpr const char* kDelayCaption = "Delay";
inline constexpr const char* kReverbCaption = "Reverb";
inline constexpr const char* kPickerHeader = "ADD TO PERFORMANCE";
inline constexpr const char* kPickerMacroHeader = "CREATE OR PIN A MACRO";
inline constexpr const char* kNewMacroMenu = "New relative macro / choose first target";
inline constexpr const char* kMenuModulation = "Modulation / MIDI / expression...";
inline constexpr const char* kMenuKeep = "Keep in Your Controls";
inline constexpr const char* kMenuProtected = "Protected by a section or macro lock";
inline constexpr const char* kMenuLock = "Lock from Randomize / Mutate";
inline constexpr const char* kMenuEarlier = "Move earlier in section";
inline constexpr const char* kMenuLater = "Move later in section";
inline constexpr const char* kMenuSectionEarlier = "Move section earlier";
inline constexpr const char* kMenuRemove = "Remove from Performance";
inline constexpr const char* kBoxHint = "Add controls with + CONTROL above.";
inline constexpr const char* kBoardHint =
    "Use + MACRO to map a target, or + CONTROL to pin a playing control here.";
inline constexpr const char* kReflowTip =
    "Restore this source's default module positions and sizes. Other sources and the sound stay "
    "unchanged. Undo restores your arrangement.";
inline constexpr const char* kUnlockTip =
    "Unlock this component's controls. Section and macro locks stay in place.";
inline constexpr const char* kProtectTip = "Protect this component from Randomize and Mutate.";
inline constexpr const char* kHeldTip = "Protected by a section or macro lock.";
}  // namespace board_text

// Item ids of the board's two menus.
namespace board_menu {
inline constexpr int kModulation = 1;
inline constexpr int kEarlier = 2;
inline constexpr int kLater = 3;
inline constexpr int kSectionEarlier = 4;
inline constexpr int kRemove = 5;
inline constexpr int kLock = 6;
inline constexpr int kKeep = 7;
inline constexpr int kNewMacroBase = 1000;
}  // namespace board_menu

// One entry of a board menu as data: an item, a section header, a separator or a submenu.
struct BoardMenuEntry {
  enum class Kind { Item, Header, Separator, Submenu };
  Kind kind = Kind::Item;
  int id = 0;
  juce::String text;
  bool enabled = true;
  bool ticked = false;
  std::vector<BoardMenuEntry> children;
};
juce::PopupMenu BuildPopupMenu(const std::vector<BoardMenuEntry>& entries);

// Marks the component and everything below it as placed by the board itself, so the element
// layout editor leaves their geometry to it.
void OwnRackGeometry(juce::Component& component);

// The visual module a group gets; kinds as in rack_items.h.
RackVisualSpec MakeVisualSpec(int kind, std::vector<dsp::ControlId> ids);

// A surface of pinned controls in one of three roles: the main board (source -1, not box mode),
// a user box's board (box mode) or a source rack (source 0..4). It shows the controls the user
// pinned, grouped into racks and modules, keeps them in its own file, and hands every edit to its
// owner; it never publishes a patch itself. Message thread only.
class PerformanceBoard : public juce::Component {
 public:
  class Canvas : public juce::Component {
   public:
    Canvas();
    ~Canvas() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    std::function<void(juce::Graphics&)> onPaint;
    std::function<void(const juce::MouseEvent&)> onMouseDown, onMouseDrag, onMouseUp;
  };

  class Tile : public juce::Component {
   public:
    explicit Tile(dsp::ControlId id);
    ~Tile() override;
    void resized() override;
    dsp::ControlId id;
    std::function<void()> onLayout;
  };

  class Dial : public juce::Slider {
   public:
    Dial();
    ~Dial() override;
    void mouseDown(const juce::MouseEvent& e) override;
    std::function<void()> onPopup;
  };

  struct Control {
    explicit Control(dsp::ControlId id) : tile(id) {}
    Tile tile;
    Dial dial;
    juce::Label caption;
    juce::String baseTooltip;
    int width = 128;
    int height = 148;
    juce::Rectangle<int> bounds;
    bool temporary = false;
  };

  struct Section {
    juce::String name;
    juce::Rectangle<int> bounds;
  };

  class RackHeader : public juce::Button {
   public:
    RackHeader();
    ~RackHeader() override;
    void resized() override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    juce::Font TitleFont() const;

    juce::String title;
    juce::String detail;
    juce::Colour headerColour{0xff35c9ff};
    juce::TextButton dice{"DICE"};
    juce::TextButton lock{"LOCK"};
    juce::TextButton reflow{"REFLOW"};
    bool isRack = false;
    bool showDice = false;
    int headerHeight = 32;
  };

  class ModulePanel : public juce::Component {
   public:
    struct Child {
      juce::Component::SafePointer<juce::Component> component;
      juce::Rectangle<int> design;
    };
    ModulePanel();
    ~ModulePanel() override;
    void BeginLayout(juce::Rectangle<int> bounds, juce::Colour colour, bool arranging,
                     int compactCount);
    void Place(juce::Component& component, juce::Rectangle<int> bounds);
    void resized() override;
    void paint(juce::Graphics& g) override;
    void moved() override;

    std::vector<Child> children;
    int designWidth = 0;
    int designHeight = 0;
    juce::Colour panelColour{juce::Colours::transparentBlack};
    bool arranging = false;
    int headerHeight = 0;
    int compactCount = 0;
  };

  struct VisualModule {
    VisualModule();
    ~VisualModule();
    int kind = kNoVisualPanel;
    std::vector<dsp::ControlId> ids;
    std::unique_ptr<EnvelopeControl> envelope;
    std::unique_ptr<FilterControl> filter;
    std::unique_ptr<CharacterControl> character;
    std::unique_ptr<WaveBlendControl> waveBlend;
    std::unique_ptr<FmRoutingControl> fmRouting;
    std::unique_ptr<AdditiveSpectrumControl> spectrum;
    std::unique_ptr<WavetableControl> wavetable;
    musical::GraphControl* View() const;
    juce::Component* ControlView(dsp::ControlId id) const;
    void SetPatch(const dsp::Patch& patch);
  };

  struct BoardArrangement {
    std::vector<PerformanceSectionLayout> placed;
    int totalHeight = 0;
  };

  // A board whose content a layout is about to replace reads its file only to know whether it may
  // write it (`applyFile` false), so that no control is built only to be thrown away; it then
  // stays loading (no layout, no file written) until RestoreLayout gives it that content.
  PerformanceBoard(const juce::File& file, bool boxMode, bool unused, int sourceIndex,
                   bool applyFile = true);
  ~PerformanceBoard() override;

  // The main board's file in the preferences folder.
  static juce::File Preferences();

  // ---- pins and content ----
  void Pin(dsp::ControlId id);
  int AddAllControls(std::span<const dsp::ControlId> excluded);
  void ExposeChanges(const dsp::Patch& before, const dsp::Patch& after,
                     creative::DiscoveryMode mode);
  void ClearChanges();
  void ReplaceControls(std::span<const dsp::ControlId> targets, dsp::ControlId replacement,
                       bool pinIt);
  void OpenControlGroup(dsp::ControlId id);

  // ---- the patch ----
  void SetPatch(const dsp::Patch& next);
  void ObservePatch(const dsp::Patch& next);

  // ---- display ----
  void SetInline(bool on);
  void resized() override;
  void paint(juce::Graphics& g) override;
  int PreferredHeight(int width, bool noMinimum) const;
  BoardArrangement Arrangement(int width, bool unused, std::vector<Section>* headers) const;
  void ResetLayout();
  void SetLayoutEditing(bool editing);

  // ---- files and layouts ----
  void Save() const;
  std::unique_ptr<juce::XmlElement> CaptureLayout() const;
  void RestoreLayout(const juce::XmlElement& element);
  void MigrateSubtractiveBank();
  void CompleteLegacyFmSends();

  // ---- groups ----
  static juce::String SectionFor(dsp::ControlId id);
  juce::String GroupFor(dsp::ControlId id) const;
  void UpdateFmRoutingGroup();
  bool CompactFm() const;
  std::vector<juce::String> SectionNames() const;
  std::vector<juce::String> SourceNames() const;
  bool SourceExpanded(const juce::String& rack) const;
  RackVisualSpec VisualSpecFor(const juce::String& group) const;
  RackModuleSpec GetRackModuleSpec(const juce::String& group) const;
  std::vector<RackItem> ModuleItems(const juce::String& group, int width) const;
  std::vector<dsp::ControlId> ModuleControlIds(const juce::String& group) const;
  void SyncVisualModules();
  void EditVisual(const dsp::Patch& edited);
  // One amount from the FM routing grid: to the owner's per-control callback when it has one,
  // else as a whole edited patch.
  void EditRoutingAmount(dsp::ControlId id, float value);
  juce::Component* ControlView(dsp::ControlId id);
  bool OwnsLayoutSelection(const juce::Component& component) const;
  void RefreshHeaderActions();

  // ---- captions ----
  void RefreshCaption(Control& control);

  // ---- menus ----
  std::vector<BoardMenuEntry> PickerEntries(bool macroMode) const;
  std::vector<BoardMenuEntry> MenuEntries(dsp::ControlId id) const;
  void ShowPicker(bool macroMode);
  void Menu(dsp::ControlId id, juce::Component* component);
  void HandlePickerResult(int result);
  void HandleMenuResult(dsp::ControlId id, int result);

  // ---- arrange mode and headers ----
  void LayoutHeaders();
  void DrawCanvas(juce::Graphics& g);
  void LayoutMouseDown(const juce::MouseEvent& e);
  void LayoutMouseDrag(const juce::MouseEvent& e);
  void LayoutMouseUp(const juce::MouseEvent& e);
  void ToggleRack(const juce::String& rack);
  void Reflow(const juce::String& rack);
  void DiceModule(const juce::String& group);
  void LockModule(const juce::String& group);

  // ---- read access for owners and tests ----
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls; }
  const Control* Find(dsp::ControlId id) const;
  bool IsPinned(dsp::ControlId id) const { return Find(id) != nullptr; }
  bool IsReady() const { return ready; }
  bool IsBoxMode() const { return boxMode; }
  bool IsLayoutEditing() const { return layoutEditing; }
  int SourceIndex() const { return sourceIndex; }
  const dsp::Patch& CurrentPatch() const { return patch; }
  const std::vector<Section>& PlacedSections() const { return placedSections; }
  const std::vector<Section>& RackHeaderBounds() const { return rackHeaderBounds; }
  const std::map<juce::String, PerformanceSize>& SectionSizes() const { return sectionSizes; }
  const std::map<juce::String, bool>& RackExpanded() const { return rackExpanded; }
  const std::map<juce::String, bool>& ModuleExpanded() const { return moduleExpanded; }
  const std::map<dsp::ControlId, juce::String>& Changes() const { return changes; }
  RackHeader* FindRackHeader(const juce::String& rack) const;
  RackHeader* FindModuleHeader(const juce::String& group) const;
  ModulePanel* FindModulePanel(const juce::String& group) const;
  const VisualModule* FindVisualModule(const juce::String& group) const;
  Canvas& GetCanvas() { return canvas; }
  FmCompactRack* CompactRack() const { return compactFm.get(); }
  juce::Viewport& GetViewport() { return viewport; }
  const juce::File& File() const { return file; }
  int DialSlot(const Control& control) const;

  std::function<void()> onLayoutEdit;
  std::function<void(const std::vector<juce::Component*>&)> onResetPositions;
  std::function<void(dsp::ControlId, float)> onControlChange;
  std::function<void(const dsp::Patch&)> onPatchEdit;
  std::function<void(const dsp::Patch&, const juce::String&)> onComponentEdit;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  std::function<void()> onControlsChanged;
  std::function<void(dsp::ControlId)> onToggleLock;
  std::function<void(dsp::ControlId)> onNewMacro;
  std::function<void(unsigned long)> onSelectLayer;

 private:
  void ReadFile(bool apply);
  void ApplyFileContent(const std::string& text);
  void SaveFile(bool raiseCallbacks) const;
  // Gives the FM band the compact rack's height in place of the FM modules.
  void FitCompactFm(RackArrangementResult& result, int width) const;
  std::string FileText() const;
  void SetSlot(Control& control, int slot);
  void BoxTileLayout(Control& control);
  void StyleDial(Control& control);
  void RemoveWhere(const std::function<bool(const Control&)>& predicate);
  void SortIntoModuleOrder();
  void RaiseControlsChanged();
  int IndexOf(dsp::ControlId id) const;
  Control* FindMutable(dsp::ControlId id);
  juce::Colour RackColour(const juce::String& rack) const;
  void ApplyHeaderEdit(const dsp::Patch& edited, const juce::String& label);
  void PaintHousing(juce::Graphics& g);

  bool fmMatrixComplete = false;
  juce::File file;
  Canvas canvas;
  juce::Viewport viewport;
  int sourceIndex = -1;
  std::vector<std::unique_ptr<Control>> controls;
  std::vector<Section> placedSections;
  std::vector<Section> rackHeaderBounds;
  std::map<juce::String, std::unique_ptr<RackHeader>> rackHeaders;
  std::map<juce::String, std::unique_ptr<RackHeader>> moduleHeaders;
  std::map<juce::String, std::unique_ptr<VisualModule>> visualModules;
  std::map<juce::String, std::unique_ptr<ModulePanel>> modulePanels;
  std::map<juce::String, bool> rackExpanded;
  std::map<juce::String, bool> moduleExpanded;
  dsp::Patch patch;
  bool ready = false;
  bool layoutEditing = false;
  bool boxMode = false;
  bool loading = false;
  bool inlineMode = false;
  std::map<dsp::ControlId, juce::String> changes;
  std::map<juce::String, PerformanceSize> sectionSizes;
  // The static housing (rack bands and module frames), painted once per size, theme and
  // arrangement: the key lists everything the picture depends on.
  juce::Image housing;
  // A source rack's housing lets its workbench show through; drawn in pieces, not one blend.
  HousingPicture housingPicture;
  std::vector<std::int64_t> housingKey;
  std::vector<std::int64_t> nextHousingKey;
  juce::Rectangle<int> dragStart{0, 0, 128, 148};
  juce::Point<int> dragTarget{-1, -1};
  bool dragResizing = false;
  // The text last read from or written to the file: a save that would write the same text
  // leaves the file alone. A file of a format newer than this board's is never replaced.
  mutable std::string savedText;
  bool fileIsNewer = false;
  // The FM source's own editor on the main board and the FM source rack; its cards live on the
  // canvas, so it goes before the canvas does.
  std::unique_ptr<FmCompactRack> compactFm;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PerformanceBoard)
};

}  // namespace vantorel::desktop
