/*
 * Sorts the board's pinned controls into "rack / module" groups and decides which graph, if any,
 * stands in for a group's dials. GroupFor gives each control id a group, SectionNames orders the
 * groups, VisualSpecFor picks a graph kind once every control that graph needs is pinned, and
 * SyncVisualModules builds, keeps or drops the graph components to match. Edits made in a graph
 * return through EditVisual or EditRoutingAmount to the owner's callbacks, never to a published
 * patch. GroupFor reads fmMatrixComplete, so UpdateFmRoutingGroup has to run after pins change and
 * before any group is read again.
 */
#include <algorithm>
#include <cmath>

#include "desktop/board/board_groups.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/character_control.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/wave_blend_control.h"
#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/fm_compact_rack.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/panels/wavetable_control.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

// Joined with a group name by HeaderId to form each graph's component ID.
constexpr const char* kVisualIdPrefix = "rack-visual-";
constexpr const char* kOperatorPrefix = "Operator ";
constexpr const char* kOperatorRouting = "FM / Operator routing";

// The graphs this board can build today; a module whose visual needs another graph keeps its
// controls as dials, so nothing the user pinned disappears behind an empty frame.
bool HasGraph(int kind) {
  return kind == kEnvelopePanel || kind == kFilterPanel || kind == kOutputCharacterPanel ||
         kind == kOscillatorMixPanel || kind == kOperatorRoutingPanel || kind == kHarmonicsPanel ||
         kind == kWavetablePanel;
}

}  // namespace

// ---- visual modules --------------------------------------------------------------------------

PerformanceBoard::VisualModule::VisualModule() = default;
PerformanceBoard::VisualModule::~VisualModule() = default;

// SyncVisualModules fills exactly one of these pointers, so this returns that graph; a module with
// none gives null.
musical::GraphControl* PerformanceBoard::VisualModule::View() const {
  if (envelope) return envelope.get();
  if (filter) return filter.get();
  if (character) return character.get();
  if (waveBlend) return waveBlend.get();
  if (fmRouting) return fmRouting.get();
  if (spectrum) return spectrum.get();
  if (wavetable) return wavetable.get();
  return nullptr;
}

// Returns null when there is no graph or the graph has no field for the id.
juce::Component* PerformanceBoard::VisualModule::ControlView(dsp::ControlId id) const {
  musical::GraphControl* view = View();
  return view == nullptr ? nullptr : view->ControlView(id);
}

void PerformanceBoard::VisualModule::SetPatch(const dsp::Patch& patch) {
  if (musical::GraphControl* view = View()) view->SetPatch(patch);
}

// ---- groups ----------------------------------------------------------------------------------

juce::String PerformanceBoard::SectionFor(dsp::ControlId id) {
  // Static, so it ignores box mode, the FM matrix state and macros; it is the plain catalogue
  // group.
  return CatalogueGroup(id);
}

// Box mode puts every control in the empty group. With all twelve routing ids pinned, a source
// rack gathers them in one routing module, while the main board splits them three per operator: id
// 49 gives (49 - 46) / 3 + 1 = 2, so "FM / Operator 2".
juce::String PerformanceBoard::GroupFor(dsp::ControlId id) const {
  if (boxMode) return {};
  if (id >= 46 && id <= 57 && fmMatrixComplete)
    return sourceIndex >= 0 ? juce::String(kOperatorRouting)
                            : "FM / Operator " + juce::String((id - 46) / 3 + 1);
  // A macro's group follows the component it targets in the current patch, so the same pin can
  // move to another group when the patch changes.
  if (dsp::IsMacroControl(id)) {
    const std::string_view component = creative::MacroComponent(patch, id);
    return juce::String::fromUTF8(component.data(), static_cast<int>(component.size())) +
           " / Macros";
  }
  return SectionFor(id);
}

// The routing ids regroup only when exactly twelve pinned tiles fall in 46..57.
void PerformanceBoard::UpdateFmRoutingGroup() {
  const auto count = std::count_if(controls.begin(), controls.end(), [](const auto& c) {
    return c->tile.id >= 46 && c->tile.id <= 57;
  });
  fmMatrixComplete = count == 12;
}

bool PerformanceBoard::CompactFm() const {
  // Without the compact rack component there is never a takeover, however much is pinned.
  if (compactFm == nullptr) return false;
  // The rack shows every operator control; it takes over only when all of them are pinned.
  for (int id = 18; id <= 45; ++id)
    if (!IsPinned(static_cast<dsp::ControlId>(id))) return false;
  return true;
}

// Macro groups are collected first, then the rest, each name kept at its first appearance. Outside
// box mode a stable sort orders them by source; module order applies only while no rack or module
// expand state is stored, otherwise the comparator returns false within a rack and the stable sort
// leaves the first-appearance order unchanged.
std::vector<juce::String> PerformanceBoard::SectionNames() const {
  std::vector<juce::String> names;
  const auto add = [&names](const juce::String& group) {
    if (std::find(names.begin(), names.end(), group) == names.end()) names.push_back(group);
  };
  for (const auto& c : controls)
    if (dsp::IsMacroControl(c->tile.id)) add(GroupFor(c->tile.id));
  for (const auto& c : controls)
    if (!dsp::IsMacroControl(c->tile.id)) add(GroupFor(c->tile.id));
  if (!boxMode) {
    const bool canonical = rackExpanded.empty() && moduleExpanded.empty();
    std::stable_sort(names.begin(), names.end(),
                     [canonical](const juce::String& a, const juce::String& b) {
                       const int ra = SourceOrder(RackOf(a)), rb = SourceOrder(RackOf(b));
                       if (ra != rb) return ra < rb;
                       return canonical && ModuleOrder(ModuleOf(a)) < ModuleOrder(ModuleOf(b));
                     });
  }
  return names;
}

// Racks in the order their first group appears in SectionNames.
std::vector<juce::String> PerformanceBoard::SourceNames() const {
  std::vector<juce::String> racks;
  for (const juce::String& group : SectionNames()) {
    const juce::String rack = RackOf(group);
    if (std::find(racks.begin(), racks.end(), rack) == racks.end()) racks.push_back(rack);
  }
  return racks;
}

// A stored state wins; without one, only the first rack is expanded, and an empty board expands
// none.
bool PerformanceBoard::SourceExpanded(const juce::String& rack) const {
  const auto stored = rackExpanded.find(rack);
  if (stored != rackExpanded.end()) return stored->second;
  const std::vector<juce::String> racks = SourceNames();
  return !racks.empty() && racks.front() == rack;
}

// Returns an empty spec in box mode, or for the FM rack while the compact rack has taken it over.
// The checks run in a fixed order and the first one that matches decides the kind.
RackVisualSpec PerformanceBoard::VisualSpecFor(const juce::String& group) const {
  if (boxMode || (CompactFm() && RackOf(group) == "FM")) return {};
  const auto pinned = [this](int id) { return IsPinned(static_cast<dsp::ControlId>(id)); };
  const auto allPinned = [&](int first, int last) {
    for (int id = first; id <= last; ++id)
      if (!pinned(id)) return false;
    return true;
  };
  const auto range = [](int first, int last) {
    std::vector<dsp::ControlId> ids;
    for (int id = first; id <= last; ++id) ids.push_back(static_cast<dsp::ControlId>(id));
    return ids;
  };
  // Appends the group's other pinned controls after the graph's own ids, skipping ids already in
  // the list, so they show as extra parameters of the graph.
  const auto extras = [&](std::vector<dsp::ControlId>& ids) {
    for (const auto& c : controls)
      if (GroupFor(c->tile.id) == group &&
          std::find(ids.begin(), ids.end(), c->tile.id) == ids.end())
        ids.push_back(c->tile.id);
  };
  if (group == "WAVETABLE / Wavetable" && allPinned(202, 203))
    return MakeVisualSpec(kWavetablePanel, range(202, 203));
  if (group == "ADDITIVE / Harmonics" && allPinned(58, 62))
    return MakeVisualSpec(kHarmonicsPanel, range(58, 62));
  // The routing group appears only when fmMatrixComplete holds on a source rack, so the twelve ids
  // are known to be pinned.
  if (group == kOperatorRouting) return MakeVisualSpec(kOperatorRoutingPanel, range(46, 57));
  const juce::String module = ModuleOf(group);
  const bool operatorModule = module.startsWith(kOperatorPrefix);
  // Each start id opens four consecutive ids, and all four have to be pinned and in this group.
  for (const int s : {14, 21, 28, 35, 42, 85, 91, 96, 102, 107, 113, 208, 214}) {
    if (GroupFor(static_cast<dsp::ControlId>(s)) != group || !allPinned(s, s + 3)) continue;
    std::vector<dsp::ControlId> ids = range(s, s + 3);
    // On the main board, an operator's envelope also carries that operator's three routing ids:
    // for "Operator 2", k = 0..2 gives 49, 50 and 51.
    if (sourceIndex < 0 && fmMatrixComplete && operatorModule) {
      const int n = module.getTrailingIntValue();
      for (int k = 0; k < 3; ++k) ids.push_back(static_cast<dsp::ControlId>(46 + k + 3 * (n - 1)));
    }
    if (!operatorModule) extras(ids);
    return MakeVisualSpec(kEnvelopePanel, std::move(ids));
  }
  // Each start id opens a pair of consecutive ids that both have to be pinned.
  for (const int c : {9, 89, 100, 111, 212}) {
    if (GroupFor(static_cast<dsp::ControlId>(c)) != group || !allPinned(c, c + 1)) continue;
    std::vector<dsp::ControlId> ids = range(c, c + 1);
    extras(ids);
    return MakeVisualSpec(kFilterPanel, std::move(ids));
  }
  if (group == SectionFor(static_cast<dsp::ControlId>(141)) && pinned(141) && pinned(142) &&
      pinned(176))
    return MakeVisualSpec(kOutputCharacterPanel,
                          {static_cast<dsp::ControlId>(141), static_cast<dsp::ControlId>(142),
                           static_cast<dsp::ControlId>(176)});
  if (group == SectionFor(static_cast<dsp::ControlId>(2)) && allPinned(2, 6))
    return MakeVisualSpec(kOscillatorMixPanel, range(2, 6));
  return {};
}

RackModuleSpec PerformanceBoard::GetRackModuleSpec(const juce::String& group) const {
  RackModuleSpec spec;
  spec.rack = RackOf(group).toStdString();
  spec.module = ModuleOf(group).toStdString();
  spec.visual = VisualSpecFor(group);
  // A kind with no graph is cleared, so its controls lay out as ordinary dials.
  if (!HasGraph(spec.visual.kind)) spec.visual = {};
  const auto size = sectionSizes.find(group);
  if (size != sectionSizes.end()) spec.sectionSize = size->second;
  for (const auto& c : controls)
    if (GroupFor(c->tile.id) == group) spec.controls.push_back({c->tile.id, c->width, c->height});
  return spec;
}

std::vector<RackItem> PerformanceBoard::ModuleItems(const juce::String& group, int width) const {
  return RackModuleItems(GetRackModuleSpec(group), width);
}

// Only controls whose descriptor has a range with minimum below maximum are listed; ids without a
// descriptor are skipped, and box mode lists none.
std::vector<dsp::ControlId> PerformanceBoard::ModuleControlIds(const juce::String& group) const {
  std::vector<dsp::ControlId> ids;
  if (boxMode) return ids;
  for (const auto& c : controls) {
    const dsp::ControlDescriptor* d = dsp::DescriptorFor(c->tile.id);
    if (GroupFor(c->tile.id) == group && d != nullptr && d->minimum < d->maximum)
      ids.push_back(c->tile.id);
  }
  return ids;
}

void PerformanceBoard::SyncVisualModules() {
  // Box mode never shows graphs, so all are destroyed.
  if (boxMode) {
    visualModules.clear();
    return;
  }
  const std::vector<juce::String> names = SectionNames();
  // Drops modules whose group has gone or whose spec no longer leads to a graph.
  for (auto it = visualModules.begin(); it != visualModules.end();) {
    const bool gone = std::find(names.begin(), names.end(), it->first) == names.end();
    const int kind = VisualSpecFor(it->first).kind;
    if (gone || kind == kNoVisualPanel || !HasGraph(kind))
      it = visualModules.erase(it);
    else
      ++it;
  }
  for (const juce::String& name : names) {
    const RackVisualSpec spec = VisualSpecFor(name);
    if (spec.kind == kNoVisualPanel || !HasGraph(spec.kind)) continue;
    auto& slot = visualModules[name];
    // A graph is rebuilt only when its kind or id list changes; otherwise the existing component
    // and its state are kept.
    if (slot == nullptr || slot->kind != spec.kind || slot->ids != spec.controls) {
      auto module = std::make_unique<VisualModule>();
      module->kind = spec.kind;
      module->ids = spec.controls;
      const auto& ids = spec.controls;
      if (spec.kind == kEnvelopePanel)
        module->envelope = std::make_unique<EnvelopeControl>(
            std::array<dsp::ControlId, 4>{ids[0], ids[1], ids[2], ids[3]});
      else if (spec.kind == kFilterPanel)
        module->filter = std::make_unique<FilterControl>(ids[0], ids[1]);
      else if (spec.kind == kOutputCharacterPanel)
        module->character = std::make_unique<CharacterControl>();
      else if (spec.kind == kOperatorRoutingPanel)
        module->fmRouting = std::make_unique<FmRoutingControl>();
      else if (spec.kind == kHarmonicsPanel)
        module->spectrum = std::make_unique<AdditiveSpectrumControl>();
      else if (spec.kind == kWavetablePanel)
        module->wavetable = std::make_unique<WavetableControl>();
      else
        module->waveBlend = std::make_unique<WaveBlendControl>();
      musical::GraphControl& view = *module->View();
      const juce::String rack = RackOf(name);
      view.onControlMenu = [this](dsp::ControlId id, juce::Component* component) {
        Menu(id, component);
      };
      // The routing grid reports single amounts and keeps its own heading and accent, so it gets
      // no onChange.
      if (spec.kind == kOperatorRoutingPanel) {
        // The grid keeps its own heading and look, and reports one amount at a time.
        module->fmRouting->onAmountChange = [this](dsp::ControlId id, float value) {
          EditRoutingAmount(id, value);
        };
      } else {
        view.setTitle(ModuleOf(name).startsWith(kOperatorPrefix) ? "Envelope" : "");
        view.SetAccent(RackColour(rack));
        view.SetRackPresentation(true);
        view.onChange = [this](const dsp::Patch& edited) { EditVisual(edited); };
      }
      // Ids past the first four are the extras that VisualSpecFor appended; on the main board an
      // operator's routing ids also land here.
      if (spec.kind == kEnvelopePanel)
        for (std::size_t i = 4; i < ids.size(); ++i)
          view.AddRackParameter(ids[i], EnvelopeExtraCaption(ids[i]));
      if (spec.kind == kFilterPanel)
        for (std::size_t i = 2; i < ids.size(); ++i)
          view.AddRackParameter(ids[i], RackControlName(patch, ids[i]));
      // The component ID links the graph to its group for layout lookups.
      view.setComponentID(HeaderId(kVisualIdPrefix, name));
      canvas.addChildComponent(view);
      // A new graph starts from the board's current patch rather than waiting for the next
      // SetPatch.
      view.SetPatch(patch);
      slot = std::move(module);
    }
    musical::GraphControl& view = *slot->View();
    // Every sync leaves each graph hidden and its geometry marked as the board's to place.
    view.setVisible(false);
    OwnRackGeometry(view);
  }
}

// The board takes the edited patch first. An owner with onPatchEdit gets the whole patch;
// otherwise every control is compared, and each differing value is reported through
// onControlChange. A NaN on either side is always reported, because NaN never compares equal.
void PerformanceBoard::EditVisual(const dsp::Patch& edited) {
  const dsp::Patch before = patch;
  SetPatch(edited);
  if (onPatchEdit) {
    onPatchEdit(patch);
    return;
  }
  if (!onControlChange) return;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    const float a = dsp::ReadControl(before, id);
    const float b = dsp::ReadControl(patch, id);
    if (a != b || std::isnan(a) || std::isnan(b)) onControlChange(id, b);
  }
}

void PerformanceBoard::EditRoutingAmount(dsp::ControlId id, float value) {
  // The per-control callback is preferred, so the board's own patch is left for the owner to
  // update.
  if (onControlChange) {
    onControlChange(id, value);
    return;
  }
  // An owner that takes whole patches only still hears the grid.
  dsp::Patch edited = patch;
  dsp::WriteControl(edited, id, value);
  EditVisual(edited);
}

// Looks first in the compact FM rack, then in the group's graph, then at the pinned control
// itself: its tile in box mode, its dial otherwise. An unpinned id with no graph field gives null.
juce::Component* PerformanceBoard::ControlView(dsp::ControlId id) {
  if (CompactFm())
    if (juce::Component* view = compactFm->ControlView(id)) return view;
  if (!boxMode) {
    const auto module = visualModules.find(GroupFor(id));
    if (module != visualModules.end())
      if (juce::Component* field = module->second->ControlView(id)) return field;
  }
  Control* c = FindMutable(id);
  if (c == nullptr) return nullptr;
  return boxMode ? static_cast<juce::Component*>(&c->tile) : &c->dial;
}

// True for any component the board places itself: the compact rack's parts, tiles, dials,
// captions, module panels, graphs and graph fields.
bool PerformanceBoard::OwnsLayoutSelection(const juce::Component& component) const {
  if (CompactFm() && compactFm->Owns(component)) return true;
  for (const auto& c : controls)
    if (&component == &c->tile || &component == &c->dial || &component == &c->caption) return true;
  for (const auto& [name, panel] : modulePanels)
    if (&component == panel.get()) return true;
  for (const auto& [name, module] : visualModules) {
    if (&component == module->View()) return true;
    for (const dsp::ControlId id : module->ids)
      if (&component == module->ControlView(id)) return true;
  }
  return false;
}

}  // namespace vantorel::desktop
