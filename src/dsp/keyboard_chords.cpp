/*
 * Reads typed chord text into a pad's note list, turns notes back into names, and repairs stored
 * chord keyboards. ParseKeyboardChord walks the text byte by byte: a letter, an optional
 * accidental, an optional minus sign and one octave digit make each note, and whitespace, commas
 * or dashes separate notes. The first problem returns a failure carrying its message and byte
 * position. KeyboardChordText joins names from KeyboardNoteName, and SanitizeChordKeyboard
 * rebuilds each pad in place.
 */
#include "dsp/keyboard_chords.h"

#include <algorithm>
#include <cstdint>

#include "dsp/fixed_text.h"

namespace vantorel::dsp {
namespace {

// The C library's space class in the classic locale, without consulting the global locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Semitone of a note letter within its octave, or -1 for a byte that names no note.
int LetterSemitone(char c) {
  switch (c) {
    case 'C':
    case 'c':
      return 0;
    case 'D':
    case 'd':
      return 2;
    case 'E':
    case 'e':
      return 4;
    case 'F':
    case 'f':
      return 5;
    case 'G':
    case 'g':
      return 7;
    case 'A':
    case 'a':
      return 9;
    case 'B':
    case 'b':
      return 11;
    default:
      return -1;
  }
}

KeyboardChordParse Fail(std::string_view message, std::size_t position) {
  KeyboardChordParse result;
  result.error = std::string(message);
  result.position = position;
  return result;
}

}  // namespace

KeyboardChordParse ParseKeyboardChord(std::string_view text) {
  // The length check comes first, so the loop never reads past kMaxChordTextBytes; the reported
  // position is that limit, not where reading stopped.
  if (text.size() > kMaxChordTextBytes) return Fail(kChordTooLong, kMaxChordTextBytes);

  const std::size_t n = text.size();
  std::size_t i = 0;
  KeyboardChord chord;
  while (i < n && IsSpace(text[i])) ++i;

  while (i < n) {
    // Checked before the next note is read, so a ninth note fails at its first byte even if it is
    // also malformed.
    if (chord.count >= kChordNoteCount) return Fail(kChordTooManyNotes, i);

    const int letter = LetterSemitone(text[i]);
    if (letter < 0) return Fail(kChordExpectedNote, i);
    int semitone = letter;
    ++i;

    // One accidental at most; the flat is lower case only, so 'CB3' misses its octave.
    if (i < n && text[i] == '#') {
      semitone += 1;
      ++i;
    } else if (i < n && text[i] == 'b') {
      semitone -= 1;
      ++i;
    }

    // A '-' straight after the letter or accidental is the octave's sign, never a separator.
    bool negative = false;
    if (i < n && text[i] == '-') {
      negative = true;
      ++i;
    }

    if (i >= n || !IsDigit(text[i])) return Fail(kChordMissingOctave, i);
    const int octave = text[i] - '0';
    ++i;
    // A second digit is refused, so octaves only run from -9 to 9 before the range check.
    if (i < n && IsDigit(text[i])) return Fail(kChordOutOfRange, i);

    // C-1 maps to 0. For example, 'Eb4' gives 3 + 48 + 12 = 63, and 'Cb-1' gives -1 - 12 + 12 =
    // -1, which fails below.
    const int note = semitone + 12 * (negative ? -octave : octave) + 12;
    if (note < 0 || note > 127) return Fail(kChordOutOfRange, i);
    const auto held = chord.note.begin() + chord.count;
    if (std::find(chord.note.begin(), held, static_cast<std::uint8_t>(note)) != held) {
      return Fail(kChordRepeatedPitch, i);
    }
    chord.note[chord.count++] = static_cast<std::uint8_t>(note);

    if (i >= n) break;
    if (IsSpace(text[i])) {
      while (i < n && IsSpace(text[i])) ++i;
      if (i >= n) break;
      // After whitespace, a comma or dash that follows is taken as the separator; otherwise the
      // next note starts at this byte.
      if (text[i] != ',' && text[i] != '-') continue;  // whitespace alone separated the notes
    } else if (text[i] != ',' && text[i] != '-') {
      return Fail(kChordMissingSeparator, i);
    }
    ++i;  // the separator
    while (i < n && IsSpace(text[i])) ++i;
    // A trailing separator such as 'C3,' fails here, while trailing whitespace alone ends the loop
    // cleanly.
    if (i >= n) return Fail(kChordMissingNoteAfterSeparator, i);
  }

  // Empty or all-whitespace text arrives here with no notes.
  if (chord.count == 0) return Fail(kChordEmpty, i);
  KeyboardChordParse result;
  result.chord = chord;
  return result;
}

std::string KeyboardNoteName(int note) {
  const int clamped = std::clamp(note, 0, 127);
  // For example, 61 gives "C#" plus 61 / 12 - 1 = 4, which makes "C#4".
  std::string name(kNames[static_cast<std::size_t>(clamped % 12)]);
  name += std::to_string(clamped / 12 - 1);
  return name;
}

std::string KeyboardChordText(const KeyboardChord& chord) {
  std::string text;
  const std::size_t count = std::min<std::size_t>(chord.count, kChordNoteCount);
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += ' ';
    text += KeyboardNoteName(chord.note[k]);
  }
  return text;
}

void SanitizeChordKeyboard(ChordKeyboard& keyboard) {
  for (auto& label : keyboard.label) SanitizeFixedText(label, kChordLabelBytes);
  for (auto& pad : keyboard.chord) {
    // The pad is copied before it is cleared because it is rebuilt in place. Notes above 127
    // become 127, so several high notes can merge into one.
    const KeyboardChord taken = pad;
    const std::size_t count = std::min<std::size_t>(taken.count, kChordNoteCount);
    pad = KeyboardChord{};
    for (std::size_t k = 0; k < count; ++k) {
      const auto note = std::min<std::uint8_t>(taken.note[k], 127);
      const auto held = pad.note.begin() + pad.count;
      if (std::find(pad.note.begin(), held, note) == held) pad.note[pad.count++] = note;
    }
  }
}

}  // namespace vantorel::dsp
