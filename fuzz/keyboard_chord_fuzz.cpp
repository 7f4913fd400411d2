// Feeds arbitrary text to the chord parser: it must answer with either a chord or a message,
// never both and never a partly filled chord, and the printed form of every chord it accepts
// must read back as the same chord.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dsp/keyboard_chords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel::dsp;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const KeyboardChordParse parse = ParseKeyboardChord(text);
  if (!parse.error.empty()) {
    if (!(parse.chord == KeyboardChord{})) std::abort();
    return 0;
  }
  const KeyboardChord& chord = parse.chord;
  if (chord.count < 1 || chord.count > kChordNoteCount) std::abort();
  for (std::size_t k = 0; k < kChordNoteCount; ++k) {
    if (k < chord.count ? chord.note[k] > 127 : chord.note[k] != 0) std::abort();
  }

  const std::string printed = KeyboardChordText(chord);
  const KeyboardChordParse again = ParseKeyboardChord(printed);
  if (!again.error.empty() || !(again.chord == chord)) std::abort();

  // An accepted chord is already what the pad sanitiser would keep.
  ChordKeyboard bank;
  bank.chord[0] = chord;
  SanitizeChordKeyboard(bank);
  if (!(bank.chord[0] == chord)) std::abort();
  return 0;
}
