/*
 * Checks the offline Renderer against an InstrumentEngine driven by hand: buffer length, the exact
 * release sample, oversampling quality, the mono mixdown, cancellation through a stop token, and
 * determinism across threads. HeldThenReleased rebuilds the expected audio by holding one note for
 * a set number of frames and then calling AllNotesOff. BitIdentical compares renders byte for
 * byte, so any change in block splitting, quality or release timing fails instead of passing
 * within a tolerance. Each case shares one const Renderer, including across threads, so a render
 * must depend only on its arguments.
 */
#include "dsp/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <latch>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/operation_cancelled.h"
#include "dsp/engine_render.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch_sanitize.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using testing::AllFinite;
using testing::DefaultPatch;
using testing::Fundamental;
using testing::PeakOf;

using test::kNaN;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// When passed as release_frame, this value makes HeldThenReleased hold the note for the whole
// buffer, because min then picks frames.
constexpr std::size_t kNeverReleased = std::numeric_limits<std::size_t>::max();

struct ArchitectureCase {
  const char* name;
  Architecture architecture;
};

const ArchitectureCase kArchitectures[] = {
    {"subtractive", Architecture::Subtractive},
    {"fm", Architecture::Fm},
    {"additive", Architecture::Additive},
    {"hybrid", Architecture::Hybrid},
};

// A default patch whose main envelope rings for `release` seconds after the note ends.
Patch PatchWithTail(float release, Architecture architecture = Architecture::Subtractive) {
  Patch p = DefaultPatch(architecture);
  // SanitizePatch runs after the release is set, and the cases then assert that TailOf still
  // reports the requested tail.
  p.env.release = release;
  SanitizePatch(p);
  return p;
}

float TailOf(const Patch& p) {
  // This is the release length the engine derives from the patch. The renderer's chosen release
  // points below sit exactly this many seconds before the end.
  auto engine = std::make_unique<InstrumentEngine>();
  engine->SetPatch(p);
  return engine->PreviewReleaseSeconds();
}

bool BitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
  // Raw bytes are compared, so 0.0 and −0.0 count as different, which is stricter than comparing
  // with ==.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What a render must equal: a fresh engine at the patch's own quality with the note held for
// exactly `release_frame` samples, each stretch rendered in one call. Whole stretches, not blocks
// of 128, so any slip of the release on the renderer's block grid shows.
StereoAudio HeldThenReleased(const Patch& p, double rate, std::size_t frames,
                             std::size_t release_frame) {
  auto engine = std::make_unique<InstrumentEngine>();
  // The engine is prepared at the patch's own quality with the renderer's block size, so the only
  // difference left is where the calls split.
  engine->Prepare(rate, kRenderBlockFrames, p.quality);
  engine->SetPatch(p);
  engine->NoteOnHz(p.fundamental_hz, 1.0f);
  StereoAudio out{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
  // A release_frame past the buffer, such as kNeverReleased, holds the note throughout and skips
  // the second call.
  const std::size_t held = std::min(release_frame, frames);
  engine->Process({{out.left.data(), held}, {out.right.data(), held}});
  if (held < frames) {
    // Releasing between the two Process calls places the release exactly at sample `held`.
    engine->AllNotesOff();
    engine->Process(
        {{out.left.data() + held, frames - held}, {out.right.data() + held, frames - held}});
  }
  return out;
}

TEST(RendererLength, IsRateTimesSecondsTruncatedAndSilentAtRatesOfOneOrLess) {
  struct Case {
    double rate;
    double seconds;
    std::size_t frames;
  };
  const Case cases[] = {
      {48000.0, 2.0, 96000}, {44100.0, 0.5, 22050}, {48000.0, 0.0001, 4}, {1.0, 5.7, 5},
      {0.5, 10.0, 5},        {48000.0, 0.0, 0},     {48000.0, -1.0, 0},   {48000.0, kNaN, 0},
      {kNaN, 1.0, 0},        {-48000.0, 1.0, 0},    {0.0, kInfinity, 0},
  };
  const Patch p = DefaultPatch(Architecture::Subtractive);
  const Renderer renderer;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.seconds << " s");
    const StereoAudio stereo = renderer.RenderStereo(p, c.rate, c.seconds, -1.0, {});
    const std::vector<float> mono = renderer.Render(p, c.rate, c.seconds, -1.0, {});
    EXPECT_EQ(stereo.left.size(), c.frames);
    EXPECT_EQ(stereo.right.size(), c.frames);
    EXPECT_EQ(mono.size(), c.frames);
    // At rates of 1 Hz or less the buffer keeps its computed length but holds only zeros.
    if (c.rate <= 1.0) {
      EXPECT_EQ(PeakOf(stereo.left) + PeakOf(stereo.right) + PeakOf(mono), 0.0f);
    } else if (c.frames > 0) {
      EXPECT_GT(PeakOf(stereo.left), 0.0f);
    }
  }
}

TEST(RendererLength, RefusesCountsNoArrayCanHold) {
  const Patch p = DefaultPatch(Architecture::Subtractive);
  const Renderer renderer;
  // 48000 × 1e300, an infinite rate and an infinite length all give counts no size_t can hold, so
  // each of them throws length_error.
  EXPECT_THROW(renderer.RenderStereo(p, 48000.0, 1e300, -1.0, {}), std::length_error);
  EXPECT_THROW(renderer.RenderStereo(p, kInfinity, 1.0, -1.0, {}), std::length_error);
  EXPECT_THROW(renderer.Render(p, 48000.0, kInfinity, 2.0, {}), std::length_error);
}

TEST(RendererRelease, FallsOnTheExactSampleTheNoteLengthNames) {
  struct Case {
    const char* name;
    double rate;
    double seconds;
    double note_seconds;
    float tail;
    std::size_t frames;
    std::size_t release_frame;
  };
  const Case cases[] = {
      {"chosen length leaves the tail", 48000.0, 2.0, -1.0, 0.5f, 96000, 72000},
      {"NaN also chooses", 48000.0, 1.0, kNaN, 0.25f, 48000, 36000},
      {"zero also chooses", 48000.0, 1.0, 0.0, 0.25f, 48000, 36000},
      {"chosen note lasts 30 ms", 48000.0, 0.5, -1.0, 0.49f, 24000, 1440},
      {"30 ms clamped to a shorter buffer", 48000.0, 0.02, -1.0, 0.5f, 960, kNeverReleased},
      {"release splits a block", 48000.0, 0.02, 0.00625, 0.5f, 960, 300},
      {"truncated, never rounded up", 48000.0, 0.25, -1.0, 0.1f, 12000, 7199},
      {"given length at another rate", 44100.0, 1.0, 0.5, 0.5f, 44100, 22050},
      {"note longer than the buffer", 48000.0, 0.5, 3.0, 0.5f, 24000, kNeverReleased},
  };
  // A given length of 0.00625 s is frame 300, inside the third 128-frame block. 0.1f is slightly
  // above 0.1, so 12000 − 4800.00007 truncates to 7199. A 3 s note in a 0.5 s buffer is never
  // released.
  const Renderer renderer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Patch p = PatchWithTail(c.tail);
    // This assertion guards the case table: if sanitizing changed the tail, the expected release
    // frames would be wrong.
    ASSERT_FLOAT_EQ(TailOf(p), c.tail);
    const StereoAudio rendered = renderer.RenderStereo(p, c.rate, c.seconds, c.note_seconds, {});
    ASSERT_EQ(rendered.left.size(), c.frames);
    const StereoAudio expected = HeldThenReleased(p, c.rate, c.frames, c.release_frame);
    EXPECT_TRUE(BitIdentical(rendered.left, expected.left));
    EXPECT_TRUE(BitIdentical(rendered.right, expected.right));
    // The release must be audible, or the comparison above would not pin it down.
    if (c.release_frame != kNeverReleased) {
      const StereoAudio held = HeldThenReleased(p, c.rate, c.frames, kNeverReleased);
      EXPECT_FALSE(BitIdentical(rendered.left, held.left));
    }
  }
}

TEST(RendererQuality, RendersAtThePatchsOwnOversampling) {
  const Quality qualities[] = {Quality::Oversampling1x, Quality::Oversampling2x,
                               Quality::Oversampling4x};
  const Renderer renderer;
  std::vector<std::vector<float>> renders;
  for (const Quality quality : qualities) {
    SCOPED_TRACE(static_cast<int>(quality));
    Patch p = PatchWithTail(0.125f, Architecture::Fm);
    p.quality = quality;
    ASSERT_FLOAT_EQ(TailOf(p), 0.125f);
    const StereoAudio rendered = renderer.RenderStereo(p, 48000.0, 0.25, -1.0, {});
    // An FM tail of 0.125 s in a 0.25 s buffer releases at 12000 − 6000 = 6000. The matching
    // expected render at each quality shows the renderer prepares at p.quality.
    const StereoAudio expected = HeldThenReleased(p, 48000.0, 12000, 6000);
    EXPECT_TRUE(BitIdentical(rendered.left, expected.left));
    renders.push_back(rendered.left);
  }
  // Neighbouring qualities must sound different, or the match above could not tell which quality
  // was used.
  EXPECT_FALSE(BitIdentical(renders[0], renders[1]));
  EXPECT_FALSE(BitIdentical(renders[1], renders[2]));
}

TEST(RendererPitch, EachArchitectureSoundsAtTheAuditionPitchAndStaysFinite) {
  const float pitches[] = {110.0f, 220.0f, 330.0f};
  const Renderer renderer;
  for (const auto& c : kArchitectures) {
    for (const float hz : pitches) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << hz << " Hz");
      Patch p = DefaultPatch(c.architecture);
      p.fundamental_hz = hz;
      const StereoAudio stereo = renderer.RenderStereo(p, 48000.0, 0.6, -1.0, {});
      const std::vector<float> mono = renderer.Render(p, 48000.0, 0.6, -1.0, {});
      ASSERT_TRUE(AllFinite(stereo.left));
      ASSERT_TRUE(AllFinite(stereo.right));
      ASSERT_TRUE(AllFinite(mono));
      // The steady middle of the held note, past the attack and before the release.
      const std::vector<float> steady(mono.begin() + 9600, mono.begin() + 19200);
      // The tolerance is 1% of the requested pitch, for example ±3.3 Hz at 330 Hz.
      EXPECT_NEAR(Fundamental(steady, 48000.0), hz, hz * 0.01);
    }
  }
}

TEST(RendererMixdown, IsTheEqualPowerSumOfBothChannels) {
  const Renderer renderer;
  for (const auto& c : kArchitectures) {
    SCOPED_TRACE(c.name);
    Patch p = DefaultPatch(c.architecture);
    p.fx.chorus_mix = 0.5f;  // make the channels differ
    SanitizePatch(p);
    const StereoAudio stereo = renderer.RenderStereo(p, 48000.0, 0.3, -1.0, {});
    const std::vector<float> mono = renderer.Render(p, 48000.0, 0.3, -1.0, {});
    ASSERT_EQ(mono.size(), stereo.left.size());
    ASSERT_FALSE(BitIdentical(stereo.left, stereo.right));
    std::vector<float> expected(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
      // 0.70710677f is 1/√2 as a float. The expected value is the sum first and then one multiply,
      // because BitIdentical allows no rounding difference.
      expected[i] = (stereo.left[i] + stereo.right[i]) * 0.70710677f;
    }
    EXPECT_TRUE(BitIdentical(mono, expected));
  }
}

TEST(RendererMixdown, EqualChannelsComeOutRootTwoLouder) {
  const Renderer renderer;
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.fx.chorus_mix = 0.0f;
  p.fx.delay_mix = 0.0f;
  p.fx.reverb_mix = 0.0f;
  SanitizePatch(p);
  // With chorus, delay and reverb mixes at zero the two channels come out identical, which the
  // next assertion requires.
  const StereoAudio stereo = renderer.RenderStereo(p, 48000.0, 0.2, -1.0, {});
  ASSERT_TRUE(BitIdentical(stereo.left, stereo.right));
  const std::vector<float> mono = renderer.Render(p, 48000.0, 0.2, -1.0, {});
  ASSERT_EQ(mono.size(), stereo.left.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // (L + L) × 0.70710677f must equal L × 1.4142135f bit for bit, because doubling a float is
    // exact.
    ASSERT_EQ(mono[i], stereo.left[i] * 1.4142135f) << "sample " << i;
  }
  EXPECT_GT(PeakOf(mono), 0.0f);
}

TEST(RendererCancellation, StopRequestedBeforeTheCallThrowsBeforeAllocating) {
  std::stop_source stop;
  stop.request_stop();
  const Patch p = DefaultPatch(Architecture::Hybrid);
  const Renderer renderer;
  // A length no memory can hold: allocating first would raise bad_alloc instead.
  const double seconds = 1e12;
  try {
    renderer.RenderStereo(p, 48000.0, seconds, -1.0, stop.get_token());
    FAIL() << "rendered";
  } catch (const core::OperationCancelled& error) {
    // The message must match kOperationCancelledMessage exactly.
    EXPECT_STREQ(error.what(), core::kOperationCancelledMessage);
  }
  EXPECT_THROW(renderer.Render(p, 48000.0, seconds, -1.0, stop.get_token()),
               core::OperationCancelled);
  // Without a stop token the same call reaches the allocation and throws bad_alloc, which shows
  // the earlier throws came from the stop check.
  EXPECT_THROW(renderer.RenderStereo(p, 48000.0, seconds, -1.0, {}), std::bad_alloc);
}

// A stop from another thread ends a long render within a few blocks, not at its end.
void ExpectLongRenderStopsSoon(bool mono) {
  Patch p = DefaultPatch(Architecture::Hybrid);
  p.quality = Quality::Oversampling4x;
  const double seconds = 120.0;  // far longer to render than the time allowed below
  const Renderer renderer;
  // What "soon" means depends on how fast this machine renders right now (CI runs tests in
  // parallel on two cores): time a short render of the same patch and allow a small fraction of
  // what the whole render would take at that pace.
  // The pace is timed again after the stop, and the slower of the two counts, so a burst of
  // load from the other tests during the stopped render does not read as a late stop.
  const double probe_seconds = 2.0;
  const auto time_whole_render = [&] {
    const auto probe_start = std::chrono::steady_clock::now();
    renderer.RenderStereo(p, 48000.0, probe_seconds, -1.0, {});
    // The 2 s probe time is scaled by 120 / 2 = 60 to estimate the whole render, and a stop must
    // land within a quarter of that.
    return (std::chrono::steady_clock::now() - probe_start) * (seconds / probe_seconds);
  };
  const auto pace_before = time_whole_render();
  std::stop_source stop;
  // The latch makes the stop request come after the worker has started. The stop may still arrive
  // before the render begins, and that also ends in OperationCancelled.
  std::latch started(1);
  bool cancelled = false;
  std::chrono::steady_clock::time_point ended;
  // The worker writes cancelled and ended, and they are read only after join, which orders those
  // accesses.
  std::thread worker([&] {
    started.count_down();
    try {
      if (mono) {
        renderer.Render(p, 48000.0, seconds, -1.0, stop.get_token());
      } else {
        renderer.RenderStereo(p, 48000.0, seconds, -1.0, stop.get_token());
      }
    } catch (const core::OperationCancelled&) {
      cancelled = true;
    }
    // ended is stamped whether or not the render threw, so a render that ran to completion shows
    // up as a late stop.
    ended = std::chrono::steady_clock::now();
  });
  started.wait();
  const auto requested = std::chrono::steady_clock::now();
  stop.request_stop();
  worker.join();
  const auto whole_render = std::max(pace_before, time_whole_render());
  EXPECT_TRUE(cancelled);
  EXPECT_LT(ended - requested, whole_render / 4);
}

TEST(RendererCancellation, StopFromAnotherThreadEndsALongRender) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "stereo");
    ExpectLongRenderStopsSoon(mono);
  }
}

TEST(RendererDeterminism, RendersOnTwoThreadsAreBitIdentical) {
  const Renderer renderer;
  for (const auto& c : kArchitectures) {
    SCOPED_TRACE(c.name);
    Patch p = DefaultPatch(c.architecture);
    p.quality = Quality::Oversampling4x;
    p.fx.chorus_mix = 0.4f;
    p.fx.reverb_mix = 0.3f;
    SanitizePatch(p);
    StereoAudio first;
    StereoAudio second;
    // Both threads render the same patch through one const Renderer at the same time, so matching
    // output shows no state is shared between concurrent renders.
    std::thread a([&] { first = renderer.RenderStereo(p, 48000.0, 0.5, -1.0, {}); });
    std::thread b([&] { second = renderer.RenderStereo(p, 48000.0, 0.5, -1.0, {}); });
    a.join();
    b.join();
    EXPECT_TRUE(BitIdentical(first.left, second.left));
    EXPECT_TRUE(BitIdentical(first.right, second.right));
    // A render of another patch in between leaves nothing behind.
    renderer.RenderStereo(PatchWithTail(2.0f, Architecture::Fm), 44100.0, 0.1, 0.05, {});
    // The re-render runs after a different patch, rate and note length, and it must still match
    // the first render exactly.
    EXPECT_TRUE(BitIdentical(renderer.RenderStereo(p, 48000.0, 0.5, -1.0, {}).left, first.left));
    EXPECT_GT(PeakOf(first.left), 0.0f);
  }
}

// The learning search's own renders: two seconds of every architecture at every quality, run in
// parallel, finite and identical to a render on this thread.
TEST(RendererDeterminism, SlowParallelRendersOfEveryArchitectureAndQualityMatch) {
  const Renderer renderer;
  const Quality qualities[] = {Quality::Oversampling1x, Quality::Oversampling2x,
                               Quality::Oversampling4x};
  // Four architectures times three qualities gives twelve patches, each rendered on its own
  // thread.
  std::vector<Patch> patches;
  for (const auto& c : kArchitectures) {
    for (const Quality quality : qualities) {
      Patch p = DefaultPatch(c.architecture);
      p.quality = quality;
      patches.push_back(p);
    }
  }
  // Each thread writes only its own slot, so the threads need no locking.
  std::vector<std::vector<float>> parallel(patches.size());
  {
    // A jthread joins when it is destroyed, so leaving this block waits for every render before
    // the checks below.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < patches.size(); ++i) {
      workers.emplace_back(
          [&, i] { parallel[i] = renderer.Render(patches[i], 48000.0, 2.0, -1.0, {}); });
    }
  }
  for (std::size_t i = 0; i < patches.size(); ++i) {
    SCOPED_TRACE(i);
    // 96000 frames is 48000 Hz × 2 s.
    ASSERT_EQ(parallel[i].size(), 96000u);
    EXPECT_TRUE(AllFinite(parallel[i]));
    EXPECT_GT(PeakOf(parallel[i]), 0.0f);
    EXPECT_TRUE(BitIdentical(parallel[i], renderer.Render(patches[i], 48000.0, 2.0, -1.0, {})));
  }
}

}  // namespace
}  // namespace vantorel::dsp
