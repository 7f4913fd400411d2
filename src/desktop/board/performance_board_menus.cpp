/*
 * Builds the performance board's popup menus as plain BoardMenuEntry lists, turns them into JUCE
 * menus and acts on the chosen item. PickerEntries lists controls to pin and a submenu for new
 * macros, while MenuEntries lists the actions for one pinned control. ShowPicker and Menu show
 * these menus asynchronously and pass the result to HandlePickerResult or HandleMenuResult. A
 * SafePointer guards each callback, because the board may be destroyed before the menu closes.
 * Item ids fall into separate ranges, so one int result tells which control or action was picked,
 * and 0 means the menu was dismissed.
 */
#include <algorithm>
#include <map>

#include "desktop/board/board_groups.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

// Recursive: each Submenu entry builds its own PopupMenu from its children, so nesting in the
// entry list becomes nesting in the menu.
juce::PopupMenu BuildPopupMenu(const std::vector<BoardMenuEntry>& entries) {
  juce::PopupMenu menu;
  for (const BoardMenuEntry& e : entries) {
    switch (e.kind) {
      case BoardMenuEntry::Kind::Item:
        menu.addItem(e.id, e.text, e.enabled, e.ticked);
        break;
      case BoardMenuEntry::Kind::Header:
        menu.addSectionHeader(e.text);
        break;
      case BoardMenuEntry::Kind::Separator:
        menu.addSeparator();
        break;
      case BoardMenuEntry::Kind::Submenu:
        menu.addSubMenu(e.text, BuildPopupMenu(e.children), e.enabled);
        break;
    }
  }
  return menu;
}

std::vector<BoardMenuEntry> PerformanceBoard::PickerEntries(bool macroMode) const {
  using Kind = BoardMenuEntry::Kind;
  // Keyed by section name, so the submenus come out in the map's sorted order rather than in
  // control order.
  std::map<juce::String, std::vector<BoardMenuEntry>> groups;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    // Ids with no descriptor are gaps in the control range and are left out.
    if (dsp::DescriptorFor(id) == nullptr) continue;
    const bool macro = dsp::IsMacroControl(id);
    // A macro control is only offered while its slot holds a macro.
    if (macro && !patch.macro[static_cast<std::size_t>(id - dsp::kControlMacro1)].present) continue;
    if (macroMode && !macro) continue;
    const bool pinned = IsPinned(id);
    // The item id is c + 1 so control 0 does not take id 0, which the menu reports for a dismissed
    // menu. Pinned controls show ticked but disabled, so they cannot be pinned twice.
    groups[SectionFor(id)].push_back(
        {Kind::Item, c + 1, ControlName(patch, id), !pinned, pinned, {}});
  }
  std::vector<BoardMenuEntry> entries;
  entries.push_back({Kind::Header,
                     0,
                     macroMode ? board_text::kPickerMacroHeader : board_text::kPickerHeader,
                     true,
                     false,
                     {}});
  // The New macro submenu is added in both modes. Its ids start at kNewMacroBase, which
  // HandlePickerResult uses to tell them from pin ids.
  BoardMenuEntry newMacro{Kind::Submenu, 0, board_text::kNewMacroMenu, true, false, {}};
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (dsp::CanMapRelative(id))
      newMacro.children.push_back(
          {Kind::Item, board_menu::kNewMacroBase + c, ControlName(patch, id), true, false, {}});
  }
  // Disabled when every macro slot is already taken.
  newMacro.enabled = std::any_of(patch.macro.begin(), patch.macro.end(),
                                 [](const dsp::RelativeMacro& m) { return !m.present; });
  entries.push_back(std::move(newMacro));
  for (auto& [name, items] : groups)
    entries.push_back({Kind::Submenu, 0, name, true, false, std::move(items)});
  return entries;
}

std::vector<BoardMenuEntry> PerformanceBoard::MenuEntries(dsp::ControlId id) const {
  using Kind = BoardMenuEntry::Kind;
  std::vector<BoardMenuEntry> entries;
  entries.push_back(
      {Kind::Item, board_menu::kModulation, board_text::kMenuModulation, true, false, {}});
  entries.push_back({Kind::Item, board_menu::kKeep, board_text::kMenuKeep, true, false, {}});
  // own means this control's own lock bit is set, as distinct from a lock it gets some other way
  // through IsRandomLocked. Ids past the end of the lock array count as unlocked.
  const bool own = id < patch.lock.control.size() && patch.lock.control[id];
  // The Protected header warns that the control stays locked even though its own Lock item is not
  // ticked.
  if (dsp::IsRandomLocked(patch, id) && !own)
    entries.push_back({Kind::Header, 0, board_text::kMenuProtected, true, false, {}});
  entries.push_back({Kind::Item, board_menu::kLock, board_text::kMenuLock, true, own, {}});
  entries.push_back({Kind::Separator, 0, {}, true, false, {}});
  entries.push_back({Kind::Item, board_menu::kEarlier, board_text::kMenuEarlier, true, false, {}});
  entries.push_back({Kind::Item, board_menu::kLater, board_text::kMenuLater, true, false, {}});
  entries.push_back(
      {Kind::Item, board_menu::kSectionEarlier, board_text::kMenuSectionEarlier, true, false, {}});
  entries.push_back({Kind::Item, board_menu::kRemove, board_text::kMenuRemove, true, false, {}});
  return entries;
}

void PerformanceBoard::ShowPicker(bool macroMode) {
  juce::PopupMenu menu = BuildPopupMenu(PickerEntries(macroMode));
  juce::Component::SafePointer<PerformanceBoard> board(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [board](int result) {
    if (board != nullptr) board->HandlePickerResult(result);
  });
}

void PerformanceBoard::HandlePickerResult(int result) {
  // A result of 0 or less is a dismissed menu.
  if (result <= 0) return;
  if (result < board_menu::kNewMacroBase) {
    juce::Component::SafePointer<PerformanceBoard> board(this);
    // Pin may lead to this board being destroyed, so the SafePointer is checked again before Save.
    Pin(static_cast<dsp::ControlId>(result - 1));
    if (board != nullptr) Save();
    return;
  }
  // Undoes the offset added in PickerEntries, so kNewMacroBase + c becomes control c.
  if (onNewMacro) onNewMacro(static_cast<dsp::ControlId>(result - board_menu::kNewMacroBase));
}

void PerformanceBoard::Menu(dsp::ControlId id, juce::Component* component) {
  // With a sourceIndex set, the board does not show its own control menu and hands the request to
  // onControlMenu.
  if (sourceIndex >= 0) {
    if (onControlMenu) onControlMenu(id, component);
    return;
  }
  juce::PopupMenu menu = BuildPopupMenu(MenuEntries(id));
  menu.setLookAndFeel(&SharedLookAndFeel());
  juce::Component::SafePointer<PerformanceBoard> board(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(component),
                     [board, id](int result) {
                       if (board != nullptr) board->HandleMenuResult(id, result);
                     });
}

void PerformanceBoard::HandleMenuResult(dsp::ControlId id, int result) {
  const int index = IndexOf(id);
  // The control may have been removed while the menu was open, and then nothing is done.
  if (result == 0 || index < 0) return;
  if (result == board_menu::kModulation) {
    if (onControlMenu) onControlMenu(id, ControlView(id));
    return;
  }
  if (result == board_menu::kLock) {
    if (onToggleLock) onToggleLock(id);
    return;
  }
  if (result == board_menu::kKeep) {
    // Keep only clears the temporary flag, which needs no relayout, so it saves and returns early.
    controls[static_cast<std::size_t>(index)]->temporary = false;
    Save();
    return;
  }
  const juce::String group = GroupFor(id);
  const auto at = static_cast<std::size_t>(index);
  if (result == board_menu::kEarlier) {
    // Walks back from at - 1 to 0 and swaps with the nearest control of the same group. For
    // [A(g1), B(g2), C(g1)], Earlier on C skips B and gives [C, B, A]. At index 0 the loop does
    // not run.
    for (std::size_t i = at; i-- > 0;)
      if (GroupFor(controls[i]->tile.id) == group) {
        std::swap(controls[i], controls[at]);
        break;
      }
  } else if (result == board_menu::kLater) {
    for (std::size_t i = at + 1; i < controls.size(); ++i)
      if (GroupFor(controls[i]->tile.id) == group) {
        std::swap(controls[i], controls[at]);
        break;
      }
  } else if (result == board_menu::kSectionEarlier) {
    moduleExpanded[group] = true;
    // Moves every control of the group to the front. stable_partition keeps the order within the
    // group and within the rest.
    std::stable_partition(controls.begin(), controls.end(),
                          [&](const auto& c) { return GroupFor(c->tile.id) == group; });
  } else if (result == board_menu::kRemove) {
    RemoveWhere([id](const Control& c) { return c.tile.id == id; });
  } else {
    // An unknown id returns without relayout, saving or notifying.
    return;
  }
  resized();
  Save();
  RaiseControlsChanged();
}

}  // namespace vantorel::desktop
