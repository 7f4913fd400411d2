#pragma once

#include <array>
#include <cstdint>
#include <functional>

// Which of the Perform screen's views is open, held as one small value and changed only through
// the operations below, so every button, canvas and command agrees on what is shown.
namespace vantorel::desktop {

enum class WorkspacePage : std::int32_t { Source = 0, Mix = 1, Fx = 2 };

struct WorkspaceNavigationState {
  std::uint64_t source = 0;
  WorkspacePage page = WorkspacePage::Source;
  bool editorOpen = false;
  bool classic = false;
  bool rhythm = false;
  bool yourControls = false;
  bool sequence = false;

  bool operator==(const WorkspaceNavigationState&) const = default;
};

// The source editor's caption for a state: "MIX / ALL SOURCES", "FX / WHOLE SOUND", or the
// selected engine's name followed by " / MATERIAL".
const char* WorkspacePageCaption(WorkspacePage page);
std::uint64_t WorkspaceAccentIndex(const WorkspaceNavigationState& state);

class WorkspaceNavigation {
 public:
  using Listener =
      std::function<void(const WorkspaceNavigationState&, const WorkspaceNavigationState&)>;

  Listener listener;

  const WorkspaceNavigationState& State() const { return state_; }
  // Takes a state as it is, without telling the listener: for a restored session or a test
  // that starts from a given state.
  void Load(const WorkspaceNavigationState& state) { state_ = state; }

  void FocusSource(unsigned long source);
  void SelectSource(unsigned long source, bool open);
  void AddedSource(unsigned long source);
  void ReconcileSources(const std::array<bool, 5>& active);
  void ShowSource();
  void ShowShared(WorkspacePage page);
  void CloseEditor();
  void CloseDesignEditors(bool closeSourceEditor);
  void ShowYourControls(bool closeSourceEditor);
  void ToggleYourControls();
  void SetClassic(bool on);
  void ShowRhythm();
  void CloseRhythm();
  void ShowSequence();
  void CloseSequence();

 private:
  void Move(const WorkspaceNavigationState& next);

  WorkspaceNavigationState state_;
};

}  // namespace vantorel::desktop
