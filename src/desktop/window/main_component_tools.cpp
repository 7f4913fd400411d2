// The window's Tools menu: the commands without a button of their own, built anew on every
// click from a table of entries and dispatched on fixed item ids.
#include "desktop/window/main_component_tools.h"

#include "desktop/foundation/surface_palette.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace tools {

namespace {

// Items carry an id; separators and submenus use id 0, and only submenus carry children.
ToolsMenuEntry Item(int id, const juce::String& text, bool ticked = false) {
  return {ToolsMenuEntry::Kind::Item, id, text, ticked, {}};
}

ToolsMenuEntry Separator() {
  return {ToolsMenuEntry::Kind::Separator, 0, {}, false, {}};
}

ToolsMenuEntry Submenu(const juce::String& text, std::vector<ToolsMenuEntry> children) {
  return {ToolsMenuEntry::Kind::Submenu, 0, text, false, std::move(children)};
}

// Walks the entries recursively. A submenu whose text equals kLayoutSubmenu is replaced by
// layoutMenu, and its children are ignored. Any other submenu is built from its children with the
// same look and feel.
void AddEntries(juce::PopupMenu& menu, const std::vector<ToolsMenuEntry>& entries,
                const juce::PopupMenu& layoutMenu, juce::LookAndFeel* lookAndFeel) {
  for (const ToolsMenuEntry& entry : entries) {
    switch (entry.kind) {
      case ToolsMenuEntry::Kind::Separator:
        menu.addSeparator();
        break;
      case ToolsMenuEntry::Kind::Item:
        menu.addItem(entry.id, entry.text, true, entry.ticked);
        break;
      case ToolsMenuEntry::Kind::Submenu: {
        if (entry.text == kLayoutSubmenu) {
          menu.addSubMenu(entry.text, layoutMenu);
          break;
        }
        juce::PopupMenu sub;
        sub.setLookAndFeel(lookAndFeel);
        AddEntries(sub, entry.children, layoutMenu, lookAndFeel);
        menu.addSubMenu(entry.text, sub);
        break;
      }
    }
  }
}

}  // namespace

// Budget ids are 100+n: 104, 106, 108, 112 and 116. The entry for 8 reads "8 voices (default)",
// and each is ticked when it matches state.voiceBudget. The audio entry is captioned by whether
// the window is hosted, and ticked only when hosted with sync on.
std::vector<ToolsMenuEntry> ToolsMenuEntries(const ToolsMenuState& state) {
  std::vector<ToolsMenuEntry> budgets;
  for (const int n : kVoiceBudgets)
    budgets.push_back(
        Item(kVoiceBudgetBase + n,
             juce::String(n) + kVoicesSuffix + (n == kDefaultVoiceBudget ? kDefaultSuffix : ""),
             state.voiceBudget == n));
  // Silver is not offered: neither item is ticked under it.
  return {
      Submenu(kLayoutSubmenu, {}),
      Separator(),
      Item(kChordSketchpad, kChordSketchpadItem),
      Separator(),
      Item(kRandomize, kRandomizeItem),
      Item(kLearnSound, kLearnSoundItem),
      Separator(),
      Item(kAudioSettings, state.hosted ? kHostTempoSyncItem : kAudioSettingsItem,
           state.hosted && state.hostTempoSync),
      Item(kMidiSettings, kMidiSettingsItem),
      Item(kTypedRouting, kTypedRoutingItem),
      Item(kReleaseStages, kReleaseStagesItem),
      Submenu(kVoiceBudgetSubmenu, std::move(budgets)),
      Submenu(kVisualDetailSubmenu,
              {Item(kVisualModeBase + kVisualAutomatic, kAutoItem,
                    state.visualMode == kVisualAutomatic),
               Item(kVisualModeBase + kVisualFull, kFullItem, state.visualMode == kVisualFull),
               Item(kVisualModeBase + kVisualReduced, kReducedItem,
                    state.visualMode == kVisualReduced)}),
      Submenu(kSurfaceSubmenu,
              {Item(kGraphiteTheme, kGraphiteItem, state.theme == ui::SurfaceTheme::Graphite),
               Item(kObsidianTheme, kObsidianItem, state.theme == ui::SurfaceTheme::Obsidian)}),
      Item(kPerformanceDetails, kPerformanceDetailsItem),
  };
}

// Rebuilt on every click, so ticks and captions always reflect the state when the menu opened.
juce::PopupMenu BuildToolsMenu(const std::vector<ToolsMenuEntry>& entries,
                               const juce::PopupMenu& layoutMenu, juce::LookAndFeel* lookAndFeel) {
  juce::PopupMenu menu;
  menu.setLookAndFeel(lookAndFeel);
  AddEntries(menu, entries, layoutMenu, lookAndFeel);
  return menu;
}

juce::String VoiceBudgetStatus(int voices) {
  return kVoiceBudgetStatus + juce::String(voices) + kVoiceBudgetStatusSuffix;
}

}  // namespace tools

// Hosted means a host bridge exists; the remaining fields are read straight from the window and
// the active theme.
tools::ToolsMenuState MainComponent::ToolsState() const {
  tools::ToolsMenuState state;
  state.hosted = bridge_ != nullptr;
  state.hostTempoSync = host_tempo_sync_;
  state.voiceBudget = patch_.performance.voice_limit;
  state.visualMode = visual_performance_.mode;
  state.theme = visual_v2::ThemeStorage();
  return state;
}

// The WeakReference drops the choice if the window was destroyed while the menu was open.
void MainComponent::ShowToolsMenu() {
  juce::WeakReference<MainComponent> window(this);
  tools::BuildToolsMenu(tools::ToolsMenuEntries(ToolsState()), MakeLayoutMenu(),
                        &SharedLookAndFeel())
      .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&tools_button_),
                     [window](int id) {
                       if (auto* w = window.get()) w->HandleToolsChoice(id);
                     });
}

void MainComponent::HandleToolsChoice(int id) {
  using namespace tools;
  // 101..116 spans every budget id. An id in range but not in the list, such as 105, matches
  // nothing and still returns.
  if (id >= kVoiceBudgetBase + 1 && id <= kVoiceBudgetBase + 16) {
    for (const int n : kVoiceBudgets)
      if (id == kVoiceBudgetBase + n) SetVoiceBudget(n);
    return;
  }
  switch (id) {
    case kRandomize:
      RandomizePatch();
      break;
    case kLearnSound:
      // Learn mode first, so that the learn page shows behind the chooser.
      SetLearnMode(true);
      ChooseLearnFile();
      break;
    case kAudioSettings:
      ShowAudioSettings();
      break;
    case kTypedRouting:
      // Asks for the routing view, hides the inspector, and lays the window out again.
      routing_requested_ = true;
      inspector_shown_ = false;
      resized();
      break;
    case kChordSketchpad:
      ShowChordSketchpad();
      break;
    case kMidiSettings:
      ShowMidiSettings();
      break;
    case kPerformanceDetails:
      ShowPerformanceDetails();
      break;
    case kReleaseStages:
      // Leaves learn mode and any routing request, then shows the inspector on the envelope
      // surface.
      SetLearnMode(false);
      routing_requested_ = false;
      inspector_shown_ = true;
      SetInspectorSurface(dsp::ControlSurface::Envelope);
      break;
    case kVisualModeBase + kVisualAutomatic:
    case kVisualModeBase + kVisualFull:
    case kVisualModeBase + kVisualReduced:
      // Subtracting the base turns id 200+m back into mode m.
      SetVisualMode(static_cast<VisualMode>(id - kVisualModeBase));
      break;
    case kGraphiteTheme:
      SetSurfaceTheme(ui::SurfaceTheme::Graphite);
      break;
    case kObsidianTheme:
      SetSurfaceTheme(ui::SurfaceTheme::Obsidian);
      break;
    default:
      // Dismissed, or an item of the Layout submenu that ran its own action.
      break;
  }
}

void MainComponent::SetVoiceBudget(int voices) {
  // A budget change is a performance setting, not a sound edit: it begins no undo step.
  patch_.performance.voice_limit = static_cast<std::uint8_t>(voices);
  // Published with followEndpoint true, like any other change made to the current sound.
  PublishPatch(true);
  ShowStatus(tools::VoiceBudgetStatus(voices), tools::kVoiceBudgetTicks);
  RestoreKeyboardFocus();
}

// The theme is made active first, then applied to the window's own look and feel and to the shared
// one, and only then are the views told to reread their colours.
void MainComponent::SetSurfaceTheme(ui::SurfaceTheme theme) {
  visual_v2::SetActiveTheme(theme);
  look_and_feel_.ApplySurfaceTheme();
  SharedLookAndFeel().ApplySurfaceTheme();
  // Every child view re-reads its colours at once; the colours a view takes from the sound (the
  // mixer's toggles and status, for one) follow when the sound is presented again.
  sendLookAndFeelChange();
  // The workspace gets the sound again so its sound-derived colours follow the new theme right
  // away.
  workspace_.SetPatch(patch_);
  repaint();
}

}  // namespace vantorel::desktop
