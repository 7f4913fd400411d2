#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dsp/patch.h"

namespace vantorel::dsp {

// What the chord editors show when a typed chord cannot be read.
inline constexpr std::string_view kChordTooLong = "Use up to eight notes, each with an octave.";
inline constexpr std::string_view kChordTooManyNotes = "A pad holds at most eight notes.";
inline constexpr std::string_view kChordExpectedNote = "Expected a note such as C3, F#3 or Eb4.";
inline constexpr std::string_view kChordMissingOctave = "Every note needs an octave: C3 G3 Eb4.";
inline constexpr std::string_view kChordOutOfRange = "Notes must be between C-1 and G9.";
inline constexpr std::string_view kChordRepeatedPitch = "The same pitch appears twice.";
inline constexpr std::string_view kChordMissingSeparator =
    "Separate notes with spaces, commas or dashes.";
inline constexpr std::string_view kChordMissingNoteAfterSeparator =
    "Enter a note after the separator.";
inline constexpr std::string_view kChordEmpty = "Enter at least one note.";

// Longest chord text read at all: eight notes with octaves and separators fit easily.
inline constexpr std::size_t kMaxChordTextBytes = 160;

// Note names of one octave by pitch class: sharps for C and F, flats for E, A and B.
inline constexpr std::array<std::string_view, 12> kNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                            "F#", "G",  "Ab", "A",  "Bb", "B"};

// The result of reading a typed chord: on failure the chord is all zero and `error` says why.
struct KeyboardChordParse {
  KeyboardChord chord;
  std::string error;         // empty exactly when the text was read
  std::size_t position = 0;  // byte where reading stopped on failure

  bool ok() const { return error.empty(); }
};

// Reads 'C3 E3 G3', 'c3,e3-g3' or 'C-1, F#3 - Eb4'. Never throws for any text.
KeyboardChordParse ParseKeyboardChord(std::string_view text);

// "C-1" for 0, "C4" for 60, "G9" for 127; the note is clamped to 0..127 first.
std::string KeyboardNoteName(int note);

// The pad's notes in stored order joined by one space; '' for an empty pad.
std::string KeyboardChordText(const KeyboardChord& chord);

// Terminates every label, clamps notes to 127 and drops repeats, keeping the first of each.
// Allocates nothing.
void SanitizeChordKeyboard(ChordKeyboard& keyboard);

}  // namespace vantorel::dsp
