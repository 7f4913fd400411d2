// Feeds arbitrary bytes to the chord preset reader and the chord clipboard reader. The preset
// reader must refuse the text with a message or return a bank that comes back the same after
// being written and read again; the clipboard reader must never throw, and a chord it accepts
// must come back the same through the clipboard text the sketchpad writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "desktop/harmony/chord_preset.h"
#include "desktop/harmony/chord_theory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel;
  using namespace vantorel::desktop;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  try {
    const dsp::ChordKeyboard bank =
        ChordPreset::Decode(juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size())));
    Check(bank.enabled);
    for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad) {
      Check(bank.chord[pad].count <= dsp::kChordNoteCount);
      Check(bank.label[pad][dsp::kChordLabelBytes - 1] == 0);
    }
    Check(ChordPreset::Decode(ChordPreset::Encode(bank)) == bank);
  } catch (const std::runtime_error& error) {
    Check(error.what()[0] != '\0');
  }

  const chord_clipboard::Paste paste = chord_clipboard::Read(bytes);
  if (paste.kind == chord_clipboard::Paste::Kind::Refused) Check(!paste.message.empty());
  if (paste.kind == chord_clipboard::Paste::Kind::Chord) {
    Check(paste.chord.count >= 1 && paste.chord.count <= dsp::kChordNoteCount);
    dsp::ChordKeyboard bank;
    bank.chord[0] = paste.chord;
    harmony::SetName(bank, 0, paste.name);
    const chord_clipboard::Paste again = chord_clipboard::Read(chord_clipboard::Text(bank, 0));
    Check(again.kind == chord_clipboard::Paste::Kind::Chord && again.chord == paste.chord);
  }
  return 0;
}
