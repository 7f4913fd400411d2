#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "io/patch_document.h"

namespace vantorel::desktop {

// The status line after opening a sound, from OPEN or from a file dropped on the window.
inline constexpr const char* kOpenStatus = "OPEN / ";
inline constexpr const char* kOpenErrorStatus = "OPEN ERROR / ";
inline constexpr int kOpenTicks = 90;

// A file chooser the window wants shown.
struct FileChoice {
  juce::String title;
  juce::File initialFile;
  juce::String pattern;
  bool save = false;  // save mode warns about overwriting the name as typed
};

// A question with two answers: 0 keeps the current state (Escape), 1 acts (Return).
struct FileQuestion {
  juce::String title;
  juce::String message;
  juce::String keepButton;
  juce::String actButton;
};

// The window's file choosers and questions. The window shows the framework's own; tests hand in
// their own so that no chooser opens and they pick the file themselves.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Calls `done` later with the chosen file, or with an empty file when cancelled.
  virtual void Choose(const FileChoice& choice, std::function<void(juce::File)> done) = 0;
  // Calls `done` later with the answer's number.
  virtual void Ask(const FileQuestion& question, std::function<void(int)> done) = 0;
};

// The framework's asynchronous file chooser and alert window; it holds at most one chooser, so a
// new chooser replaces the one still open.
std::unique_ptr<FileDialogs> MakeSystemFileDialogs(juce::Component& owner);

// The NEW sound: the default patch set up as a plain subtractive voice, named "NEW / BASIC".
io::PatchDocument NewSoundDocument();

// The file a save writes: the chosen file with the patch extension forced on it.
juce::File PatchFileFor(const juce::File& chosen);
// Whether writing `target` for the `chosen` file would replace a file nobody was asked about: a
// forced extension names another file that already exists, which the chooser's overwrite question
// never covered. Patch and layout saves both refuse then.
bool ReplacesUnaskedFile(const juce::File& chosen, const juce::File& target);
// Why a save must not write (ReplacesUnaskedFile for the patch file). Empty when the save may go
// ahead.
juce::String SaveTargetRefusal(const juce::File& chosen);

// The proposed name of a saved patch: the sound's name made legal, else "Vantorel Patch".
juce::String DefaultPatchFileName(const juce::String& patchName);
// The proposed file of a saved copy: a free name in `folder` made of the name and the suffix.
juce::File DefaultSoundCopyFile(const juce::File& folder, const juce::String& name,
                                const juce::String& suffix);

}  // namespace vantorel::desktop
