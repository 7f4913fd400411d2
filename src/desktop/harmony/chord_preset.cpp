/*
 * Converts a chord-pad bank to and from its XML preset text, and one pad to and from a three-line
 * clipboard text. Encode writes one Pad child per pad, holding a cleaned label and the notes text.
 * Decode parses the text with ParseGuardedXml and requires exactly kChordPadCount element
 * children, all tagged Pad. It reads each pad's notes through the shared chord parser and
 * sanitises the finished bank. The clipboard Text joins header, display name and notes. Read
 * accepts that form, or treats any other text as bare notes.
 */
#include "desktop/harmony/chord_preset.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "desktop/foundation/guarded_xml.h"
#include "desktop/harmony/chord_theory.h"
#include "dsp/keyboard_chords.h"

namespace vantorel::desktop {

namespace ChordPreset {

namespace {

// A label is a one-line caption: control characters have no place in it, and most of them
// cannot be held in XML at all (a written "&#6;" would make the whole preset unreadable), so
// they are left out both when a preset is written and when one is read.
juce::String LabelText(const juce::String& text) {
  juce::String kept;
  for (const juce::juce_wchar c : text)
    if (c >= 0x20 && c != 0x7f && IsXmlCharacter(c)) kept += c;
  return kept;
}

}  // namespace

juce::String Encode(const dsp::ChordKeyboard& bank) {
  juce::XmlElement root(kRootTag);
  for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad) {
    auto* element = root.createNewChildElement(kPadTag);
    element->setAttribute(kLabelAttribute,
                          LabelText(juce::String::fromUTF8(harmony::Label(bank, pad).c_str())));
    element->setAttribute(kNotesAttribute, juce::String(dsp::KeyboardChordText(bank.chord[pad])));
  }
  return root.toString();
}

dsp::ChordKeyboard Decode(const juce::String& text) {
  const std::unique_ptr<juce::XmlElement> root = ParseGuardedXml(text);
  if (root == nullptr || !root->hasTagName(kRootTag)) throw std::runtime_error(kInvalid);
  std::vector<const juce::XmlElement*> pads;
  // Text nodes, such as whitespace between Pad elements, are skipped, so only element children
  // count toward the required pad count.
  for (const auto* child : root->getChildIterator())
    if (!child->isTextElement()) pads.push_back(child);
  if (pads.size() != dsp::kChordPadCount) throw std::runtime_error(kInvalid);

  dsp::ChordKeyboard bank;
  bank.enabled = true;
  // Every label starts zeroed before SetName fills it from the preset.
  std::memset(bank.label, 0, sizeof bank.label);
  for (std::size_t k = 0; k < pads.size(); ++k) {
    const juce::XmlElement& element = *pads[k];
    if (!element.hasTagName(kPadTag)) throw std::runtime_error(kInvalid);
    // A missing or empty notes attribute leaves the pad as a value-initialised chord. Notes that
    // fail to parse abort the whole decode with the parser's message.
    bank.chord[k] = dsp::KeyboardChord{};
    const std::string notes = element.getStringAttribute(kNotesAttribute).toStdString();
    if (!notes.empty()) {
      const dsp::KeyboardChordParse parsed = dsp::ParseKeyboardChord(notes);
      if (!parsed.ok()) throw std::runtime_error(parsed.error);
      bank.chord[k] = parsed.chord;
    }
    harmony::SetName(bank, k, LabelText(element.getStringAttribute(kLabelAttribute)).toStdString());
  }
  dsp::SanitizeChordKeyboard(bank);
  return bank;
}

}  // namespace ChordPreset

namespace chord_clipboard {

std::string Text(const dsp::ChordKeyboard& bank, std::size_t pad) {
  const dsp::KeyboardChord chord =
      pad < dsp::kChordPadCount ? bank.chord[pad] : dsp::KeyboardChord{};
  return std::string(kHeader) + "\n" + harmony::Name(bank, pad) + "\n" +
         dsp::KeyboardChordText(chord);
}

namespace {

// Lines end at a line feed, a carriage return, or both in that order.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CR followed directly by LF is consumed as one break, so "a\r\nb" yields two lines, not
      // three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

Paste Read(const std::string& text) {
  Paste paste;
  std::string notes;
  const std::string header = std::string(kHeader) + "\n";
  // Only text that begins with the header and a line feed takes the three-line path; the header
  // with no line feed after it is parsed as notes.
  if (text.starts_with(header)) {
    const auto lines = Lines(text);
    if (lines.size() < 3) return paste;
    paste.name = lines[1];
    // Lines after the third are ignored.
    notes = lines[2];
  } else {
    notes = text;
    for (char& c : notes)
      if (c == '\r' || c == '\n') c = ' ';
  }
  const dsp::KeyboardChordParse parsed = dsp::ParseKeyboardChord(notes);
  if (!parsed.ok()) {
    paste.kind = Paste::Kind::Refused;
    paste.message = parsed.error;
    return paste;
  }
  paste.kind = Paste::Kind::Chord;
  paste.chord = parsed.chord;
  return paste;
}

}  // namespace chord_clipboard

}  // namespace vantorel::desktop
