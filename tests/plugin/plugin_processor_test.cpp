/*
 * Tests the plugin Processor as a host drives it: rendering blocks with MIDI, saving and restoring
 * state as session text, committing editor sessions, and reporting parameter gestures to
 * listeners. The fixture prepares a stereo processor at 48 kHz with 256-sample blocks. Render
 * feeds MIDI only in the first block and checks that every output sample is finite. HostedRevision
 * and SessionCount are the counters the tests watch: a restore adds one to each, a refused restore
 * adds nothing, and a commit is accepted only when the count it was based on is still current.
 */
#include "plugin/plugin_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/host/factory_bank.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "learn/patch_randomiser.h"
#include "plugin/session_text.h"

namespace vantorel::plugin {
namespace {

// Records what a host would see of parameter changes and gestures.
struct HostRecorder : juce::AudioProcessorListener {
  int values = 0;
  int begins = 0;
  int ends = 0;
  int displayUpdates = 0;
  void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++values; }
  void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
  void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {
    ++displayUpdates;
  }
};

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processor = std::make_unique<Processor>();
    // No inputs and two outputs are configured before prepareToPlay, so the buses match the stereo
    // buffer Render passes.
    processor->setPlayConfigDetails(0, 2, 48000.0, kBlock);
    processor->prepareToPlay(48000.0, kBlock);
  }
  void TearDown() override { processor->releaseResources(); }

  // Renders blocks and returns the peak of the output.
  float Render(int blocks, juce::MidiBuffer midi = {}) {
    juce::AudioBuffer<float> buffer(2, kBlock);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
      buffer.clear();
      juce::MidiBuffer events;
      // Later blocks get an empty buffer, so a note is not retriggered every block.
      if (b == 0) events = midi;
      processor->processBlock(buffer, events);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i) {
          const float v = buffer.getSample(c, i);
          EXPECT_TRUE(std::isfinite(v));
          peak = std::max(peak, std::abs(v));
        }
    }
    return peak;
  }

  static constexpr int kBlock = 256;
  juce::ScopedJuceInitialiser_GUI juce_;
  std::unique_ptr<Processor> processor;
};

TEST_F(ProcessorTest, StartsFromTheFirstFactorySound) {
  const auto snapshot = processor->GetHostedSnapshot();
  EXPECT_EQ(snapshot.session.name, "Glass-morph");
  EXPECT_EQ(snapshot.session.view, 0);
  EXPECT_EQ(snapshot.count, 1u);
  EXPECT_TRUE(snapshot.session.patch.release_stages_resolved);
  EXPECT_EQ(processor->getParameters().size(), kHostParameterCount);
  // Construction counts one revision per parameter the starting sound moves off its default.
  std::uint64_t moved = 0;
  for (int i = 0; i < kHostParameterCount; ++i)
    if (processor->Parameter(i).getValue() != processor->Parameter(i).getDefaultValue()) ++moved;
  EXPECT_GE(moved, 1u) << "the retired switch at 186 always reads 0";
  // One revision comes from construction itself, plus one for each parameter that moved.
  EXPECT_EQ(processor->HostedRevision(), 1u + moved);
  // The processor reports a latency of 8 samples.
  EXPECT_EQ(processor->getLatencySamples(), 8);
}

TEST_F(ProcessorTest, PlaysANoteAndFallsSilentAfterItsTail) {
  juce::MidiBuffer on;
  on.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
  EXPECT_GT(Render(40, on), 1e-3f);
  juce::MidiBuffer off;
  off.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
  Render(1, off);
  // The tail length is converted to blocks and rounded up, then 40 blocks are added as margin. For
  // example, a 2 s tail at 48000 / 256 gives 375 + 40 blocks.
  const int tailBlocks =
      static_cast<int>(std::ceil(processor->getTailLengthSeconds() * 48000.0 / kBlock)) + 40;
  Render(tailBlocks);
  EXPECT_LT(Render(4), 1e-3f);
}

TEST_F(ProcessorTest, RefusesUnreadableStateWithoutChangingAnything) {
  const auto before = processor->HostedRevision();
  const auto count = processor->SessionCount();
  const std::string junk = "not a state";
  // Three refused inputs follow: text that does not parse, null data with a nonzero size, and a
  // zero size.
  processor->setStateInformation(junk.data(), static_cast<int>(junk.size()));
  processor->setStateInformation(nullptr, 10);
  processor->setStateInformation(junk.data(), 0);
  EXPECT_EQ(processor->HostedRevision(), before);
  EXPECT_EQ(processor->SessionCount(), count);
}

TEST_F(ProcessorTest, RestoresItsStateAndTheNextBlockRunsIt) {
  Session session = processor->GetHostedSnapshot().session;
  session.name = "RESTORED";
  session.patch.gain = 0.5f;
  const std::string text = SerializeSession(session);
  const auto count = processor->SessionCount();
  processor->setStateInformation(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(processor->SessionCount(), count + 1);
  const auto snapshot = processor->GetHostedSnapshot();
  EXPECT_EQ(snapshot.session.name, "RESTORED");
  EXPECT_FLOAT_EQ(snapshot.session.patch.gain, 0.5f);
  // Parameter 0 follows the patch gain, and a gain of 0.5 reads back as 0.5.
  EXPECT_FLOAT_EQ(processor->Parameter(0).getValue(), 0.5f);

  juce::MemoryBlock saved;
  processor->getStateInformation(saved);
  // The saved text equals the serialised snapshot, so saving and restoring share one format.
  EXPECT_EQ(saved.toString().toStdString(), SerializeSession(snapshot.session));
}

// Sessions a host might store: every factory sound, and sanitised patches from the randomiser
// and with every control at a random position.
std::vector<Session> StoredSessions() {
  // The list holds every factory sound with both endpoints set to its patch, eight randomiser
  // patches over seed % 4 architectures with distinct endpoints and morph 0.25, and four patches
  // with each control at an independent uniform position, sanitised once at the end.
  std::vector<Session> sessions;
  for (const io::PatchDocument& document : desktop::FactoryBankDocuments()) {
    Session session;
    session.patch = document.patch;
    session.a = document.patch;
    session.b = document.patch;
    session.name = document.name;
    session.tags = document.tags;
    sessions.push_back(session);
  }
  const learn::PatchRandomizer randomizer;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    Session session;
    session.patch = randomizer.Generate(seed, static_cast<dsp::Architecture>(seed % 4));
    session.a = randomizer.Generate(seed + 100, session.patch.architecture);
    session.b = randomizer.Generate(seed + 200, session.patch.architecture);
    session.morph = 0.25f;
    sessions.push_back(session);
  }
  learn::Random random(99);
  for (int n = 0; n < 4; ++n) {
    Session session;
    for (std::size_t id = 0; id < dsp::kControlCount; ++id) {
      const auto control = static_cast<dsp::ControlId>(id);
      dsp::WriteControlUnchecked(session.patch, control,
                                 dsp::ControlFromNormalized(control, random.Uniform()));
    }
    dsp::SanitizePatch(session.patch);
    sessions.push_back(session);
  }
  return sessions;
}

// A project saved and reopened again and again must keep its sound: every restore followed by a
// store gives back the stored text byte for byte, and no parameter moves on the way.
TEST_F(ProcessorTest, RestoreThenStoreGivesTheSameTextEveryCycle) {
  for (const Session& stored : StoredSessions()) {
    SCOPED_TRACE(stored.name);
    std::string text = SerializeSession(stored);
    // The first restore and save settle the text into the processor's own form, and the loop then
    // checks that this form stays fixed.
    processor->setStateInformation(text.data(), static_cast<int>(text.size()));
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    text = saved.toString().toStdString();
    for (int cycle = 0; cycle < 5; ++cycle) {
      SCOPED_TRACE(cycle);
      const auto revision = processor->HostedRevision();
      processor->setStateInformation(text.data(), static_cast<int>(text.size()));
      // Each parameter whose value changes adds its own revision, so anything above one extra
      // means a restore moved a value.
      EXPECT_EQ(processor->HostedRevision(), revision + 1) << "a parameter moved on restore";
      processor->getStateInformation(saved);
      ASSERT_EQ(saved.toString().toStdString(), text);
    }
  }
}

TEST_F(ProcessorTest, CommitNotifiesOnlyChangedParametersInOneGesture) {
  HostRecorder host;
  processor->addListener(&host);
  const auto snapshot = processor->GetHostedSnapshot();
  Session next = snapshot.session;

  // The three commits sit inside one UI gesture. Each passes the previous result's count and the
  // previous session, which is what the processor checks staleness against.
  processor->BeginUiGesture();
  std::uint64_t count = snapshot.count;
  Session previous = snapshot.session;
  for (float cutoff : {400.0f, 800.0f, 1600.0f}) {
    next.patch.filter.cutoff = cutoff;
    const auto result = processor->CommitHostedSession(next, previous, count);
    ASSERT_TRUE(result.accepted);
    count = result.count;
    previous = next;
  }
  processor->EndUiGesture();
  EXPECT_EQ(host.begins, 1);
  // One value change per cutoff step, all within a single begin and end.
  EXPECT_EQ(host.values, 3);
  EXPECT_EQ(host.ends, 1);
  EXPECT_GE(host.displayUpdates, 3);
  EXPECT_NEAR(processor->GetHostedSnapshot().session.patch.filter.cutoff, 1600.0f, 1.0f);
  processor->removeListener(&host);
}

TEST_F(ProcessorTest, CommitFromStaleKnowledgeIsRefused) {
  const auto snapshot = processor->GetHostedSnapshot();
  const std::string text = SerializeSession(snapshot.session);
  // The restore advances the count, so a commit built on the earlier snapshot's count is stale.
  processor->setStateInformation(text.data(), static_cast<int>(text.size()));
  const auto revision = processor->HostedRevision();
  Session next = snapshot.session;
  next.name = "LATE EDIT";
  const auto result = processor->CommitHostedSession(next, snapshot.session, snapshot.count);
  EXPECT_FALSE(result.accepted);
  // A refused commit reports count 0 and leaves the revision and session untouched.
  EXPECT_EQ(result.count, 0u);
  EXPECT_EQ(processor->HostedRevision(), revision);
  EXPECT_NE(processor->GetHostedSnapshot().session.name, "LATE EDIT");
}

// A host that restores a stored state as soon as it hears of a change.
struct RestoringHost : juce::AudioProcessorListener {
  Processor* processor = nullptr;
  std::string state;
  void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {
    if (state.empty()) return;
    // The state is emptied before restoring, because setStateInformation can notify this listener
    // again and would otherwise restore in a loop.
    const std::string text = std::exchange(state, {});
    processor->setStateInformation(text.data(), static_cast<int>(text.size()));
  }
};

TEST_F(ProcessorTest, CommitReportsItsOwnCountWhenTheHostRestoresDuringTheUpdate) {
  const auto snapshot = processor->GetHostedSnapshot();
  RestoringHost host;
  host.processor = processor.get();
  host.state = SerializeSession(snapshot.session);
  processor->addListener(&host);
  Session next = snapshot.session;
  next.name = "EDITED";
  const auto result = processor->CommitHostedSession(next, snapshot.session, snapshot.count);
  processor->removeListener(&host);
  EXPECT_TRUE(result.accepted);
  // The commit reports its own count, snapshot.count + 1, even though the restore run from inside
  // its notification has already moved the session count to + 2.
  EXPECT_EQ(result.count, snapshot.count + 1);
  EXPECT_EQ(processor->SessionCount(), snapshot.count + 2);
}

TEST_F(ProcessorTest, HostAutomationReachesTheSnapshot) {
  const auto before = processor->GetHostedSnapshot();
  processor->Parameter(9).setValueNotifyingHost(0.25f);
  const auto after = processor->GetHostedSnapshot();
  EXPECT_GT(after.revision, before.revision);
  // ParameterToActual maps the normalised 0.25 on parameter 9 to the cutoff that the snapshot
  // should hold.
  EXPECT_NEAR(after.session.patch.filter.cutoff, ParameterToActual(9, 0.25f), 0.01f);
}

TEST(ProcessorTail, FollowsReleasesDelayAndReverb) {
  dsp::Patch patch;
  // Catalogue defaults: release 0.28 s, delay 0.31 s at feedback 0.28 (6 repeats), decay 2.8 s.
  patch.env.release = 0.28f;
  // The expected tail is 0.28 + 2 × 2.8 = 5.88 s, which the default delay's 6 repeats of 0.31 s
  // (1.86 s) do not exceed.
  EXPECT_NEAR(EstimateTailSeconds(patch, 0.0f), 0.28 + 2.0 * 2.8, 1e-5);
  patch.fx.delay_feedback = 0.9f;
  const double repeats = std::ceil(std::log(0.001) / std::log(0.9));
  // ln(0.001) / ln(0.9) is about 65.6, rounded up to 66 repeats, giving 66 × 0.31 + 0.28 = 20.74
  // s, longer than the reverb term.
  EXPECT_NEAR(EstimateTailSeconds(patch, 0.0f), repeats * 0.31 + 0.28, 1e-4);
  // Endless feedback is counted as 0.98: 342 audible repeats.
  patch.fx.delay_feedback = 1.0f;
  EXPECT_NEAR(EstimateTailSeconds(patch, 0.0f), 342 * 0.31 + 0.28, 1e-3);
}

}  // namespace
}  // namespace vantorel::plugin
