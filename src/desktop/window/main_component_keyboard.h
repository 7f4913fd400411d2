#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::desktop {

// The computer keys that play, in order: key i plays note octave x 12 + i, or chord pad i.
inline constexpr const char* kNoteKeyText = "AWSEDFTGYHUJKOLP;";
inline constexpr const char* kChordPadKeyText = "ASDFGHJK";
inline constexpr int kNoteKeyCount = 17;
inline constexpr int kChordPadKeyCount = 8;
inline constexpr float kComputerKeyVelocity = 0.82f;
inline constexpr int kComputerKeyChannel = 1;

inline constexpr const char* kPatchExtension = ".vantorel";
inline constexpr const char* kLayoutExtension = ".vantorel-layout";
inline constexpr const char* kWaveExtension = ".wav";

// The key code of computer key `index` in the current map.
int ComputerKeyCode(bool chordPads, int index);
// Whether `keyCode` is one of the current map's keys (letters compared in upper case).
bool IsComputerKey(bool chordPads, int keyCode);

// What a drop does: the first path, in order, that is a layout file, a patch or a WAV.
struct DroppedFile {
  enum class Kind { None, Layout, Patch, Wave };
  Kind kind = Kind::None;
  juce::File file;
};
DroppedFile ChooseDroppedFile(const juce::StringArray& paths);
// True when any path is a layout file, a patch or a WAV; false for no paths.
bool AcceptsDroppedFiles(const juce::StringArray& paths);

// Whether `component` or one of its parents is a text editor: typing there is never playing.
bool InsideTextEditor(const juce::Component* component);

}  // namespace vantorel::desktop
