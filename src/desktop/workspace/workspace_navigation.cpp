/*
 * Keeps the Perform screen's navigation as one WorkspaceNavigationState value. Each public
 * operation copies the current state, changes the fields it concerns and hands the copy to Move.
 * Move stores it and calls the listener with the old and new state only when something actually
 * changed. Each operation that opens classic, rhythm, your controls or sequence clears the other
 * three. Source 3 is never chosen: the selection operations refuse it and ReconcileSources moves
 * off it.
 */
#include "desktop/workspace/workspace_navigation.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kMixCaption = "MIX / ALL SOURCES";
constexpr const char* kFxCaption = "FX / WHOLE SOUND";

// The retired source has no engine: it can never be chosen or added.
bool Selectable(unsigned long source) {
  // Accepts only 0, 1, 2 and 4; the parameter is unsigned, so there are no negatives to reject.
  return source != 3 && source <= 4;
}

}  // namespace

const char* WorkspacePageCaption(WorkspacePage page) {
  switch (page) {
    case WorkspacePage::Mix:
      return kMixCaption;
    case WorkspacePage::Fx:
      return kFxCaption;
    case WorkspacePage::Source:
      break;
  }
  return "";
}

std::uint64_t WorkspaceAccentIndex(const WorkspaceNavigationState& state) {
  if (state.page == WorkspacePage::Mix) return 3;
  if (state.page == WorkspacePage::Fx) return 4;
  // Mix and Fx use accents 3 and 4. Source 4 also maps to accent 3, so a source 4 selection shares
  // the Mix page's accent.
  return state.source == 4 ? 3 : state.source;
}

void WorkspaceNavigation::Move(const WorkspaceNavigationState& next) {
  // The defaulted == compares every field, so a repeated click that changes nothing does not
  // notify.
  if (next == state_) return;
  const WorkspaceNavigationState old = state_;
  state_ = next;
  // state_ is updated first, so State() called inside the listener already returns the new state.
  if (listener) listener(old, state_);
}

void WorkspaceNavigation::FocusSource(unsigned long source) {
  // Changes only the source; the page and the open views stay as they are.
  if (!Selectable(source)) return;
  auto next = state_;
  next.source = source;
  Move(next);
}

void WorkspaceNavigation::SelectSource(unsigned long source, bool open) {
  // With open false nothing changes at all, not even the source.
  if (!Selectable(source) || !open) return;
  auto next = state_;
  next.source = source;
  next.page = WorkspacePage::Source;
  next.editorOpen = true;
  Move(next);
}

void WorkspaceNavigation::AddedSource(unsigned long source) {
  if (!Selectable(source)) return;
  auto next = state_;
  next.source = source;
  next.page = WorkspacePage::Source;
  next.editorOpen = true;
  // Adding a source closes your controls and sequence but leaves classic and rhythm as they were.
  next.yourControls = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::ReconcileSources(const std::array<bool, 5>& active) {
  // An active, selectable current source is kept. Otherwise the first active of 0, 1, 2, 4 is
  // chosen: with source 1 gone and 2 and 4 active, source 2.
  if (state_.source != 3 && state_.source <= 4 && active[state_.source]) return;
  auto next = state_;
  for (const std::uint64_t candidate : {0u, 1u, 2u, 4u}) {
    if (active[candidate]) {
      next.source = candidate;
      Move(next);
      return;
    }
  }
  // With nothing active, a source stuck at 3 falls back to 0 with the editor closed. Any other
  // source is left untouched.
  if (state_.source != 3) return;
  next.source = 0;
  next.editorOpen = false;
  Move(next);
}

void WorkspaceNavigation::ShowSource() {
  auto next = state_;
  next.page = WorkspacePage::Source;
  next.editorOpen = true;
  next.rhythm = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::ShowShared(WorkspacePage page) {
  // Any other page is ignored; the source page opens through ShowSource.
  if (page != WorkspacePage::Mix && page != WorkspacePage::Fx) return;
  auto next = state_;
  next.page = page;
  next.editorOpen = true;
  next.rhythm = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::CloseEditor() {
  auto next = state_;
  next.editorOpen = false;
  Move(next);
}

// Leaves the classic view as it is.
void WorkspaceNavigation::CloseDesignEditors(bool closeSourceEditor) {
  auto next = state_;
  if (closeSourceEditor) next.editorOpen = false;
  next.rhythm = false;
  next.yourControls = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::ShowYourControls(bool closeSourceEditor) {
  auto next = state_;
  if (closeSourceEditor) next.editorOpen = false;
  next.classic = false;
  next.rhythm = false;
  next.yourControls = true;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::ToggleYourControls() {
  auto next = state_;
  next.classic = false;
  next.rhythm = false;
  // Toggling in either direction also clears classic, rhythm and sequence.
  next.yourControls = !state_.yourControls;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::SetClassic(bool on) {
  auto next = state_;
  // The source editor closes whether classic turns on or off.
  next.editorOpen = false;
  next.classic = on;
  next.rhythm = false;
  next.yourControls = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::ShowRhythm() {
  auto next = state_;
  next.editorOpen = false;
  next.classic = false;
  next.rhythm = true;
  next.yourControls = false;
  next.sequence = false;
  Move(next);
}

void WorkspaceNavigation::CloseRhythm() {
  auto next = state_;
  next.rhythm = false;
  Move(next);
}

void WorkspaceNavigation::ShowSequence() {
  auto next = state_;
  next.editorOpen = false;
  next.classic = false;
  next.rhythm = false;
  next.yourControls = false;
  next.sequence = true;
  Move(next);
}

void WorkspaceNavigation::CloseSequence() {
  auto next = state_;
  next.sequence = false;
  Move(next);
}

}  // namespace vantorel::desktop
