// The routing deck inside the main window: its commands reach the processor's patch and what it
// plays, and the window hands every new patch back to the deck.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/panels/routing_deck.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::desktop {
namespace {

class RoutingDeckWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(1600, 1000);
    deck = dynamic_cast<RoutingDeck*>(window->findChildWithID(kRoutingDeckId));
  }
  dsp::Patch HostPatch() const { return host.processor->GetHostedSnapshot().session.patch; }
  // The peak of a held note, after the attack has settled.
  float HeldPeak() {
    host.Block(-1);
    float peak = host.Block(60);
    for (int block = 0; block < 30; ++block) peak = std::max(peak, host.Block());
    juce::AudioBuffer<float> buffer(2, test::HostedProcessor::kBlock);
    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    for (int block = 0; block < 400; ++block) {
      buffer.clear();
      host.processor->processBlock(buffer, off);
      off.clear();
    }
    return peak;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  test::HostedProcessor host;
  std::unique_ptr<MainComponent> window;
  RoutingDeck* deck = nullptr;
};

TEST_F(RoutingDeckWindowTest, PatchUpdateAndRemoveACableThroughTheDeck) {
  ASSERT_NE(deck, nullptr);
  const float before = HeldPeak();
  ASSERT_GT(before, 1e-3f);

  // The subtractive engine's audio patched once more into the master bus, at twice its level.
  deck->source.setSelectedId(static_cast<int>(dsp::EngineSignalSource::SubtractiveAudio) + 1,
                             juce::sendNotificationSync);
  deck->target.setSelectedId(3, juce::sendNotificationSync);
  deck->amount.setValue(2.0, juce::sendNotificationSync);
  synthetic::Click(deck->commit);
  const dsp::Patch routed = HostPatch();
  int slot = -1;
  for (std::size_t k = 0; k < dsp::kEngineRouteCount; ++k)
    if (routed.route.engine[k].enabled) slot = static_cast<int>(k);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(routed.route.engine[std::size_t(slot)].target, dsp::EngineRouteTarget::MasterAudio);
  EXPECT_EQ(deck->PatchCopy(), window->Patch());
  EXPECT_GT(HeldPeak(), before * 1.5f);

  // The list shows the cable; clicking it selects it for an update.
  deck->SelectRoute(std::size_t(slot));
  EXPECT_EQ(deck->commit.getButtonText(), "UPDATE");
  deck->amount.setValue(0.0, juce::sendNotificationSync);
  synthetic::Click(deck->commit);
  EXPECT_EQ(HostPatch().route.engine[std::size_t(slot)].amount, 0.0f);
  EXPECT_EQ(window->StatusText(), "PATCH CABLE UPDATED");

  synthetic::Click(deck->remove);
  EXPECT_FALSE(HostPatch().route.engine[std::size_t(slot)].enabled);
  EXPECT_EQ(window->StatusText(), "PATCH CABLE REMOVED");
  // The window handed the new patch back: the selection became a new route.
  EXPECT_EQ(deck->commit.getButtonText(), "PATCH");
  EXPECT_NEAR(HeldPeak(), before, before * 0.25f);
}

}  // namespace
}  // namespace vantorel::desktop
