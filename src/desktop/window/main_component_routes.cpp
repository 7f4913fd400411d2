// The main window's per-control modulation menu with its route operations, the relative macro
// menu and the typed engine route commands of the routing deck.
#include <algorithm>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/host/midi_learn.h"
#include "desktop/window/main_component.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {

namespace {

// Item ids of a control's menu.
constexpr int kItemExpression = 9;
constexpr int kItemMidiLearn = 10;
constexpr int kItemClear = 11;
constexpr int kItemPin = 12;
constexpr int kItemConnections = 13;
constexpr int kItemRelease = 14;
// The four engine items take ids 21 to 24, one per kEngineSources entry. The source items take 1
// to 8, so the two ranges never meet the single-item ids 9 to 14.
constexpr int kItemEngineFirst = 21;
constexpr int kItemLock = 30;
constexpr int kItemAddRhythm = 31;
// Assignment items are kItemAssignmentBase + 10 * j + action, giving each listed assignment ten
// ids. For example, assignment 2's depth action 3 is item 123.
constexpr int kItemAssignmentBase = 100;
constexpr int kItemRhythmBase = 2000;
constexpr int kItemTempoBase = 3000;
// Smoothing items are kItemSmoothingBase + 100 * j + division, so each assignment has room for 100
// tempo divisions.
constexpr int kItemSmoothingBase = 4000;
// 60000 creates a new macro, and 60000 + n + 1 adds the control to existing macro n.
constexpr int kItemNewMacro = 60000;

// Item ids of a macro's menu.
constexpr int kMacroReset = 1;
constexpr int kMacroPin = 2;
constexpr int kMacroDelete = 3;
constexpr int kMacroLock = 4;
constexpr int kMacroEdit = 5;
// A macro target t owns ids 100 + 20 * t + action. Actions 1 to 4 are scales, 5 to 8 are offsets,
// and invert and remove come from the modulation constants.
constexpr int kMacroTargetBase = 100;
constexpr int kMacroTargetStride = 20;
// Add-target items are kMacroAddBase + control id, so they cover every control below
// kControlCount.
constexpr int kMacroAddBase = 2000;

// Entry k is shown as item k + 1 and handled as ModSourceKind(k), so this order must follow that
// enum.
constexpr std::array<const char*, 8> kSourceItems = {
    "Envelope > here",     "LFO 1 > here",    "LFO 2 > here",         "Velocity > here",
    "Key position > here", "Pressure > here", "Timbre / CC74 > here", "Random > here"};
// kEngineItems and kEngineSources are read at the same index and must stay in step.
constexpr std::array<const char*, 4> kEngineItems = {
    "Subtractive audio / energy > here", "FM audio / energy > here",
    "Additive audio / energy > here", "Wavetable audio / energy > here"};
constexpr std::array<dsp::EngineSignalSource, 4> kEngineSources = {
    dsp::EngineSignalSource::SubtractiveAudio, dsp::EngineSignalSource::FmAudio,
    dsp::EngineSignalSource::AdditiveAudio, dsp::EngineSignalSource::WavetableAudio};
// This is indexed by the release position that modulation::ReleasePosition returns.
constexpr std::array<const char*, 5> kReleaseNames = {"Shared", "Subtractive", "FM", "Additive",
                                                      "Wavetable"};
// These are depth actions 1 to 4 of an assignment submenu, in the same order as DepthTicked's
// argument.
constexpr std::array<const char*, 4> kDepthItems = {"Depth 25%", "Depth 50%", "Depth 100%",
                                                    "Invert 50%"};
// These are the percentages behind macro offset actions 5 to 8, read at index action - 5.
constexpr std::array<int, 4> kOffsetPercents = {10, 25, 50, 100};

constexpr const char* kPinItem = "Pin to Performance";
constexpr const char* kMapMacroMenu = "Map to relative macro";
constexpr const char* kNewMacroItem = "New relative macro";
constexpr const char* kAddToPrefix = "Add to ";
constexpr const char* kTempoSyncPrefix = "TEMPO SYNC / ";
constexpr const char* kBpmSuffix = " BPM";
constexpr const char* kProtectedHeader = "Protected by a section or macro lock";
constexpr const char* kLockItem = "Lock from Randomize / Mutate";
constexpr const char* kAddRhythmItem = "Add a rhythm module > here";
constexpr const char* kRouteArpMenu = "Route an existing arp > here";
constexpr const char* kConnectionsItem = "Connections for this parameter...";
constexpr const char* kModulateHeader = "MODULATE ";
constexpr const char* kEngineMenu = "Engine signal > here";
constexpr const char* kEditExpressionItem = "Edit expression...";
constexpr const char* kAddExpressionItem = "Add expression...";
constexpr const char* kMidiLearnItem = "MIDI Learn\xe2\x80\xa6";
constexpr const char* kViewExpressionItem = "View / edit expression...";
constexpr const char* kBypassItem = "Bypass assignment";
constexpr const char* kEnableItem = "Enable assignment";
constexpr const char* kRemoveItem = "Remove assignment";
constexpr const char* kSmoothingMenu = "Smoothing tempo";
constexpr const char* kEditAssignmentsMenu = "EDIT ASSIGNMENTS";
constexpr const char* kClearItem = "Clear modulation";

constexpr const char* kRelativeMacroSuffix = " / RELATIVE MACRO";
constexpr const char* kMacroEditItem = "Edit name, mappings and directions...";
constexpr const char* kMacroResetItem = "Reset to neutral / restore base values";
constexpr const char* kMacroDeleteItem = "Delete macro / restore its base values";
constexpr const char* kAddTargetMenu = "Add target...";
constexpr const char* kBaseHeader = "BASE ";
constexpr const char* kScalePrefix = "Scale / ";
constexpr const char* kOctavesSuffix = " octaves";
constexpr const char* kOffsetPrefix = "Offset / ";
constexpr const char* kRangeSuffix = "% of range";
constexpr const char* kInvertItem = "Invert direction";
constexpr const char* kRemoveTargetItem = "Remove this target";

// The explicit length lets a string_view that is not null-terminated convert correctly as UTF-8.
juce::String Name(std::string_view text) {
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// ---- the control menu ---------------------------------------------------------------------

void MainComponent::ShowModulationMenu(int slot) {
  // Clicks are ignored while the layout is being edited, and slot numbers outside the inspector's
  // range are rejected before indexing control_slots_.
  if (slot < 0 || slot >= kInspectorSlotCount || layout_editing_) return;
  ControlSlot& s = control_slots_[static_cast<std::size_t>(slot)];
  // Only a slot that currently shows a control offers a menu.
  if (s.shown) ShowModulationMenuFor(s.control, &s.slider);
}

void MainComponent::ShowModulationMenuFor(dsp::ControlId control, juce::Component* clicked) {
  if (dsp::DescriptorFor(control) == nullptr) return;
  // Macro controls get their own menu instead of the modulation menu.
  if (dsp::IsMacroControl(control)) {
    ShowRelativeMacroMenu(control, clicked);
    return;
  }
  // BuildModulationMenu fills the context, and the lambda copies it. The handler therefore decodes
  // ids against the assignment list as it stood when the menu opened.
  ModulationMenuContext context;
  juce::PopupMenu menu = BuildModulationMenu(control, context);
  // The SafePointer turns the callback into a no-op if the window is gone when the menu closes.
  juce::Component::SafePointer<MainComponent> window(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(clicked),
                     [window, context](int choice) {
                       if (window != nullptr) window->HandleModulationMenu(context, choice);
                     });
}

juce::PopupMenu MainComponent::BuildModulationMenu(dsp::ControlId c,
                                                   ModulationMenuContext& context) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(c);
  // Resetting the context first means a control without a descriptor leaves no stale slots or
  // release position behind.
  context = {};
  context.control = c;
  juce::PopupMenu menu;
  if (descriptor == nullptr) return menu;
  menu.setLookAndFeel(&SharedLookAndFeel());

  // A negative position means the control has no release stage, so no release item is offered.
  context.releasePosition = modulation::ReleasePosition(c);
  if (context.releasePosition >= 0)
    menu.addItem(kItemRelease,
                 juce::String("Use ") +
                     kReleaseNames[static_cast<std::size_t>(context.releasePosition)] +
                     " release at key-up",
                 true, modulation::ReleaseStageOn(patch_, context.releasePosition));
  menu.addItem(kItemPin, kPinItem);

  juce::PopupMenu macros;
  // Once every macro is present, "New relative macro" is greyed out. Existing macros still accept
  // the control.
  const bool allUsed = std::all_of(patch_.macro.begin(), patch_.macro.end(),
                                   [](const dsp::RelativeMacro& m) { return m.present; });
  macros.addItem(kItemNewMacro, kNewMacroItem, !allUsed);
  // Macro n appears as item kItemNewMacro + n + 1, so macro 0 is item 60001.
  for (std::size_t n = 0; n < dsp::kMacroCount; ++n)
    if (patch_.macro[n].present)
      macros.addItem(
          kItemNewMacro + static_cast<int>(n) + 1,
          kAddToPrefix + ControlName(patch_, static_cast<dsp::ControlId>(dsp::kControlMacro1 + n)));
  menu.addSubMenu(kMapMacroMenu, macros);

  // Only controls with a timing unit get the tempo sync submenu.
  if (dsp::GetTimingUnit(c) != 0) {
    const float tempo =
        modulation::MenuTempo(bridge_ != nullptr, host_tempo_sync_,
                              audio_->hostTempo.load(std::memory_order_relaxed), patch_);
    menu.addSubMenu(kTempoSyncPrefix + juce::String(tempo, 1) + kBpmSuffix,
                    ControlTempoMenu(patch_, c, tempo, kItemTempoBase));
  }
  const bool ownLock = patch_.lock.control[c];
  // The header warns that a section or macro lock already protects this control even though its
  // own lock is off.
  if (dsp::IsRandomLocked(patch_, c) && !ownLock) menu.addSectionHeader(kProtectedHeader);
  menu.addItem(kItemLock, kLockItem, true, ownLock);
  menu.addItem(kItemAddRhythm, kAddRhythmItem);
  juce::PopupMenu arps;
  for (std::size_t m = 0; m < dsp::kRhythmModuleCount; ++m) {
    const dsp::RhythmModule& module = patch_.rhythm.modules[m];
    if (!module.present) continue;
    // An arp whose routes are all enabled has no free route, so its item is disabled.
    const bool full = std::all_of(module.route.begin(), module.route.end(),
                                  [](const dsp::RhythmRoute& r) { return r.enabled; });
    arps.addItem(kItemRhythmBase + static_cast<int>(m),
                 "ARP " + juce::String(static_cast<juce::int64>(module.id)) + " > here", !full);
  }
  menu.addSubMenu(kRouteArpMenu, arps);

  menu.addSeparator();
  // The connections view is offered only for learnable controls.
  menu.addItem(kItemConnections, kConnectionsItem, descriptor->learnable);
  menu.addSeparator();
  menu.addSectionHeader(kModulateHeader + Name(descriptor->name));
  for (std::size_t k = 0; k < kSourceItems.size(); ++k)
    menu.addItem(static_cast<int>(k) + 1, kSourceItems[k]);
  juce::PopupMenu engines;
  for (std::size_t e = 0; e < kEngineItems.size(); ++e)
    engines.addItem(kItemEngineFirst + static_cast<int>(e), kEngineItems[e]);
  menu.addSubMenu(kEngineMenu, engines);
  menu.addSeparator();
  menu.addItem(kItemExpression,
               HasExpression(patch_, c) ? kEditExpressionItem : kAddExpressionItem);
  menu.addItem(kItemMidiLearn, juce::CharPointer_UTF8(kMidiLearnItem));

  context.slots = modulation::AssignmentSlots(patch_, c);
  if (!context.slots.empty()) {
    juce::PopupMenu assignments;
    const float tempo =
        modulation::MenuTempo(bridge_ != nullptr, host_tempo_sync_,
                              audio_->hostTempo.load(std::memory_order_relaxed), patch_);
    for (std::size_t j = 0; j < context.slots.size(); ++j) {
      const dsp::ModRoute& route = patch_.mod.route[context.slots[j]];
      // For example, the third assignment (j = 2) uses ids 120 to 129 for its actions.
      const int base = kItemAssignmentBase + 10 * static_cast<int>(j);
      juce::PopupMenu sub;
      if (route.source == dsp::ModSourceKind::Expression) {
        sub.addSectionHeader(juce::String::fromUTF8(route.expression.text));
        sub.addItem(base + modulation::kAssignmentActionExpression, kViewExpressionItem);
      }
      for (int a = 1; a <= 4; ++a)
        sub.addItem(base + a, kDepthItems[static_cast<std::size_t>(a - 1)], true,
                    modulation::DepthTicked(route, a));
      sub.addSeparator();
      sub.addItem(base + modulation::kAssignmentActionBypass,
                  route.enabled ? kBypassItem : kEnableItem);
      sub.addItem(base + modulation::kAssignmentActionRemove, kRemoveItem);
      // Each assignment's smoothing menu starts 100 ids after the previous one, with divisions
      // limited to the 0 to 5 range passed here.
      sub.addSubMenu(kSmoothingMenu,
                     TempoMenu(route.slew_division, tempo,
                               kItemSmoothingBase + 100 * static_cast<int>(j), 0.0, 5.0));
      assignments.addSubMenu(modulation::AssignmentTitle(route), sub);
    }
    menu.addSubMenu(kEditAssignmentsMenu, assignments);
  }
  menu.addItem(kItemClear, kClearItem);
  return menu;
}

void MainComponent::HandleModulationMenu(const ModulationMenuContext& context, int w) {
  const dsp::ControlId c = context.control;
  // 0 is a dismissed menu. The descriptor check drops a control that no longer resolves.
  if (w == 0 || dsp::DescriptorFor(c) == nullptr) return;
  const int count = static_cast<int>(context.slots.size());

  if (w == kItemRelease) {
    if (context.releasePosition >= 0) ToggleReleaseStage(context.releasePosition);
  } else if (w >= kItemNewMacro && w <= kItemNewMacro + static_cast<int>(dsp::kMacroCount)) {
    const int macro =
        modulation::MapToMacro(patch_, c, w == kItemNewMacro ? -1 : w - kItemNewMacro - 1,
                               ControlName(patch_, c).toStdString());
    // A negative macro index means no macro could take the control, so nothing is published.
    if (macro < 0) {
      ShowStatus(modulation::kMacroCapacityStatus, modulation::kMacroCapacityTicks);
      return;
    }
    PublishPatch(true);
    // The macro the control was mapped into is pinned to the board so it can be played at once.
    PinToBoard(static_cast<dsp::ControlId>(dsp::kControlMacro1 + macro));
    resized();
  } else if (w == kItemPin) {
    PinToBoard(c);
  } else if (w >= kItemTempoBase &&
             w < kItemTempoBase + static_cast<int>(dsp::kTempoDivisionCount)) {
    // The item offset is the tempo division index stored for this control.
    patch_.tempo.control[c] = static_cast<std::uint8_t>(w - kItemTempoBase);
    PublishPatch(true);
    RestoreKeyboardFocus();
  } else if (w >= kItemSmoothingBase && w < kItemSmoothingBase + 100 * count) {
    // For example, w = 4203 gives assignment j = 2 and division 3.
    const int j = (w - kItemSmoothingBase) / 100;
    if (modulation::SetSmoothingDivision(patch_, context.slots[static_cast<std::size_t>(j)],
                                         (w - kItemSmoothingBase) % 100))
      PublishPatch(true);
  } else if (w == kItemLock) {
    patch_.lock.control[c] = !patch_.lock.control[c];
    PublishPatch(true);
  } else if (w == kItemAddRhythm ||
             (w >= kItemRhythmBase &&
              w < kItemRhythmBase + static_cast<int>(dsp::kRhythmModuleCount))) {
    // This is the arp index for an existing-module item. It is replaced when a new module is
    // added.
    int module = w - kItemRhythmBase;
    if (w == kItemAddRhythm) {
      // A negative index means every rhythm module is in use, and the status explains why nothing
      // happened.
      module = dsp::AddRhythmModule(patch_.rhythm, false);
      if (module < 0) {
        ShowStatus(modulation::kRhythmFullStatus, modulation::kRhythmFullTicks);
        return;
      }
    }
    modulation::AddRhythmTarget(patch_, static_cast<std::size_t>(module), c);
    PublishPatch(true);
    // These flags clear the routing and inspector views so that the workspace shows the rhythm
    // module just targeted.
    routing_requested_ = false;
    inspector_shown_ = false;
    workspace_.ShowRhythm(module);
    resized();
  } else if (w >= 1 && w <= static_cast<int>(kSourceItems.size())) {
    // Source items 1 to 8 map to ModSourceKind(w - 1), matching kSourceItems.
    AddModulationRoute(c, static_cast<dsp::ModSourceKind>(w - 1));
  } else if (w == kItemExpression) {
    // -1 requests a new expression route rather than an existing slot.
    AddExpressionRoute(c, -1, {});
    resized();
  } else if (w == kItemMidiLearn) {
    ArmMidiLearn(c);
  } else if (w == kItemClear) {
    ClearModulation(c);
  } else if (w == kItemConnections) {
    ShowConnections(c);
  } else if (w >= kItemEngineFirst &&
             w < kItemEngineFirst + static_cast<int>(kEngineItems.size())) {
    AddEngineControlRoute(c, kEngineSources[static_cast<std::size_t>(w - kItemEngineFirst)]);
  } else if (w >= kItemAssignmentBase && w < kItemAssignmentBase + 10 * count) {
    const std::size_t slot =
        context.slots[static_cast<std::size_t>((w - kItemAssignmentBase) / 10)];
    const int action = (w - kItemAssignmentBase) % 10;
    const dsp::ModRoute& route = patch_.mod.route[slot];
    // The view/edit action reopens the editor only while the slot still holds an expression route
    // to this control. Otherwise the action falls through to ApplyAssignmentAction like the
    // others.
    if (action == modulation::kAssignmentActionExpression &&
        route.source == dsp::ModSourceKind::Expression && route.Assigned() &&
        route.destination == c) {
      inspector_shown_ = true;
      routing_requested_ = false;
      AddExpressionRoute(c, static_cast<int>(slot), {});
      return;
    }
    // The patch is published and the badges refreshed only when the action changed something.
    if (modulation::ApplyAssignmentAction(patch_, c, slot, action)) {
      PublishPatch(true);
      UpdateModulationBadges();
      RestoreKeyboardFocus();
    }
  }
}

void MainComponent::AddModulationRoute(dsp::ControlId control, dsp::ModSourceKind kind) {
  const modulation::RouteAdd added = modulation::AddRoute(patch_, control, kind);
  // When every route slot is taken, nothing is written or published.
  if (added.outcome == modulation::RouteOutcome::Full) {
    expression_window_.ShowError(kAllRoutesInUseMessage);
    // With no expression edit open the window's error area is hidden, and a refused source
    // must still tell the musician why nothing happened.
    if (!expression_window_.isVisible())
      ShowStatus(modulation::kRoutesFullStatus, modulation::kRoutesFullTicks);
    return;
  }
  // Only a newly written route renames the patch. Other outcomes still publish and refresh the
  // badges.
  if (added.outcome == modulation::RouteOutcome::Written) {
    patch_name_ = modulation::kModdedPrefix + ArchitectureLabel(patch_.architecture);
    patch_name_label_.setText(patch_name_, juce::dontSendNotification);
    preset_box_.setTextWhenNothingSelected(patch_name_);
    ShowStatus(modulation::SourceWord(kind) + modulation::kMappedSuffix, modulation::kMappedTicks);
  }
  PublishPatch(true);
  UpdateModulationBadges();
  RestoreKeyboardFocus();
}

void MainComponent::ArmMidiLearn(dsp::ControlId control) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
  if (descriptor == nullptr || !descriptor->learnable) {
    ShowStatus(modulation::kNotLearnableStatus, modulation::kNotLearnableTicks);
    return;
  }
  midi_learn_control_ = control;
  // The current learn counter is recorded so that PollMidiLearn reacts only to controllers that
  // arrive after arming.
  midi_learn_serial_ = audio_->learnCounter.load(std::memory_order_acquire);
  ShowStatusText(modulation::kMidiLearnPrompt + Name(descriptor->name));
  // The answer is a controller moved on the hardware: the timer watches at its full rate.
  WakeTimer();
}

void MainComponent::PollMidiLearn() {
  // PollMidiLearn does nothing unless a control is armed and the audio side's learn counter has
  // moved since the last check.
  if (midi_learn_control_ == kNoControlArmed) return;
  const std::uint64_t serial = audio_->learnCounter.load(std::memory_order_acquire);
  if (serial == midi_learn_serial_) return;
  // The serial is stored before the controller is checked, so an ignored message is not seen again
  // on the next poll.
  midi_learn_serial_ = serial;
  const int controller = audio_->learnController.load(std::memory_order_relaxed);
  // Channel mode messages are never a knob: the control stays armed for the next controller.
  if (controller < 0 || controller > midi_learn::kLastLearnableController) return;
  // The undo action opens before Assign changes the patch. On failure it is ended directly without
  // publishing.
  BeginUndoAction(modulation::kMidiLearnUndoLabel);
  const auto control = static_cast<dsp::ControlId>(midi_learn_control_);
  // The control is disarmed before assigning, so a failed assignment also ends learn mode.
  midi_learn_control_ = kNoControlArmed;
  if (!midi_learn::Assign(patch_, control, controller)) {
    edit_session_.EndAction();
    ShowStatus(modulation::kMidiLearnFullStatus, modulation::kMidiLearnFullTicks);
    return;
  }
  ShowStatus(modulation::kMidiCcPrefix + juce::String(controller) + modulation::kMappedSuffix,
             modulation::kMidiMappedTicks);
  PublishPatch(true);
  UpdateModulationBadges();
}

void MainComponent::ClearModulation(dsp::ControlId control) {
  modulation::ClearRoutesTo(patch_, control);
  // An open expression edit on the cleared control is cancelled, since its route has just been
  // removed.
  if (expression_edit_.control == control) expression_edit_.Cancel();
  ShowStatus(modulation::kModulationClearedStatus, modulation::kModulationClearedTicks);
  PublishPatch(true);
  UpdateModulationBadges();
  resized();
  RestoreKeyboardFocus();
}

void MainComponent::UpdateModulationBadges() {
  // The expression window receives the new patch as well as the slot captions.
  expression_window_.ObservePatch(patch_);
  for (ControlSlot& s : control_slots_) {
    if (!s.shown) continue;
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(s.control);
    // A control without a descriptor keeps its current label text as the caption's base.
    const juce::String name = descriptor != nullptr ? Name(descriptor->name) : s.label.getText();
    s.label.setText(modulation::BadgedCaption(patch_, s.control, name), juce::dontSendNotification);
  }
}

// ---- relative macros ----------------------------------------------------------------------

void MainComponent::ShowRelativeMacroMenu(dsp::ControlId macro, juce::Component* clicked) {
  if (!dsp::IsMacroControl(macro)) return;
  juce::Component::SafePointer<MainComponent> window(this);
  BuildRelativeMacroMenu(macro).showMenuAsync(
      juce::PopupMenu::Options().withTargetComponent(clicked), [window, macro](int choice) {
        if (window != nullptr) window->HandleRelativeMacroMenu(macro, choice);
      });
}

juce::PopupMenu MainComponent::BuildRelativeMacroMenu(dsp::ControlId id) const {
  juce::PopupMenu menu;
  if (!dsp::IsMacroControl(id)) return menu;
  // Macros are indexed by their offset from kControlMacro1 in patch_.macro.
  const dsp::RelativeMacro& macro =
      patch_.macro[static_cast<std::size_t>(id - dsp::kControlMacro1)];
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addSectionHeader(ControlName(patch_, id) + kRelativeMacroSuffix);
  menu.addItem(kMacroEdit, kMacroEditItem);
  menu.addItem(kMacroReset, kMacroResetItem);
  menu.addItem(kMacroPin, kPinItem);
  menu.addItem(kMacroLock, kLockItem, true, patch_.lock.control[id]);

  juce::PopupMenu add;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto control = static_cast<dsp::ControlId>(c);
    // Controls that cannot take a relative mapping are left out of the add menu.
    if (!dsp::CanMapRelative(control)) continue;
    const bool mapped =
        std::any_of(macro.target.begin(), macro.target.end(),
                    [control](const dsp::RelativeTarget& t) { return t.control == control; });
    // A control already mapped to this macro is shown ticked and disabled, so it cannot be added
    // twice.
    add.addItem(kMacroAddBase + c, ControlName(patch_, control), !mapped, mapped);
  }
  menu.addSubMenu(kAddTargetMenu, add);
  menu.addSeparator();
  for (std::size_t t = 0; t < dsp::kMacroTargetCount; ++t) {
    const dsp::RelativeTarget& target = macro.target[t];
    // Target slots whose control cannot be mapped relatively, such as empty ones, get no submenu.
    if (!dsp::CanMapRelative(target.control)) continue;
    const float base = dsp::ReadControl(patch_, target.control);
    juce::PopupMenu sub;
    // The header shows the target's base value and the value the macro currently gives it.
    sub.addSectionHeader(
        kBaseHeader + ControlValueText(patch_, target.control, base) + " > " +
        ControlValueText(patch_, target.control, dsp::RelativeValue(patch_, target.control, base)));
    // For example, target t = 1 owns ids 120 to 139, so its first scale item is 121.
    const int first = kMacroTargetBase + kMacroTargetStride * static_cast<int>(t);
    for (int a = 1; a <= 4; ++a)
      sub.addItem(first + a, kScalePrefix + juce::String(a) + kOctavesSuffix, true,
                  modulation::MacroActionTicked(target, a));
    for (int a = 5; a <= 8; ++a)
      sub.addItem(first + a,
                  kOffsetPrefix + juce::String(kOffsetPercents[static_cast<std::size_t>(a - 5)]) +
                      kRangeSuffix,
                  true, modulation::MacroActionTicked(target, a));
    sub.addItem(first + modulation::kMacroActionInvert, kInvertItem, true,
                modulation::MacroActionTicked(target, modulation::kMacroActionInvert));
    sub.addItem(first + modulation::kMacroActionRemove, kRemoveTargetItem);
    menu.addSubMenu(ControlName(patch_, target.control), sub);
  }
  menu.addSeparator();
  menu.addItem(kMacroDelete, kMacroDeleteItem);
  return menu;
}

void MainComponent::HandleRelativeMacroMenu(dsp::ControlId id, int w) {
  // 0 is a dismissed menu. An id that is not a macro is ignored.
  if (w == 0 || !dsp::IsMacroControl(id)) return;
  const auto n = static_cast<std::size_t>(id - dsp::kControlMacro1);
  bool changed = false;
  if (w == kMacroEdit) {
    // Editing hands off to the macro editor and publishes nothing here.
    EditRelativeMacro(id);
    return;
  }
  if (w == kMacroReset) {
    modulation::ResetMacroPosition(patch_, n);
    changed = true;
  } else if (w == kMacroDelete) {
    modulation::ClearMacro(patch_, n);
    changed = true;
  } else if (w == kMacroLock) {
    patch_.lock.control[id] = !patch_.lock.control[id];
    changed = true;
  } else if (w == kMacroPin) {
    // Pinning changes no patch state, so changed stays false and nothing is published.
    PinToBoard(id);
  } else if (w >= kMacroTargetBase &&
             w < kMacroTargetBase + kMacroTargetStride * static_cast<int>(dsp::kMacroTargetCount)) {
    // For example, w = 147 gives target 2 and action 7, the 50% offset.
    changed = modulation::ApplyMacroTargetAction(
        patch_, n, static_cast<std::size_t>((w - kMacroTargetBase) / kMacroTargetStride),
        (w - kMacroTargetBase) % kMacroTargetStride);
  } else if (w >= kMacroAddBase && w < kMacroAddBase + dsp::kControlCount) {
    // AddMacroTarget failing means the macro has no free target slot.
    if (!modulation::AddMacroTarget(patch_, n, static_cast<dsp::ControlId>(w - kMacroAddBase))) {
      ShowStatus(modulation::kMacroTargetsFullStatus, modulation::kMacroTargetsFullTicks);
      return;
    }
    changed = true;
  }
  if (!changed) return;
  PublishPatch(true);
  RestoreKeyboardFocus();
}

// ---- typed engine routes ------------------------------------------------------------------

void MainComponent::AddTypedRoute(dsp::EngineRoute route) {
  const modulation::TypedRouteChange change = modulation::AddTypedRoute(patch_, route);
  // The status is shown whether or not the route was stored, so a refusal is explained too.
  ShowStatusMessage(change.status);
  if (!change.stored) return;
  // Only adding a route renames the patch. Updates and removals keep the current name.
  patch_name_ = modulation::kRoutedPrefix + ArchitectureLabel(patch_.architecture);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::UpdateTypedRoute(std::size_t slot, dsp::EngineRoute route) {
  const modulation::TypedRouteChange change = modulation::UpdateTypedRoute(patch_, slot, route);
  ShowStatusMessage(change.status);
  if (!change.stored) return;
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::AddEngineControlRoute(dsp::ControlId control, dsp::EngineSignalSource source) {
  AddTypedRoute(modulation::EngineControlRoute(control, source));
}

void MainComponent::RemoveTypedRoute(std::size_t slot) {
  const modulation::TypedRouteChange change = modulation::RemoveTypedRoute(patch_, slot);
  ShowStatusMessage(change.status);
  if (!change.stored) return;
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::ClearTypedRoutes() {
  // The clear is published unconditionally, whatever the returned status says.
  ShowStatusMessage(modulation::ClearTypedRoutes(patch_).status);
  PublishPatch(true);
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
