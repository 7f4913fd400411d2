/*
 * Turns a root, a quality and a voicing into a MIDI chord, then reshapes chords by inversion,
 * transposition, voice thinning and voice leading, and reads and writes chord symbols and pad
 * labels. `Make` is the main path: `Shape` gives tones as semitones above the root, then inversion
 * turns, the root offset, an optional slash bass, `chord_detail::FitMidi` and an optional
 * `LimitVoices` pass follow in that order. Every later step works on the sorted list from the step
 * before. Each function takes a chord or bank by value or reference and keeps no state of its own;
 * the tables here are constant and read only.
 */
#include "desktop/harmony/chord_theory.h"

#include <algorithm>
#include <cstring>

namespace vantorel::desktop::harmony {

namespace {

// One entry per quality: display name, symbol, group, description and intervals in semitones above
// the root. A `Quality` value is used directly as an index into this table, so the entry order
// defines the quality numbering. Every interval list starts at 0, which `Shape`'s Open case relies
// on when it lowers the front tone as the root. Intervals may pass the octave (ninths at 14, up to
// 28 for quintal). `ParsedSymbol` returns the first entry whose symbol matches, and Major's empty
// symbol is what lets a bare root such as "C" parse.
constexpr std::array<QualityDefinition, kQualityCount> kQualityTable = {{
    {"Major", "", "Triads & simple", "Major third and perfect fifth.", {0, 4, 7}},
    {"Minor", "m", "Triads & simple", "Minor third and perfect fifth.", {0, 3, 7}},
    {"maj7", "maj7", "Sevenths", "Major triad with a major seventh.", {0, 4, 7, 11}},
    {"m7", "m7", "Sevenths", "Minor triad with a minor seventh.", {0, 3, 7, 10}},
    {"7", "7", "Sevenths", "Major triad with a minor seventh.", {0, 4, 7, 10}},
    {"maj9", "maj9", "Extended", "Major seventh with a natural ninth.", {0, 4, 7, 11, 14}},
    {"m9", "m9", "Extended", "Minor seventh with a natural ninth.", {0, 3, 7, 10, 14}},
    {"9", "9", "Extended", "Dominant seventh with a natural ninth.", {0, 4, 7, 10, 14}},
    {"sus2", "sus2", "Suspended", "Second replaces the third.", {0, 2, 7}},
    {"sus4", "sus4", "Suspended", "Fourth replaces the third.", {0, 5, 7}},
    {"7sus4",
     "7sus4",
     "Suspended",
     "Suspended fourth with a minor seventh; no third.",
     {0, 5, 7, 10}},
    {"m7b5", "m7b5", "Sevenths", "Minor third, diminished fifth and minor seventh.", {0, 3, 6, 10}},
    {"dim7",
     "dim7",
     "Sevenths",
     "Diminished seventh: four evenly spaced minor thirds.",
     {0, 3, 6, 9}},
    {"m(maj7)", "m(maj7)", "Sevenths", "Minor triad with a major seventh.", {0, 3, 7, 11}},
    {"7b9",
     "7b9",
     "Altered dominants",
     "Dominant seventh with a flattened ninth.",
     {0, 4, 7, 10, 13}},
    {"6", "6", "Added tones & sixths", "Major triad with a sixth; no seventh.", {0, 4, 7, 9}},
    {"m6",
     "m6",
     "Added tones & sixths",
     "Minor triad with a major sixth; no seventh.",
     {0, 3, 7, 9}},
    {"13",
     "13",
     "Extended",
     "Dominant seventh, ninth and thirteenth; fifth and eleventh omitted.",
     {0, 4, 10, 14, 21}},
    {"Power / 5",
     "5",
     "Triads & simple",
     "Root and perfect fifth; no major or minor third.",
     {0, 7}},
    {"Diminished", "dim", "Triads & simple", "Minor third and diminished fifth.", {0, 3, 6}},
    {"Augmented", "aug", "Triads & simple", "Major third and augmented fifth.", {0, 4, 8}},
    {"add9",
     "add9",
     "Added tones & sixths",
     "Major triad with a ninth; no seventh.",
     {0, 4, 7, 14}},
    {"m(add9)",
     "m(add9)",
     "Added tones & sixths",
     "Minor triad with a ninth; no seventh.",
     {0, 3, 7, 14}},
    {"add11",
     "add11",
     "Added tones & sixths",
     "Major triad with an eleventh; the third is retained.",
     {0, 4, 7, 17}},
    {"m(add11)",
     "m(add11)",
     "Added tones & sixths",
     "Minor triad with an eleventh; no seventh.",
     {0, 3, 7, 17}},
    {"add#11",
     "add#11",
     "Added tones & sixths",
     "Major triad with a raised eleventh; perfect fifth retained.",
     {0, 4, 7, 18}},
    {"6/9",
     "6/9",
     "Added tones & sixths",
     "Major sixth and ninth, without a seventh.",
     {0, 4, 7, 9, 14}},
    {"m6/9",
     "m6/9",
     "Added tones & sixths",
     "Minor triad with a major sixth and ninth; no seventh.",
     {0, 3, 7, 9, 14}},
    {"maj7#11",
     "maj7#11",
     "Extended",
     "Major seventh with a raised eleventh; fifth retained.",
     {0, 4, 7, 11, 18}},
    {"maj7#5",
     "maj7#5",
     "Sevenths",
     "Augmented triad with a major seventh; no perfect fifth.",
     {0, 4, 8, 11}},
    {"maj7b5",
     "maj7b5",
     "Sevenths",
     "Major seventh with a flattened fifth; no perfect fifth.",
     {0, 4, 6, 11}},
    {"7#5",
     "7#5",
     "Altered dominants",
     "Augmented dominant seventh; no perfect fifth.",
     {0, 4, 8, 10}},
    {"7b5",
     "7b5",
     "Altered dominants",
     "Dominant seventh with a flattened fifth; no perfect fifth.",
     {0, 4, 6, 10}},
    {"m9b5",
     "m9b5",
     "Extended",
     "Half-diminished seventh with a natural ninth.",
     {0, 3, 6, 10, 14}},
    {"dim(maj7)", "dim(maj7)", "Sevenths", "Diminished triad with a major seventh.", {0, 3, 6, 11}},
    {"maj11",
     "maj11",
     "Extended",
     "Full major eleventh; the major third and natural eleventh create tension.",
     {0, 4, 7, 11, 14, 17}},
    {"m11", "m11", "Extended", "Minor seventh with a ninth and eleventh.", {0, 3, 7, 10, 14, 17}},
    {"11",
     "11",
     "Extended",
     "Full dominant eleventh, including its third; use 9sus4 for a suspended sound.",
     {0, 4, 7, 10, 14, 17}},
    {"maj13",
     "maj13",
     "Extended",
     "Major seventh with ninth and thirteenth; natural eleventh omitted.",
     {0, 4, 7, 11, 14, 21}},
    {"m13",
     "m13",
     "Extended",
     "Full minor thirteenth with a natural sixth, ninth and eleventh.",
     {0, 3, 7, 10, 14, 17, 21}},
    {"m(maj9)",
     "m(maj9)",
     "Extended",
     "Minor major seventh with a natural ninth.",
     {0, 3, 7, 11, 14}},
    {"m(maj11)",
     "m(maj11)",
     "Extended",
     "Minor major seventh with ninth and eleventh.",
     {0, 3, 7, 11, 14, 17}},
    {"m11b5",
     "m11b5",
     "Extended",
     "Half-diminished seventh with ninth and eleventh.",
     {0, 3, 6, 10, 14, 17}},
    {"7#9",
     "7#9",
     "Altered dominants",
     "Dominant seventh with a raised ninth; major third retained.",
     {0, 4, 7, 10, 15}},
    {"7#11",
     "7#11",
     "Altered dominants",
     "Dominant seventh with a raised eleventh; perfect fifth retained.",
     {0, 4, 7, 10, 18}},
    {"7b13",
     "7b13",
     "Altered dominants",
     "Dominant seventh with a flattened thirteenth; perfect fifth retained.",
     {0, 4, 7, 10, 20}},
    {"9#11",
     "9#11",
     "Altered dominants",
     "Dominant ninth with a raised eleventh.",
     {0, 4, 7, 10, 14, 18}},
    {"9b13",
     "9b13",
     "Altered dominants",
     "Dominant ninth with a flattened thirteenth.",
     {0, 4, 7, 10, 14, 20}},
    {"13b9",
     "13b9",
     "Altered dominants",
     "Dominant seventh, flattened ninth and natural thirteenth; fifth omitted.",
     {0, 4, 10, 13, 21}},
    {"13#9",
     "13#9",
     "Altered dominants",
     "Dominant seventh, raised ninth and natural thirteenth; fifth omitted.",
     {0, 4, 10, 15, 21}},
    {"7b9#11",
     "7b9#11",
     "Altered dominants",
     "Dominant seventh with flattened ninth and raised eleventh; fifth omitted.",
     {0, 4, 10, 13, 18}},
    {"7#9b13",
     "7#9b13",
     "Altered dominants",
     "Dominant seventh with raised ninth and flattened thirteenth; fifth omitted.",
     {0, 4, 10, 15, 20}},
    {"7b9b13",
     "7b9b13",
     "Altered dominants",
     "Dominant seventh with flattened ninth and thirteenth; fifth omitted.",
     {0, 4, 10, 13, 20}},
    {"7#5b9",
     "7#5b9",
     "Altered dominants",
     "Augmented dominant seventh with a flattened ninth.",
     {0, 4, 8, 10, 13}},
    {"7#5#9",
     "7#5#9",
     "Altered dominants",
     "Augmented dominant seventh with a raised ninth.",
     {0, 4, 8, 10, 15}},
    {"7b5b9",
     "7b5b9",
     "Altered dominants",
     "Dominant seventh with flattened fifth and ninth.",
     {0, 4, 6, 10, 13}},
    {"7alt",
     "7alt",
     "Altered dominants",
     "Both altered fifths and both altered ninths, with third and seventh; no natural fifth or "
     "ninth.",
     {0, 4, 6, 8, 10, 13, 15}},
    {"9sus4",
     "9sus4",
     "Suspended",
     "Suspended dominant ninth, without a third.",
     {0, 5, 7, 10, 14}},
    {"13sus4",
     "13sus4",
     "Suspended",
     "Suspended dominant thirteenth, without a third.",
     {0, 5, 7, 10, 14, 21}},
    {"7sus4b9",
     "7sus4b9",
     "Suspended",
     "Suspended dominant seventh with a flattened ninth; no third.",
     {0, 5, 7, 10, 13}},
    {"maj7sus2",
     "maj7sus2",
     "Suspended",
     "Suspended second with a major seventh, without a third.",
     {0, 2, 7, 11}},
    {"maj7sus4",
     "maj7sus4",
     "Suspended",
     "Suspended fourth with a major seventh, without a third.",
     {0, 5, 7, 11}},
    {"Quartal / fourths",
     "quartal",
     "Stacked intervals",
     "Five perfect fourths-based voices. Choose Stacked for the literal fourths spacing.",
     {0, 5, 10, 15, 20}},
    {"Quintal / fifths",
     "quintal",
     "Stacked intervals",
     "Five perfect fifths-based voices. Choose Stacked for the literal fifths spacing.",
     {0, 7, 14, 21, 28}},
}};

// Built at compile time so that `kQualities[i]` is always the name of `kQualityDefinitions[i]`.
constexpr std::array<std::string_view, kQualityCount> QualityNames() {
  std::array<std::string_view, kQualityCount> names{};
  for (std::size_t i = 0; i < kQualityCount; ++i) names[i] = kQualityTable[i].name;
  return names;
}

}  // namespace

const std::array<QualityDefinition, kQualityCount> kQualityDefinitions = kQualityTable;
const std::array<std::string_view, kQualityCount> kQualities = QualityNames();

// One caption per voicing, in the same order as the `Shape` switch cases and as
// `kVoicingDescriptions`.
const std::array<std::string_view, kVoicingCount> kVoicingCaptions = {
    "Close",
    "Shell / root + guides",
    "Open / bass + upper voices",
    "Drop 2",
    "Rootless A / third-led",
    "Drop 3",
    "Drop 2 + 4",
    "Spread / alternating octaves",
    "Octave bass",
    "Rootless B / seventh-led",
    "Guide tones / no root",
    "Wide rootless",
    "Upper structure / lean",
    "Stacked / extended intervals",
};
const std::array<std::string_view, kVoicingCount> kVoicingDescriptions = {
    "All distinct chord tones folded into one octave above the root.",
    "Root, third or suspension and seventh; explicit alterations retained. Added-tone chords "
    "without a seventh retain their tones.",
    "Low root bass with upper chord tones and extensions; optional perfect fifth omitted in larger "
    "chords.",
    "Close position, with the second-highest voice lowered one octave.",
    "Root removed by pitch class; upper tones voiced from the third. Use with a bass part.",
    "Close position, with the third-highest voice lowered one octave.",
    "Close position, with the second- and fourth-highest voices lowered one octave.",
    "Alternate chord voices spread across two octaves while retaining every chord tone.",
    "Close chord with a second root one octave below it.",
    "Root removed, with the seventh or highest guide at the bottom of the upper structure.",
    "Third and seventh, retaining explicit alterations. Chords without a seventh use their upper "
    "tones.",
    "Rootless upper voices spread over two octaves. Use with a separate bass part.",
    "Root removed; optional perfect fifth omitted in larger chords. Thirds, sevenths and "
    "extensions remain.",
    "Root-position intervals retain their authored octaves, including ninths, elevenths and "
    "thirteenths.",
};

namespace chord_detail {

// Also wraps negative notes into 0..11: -1 gives ((-1 % 12) + 12) % 12 = 11.
int PitchClass(int note) {
  return ((note % 12) + 12) % 12;
}

namespace {

bool Contains(std::span<const int> values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Removes exact repeats only; the same pitch class in two octaves stays.
void SortUnique(Tones& tones) {
  std::sort(tones.begin(), tones.end());
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
}

}  // namespace

// Folds every interval into one octave. maj9 {0,4,7,11,14} becomes {0,2,4,7,11}, so the ninth sits
// below the third.
Tones Closed(std::span<const int> intervals) {
  Tones tones;
  for (const int interval : intervals) tones.push_back(PitchClass(interval));
  SortUnique(tones);
  return tones;
}

// Prefers a major third, then a minor third, then a fourth, then a second. With none of these it
// falls back to the second interval. Power {0,7} gives 7, and a single interval gives 0.
int Third(std::span<const int> intervals) {
  for (const int candidate : {4, 3, 5, 2})
    if (Contains(intervals, candidate)) return candidate;
  return intervals.size() >= 2 ? intervals[1] : 0;
}

// Returns -1 when the chord has no seventh. A 9 counts as a seventh only with 3 and 6 beside it,
// as in dim7; m6 {0,3,7,9} has no 6 and so gets -1.
int Seventh(std::span<const int> intervals) {
  if (Contains(intervals, 11)) return 11;
  if (Contains(intervals, 10)) return 10;
  if (Contains(intervals, 3) && Contains(intervals, 6) && Contains(intervals, 9)) return 9;
  return -1;
}

// Without a seventh the chord keeps every interval, and the root (any tone of pitch class 0) goes
// only when `withRoot` is false. With a seventh it keeps root, third and seventh plus any
// alteration present. 7b9 {0,4,7,10,13} gives {0,4,10,13}.
Tones Shell(std::span<const int> intervals, bool withRoot) {
  const int seventh = Seventh(intervals);
  if (seventh < 0) {
    Tones tones(intervals.begin(), intervals.end());
    if (!withRoot) std::erase_if(tones, [](int tone) { return PitchClass(tone) == 0; });
    return tones;
  }
  Tones tones;
  if (withRoot) tones.push_back(0);
  tones.push_back(Third(intervals));
  tones.push_back(seventh);
  // Flat five, sharp five, flat nine, sharp nine, sharp eleven, flat thirteen define the colour
  // of an altered chord, so a shell keeps them.
  for (const int alteration : {6, 8, 13, 15, 18, 20})
    if (Contains(intervals, alteration)) tones.push_back(alteration);
  SortUnique(tones);
  return tones;
}

// Lifts each tone below `lead` by one octave so that `lead` becomes the bottom. For closed tones
// in 0..11 this is one rotation. m9 without its root, {2,3,7,10}, led from 3 gives {3,7,10,14}.
Tones LeadFrom(Tones tones, int lead) {
  for (int& tone : tones)
    if (tone < lead) tone += 12;
  std::sort(tones.begin(), tones.end());
  return tones;
}

// Scans from the top and drops only the highest note whose pitch class repeats a lower one. It
// removes at most one note and does nothing when all pitch classes differ.
void RemoveDuplicatePitch(Tones& tones) {
  for (std::size_t i = tones.size(); i-- > 1;) {
    for (std::size_t j = 0; j < i; ++j) {
      if (PitchClass(tones[j]) == PitchClass(tones[i])) {
        tones.erase(tones.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
}

bool FitMidi(Tones& tones) {
  if (tones.empty()) return false;
  std::sort(tones.begin(), tones.end());
  if (tones.back() - tones.front() > 127) return false;
  while (tones.front() < 0)
    for (int& tone : tones) tone += 12;
  while (tones.back() > 127)
    for (int& tone : tones) tone -= 12;
  return tones.front() >= 0;
}

}  // namespace chord_detail

namespace {

using chord_detail::PitchClass;
using chord_detail::SortUnique;
using chord_detail::Tones;

bool ValidQuality(Quality quality) {
  return quality >= 0 && quality < static_cast<int>(kQualityCount);
}

// No range check here; every caller tests `ValidQuality` first.
std::span<const int> IntervalsOf(Quality quality) {
  return kQualityDefinitions[static_cast<std::size_t>(quality)].Intervals();
}

// Clamps `count` to the array size so a corrupt count never reads past the notes.
Tones NotesOf(const dsp::KeyboardChord& chord) {
  const std::size_t count = std::min<std::size_t>(chord.count, dsp::kChordNoteCount);
  Tones notes;
  for (std::size_t i = 0; i < count; ++i) notes.push_back(chord.note[i]);
  return notes;
}

// Notes already in range, at most eight, stored as given.
dsp::KeyboardChord ChordOf(const Tones& notes) {
  dsp::KeyboardChord chord;
  // Notes past the chord's capacity are dropped, and the count is clamped to match.
  for (std::size_t i = 0; i < notes.size() && i < dsp::kChordNoteCount; ++i)
    chord.note[i] = static_cast<std::uint8_t>(notes[i]);
  chord.count = static_cast<std::uint8_t>(std::min(notes.size(), dsp::kChordNoteCount));
  return chord;
}

// The pitch class of `low` placed just above `high`.
int JustAbove(int high, int low) {
  // The result is always 1 to 12 semitones above `high`. With high 19 and low 0, PitchClass(19) =
  // 7 and the result is 19 + 12 - 7 = 24.
  return high + 12 - PitchClass(high - low);
}

Tones WithoutRoot(Tones tones) {
  // Removes only the exact 0; callers pass closed tones in 0..11, where that is the only root.
  std::erase_if(tones, [](int tone) { return tone == 0; });
  return tones;
}

void RaiseAlternate(Tones& tones) {
  // Lifts the 2nd, 4th, 6th… tones by an octave, spreading a close chord over two octaves.
  for (std::size_t i = 1; i < tones.size(); i += 2) tones[i] += 12;
}

// Returns tones as semitones from the root, unsorted, sometimes negative or above the octave;
// `Make` sorts them afterwards. Drop2 of maj7 turns closed {0,4,7,11} into {0,4,-5,11}, which
// sorts to {-5,0,4,11}.
Tones Shape(std::span<const int> intervals, Voicing voicing) {
  const Tones closed = chord_detail::Closed(intervals);
  Tones tones;
  switch (voicing) {
    case Voicing::Close:
      return closed;
    case Voicing::Shell:
      return chord_detail::Shell(intervals, true);
    case Voicing::Open:
      // Open keeps the authored octaves, drops the perfect fifth only from chords of five or more
      // tones, and puts the root an octave down.
      tones.assign(intervals.begin(), intervals.end());
      if (tones.size() >= 5) std::erase(tones, 7);
      tones.front() -= 12;
      return tones;
    case Voicing::Drop2:
      tones = closed;
      if (tones.size() >= 2) tones[tones.size() - 2] -= 12;
      return tones;
    case Voicing::RootlessA:
      return chord_detail::LeadFrom(WithoutRoot(closed), chord_detail::Third(intervals));
    case Voicing::Drop3:
      tones = closed;
      if (tones.size() >= 3) tones[tones.size() - 3] -= 12;
      return tones;
    case Voicing::Drop24:
      tones = closed;
      if (tones.size() >= 2) tones[tones.size() - 2] -= 12;
      if (tones.size() >= 4) tones[tones.size() - 4] -= 12;
      return tones;
    case Voicing::Spread:
      tones = closed;
      RaiseAlternate(tones);
      return tones;
    case Voicing::OctaveBass:
      tones = closed;
      tones.insert(tones.begin(), -12);
      return tones;
    case Voicing::RootlessB: {
      // RootlessB leads from the seventh, or from the highest remaining tone without one. m7 gives
      // {3,7,10} led from 10, which is {10,15,19}.
      tones = WithoutRoot(closed);
      if (tones.empty()) return tones;
      const int seventh = chord_detail::Seventh(intervals);
      return chord_detail::LeadFrom(tones, seventh >= 0 ? seventh : tones.back());
    }
    case Voicing::GuideTones:
      return chord_detail::Shell(intervals, false);
    case Voicing::WideRootless:
      tones = chord_detail::LeadFrom(WithoutRoot(closed), chord_detail::Third(intervals));
      RaiseAlternate(tones);
      return tones;
    case Voicing::UpperStructure:
      tones = WithoutRoot(closed);
      // The fifth goes only when at least four tones remain after the root is removed, so small
      // chords keep their fifth.
      if (tones.size() >= 4) std::erase(tones, 7);
      return chord_detail::LeadFrom(tones, chord_detail::Third(intervals));
    case Voicing::Stacked:
      return Tones(intervals.begin(), intervals.end());
  }
  // Reached only for a voicing outside the switch; the empty list makes `Make` return an empty
  // chord.
  return tones;
}

}  // namespace

// Any failure (root outside 0..127, an unknown quality or voicing, no tones, too many notes, no
// MIDI fit) returns a default `KeyboardChord` rather than an error.
dsp::KeyboardChord Make(int root, Quality quality, Voicing voicing, VoicingOptions options) {
  const int voicingIndex = static_cast<int>(voicing);
  if (root < 0 || root > 127 || !ValidQuality(quality) || voicingIndex < 0 ||
      voicingIndex >= static_cast<int>(kVoicingCount))
    return {};
  Tones tones = Shape(IntervalsOf(quality), voicing);
  if (tones.empty()) return {};
  std::sort(tones.begin(), tones.end());

  // The turns are capped at one fewer than the tone count, and each moves the lowest tone just
  // above the highest. C major close {0,4,7} with inversion 1 gives {4,7,12}; inversion 5 is
  // capped to 2 and gives {7,12,16}.
  if (options.inversion >= 0) {
    const int turns = std::min(static_cast<int>(tones.size()) - 1, options.inversion);
    for (int i = 0; i < turns; ++i) {
      const int low = tones.front();
      tones.erase(tones.begin());
      tones.push_back(JustAbove(tones.back(), low));
    }
  }
  for (int& tone : tones) tone += root;

  // A slash bass is added only when the lowest note's pitch class differs from the bass. The new
  // note lands 1 to 12 semitones below the lowest note. With lowest 60 and bass 4: 59 - 4 = 55,
  // PitchClass 7, and 59 - 7 = 52. An eight-note chord first gives up one doubled pitch class; if
  // it still has more than seven notes, no room is left and the chord fails.
  if (options.bass >= 0 && PitchClass(tones.front()) != PitchClass(options.bass)) {
    if (tones.size() == 8) chord_detail::RemoveDuplicatePitch(tones);
    if (tones.size() > 7) return {};
    const int lowest = tones.front();
    tones.insert(tones.begin(), lowest - 1 - PitchClass(lowest - 1 - PitchClass(options.bass)));
  }
  if (tones.size() > dsp::kChordNoteCount || !chord_detail::FitMidi(tones)) return {};
  SortUnique(tones);
  const dsp::KeyboardChord chord = ChordOf(tones);
  // Voice limiting works on the finished MIDI notes and is skipped when `voices` is 0 or negative.
  return options.voices > 0 ? LimitVoices(chord, options.voices, root, quality) : chord;
}

// Scores how much a tone defines the chord. Root 100, thirds 92 and sevenths 88 score high. A 4th
// or 2nd scores high only when the chord has no third (a suspension) and low as an eleventh or
// ninth. A 9 scores 88 only as a diminished seventh and 64 as a sixth. Pitch class 7 is the only
// one left to the default. An invalid quality scores every note 0.
int TonePriority(int note, int root, Quality quality) {
  if (!ValidQuality(quality)) return 0;
  const auto intervals = IntervalsOf(quality);
  const auto has = [&](int value) {
    return std::find(intervals.begin(), intervals.end(), value) != intervals.end();
  };
  const bool third = has(3) || has(4);
  const bool diminished = has(3) && has(6) && has(9);
  switch (PitchClass(note - root)) {
    case 0:
      return 100;
    case 3:
    case 4:
      return 92;
    case 5:
      return third ? 68 : 90;
    case 2:
      return third ? 72 : 92;
    case 10:
    case 11:
      return 88;
    case 9:
      return diminished ? 88 : 64;
    case 1:
    case 6:
    case 8:
      return 84;
    default:
      return 48;  // the perfect fifth adds the least
  }
}

// `voices` is clamped to 2..8, so 1 keeps two notes. Thinning first drops the highest note that
// doubles a lower pitch class, one per loop. Only then does it drop the lowest score. C maj7
// {60,64,67,71} limited to 3 scores 995, 915, 475 and 875, so 67 goes.
dsp::KeyboardChord LimitVoices(const dsp::KeyboardChord& chord, int voices, int root,
                               Quality quality) {
  if (voices <= 0 || chord.count == 0) return chord;
  const std::size_t target = static_cast<std::size_t>(std::clamp(voices, 2, 8));
  Tones notes = NotesOf(chord);
  std::sort(notes.begin(), notes.end());

  while (notes.size() > target) {
    std::size_t doubled = notes.size();
    for (std::size_t i = notes.size(); i-- > 1 && doubled == notes.size();)
      for (std::size_t j = 0; j < i; ++j)
        if (PitchClass(notes[j]) == PitchClass(notes[i])) {
          doubled = i;
          break;
        }
    if (doubled < notes.size()) {
      notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(doubled));
      continue;
    }
    std::size_t weakest = 0;
    int weakestScore = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      // Of two equal tones the higher one scores less and goes first.
      const int score = 10 * TonePriority(notes[i], root, quality) - notes[i] / 12;
      // On a tied score the earlier, lower note stays chosen.
      if (i == 0 || score < weakestScore) {
        weakest = i;
        weakestScore = score;
      }
    }
    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(weakest));
  }

  const Tones kept = notes;
  const auto present = [&](int note) {
    return std::find(notes.begin(), notes.end(), note) != notes.end();
  };
  // A chord with fewer notes than the target is filled with octave doublings of the kept notes:
  // for e = 1, 2, … each note tries e octaves up, then down, skipping notes already present or
  // outside 0..127. C major {60,64,67} to 5 voices adds 72 and 76.
  for (int e = 1; e <= 10 && notes.size() < target; ++e) {
    for (const int h : kept) {
      if (notes.size() >= target) break;
      if (h + 12 * e <= 127 && !present(h + 12 * e))
        notes.push_back(h + 12 * e);
      else if (h - 12 * e >= 0 && !present(h - 12 * e))
        notes.push_back(h - 12 * e);
    }
  }
  // `FromNotes` leaves the result sorted and free of repeats.
  return FromNotes(notes);
}

// Every note is checked before any is moved, so a transpose that would leave 0..127 fails with the
// chord untouched.
bool Transpose(dsp::KeyboardChord& chord, int semitones) {
  if (chord.count > dsp::kChordNoteCount) return false;
  for (std::size_t i = 0; i < chord.count; ++i) {
    const int moved = chord.note[i] + semitones;
    if (moved < 0 || moved > 127) return false;
  }
  for (std::size_t i = 0; i < chord.count; ++i)
    chord.note[i] = static_cast<std::uint8_t>(chord.note[i] + semitones);
  return true;
}

// Fails, leaving the chord as it was, when the chord is empty, the direction is 0, a note would
// leave 0..127, or the chord held repeated notes (the size check catches them after `SortUnique`).
bool Invert(dsp::KeyboardChord& chord, int direction) {
  if (chord.count == 0 || direction == 0 || chord.count > dsp::kChordNoteCount) return false;
  Tones notes = NotesOf(chord);
  std::sort(notes.begin(), notes.end());
  const std::size_t before = notes.size();
  const int low = notes.front();
  const int high = notes.back();
  if (direction > 0) {
    notes.erase(notes.begin());
    notes.push_back(JustAbove(high, low));
  } else {
    notes.pop_back();
    // The top note drops to the same pitch class 1 to 12 semitones below the bottom. For
    // {60,64,67}, (67 - 60) / 12 = 0, so 67 becomes 55 and the chord is {55,60,64}.
    notes.insert(notes.begin(), high - 12 * ((high - low) / 12) - 12);
  }
  SortUnique(notes);
  if (notes.size() != before || notes.front() < 0 || notes.back() > 127) return false;
  chord = ChordOf(notes);
  return true;
}

// Returns `chord` unchanged unless both chords have 2 to 8 notes. The bass stays fixed when
// `keepBass` is set, and then every moved voice must stay above it.
dsp::KeyboardChord VoiceLead(const dsp::KeyboardChord& chord, const dsp::KeyboardChord& previous,
                             bool keepBass, bool octaveShiftsOnly) {
  if (chord.count < 2 || chord.count > 8 || previous.count < 2 || previous.count > 8) return chord;
  Tones a = NotesOf(chord);
  Tones p = NotesOf(previous);
  std::sort(a.begin(), a.end());
  std::sort(p.begin(), p.end());
  const int bass = a.front();
  const int top = a.back();
  Tones upper = keepBass ? Tones(a.begin() + 1, a.end()) : a;

  const std::size_t k0 = keepBass ? 1 : 0;
  // Each voice costs 4 per semitone from the previous chord's voice of the same rank. Voices
  // beyond the previous chord's size compare with its top note. Any voice below MIDI 48 sitting
  // within 2 semitones of the voice under it adds 20.
  const auto cost = [&](const Tones& s) {
    int total = 0;
    if (s.size() <= k0) return total;
    const auto target = [&](std::size_t k) { return p[std::min(k, p.size() - 1)]; };
    total = 4 * std::abs(s[k0] - target(k0));
    for (std::size_t k = k0 + 1; k < s.size(); ++k) {
      total += 4 * std::abs(s[k] - target(k));
      // Close intervals low down turn to mud.
      if (s[k] < 48 && s[k] - s[k - 1] < 3) total += 20;
    }
    return total;
  };

  Tones best = a;
  int bestCost = cost(a);
  // Candidates stay within an octave above the original top and, with a free bass, at most an
  // octave below the original bass.
  const int highest = std::min(top + 12, 127);
  const int lowest = keepBass ? bass : std::max(bass - 12, 0);
  const std::size_t passes = octaveShiftsOnly ? 1 : upper.size();
  // Each pass tries the upper voices shifted by up to two octaves either way, then rotates them
  // into their next inversion. `octaveShiftsOnly` limits the search to the first pass. A candidate
  // with repeated notes is skipped. The distance of the candidate's top from the original top is
  // added to its cost, and only a strictly lower cost replaces the best, so ties keep the original
  // chord.
  for (std::size_t pass = 0; pass < passes; ++pass) {
    for (const int shift : {-24, -12, 0, 12, 24}) {
      Tones s;
      if (keepBass) s.push_back(bass);
      bool fits = true;
      for (const int voice : upper) {
        const int moved = voice + shift;
        if (moved < lowest || moved > highest || (keepBass && moved <= bass)) {
          fits = false;
          break;
        }
        s.push_back(moved);
      }
      if (!fits) continue;
      std::sort(s.begin(), s.end());
      if (std::adjacent_find(s.begin(), s.end()) != s.end()) continue;
      const int total = cost(s) + std::abs(s.back() - top);
      if (total < bestCost) {
        bestCost = total;
        best = s;
      }
    }
    if (!upper.empty()) {
      const int low = upper.front();
      upper.erase(upper.begin());
      upper.push_back(upper.empty() ? low : JustAbove(upper.back(), low));
    }
  }
  SortUnique(best);
  return ChordOf(best);
}

// Builds the root name, the quality symbol and, for a bass of another pitch class, "/" and the
// bass name. An invalid quality gives an empty string, and a negative bass means no slash.
std::string Symbol(int root, Quality quality, int bass) {
  if (!ValidQuality(quality)) return {};
  std::string text(kRoots[static_cast<std::size_t>(PitchClass(root))]);
  text += kQualityDefinitions[static_cast<std::size_t>(quality)].symbol;
  if (bass >= 0 && PitchClass(bass) != PitchClass(root)) {
    text += '/';
    text += kRoots[static_cast<std::size_t>(PitchClass(bass))];
  }
  return text;
}

namespace {

// Accepts uppercase letters only, so a lowercase root never parses.
std::optional<int> LetterPitchClass(char letter) {
  switch (letter) {
    case 'A':
      return 9;
    case 'B':
      return 11;
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    default:
      return std::nullopt;
  }
}

int Accidental(char sign) {
  return sign == '#' ? 1 : sign == 'b' ? -1 : 0;
}

}  // namespace

// Takes one letter with at most one '#' or 'b'; any other second character fails. The result
// wraps: "Cb" gives 11 and "B#" gives 0.
std::optional<int> NamedPitchClass(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  const auto letter = LetterPitchClass(text[0]);
  if (!letter) return std::nullopt;
  if (text.size() == 2 && Accidental(text[1]) == 0) return std::nullopt;
  return PitchClass(*letter + (text.size() == 2 ? Accidental(text[1]) : 0));
}

std::optional<ParsedChord> ParsedSymbol(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The root takes two characters only when the second is an accidental.
  const std::size_t rootLength = text.size() >= 2 && Accidental(text[1]) != 0 ? 2 : 1;
  const auto root = NamedPitchClass(text.substr(0, rootLength));
  if (!root) return std::nullopt;
  const std::string_view rest = text.substr(rootLength);
  // The rest must equal a quality symbol, or that symbol followed by '/' and a one- or
  // two-character note name. "F#m7/C#" skips Minor ("m7/C#" is too long for "m" plus a slash bass)
  // and matches m7 with bass 1. A slash part that is not a note name moves on to later qualities.
  // With no slash the bass is -1.
  for (std::size_t q = 0; q < kQualityCount; ++q) {
    const std::string_view symbol = kQualityDefinitions[q].symbol;
    if (rest == symbol) return ParsedChord{*root, static_cast<Quality>(q), -1};
    if (rest.size() < symbol.size() + 2 || rest.size() > symbol.size() + 3 ||
        !rest.starts_with(symbol) || rest[symbol.size()] != '/')
      continue;
    if (const auto bass = NamedPitchClass(rest.substr(symbol.size() + 1)))
      return ParsedChord{*root, static_cast<Quality>(q), *bass};
  }
  return std::nullopt;
}

// A pad index out of range is ignored. The label is zero-filled and at most `kChordLabelBytes - 1`
// bytes are copied, so it always ends in a zero byte.
void SetName(dsp::ChordKeyboard& bank, std::size_t pad, std::string_view text) {
  if (pad >= dsp::kChordPadCount) return;
  char* label = bank.label[pad];
  std::memset(label, 0, dsp::kChordLabelBytes);
  std::size_t length = std::min(text.size(), dsp::kChordLabelBytes - 1);
  // Never keep half a character: back off while the first byte left out continues one.
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  std::memcpy(label, text.data(), length);
}

std::string Label(const dsp::ChordKeyboard& bank, std::size_t pad) {
  if (pad >= dsp::kChordPadCount) return {};
  const char* label = bank.label[pad];
  // `strnlen` bounds the read even when the stored label fills its whole buffer.
  return std::string(label, strnlen(label, dsp::kChordLabelBytes));
}

std::string Name(const dsp::ChordKeyboard& bank, std::size_t pad) {
  if (pad >= dsp::kChordPadCount) return {};
  std::string label = Label(bank, pad);
  if (!label.empty()) return label;
  // Pads are numbered from 1 in the fallback name; an empty pad with no label reads "REST".
  if (bank.chord[pad].count != 0) return "CHORD " + std::to_string(pad + 1);
  return "REST";
}

dsp::KeyboardChord FromNotes(std::span<const int> notes) {
  // A mark per MIDI note sorts, drops repeats and drops notes out of range in one pass without
  // allocating: the strum timer builds a chord this way on every step.
  std::array<bool, 128> present{};
  for (const int note : notes)
    if (note >= 0 && note <= 127) present[static_cast<std::size_t>(note)] = true;
  dsp::KeyboardChord chord;
  // When more distinct notes are given than a chord holds, the lowest ones are kept.
  for (std::size_t note = 0; note < present.size() && chord.count < dsp::kChordNoteCount; ++note)
    if (present[note]) chord.note[chord.count++] = static_cast<std::uint8_t>(note);
  return chord;
}

PlayStyle PlayStyleOfItem(int id) {
  // Item ids of 1 or less (including 0, which a combo box gives with nothing chosen) map to Block,
  // 2 to StrumUp, and every higher id to StrumDown.
  if (id <= 1) return PlayStyle::Block;
  return id == 2 ? PlayStyle::StrumUp : PlayStyle::StrumDown;
}

bool SameNotes(const dsp::KeyboardChord& a, const dsp::KeyboardChord& b) {
  // Two chords match only when their counts and their entire note arrays, including the slots past
  // `count`, are equal.
  return a.note == b.note && a.count == b.count;
}

}  // namespace vantorel::desktop::harmony
