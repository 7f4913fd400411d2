// The main window's side of the chord keyboard and the chord sketchpad: their edits become
// published, undoable patch edits, and the chord the keyboard wants sounding goes to the audio
// host's keyboard-chord mailbox, where the audio thread takes the newest at each block.
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace {
constexpr const char* kChordPanelLabel = "Chord panel";
constexpr const char* kEnableChordKeyboardLabel = "Enable chord keyboard";
}  // namespace

void MainComponent::ConfigureHarmonyViews() {
  const auto panelChange = [this](const dsp::Patch& changed) {
    BeginUndoAction(kChordPanelLabel);
    patch_ = changed;
    PublishPatch(true);
    CommitUndoCapture();
  };
  // Both views' buttons and cards refuse the focus; the window takes it back so that the
  // computer keys keep playing.
  const auto takeFocus = [this] {
    if (isShowing()) grabKeyboardFocus();
  };

  chord_keyboard_.onChange = panelChange;
  chord_keyboard_.onPlayStyle = [this](harmony::PlayStyle style) {
    chord_sketchpad_.playStyleBox.setSelectedId(static_cast<int>(style) + 1,
                                                juce::dontSendNotification);
  };
  chord_keyboard_.onBankChange = [this](const dsp::ChordKeyboard& bank) {
    patch_.performance.keyboard = bank;
    PublishPatch(true);
  };
  chord_keyboard_.onChord = [this](const dsp::KeyboardChord& chord) {
    // One exchange of the mailbox's word publishes the slot; the latest chord wins.
    audio_->keyboardChords.Post(chord);
  };
  chord_keyboard_.onFocusReturn = takeFocus;
  chord_keyboard_.onSketch = [this] { ShowChordSketchpad(); };

  chord_sketchpad_.onBankChange = [this](const dsp::ChordKeyboard& bank,
                                         const juce::String& label) {
    BeginUndoAction(label);
    patch_.performance.keyboard = bank;
    PublishPatch(true);
  };
  chord_sketchpad_.onChange = panelChange;
  chord_sketchpad_.onPlayStyle = [this](harmony::PlayStyle style) {
    chord_keyboard_.SetPlayStyle(style);
  };
  chord_sketchpad_.onPadKey = [this](std::size_t pad, bool down) {
    chord_keyboard_.KeyState(pad, down);
  };
  chord_sketchpad_.onStop = [this] { chord_keyboard_.Stop(); };
  chord_sketchpad_.onClose = [this] {
    sketchpad_shown_ = false;
    chord_keyboard_.Stop();
    resized();
    RestoreKeyboardFocus();
  };
  chord_sketchpad_.onFocusReturn = takeFocus;
}

void MainComponent::RefreshChordViews() {
  chord_keyboard_.patch = patch_;
  chord_keyboard_.actions.SetPatch(chord_keyboard_.patch, dsp::RandomPanel::ChordPads);
  chord_keyboard_.SetBank(patch_.performance.keyboard);
  chord_keyboard_.SetLatch(latch_button_.getToggleState());
  chord_sketchpad_.SetPatch(patch_);
}

void MainComponent::ShowChordSketchpad() {
  // The sketchpad edits pads the computer keys play, so opening it turns chord playing on.
  BeginUndoAction(kEnableChordKeyboardLabel);
  patch_.performance.keyboard.enabled = true;
  if (PerformanceMode()) keyboard_deck_shown_ = true;
  PublishPatch(true);
  sketchpad_shown_ = true;
  resized();
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
