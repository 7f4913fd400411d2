/*
 * Tests learning a patch from a recording. The sample-count and summary helpers are checked first.
 * A window fixture then drops or chooses WAV files, waits on the background job by ticking, and
 * checks the status, learn text, patch name, drop zone and undo. A running job is cancelled by
 * publishing a patch or by CancelLearn, and outcomes reach the window only through Tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "desktop/window/window_commands_support.h"
#include "io/wav_file.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

// The count is the smaller of the available samples and four seconds at the rate: 4 × 48000 =
// 192000 and 4 × 44100.5 = 176402. A 96000-sample take is used whole, and a zero rate still yields
// 4.
TEST(LearnSamples, TheLearnerHearsAtMostFourSeconds) {
  EXPECT_EQ(LearnSampleCount(48000.0, 480000), 192000u);
  EXPECT_EQ(LearnSampleCount(48000.0, 96000), 96000u);
  EXPECT_EQ(LearnSampleCount(0.0, 100), 4u);
  EXPECT_EQ(LearnSampleCount(44100.5, 1000000), 176402u);
}

// The loss prints with four decimals, so 0.123456 rounds to 0.1235, and an architecture value
// without a name prints as UNKNOWN.
TEST(LearnSamples, SummaryNamesArchitectureLossAndRenders) {
  EXPECT_EQ(LearnSummary(dsp::Architecture::Fm, 0.123456, 144), "FM / loss 0.1235 / 144 renders");
  EXPECT_EQ(LearnSummary(static_cast<dsp::Architecture>(7), 1.0, 2),
            "UNKNOWN / loss 1.0000 / 2 renders");
}

class LearnTest : public WindowCommandsTest {
 protected:
  // Writes a 16-bit mono WAV at 48 kHz that holds a 220 Hz sine at half scale, lasting the given
  // number of seconds.
  juce::File Recording(const char* name, double seconds) {
    const juce::File file = File(name);
    std::vector<float> samples(static_cast<std::size_t>(48000.0 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 220.0 *
                                                      static_cast<double>(i) / 48000.0));
    io::WavFile::WriteMono16(file.getFullPathName().toStdString(), samples, 48000);
    return file;
  }
  // Ticks the window until the job has reported, as its timer would.
  bool WaitForLearning(int seconds) {
    // The deadline bounds a job that never finishes, and the return value tells whether it ended
    // in time.
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(seconds) * 1000;
    while (window->LearnBusy() && juce::Time::getMillisecondCounter() < end) {
      Tick();
      juce::Thread::sleep(10);
    }
    return !window->LearnBusy();
  }
};

// The WAV in a drop that also holds a text file is still learned. Afterwards the patch is named
// after the file, the hosted processor holds that name, and a single undo returns to BEFORE.
TEST_F(LearnTest, SlowDroppedRecordingIsLearnedAndLoadedAsOneUndoStep) {
  auto& w = Open();
  w.SetLearnBudget(6);
  io::PatchDocument document;
  document.name = "BEFORE";
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  // Committing here makes BEFORE its own undo step, so the single undo later lands on it.
  w.CommitUndoCapture();
  const juce::File wav = Recording("take.wav", 1.0);
  const juce::File text = File("notes.txt");
  text.replaceWithText("x");
  w.filesDropped({text.getFullPathName(), wav.getFullPathName()}, 0, 0);
  EXPECT_TRUE(w.LearnMode());
  ASSERT_TRUE(w.LearnBusy());
  EXPECT_EQ(w.StatusText(), "LEARN / ANALYZING");
  EXPECT_EQ(w.LearnText(),
            juce::String::fromUTF8(
                "Analyzing take.wav\nSearching Vantorel's synthesis space\xe2\x80\xa6"));
  ASSERT_TRUE(WaitForLearning(120));
  EXPECT_EQ(w.PatchName(), "LEARN / take.wav");
  EXPECT_TRUE(w.StatusText().startsWith("LEARN / ")) << w.StatusText();
  EXPECT_TRUE(w.StatusText().contains(" renders")) << w.StatusText();
  EXPECT_TRUE(w.LearnText().startsWith("Learned take.wav\n")) << w.LearnText();
  EXPECT_TRUE(w.LearnMode());
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.name, "LEARN / take.wav");
  w.CommitUndoCapture();
  w.UndoEdit(false);
  EXPECT_EQ(w.PatchName(), "BEFORE");
}

// Publishing a patch while the job runs cancels the job at once and clears the learn text. Later
// ticks bring no result, so the patch name stays as it was.
TEST_F(LearnTest, EditingTheSoundCancelsTheJobAndNothingIsReported) {
  auto& w = Open();
  w.SetLearnBudget(6);
  w.BeginLearn(Recording("take.wav", 1.0));
  ASSERT_TRUE(w.LearnBusy());
  const juce::String name = w.PatchName();
  w.PublishPatch(true);
  EXPECT_FALSE(w.LearnBusy());
  EXPECT_TRUE(w.LearnText().isEmpty());
  for (int i = 0; i < 30; ++i) {
    Tick();
    juce::Thread::sleep(10);
  }
  EXPECT_EQ(w.PatchName(), name);
}

// The window's error text must be built from the same exception message that io::WavFile::ReadMono
// gives for this file.
TEST_F(LearnTest, AFileThatIsNoWaveSaysWhy) {
  auto& w = Open();
  const juce::File fake = File("fake.wav");
  fake.replaceWithText("not a wave at all");
  std::string reader;
  try {
    io::WavFile::ReadMono(fake.getFullPathName().toStdString());
  } catch (const std::exception& error) {
    reader = error.what();
  }
  ASSERT_FALSE(reader.empty());
  const juce::String name = w.PatchName();
  w.filesDropped({fake.getFullPathName()}, 0, 0);
  ASSERT_TRUE(WaitForLearning(30));
  EXPECT_EQ(w.LearnText(), juce::String("Could not learn this file\n") + reader);
  EXPECT_EQ(w.StatusText(), "LEARN ERROR");
  // The tick that took the outcome has already counted once.
  EXPECT_EQ(w.StatusTicks(), 89);
  EXPECT_EQ(w.PatchName(), name);
  EXPECT_TRUE(w.LearnMode());
}

// While a job is busy, a second ChooseLearnFile opens no chooser. After CancelLearn, a chooser
// that returns no file leaves learn mode.
TEST_F(LearnTest, ChoosingARecordingLearnsItAndCancellingLeavesLearnMode) {
  auto& w = Open();
  w.SetLearnBudget(6);
  dialogs->files = {Recording("chosen.wav", 0.5)};
  w.ChooseLearnFile();
  EXPECT_EQ(dialogs->choices.back().title, "Teach Vantorel a sound");
  EXPECT_EQ(dialogs->choices.back().pattern, "*.wav");
  EXPECT_TRUE(w.LearnMode());
  EXPECT_TRUE(w.LearnBusy());
  w.ChooseLearnFile();  // busy: no second chooser
  EXPECT_EQ(dialogs->choices.size(), 1u);
  w.CancelLearn();
  dialogs->files = {};
  w.ChooseLearnFile();
  EXPECT_FALSE(w.LearnMode());
}

// The learn page is the real drop zone: it shows what the job does and a click on it chooses.
TEST_F(LearnTest, TheDropZoneShowsTheJobAndAClickChoosesARecording) {
  auto& w = Open();
  // The window is given a size so that the zone gets non-empty bounds.
  w.setSize(1280, 800);
  w.SetLearnMode(true);
  LearnDropZone& zone = w.LearnZone();
  EXPECT_TRUE(zone.isVisible());
  EXPECT_FALSE(zone.getBounds().isEmpty());
  EXPECT_FALSE(zone.busy);

  const juce::File fake = File("broken.wav");
  fake.replaceWithText("not a wave at all");
  w.BeginLearn(fake);
  EXPECT_TRUE(zone.busy);
  EXPECT_EQ(zone.status,
            juce::String("Analyzing broken.wav\nSearching Vantorel's synthesis space") +
                juce::String::fromUTF8("\xe2\x80\xa6"));
  // The title depends only on the busy flag.
  EXPECT_EQ(LearnDropZoneTitle(zone.busy), LearnDropZoneTitle(true));
  ASSERT_TRUE(WaitForLearning(30));
  EXPECT_FALSE(zone.busy);
  EXPECT_TRUE(zone.status.startsWith("Could not learn this file\n")) << zone.status;
  EXPECT_EQ(zone.status, w.LearnText());

  // A click (mouse up) on the zone opens the chooser; cancelling it leaves learn mode.
  const auto choices = dialogs->choices.size();
  const juce::MouseEvent up(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {},
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &zone, &zone,
                            juce::Time::getCurrentTime(), {10.0f, 10.0f},
                            juce::Time::getCurrentTime(), 1, false);
  // mouseUp is called directly on the zone. It opens the chooser, and here that ends learn mode
  // and hides the zone.
  zone.mouseUp(up);
  ASSERT_EQ(dialogs->choices.size(), choices + 1);
  EXPECT_EQ(dialogs->choices.back().title, "Teach Vantorel a sound");
  EXPECT_FALSE(w.LearnMode());
  EXPECT_FALSE(zone.isVisible());
}

// Publishing a patch while learning clears the zone's busy flag and its status along with the job.
TEST_F(LearnTest, EditingTheSoundEmptiesTheBusyDropZone) {
  auto& w = Open();
  w.SetLearnBudget(6);
  w.SetLearnMode(true);
  w.BeginLearn(Recording("take.wav", 1.0));
  ASSERT_TRUE(w.LearnZone().busy);
  w.PublishPatch(true);
  EXPECT_FALSE(w.LearnZone().busy);
  EXPECT_TRUE(w.LearnZone().status.isEmpty());
}

}  // namespace
}  // namespace vantorel::desktop
