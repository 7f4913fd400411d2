// The factory sounds must keep their sound across engine changes: each render stays within
// -80 dB of its reference's peak. The fast run plays the chord at the plug-in's 2x; the slow run
// plays the chord and the melody at 1x, 2x and 4x.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/factory_reference.h"

namespace vantorel::dsp::reference {
namespace {

// Re-renders each factory sound and checks that every render stays below -80 dB of its stored
// reference's peak. CompareAll shares the sound list among worker threads, each re-rendering the
// chosen scenarios and qualities of one sound's fixture and adding one Outcome per render to a
// shared vector under a mutex. ExpectWithinBound then checks the count and the bound and prints
// the worst case. An unreadable fixture yields a single outcome with relative difference 1.0 (0
// dB), which fails the bound and also the outcome count.
struct Outcome {
  std::string name;
  double relative = 0.0;
  bool identical = false;
};

std::vector<Outcome> CompareAll(bool everything) {
  const std::filesystem::path source_dir = VANTOREL_SOURCE_DIR;
  const std::vector<std::filesystem::path> sounds = FactorySounds(source_dir);
  std::vector<Outcome> outcomes;
  std::mutex guard;
  std::atomic<std::size_t> next{0};
  // Half the hardware threads, kept between 1 and 4; a hardware_concurrency of 0 gives 1, and 16
  // gives 4.
  const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      // The atomic post-increment hands each index to exactly one thread; a thread stops once its
      // fetched index passes the list.
      for (std::size_t i = next++; i < sounds.size(); i = next++) {
        const std::filesystem::path fixture =
            FixtureDirectory(source_dir) / (sounds[i].stem().string() + kFixtureExtension);
        const Patch patch = LoadSound(sounds[i]);
        std::vector<Reference> references;
        try {
          references = ReadFixture(fixture);
        } catch (const std::exception&) {
          const std::lock_guard<std::mutex> lock(guard);
          outcomes.push_back({sounds[i].stem().string() + " (no reference)", 1.0, false});
          continue;
        }
        for (const Reference& r : references) {
          // The fast run keeps only the chord at 2x, so it expects one outcome per sound.
          if (!everything &&
              (r.scenario != Scenario::Chord || r.quality != Quality::Oversampling2x)) {
            continue;
          }
          const Stereo audio = RenderScenario(patch, r.scenario, r.quality);
          // Named like "stem chord 2x"; identical holds only when the hash of the new render
          // equals the stored one.
          Outcome o{sounds[i].stem().string() + " " + ScenarioName(r.scenario) + " " +
                        std::to_string(QualityFactor(r.quality)) + "x",
                    RelativeDifference(audio, r), HashOf(audio) == r.hash};
          const std::lock_guard<std::mutex> lock(guard);
          outcomes.push_back(o);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Sorting by name makes the order, and so the report, independent of which thread finished
  // first.
  std::sort(outcomes.begin(), outcomes.end(),
            [](const Outcome& a, const Outcome& b) { return a.name < b.name; });
  return outcomes;
}

void ExpectWithinBound(const std::vector<Outcome>& outcomes, std::size_t expected_count) {
  EXPECT_EQ(outcomes.size(), expected_count);
  const Outcome* worst = nullptr;
  std::size_t identical = 0;
  for (const Outcome& o : outcomes) {
    // ToDb maps an exact match (0) to -400 dB, so bit-identical renders pass.
    EXPECT_LT(ToDb(o.relative), kBoundDb) << o.name;
    if (worst == nullptr || o.relative > worst->relative) worst = &o;
    if (o.identical) ++identical;
  }
  if (worst != nullptr) {
    std::printf("largest difference %.1f dB of peak (%s); %zu of %zu bit-identical\n",
                ToDb(worst->relative), worst->name.c_str(), identical, outcomes.size());
  }
}

TEST(FactoryReference, FixtureCoversEverySoundScenarioAndQuality) {
  const std::filesystem::path source_dir = VANTOREL_SOURCE_DIR;
  for (const std::filesystem::path& sound : FactorySounds(source_dir)) {
    SCOPED_TRACE(sound.stem().string());
    const std::vector<Reference> references =
        ReadFixture(FixtureDirectory(source_dir) / (sound.stem().string() + kFixtureExtension));
    // Two scenarios times three qualities: six references per sound.
    ASSERT_EQ(references.size(), kScenarios.size() * kQualities.size());
    for (const Reference& r : references) {
      EXPECT_EQ(r.frames, kFrames);
      // Two int16 values per stored frame, left and right interleaved.
      EXPECT_EQ(r.samples.size(), 2 * StoredFrameCount(kFrames));
      EXPECT_GT(r.peak, 0.0f);  // every factory sound makes itself heard in both scenarios
    }
  }
}

TEST(FactoryReference, ChordsAt2xStayWithinMinus80DbOfTheReference) {
  const std::size_t sounds = FactorySounds(VANTOREL_SOURCE_DIR).size();
  ExpectWithinBound(CompareAll(false), sounds);
}

TEST(FactoryReference, SlowEveryRenderStaysWithinMinus80DbOfTheReference) {
  const std::size_t sounds = FactorySounds(VANTOREL_SOURCE_DIR).size();
  ExpectWithinBound(CompareAll(true), sounds * kScenarios.size() * kQualities.size());
}

// The comparison itself must notice a change a listener could hear at -80 dB.
TEST(FactoryReference, ComparisonFlagsADifferenceAboveTheBound) {
  Stereo audio{std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
  // Only the left channel sounds, so the peak is 0.5 and the right channel is stored as zeros.
  for (std::size_t i = 0; i < kFrames; ++i) audio.left[i] = std::sin(0.01f * i) * 0.5f;
  const Reference r = MakeReference(audio, Scenario::Chord, Quality::Oversampling2x);
  // Rounding to steps of peak/32767 errs by at most half a step, about -96 dB of the peak.
  EXPECT_LT(ToDb(RelativeDifference(audio, r)), -90.0);  // the 16-bit copy itself
  Stereo changed = audio;
  // 0.0001 against a peak of 0.5 is a ratio of 0.0002, about -74 dB. StoredFrame(100) = 2048 + 36
  // lies inside a stored window, so RelativeDifference sees the change.
  changed.right[StoredFrame(100)] += 0.5f * 0.0002f;  // -74 dB of the peak, in a stored window
  EXPECT_GT(ToDb(RelativeDifference(changed, r)), kBoundDb);
}

}  // namespace
}  // namespace vantorel::dsp::reference
