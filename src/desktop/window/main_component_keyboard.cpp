// Computer keyboard, keyboard focus and file drop of the main window.
#include "desktop/window/main_component_keyboard.h"

#include <algorithm>
#include <cstring>

#include "desktop/foundation/context_click.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_files.h"
#include "io/patch_file.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kDropRefusedStatus =
    "DROP / ONLY .vantorel PATCHES, .vantorel-layout FILES AND .wav RECORDINGS";
constexpr int kOpenErrorTicks = 120;
constexpr int kDropRefusedTicks = 120;
// A wheel gesture's undo capture falls due this long after its latest wheel event, and each new
// event pushes it back.
constexpr double kWheelRestMs = 350.0;

// Case-insensitive, so 'LEAD.VANTOREL' still counts as a patch.
bool EndsWith(const juce::String& path, const char* extension) {
  return path.endsWithIgnoreCase(extension);
}

}  // namespace

// An index outside the mode's key text gives 0, which matches no key; the unsigned char cast keeps
// bytes above 127 from going negative.
int ComputerKeyCode(bool chordPads, int index) {
  const char* text = chordPads ? kChordPadKeyText : kNoteKeyText;
  const int count = chordPads ? kChordPadKeyCount : kNoteKeyCount;
  if (index < 0 || index >= count) return 0;
  return static_cast<unsigned char>(text[index]);
}

bool IsComputerKey(bool chordPads, int keyCode) {
  // Codes outside 1..127 are refused, which also keeps 0 away from strchr: it would find the
  // terminator and report a match.
  if (keyCode <= 0 || keyCode > 127) return false;
  // The code is compared in upper case, so 'a' and 'A' count as the same key.
  const int folded = juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(keyCode));
  const char* text = chordPads ? kChordPadKeyText : kNoteKeyText;
  return std::strchr(text, folded) != nullptr;
}

// Returns the first path, in drop order, with a known extension: ['a.txt', 'b.wav', 'c.vantorel']
// gives the wave b.wav. If nothing matches, the result is Kind::None.
DroppedFile ChooseDroppedFile(const juce::StringArray& paths) {
  for (const auto& path : paths) {
    // The layout extension first: "x.vantorel-layout" must never be read as a patch.
    if (EndsWith(path, kLayoutExtension)) return {DroppedFile::Kind::Layout, juce::File(path)};
    if (EndsWith(path, kPatchExtension)) return {DroppedFile::Kind::Patch, juce::File(path)};
    if (EndsWith(path, kWaveExtension)) return {DroppedFile::Kind::Wave, juce::File(path)};
  }
  return {};
}

bool AcceptsDroppedFiles(const juce::StringArray& paths) {
  return ChooseDroppedFile(paths).kind != DroppedFile::Kind::None;
}

// Walks up through the parents; a null component, such as no focus at all, gives false.
bool InsideTextEditor(const juce::Component* component) {
  for (auto* c = component; c != nullptr; c = c->getParentComponent())
    if (dynamic_cast<const juce::TextEditor*>(c) != nullptr) return true;
  return false;
}

// ---- focus ------------------------------------------------------------------------------------

bool MainComponent::HoldsKeys() const {
  if (!isShowing() || isCurrentlyBlockedByAnotherModalComponent()) return false;
  auto* focused = juce::Component::getCurrentlyFocusedComponent();
  if (focused == nullptr || (focused != this && !isParentOf(focused))) return false;
  return !InsideTextEditor(focused);
}

void MainComponent::RestoreKeyboardFocus() {
  juce::Component::SafePointer<MainComponent> window(this);
  // Runs after the current click, dialog or focus change has settled, and does nothing in learn
  // mode, while a text editor has the focus, or while another window has it.
  juce::MessageManager::callAsync([window] {
    if (window == nullptr || window->learn_mode_) return;
    if (!window->isShowing() || window->isCurrentlyBlockedByAnotherModalComponent()) return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (InsideTextEditor(focused)) return;
    // Another window (the host's, say) keeps its focus.
    if (focused != nullptr && focused != window.getComponent() && !window->isParentOf(focused))
      return;
    window->grabKeyboardFocus();
  });
}

void MainComponent::focusLost(FocusChangeType) {
  juce::Component::SafePointer<MainComponent> window(this);
  // Checked later because the focus often moves only to a child of the window; notes are released
  // only when the keys really left.
  juce::MessageManager::callAsync([window] {
    if (window == nullptr || window->HoldsKeys()) return;
    window->ReleaseComputerKeys();
  });
}

void MainComponent::mouseMove(const juce::MouseEvent&) {
  NoteInput();
}

void MainComponent::mouseEnter(const juce::MouseEvent&) {
  NoteInput();
}

void MainComponent::mouseDrag(const juce::MouseEvent&) {
  NoteInput();
}

void MainComponent::mouseDown(const juce::MouseEvent& event) {
  NoteInput();
  // Context clicks and double clicks leave the focus where they put it, so a double click can
  // start an edit.
  if (IsContextClick(event.mods) || event.getNumberOfClicks() > 1) return;
  if (InsideTextEditor(event.eventComponent)) return;
  if (auto* label = dynamic_cast<juce::Label*>(event.eventComponent))
    if (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick()) return;
  juce::Component::SafePointer<MainComponent> window(this);
  // The focus before the click; if the same text editor still has it afterwards, the click landed
  // outside it.
  juce::Component::SafePointer<juce::Component> focusedAtClick(
      juce::Component::getCurrentlyFocusedComponent());
  juce::MessageManager::callAsync([window, focusedAtClick] {
    if (window == nullptr || !window->isShowing() ||
        window->isCurrentlyBlockedByAnotherModalComponent())
      return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && InsideTextEditor(focused) &&
        focused == focusedAtClick.getComponent() && window->isParentOf(focused)) {
      // A click elsewhere ends typing in the window's text field.
      window->grabKeyboardFocus();
      return;
    }
    window->RestoreKeyboardFocus();
  });
}

void MainComponent::mouseUp(const juce::MouseEvent&) {
  NoteInput();
  // A mouse release ends the gesture, so a pending undo capture is made due at once.
  if (!edit_session_.capturePending) return;
  undo_capture_due_ms_ = 0.0;
  triggerAsyncUpdate();
}

void MainComponent::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {
  NoteInput();
  // A wheel gesture has no release: its capture waits until the wheel has rested a moment.
  undo_capture_due_ms_ = juce::Time::getMillisecondCounterHiRes() + kWheelRestMs;
}

// ---- computer keys ----------------------------------------------------------------------------

void MainComponent::PlayChordPadKey(int pad, bool down) {
  // The chord keyboard decides what sounds (latch, strum) and hands the chord to the audio host.
  chord_keyboard_.KeyState(static_cast<std::size_t>(pad), down);
}

// Polls every key of the current mode and compares it with held_keys_, so only real changes play
// or release a note. While Ctrl, Alt or Command is held, every key reads as up, so shortcuts play
// nothing.
bool MainComponent::keyStateChanged(bool isKeyDown) {
  if (isKeyDown) NoteInput();
  if (learn_mode_ || !HoldsKeys()) return false;
  const bool chordPads = patch_.performance.keyboard.enabled;
  // A mode switch releases what the old mode holds before held_keys_ is reused.
  if (chordPads != chord_keys_mode_) {
    ReleaseComputerKeys();
    chord_keys_mode_ = chordPads;
  }
  const int count = chordPads ? kChordPadKeyCount : kNoteKeyCount;
  const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
  const bool commandHeld = mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    auto& held = held_keys_[static_cast<std::size_t>(i)];
    const int code = ComputerKeyCode(chordPads, i);
    // When keyDownQuery is set, it replaces the platform's key query.
    const bool down = !commandHeld && (keyDownQuery ? keyDownQuery(code)
                                                    : juce::KeyPress::isKeyCurrentlyDown(code));
    if (down == held) continue;
    held = down;
    changed = true;
    if (chordPads) {
      PlayChordPadKey(i, down);
    } else if (down) {
      // Slot i plays note octave × 12 + i: octave 4, slot 2 gives note 50.
      audio_keyboard_state_->noteOn(kComputerKeyChannel, keyboard_octave_ * 12 + i,
                                    kComputerKeyVelocity);
    } else {
      audio_keyboard_state_->noteOff(kComputerKeyChannel, keyboard_octave_ * 12 + i, 0.0f);
    }
  }
  return changed;
}

void MainComponent::ReleaseComputerKeys() {
  // Chord pads are released together through the chord keyboard, and only if a key was held.
  if (chord_keys_mode_) {
    const bool anyHeld =
        std::any_of(held_keys_.begin(), held_keys_.end(), [](bool h) { return h; });
    held_keys_.fill(false);
    if (anyHeld) chord_keyboard_.ReleaseHeld();
    return;
  }
  for (int k = 0; k < kComputerKeyCount; ++k) {
    auto& held = held_keys_[static_cast<std::size_t>(k)];
    if (!held) continue;
    audio_keyboard_state_->noteOff(kComputerKeyChannel, keyboard_octave_ * 12 + k, 0.0f);
    held = false;
  }
}

bool MainComponent::keyPressed(const juce::KeyPress& key) {
  NoteInput();
  if (InsideTextEditor(juce::Component::getCurrentlyFocusedComponent())) return false;
  const auto mods = key.getModifiers();
  const int code = key.getKeyCode();
  // Folding lets Ctrl+z and Ctrl+Z both reach the undo check.
  const int folded =
      code > 0 && code < 128
          ? juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(code))
          : code;
  if ((mods.isCommandDown() || mods.isCtrlDown()) && (folded == 'Y' || folded == 'Z')) {
    // The flag is true for Ctrl+Y and Ctrl+Shift+Z, and false for plain Ctrl+Z.
    UndoEdit(folded == 'Y' || mods.isShiftDown());
    return true;
  }
  // The overlay never takes the focus: its keys (Escape, Delete, grouping) come through here.
  if (layout_editing_ && layout_editor_.keyPressed(key)) return true;
  // Escape closes editors and panels, stops chords and leaves learn mode, whatever holds the
  // focus.
  if (key == juce::KeyPress::escapeKey) {
    workspace_.Navigation().CloseDesignEditors(true);
    workspace_.resized();
    expression_edit_.Cancel();
    chord_keyboard_.Stop();
    sketchpad_shown_ = false;
    inspector_shown_ = false;
    routing_requested_ = false;
    learn_mode_ = false;
    resized();
    learn_button_.setToggleState(false, juce::dontSendNotification);
    CancelLearn();
    RestoreKeyboardFocus();
    resized();
    return true;
  }
  if (!HoldsKeys()) return false;
  // In the sequence view, Space passes true to onPlayLoop when the sequence is not running.
  if (key.getKeyCode() == juce::KeyPress::spaceKey && workspace_.Navigation().State().sequence) {
    if (workspace_.onPlayLoop)
      workspace_.onPlayLoop(audio_->sequenceRunning.load(std::memory_order_acquire) == 0);
    return true;
  }
  // Computer keys are played in keyStateChanged; returning true here only consumes them.
  return IsComputerKey(patch_.performance.keyboard.enabled, code);
}

// ---- file drop --------------------------------------------------------------------------------

bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files) {
  // Any drop is taken, so that a file the window cannot use is answered with the reason instead
  // of a silent refusal.
  return !files.isEmpty();
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int) {
  const DroppedFile dropped = ChooseDroppedFile(files);
  switch (dropped.kind) {
    case DroppedFile::Kind::Layout:
      ApplyLayoutFile(dropped.file);
      return;
    case DroppedFile::Kind::Patch:
      OpenPatchFile(dropped.file);
      return;
    case DroppedFile::Kind::Wave:
      // A wave drop switches learn mode on, including its toggle, before BeginLearn reads the
      // file.
      learn_mode_ = true;
      resized();
      learn_button_.setToggleState(true, juce::dontSendNotification);
      BeginLearn(dropped.file);
      return;
    case DroppedFile::Kind::None:
      // Nothing here can take the drop: say why rather than ignore the user.
      if (!files.isEmpty()) ShowStatus(kDropRefusedStatus, kDropRefusedTicks);
      return;
  }
}

void MainComponent::OpenPatchFile(const juce::File& file) {
  try {
    io::PatchDocument document = io::PatchFile::Read(file.getFullPathName().toStdString());
    // A file without a stored name takes its file name; OPEN shows only if LoadPatchDocument
    // accepts the document.
    if (document.name.empty()) document.name = file.getFileNameWithoutExtension().toStdString();
    if (LoadPatchDocument(document, file)) ShowStatus(kOpenStatus + file.getFileName(), kOpenTicks);
  } catch (const std::exception& error) {
    ShowStatus(juce::String(kOpenErrorStatus) + juce::String::fromUTF8(error.what()),
               kOpenErrorTicks);
  }
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
