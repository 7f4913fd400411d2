// Loads the built VST3 bundle through the framework's own VST3 hosting, as a DAW would, and
// checks what a host sees of the instrument.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/window/window_test_support.h"
#include "plugin/bare_display.h"
#include "plugin/temporary_home.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace {

class Vst3HostingTest : public ::testing::Test {
 protected:
  // The plug-in is its own module with its own preferences folder: only a temporary home keeps
  // it from reading the user's theme and writing the user's layout files.
  static void SetUpTestSuite() {
    home_ = std::make_unique<vantorel::test::TemporaryHome>();
    juce::MessageManager::getInstance();
  }
  static void TearDownTestSuite() { home_.reset(); }

  std::unique_ptr<juce::AudioPluginInstance> LoadInstrument(juce::PluginDescription& found) {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, VANTOREL_VST3_BUNDLE);
    if (descriptions.size() != 1) {
      ADD_FAILURE() << "expected one plug-in class in " << VANTOREL_VST3_BUNDLE << ", found "
                    << descriptions.size();
      return nullptr;
    }
    found = *descriptions[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription(found, 48000.0, 256, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return instance;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  static inline std::unique_ptr<vantorel::test::TemporaryHome> home_;
};

TEST_F(Vst3HostingTest, BundleDescribesTheInstrument) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);

  EXPECT_EQ(description.name, "Vantorel");
  EXPECT_EQ(description.manufacturerName, "Vantorel");
  EXPECT_EQ(description.version, "1.0.6");
  EXPECT_EQ(description.category, "Instrument|Synth");
  EXPECT_TRUE(description.isInstrument);
  EXPECT_EQ(description.numInputChannels, 0);
  EXPECT_EQ(description.numOutputChannels, 2);

  EXPECT_EQ(instance->getName(), "Vantorel");
  EXPECT_TRUE(instance->acceptsMidi());
  EXPECT_FALSE(instance->producesMidi());
  EXPECT_EQ(instance->getTotalNumInputChannels(), 0);
  EXPECT_EQ(instance->getTotalNumOutputChannels(), 2);
  ASSERT_EQ(instance->getBusCount(false), 1);
  EXPECT_EQ(instance->getBus(false, 0)->getName(), "Output");
}

// The framework's VST3 client publishes a program list only for more than one program, so the
// single program is checked on the processor itself.
TEST_F(Vst3HostingTest, ProcessorOffersOneProgram) {
  std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->getNumPrograms(), 1);
  EXPECT_EQ(processor->getCurrentProgram(), 0);
  EXPECT_EQ(processor->getProgramName(0), "Current patch");
  EXPECT_EQ(processor->getProgramName(7), "Current patch");
  EXPECT_EQ(processor->getLatencySamples(), 8);
}

TEST_F(Vst3HostingTest, RendersFiniteBlocksFromMidiAndKeepsItsState) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);

  constexpr int kBlock = 256;
  instance->setPlayConfigDetails(0, 2, 48000.0, kBlock);
  instance->prepareToPlay(48000.0, kBlock);

  juce::AudioBuffer<float> buffer(2, kBlock);
  for (int block = 0; block < 40; ++block) {
    juce::MidiBuffer midi;
    if (block == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 17);
    if (block == 20) midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3);
    buffer.clear();
    instance->processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
      for (int i = 0; i < kBlock; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i))) << "block " << block;
  }

  // The host keeps the state in its own container; restoring it undoes a host-side change.
  juce::MemoryBlock state;
  instance->getStateInformation(state);
  ASSERT_GT(state.getSize(), 0u);
  auto* gain = instance->getParameters()[0];
  const float saved = gain->getValue();
  gain->setValueNotifyingHost(saved > 0.5f ? 0.1f : 0.9f);
  EXPECT_NE(gain->getValue(), saved);
  instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
  EXPECT_NEAR(gain->getValue(), saved, 1e-6f);

  instance->releaseResources();
}

// Plays notes on its own thread, as a host's audio thread would, until stopped; counts blocks
// that were not finite.
class AudioThread {
 public:
  explicit AudioThread(juce::AudioPluginInstance& instance) : instance_(instance) {
    thread_ = std::thread([this] { Run(); });
  }
  ~AudioThread() { Stop(); }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  int Blocks() const { return blocks_.load(); }
  int BadBlocks() const { return bad_.load(); }

 private:
  void Run() {
    juce::AudioBuffer<float> buffer(2, kBlock);
    int block = 0;
    while (running_) {
      juce::MidiBuffer midi;
      if (block % 40 == 0)
        midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block / 40 % 12, 0.8f), 0);
      if (block % 40 == 30) midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
      buffer.clear();
      instance_.processBlock(buffer, midi);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
          if (!std::isfinite(buffer.getSample(c, i))) {
            ++bad_;
            c = 2;
            break;
          }
      ++block;
      ++blocks_;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static constexpr int kBlock = 256;
  juce::AudioPluginInstance& instance_;
  std::atomic<bool> running_{true};
  std::atomic<int> blocks_{0};
  std::atomic<int> bad_{0};
  std::thread thread_;
};

// The editor inside a real desktop window, as a host shows it.
class HostWindow : public juce::DocumentWindow {
 public:
  explicit HostWindow(juce::AudioProcessorEditor& editor)
      : juce::DocumentWindow("Vantorel", juce::Colours::black, 0) {
    setContentNonOwned(&editor, true);
    setVisible(true);
  }
  ~HostWindow() override { clearContentComponent(); }
};

// Indices whose values differ, for a readable failure. A state goes through the patch text, whose
// nine digits bring a value back to within a rounding step of the float it was.
std::string Differences(const std::vector<float>& x, const std::vector<float>& y) {
  std::ostringstream out;
  if (x.size() != y.size()) out << "counts " << x.size() << " vs " << y.size() << "; ";
  for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (std::abs(x[i] - y[i]) > 1e-6f) out << i << ": " << x[i] << " vs " << y[i] << "; ";
  return out.str();
}

std::vector<float> ParameterValues(juce::AudioPluginInstance& instance) {
  std::vector<float> values;
  for (auto* parameter : instance.getParameters()) values.push_back(parameter->getValue());
  return values;
}

// Closes the host window, lets the framework's embedding deliver the calls it posted for the
// window (it posts them with a plain pointer to itself), then deletes the editor.
void CloseEditor(std::unique_ptr<HostWindow>& window,
                 std::unique_ptr<juce::AudioProcessorEditor>& editor) {
  window.reset();
  vantorel::test::PumpMessages(150);
  editor.reset();
  vantorel::test::PumpMessages(50);
}

// Needs a display: run under a virtual one (the test is registered through xvfb-run).
TEST_F(Vst3HostingTest, DisplayEditorOpensResizesAndClosesWhileAudioRuns) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);
  instance->setPlayConfigDetails(0, 2, 48000.0, 256);
  instance->prepareToPlay(48000.0, 256);
  ASSERT_TRUE(instance->hasEditor());

  // A sound the host knows: one automated parameter away from the starting sound.
  auto* cutoff = instance->getParameters()[9];
  cutoff->setValueNotifyingHost(0.3f);
  const std::vector<float> sound = ParameterValues(*instance);
  juce::MemoryBlock project;
  instance->getStateInformation(project);

  AudioThread audio(*instance);
  const int sizes[][2] = {{1920, 1200}, {2400, 1600}, {1280, 800}, {1500, 900}};
  int openWidth = 1280;
  int openHeight = 800;
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    // The editor opens at the size it was closed at.
    EXPECT_EQ(editor->getWidth(), openWidth);
    EXPECT_EQ(editor->getHeight(), openHeight);
    auto window = std::make_unique<HostWindow>(*editor);
    vantorel::test::PumpMessages(250);
    editor->setSize(size[0], size[1]);
    vantorel::test::PumpMessages(250);
    CloseEditor(window, editor);
    openWidth = size[0];
    openHeight = size[1];
    EXPECT_EQ(Differences(ParameterValues(*instance), sound), "");
  }

  // A project restored while the editor is open replaces the sound and survives the editor.
  std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
  ASSERT_NE(editor, nullptr);
  auto window = std::make_unique<HostWindow>(*editor);
  vantorel::test::PumpMessages(200);
  cutoff->setValueNotifyingHost(0.8f);
  vantorel::test::PumpMessages(200);
  instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
  vantorel::test::PumpMessages(300);
  EXPECT_EQ(Differences(ParameterValues(*instance), sound), "");
  CloseEditor(window, editor);
  EXPECT_EQ(Differences(ParameterValues(*instance), sound), "");

  audio.Stop();
  EXPECT_GT(audio.Blocks(), 100);
  EXPECT_EQ(audio.BadBlocks(), 0);
  instance->releaseResources();

  // The editor kept its layout in the temporary home, where the user's files are not.
  EXPECT_TRUE(std::filesystem::is_regular_file(home_->ConfigFolder() /
                                               vantorel::desktop::kPreferencesFolderName /
                                               vantorel::desktop::kLayoutSizesFileName));
}

// The settings line of the session text inside a hosted project: the framework keeps the
// plug-in's own state as the "IComponent" part of its project XML.
struct ProjectView {
  static constexpr const char* kHeader = "VANTOREL_AU_STATE 1\n";

  // The view number the project stores, or -1 when the project holds no session text.
  static int Read(const juce::MemoryBlock& project) {
    juce::MemoryBlock state;
    std::size_t at = 0;
    if (!Locate(project, state, at)) return -1;
    return static_cast<const char*>(state.getData())[at] - '0';
  }

  // The project with the view number replaced (0..6 keep the text's length).
  static juce::MemoryBlock With(const juce::MemoryBlock& project, int view) {
    auto xml = juce::AudioProcessor::getXmlFromBinary(project.getData(),
                                                      static_cast<int>(project.getSize()));
    juce::MemoryBlock state;
    std::size_t at = 0;
    if (xml == nullptr || !Locate(project, state, at)) return {};
    static_cast<char*>(state.getData())[at] = static_cast<char>('0' + view);
    auto* component = xml->getChildByName("IComponent");
    component->deleteAllTextElements();
    component->addTextElement(state.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary(*xml, out);
    return out;
  }

 private:
  // Finds the view digit: the fourth field of the line after the header.
  static bool Locate(const juce::MemoryBlock& project, juce::MemoryBlock& state, std::size_t& at) {
    auto xml = juce::AudioProcessor::getXmlFromBinary(project.getData(),
                                                      static_cast<int>(project.getSize()));
    if (xml == nullptr) return false;
    const auto* component = xml->getChildByName("IComponent");
    if (component == nullptr || !state.fromBase64Encoding(component->getAllSubText())) return false;
    const std::string text(static_cast<const char*>(state.getData()), state.getSize());
    const std::size_t header = text.find(kHeader);
    if (header == std::string::npos) return false;
    at = header + std::strlen(kHeader);
    for (int field = 0; field < 3; ++field) {
      at = text.find(' ', at);
      if (at == std::string::npos) return false;
      ++at;
    }
    return at + 1 < text.size() && text[at + 1] == ' ' && text[at] >= '0' && text[at] <= '6';
  }
};

// Every top-level view (performance board, design, classic, modelling and the three heritage
// layouts) opened in turn from the host's project while audio renders on its own thread; the
// editor closed and reopened on a view; the project restored while a view is open.
TEST_F(Vst3HostingTest, DisplayEveryViewOpensInTurnWhileAudioRuns) {
  juce::PluginDescription description;
  auto instance = LoadInstrument(description);
  ASSERT_NE(instance, nullptr);
  instance->setPlayConfigDetails(0, 2, 48000.0, 256);
  instance->prepareToPlay(48000.0, 256);

  auto* cutoff = instance->getParameters()[9];
  cutoff->setValueNotifyingHost(0.35f);
  const std::vector<float> sound = ParameterValues(*instance);
  juce::MemoryBlock project;
  instance->getStateInformation(project);
  ASSERT_EQ(ProjectView::Read(project), 0);

  AudioThread audio(*instance);
  std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
  ASSERT_NE(editor, nullptr);
  auto window = std::make_unique<HostWindow>(*editor);
  vantorel::test::PumpMessages(200);

  for (int view = 0; view <= 6; ++view) {
    SCOPED_TRACE(view);
    const juce::MemoryBlock shown = ProjectView::With(project, view);
    ASSERT_GT(shown.getSize(), 0u);
    instance->setStateInformation(shown.getData(), static_cast<int>(shown.getSize()));
    vantorel::test::PumpMessages(250);
    // The window shows the view and keeps it: the plug-in's own state names it back.
    juce::MemoryBlock now;
    instance->getStateInformation(now);
    EXPECT_EQ(ProjectView::Read(now), view);
    EXPECT_EQ(Differences(ParameterValues(*instance), sound), "");
  }

  // Closed on the last view and opened again: the editor comes back on it.
  CloseEditor(window, editor);
  editor.reset(instance->createEditorIfNeeded());
  ASSERT_NE(editor, nullptr);
  window = std::make_unique<HostWindow>(*editor);
  vantorel::test::PumpMessages(250);
  juce::MemoryBlock reopened;
  instance->getStateInformation(reopened);
  EXPECT_EQ(ProjectView::Read(reopened), 6);

  // The host restores its project while the heritage view is open: the sound and the view are
  // the project's.
  cutoff->setValueNotifyingHost(0.9f);
  vantorel::test::PumpMessages(150);
  instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
  vantorel::test::PumpMessages(300);
  juce::MemoryBlock restored;
  instance->getStateInformation(restored);
  EXPECT_EQ(ProjectView::Read(restored), 0);
  EXPECT_EQ(Differences(ParameterValues(*instance), sound), "");
  CloseEditor(window, editor);

  audio.Stop();
  EXPECT_GT(audio.Blocks(), 100);
  EXPECT_EQ(audio.BadBlocks(), 0);
  instance->releaseResources();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before the framework opens the display and looks its atoms up.
  vantorel::test::PrepareBareDisplay();
  return RUN_ALL_TESTS();
}
