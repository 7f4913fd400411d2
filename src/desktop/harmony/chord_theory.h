#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/patch.h"

// The chord vocabulary of the editor: 64 chord qualities, 12 root names and 14 voicings, and the
// pure functions that build, thin, invert, transpose and voice-lead chords, spell and read chord
// symbols and name chord pads. Nothing here keeps state, throws or reports errors: an impossible
// request gives the empty chord, leaves a chord untouched or returns none. Message thread only.
namespace vantorel::desktop::harmony {

inline constexpr std::size_t kQualityCount = 64;
inline constexpr std::size_t kVoicingCount = 14;
inline constexpr std::size_t kMaxQualityIntervals = 8;

// Root names by pitch class, always spelled with flats.
inline constexpr std::array<std::string_view, 12> kRoots = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                            "Gb", "G",  "Ab", "A",  "Bb", "B"};

// An index 0..63 into kQualityDefinitions.
using Quality = int;

struct QualityDefinition {
  std::string_view name;         // shown in pickers
  std::string_view symbol;       // suffix after the root in chord symbols ("" for major)
  std::string_view category;     // heading the pickers group it under
  std::string_view description;  // one sentence of guidance
  // Semitones above the root, ascending, first 0; tones above 11 keep their authored octave.
  // Unused slots stay 0, so the chord's tones end at the first 0 after the root.
  std::array<int, kMaxQualityIntervals> intervals;

  constexpr std::span<const int> Intervals() const {
    std::size_t count = 1;
    while (count < intervals.size() && intervals[count] != 0) ++count;
    return {intervals.data(), count};
  }
};

extern const std::array<QualityDefinition, kQualityCount> kQualityDefinitions;
// The display names of kQualityDefinitions in the same order, for pickers.
extern const std::array<std::string_view, kQualityCount> kQualities;

enum class Voicing : int {
  Close = 0,
  Shell = 1,
  Open = 2,
  Drop2 = 3,
  RootlessA = 4,
  Drop3 = 5,
  Drop24 = 6,
  Spread = 7,
  OctaveBass = 8,
  RootlessB = 9,
  GuideTones = 10,
  WideRootless = 11,
  UpperStructure = 12,
  Stacked = 13,
};

// The editor's caption and guidance text of each voicing, by value.
extern const std::array<std::string_view, kVoicingCount> kVoicingCaptions;
extern const std::array<std::string_view, kVoicingCount> kVoicingDescriptions;

struct VoicingOptions {
  // Times the lowest tone moves above the top (at most the chord size minus one); 0 or less:
  // as voiced.
  std::int32_t inversion = 0;
  // A note whose pitch class must sound lowest (a slash bass); negative: none.
  std::int32_t bass = -1;
  // Voices to thin or thicken to (1 and 2 mean 2, at most 8); 0 or less: as voiced.
  std::int32_t voices = 0;
};

// How a chord pad is auditioned; values of 3 and above are treated as Block.
enum class PlayStyle : int { Block = 0, StrumUp = 1, StrumDown = 2 };

// The style of item `id` (from 1) of a play-style menu: Block, Strum up, Strum down.
PlayStyle PlayStyleOfItem(int id);

// Whether two chords hold the same notes.
bool SameNotes(const dsp::KeyboardChord& a, const dsp::KeyboardChord& b);

// A chord symbol read back: pitch classes 0..11, bass -1 when there is no slash bass.
struct ParsedChord {
  int root = 0;
  Quality quality = 0;
  int bass = -1;

  friend bool operator==(const ParsedChord&, const ParsedChord&) = default;
};

// A voiced chord from a root note, quality and voicing; empty (count 0) when it cannot be built.
dsp::KeyboardChord Make(int root, Quality quality, Voicing voicing, VoicingOptions options);

// The chord thinned (least important tones first) or thickened (octave doublings) to `voices`.
dsp::KeyboardChord LimitVoices(const dsp::KeyboardChord& chord, int voices, int root,
                               Quality quality);

// How much a note matters to the chord: higher is more defining.
int TonePriority(int note, int root, Quality quality);

// Moves every note; false, with the chord unchanged, when a note would leave 0..127.
bool Transpose(dsp::KeyboardChord& chord, int semitones);

// Moves the lowest note above the top (direction above 0) or the highest below the bottom;
// false, with the chord unchanged, when the result would leave the MIDI range.
bool Invert(dsp::KeyboardChord& chord, int direction);

// The voicing of `chord` that moves least from `previous`.
dsp::KeyboardChord VoiceLead(const dsp::KeyboardChord& chord, const dsp::KeyboardChord& previous,
                             bool keepBass, bool octaveShiftsOnly);

// "Dm7b5", "Ab", "C/G"; empty for a quality outside the table.
std::string Symbol(int root, Quality quality, int bass);

// The pitch class of "C", "F#" or "Bb" (modulo 12), or none.
std::optional<int> NamedPitchClass(std::string_view text);

// Reads "Bb13", "Ebm(maj7)/D" or "G7alt"; none for anything else.
std::optional<ParsedChord> ParsedSymbol(std::string_view text);

// Stores at most 31 bytes of `text` as the pad's label without cutting a UTF-8 character; a pad
// index above 7 does nothing.
void SetName(dsp::ChordKeyboard& bank, std::size_t pad, std::string_view text);

// The pad's label text (bytes up to the first zero); empty for an index above 7.
std::string Label(const dsp::ChordKeyboard& bank, std::size_t pad);

// The pad's display name: its label, else "CHORD n" when it has notes, else "REST".
std::string Name(const dsp::ChordKeyboard& bank, std::size_t pad);

// Sorted, without repeats, notes 0..127 only, at most 8.
dsp::KeyboardChord FromNotes(std::span<const int> notes);

// The building blocks of Make, on lists of signed semitones.
namespace chord_detail {
using Tones = std::vector<int>;

int PitchClass(int note);
Tones Closed(std::span<const int> intervals);
int Third(std::span<const int> intervals);
int Seventh(std::span<const int> intervals);
Tones Shell(std::span<const int> intervals, bool withRoot);
Tones LeadFrom(Tones tones, int lead);
void RemoveDuplicatePitch(Tones& tones);
bool FitMidi(Tones& tones);
}  // namespace chord_detail

}  // namespace vantorel::desktop::harmony
