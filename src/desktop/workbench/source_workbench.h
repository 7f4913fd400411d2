#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/board/performance_board.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/source_sculpture.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/workbench/effect_controls.h"
#include "desktop/workbench/fm_routing_map.h"
#include "desktop/workbench/source_numeric.h"
#include "desktop/workbench/workbench_bindings.h"
#include "desktop/workbench/workbench_layout_components.h"
#include "desktop/workbench/workbench_layout_state.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"

// The editor of one sound source of the patch: a sculpted picture of the source above foldable,
// resizable groups of tiles built per source, and the effect groups on a metallic backdrop. It
// keeps its own copy of the patch, writes every edit into a copy and hands the copy to its owner;
// it remembers group sizes and folds in its layout file. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kSourceWorkbenchId = "source-workbench";
inline constexpr const char* kRackToggleId = "source-rack-precision";
inline constexpr const char* kInstrumentRackId = "source-instrument-rack";
inline constexpr const char* kRackToggleTooltip =
    "Switch between the synth rack and detailed source settings.";
inline constexpr const char* kDetailedSettingsCaption = "Detailed settings";
inline constexpr const char* kBackToSynthCaption = "Back to synth";
inline constexpr int kWorkbenchAreaCount = 8;
inline constexpr int kWorkbenchEffectsArea = 7;
inline constexpr int kWorkbenchScrollBar = 12;

// The source a request shows: 0, 1, 2 and 4 stand, above 4 means 4, and 3 means the first
// active source (0 when none is).
std::size_t ResolveWorkbenchSource(const dsp::Patch& patch, std::size_t requested);
// Whether the source sounds: its architecture, a hybrid weight above zero or a typed route.
bool WorkbenchSourceActive(const dsp::Patch& patch, std::size_t source);
// The area 0..7 a group id (the text after the first "/" of its key) belongs to.
int WorkbenchGroupArea(const juce::String& groupId);
// The arrangement's ranks of a group key in detail mode and in effects mode.
int WorkbenchDetailRank(const juce::String& key);
int WorkbenchEffectsRank(const juce::String& key);

// The undo labels the workbench's group actions hand up.
juce::String BypassLabel(const juce::String& title);
juce::String EnableLabel(const juce::String& title);
juce::String LockLabel(const juce::String& title);
juce::String UnlockLabel(const juce::String& title);
juce::String RandomizeLabel(const juce::String& title);

class SourceWorkbench : public juce::Component {
 public:
  struct GraphicBinding {
    std::function<void(const dsp::Patch&)> refresh;
    std::function<void(const dsp::Patch&)> observe;
  };
  using LockSelector = std::function<bool&(dsp::Patch&)>;

  explicit SourceWorkbench(const juce::File& file = {});
  ~SourceWorkbench() override;

  std::function<void()> onLayoutChange;
  std::function<void(const dsp::Patch&)> onPatchEdit;
  std::function<void(bool)> onGesture;
  std::function<void(const dsp::Patch&, const juce::String&)> onLabelledEdit;
  std::function<void(dsp::ControlId, juce::Component*)> onControlContext;

  // Owner operations.
  void SetPatch(const dsp::Patch& patch, std::size_t source);
  void ObservePatch(const dsp::Patch& patch);
  void SetHostTempo(double bpm);
  void SetSignalPeaks(const dsp::SignalPeaks& peaks);
  std::unique_ptr<juce::XmlElement> CaptureLayout() const;
  void RestoreLayout(const juce::XmlElement& element);
  void SetLayoutEditing(bool editing);
  void ResetLayout();
  void ShowInstrument();
  void FocusArea(int area);
  void FocusGroup(const juce::String& id);
  int Area() const { return area_; }
  void ScrollFromPanel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

  // Operations of the groups, tiles and items.
  void Submit(const dsp::Patch& patch);
  void SubmitComponent(const dsp::Patch& patch, const juce::String& label);
  void Write(dsp::ControlId id, float value);
  void Save();
  void Arrange();
  void Build();
  WorkbenchGroup& AddGroup(const juce::String& id, const juce::String& title, bool open);
  SourceModuleBinding ModuleBinding();
  WorkbenchLayoutBinding LayoutBinding();
  WorkbenchTile& ItemTile(WorkbenchGroup& group, const juce::String& itemId,
                          std::unique_ptr<juce::Component> component, int width, int height,
                          bool detail);
  template <typename T>
  T* Item(WorkbenchGroup& group, const juce::String& itemId, std::unique_ptr<T> component,
          int width, int height, bool detail) {
    T* made = component.get();
    ItemTile(group, itemId, std::move(component), width, height, detail);
    return made;
  }
  SourceNumeric* Number(WorkbenchGroup& group, dsp::ControlId id, bool detail, bool compact);
  void Numbers(WorkbenchGroup& group, std::initializer_list<dsp::ControlId> ids, bool detail);
  juce::TextButton* Button(WorkbenchGroup& group, const juce::String& itemId,
                           const juce::String& caption, std::function<void()> click,
                           std::function<bool(const dsp::Patch&)> predicate, int width);
  void EffectToggle(WorkbenchGroup& group, bool dsp::EffectsParams::*member);
  void SectionLock(WorkbenchGroup& group, LockSelector selector);
  void ComponentTools(WorkbenchGroup& group);
  template <typename T>
  T* Graphic(WorkbenchGroup& group, const juce::String& itemId, std::unique_ptr<T> editor,
             const juce::String& caption, int width, int height);
  EffectControls* Effect(WorkbenchGroup& group, EffectControls::Kind kind);

  // What the workbench shows, for its owner and its tests.
  std::size_t ShownSource() const { return source_; }
  bool Detail() const { return detail_; }
  bool EffectiveLayoutEditing() const { return effectiveEditing_; }
  const dsp::Patch& PatchCopy() const { return patch_; }
  const WorkbenchLayoutState& LayoutState() const { return state_; }
  WorkbenchLayoutState& LayoutState() { return state_; }
  const std::vector<std::unique_ptr<WorkbenchGroup>>& Groups() const { return groups_; }
  WorkbenchGroup* FindGroup(const juce::String& id) const;
  const std::vector<SourceNumeric*>& NumericControls() const { return numerics_; }
  const std::vector<EffectControls*>& EffectEditors() const { return effects_; }
  std::size_t RefresherCount() const { return refreshers_.size(); }
  std::size_t GraphicBindingCount() const { return graphics_.size(); }
  std::size_t BuildCount() const { return builds_; }
  bool RebuildPending() const { return pendingRebuild_; }
  juce::Viewport& View() { return viewport_; }
  juce::Component& Content() { return content_; }
  visual_v2::SourceSculpture& Sculpture() { return sculpture_; }
  FmRoutingMap& RoutingMap() { return routingMap_; }
  juce::TextButton& Toggle() { return toggle_; }
  PerformanceBoard* Rack() const { return rack_.get(); }
  int ScrollMemory(std::size_t source, int area) const;
  const juce::File& File() const { return file_; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void Refresh();
  void RefreshGroupLocks();
  void Rebuild(std::size_t source);
  void ScheduleRebuild(std::size_t source, bool restore);
  void ApplyPendingRebuild();
  void Remember();
  void ScrollTo(int y);
  void WriteLayoutFile();
  void PlaceList(std::vector<WorkbenchGroup*>& list, bool effects, int c, int m, int& y);
  void ToggleDetail();
  void BuildRack();
  void BuildSharedHead();
  void BuildSourceGroups();
  void BuildSharedTail();

  juce::File file_;
  juce::Viewport viewport_;
  juce::Component content_;
  visual_v2::SourceSculpture sculpture_;
  std::unique_ptr<PerformanceBoard> rack_;
  FmRoutingMap routingMap_;
  juce::TextButton toggle_;
  bool detail_ = false;
  dsp::Patch patch_;
  std::size_t source_ = 0;
  int area_ = 0;
  bool layoutEditing_ = false;
  bool effectiveEditing_ = false;
  bool refreshing_ = false;
  bool arranging_ = false;
  std::array<std::array<int, kWorkbenchAreaCount>, 5> scroll_{};
  WorkbenchLayoutState state_;
  std::vector<std::unique_ptr<WorkbenchGroup>> groups_;
  std::vector<SourceNumeric*> numerics_;
  std::vector<EffectControls*> effects_;
  double hostTempo_ = 0.0;
  std::vector<std::function<void()>> refreshers_;
  std::vector<GraphicBinding> graphics_;
  std::vector<std::pair<juce::Button*, std::function<bool(const dsp::Patch&)>>> toggles_;
  std::vector<std::pair<juce::ComboBox*, std::function<int(const dsp::Patch&)>>> choices_;
  // How many edit handlers are running: a rebuild asked for meanwhile waits until they return.
  int editDepth_ = 0;
  bool pendingRebuild_ = false;
  bool pendingRestore_ = false;
  std::size_t pendingSource_ = 0;
  std::size_t builds_ = 0;
  // The effects area's brushed-metal backdrop, painted once per size and theme.
  juce::Image shell_;
  ui::SurfaceTheme shellTheme_ = ui::SurfaceTheme::Graphite;
  juce::WeakReference<SourceWorkbench>::Master masterReference;
  friend class juce::WeakReference<SourceWorkbench>;
};

template <typename T>
T* SourceWorkbench::Graphic(WorkbenchGroup& group, const juce::String& itemId,
                            std::unique_ptr<T> editor, const juce::String& caption, int width,
                            int height) {
  T* made = editor.get();
  made->juce::Component::setTitle(caption);
  made->SetAccent(visual::Colour(source_ == 4 ? 3u : static_cast<unsigned>(source_)));
  made->SetPatch(patch_);
  made->onChange = [this](const dsp::Patch& edited) {
    if (!refreshing_) Submit(edited);
  };
  made->onControlMenu = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlContext) onControlContext(id, component);
  };
  graphics_.push_back({[made](const dsp::Patch& p) { made->SetPatch(p); },
                       [made](const dsp::Patch& p) { made->ObservePatch(p); }});
  WorkbenchTile& tile = ItemTile(group, itemId, std::move(editor), width, height, false);
  tile.getProperties().set(layout_property::kControlContainer, true);
  return made;
}

}  // namespace vantorel::desktop
