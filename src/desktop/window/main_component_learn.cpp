// The sound learning job of the main window: a recording is learned on the learning worker and
// the result loads like an opened patch.
#include <algorithm>
#include <cmath>

#include "desktop/window/main_component.h"
#include "io/wav_file.h"
#include "learn/learner.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kLearnChooserTitle = "Teach Vantorel a sound";
constexpr const char* kLearnPattern = "*.wav";
constexpr const char* kAnalyzingPrefix = "Analyzing ";
constexpr const char* kSearchingSuffix = "\nSearching Vantorel's synthesis space\xe2\x80\xa6";
constexpr const char* kAnalyzingStatus = "LEARN / ANALYZING";
constexpr const char* kFailedPrefix = "Could not learn this file\n";
constexpr const char* kLearnErrorStatus = "LEARN ERROR";
constexpr const char* kLearnedPrefix = "Learned ";
constexpr const char* kLeaveLearnHint = "\nLeave LEARN to edit the structure.";
constexpr const char* kLearnedNamePrefix = "LEARN / ";
constexpr int kLearnStatusTicks = 90;
constexpr double kLearnSeconds = 4.0;

}  // namespace

// Keeps at most kLearnSeconds of audio, with the rate floored at 1 so a zero or negative rate
// still gives a limit: 48000 Hz gives floor(48000 * 4) = 192000 samples, so a 100000-sample file
// keeps all 100000 and a 300000-sample file is cut to 192000.
std::size_t LearnSampleCount(double sampleRate, std::size_t available) {
  const auto limit =
      static_cast<std::size_t>(std::floor(std::max(sampleRate, 1.0) * kLearnSeconds));
  return std::min(limit, available);
}

// Maps the architecture's numeric value onto the word table, so an index past its five entries
// reads "unknown"; FM with loss 0.012345 and 512 renders reads "FM / loss 0.0123 / 512 renders".
juce::String LearnSummary(dsp::Architecture architecture, double loss, std::uint64_t renders) {
  static constexpr const char* kNames[] = {"subtractive", "fm", "additive", "retired", "hybrid"};
  const auto index = static_cast<std::size_t>(architecture);
  const juce::String name = index < std::size(kNames) ? kNames[index] : "unknown";
  return name.toUpperCase() + " / loss " + juce::String(loss, 4) + " / " +
         juce::String(static_cast<juce::int64>(renders)) + " renders";
}

// The flag is set before resized() so the layout sees the new mode, and the toggle is set without
// notification so the button does not trigger another mode change; switching off also stops a
// running job.
void MainComponent::SetLearnMode(bool on) {
  learn_mode_ = on;
  resized();
  learn_button_.setToggleState(on, juce::dontSendNotification);
  if (on) return;
  CancelLearn();
  RestoreKeyboardFocus();
}

// A click while a job runs is ignored. The SafePointer turns null if the window is deleted before
// the dialog answers. A chosen file enters learn mode and starts the job; a cancelled dialog or a
// missing file leaves learn mode as SetLearnMode(false) does.
void MainComponent::ChooseLearnFile() {
  if (learn_busy_) return;
  juce::Component::SafePointer<MainComponent> window(this);
  file_dialogs_->Choose({kLearnChooserTitle, juce::File(), kLearnPattern, false},
                        [window](const juce::File& file) {
                          if (window == nullptr) return;
                          if (file.existsAsFile()) {
                            window->learn_mode_ = true;
                            window->resized();
                            window->learn_button_.setToggleState(true, juce::dontSendNotification);
                            window->BeginLearn(file);
                            return;
                          }
                          window->learn_mode_ = false;
                          window->resized();
                          window->learn_button_.setToggleState(false, juce::dontSendNotification);
                          window->CancelLearn();
                          window->RestoreKeyboardFocus();
                        });
}

// Any earlier job and the browser's pending load are stopped first, so only this job's result
// reaches the window.
void MainComponent::BeginLearn(const juce::File& recording) {
  CancelLearn();
  patch_browser_.CancelPendingLoad();
  learn_busy_ = true;
  learn_text_ =
      kAnalyzingPrefix + recording.getFileName() + juce::String::fromUTF8(kSearchingSuffix);
  ShowStatusText(kAnalyzingStatus);
  // PollLearn hands this name to CompleteLearn once the worker finishes.
  learn_file_ = recording.getFileName();
  ShowLearnState();
  // The path and budget are copied into the job by value, so the worker never reads the window's
  // members.
  const std::string path = recording.getFullPathName().toStdString();
  const std::size_t budget = learn_budget_;
  try {
    auto request = jobs::LearnExecutor().Submit<LearnOutcome>(
        [path, budget](std::stop_token stop) -> LearnOutcome {
          // The stop token is passed to both the reader and the learner, so resetting
          // learn_request_ can stop the job during either step.
          io::MonoAudio audio = io::WavFile::ReadMono(path, stop);
          audio.samples.resize(LearnSampleCount(audio.sample_rate, audio.samples.size()));
          learn::Learner learner;
          return std::make_shared<const learn::LearnResult>(
              learner.Learn(audio.samples, audio.sample_rate, budget, stop));
        });
    // Assigning stops the job held so far.
    learn_request_ = std::move(request);
  } catch (const std::exception& error) {
    // If submitting throws, no job exists, and FailLearn clears the busy flag and shows the
    // message.
    FailLearn(juce::String::fromUTF8(error.what()));
  }
}

void MainComponent::CancelLearn() {
  // Does nothing while idle, so an earlier FailLearn or CompleteLearn message stays on the drop
  // zone.
  if (!learn_busy_) return;
  learn_request_ = {};
  learn_busy_ = false;
  learn_text_.clear();
  ShowLearnState();
}

void MainComponent::FailLearn(juce::String message) {
  // The drop zone shows the failure text instead of clearing it, while the status line shows the
  // error for kLearnStatusTicks.
  learn_busy_ = false;
  learn_text_ = kFailedPrefix + message;
  ShowLearnState();
  ShowStatus(kLearnErrorStatus, kLearnStatusTicks);
}

void MainComponent::CompleteLearn(LearnOutcome result, const juce::String& fileName) {
  // The summary is built before loading, so it appears in the drop zone even if the load fails;
  // the status line reports success only when LoadPatchDocument returns true.
  learned_name_ = LearnSummary(result->patch.architecture, result->loss, result->renders);
  learn_busy_ = false;
  learn_text_ = kLearnedPrefix + fileName + "\n" + learned_name_ + kLeaveLearnHint;
  ShowLearnState();
  io::PatchDocument document;
  document.patch = result->patch;
  document.name = (kLearnedNamePrefix + fileName).toStdString();
  // An empty juce::File gives the learned patch no file on disk.
  if (LoadPatchDocument(document, juce::File()))
    ShowStatus(kLearnedNamePrefix + learned_name_, kLearnStatusTicks);
}

void MainComponent::ShowLearnState() {
  // Every change of learn_busy_ or learn_text_ is followed by this call, so the drop zone always
  // mirrors both.
  learn_drop_zone_.SetBusy(learn_busy_, learn_text_);
}

void MainComponent::PollLearn() {
  // Take yields nothing until the job finishes, so repeated polls are cheap; a stored exception is
  // rethrown only to read its message, and an exception that is not a std::exception fails with an
  // empty message.
  auto outcome = learn_request_.Take();
  if (!outcome) return;
  if (outcome->error) {
    try {
      std::rethrow_exception(outcome->error);
    } catch (const std::exception& error) {
      FailLearn(juce::String::fromUTF8(error.what()));
    } catch (...) {
      FailLearn({});
    }
    return;
  }
  // A finished job that carries neither an error nor a value changes nothing.
  if (outcome->value) CompleteLearn(*outcome->value, learn_file_);
}

}  // namespace vantorel::desktop
