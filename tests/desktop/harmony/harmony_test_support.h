#pragma once

#include <string>
#include <vector>

#include "dsp/keyboard_chords.h"
#include "dsp/patch.h"

// Chords written as note lists and read back as text, for the harmony tests' tables.
namespace vantorel::desktop::harmony_test {

inline dsp::KeyboardChord Chord(const std::vector<int>& notes) {
  dsp::KeyboardChord chord;
  for (std::size_t i = 0; i < notes.size() && i < dsp::kChordNoteCount; ++i)
    chord.note[i] = static_cast<std::uint8_t>(notes[i]);
  chord.count = static_cast<std::uint8_t>(notes.size());
  return chord;
}

inline std::vector<int> Notes(const dsp::KeyboardChord& chord) {
  return std::vector<int>(chord.note.begin(), chord.note.begin() + chord.count);
}

inline std::string Text(const dsp::KeyboardChord& chord) {
  return dsp::KeyboardChordText(chord);
}

}  // namespace vantorel::desktop::harmony_test
