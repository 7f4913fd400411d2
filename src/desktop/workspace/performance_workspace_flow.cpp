// The workspace's patch flow, edit routing and commands: one whole copy of the sound handed to
// every child, every edit handed up to the owner.
#include <algorithm>
#include <cmath>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/workspace/performance_workspace.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

// Hybrid weights above this count as audible; a weight at or below it counts as silent for REMOVE.
constexpr float kAudible = 0.00001f;
constexpr std::string_view kSubtractiveComponent = "SUBTRACTIVE";
// Macro slot k reads control id 177 + k, so the eight macroControls map to ids 177 through 184.
constexpr dsp::ControlId kPerformanceWorkspaceFlowFirstMacro{177};

// Whether a dial-strip part shows as the user arranged it: the layout editor may have removed it.
bool KeptVisible(const std::function<bool(juce::Component&)>& removed, juce::Component& c) {
  // A null callback means the layout editor removed nothing, so every part counts as kept;
  // otherwise the callback's answer is inverted.
  return !(removed && removed(c));
}

}  // namespace

bool WorkspaceLayerRemovable(const dsp::Patch& patch, std::size_t s) {
  // Index 3 is the retired source and nothing lies past 4, so both are refused before any
  // per-layer data is read.
  if (s == 3 || s > 4) return false;
  // A layer that neither sounds nor is routed has nothing to silence.
  if (!WorkspaceSourcePresent(patch, s) && !performance::Routed(patch, s)) return false;
  // In a hybrid patch a layer may go unless it is the only audible one.
  if (patch.architecture == dsp::Architecture::Hybrid) {
    // The weights are indexed by layer, with slot 3 pinned at zero so the retired source never
    // counts as audible.
    const std::array<float, 5> weights = {patch.hybrid.subtractive, patch.hybrid.fm,
                                          patch.hybrid.additive, 0.0f, patch.hybrid.wavetable};
    const auto audible =
        std::count_if(weights.begin(), weights.end(), [](float w) { return w > kAudible; });
    // Example: subtractive 0.6 and every other weight 0 gives audible 1, so layer 0 is refused
    // while layer 1 (weight 0) may go; raise FM to 0.3 and audible is 2, so either may go.
    return weights[s] <= kAudible || audible >= 2;
  }
  // Outside hybrid, the architecture's value is compared against the layer index, so only the
  // layer it names is refused and any other routed layer may be removed.
  return static_cast<std::size_t>(patch.architecture) != s;
}

std::array<dsp::ControlId, 3> WorkspaceContextControls(std::size_t s, int areaId, bool busScope) {
  using performance::kAmpStarts;
  using performance::kDrives;
  using performance::kFilterStarts;
  using performance::kLevels;
  // Out-of-range sources fall back to 4, so the per-source tables below are never read past index
  // 4.
  s = std::min<std::size_t>(s, 4);
  const auto id = [](int v) { return static_cast<dsp::ControlId>(v); };
  // areaId is the visual area plus one; MIX (6) has no case of its own and takes the default, as
  // does 0.
  switch (areaId) {
    // On the material area, sources 1, 2 and 4 have their own first two dials, and every other
    // source, subtractive included, shares one pair; the third dial is always the source's level.
    case 1:
      return {s == 1   ? id(46)
              : s == 2 ? id(58)
              : s == 4 ? id(203)
                       : id(3),
              s == 1   ? id(25)
              : s == 2 ? id(59)
              : s == 4 ? id(202)
                       : id(7),
              kLevels[s]};
    case 2:
      // With the filter scoped to the bus, the three dials are the same whatever the source.
      if (busScope) return {id(9), id(10), id(11)};
      // The two filter dials are consecutive ids from the source's filter start, followed by the
      // source's drive.
      return {kFilterStarts[s], static_cast<dsp::ControlId>(kFilterStarts[s] + 1), kDrives[s]};
    case 3:
      // The amp dials skip one id: for a start of n they are n, n + 2 and n + 3.
      return {kAmpStarts[s], static_cast<dsp::ControlId>(kAmpStarts[s] + 2),
              static_cast<dsp::ControlId>(kAmpStarts[s] + 3)};
    case 4:
      // Areas 4 and 5 show fixed controls that do not depend on the source.
      return {id(146), id(149), id(151)};
    case 5:
      return {id(154), id(155), id(156)};
    default:
      // With no area or the mix, the dials are the source's level and drive, with control 0 as the
      // third.
      return {kLevels[s], kDrives[s], id(0)};
  }
}

dsp::RandomPanel WorkspaceEditorPanel(WorkspacePage page, std::size_t source) {
  // Mix and FX map to their own panels whatever source is selected.
  if (page == WorkspacePage::Mix) return static_cast<dsp::RandomPanel>(5);
  if (page == WorkspacePage::Fx) return static_cast<dsp::RandomPanel>(6);
  // On source pages the wavetable (4) has panel 20, sources 0, 1 and 2 give 7, 8 and 9, and
  // anything else is clamped to 2: source 3 gives min(3, 2) + 7 = 9.
  return static_cast<dsp::RandomPanel>(source == 4 ? 20 : std::min<std::size_t>(source, 2) + 7);
}

dsp::RandomPanel PerformanceWorkspace::EditorPanel() const {
  // Reads the page and source live from navigation, so the panel follows the current selection.
  return WorkspaceEditorPanel(navigation.State().page,
                              static_cast<std::size_t>(navigation.State().source));
}

// ---- patch flow --------------------------------------------------------------------------------

void PerformanceWorkspace::SetPatch(const dsp::Patch& next) {
  // Kept so the code can tell whether reconciling against the new patch moved the selection.
  const std::uint64_t before = navigation.State().source;
  patch = next;
  std::array<bool, 5> active{};
  for (std::size_t s = 0; s < active.size(); ++s)
    active[s] = s != 3 && (WorkspaceSourcePresent(patch, s) || performance::Routed(patch, s));
  navigation.ReconcileSources(active);
  // Re-read after ReconcileSources, which may change the selected source; the context dials are
  // rebuilt only when it did.
  const std::uint64_t source = navigation.State().source;
  const auto s = static_cast<std::size_t>(source);
  if (source != before) UpdateContext();

  // Hidden editors only observe the patch; they rebuild when next shown.
  mixer.ObservePatch(patch);
  inlineMixer.ObservePatch(patch);
  workbench.ObservePatch(patch);
  classicView.ObservePatch(patch);
  // staleViews is a bit set cleared by RefreshOpenEditors: 1 workbench, 2 mixer, 4 inline mixer,
  // 16 classic view; 31 marks every bit stale after a new patch.
  staleViews = 31;
  if (workbenchSource != source) {
    // The workbench gets the patch right here for a new source, so bit 1 starts cleared (30) and
    // RefreshOpenEditors does not load it a second time.
    staleViews = 30;
    workbenchSource = source;
    workbench.SetPatch(patch, s);
  }
  // Open editors take the patch now and clear their bits; hidden ones keep their bits until the
  // navigation shows them.
  RefreshOpenEditors();

  wholeSoundStrip.SetPatch(patch);
  // The motion rack holds its own copy of the patch, and its previews are repainted to draw it.
  motionRack.patch = patch;
  for (auto& preview : motionRack.previews) preview->repaint();
  // Panel actions also need the random panel for the current page and source.
  panelActions.SetPatch(patch, EditorPanel());
  rhythmEditor.SetPatch(patch);
  sequenceCanvas.SetPatch(patch);
  visualSection.SetPatch(patch, s);

  UpdateLockButton();
  UpdateEditorNavigation();

  const bool removable = WorkspaceLayerRemovable(patch, s);
  removeButton.setEnabled(removable);
  // A source outside mix.engine reads as disabled and shows UNMUTE.
  const bool on = s < patch.mix.engine.size() && patch.mix.engine[s].enabled;
  muteButton.setButtonText(on ? workspace_text::kMute : workspace_text::kUnmute);
  if (s < performance::kLevels.size()) {
    const dsp::ControlId level = performance::kLevels[s];
    // dontSendNotification keeps refreshes from firing onValueChange, so an incoming patch is not
    // reported back to the owner as an edit.
    levelSlider.setValue(dsp::ReadControl(patch, level), juce::dontSendNotification);
    ConfigureTempoText(levelSlider, patch, level);
  }
  for (Control& c : wholeSoundControls) {
    c.dial.setValue(dsp::ReadControl(patch, c.id), juce::dontSendNotification);
    c.dial.updateText();
  }
  for (Control& c : contextControls) {
    c.dial.setValue(dsp::ReadControl(patch, c.id), juce::dontSendNotification);
    c.dial.updateText();
    // A locked context control gets " / LOCK" on its caption; a control with no descriptor keeps
    // its old caption.
    if (const auto* d = dsp::DescriptorFor(c.id))
      c.caption.setText(juce::String(juce::CharPointer_UTF8(d->name.data()), d->name.size()) +
                            (dsp::IsRandomLocked(patch, c.id) ? workspace_text::kLockSuffix : ""),
                        juce::dontSendNotification);
  }

  // A change in what the dial strip should show needs a new layout.
  const bool strip = ShowsDialStrip();
  // Set when any dial-strip part's visibility disagrees with what it should be, which is what
  // calls for a relayout.
  bool mismatch = false;
  const auto differs = [&](Control& c, bool wanted) {
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{&c.dial, &c.caption, &c.detail}) {
      // A part should show only when the strip is wanted and the layout editor has not removed
      // that part.
      const bool shouldShow = wanted && KeptVisible(isRemovedFromLayout, *part);
      if (part->isVisible() != shouldShow) return true;
    }
    return false;
  };
  // Once a mismatch is found, the || skips the remaining checks.
  for (Control& c : wholeSoundControls) mismatch = mismatch || differs(c, strip);
  for (std::size_t k = 0; k < macroControls.size(); ++k) {
    Control& c = macroControls[k];
    const bool used = patch.macro[k].present;
    // A macro dial shows only for a slot in use; the check stops once a mismatch is found, but
    // every slot's caption, detail and value are still refreshed.
    if (!mismatch) mismatch = differs(c, strip && used);
    const auto id = static_cast<dsp::ControlId>(kPerformanceWorkspaceFlowFirstMacro + k);
    c.caption.setText(ControlName(patch, id), juce::dontSendNotification);
    // The detail reads as the macro's component followed by " / MACRO".
    c.detail.setText(juce::String(std::string(creative::MacroComponent(patch, id))) +
                         workspace_text::kMacroSuffix,
                     juce::dontSendNotification);
    c.dial.setValue(dsp::ReadControl(patch, id), juce::dontSendNotification);
    c.dial.updateText();
  }

  designLaunchpad.SetPatch(patch, s);
  wovenCanvas.SetPatch(patch, s, designMode);
  board.SetPatch(patch);
  boxes.SetPatch(patch);
  // Relayout runs only on a visibility mismatch, so the owner's repeated SetPatch calls otherwise
  // cost no layout pass.
  if (mismatch) resized();
  sequenceButton.setEnabled(true);
}

void PerformanceWorkspace::RefreshOpenEditors() {
  // Until ready is set, nothing is refreshed and every stale bit stays set.
  if (!ready) return;
  const auto& s = navigation.State();
  if (s.editorOpen) {
    // Records the source it loads, so SetPatch sees workbenchSource as current and does not reload
    // it.
    if (s.page != WorkspacePage::Mix && (staleViews & 1) != 0) {
      staleViews &= ~1;
      workbenchSource = s.source;
      workbench.SetPatch(patch, static_cast<std::size_t>(s.source));
    }
    // The mixer refreshes only while the editor is open on the Mix page.
    if (s.page == WorkspacePage::Mix && (staleViews & 2) != 0) {
      staleViews &= ~2;
      mixer.RefreshPresentation();
    }
  }
  // The inline mixer refreshes only when expanded and the playing surface shows: not in design
  // mode, Your Controls, classic or rhythm.
  if (inlineMixerExpanded && !designMode && !s.yourControls && !s.classic && !s.rhythm &&
      (staleViews & 4) != 0) {
    staleViews &= ~4;
    inlineMixer.RefreshPresentation();
  }
  // The classic view rebuilds only while classic mode is on.
  if (s.classic && (staleViews & 16) != 0) {
    staleViews &= ~16;
    classicView.SetPatch(patch);
  }
}

void PerformanceWorkspace::Submit(const dsp::Patch& edited) {
  // With no owner callback the edit is applied locally through SetPatch; with one, the local patch
  // changes only when the owner answers with SetPatch.
  if (onPatchEdit)
    onPatchEdit(edited);
  else
    SetPatch(edited);
}

void PerformanceWorkspace::SubmitLabelled(const dsp::Patch& edited, const juce::String& label) {
  // With no labelled callback, the edit falls back to Submit and the label is dropped.
  if (onComponentEdit)
    onComponentEdit(edited, label);
  else
    Submit(edited);
}

void PerformanceWorkspace::SelectLayer(std::size_t layer) {
  // Only layers 0, 1, 2 and 4 that sound or are routed can be selected.
  if (layer == 3 || layer > 4) return;
  if (!WorkspaceSourcePresent(patch, layer) && !performance::Routed(patch, layer)) return;
  // The subtractive and FM racks replace the arrangement being edited.
  if (layer <= 1) LeaveArrangeMode();
  navigation.SelectSource(static_cast<unsigned long>(layer), true);
  wovenCanvas.SetWholeSound(false);
  // A newly selected source opens on its own filter and its material, not on where the last
  // source was left.
  visualSection.ShowLayerScope();
  visualSection.SetArea(0);
  UpdateContext();
  // Re-applying the same patch reruns the full refresh for the newly selected source.
  SetPatch(patch);
  workbench.ShowInstrument();
  resized();
  Save();
}

std::vector<WorkspaceSourceItem> WorkspaceAddSourceItems(const dsp::Patch& patch) {
  // The menu id is the layer plus one, so the wavetable (layer 4) is id 5 and id 4 is never
  // offered.
  constexpr std::array<WorkspaceSourceItem, 4> kItems = {
      {{"SUBTRACTIVE", 1, 0}, {"FM", 2, 1}, {"ADDITIVE", 3, 2}, {"WAVETABLE", 5, 4}}};
  std::vector<WorkspaceSourceItem> items;
  for (const WorkspaceSourceItem& item : kItems)
    if (!WorkspaceSourcePresent(patch, item.layer) && !performance::Routed(patch, item.layer))
      items.push_back(item);
  return items;
}

void PerformanceWorkspace::AddLayer() {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addSectionHeader(workspace_text::kAddSourceHeader);
  for (const WorkspaceSourceItem& item : WorkspaceAddSourceItems(patch))
    menu.addItem(item.id, item.text);
  juce::Component* anchor =
      designMode ? static_cast<juce::Component*>(&designLaunchpad) : &wovenCanvas;
  juce::Component::SafePointer<PerformanceWorkspace> self(this);
  // The menu is asynchronous: SafePointer drops the result if the workspace is gone, and a
  // dismissed menu gives 0, which the range test ignores.
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(anchor), [self](int result) {
    if (self != nullptr && result >= 1 && result <= 5)
      self->AddLayer(static_cast<std::size_t>(result - 1));
  });
}

void PerformanceWorkspace::AddLayer(std::size_t layer) {
  if (layer == 3 || layer > 4) return;
  dsp::Patch copy = patch;
  // A layer that is already present or routed is only re-enabled in the mix, and nothing happens
  // if it is enabled already.
  if (WorkspaceSourcePresent(patch, layer) || performance::Routed(patch, layer)) {
    if (patch.mix.engine[layer].enabled) return;
    navigation.AddedSource(static_cast<unsigned long>(layer));
    copy.mix.engine[layer].enabled = true;
  } else {
    navigation.AddedSource(static_cast<unsigned long>(layer));
    // An absent layer is built into the copy by performance::AddLayer.
    performance::AddLayer(copy, layer);
  }
  visualSection.SetArea(0);
  UpdateContext();
  // The edit goes through Submit, so the local patch changes only when the owner answers with
  // SetPatch.
  Submit(copy);
  workbench.ShowInstrument();
  resized();
  Save();
}

void PerformanceWorkspace::UpdateLockButton() {
  const auto s = static_cast<unsigned>(navigation.State().source);
  // The mix area (6) uses the mixer lock; other areas ask for the section lock by area index and
  // filter scope.
  const int areaId = VisualArea() + 1;
  const bool locked = areaId == 6 ? patch.lock.mixer
                                  : dsp::SectionRandomLock(patch, s, areaId - 1, FilterBusScope());
  lockButton.setToggleState(locked, juce::dontSendNotification);
  lockButton.setButtonText(locked ? workspace_text::kLocked : workspace_text::kLock);
}

void PerformanceWorkspace::UpdateContext() {
  const std::size_t s = static_cast<std::size_t>(navigation.State().source);
  const int areaId = VisualArea() + 1;
  const bool bus = FilterBusScope();
  UpdateLockButton();
  const auto ids = WorkspaceContextControls(s, areaId, bus);
  for (std::size_t i = 0; i < contextControls.size(); ++i) {
    const auto* d = dsp::DescriptorFor(ids[i]);
    if (d == nullptr) continue;
    Configure(contextControls[i], ids[i],
              juce::String(juce::CharPointer_UTF8(d->name.data()), d->name.size()), {});
  }
  const auto& nav = navigation.State();
  for (std::size_t k = 0; k < areaButtons.size(); ++k)
    areaButtons[k].setToggleState(
        nav.editorOpen && nav.page == WorkspacePage::Source && areaId == static_cast<int>(k) + 1,
        juce::dontSendNotification);
}

void PerformanceWorkspace::Configure(Control& control, dsp::ControlId id,
                                     const juce::String& caption, const juce::String& detail) {
  const dsp::ControlDescriptor* d = dsp::DescriptorFor(id);
  if (d == nullptr) return;
  control.id = id;
  control.caption.setText(caption, juce::dontSendNotification);
  control.detail.setText(detail, juce::dontSendNotification);
  Dial& dial = control.dial;
  // Cleared first, so the style, range and value changes below cannot report an edit through the
  // previous handler.
  dial.onValueChange = nullptr;
  dial.getProperties().set(layout_property::kControl, static_cast<int>(id));
  if (dsp::IsLevelControl(id)) {
    dial.setSliderStyle(juce::Slider::LinearVertical);
  } else {
    dial.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
  }
  dial.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 92, 23);
  const float lo = d->minimum;
  const float hi = d->maximum;
  const bool integer = d->scale == dsp::ControlScale::Integer;
  // Positions follow the control's own normalisation curve, and snapping clamps to the
  // descriptor's limits and rounds integer controls: on 0..8, 3.6 becomes 4 and 9.2 becomes 8.
  juce::NormalisableRange<double> range(
      lo, hi,
      [id](double, double, double v) {
        return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(v)));
      },
      [id](double, double, double v) {
        return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
      },
      [lo, hi, integer](double, double, double v) {
        const double clamped = std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
        return integer ? std::round(clamped) : clamped;
      });
  dial.setNormalisableRange(range);
  ConfigureTempoText(dial, patch, id);
  dial.setMouseDragSensitivity(300);
  // An Alt double-click resets the dial to the descriptor's default.
  dial.setDoubleClickReturnValue(true, d->default_value, juce::ModifierKeys::altModifier);
  dial.setScrollWheelEnabled(false);
  dial.setColour(juce::Slider::rotarySliderFillColourId, PaletteColour(PaletteRole::Accent));
  dial.setValue(dsp::ReadControl(patch, id), juce::dontSendNotification);
  // Each move reports the control id and the dial's current value to the owner; nothing happens
  // while onControlChange is unset.
  dial.onValueChange = [this, &dial, id] {
    if (onControlChange) onControlChange(id, static_cast<float>(dial.getValue()));
  };
  dial.onPopup = [this, &dial, id] {
    if (onControlMenu) onControlMenu(id, &dial);
  };
}

void PerformanceWorkspace::SetInlineMixerExpanded(bool expanded) {
  // Does nothing when the state is unchanged, so there is no needless refresh or relayout.
  if (expanded == inlineMixerExpanded) return;
  inlineMixerExpanded = expanded;
  mixDisclosure.setToggleState(expanded, juce::dontSendNotification);
  mixDisclosure.setButtonText(expanded ? workspace_text::kHideMixer : workspace_text::kShowMixer);
  RefreshOpenEditors();
  resized();
}

// ---- commands ----------------------------------------------------------------------------------

void PerformanceWorkspace::ShowSharedArea(WorkspacePage page) {
  LeaveArrangeMode();
  // Source is not a shared page, so a request for it opens Mix instead.
  navigation.ShowShared(page == WorkspacePage::Source ? WorkspacePage::Mix : page);
  RefreshOpenEditors();
  // On the FX page the workbench focuses its effects area.
  if (navigation.State().page == WorkspacePage::Fx) workbench.FocusArea(kWorkbenchEffectsArea);
  UpdateContext();
  UpdateEditorNavigation();
  resized();
}

void PerformanceWorkspace::ShowSourceArea() {
  ShowArea(0);
}

void PerformanceWorkspace::ShowArea(int area) {
  LeaveArrangeMode();
  // Areas 5 and 6 are the mix, handled as the shared Mix page without touching the visual area.
  if (area == 5 || area == 6) {
    ShowSharedArea(WorkspacePage::Mix);
    return;
  }
  navigation.ShowSource();
  visualSection.SetArea(area);
  UpdateContext();
  UpdateEditorNavigation();
  RefreshOpenEditors();
  // Area 0 shows the instrument; areas 1 to 4 focus that area of the workbench.
  if (area == 0)
    workbench.ShowInstrument();
  else
    workbench.FocusArea(area);
  resized();
  Save();
}

void PerformanceWorkspace::SetDesign(bool design) {
  if (design == designMode) return;
  // Stored first: leaving arrange mode re-lays out the owner, which asks again.
  designMode = design;
  LeaveArrangeMode();
  // Switching between design and playing closes the source editor.
  navigation.CloseEditor();
  // The canvas is rebuilt for the new mode right away, since SetPatch is not called here.
  wovenCanvas.SetPatch(patch, static_cast<std::size_t>(navigation.State().source), designMode);
  UpdateContext();
  resized();
}

void PerformanceWorkspace::SetClassic(bool on) {
  navigation.SetClassic(on);
  RefreshOpenEditors();
  resized();
}

void PerformanceWorkspace::ShowPicker() {
  navigation.ShowYourControls(false);
  resized();
  board.ShowPicker(false);
}

void PerformanceWorkspace::ShowRhythm(int module) {
  LeaveArrangeMode();
  navigation.CloseEditor();
  // Checks whether the patch has any rhythm module at all.
  const bool anyPresent = std::any_of(patch.rhythm.modules.begin(), patch.rhythm.modules.end(),
                                      [](const dsp::RhythmModule& m) { return m.present; });
  if (!anyPresent) {
    // An empty arpeggiator opens on a new module rather than on nothing to edit.
    dsp::Patch copy = patch;
    // The new module's index replaces the requested one; the module itself reaches the editor when
    // the owner answers Submit with SetPatch.
    module = dsp::AddRhythmModule(copy.rhythm, true);
    Submit(copy);
  }
  navigation.ShowRhythm();
  RefreshOpenEditors();
  // A negative module leaves the editor's selection as it was.
  if (module >= 0) rhythmEditor.Select(module);
  resized();
}

void PerformanceWorkspace::ToggleYourControls() {
  navigation.ToggleYourControls();
  // Leaving Your Controls also leaves arrange mode.
  if (!navigation.State().yourControls) LeaveArrangeMode();
  resized();
  Save();
}

void PerformanceWorkspace::ToggleSequence() {
  // Runs the same handler as a press on the SEQUENCE button.
  sequenceButton.onClick();
}

void PerformanceWorkspace::Pin(dsp::ControlId id) {
  board.Pin(id);
  // A relative macro joins the dial strip without taking the user away from the surface.
  if (!dsp::IsMacroControl(id)) navigation.ShowYourControls(false);
  resized();
}

std::vector<dsp::ControlId> WorkspaceAddAllSkipList(const PerformanceBoxes& boxes) {
  // The control with id 0, the four source levels and the additive and wavetable sends have
  // their own homes; the subtractive rack is opened from Perform instead.
  constexpr std::array<int, 9> kFixed = {0, 73, 74, 75, 131, 135, 205, 219, 220};
  std::vector<dsp::ControlId> skipped;
  // Walks every control id and skips those on a box, those in the fixed list and any whose
  // component is the subtractive one.
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (boxes.ContainsControl(id) || std::find(kFixed.begin(), kFixed.end(), c) != kFixed.end() ||
        creative::ComponentFor(id) == kSubtractiveComponent)
      skipped.push_back(id);
  }
  return skipped;
}

int PerformanceWorkspace::AddAllControls() {
  // Returns how many controls the board added, then shows the board.
  const int added = board.AddAllControls(WorkspaceAddAllSkipList(boxes));
  navigation.ShowYourControls(true);
  resized();
  return added;
}

// ---- feeds -------------------------------------------------------------------------------------

void PerformanceWorkspace::SetHostTempo(double bpm) {
  // The window feeds the tempo on every tick; only a change reaches the children.
  if (bpm == hostTempo) return;
  hostTempo = bpm;
  workbench.SetHostTempo(bpm);
  rhythmEditor.hostTempo = static_cast<float>(bpm);
  // A host that sets the tempo owns it: the arpeggiator's tempo follows and cannot be moved.
  auto& tempo = rhythmEditor.values[RhythmEditor::kTempoValue];
  // A positive tempo means the host sets it; zero or less means it does not.
  const bool hosted = bpm > 0.0;
  // The tempo slider is editable only when the host sets no tempo and a rhythm module is selected.
  tempo.slider.setEnabled(!hosted && rhythmEditor.Module() != nullptr);
  // Under a host tempo the slider shows the host's value without reporting an edit.
  if (hosted) tempo.slider.setValue(bpm, juce::dontSendNotification);
  tempo.label.setText(hosted ? workspace_text::kHostBpm : workspace_text::kBpm,
                      juce::dontSendNotification);
  sequenceCanvas.SetHostTempo(bpm);
  designLaunchpad.SetHostTempo(bpm);
}

void PerformanceWorkspace::SetRhythmPlayheads(
    const std::array<int, dsp::kRhythmModuleCount>& playheads) {
  // Playheads go to the rhythm editor only while the rhythm page shows.
  if (navigation.State().rhythm) rhythmEditor.SetPlayheads(playheads);
}

float WorkspacePeakDecibels(float peak) {
  // Example: a peak of 0.5 gives 20 × log10(0.5) ≈ -6.0 dBFS; zero, negative, NaN, infinite or any
  // peak at or below 1e-7 gives -60.
  return std::isfinite(peak) && peak > 1e-7f ? 20.0f * std::log10(peak) : -60.0f;
}

juce::String WorkspaceMeterCaption(float leftPeak, float rightPeak, bool clipped) {
  // The caption uses the louder channel with one decimal: peaks of 0.5 and 0.25 give "Peak -6.0
  // dBFS".
  const float loudest = std::max(WorkspacePeakDecibels(leftPeak), WorkspacePeakDecibels(rightPeak));
  return juce::String(clipped ? "CLIP " : "Peak ") + juce::String(loudest, 1) + " dBFS";
}

void PerformanceWorkspace::SetSignalPeaks(const dsp::SignalPeaks& peaks) {
  // The window passes the peaks on every tick the audio posts; unchanged peaks (silence above
  // all) build no caption and repaint nothing.
  if (peaks.left == shownPeaks.left && peaks.right == shownPeaks.right &&
      peaks.clipped == shownPeaks.clipped && peaks.sources == shownPeaks.sources)
    return;
  // Stored before the update, so the next tick compares against these peaks.
  shownPeaks = peaks;
  const float left = WorkspacePeakDecibels(peaks.left);
  const float right = WorkspacePeakDecibels(peaks.right);
  // The third level passed to the meter is the louder of the two channels.
  outputMeter.SetLevels(left, right, std::max(left, right));
  outputMeter.clipped = peaks.clipped;
  outputMeter.caption = WorkspaceMeterCaption(peaks.left, peaks.right, peaks.clipped);
  outputMeter.repaint();
  mixer.SetSignalPeaks(peaks);
  // The inline mixer is fed only while it shows; the mixer and the workbench get every change.
  if (inlineMixer.isShowing()) inlineMixer.SetSignalPeaks(peaks);
  workbench.SetSignalPeaks(peaks);
}

void PerformanceWorkspace::SetScope(std::span<const float> left, std::span<const float> right) {
  if (wovenCanvas.isShowing()) {
    // Shift turns a drag on the canvas into a region selection across sources; its title says
    // so as soon as the key goes down, not at the next press.
    const bool shift = juce::ModifierKeys::getCurrentModifiers().isShiftDown();
    // The canvas repaints only when the Shift state actually changes.
    if (shift != wovenCanvas.shiftHeld) {
      wovenCanvas.shiftHeld = shift;
      wovenCanvas.repaint();
    }
    wovenCanvas.SetScope(left, right);
  }
  // The design view draws the scope on its own canvas, fed only while it shows.
  if (designLaunchpad.isShowing()) designLaunchpad.Canvas().SetScope(left, right);
}

double PerformanceWorkspace::TakeVisualPaintMilliseconds() {
  // Both canvases are read, so the one that is hidden does not carry a stale mean into later.
  const double woven = wovenCanvas.TakePaintMilliseconds();
  const double design = designLaunchpad.Canvas().TakePaintMilliseconds();
  // At most one canvas shows; the woven canvas is checked first.
  if (wovenCanvas.isShowing()) return woven;
  if (designLaunchpad.Canvas().isShowing()) return design;
  return 0.0;
}

void PerformanceWorkspace::SetViewportHeight(int height) {
  // Only stored here; nothing else in this function reacts to it.
  viewportHeight = height;
}

}  // namespace vantorel::desktop
