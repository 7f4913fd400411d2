/*
 * Holds the table of built-in eight-step progressions and turns one of them into a voiced
 * chord-pad bank. Progressions() copies the constexpr rows into a function-local static vector on
 * first use. BuildProgression looks a row up by index and places each step's root above a clamped
 * base note. It voices the step with Make, optionally moves it near the previous pad with
 * VoiceLead, and labels the pad with Symbol. KeepsBass and OctaveShiftsOnly derive the two flags
 * VoiceLead receives from the chosen voicing.
 */
#include "desktop/harmony/chord_progressions.h"

#include <algorithm>
#include <cstring>

namespace vantorel::desktop::harmony {

namespace {

// One table entry. Its field order differs from Progression, where category comes last, so
// Progressions() builds each Progression field by field.
struct Row {
  std::string_view name;
  std::string_view description;
  std::string_view category;
  std::array<ProgressionStep, kProgressionSteps> steps;
};

// Steps are {semitones above the key, quality index}.
constexpr std::array<Row, kProgressionCount> kRows = {{
    {"Major ii-V-I",
     "Guide-tone movement through a major cadence.",
     "Original collection",
     {{{2, 6}, {7, 17}, {0, 5}, {9, 6}, {2, 6}, {7, 7}, {0, 5}, {0, 15}}}},
    {"Minor ii-V-i",
     "Half-diminished to altered dominant, resolving to minor.",
     "Original collection",
     {{{2, 11}, {7, 14}, {0, 6}, {0, 16}, {2, 11}, {7, 14}, {0, 6}, {0, 16}}}},
    {"Soul turnaround",
     "I-vi-ii-V with sevenths, ninths and a dominant 13.",
     "Original collection",
     {{{0, 5}, {9, 6}, {2, 6}, {7, 17}, {0, 5}, {9, 6}, {2, 6}, {7, 7}}}},
    {"Dream pop",
     "vi-IV-I-V with a suspended landing.",
     "Original collection",
     {{{9, 6}, {5, 5}, {0, 5}, {7, 10}, {9, 6}, {5, 5}, {0, 5}, {7, 10}}}},
    {"Dorian space",
     "Minor ninth and a major IV dominant color.",
     "Original collection",
     {{{0, 6}, {5, 17}, {0, 6}, {5, 7}, {0, 6}, {5, 17}, {0, 6}, {5, 10}}}},
    {"Circle journey",
     "A chain of fourths with a secondary dominant.",
     "Original collection",
     {{{0, 5}, {11, 11}, {4, 14}, {9, 6}, {2, 6}, {7, 17}, {0, 5}, {7, 7}}}},
    {"Blues colors",
     "An eight-chord blues sketch, not a twelve-bar form.",
     "Original collection",
     {{{0, 7}, {5, 7}, {0, 17}, {0, 7}, {5, 7}, {5, 17}, {0, 7}, {7, 14}}}},
    {"Cinematic minor",
     "i-bVI-bIII-bVII: spacious minor-key movement.",
     "Original collection",
     {{{0, 6}, {8, 5}, {3, 5}, {10, 7}, {0, 6}, {8, 5}, {3, 5}, {10, 10}}}},
    {"Four-chord lift",
     "I-V-vi-IV opens into a rising ii-iii-IV-V second half.",
     "Familiar & pop",
     {{{0, 0}, {7, 0}, {9, 1}, {5, 0}, {2, 1}, {4, 1}, {5, 0}, {7, 0}}}},
    {"Pop circle",
     "I-vi-IV-V followed by iii-vi-ii-V: a familiar loop with a new return.",
     "Familiar & pop",
     {{{0, 0}, {9, 1}, {5, 0}, {7, 0}, {4, 1}, {9, 1}, {2, 1}, {7, 0}}}},
    {"Major walk",
     "A bright diatonic journey from I through iii, IV and V, then vi-IV-ii-V.",
     "Familiar & pop",
     {{{0, 0}, {4, 1}, {5, 0}, {7, 0}, {9, 1}, {5, 0}, {2, 1}, {7, 0}}}},
    {"Minor pop return",
     "i-bVI-bIII-bVII develops through iv and ends on a dominant seventh.",
     "Familiar & pop",
     {{{0, 1}, {8, 0}, {3, 0}, {10, 0}, {5, 1}, {0, 1}, {8, 0}, {7, 4}}}},
    {"Minor cadence",
     "A simple i-iv-V-i grows into a half-diminished ii and a darker final cadence.",
     "Familiar & pop",
     {{{0, 1}, {5, 1}, {7, 4}, {0, 1}, {8, 0}, {2, 11}, {7, 14}, {0, 16}}}},
    {"Folk lift",
     "Plain major and minor triads with a vi-ii-IV-V turn in the second half.",
     "Familiar & pop",
     {{{0, 0}, {5, 0}, {0, 0}, {7, 0}, {9, 1}, {2, 1}, {5, 0}, {7, 0}}}},
    {"Power motion",
     "Root-and-fifth shapes move through a strong rock sequence without major or minor thirds.",
     "Familiar & pop",
     {{{0, 18}, {10, 18}, {5, 18}, {0, 18}, {3, 18}, {8, 18}, {5, 18}, {7, 18}}}},
    {"Bright add-nine",
     "Open added-note chords lead into ii-iii-IV and a suspended V.",
     "Familiar & pop",
     {{{0, 21}, {7, 21}, {9, 22}, {5, 21}, {2, 22}, {4, 3}, {5, 21}, {7, 9}}}},
    {"Major-six drift",
     "Warm sixths and sixth-ninths frame a moving vi-ii-V turnaround.",
     "Soul & R&B",
     {{{0, 15}, {9, 3}, {2, 6}, {7, 17}, {0, 26}, {4, 6}, {9, 4}, {2, 36}}}},
    {"Gospel plagal",
     "Major IV turns to minor iv before the tonic; a ii-V return completes the phrase.",
     "Soul & R&B",
     {{{0, 5}, {5, 5}, {5, 16}, {0, 5}, {9, 6}, {2, 36}, {7, 17}, {0, 26}}}},
    {"Soul backdoor",
     "I-iii-IV-bVII opens a backdoor return, followed by a conventional ii-V.",
     "Soul & R&B",
     {{{0, 5}, {4, 3}, {5, 5}, {10, 17}, {0, 5}, {9, 6}, {2, 6}, {7, 17}}}},
    {"Neo-soul detour",
     "A ii-V-I-vi phrase returns through a tritone substitute and an altered VI.",
     "Soul & R&B",
     {{{2, 36}, {7, 17}, {0, 5}, {9, 6}, {2, 36}, {1, 17}, {0, 5}, {9, 56}}}},
    {"Gospel passing",
     "A rising diminished connector leads to ii-V, then iii-VI-ii-V.",
     "Soul & R&B",
     {{{0, 5}, {1, 12}, {2, 6}, {7, 17}, {4, 3}, {9, 14}, {2, 6}, {7, 17}}}},
    {"Minor soul circle",
     "Minor i and iv travel through bVII and bIII before a full minor cadence.",
     "Soul & R&B",
     {{{0, 6}, {5, 6}, {10, 17}, {3, 5}, {8, 5}, {2, 11}, {7, 14}, {0, 27}}}},
    {"Major turnaround",
     "I-VI7-ii-V moves through iii-VI7-ii-V with a brighter dominant VI.",
     "Jazz",
     {{{0, 2}, {9, 4}, {2, 3}, {7, 4}, {4, 3}, {9, 14}, {2, 6}, {7, 17}}}},
    {"Minor turnaround",
     "A minor-major tonic and half-diminished vi lead through ii-V to minor sixth.",
     "Jazz",
     {{{0, 13}, {9, 11}, {2, 11}, {7, 14}, {0, 16}, {5, 6}, {2, 11}, {7, 56}}}},
    {"Dominant bridge",
     "III7-VI7-II7-V7 is followed by a iii-VI-ii-V return with more tension.",
     "Jazz",
     {{{4, 4}, {9, 4}, {2, 4}, {7, 4}, {4, 6}, {9, 43}, {2, 6}, {7, 56}}}},
    {"Tritone return",
     "ii-bII-I replaces the usual V, with a secondary VI and altered final V.",
     "Jazz",
     {{{2, 6}, {1, 17}, {0, 5}, {9, 14}, {2, 36}, {1, 44}, {0, 26}, {7, 56}}}},
    {"Secondary dominants",
     "Dominants of vi, ii and V connect the tonic to a final major-six-nine landing.",
     "Jazz",
     {{{0, 5}, {4, 4}, {9, 6}, {9, 4}, {2, 6}, {2, 4}, {7, 17}, {0, 26}}}},
    {"Chromatic ii-V pairs",
     "Four ii-V pairs descend by semitone; the sequence deliberately moves outside one key.",
     "Jazz",
     {{{2, 6}, {7, 17}, {1, 6}, {6, 17}, {0, 6}, {5, 17}, {11, 6}, {4, 17}}}},
    {"Diminished connectors",
     "Rising diminished passing chords connect I-ii-iii before a VI-ii-V return.",
     "Jazz",
     {{{0, 15}, {1, 12}, {2, 3}, {3, 12}, {4, 3}, {9, 14}, {2, 6}, {7, 17}}}},
    {"Minor-major tension",
     "The minor tonic changes seventh colour before iv-ii-V resolves its tension.",
     "Jazz",
     {{{0, 13}, {0, 6}, {0, 16}, {0, 13}, {5, 6}, {2, 11}, {7, 14}, {0, 13}}}},
    {"Dorian journey",
     "A minor tonic and major IV explore Dorian's natural sixth without a leading-tone cadence.",
     "Modal",
     {{{0, 6}, {5, 17}, {2, 3}, {0, 36}, {10, 5}, {5, 7}, {0, 27}, {0, 6}}}},
    {"Lydian light",
     "The raised fourth colours the tonic, major II and related Lydian harmonies.",
     "Modal",
     {{{0, 28}, {2, 21}, {0, 5}, {7, 5}, {11, 3}, {2, 21}, {0, 28}, {0, 5}}}},
    {"Mixolydian road",
     "Dominant-tonic colour, a major bVII and major IV stay inside a Mixolydian palette.",
     "Modal",
     {{{0, 7}, {10, 21}, {5, 15}, {0, 17}, {2, 3}, {10, 0}, {5, 21}, {0, 7}}}},
    {"Aeolian landscape",
     "Natural-minor i, bVI, iv and bVII open toward the relative major and return.",
     "Modal",
     {{{0, 6}, {8, 5}, {5, 6}, {10, 7}, {3, 5}, {8, 5}, {5, 36}, {0, 6}}}},
    {"Phrygian shadow",
     "The close bII and diminished fifth-degree triad define a Phrygian harmonic palette.",
     "Modal",
     {{{0, 1}, {1, 2}, {0, 1}, {10, 3}, {8, 2}, {1, 2}, {7, 19}, {0, 1}}}},
    {"Locrian study",
     "A half-diminished tonic moves among chords from the same Locrian collection.",
     "Modal",
     {{{0, 11}, {1, 2}, {3, 3}, {0, 11}, {5, 3}, {6, 2}, {10, 3}, {0, 11}}}},
    {"Minor descent",
     "i-bVII-bVI-V descends into iv-bIII-ii-V for a stronger final return.",
     "Cinematic",
     {{{0, 6}, {10, 0}, {8, 5}, {7, 14}, {5, 6}, {3, 5}, {2, 11}, {7, 56}}}},
    {"Chromatic mediants",
     "Major-third-related major chords open into borrowed minor harmony and a dominant return.",
     "Cinematic",
     {{{0, 5}, {4, 5}, {8, 5}, {0, 2}, {5, 6}, {1, 5}, {7, 10}, {7, 14}}}},
    {"Rising major-nine planes",
     "The same major-nine colour rises by semitone; this is deliberate chromatic planing.",
     "Cinematic",
     {{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}}},
    {"Minor-third orbit",
     "Minor chords circle by minor thirds, gain major sevenths, then approach an altered V.",
     "Cinematic",
     {{{0, 6}, {3, 6}, {6, 6}, {9, 6}, {0, 13}, {3, 13}, {6, 13}, {7, 56}}}},
    {"Major-minor mirror",
     "A change of tonic mode opens borrowed bVI, iv and bII before a major landing.",
     "Cinematic",
     {{{0, 5}, {0, 6}, {8, 5}, {5, 6}, {1, 5}, {7, 14}, {0, 13}, {0, 5}}}},
    {"Suspended ascent",
     "Suspended shapes rise in whole steps, then turn through V to an added-nine tonic.",
     "Cinematic",
     {{{0, 8}, {2, 8}, {4, 8}, {6, 8}, {8, 8}, {10, 8}, {7, 9}, {0, 21}}}},
    {"Suspension release",
     "A suspended V releases into a major tonic, then opens into vi and a bright IV.",
     "Ambient & suspended",
     {{{0, 21}, {5, 5}, {2, 36}, {7, 57}, {7, 17}, {0, 5}, {9, 36}, {5, 28}}}},
    {"Floating fourths",
     "Minor-eleventh and suspended chords move in fourths, then return through a suspended V.",
     "Ambient & suspended",
     {{{0, 36}, {5, 57}, {10, 36}, {3, 57}, {8, 28}, {1, 5}, {7, 57}, {0, 5}}}},
    {"Open major colours",
     "Sixth-ninth and raised-fourth colours drift through minor chords and a borrowed bVII.",
     "Ambient & suspended",
     {{{0, 26}, {4, 6}, {5, 28}, {2, 36}, {9, 6}, {10, 28}, {7, 57}, {0, 5}}}},
    {"Minor air",
     "A soft minor opening travels through related major colours and a borrowed bII before "
     "returning.",
     "Ambient & suspended",
     {{{0, 22}, {8, 5}, {5, 36}, {10, 57}, {3, 5}, {1, 2}, {7, 10}, {0, 27}}}},
    {"Blues turnaround sketch",
     "An eight-step blues sketch with VI-ii-V movement; this is not a twelve-bar form.",
     "Blues & gospel",
     {{{0, 7}, {5, 7}, {0, 17}, {9, 43}, {2, 6}, {7, 17}, {0, 15}, {7, 43}}}},
    {"Gospel rise and release",
     "A diminished rise and tritone approach lead into major IV, minor iv and tonic sixth-ninth.",
     "Blues & gospel",
     {{{0, 15}, {1, 12}, {2, 6}, {1, 44}, {0, 5}, {5, 5}, {5, 16}, {0, 26}}}},
    {"Andalusian colour",
     "i-bVII-bVI-V with a second-half iv-bIII-ii-V return; common minor descent with a stronger "
     "close.",
     "Songwriter turns",
     {{{0, 6}, {10, 2}, {8, 5}, {7, 14}, {5, 6}, {3, 2}, {2, 11}, {7, 56}}}},
    {"Axis lift",
     "I-V-vi-IV opens, then IV-I-V-vi mirrors the lift without leaving the familiar palette.",
     "Songwriter turns",
     {{{0, 21}, {7, 21}, {9, 22}, {5, 21}, {5, 2}, {0, 5}, {7, 9}, {9, 6}}}},
    {"Sensitive cycle",
     "vi-V-IV-V then ii-V-I-vi: soft pop motion into a clear cadence and return.",
     "Songwriter turns",
     {{{9, 6}, {7, 10}, {5, 5}, {7, 7}, {2, 6}, {7, 17}, {0, 5}, {9, 3}}}},
    {"Royal road",
     "IV-V-iii-vi continues into ii-V-I-V: a Japanese pop turn with a clean landing.",
     "Songwriter turns",
     {{{5, 5}, {7, 7}, {4, 3}, {9, 6}, {2, 6}, {7, 17}, {0, 5}, {7, 10}}}},
    {"Modal interchange sketch",
     "I-bVII-bVI-bVII borrows Mixolydian colour, then iv-bVI-V-I darkens and resolves.",
     "Songwriter turns",
     {{{0, 5}, {10, 21}, {8, 2}, {10, 7}, {5, 6}, {8, 5}, {7, 14}, {0, 26}}}},
    {"Ballad climb",
     "I-iii-IV-iv climbs into a vi-ii-V-I close with a brief minor-plagal colour.",
     "Songwriter turns",
     {{{0, 2}, {4, 3}, {5, 5}, {5, 16}, {9, 6}, {2, 6}, {7, 17}, {0, 5}}}},
}};

// The highest base note from which the highest root (11 semitones up) still is a MIDI note.
constexpr int kHighestBase = 127 - 11;

// Tells VoiceLead whether to keep the chord's lowest note. The six listed voicings always do. Any
// other voicing does so only when a fixed bass (bass >= 0) or an inversion above 0 was requested.
// For example, GuideTones with inversion 2 keeps its lowest note; with default options it does
// not.
bool KeepsBass(Voicing voicing, const VoicingOptions& options) {
  switch (voicing) {
    case Voicing::Close:
    case Voicing::Shell:
    case Voicing::Open:
    case Voicing::Spread:
    case Voicing::OctaveBass:
    case Voicing::Stacked:
      return true;
    default:
      return options.bass >= 0 || options.inversion > 0;
  }
}

// True for every voicing except Close, Shell and GuideTones. BuildProgression passes the result to
// VoiceLead as its last argument.
bool OctaveShiftsOnly(Voicing voicing) {
  return voicing != Voicing::Close && voicing != Voicing::Shell && voicing != Voicing::GuideTones;
}

}  // namespace

const std::vector<Progression>& Progressions() {
  // The lambda-initialised local static builds the vector on the first call only. Later calls
  // return the same object, so references and string_views taken from it stay valid.
  static const std::vector<Progression> list = [] {
    std::vector<Progression> rows;
    rows.reserve(kRows.size());
    for (const Row& row : kRows)
      rows.push_back(Progression{row.name, row.description, row.steps, row.category});
    return rows;
  }();
  return list;
}

dsp::ChordKeyboard BuildProgression(std::size_t index, int key, Voicing voicing, bool voiceLead,
                                    VoicingOptions options, int baseNote) {
  dsp::ChordKeyboard bank;
  bank.enabled = true;
  // Every label starts zeroed before each step's SetName writes its symbol.
  std::memset(bank.label, 0, sizeof bank.label);
  // Clamping to 0..kHighestBase keeps base plus a root of at most 11 within MIDI 0..127; for
  // example, baseNote 130 becomes 116, and root 11 then lands on 127.
  const int base = std::clamp(baseNote, 0, kHighestBase);
  const auto& list = Progressions();
  // An index past the end falls back to the last row; with 54 rows, index 99 uses row 53.
  const Progression& progression = list[std::min(index, list.size() - 1)];
  // Both flags depend only on the voicing and options, so they are worked out once for all eight
  // steps.
  const bool keepBass = KeepsBass(voicing, options);
  const bool octaveOnly = OctaveShiftsOnly(voicing);

  for (std::size_t i = 0; i < kProgressionSteps; ++i) {
    const ProgressionStep& step = progression.steps[i];
    // The key and the step's offset are combined through chord_detail::PitchClass. The result is
    // added to the clamped base to give the note that Make builds from.
    const int root = chord_detail::PitchClass(chord_detail::PitchClass(key) + step.root);
    dsp::KeyboardChord chord = Make(base + root, step.quality, voicing, options);
    // Step 0 has no predecessor. Every later step is led from the pad already stored, which was
    // itself led, so the leading chains through the whole bank in order.
    if (voiceLead && i > 0) chord = VoiceLead(chord, bank.chord[i - 1], keepBass, octaveOnly);
    bank.chord[i] = chord;

    // Picks the bass passed to Symbol. A fixed bass wins. Otherwise an inversion names the pitch
    // class of the lowest voiced note, but only if the chord has notes. -1 means no slash bass.
    int bass = -1;
    if (options.bass >= 0)
      bass = options.bass;
    else if (options.inversion > 0 && chord.count > 0)
      bass = chord_detail::PitchClass(chord.note[0]);
    SetName(bank, i, Symbol(root, step.quality, bass));
  }
  return bank;
}

}  // namespace vantorel::desktop::harmony
