/*
 * Rebuilds every group and tile of the workbench for the source in source_, in a fixed order: a
 * head of envelope, filter, filter contour and send groups, the source's own groups, then a tail
 * of vibrato, mixer, effect and output groups. Build first empties every list of bound controls
 * and refresh callbacks, so only the controls of the new build are refreshed and written from.
 * Per-source control ids come from the performance tables indexed by source_, and MigrateSize or
 * InheritFold calls carry remembered sizes and folds of items from an older group to the group
 * that now holds them.
 */
#include <string>

#include "desktop/foundation/character_control.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/wave_blend_control.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/workbench/source_instruments.h"
#include "desktop/workbench/source_workbench.h"
#include "dsp/random_locks.h"
#include "dsp/tempo_sync.h"

// The fixed recipe of groups and tiles each source's workbench is built from.
namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

constexpr const char* kFreeRateItem = "FREE / Hz";
constexpr const char* kMotionHint = "Layer pitch movement. Depth in cents; 0 is off.";
constexpr const char* kMotionHintTooltip =
    "Right-click a control to add an expression, map or lock.";
constexpr int kSectionSource = 0;
constexpr int kSectionFilter = 1;
constexpr int kSectionShape = 2;
constexpr int kSectionMix = 5;

dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

// The item id of a control's tile, e.g. 161 gives "control-161"; MigrateSize names items the same
// way, so both must match.
std::string ControlItem(int id) {
  return "control-" + std::to_string(id);
}

// Tiles from `first` on share their row: equal widths, k to a row while the group is wide
// enough, the first of them starting a new row.
void Share(WorkbenchGroup& group, std::size_t first, int count, int minimum) {
  // Clearing requested.w drops any fixed width so the shared width applies; tiles before `first`,
  // such as a head or a curve, keep their own layout.
  for (std::size_t i = first; i < group.tiles.size(); ++i) {
    WorkbenchTile& tile = *group.tiles[i];
    tile.requested.w = 0;
    tile.shareCount = count;
    tile.shareMinWidth = minimum;
    tile.ownRow = i == first;
  }
}

}  // namespace

void SourceWorkbench::Build() {
  // Every list is cleared before groups_ is emptied, since these hold raw pointers into components
  // the old groups own.
  numerics_.clear();
  refreshers_.clear();
  graphics_.clear();
  effects_.clear();
  toggles_.clear();
  choices_.clear();
  while (!groups_.empty()) groups_.pop_back();
  // Counts builds for BuildCount, so a caller can tell whether a rebuild happened.
  ++builds_;
  BuildSharedHead();
  BuildSourceGroups();
  BuildSharedTail();
  // Groups built without a ComponentTools call (the sends, the wavetable group and the mixer) get
  // their tools here; the componentTools check keeps the others from getting a second set.
  for (const auto& group : groups_)
    if (!group->componentTools) ComponentTools(*group);
  // Lets the freshly made children pick up the current look and feel before Arrange lays them out.
  content_.sendLookAndFeelChange();
  Arrange();
}

void SourceWorkbench::BuildSharedHead() {
  const std::size_t L = source_;
  // The section locks take the source as an unsigned index.
  const unsigned index = static_cast<unsigned>(L);
  const int a = performance::kAmpStarts[L];
  const int f = performance::kFilterStarts[L];

  WorkbenchGroup& envelopes = AddGroup("envelopes", "CONTOUR / AMPLITUDE", true);
  SectionLock(envelopes, [index](dsp::Patch& p) -> bool& {
    return dsp::SectionRandomLock(p, index, kSectionShape, false);
  });
  auto* amp = Graphic(envelopes, "amp-curve",
                      std::make_unique<EnvelopeControl>(
                          std::array<dsp::ControlId, 4>{Id(a), Id(a + 1), Id(a + 2), Id(a + 3)}),
                      "AMPLITUDE", 0, 184);
  juce::ignoreUnused(amp);
  // The amplitude curve is the tile that stretches when the group is resized.
  envelopes.stretchTile = envelopes.tiles.back().get();
  ComponentTools(envelopes);

  WorkbenchGroup& filter = AddGroup("filter", "MATERIAL / FILTER", true);
  SectionLock(filter, [index](dsp::Patch& p) -> bool& {
    return dsp::SectionRandomLock(p, index, kSectionFilter, false);
  });
  auto* response =
      Item(filter, "signal-path",
           std::make_unique<SourceFilterSignalBar>(ModuleBinding(), L, false), 0, 28, false);
  // The signal bar is not bound to a control, so it is only kept current through a refresher that
  // the workbench's refresh runs.
  refreshers_.push_back([response] { response->Refresh(); });
  Graphic(filter, "response", std::make_unique<FilterControl>(Id(f), Id(f + 1)), "FILTER", 0, 142);
  // The response graphic starts its own row below the signal bar.
  filter.tiles.back()->ownRow = true;
  filter.stretchTile = filter.tiles.back().get();
  ComponentTools(filter);

  WorkbenchGroup& contour = AddGroup("filter-envelope", "FILTER / CONTOUR + AMOUNT", true);
  auto* contourBar =
      Item(contour, "signal-path",
           std::make_unique<SourceFilterSignalBar>(ModuleBinding(), L, true), 0, 28, false);
  refreshers_.push_back([contourBar] { contourBar->Refresh(); });
  Graphic(contour, "filter-curve",
          std::make_unique<EnvelopeControl>(
              std::array<dsp::ControlId, 4>{Id(f + 2), Id(f + 3), Id(f + 4), Id(f + 5)}),
          "CONTOUR / FILTER", 0, 160);
  contour.stretchTile = contour.tiles.back().get();
  // Takes about 0.69 of the row, next to the amount sidecar at 0.29.
  contour.tiles.back()->getProperties().set(prop::kPreferredFraction, 0.69);
  // Called before the Number call that creates the amount item, carrying its remembered size from
  // the "filter" group to "filter-envelope".
  state_.MigrateSize(static_cast<int>(L), "filter", "filter-envelope", ControlItem(f + 6));
  // Number can give nullptr; then no amount tile was added and tiles.back() is still the curve,
  // which must not receive the sidecar settings.
  if (Number(contour, Id(f + 6), false, true) != nullptr) {
    WorkbenchTile& amount = *contour.tiles.back();
    amount.ownRow = false;
    amount.requested.w = 154;
    amount.getProperties().set(prop::kSidecar, true);
    amount.getProperties().set(prop::kRoleOverride, 2);
    amount.getProperties().set(prop::kPreferredFraction, 0.29);
  }
  ComponentTools(contour);

  WorkbenchGroup& sends = AddGroup("sends", "LAYER / REVERB + DELAY SENDS", true);
  Number(sends, performance::kReverbSends[L], false, false);
  Number(sends, performance::kDelaySends[L], false, false);
  // Each button flips its flag on a copy of patch_ and submits the copy; the predicate shows the
  // flag's current state on the button.
  Button(
      sends, "reverb-send-enable", "REVERB SEND ON",
      [this, L] {
        dsp::Patch copy = patch_;
        copy.mix.engine[L].reverb_send_enabled = !copy.mix.engine[L].reverb_send_enabled;
        Submit(copy);
      },
      [L](const dsp::Patch& p) { return p.mix.engine[L].reverb_send_enabled; }, 154);
  Button(
      sends, "delay-send-enable", "DELAY SEND ON",
      [this, L] {
        dsp::Patch copy = patch_;
        copy.mix.engine[L].delay_send_enabled = !copy.mix.engine[L].delay_send_enabled;
        Submit(copy);
      },
      [L](const dsp::Patch& p) { return p.mix.engine[L].delay_send_enabled; }, 154);
}

void SourceWorkbench::BuildSourceGroups() {
  const int L = static_cast<int>(source_);
  if (source_ == 0) {
    for (int oscillator = 0; oscillator < 2; ++oscillator) {
      const bool first = oscillator == 0;
      // The second oscillator group starts folded or open as the remembered "0/source" group was.
      if (!first) state_.InheritFold("0/source", "0/oscillator-2");
      WorkbenchGroup& group =
          AddGroup(first ? "source" : "oscillator-2",
                   first ? "SUBTRACTIVE / OSCILLATOR 1" : "SUBTRACTIVE / OSCILLATOR 2", true);
      const int base = first ? 158 : 161;
      const int pulse = first ? 7 : 164;
      if (!first) {
        state_.MigrateSize(0, "source", "oscillator-2", "osc-2");
        for (const int id : {161, 162, 163, 164})
          state_.MigrateSize(0, "source", "oscillator-2", ControlItem(id));
      }
      auto* head =
          Item(group, first ? "osc-1" : "osc-2",
               std::make_unique<SourceOscillatorHead>(ModuleBinding(), oscillator), 0, 78, false);
      WorkbenchTile& headTile = *group.tiles.back();
      headTile.getProperties().set(prop::kMinWidth, 180);
      headTile.getProperties().set(prop::kMinHeight, 32);
      refreshers_.push_back([head] { head->Refresh(); });
      // Index of the first number tile, so Share leaves the oscillator head on its own row and
      // pairs the four numbers two to a row.
      const std::size_t numbers = group.tiles.size();
      for (const int id : {base, base + 1, base + 2, pulse}) Number(group, Id(id), false, true);
      Share(group, numbers, 2, 150);
      ComponentTools(group);
    }
    WorkbenchGroup& blend = AddGroup("wave-blend", "SUBTRACTIVE / WAVE BLEND + NOISE", false);
    Graphic(blend, ControlItem(2), std::make_unique<WaveBlendControl>(), "WAVE BLEND", 0, 220);
    WorkbenchTile& blendTile = *blend.tiles.back();
    blendTile.getProperties().set(prop::kMinWidth, 280);
    blendTile.getProperties().set(prop::kMinHeight, 180);
    blend.stretchTile = &blendTile;
    ComponentTools(blend);
    return;
  }
  if (source_ == 1) {
    for (int op = 0; op < 4; ++op) {
      const juce::String id = "op-" + juce::String(op);
      WorkbenchGroup& group = AddGroup(id, "FM / OPERATOR " + juce::String(op + 1), true);
      // Each operator owns seven ids: op 2 gives start 32, so ids 35 to 38 feed its envelope
      // curve.
      const int start = 18 + 7 * op;
      Graphic(group, "operator-curve",
              std::make_unique<EnvelopeControl>(std::array<dsp::ControlId, 4>{
                  Id(start + 3), Id(start + 4), Id(start + 5), Id(start + 6)}),
              "OPERATOR " + juce::String(op + 1) + " ENVELOPE", 0, 160);
      group.tiles.back()->ownRow = true;
      group.stretchTile = group.tiles.back().get();
      const std::size_t numbers = group.tiles.size();
      // Surfaces 2 to 5 each list one operator's controls.
      for (const dsp::ControlDescriptor& row :
           dsp::ControlsFor(static_cast<dsp::ControlSurface>(2 + op))) {
        const int control = static_cast<int>(row.id);
        // The four envelope ids are already edited by the curve, so they get no number tile.
        if (control >= start + 3 && control <= start + 6) continue;
        state_.MigrateSize(L, "source", id.toStdString(), ControlItem(control));
        Number(group, Id(control), false, true);
      }
      Share(group, numbers, 3, 112);
      ComponentTools(group);
    }
    WorkbenchGroup& matrix = AddGroup("fm-matrix", "FM / MODULATION ROUTING", true);
    for (const dsp::ControlDescriptor& row : dsp::ControlsFor(dsp::ControlSurface::FmRouting)) {
      const int control = static_cast<int>(row.id);
      state_.MigrateSize(L, "source", "fm-matrix", ControlItem(control));
      Number(matrix, Id(control), false, true);
    }
    Share(matrix, 0, 3, 126);
    ComponentTools(matrix);
    return;
  }
  if (source_ == 2) {
    WorkbenchGroup& shape = AddGroup("source", "ADDITIVE / SPECTRAL SHAPE", true);
    SectionLock(shape, [](dsp::Patch& p) -> bool& {
      return dsp::SectionRandomLock(p, 2, kSectionSource, false);
    });
    Numbers(shape, {Id(58), Id(59), Id(60)}, false);
    Share(shape, 0, 3, 142);
    ComponentTools(shape);
    WorkbenchGroup& motion = AddGroup("harmonic-motion", "ADDITIVE / STRETCH + SHIMMER", true);
    for (const int id : {61, 62}) {
      state_.MigrateSize(L, "source", "harmonic-motion", ControlItem(id));
      Number(motion, Id(id), false, true);
    }
    Share(motion, 0, 2, 142);
    ComponentTools(motion);
    return;
  }
  // Sources above 2 reach here; this group has no ComponentTools call of its own, Build adds them.
  WorkbenchGroup& table = AddGroup("source", "WAVETABLE", true);
  Numbers(table, {Id(202), Id(203), Id(225)}, false);
}

void SourceWorkbench::BuildSharedTail() {
  const std::size_t L = source_;
  const unsigned index = static_cast<unsigned>(L);
  // Vibrato rate for this source; the id after it is the second vibrato control added below.
  const dsp::ControlId rate = performance::kVibratoRates[L];

  WorkbenchGroup& motion = AddGroup("motion", "MOTION / VIBRATO", true);
  Number(motion, rate, false, false);
  Number(motion, Id(rate + 1), false, false);
  // Only the subtractive source gets control 8 as a third motion control.
  if (L == 0) {
    state_.MigrateSize(0, "source", "motion", ControlItem(8));
    Number(motion, Id(8), false, false);
  }
  ComponentTools(motion);
  auto timing = std::make_unique<juce::ComboBox>();
  juce::ComboBox* box = timing.get();
  box->addItem(kFreeRateItem, 1);
  // Item ids are the stored division plus one: stored 0 is the free rate at item 1, division 3 is
  // item 4.
  for (int d = 1; d <= dsp::kLastTempoDivision; ++d)
    box->addItem(juce::String(std::string(dsp::TempoLabel(static_cast<std::uint8_t>(d)))), d + 1);
  box->onChange = [this, box, rate] {
    // refreshing_ keeps a selection set by a refresh from being written back; an id below 1 means
    // nothing is selected.
    if (refreshing_ || box->getSelectedId() < 1) return;
    dsp::Patch copy = patch_;
    copy.tempo.control[rate] = static_cast<std::uint8_t>(box->getSelectedId() - 1);
    Submit(copy);
  };
  // The refresh sets the box from the stored value plus one, the inverse of the write above.
  choices_.emplace_back(box, [rate](const dsp::Patch& p) { return p.tempo.control[rate] + 1; });
  Item(motion, "timing", std::move(timing), 220, 34, false);
  auto hint = std::make_unique<juce::Label>();
  hint->setFont(MakeUiFont(11.0f, false));
  hint->setColour(juce::Label::textColourId, PaletteColour(ui::PaletteRole::MutedInk));
  hint->setText(kMotionHint, juce::dontSendNotification);
  hint->setTooltip(kMotionHintTooltip);
  Item(motion, "hint", std::move(hint), 0, 40, false);

  WorkbenchGroup& mixer = AddGroup("mixer", "SOURCE / TONE + BLEND", false);
  SectionLock(mixer, [index](dsp::Patch& p) -> bool& {
    return dsp::SectionRandomLock(p, index, kSectionMix, false);
  });
  Numbers(mixer, {performance::kDrives[L], performance::kTones[L], performance::kLayerWeights[L]},
          false);

  // Makes a lock selector giving the patch's lock flag for one random panel, so each effect
  // group's lock edits that flag in place.
  const auto panelLock = [](dsp::RandomPanel panel) {
    return
        [panel](dsp::Patch& p) -> bool& { return p.lock.panel[static_cast<std::size_t>(panel)]; };
  };
  struct EffectGroup {
    const char* id;
    const char* title;
    bool dsp::EffectsParams::*member;
    EffectControls::Kind kind;
    dsp::RandomPanel panel;
  };
  // Built in this order: chorus, delay, reverb, each with an enable toggle, its effect editor and
  // its panel lock.
  const EffectGroup effectGroups[] = {
      {"fx-chorus", "CHORUS", &dsp::EffectsParams::chorus_enabled, EffectControls::Kind::Chorus,
       dsp::RandomPanel::Chorus},
      {"fx-delay", "DELAY", &dsp::EffectsParams::delay_enabled, EffectControls::Kind::Delay,
       dsp::RandomPanel::Delay},
      {"fx-reverb", "REVERB", &dsp::EffectsParams::reverb_enabled, EffectControls::Kind::Reverb,
       dsp::RandomPanel::Reverb},
  };
  for (const EffectGroup& entry : effectGroups) {
    WorkbenchGroup& group = AddGroup(entry.id, entry.title, true);
    EffectToggle(group, entry.member);
    Effect(group, entry.kind);
    SectionLock(group, panelLock(entry.panel));
    ComponentTools(group);
  }

  WorkbenchGroup& output = AddGroup("fx-output", "OUTPUT COLOUR / ADDITIONAL SETTINGS", true);
  // The output colour stays open whatever fold a file remembers for it.
  output.open = true;
  // Marks the group as an effect panel, like the effect groups.
  output.getProperties().set(kEffectPanelProperty, true);
  SectionLock(output, panelLock(dsp::RandomPanel::Colour));
  const juce::Colour shared(ui::kAccentArgb);
  // The shared accent replaces the per-source accent Graphic set, so the output tiles look the
  // same on every source.
  Graphic(output, "output-filter",
          std::make_unique<FilterControl>(dsp::kControlBright, dsp::kNoControl), "OUTPUT FILTER", 0,
          148)
      ->SetAccent(shared);
  Graphic(output, "character", std::make_unique<CharacterControl>(), "CHARACTER", 0, 148)
      ->SetAccent(shared);
  Share(output, 0, 2, 190);
  // Share made the first tile start a row; clearing ownRow on both lets the two output tiles
  // follow earlier tiles without forcing a new row.
  for (const auto& tile : output.tiles) tile->ownRow = false;
  ComponentTools(output);
}

}  // namespace vantorel::desktop
