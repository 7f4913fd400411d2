#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "io/patch_file.h"

namespace vantorel::test {

// Choosers and questions answered by the test: the next file chosen (empty = cancelled) and the
// next answer, with a record of what was asked.
struct ScriptedDialogs : desktop::FileDialogs {
  struct Script {
    std::vector<juce::File> files;  // taken front first; none left = cancelled
    int answer = 0;
    std::vector<desktop::FileChoice> choices;
    std::vector<desktop::FileQuestion> questions;
  };
  explicit ScriptedDialogs(std::shared_ptr<Script> s) : script(std::move(s)) {}
  void Choose(const desktop::FileChoice& choice, std::function<void(juce::File)> done) override {
    script->choices.push_back(choice);
    juce::File file;
    if (!script->files.empty()) {
      file = script->files.front();
      script->files.erase(script->files.begin());
    }
    done(file);
  }
  void Ask(const desktop::FileQuestion& question, std::function<void(int)> done) override {
    script->questions.push_back(question);
    done(script->answer);
  }
  std::shared_ptr<Script> script;
};

// Runs `write` with the process's file size limit lowered to `bytes`, standing in for a disk that
// fills up mid-write; the limit and the signal it raises are restored afterwards. Call it inside
// ASSERT_NO_FATAL_FAILURE so a limit that cannot be set stops the test.
inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& write) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
    signal(SIGXFSZ, oldHandler);
    FAIL() << "could not lower the file size limit";
  }
  write();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
}

// A window on a prepared processor, with scripted dialogs and a temporary folder for files.
class WindowCommandsTest : public ::testing::Test {
 protected:
  WindowCommandsTest() : folder(juce::File::createTempFile("vantorel-window-files")) {
    folder.createDirectory();
  }
  ~WindowCommandsTest() override {
    window.reset();
    folder.deleteRecursively();
  }

  desktop::MainComponent& Open() {
    window =
        std::make_unique<desktop::MainComponent>(&host.processor->Audio(), host.processor.get());
    window->SetFileDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    return *window;
  }
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) window->timerCallback();
  }
  // The window's sound as patch text, to compare sounds byte for byte.
  std::string SoundText() const {
    io::PatchDocument document;
    document.patch = window->Patch();
    return io::PatchFile::Serialize(document);
  }
  juce::File File(const char* name) const { return folder.getChildFile(name); }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  juce::File folder;
  std::shared_ptr<ScriptedDialogs::Script> dialogs = std::make_shared<ScriptedDialogs::Script>();
  std::unique_ptr<desktop::MainComponent> window;
};

}  // namespace vantorel::test
