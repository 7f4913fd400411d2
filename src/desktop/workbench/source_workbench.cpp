/*
 * Hosts the editing surface for one sound source: a vertical viewport over content holding the
 * sculpture, the routing map, the rack toggle, a control board built for the shown source, and
 * groups of tiles built by Build. Patches come in through SetPatch or ObservePatch and are held in
 * patch_; every edit from a tile, the rack or the sculpture becomes a modified copy sent through
 * Submit or SubmitComponent to the owner, or straight back into SetPatch when no owner handler is
 * set. editDepth_ counts edit handlers still running so that a rebuild that would destroy the
 * calling tile is deferred to an asynchronous pass, and refreshing_ stops Refresh's own value
 * updates from being written back. Layout sizes live in state_, are read from a preference file at
 * construction and written on Save and at destruction, and scroll positions are remembered per
 * source and area.
 */
#include "desktop/workbench/source_workbench.h"

#include <algorithm>

#include "desktop/design/component_random.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {
namespace {

// A layer counts as audible in a hybrid patch only when its weight exceeds this, so tiny residual
// weights are ignored.
constexpr float kActiveWeight = 0.00001f;
constexpr int kFocusMargin = 6;
// Source index 4 is the last source; larger requests are folded onto it.
constexpr std::size_t kWavetableSource = 4;

juce::String Key(const std::string& key) {
  return juce::String::fromUTF8(key.c_str());
}

// Puts a caption in step with a toggle state: "On"/"Off" flip, and a caption ending in " ON" or
// " OFF" swaps its last word; any other caption stays.
juce::String ToggleCaption(const juce::String& caption, bool on) {
  // For example "Delay ON" with on false becomes "Delay OFF", while "Bypass" is returned
  // unchanged.
  if (caption == "On" || caption == "Off") return on ? "On" : "Off";
  if (caption.endsWith(" ON") || caption.endsWith(" OFF"))
    return caption.upToLastOccurrenceOf(" ", false, false) + (on ? " ON" : " OFF");
  return caption;
}

}  // namespace

// ---- free rules -------------------------------------------------------------------------------

bool WorkbenchSourceActive(const dsp::Patch& patch, std::size_t source) {
  const auto architecture = static_cast<std::size_t>(patch.architecture);
  const bool hybrid = patch.architecture == dsp::Architecture::Hybrid;
  // Sources 0 to 2 are active when the architecture's index equals theirs; source 3 and anything
  // above 4 are never active; the other cases fall through to the weight and routing checks.
  if (source <= 2) {
    if (architecture == source) return true;
  } else if (source != kWavetableSource) {
    return false;
  }
  const dsp::ControlId weight = performance::kLayerWeights[source];
  if (hybrid && dsp::ReadControl(patch, weight) > kActiveWeight) return true;
  return performance::Routed(patch, source);
}

std::size_t ResolveWorkbenchSource(const dsp::Patch& patch, std::size_t requested) {
  // A request of 7 gives 4. Only request 3 is resolved against the patch: subtractive patches give
  // 0, others the first active source in kActiveSourceIndices, and 0 when none is active.
  if (requested > kWavetableSource) return kWavetableSource;
  if (requested != 3) return requested;
  if (patch.architecture == dsp::Architecture::Subtractive) return 0;
  for (const std::size_t source : dsp::kActiveSourceIndices)
    if (WorkbenchSourceActive(patch, source)) return source;
  return 0;
}

int WorkbenchGroupArea(const juce::String& id) {
  // Maps a group id to the area that FocusArea opens it for; ids not listed belong to area 0.
  if (id == "all-mix" || id.startsWith("mix-")) return 6;
  if (id.startsWith("fx-")) return kWorkbenchEffectsArea;
  if (id == "filter" || id == "filter-envelope") return 1;
  if (id == "envelopes") return 2;
  if (id == "sends") return 3;
  if (id == "motion") return 4;
  return 0;
}

int WorkbenchDetailRank(const juce::String& key) {
  // Only the text after the last slash is ranked, so "2/filter" ranks 6; unknown ids rank 2,
  // alongside "wave-blend" and "op-1".
  const juce::String id = key.fromLastOccurrenceOf("/", false, false);
  static const std::pair<const char*, int> ranks[] = {
      {"source", 0},    {"oscillator-2", 1}, {"harmonic-motion", 1},
      {"op-0", 1},      {"wave-blend", 2},   {"op-1", 2},
      {"op-2", 3},      {"op-3", 4},         {"fm-matrix", 4},
      {"envelopes", 5}, {"filter", 6},       {"filter-envelope", 7},
      {"sends", 8},     {"motion", 9},       {"mixer", 10}};
  for (const auto& [name, rank] : ranks)
    if (id == name) return rank;
  return 2;
}

int WorkbenchEffectsRank(const juce::String& key) {
  // Keys are matched by suffix, and effects other than delay, reverb and chorus sort after them
  // with rank 3.
  if (key.endsWith("/fx-delay")) return 0;
  if (key.endsWith("/fx-reverb")) return 1;
  if (key.endsWith("/fx-chorus")) return 2;
  return 3;
}

juce::String BypassLabel(const juce::String& title) {
  return "Bypass " + title;
}
juce::String EnableLabel(const juce::String& title) {
  return "Enable " + title;
}
juce::String LockLabel(const juce::String& title) {
  return "Lock " + title;
}
juce::String UnlockLabel(const juce::String& title) {
  return "Unlock " + title;
}
juce::String RandomizeLabel(const juce::String& title) {
  return "Randomize " + title;
}

// ---- construction -----------------------------------------------------------------------------

SourceWorkbench::SourceWorkbench(const juce::File& file)
    : file_(PreferenceFileOr(file, kSourceWorkbenchFileName)) {
  setComponentID(kSourceWorkbenchId);
  addAndMakeVisible(viewport_);
  // The viewport does not own the content; the destructor detaches it before the members are
  // destroyed.
  viewport_.setViewedComponent(&content_, false);
  content_.addAndMakeVisible(sculpture_);
  // The sculpture's material is costly to render; frames in which it did not change reuse it.
  sculpture_.setBufferedToImage(true);
  content_.addChildComponent(routingMap_);
  content_.addChildComponent(toggle_);
  toggle_.setComponentID(kRackToggleId);
  toggle_.getProperties().set(kQuietProperty, true);
  toggle_.setTooltip(kRackToggleTooltip);
  toggle_.onClick = [this] { ToggleDetail(); };
  sculpture_.onControlEdit = [this](dsp::ControlId id, float value, bool) {
    if (!refreshing_) Write(id, value);
  };
  sculpture_.onGesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  sculpture_.onContextClick = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlContext) onControlContext(id, component);
  };
  viewport_.setScrollBarsShown(true, false);
  viewport_.setScrollBarThickness(kWorkbenchScrollBar);
  viewport_.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  // The saved layout sizes are read before anything is built, so the first Build already uses
  // them.
  ReadWorkbenchLayoutFile(state_, file_);
}

SourceWorkbench::~SourceWorkbench() {
  // Detaching first stops the viewport referring to content while the lists below are torn down.
  viewport_.setViewedComponent(nullptr, false);
  // The owner may be tearing itself down around us: the file is written, but nobody is told.
  WriteLayoutFile();
  // These lists hold plain pointers or callbacks into tiles, so they are emptied before the groups
  // that own those tiles are destroyed.
  toggles_.clear();
  choices_.clear();
  graphics_.clear();
  refreshers_.clear();
  effects_.clear();
  numerics_.clear();
  while (!groups_.empty()) groups_.pop_back();
  rack_.reset();
  // Invalidates weak references, so an asynchronous rebuild still queued finds no workbench and
  // does nothing.
  masterReference.clear();
}

// ---- owner operations -------------------------------------------------------------------------

void SourceWorkbench::SetPatch(const dsp::Patch& patch, std::size_t source) {
  patch_ = patch;
  if (rack_ != nullptr) rack_->ObservePatch(patch_);
  for (const GraphicBinding& binding : graphics_) binding.observe(patch_);
  // The sculpture is updated with the source still shown; a rebuild below updates it again for the
  // new one.
  sculpture_.SetPatch(patch_, source_);
  const std::size_t resolved = ResolveWorkbenchSource(patch_, source);
  // A rebuild is needed on first use, when no groups exist yet, or when the resolved source
  // changes.
  const bool rebuild = groups_.empty() || resolved != source_;
  if (editDepth_ > 0) {
    // An edit handler of a tile is still running; rebuilding now would destroy the component
    // that runs it. The rebuild follows as soon as the handler has returned, for the source the
    // latest patch asks for.
    if (rebuild)
      ScheduleRebuild(resolved, false);
    else
      pendingRebuild_ = pendingRestore_;
  } else {
    pendingRebuild_ = pendingRestore_;
    if (rebuild) Rebuild(resolved);
  }
  Refresh();
}

// The latest source wins, a requested restore stays requested until applied, and at most one
// asynchronous pass is queued at a time.
void SourceWorkbench::ScheduleRebuild(std::size_t source, bool restore) {
  pendingSource_ = source;
  pendingRestore_ = pendingRestore_ || restore;
  if (pendingRebuild_) return;
  pendingRebuild_ = true;
  juce::WeakReference<SourceWorkbench> self(this);
  juce::MessageManager::callAsync([self] {
    if (auto* workbench = self.get()) workbench->ApplyPendingRebuild();
  });
}

void SourceWorkbench::Rebuild(std::size_t source) {
  // The scroll position is stored under the old source and area before source_ changes.
  Remember();
  source_ = source;
  detail_ = false;
  sculpture_.SetPatch(patch_, source_);
  BuildRack();
  Build();
  Arrange();
  // The new source reopens at the scroll position it last had for the current area.
  ScrollTo(scroll_[source_][static_cast<std::size_t>(area_)]);
}

void SourceWorkbench::BuildRack() {
  // The old board is detached before the new one replaces it and destroys it.
  if (rack_ != nullptr) content_.removeChildComponent(rack_.get());
  // The source form of the control board: no file, no box, no essentials strip, and the controls
  // that belong to the shown source pinned at construction.
  rack_ = std::make_unique<PerformanceBoard>(juce::File(), false, false, static_cast<int>(source_));
  rack_->setComponentID(kInstrumentRackId);
  content_.addChildComponent(*rack_);
  rack_->onControlChange = [this](dsp::ControlId id, float value) { Write(id, value); };
  rack_->onPatchEdit = [this](const dsp::Patch& edited) { Submit(edited); };
  rack_->onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    SubmitComponent(edited, label);
  };
  rack_->onControlMenu = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlContext) onControlContext(id, component);
  };
  rack_->onControlsChanged = [this] { Arrange(); };
  rack_->SetPatch(patch_);
}

void SourceWorkbench::ApplyPendingRebuild() {
  if (!pendingRebuild_) return;
  pendingRebuild_ = false;
  // Still inside an edit handler: the pass is queued again for the same source; a pending restore
  // is kept because pendingRestore_ is not cleared here.
  if (editDepth_ > 0) {
    ScheduleRebuild(pendingSource_, false);
    return;
  }
  const bool restore = pendingRestore_;
  pendingRestore_ = false;
  // A changed source or missing groups need the full rebuild with a new rack; a restore alone
  // rebuilds the groups in place and keeps the scroll.
  if (pendingSource_ != source_ || groups_.empty()) {
    Rebuild(pendingSource_);
  } else if (restore) {
    Build();
    Arrange();
  }
  Refresh();
  if (restore) Save();
}

// Unlike SetPatch this never resolves the source, rebuilds or refreshes tiles; only the rack,
// graphic observers and sculpture see the new patch.
void SourceWorkbench::ObservePatch(const dsp::Patch& patch) {
  patch_ = patch;
  if (rack_ != nullptr) rack_->ObservePatch(patch_);
  for (const GraphicBinding& binding : graphics_) binding.observe(patch_);
  sculpture_.SetPatch(patch_, source_);
}

void SourceWorkbench::SetHostTempo(double bpm) {
  if (bpm == hostTempo_) return;
  hostTempo_ = bpm;
  for (EffectControls* editor : effects_) editor->SetHostTempo(bpm);
}

void SourceWorkbench::SetSignalPeaks(const dsp::SignalPeaks& peaks) {
  // The source index is capped at 4 to stay within the peaks array.
  sculpture_.SetSignalLevel(peaks.sources[std::min<std::size_t>(source_, 4)]);
}

std::unique_ptr<juce::XmlElement> SourceWorkbench::CaptureLayout() const {
  return state_.Capture();
}

void SourceWorkbench::RestoreLayout(const juce::XmlElement& element) {
  state_.Restore(element);
  // Rebuilding now could destroy the tile whose handler is running, so the restore waits for the
  // asynchronous pass.
  if (editDepth_ > 0) {
    ScheduleRebuild(source_, true);
    return;
  }
  Build();
  Arrange();
  Refresh();
  Save();
}

void SourceWorkbench::SetLayoutEditing(bool editing) {
  // Sizes are saved only when editing ends, not on every change made while editing.
  const bool switchingOff = layoutEditing_ && !editing;
  layoutEditing_ = editing;
  Arrange();
  if (switchingOff) Save();
}

void SourceWorkbench::ResetLayout() {
  state_.ResetSizes();
  Arrange();
  Save();
}

void SourceWorkbench::ShowInstrument() {
  Remember();
  area_ = 0;
  detail_ = false;
  Arrange();
  ScrollTo(0);
}

void SourceWorkbench::FocusArea(int area) {
  Remember();
  const int old = area_;
  // Out-of-range areas are clamped, so area 9 with fewer areas opens the last one; a negative area
  // becomes 0.
  area_ = std::clamp(area, 0, kWorkbenchAreaCount - 1);
  // Returning to area 0 from another area also leaves the detail view.
  if (area <= 0 && area_ != old) {
    detail_ = false;
  } else if (area_ >= 1 && area_ <= 6) {
    // For areas 1 to 6 the first group of that area is opened and scrolled to, 6 pixels above its
    // top; the scroll memory is not used then.
    for (const auto& group : groups_) {
      if (WorkbenchGroupArea(group->Id()) != area_) continue;
      group->open = true;
      Arrange();
      ScrollTo(std::max(0, group->getY() - kFocusMargin));
      return;
    }
  }
  Arrange();
  // Staying in the same area keeps the current scroll; moving to another area restores what was
  // remembered for it.
  ScrollTo(area_ == old ? viewport_.getViewPositionY()
                        : scroll_[source_][static_cast<std::size_t>(area_)]);
}

void SourceWorkbench::FocusGroup(const juce::String& id) {
  WorkbenchGroup* found = nullptr;
  // Groups are found by the key suffix "/" plus id, since every key begins with the source index.
  for (const auto& group : groups_)
    if (Key(group->key).endsWith("/" + id)) {
      found = group.get();
      break;
    }
  if (found == nullptr) return;
  Remember();
  detail_ = true;
  area_ = WorkbenchGroupArea(found->Id());
  found->open = true;
  Arrange();
  ScrollTo(std::max(0, found->getY() - kFocusMargin));
  // The reached position is stored at once, so returning to this area later lands on the group.
  scroll_[source_][static_cast<std::size_t>(area_)] = viewport_.getViewPositionY();
}

void SourceWorkbench::ScrollFromPanel(const juce::MouseEvent& event,
                                      const juce::MouseWheelDetails& wheel) {
  viewport_.useMouseWheelMoveIfNeeded(event.getEventRelativeTo(&viewport_), wheel);
}

WorkbenchGroup* SourceWorkbench::FindGroup(const juce::String& id) const {
  for (const auto& group : groups_)
    if (Key(group->key).endsWith("/" + id)) return group.get();
  return nullptr;
}

int SourceWorkbench::ScrollMemory(std::size_t source, int area) const {
  // Out-of-range sources or areas read as 0 instead of indexing past the array.
  if (source > 4 || area < 0 || area >= kWorkbenchAreaCount) return 0;
  return scroll_[source][static_cast<std::size_t>(area)];
}

void SourceWorkbench::Remember() {
  scroll_[source_][static_cast<std::size_t>(area_)] = viewport_.getViewPositionY();
}

void SourceWorkbench::ScrollTo(int y) {
  viewport_.setViewPosition(viewport_.getViewPositionX(), std::max(0, y));
}

void SourceWorkbench::ToggleDetail() {
  // Inside an area or the detail view this returns to the plain overview; only from the plain
  // overview does it open detail, and only leaving stores the scroll.
  if (area_ != 0 || detail_) {
    Remember();
    area_ = 0;
    detail_ = false;
  } else {
    detail_ = true;
    area_ = 0;
  }
  Arrange();
  ScrollTo(0);
}

// ---- edits ------------------------------------------------------------------------------------

void SourceWorkbench::Submit(const dsp::Patch& patch) {
  // The depth is raised for the whole call, so a SetPatch reached from here defers any rebuild,
  // and restored even if the handler throws.
  const juce::ScopedValueSetter<int> inside(editDepth_, editDepth_ + 1);
  if (onPatchEdit)
    onPatchEdit(patch);
  else
    SetPatch(patch, source_);
}

void SourceWorkbench::SubmitComponent(const dsp::Patch& patch, const juce::String& label) {
  const juce::ScopedValueSetter<int> inside(editDepth_, editDepth_ + 1);
  // Labelled edits prefer the labelled handler, then the plain edit handler, and with neither they
  // apply locally to the shown source.
  if (onLabelledEdit)
    onLabelledEdit(patch, label);
  else if (onPatchEdit)
    onPatchEdit(patch);
  else
    SetPatch(patch, source_);
}

void SourceWorkbench::Write(dsp::ControlId id, float value) {
  // Values set by Refresh come back through slider callbacks; this guard stops them being written
  // back as edits.
  if (refreshing_) return;
  dsp::Patch copy = patch_;
  // The id is bounds-checked before indexing the tempo table; a synced timed control stores the
  // nearest tempo division for the value at the patch's tempo instead of the value itself.
  if (id < dsp::kControlCount && copy.tempo.control[id] != 0 &&
      dsp::GetTimingUnit(id) != dsp::kTimingNone) {
    copy.tempo.control[id] = dsp::NearestTempoDivision(id, value, copy.performance.bpm);
  } else {
    for (const std::size_t source : dsp::kActiveSourceIndices) {
      // Editing a source's cutoff or the control after it turns that source's filter on, so a
      // change made to a bypassed filter is heard.
      const dsp::ControlId cutoff = performance::kFilterStarts[source];
      if (id == cutoff || id == cutoff + 1) copy.mix.engine[source].filter_enabled = true;
    }
    dsp::WriteControl(copy, id, value);
  }
  Submit(copy);
}

// ---- layout file ------------------------------------------------------------------------------

void SourceWorkbench::Save() {
  // The owner is told first, then the file is written; the destructor writes without telling the
  // owner.
  if (onLayoutChange) onLayoutChange();
  WriteLayoutFile();
}

void SourceWorkbench::WriteLayoutFile() {
  // A preference that cannot be written is not worth interrupting the musician for; the sizes
  // stay in memory and the next save tries again.
  WriteWorkbenchLayoutFile(state_, file_);
}

// ---- refresh ----------------------------------------------------------------------------------

void SourceWorkbench::Refresh() {
  {
    // The guard covers every update below; the repaint after the block runs with writing allowed
    // again.
    const juce::ScopedValueSetter<bool> guard(refreshing_, true);
    if (rack_ != nullptr) rack_->SetPatch(patch_);
    // The routing map is updated only while source 1 is shown.
    if (source_ == 1) routingMap_.SetPatch(patch_);
    for (SourceNumeric* numeric : numerics_) numeric->Refresh();
    for (const auto& refresher : refreshers_) refresher();
    for (const auto& [button, predicate] : toggles_) {
      const bool on = predicate(patch_);
      button->setToggleState(on, juce::dontSendNotification);
      // The caption follows the state only when it has an On/Off form; other captions are kept.
      button->setButtonText(ToggleCaption(button->getButtonText(), on));
    }
    for (const auto& [box, item] : choices_)
      box->setSelectedId(item(patch_), juce::dontSendNotification);
    sculpture_.SetPatch(patch_, source_);
    for (const GraphicBinding& binding : graphics_) binding.refresh(patch_);
    RefreshGroupLocks();
  }
  content_.repaint();
}

void SourceWorkbench::RefreshGroupLocks() {
  for (const auto& group : groups_) {
    const juce::String key = Key(group->key);
    bool inherited = false;
    // Effect groups inherit the effects panel lock; other groups inherit the lock of the shown
    // source's panel, whose index is derived from source_.
    if (key.contains("/fx-")) {
      inherited = patch_.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::Effects)] ||
                  dsp::PanelInheritedLock(patch_, dsp::RandomPanel::Effects);
    } else {
      const auto panel = static_cast<dsp::RandomPanel>(source_ == 4 ? 20 : source_ + 7);
      inherited = patch_.lock.panel[static_cast<std::size_t>(panel)] ||
                  dsp::PanelInheritedLock(patch_, panel);
    }
    // The mixer lock also covers mix groups and the mixer group.
    if (!inherited && patch_.lock.mixer && (key.contains("/mix-") || key.endsWith("/mixer")))
      inherited = true;
    const std::vector<dsp::ControlId> controls = group->Controls();
    const bool hasSection = static_cast<bool>(group->lockQuery);
    bool locked = inherited;
    bool shown = inherited;
    if (hasSection) {
      const bool sectionOn = group->lockQuery(patch_);
      // With a section lock, the group reads locked when inherited, or when the section is off but
      // every control is locked; the button is disabled whenever it is locked so, leaving it
      // clickable only when the section flag alone shows it.
      if (!locked && !sectionOn) locked = component_random::AllLocked(patch_, controls);
      shown = sectionOn || locked;
      group->lock.setEnabled(!locked);
      group->lock.setToggleState(shown, juce::dontSendNotification);
      group->lock.setButtonText(shown ? kLockedCaption : kLockCaption);
    }
    if (group->componentTools) {
      // The dice is blocked by whatever the lock button shows, and also needs a meaningful set of
      // controls with at least one eligible for variation.
      const bool blocked = hasSection ? shown : inherited;
      const bool eligible =
          std::any_of(controls.begin(), controls.end(),
                      [this](dsp::ControlId id) { return component_random::Eligible(patch_, id); });
      group->dice.setEnabled(!blocked && component_random::Meaningful(controls) && eligible);
      if (!hasSection) {
        const bool all = component_random::AllLocked(patch_, controls);
        const bool own = std::any_of(controls.begin(), controls.end(),
                                     [this](dsp::ControlId id) { return patch_.lock.control[id]; });
        // All controls locked while none has its own lock means the lock comes from a source,
        // section or macro, and the group button is disabled then.
        const bool fromAbove = all && !own;
        group->lock.setEnabled(!fromAbove);
        group->lock.setToggleState(all, juce::dontSendNotification);
        group->lock.setButtonText(all ? kLockedCaption : kLockCaption);
        group->lock.setTooltip(fromAbove
                                   ? juce::String("Protected by a source, section or macro lock.")
                                   : "Lock only " + group->title + " during variation.");
      }
    }
  }
}

// ---- factories --------------------------------------------------------------------------------

SourceModuleBinding SourceWorkbench::ModuleBinding() {
  SourceModuleBinding binding;
  // Tiles keep pointers to patch_ and refreshing_ and callbacks capturing this, so they must not
  // outlive the workbench.
  binding.patch = &patch_;
  binding.refreshing = &refreshing_;
  binding.submit = [this](const dsp::Patch& patch) { Submit(patch); };
  binding.write = [this](dsp::ControlId id, float value) { Write(id, value); };
  binding.gesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  binding.context = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlContext) onControlContext(id, component);
  };
  binding.hasContext = [this] { return static_cast<bool>(onControlContext); };
  binding.focus = [this](const juce::String& id) { FocusGroup(id); };
  return binding;
}

WorkbenchLayoutBinding SourceWorkbench::LayoutBinding() {
  WorkbenchLayoutBinding binding;
  binding.state = &state_;
  binding.editing = &effectiveEditing_;
  binding.arrange = [this] { Arrange(); };
  binding.save = [this] { Save(); };
  return binding;
}

WorkbenchGroup& SourceWorkbench::AddGroup(const juce::String& id, const juce::String& title,
                                          bool open) {
  // Keys are the source index, a slash and the id, so the delay group of source 4 is "4/fx-delay";
  // layout sizes are stored per source under this key.
  const std::string key = std::to_string(source_) + "/" + id.toStdString();
  auto group = std::make_unique<WorkbenchGroup>(LayoutBinding(), key, title, open);
  WorkbenchGroup& added = *group;
  content_.addAndMakeVisible(added);
  groups_.push_back(std::move(group));
  return added;
}

WorkbenchTile& SourceWorkbench::ItemTile(WorkbenchGroup& group, const juce::String& itemId,
                                         std::unique_ptr<juce::Component> component, int width,
                                         int height, bool detail) {
  // Tile keys extend the group key, as in "2/envelopes/control-" followed by the control id.
  return group.AddTile(
      std::make_unique<WorkbenchTile>(LayoutBinding(), group.key + "/" + itemId.toStdString(),
                                      std::move(component), width, height, detail));
}

SourceNumeric* SourceWorkbench::Number(WorkbenchGroup& group, dsp::ControlId id, bool detail,
                                       bool compact) {
  // Controls without a descriptor get no tile and a null result.
  if (dsp::DescriptorFor(id) == nullptr) return nullptr;
  auto numeric = std::make_unique<SourceNumeric>(ModuleBinding(), id, compact);
  // Source 4 shares accent 3; other sources use their own index as accent.
  numeric->SetSourceAccent(source_ == 4 ? 3 : static_cast<int>(source_));
  SourceNumeric* made = numeric.get();
  numerics_.push_back(made);
  WorkbenchTile& tile = ItemTile(group, "control-" + juce::String(static_cast<int>(id)),
                                 std::move(numeric), 142, compact ? 58 : 76, detail);
  tile.getProperties().set(layout_property::kControlContainer, true);
  return made;
}

void SourceWorkbench::Numbers(WorkbenchGroup& group, std::initializer_list<dsp::ControlId> ids,
                              bool detail) {
  for (const dsp::ControlId id : ids) Number(group, id, detail, false);
}

juce::TextButton* SourceWorkbench::Button(WorkbenchGroup& group, const juce::String& itemId,
                                          const juce::String& caption, std::function<void()> click,
                                          std::function<bool(const dsp::Patch&)> predicate,
                                          int width) {
  auto button = std::make_unique<juce::TextButton>(caption);
  juce::TextButton* made = button.get();
  made->setWantsKeyboardFocus(false);
  made->setMouseClickGrabsKeyboardFocus(false);
  made->onClick = std::move(click);
  // Only buttons with a predicate are kept in toggles_ and updated by Refresh.
  if (predicate) toggles_.emplace_back(made, std::move(predicate));
  ItemTile(group, itemId, std::move(button), width, 34, false);
  return made;
}

void SourceWorkbench::EffectToggle(WorkbenchGroup& group, bool dsp::EffectsParams::*member) {
  auto toggle = std::make_unique<juce::TextButton>("On");
  juce::TextButton* button = toggle.get();
  button->setComponentID(Key(group.key) + "/enable");
  button->setName(group.title + " on/off");
  button->setTooltip(group.title + " on/off. Bypass preserves the effect settings.");
  button->setWantsKeyboardFocus(true);
  button->setMouseClickGrabsKeyboardFocus(false);
  button->setClickingTogglesState(true);
  button->getProperties().set(kQuietProperty, true);
  button->getProperties().set(layout_property::kNavigation, true);
  const juce::String title = group.title;
  button->onClick = [this, member, title] {
    dsp::Patch copy = patch_;
    // The undo label follows the previous state: a button that was on submits "Bypass" plus the
    // title.
    const bool wasOn = copy.fx.*member;
    copy.fx.*member = !wasOn;
    SubmitComponent(copy, wasOn ? BypassLabel(title) : EnableLabel(title));
  };
  toggles_.emplace_back(button, [member](const dsp::Patch& p) { return p.fx.*member; });
  group.SetEffectToggle(std::move(toggle));
}

void SourceWorkbench::SectionLock(WorkbenchGroup& group, LockSelector selector) {
  group.lock.setVisible(true);
  const juce::String title = group.title;
  group.lock.onClick = [this, selector, title] {
    dsp::Patch copy = patch_;
    // The selector returns a reference to the section's flag inside the copy, so flipping it edits
    // the copy that is submitted.
    bool& flag = selector(copy);
    const bool wasOn = flag;
    flag = !wasOn;
    SubmitComponent(copy, wasOn ? UnlockLabel(title) : LockLabel(title));
  };
  // Reading a lock needs a patch the selector may bind to; it only reads through it.
  group.lockQuery = [selector](const dsp::Patch& patch) {
    return selector(const_cast<dsp::Patch&>(patch));
  };
}

void SourceWorkbench::ComponentTools(WorkbenchGroup& group) {
  group.componentTools = true;
  group.lock.setVisible(true);
  group.dice.setTooltip("Vary only " + group.title +
                        ". Locked and tempo-synced controls stay unchanged.");
  WorkbenchGroup* target = &group;
  // The click checks again what RefreshGroupLocks used for the enabled state, because the patch
  // may have changed since the last refresh.
  group.dice.onClick = [this, target] {
    const std::vector<dsp::ControlId> controls = target->Controls();
    if (target->lockQuery && target->lockQuery(patch_)) return;
    if (!component_random::Meaningful(controls)) return;
    if (std::none_of(controls.begin(), controls.end(),
                     [this](dsp::ControlId id) { return component_random::Eligible(patch_, id); }))
      return;
    // Each click draws a new seed, so repeated clicks give different variations.
    const auto seed = static_cast<std::uint64_t>(juce::Random::getSystemRandom().nextInt64());
    SubmitComponent(component_random::Randomize(patch_, controls, seed),
                    RandomizeLabel(target->title));
  };
  // The per-control lock is installed only when SectionLock has not set a query, so SectionLock
  // must be called before ComponentTools for a section lock to keep its own click.
  if (!group.lockQuery) {
    group.lock.onClick = [this, target] {
      const std::vector<dsp::ControlId> controls = target->Controls();
      const bool all = component_random::AllLocked(patch_, controls);
      SubmitComponent(component_random::ToggleLock(patch_, controls),
                      all ? UnlockLabel(target->title) : LockLabel(target->title));
    };
  }
}

EffectControls* SourceWorkbench::Effect(WorkbenchGroup& group, EffectControls::Kind kind) {
  group.getProperties().set(kEffectPanelProperty, true);
  auto editor = std::make_unique<EffectControls>(kind);
  editor->SetHostTempo(hostTempo_);
  editor->onGesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  // Chorus controls need 166 pixels, the other kinds 324.
  const int height = kind == EffectControls::Kind::Chorus ? 166 : 324;
  EffectControls* made = Graphic(group, "controls", std::move(editor), {}, 0, height);
  // The minimum height goes on the tile Graphic has just appended for the editor, so resizing
  // cannot shrink it below the editor's height.
  group.tiles.back()->getProperties().set(layout_property::kMinHeight, height);
  made->SetAccent(juce::Colour(ui::kAccentArgb));
  effects_.push_back(made);
  return made;
}

// ---- painting ---------------------------------------------------------------------------------

void SourceWorkbench::paint(juce::Graphics& g) {
  // The metallic shell is painted only behind the effects area.
  if (area_ != kWorkbenchEffectsArea || getWidth() <= 0 || getHeight() <= 0) return;
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  // The shell image is redrawn only when the size or theme changes; other paints reuse it.
  if (!shell_.isValid() || shell_.getWidth() != getWidth() || shell_.getHeight() != getHeight() ||
      shellTheme_ != theme) {
    shell_ = juce::Image(juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics cache(shell_);
    visual::FillMetallicShell(cache, getLocalBounds().toFloat());
    shellTheme_ = theme;
  }
  g.drawImageAt(shell_, 0, 0);
}

void SourceWorkbench::resized() {
  viewport_.setBounds(getLocalBounds());
  // The viewport always fills the workbench, and Arrange lays out the content again for the new
  // width.
  Arrange();
}

}  // namespace vantorel::desktop
