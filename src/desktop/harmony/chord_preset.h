#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

#include "dsp/patch.h"

namespace vantorel::desktop {

// The saved form of a whole bank of eight chord pads: an XML `Chords` element with eight `Pad`
// children carrying `label` and `notes`. User presets of the kinds "Chords" and "Progressions"
// hold it as their data. Stateless; message thread only.
namespace ChordPreset {

inline constexpr const char* kRootTag = "Chords";
inline constexpr const char* kPadTag = "Pad";
inline constexpr const char* kLabelAttribute = "label";
inline constexpr const char* kNotesAttribute = "notes";
inline constexpr const char* kInvalid = "Invalid chord preset";

// Every pad's label (without control characters) and notes; never fails. The enabled flag is
// not part of the text.
juce::String Encode(const dsp::ChordKeyboard& bank);

// The bank of a chord preset text, enabled and sanitised. Throws std::runtime_error with
// "Invalid chord preset" or the chord reader's own message; never returns a partial bank.
dsp::ChordKeyboard Decode(const juce::String& text);

}  // namespace ChordPreset

// One pad on the system clipboard: "VANTOREL CHORD", the pad's display name and its notes, on
// three lines joined by line feeds.
namespace chord_clipboard {

inline constexpr const char* kHeader = "VANTOREL CHORD";

// The clipboard text of one pad of the bank.
std::string Text(const dsp::ChordKeyboard& bank, std::size_t pad);

// What a paste of some clipboard text does.
struct Paste {
  enum class Kind {
    Nothing,  // a header with fewer than three lines: ignored without a message
    Refused,  // the notes do not read: `message` says why
    Chord,    // `chord` and `name` go into the pad
  };
  Kind kind = Kind::Nothing;
  std::string name;  // line 2 under the header; empty for a bare chord text
  dsp::KeyboardChord chord;
  std::string message;
};

// Reads the clipboard: our own three lines, or any text as a bare chord (line breaks count as
// spaces). Never throws.
Paste Read(const std::string& text);

}  // namespace chord_clipboard

}  // namespace vantorel::desktop
