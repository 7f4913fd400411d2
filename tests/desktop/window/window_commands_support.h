#pragma once

#include <gtest/gtest.h>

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
