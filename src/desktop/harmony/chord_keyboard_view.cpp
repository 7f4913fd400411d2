/*
 * A playable deck of chord pads above a row of controls, placed by LayoutChordKeyboard. Pad
 * presses, and keys the owner forwards through KeyState, go to padState, which picks the active
 * pad. Send hands that pad's chord to PublishChord, which calls onChord only when the notes differ
 * from `sounding`. The strum styles instead start a timer that adds one note per tick and holds
 * the sound until the strum is cancelled. The editing row parses typed notes into the edited pad
 * and reports the bank through onBankChange, while a patch rolled by the actions panel goes out
 * through onChange and is then adopted.
 */
#include "desktop/harmony/chord_keyboard_view.h"

#include <algorithm>
#include <cstring>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/harmony/harmony_focus.h"
#include "dsp/keyboard_chords.h"

namespace vantorel::desktop {

namespace {

constexpr int kRowHeight = 36;
constexpr int kPadGap = 6;
constexpr const char* kPlayStyleItems[] = {"Block", "Strum up", "Strum down"};

juce::Colour Accent() {
  return juce::Colour(ui::kAccentArgb);
}

}  // namespace

// The control row sits at the bottom and is at most 36 px high. Parts are cut from its right
// (actions, stop, play style) and then its left (edit). The middle holds the pad choice, notes and
// apply with the editor open, otherwise the sketch button and hint. JUCE's remove calls never take
// more than is left, so in a narrow view the last parts shrink to zero width.
ChordKeyboardLayout LayoutChordKeyboard(int width, int height, bool editorOpen) {
  ChordKeyboardLayout layout;
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int rowHeight = std::min(kRowHeight, height);
  juce::Rectangle<int> row(0, height - rowHeight, width, rowHeight);

  const auto actionsCell = row.removeFromRight(90);
  layout.actions = actionsCell.withSizeKeepingCentre(std::min(90, actionsCell.getWidth()),
                                                     std::min(24, actionsCell.getHeight()));
  row.removeFromRight(6);
  layout.stop = row.removeFromRight(64);
  row.removeFromRight(4);
  layout.playStyle = row.removeFromRight(96);
  row.removeFromRight(4);
  layout.edit = row.removeFromLeft(72);
  row.removeFromLeft(4);
  if (editorOpen) {
    layout.editPad = row.removeFromLeft(78);
    row.removeFromLeft(4);
    layout.apply = row.removeFromRight(60);
    row.removeFromRight(4);
    layout.notes = row;
  } else {
    layout.sketch = row.removeFromLeft(72);
    row.removeFromLeft(8);
    layout.hint = row;
  }

  const int padHeight = std::max(height - rowHeight - kPadGap, 0);
  int x = 0;
  int left = width;
  // Each pad takes an equal share of what remains after the remaining gaps, and the last pad takes
  // whatever is left over. With eight pads at width 400 the widths are 44, 44 and then six of 45,
  // which fill exactly 400 with seven 6 px gaps. Limiting the step to `left` keeps x inside the
  // width when the view is too narrow.
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    const int remaining = static_cast<int>(dsp::kChordPadCount - i);
    const int padWidth = i + 1 == dsp::kChordPadCount
                             ? left
                             : std::max((left - kPadGap * (remaining - 1)) / remaining, 0);
    layout.pads[i] = {x, 0, std::max(padWidth, 0), padHeight};
    const int step = std::min(padWidth + kPadGap, std::max(left, 0));
    x += step;
    left -= step;
  }
  return layout;
}

// Turns the Unicode flat sign U+266D into b and the sharp sign U+266F into #.
juce::String PlainAccidentals(const juce::String& text) {
  return text.replace(juce::String::charToString(0x266D), "b")
      .replace(juce::String::charToString(0x266F), "#");
}

// ---- pads -------------------------------------------------------------------------------------

ChordKeyboardView::Pad::Pad(ChordKeyboardView& o, std::size_t i) : owner(o), index(i) {
  setComponentID("chord-key-" + juce::String(static_cast<int>(i)));
  harmony::RefuseFocus(*this);
}

ChordKeyboardView::Pad::~Pad() = default;

void ChordKeyboardView::Pad::mouseDown(const juce::MouseEvent& event) {
  // A context click only selects this pad and opens its editor; it sounds nothing.
  if (IsContextClick(event.mods)) {
    owner.Select(index, true);
    return;
  }
  // `pressed` lets mouseUp release only a pad this pad pressed. ReleaseHeld and Stop clear it, so
  // a later mouseUp then does nothing.
  pressed = true;
  owner.KeyState(index, true);
  if (owner.onFocusReturn) owner.onFocusReturn();
}

void ChordKeyboardView::Pad::mouseUp(const juce::MouseEvent&) {
  if (!pressed) return;
  pressed = false;
  owner.KeyState(index, false);
}

void ChordKeyboardView::Pad::paint(juce::Graphics& g) {
  // A lit pad's look wins over the edited pad's outline, which wins over the plain border.
  const bool lit = owner.Lit(index);
  const auto area = getLocalBounds().reduced(1).toFloat();
  visual::Panel(g, area, Accent());
  if (lit) {
    g.setColour(Accent().withAlpha(0.16f));
    g.fillRoundedRectangle(area, 7.0f);
    g.setColour(Accent());
    g.drawRoundedRectangle(area.reduced(1.0f), 7.0f, 2.0f);
  } else if (index == owner.editPad) {
    g.setColour(PaletteColour(PaletteRole::Ink).withAlpha(0.55f));
    g.drawRoundedRectangle(area.reduced(0.5f), 7.0f, 1.0f);
  } else {
    g.setColour(PaletteColour(PaletteRole::Line));
    g.drawRoundedRectangle(area.reduced(0.5f), 7.0f, 1.0f);
  }

  const int w = getWidth();
  const int h = getHeight();
  g.setFont(MakeUiFont(13.0f, true));
  g.setColour(lit ? Accent() : PaletteColour(PaletteRole::MutedInk));
  g.drawText(juce::String::charToString(chord_keyboard_text::kTriggers[index]),
             juce::Rectangle<int>(0, 0, w, std::min(22, h)), juce::Justification::centred, false);

  // Shows the stored label, then " / ", then the chord's notes; an empty label leaves only the
  // notes under the trigger letter.
  const std::string label = harmony::Label(owner.bank, index);
  juce::String text = juce::String::fromUTF8(label.c_str());
  if (text.isNotEmpty()) text << " / ";
  text << dsp::KeyboardChordText(owner.bank.chord[index]);
  g.setFont(MakeUiFont(12.0f, false));
  g.setColour(PaletteColour(PaletteRole::Ink));
  const int textHeight = h > 26 ? h - 26 : 0;
  g.drawFittedText(text, juce::Rectangle<int>(5, 24, std::max(w - 10, 0), textHeight),
                   juce::Justification::centred, 2, 1.0f);
}

// ---- the view ---------------------------------------------------------------------------------

ChordKeyboardView::ChordKeyboardView() {
  addAndMakeVisible(actions);
  actions.Identify("chords");
  // The rolled patch is copied, handed to onChange and then stored. The actions panel is then
  // rebound to it, and SetBank takes its chord bank.
  actions.onChange = [this](const dsp::Patch& rolled) {
    const dsp::Patch result = rolled;
    if (onChange) onChange(result);
    patch = result;
    BindActions();
    SetBank(patch.performance.keyboard);
  };
  harmony::RefuseFocus(*this);
  setComponentID("chord-keyboard");
  editButton.setComponentID("chord-key-edit");
  notesEditor.setComponentID("chord-key-notes");
  playStyleBox.setComponentID("chord-play-style");

  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    pads[i] = std::make_unique<Pad>(*this, i);
    addAndMakeVisible(*pads[i]);
    // Item ids are the pad index plus one, because a ComboBox id of 0 means no selection;
    // editPadBox.onChange and Select both rely on this offset.
    editPadBox.addItem(juce::String("EDIT ") + chord_keyboard_text::kTriggers[i],
                       static_cast<int>(i) + 1);
  }
  // Play style ids are likewise the style's value plus one.
  for (int i = 0; i < 3; ++i) playStyleBox.addItem(kPlayStyleItems[i], i + 1);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &editPadBox, &playStyleBox, &applyButton, &stopButton, &hintLabel, &sketchButton,
           &editButton}) {
    addAndMakeVisible(*c);
    harmony::RefuseFocus(*c);
  }
  addAndMakeVisible(notesEditor);
  notesEditor.setMultiLine(false);
  notesEditor.setSelectAllWhenFocused(true);
  notesEditor.setTooltip(chord_keyboard_text::kNotesTooltip);
  notesEditor.onReturnKey = [this] { Apply(); };
  // Escape reloads the pad's stored notes over the typed text without opening anything, and hands
  // focus back.
  notesEditor.onEscapeKey = [this] {
    Select(editPad, false);
    if (onFocusReturn) onFocusReturn();
  };
  // Set without notification so that construction does not reach ChangePlayStyle.
  playStyleBox.setSelectedId(1, juce::dontSendNotification);
  playStyleBox.setTooltip(chord_keyboard_text::kPlayStyleTooltip);
  playStyleBox.onChange = [this] {
    ChangePlayStyle(harmony::PlayStyleOfItem(playStyleBox.getSelectedId()));
  };
  editPadBox.onChange = [this] {
    const int id = editPadBox.getSelectedId();
    if (id > 0) Select(static_cast<std::size_t>(id - 1), true);
  };
  hintLabel.setFont(MakeUiFont(11.0f, false));
  applyButton.onClick = [this] { Apply(); };
  stopButton.onClick = [this] {
    Stop();
    if (onFocusReturn) onFocusReturn();
  };
  sketchButton.onClick = [this] {
    if (onSketch) onSketch();
  };
  editButton.setClickingTogglesState(false);
  // The button flips editorOpen itself; resized then sets its text and toggle state from that
  // flag.
  editButton.onClick = [this] {
    editorOpen = !editorOpen;
    resized();
  };

  // Pad 0 is loaded into the editor, and SetLatch(false) sets the play hint and sends the current
  // chord.
  BindActions();
  Select(0, false);
  SetLatch(false);
  lookAndFeelChanged();
}

ChordKeyboardView::~ChordKeyboardView() {
  // Stopping the timer first keeps a strum step from firing during destruction; the empty chord
  // goes straight to onChord rather than through PublishChord.
  stopTimer();
  // Nothing may stay held on the audio side once the deck is gone.
  if (sounding.count != 0 && onChord) onChord(dsp::KeyboardChord{});
}

void ChordKeyboardView::BindActions() {
  actions.SetPatch(patch, dsp::RandomPanel::ChordPads);
}

void ChordKeyboardView::visibilityChanged() {
  if (!isVisible()) Stop();
}

void ChordKeyboardView::lookAndFeelChanged() {
  visual::Tint(*this, Accent());
  hintLabel.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
  notesEditor.setColour(juce::TextEditor::textColourId, PaletteColour(PaletteRole::Ink));
  notesEditor.applyColourToAllText(PaletteColour(PaletteRole::Ink));
  RepaintPads();
}

void ChordKeyboardView::resized() {
  const auto layout = LayoutChordKeyboard(getWidth(), getHeight(), editorOpen);
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) pads[i]->setBounds(layout.pads[i]);
  actions.setBounds(layout.actions);
  stopButton.setBounds(layout.stop);
  playStyleBox.setBounds(layout.playStyle);
  editButton.setBounds(layout.edit);
  editButton.setButtonText(editorOpen ? "DONE" : "EDIT");
  editButton.setToggleState(editorOpen, juce::dontSendNotification);
  sketchButton.setVisible(!editorOpen);
  hintLabel.setVisible(!editorOpen);
  editPadBox.setVisible(editorOpen);
  notesEditor.setVisible(editorOpen);
  applyButton.setVisible(editorOpen);
  sketchButton.setBounds(layout.sketch);
  hintLabel.setBounds(layout.hint);
  editPadBox.setBounds(layout.editPad);
  notesEditor.setBounds(layout.notes);
  applyButton.setBounds(layout.apply);
}

// A finished strum leaves strumPad set, so its pad stays lit until the strum is cancelled.
bool ChordKeyboardView::Lit(std::size_t pad) const {
  const int index = static_cast<int>(pad);
  return index == padState.active || index == strumPad;
}

void ChordKeyboardView::RepaintPads() {
  for (auto& pad : pads)
    if (pad != nullptr) pad->repaint();
}

void ChordKeyboardView::PublishChord(const dsp::KeyboardChord& chord) {
  // Duplicate chords are dropped, so repeated Send calls publish nothing new; `sounding` is
  // updated before the callback runs.
  if (harmony::SameNotes(chord, sounding)) return;
  sounding = chord;
  if (onChord) onChord(chord);
}

void ChordKeyboardView::CancelStrum(bool publishEmpty) {
  stopTimer();
  strumNotes.clear();
  strumPosition = 0;
  strumPad = -1;
  if (publishEmpty) PublishChord(dsp::KeyboardChord{});
}

void ChordKeyboardView::Send() {
  // While a strum runs, its timer alone decides what sounds. Otherwise the active pad's chord
  // sounds, or an empty chord when no pad is active or the bank is disabled.
  if (strumPad >= 0) return;  // a strum holds the sound
  dsp::KeyboardChord chord;
  if (bank.enabled && padState.active >= 0)
    chord = bank.chord[static_cast<std::size_t>(padState.active)];
  PublishChord(chord);
  RepaintPads();
}

void ChordKeyboardView::KeyState(std::size_t pad, bool down) {
  // Ignored for pads out of range or a disabled bank. A press also makes the pad the edited one,
  // without opening the editor.
  if (pad >= dsp::kChordPadCount || !bank.enabled) return;
  const int before = padState.active;
  if (down) {
    Select(pad, false);
    padState.Press(pad);
  } else {
    padState.Release(pad);
  }
  if (padState.active >= 0) {
    // A strum restarts only when the active pad changed; pressing the same pad again keeps the
    // running strum, and Send returns early. When no pad stays active, the strum is dropped and an
    // empty chord is published first.
    if (playStyle != harmony::PlayStyle::Block && padState.active != before)
      StartStrum(static_cast<std::size_t>(padState.active));
    else
      Send();
  } else {
    CancelStrum(true);
    Send();
  }
}

void ChordKeyboardView::StartStrum(std::size_t pad) {
  CancelStrum(false);
  const dsp::KeyboardChord& chord = bank.chord[pad];
  // Up to kChordNoteCount notes are copied, in reverse order for strum down.
  const std::size_t count = std::min<std::size_t>(chord.count, dsp::kChordNoteCount);
  for (std::size_t i = 0; i < count; ++i) strumNotes.push_back(chord.note[i]);
  if (playStyle == harmony::PlayStyle::StrumDown)
    std::reverse(strumNotes.begin(), strumNotes.end());
  strumPosition = 0;
  strumPad = static_cast<int>(pad);
  PublishChord(dsp::KeyboardChord{});  // a strum always begins from silence
  // A chord with no notes ends the strum at once and falls back to Send.
  if (strumNotes.empty()) {
    stopTimer();
    strumPad = -1;
    Send();
    return;
  }
  // The first note sounds at once and each later one after kStrumStepMs. Three notes sound at 0,
  // 28 and 56 ms, and the timer stops after the third.
  timerCallback();
  if (strumPosition < strumNotes.size()) startTimer(kStrumStepMs);
}

void ChordKeyboardView::timerCallback() {
  if (strumPad < 0 || strumPosition >= strumNotes.size()) {
    stopTimer();
    return;
  }
  // Each tick publishes the first strumPosition + 1 notes, so the chord grows by one note at a
  // time.
  const std::span<const int> sounded(strumNotes.data(), strumPosition + 1);
  PublishChord(harmony::FromNotes(sounded));
  ++strumPosition;
  if (strumPosition >= strumNotes.size()) stopTimer();
  RepaintPads();
}

void ChordKeyboardView::SetLatch(bool on) {
  latch = on;
  padState.SetLatch(on);
  // Turning latch off can leave no pad active; any strum is then dropped.
  if (padState.active < 0) CancelStrum(true);
  Send();
  hintLabel.setText(on ? chord_keyboard_text::kLatchHint : chord_keyboard_text::kPlayHint,
                    juce::dontSendNotification);
}

void ChordKeyboardView::SetPlayStyle(harmony::PlayStyle style) {
  ChangePlayStyle(style);
}

void ChordKeyboardView::ChangePlayStyle(harmony::PlayStyle style) {
  const int value = static_cast<int>(style);
  // Values outside the three styles fall back to Block. Choosing the current style returns before
  // Stop, so it changes nothing.
  if (value < 0 || value >= 3) style = harmony::PlayStyle::Block;
  if (style == playStyle) return;
  Stop();
  playStyle = style;
  // Set silently, so a change that came from the box itself does not run its onChange again.
  playStyleBox.setSelectedId(static_cast<int>(style) + 1, juce::dontSendNotification);
  if (onPlayStyle) onPlayStyle(style);
}

void ChordKeyboardView::ReleaseHeld() {
  padState.ReleaseHeld();
  // If padState still has an active pad after the release, that pad's strum keeps going.
  if (padState.active < 0) CancelStrum(true);
  for (auto& pad : pads) pad->pressed = false;
  Send();
}

void ChordKeyboardView::Stop() {
  CancelStrum(true);
  padState.Stop();
  for (auto& pad : pads) pad->pressed = false;
  Send();
}

void ChordKeyboardView::SetBank(const dsp::ChordKeyboard& newBank) {
  // Sound stops when the bank becomes disabled or changes while a strum plays, since the strum's
  // notes were copied from the old bank. The editor text is reloaded only when the edited pad's
  // notes changed and the notes editor does not have keyboard focus.
  const bool changed = !(newBank == bank);
  const bool editedSame = harmony::SameNotes(newBank.chord[editPad], bank.chord[editPad]);
  const bool wasEnabled = bank.enabled;
  bank = newBank;
  if ((wasEnabled && !bank.enabled) || (changed && strumPad >= 0)) Stop();
  if (!editedSame && !notesEditor.hasKeyboardFocus(true)) Select(editPad, false);
  Send();
  repaint();
}

void ChordKeyboardView::Select(std::size_t pad, bool open) {
  if (pad >= dsp::kChordPadCount) return;
  editPad = pad;
  editPadBox.setSelectedId(static_cast<int>(pad) + 1, juce::dontSendNotification);
  notesEditor.setText(dsp::KeyboardChordText(bank.chord[pad]), juce::dontSendNotification);
  if (open) {
    editorOpen = true;
    resized();
    if (notesEditor.isShowing()) notesEditor.grabKeyboardFocus();
  }
  RepaintPads();
}

void ChordKeyboardView::Apply() {
  // Typed flat and sharp signs become b and # before parsing.
  const std::string text = PlainAccidentals(notesEditor.getText()).toStdString();
  const dsp::KeyboardChordParse parsed = dsp::ParseKeyboardChord(text);
  // On a parse error the message replaces the hint, and the typed text stays so it can be
  // corrected.
  if (!parsed.ok()) {
    hintLabel.setText(juce::String(parsed.error), juce::dontSendNotification);
    return;
  }
  bank.chord[editPad] = parsed.chord;
  // The pad's label bytes are cleared along with storing the new chord.
  std::memset(bank.label[editPad], 0, dsp::kChordLabelBytes);
  if (onBankChange) onBankChange(bank);
  // Select reloads the editor with the parsed chord's text, and SetLatch(latch) puts the latch or
  // play hint back over any earlier error.
  Select(editPad, false);
  SetLatch(latch);
  Send();
  if (onFocusReturn) onFocusReturn();
}

}  // namespace vantorel::desktop
