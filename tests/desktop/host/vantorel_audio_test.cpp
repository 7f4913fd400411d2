/*
 * Exercises the hosted (plugin) path of VantorelAudio. A fixture builds an instance around an
 * on-screen keyboard state, prepares it for kRate with 512-sample blocks and applies a default
 * patch. Tests then drive ProcessHosted with host MIDI buffers and HostTime values and read the
 * instance's internal tables (held keys, pedals, voice ids, light bits, counters and rings) after
 * each block. Small helpers measure loudness, pitch and the first audible sample. Free functions
 * after the fixture build separate instances that play an arpeggio in blocks of any size, checking
 * that steps land on exact samples and that block size changes no sample.
 */
#include "desktop/host/vantorel_audio.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace vantorel::desktop {
namespace {

using test::kRate;
// Block size given to PrepareHosted and used by most renders, so one Render normally covers
// exactly one prepared block.
constexpr int kBlock = 512;

// One output buffer per channel, filled by Render or RenderFor.
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// Builds a message from exact bytes, so tests can feed malformed or non-channel data that the
// juce::MidiMessage factory functions would never produce.
juce::MidiMessage Raw(std::initializer_list<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> data(bytes);
  return juce::MidiMessage(data.data(), static_cast<int>(data.size()));
}

// Root-mean-square over the half-open range [from, to). The max with 1 keeps an empty range from
// dividing by zero, so from == to gives sqrt(0 / 1) = 0.
double Rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(std::max<std::size_t>(to - from, 1)));
}

// Fundamental by normalised autocorrelation over one window: the shortest lag whose correlation
// comes within 5 % of the best one, so multiples of the period do not win.
double EstimatePitch(const std::vector<float>& samples, std::size_t from, std::size_t length) {
  // Lags from 40 to 1199 samples are scored, and each lag reads up to lag samples past the window,
  // so the caller needs from + length + 1199 samples in the buffer.
  std::vector<double> score(1200, 0.0);
  double best = 0.0;
  for (std::size_t lag = 40; lag < score.size(); ++lag) {
    double cross = 0.0;
    double energy = 0.0;
    double own = 0.0;
    for (std::size_t i = from; i < from + length; ++i) {
      cross += double(samples[i]) * samples[i + lag];
      energy += double(samples[i + lag]) * samples[i + lag];
      own += double(samples[i]) * samples[i];
    }
    // Each score lies in [-1, 1]. A window with no energy on either side scores 0 instead of
    // dividing by zero.
    score[lag] = energy > 0.0 && own > 0.0 ? cross / std::sqrt(energy * own) : 0.0;
    best = std::max(best, score[lag]);
  }
  // The first lag that reaches 95 % of the best is taken, and the inner loop then climbs to the
  // top of that peak, so the result is the peak lag rather than its rising edge.
  for (std::size_t lag = 40; lag + 1 < score.size(); ++lag) {
    if (score[lag] < 0.95 * best) continue;
    while (lag + 1 < score.size() && score[lag + 1] > score[lag]) ++lag;
    // The lag is a period in samples, so the frequency is the sample rate divided by it.
    return kRate / double(lag);
  }
  // Reached only when no lag short of the last slot scores at least 95 % of the best, with the
  // best floored at zero.
  return 0.0;
}

// Index of the first sample louder than 1e-7, or -1 if there is none. Render prefills with 9.0, so
// any sample that ProcessHosted left untouched counts as sound.
std::ptrdiff_t FirstSound(const std::vector<float>& samples) {
  const auto it =
      std::find_if(samples.begin(), samples.end(), [](float s) { return std::abs(s) > 1e-7f; });
  return it == samples.end() ? -1 : it - samples.begin();
}

// Each test starts from a fresh instance. Loops over cases call SetUp again, which replaces the
// unique_ptr and so destroys the previous instance with all its state.
class AudioHost : public ::testing::Test {
 protected:
  // Every instance in this document is built the same way: constructed with the keyboard state,
  // then prepared, then given its patch.
  void SetUp() override {
    audio = std::make_unique<VantorelAudio>(keyboard, true);
    audio->PrepareHosted(kRate, kBlock);
    audio->SetHostedPatch(patch);
  }

  // Both buffers start at 9.0 so a test can tell whether every sample was written. By default
  // there is no MIDI and the HostTime is value-initialised.
  Stereo Render(int samples, const juce::MidiBuffer& midi = {}, VantorelAudio::HostTime time = {}) {
    Stereo out{std::vector<float>(std::size_t(samples), 9.0f),
               std::vector<float>(std::size_t(samples), 9.0f)};
    float* channels[] = {out.left.data(), out.right.data()};
    audio->ProcessHosted(channels, 2, samples, midi, time);
    return out;
  }

  // Rounds up to whole blocks, so the result can be longer than asked. For example, 10.2 blocks'
  // worth of seconds renders 11 blocks, 5632 samples.
  Stereo RenderFor(double seconds) {
    Stereo all;
    const int blocks = int(std::ceil(seconds * kRate / kBlock));
    for (int b = 0; b < blocks; ++b) {
      const Stereo block = Render(kBlock);
      all.left.insert(all.left.end(), block.left.begin(), block.left.end());
      all.right.insert(all.right.end(), block.right.begin(), block.right.end());
    }
    return all;
  }

  // All messages share one offset in one block, so their order in the buffer is the only ordering
  // between them. The rendered audio is discarded.
  void Play(std::initializer_list<juce::MidiMessage> messages, int offset = 0) {
    juce::MidiBuffer midi;
    for (const auto& message : messages) midi.addEvent(message, offset);
    Render(kBlock, midi);
  }

  // Queues an on-screen event that lands on the block's last sample.
  void QueueOnScreenAtBlockEnd(const juce::MidiMessage& message) {
    // Writes straight into the ingress ring, bypassing EnqueueKeyboard, so the event's time and
    // sequence can be chosen.
    plugin::QueuedMidiEvent event;
    std::copy(message.getRawData(), message.getRawData() + message.getRawDataSize(),
              event.bytes.begin());
    event.size = std::uint8_t(message.getRawDataSize());
    // A time far beyond any block. The ordering test relies on it being applied at the block's
    // last sample, after host events at kBlock - 1.
    event.time = 1e12;
    event.sequence = 1;
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // running after a failed push.
    ASSERT_TRUE(audio->ingress.Push(event));
  }

  // Channels are 1-based here and 0-based in the table, so channel 16 reads row 15.
  bool Held(int channel, int note) const {
    return audio->held[std::size_t(channel - 1)][std::size_t(note)] != 0;
  }
  bool Lit(int note) const {
    // The light bits are packed 64 keys per atomic word. Note 60 is bit 60 of word 0, and note 100
    // is bit 36 of word 1.
    return ((audio->lightMask[std::size_t(note / 64)].load() >> (note % 64)) & 1u) != 0;
  }

  // Shared by every case of a test. Tests edit it, then call SetHostedPatch or SetUp to apply it.
  dsp::Patch patch;
  // Declared before audio, so it is destroyed after the instance that was built with it.
  juce::MidiKeyboardState keyboard;
  std::unique_ptr<VantorelAudio> audio;
};

// MIDI note 57 is 220 Hz in equal temperament with note 69 at 440 Hz. The pitch window starts at
// sample 4000, and the tolerance is ±4.4 Hz.
TEST_F(AudioHost, PlaysANoteAtItsPitchThenFallsSilent) {
  Play({juce::MidiMessage::noteOn(1, 57, std::uint8_t(100))});
  const Stereo held = RenderFor(0.25);
  EXPECT_GT(Rms(held.left, 0, held.left.size()), 1e-3);
  EXPECT_NEAR(EstimatePitch(held.left, 4000, 4096), 220.0, 220.0 * 0.02);

  Play({juce::MidiMessage::noteOff(1, 57)});
  // Four seconds of release. Only the last 12000 samples must be near silence, and no voice may
  // remain active.
  const Stereo tail = RenderFor(4.0);
  const std::size_t end = tail.left.size();
  EXPECT_LT(Rms(tail.left, end - 12000, end), 1e-5);
  EXPECT_LT(Rms(tail.right, end - 12000, end), 1e-5);
  EXPECT_EQ(audio->engine.ActiveVoiceCount(), 0u);
}

TEST_F(AudioHost, OverwritesTheHostBuffersWithSilenceWhenNothingPlays) {
  const Stereo out = Render(kBlock);
  // Render filled the buffers with 9.0, so -1 on both sides proves ProcessHosted wrote silence
  // over every sample.
  EXPECT_EQ(FirstSound(out.left), -1);
  EXPECT_EQ(FirstSound(out.right), -1);
}

TEST_F(AudioHost, RendersABlockWithoutMidiAsOneRange) {
  // A twin with the same history renders the block with one range call; the host's block must
  // give the same samples: nothing rendered twice, skipped or left out of the host's buffers.
  auto twin = std::make_unique<VantorelAudio>(keyboard, true);
  twin->PrepareHosted(kRate, kBlock);
  twin->SetHostedPatch(patch);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
  Stereo scratch{std::vector<float>(kBlock), std::vector<float>(kBlock)};
  float* channels[] = {scratch.left.data(), scratch.right.data()};
  // The twin gets the same note-on at offset 0 as the fixture does on the next line, so both have
  // identical histories before the compared block.
  twin->ProcessHosted(channels, 2, kBlock, midi, {});
  Render(kBlock, midi);

  const Stereo host = Render(kBlock);
  Stereo single{std::vector<float>(kBlock), std::vector<float>(kBlock)};
  float* one[] = {single.left.data(), single.right.data()};
  // The twin renders the whole second block as one range, and the host's second block must match
  // it bit for bit.
  twin->RenderPerformanceRange(one, 2, 0, kBlock);
  EXPECT_EQ(host.left, single.left);
  EXPECT_EQ(host.right, single.right);
  // Guards against the equality passing on two silent blocks.
  ASSERT_GT(Rms(host.left, 0, kBlock), 1e-4);
}

// Each case gives a note-on offset and the window in which sound must begin. The 64-sample slack
// allows the onset to take a few samples to exceed 1e-7. A negative offset must behave like 0,
// while kBlock or beyond must stay silent in this block.
TEST_F(AudioHost, StartsHostNotesOnTheirSampleAndClampsOffsetsIntoTheBlock) {
  struct Case {
    int position;
    std::ptrdiff_t earliest;  // first sample that may sound
    std::ptrdiff_t latest;    // last sample by which sound must have started; -1 none
  };
  const Case cases[] = {
      {-50, 0, 64}, {0, 0, 64}, {256, 256, 320}, {kBlock, -1, -1}, {10000, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // A fresh instance per case, so a note from one case cannot sound in the next.
    SetUp();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(110)), c.position);
    const Stereo out = Render(kBlock, midi);
    const std::ptrdiff_t first = FirstSound(out.left);
    if (c.latest < 0) {
      EXPECT_EQ(first, -1) << "applied after the block's last sample";
    } else {
      EXPECT_GE(first, c.earliest);
      EXPECT_LE(first, c.latest);
    }
    // Even offsets at or past the block end leave the key held once the block is done.
    EXPECT_TRUE(Held(1, 60)) << "every offset is applied within its block";
    // The following block must sound in every case, including those that were silent in the first
    // block.
    EXPECT_GT(Rms(Render(kBlock).left, 0, kBlock), 1e-4);
  }
}

TEST_F(AudioHost, AppliesHostEventsInBufferOrderAndQueuedEventsAfterThem) {
  // Note on then note off at one offset: the key ends up released.
  juce::MidiBuffer midi;
  // Both events are at offset 300 and added in this order, so the note-off is applied second and
  // the key ends released and unlit.
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 300);
  midi.addEvent(juce::MidiMessage::noteOff(1, 60), 300);
  Render(kBlock, midi);
  EXPECT_FALSE(Held(1, 60));
  EXPECT_FALSE(Lit(60));

  // Note off from the host and an on-screen note on at the same, last, sample: the on-screen
  // note comes second and stays down.
  Play({juce::MidiMessage::noteOn(1, 62, std::uint8_t(100))});
  ASSERT_TRUE(Held(1, 62));
  juce::MidiBuffer release;
  release.addEvent(juce::MidiMessage::noteOff(1, 62), kBlock - 1);
  // Queued before rendering, with its time pushed to the block's last sample, the same sample as
  // the host note-off.
  QueueOnScreenAtBlockEnd(juce::MidiMessage::noteOn(1, 62, std::uint8_t(90)));
  Render(kBlock, release);
  EXPECT_TRUE(Held(1, 62));
  // Velocities are stored normalised, so the on-screen press of 90 reads 90/127 rather than the
  // host's earlier 100/127.
  EXPECT_NEAR(audio->velocities[0][62], 90.0f / 127.0f, 1e-6f) << "the on-screen press counts";
}

TEST_F(AudioHost, UsesTheHostTempoOnlyBetween1And1000Bpm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    bool sync;
    double tempo;
    double used;
  };
  // The host tempo is used only with sync on and a finite value from 1 to 1000. Any other case
  // stores 0, and the motion clock then falls back to the patch bpm.
  const Case cases[] = {
      {true, 0.0, 0.0},       {true, 1001.0, 0.0},  {true, nan, 0.0},
      {true, inf, 0.0},       {true, -5.0, 0.0},    {true, 1.0, 1.0},
      {true, 1000.0, 1000.0}, {true, 140.0, 140.0}, {false, 140.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sync << " " << c.tempo);
    VantorelAudio::HostTime time;
    time.hostSync = c.sync;
    time.tempo = c.tempo;
    // All cases run on one instance in sequence, so each case also checks that the value is
    // replaced. For example, the final case turns 140 from the case before into 0 once sync is
    // off.
    Render(kBlock, {}, time);
    EXPECT_EQ(audio->hostTempo.load(), c.used);
    EXPECT_EQ(audio->engine.host_bpm, float(c.used));
    const float clock = c.used > 0.0 ? float(c.used) : patch.performance.bpm;
    EXPECT_EQ(audio->motion.performance.bpm, clock);
  }
}

TEST_F(AudioHost, StoppingTheTransportReleasesEveryVoiceAndKey) {
  VantorelAudio::HostTime playing;
  playing.playing = true;
  juce::MidiBuffer midi;
  // Controller 64 at 127 presses the sustain pedal on channel 1, which is why the later note-off
  // still leaves a voice.
  midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
  midi.addEvent(juce::MidiMessage::noteOn(2, 64, std::uint8_t(100)), 10);
  midi.addEvent(juce::MidiMessage::noteOff(1, 60), 20);  // kept by the pedal
  dsp::KeyboardChord chord;
  chord.note = {67, 71};
  chord.count = 2;
  // The two chord notes add two voices to the two keyed ones, giving the four checked below.
  audio->keyboardChords.Post(chord);
  Render(kBlock, midi, playing);
  ASSERT_TRUE(audio->sustained[0][60] != 0 && Held(2, 64) && audio->chordKeys[67] != 0);
  ASSERT_EQ(audio->engine.ActiveVoiceCount(), 4u);
  // Snapshot so the check can require exactly one clear for the stop.
  const std::uint32_t clears = audio->clearCounter.load();

  // A block without playing follows one with playing, which is what makes the transport stop.
  Render(kBlock, {}, VantorelAudio::HostTime{});
  // Voices are released rather than cut, so every voice left active must be a releasing one.
  EXPECT_EQ(audio->engine.ReleasingVoiceCount(), audio->engine.ActiveVoiceCount());
  EXPECT_EQ(audio->sustained[0][60], 0);
  EXPECT_FALSE(Held(2, 64));
  EXPECT_EQ(audio->chordKeys[67], 0);
  EXPECT_EQ(audio->sustainPedal[0], 0);
  EXPECT_EQ(audio->lightMask[0].load() | audio->lightMask[1].load(), 0u);
  EXPECT_EQ(audio->clearCounter.load(), clears + 1);
  const Stereo tail = RenderFor(4.0);
  EXPECT_LT(Rms(tail.left, tail.left.size() - 12000, tail.left.size()), 1e-5);
}

TEST_F(AudioHost, QueuesOnlyChannelMessagesFromTheScreenAndIndexesNoChannelZero) {
  // lastPushed changes only when something is queued, so an unchanged value means nothing entered
  // the ring.
  const std::uint64_t pushedBefore = audio->lastPushed.load();
  for (const auto& message :
       {Raw({0xF0, 0x01, 0xF7}), Raw({0xF8}), Raw({0xFF, 0x2F, 0x00}), Raw({0x40, 0x3C, 0x64})}) {
    audio->EnqueueKeyboard(message);
  }
  EXPECT_EQ(audio->lastPushed.load(), pushedBefore) << "nothing without a channel is queued";
  // A note on without its data bytes is a channel message but names no key.
  audio->EnqueueKeyboard(Raw({0x90}));
  for (const auto& channel : audio->lastKeySequence) {
    for (const std::uint64_t sequence : channel) ASSERT_EQ(sequence, 0u);
  }
  Render(kBlock);
  EXPECT_EQ(audio->engine.ActiveVoiceCount(), 0u);

  // Channel 16 is the highest and lands in row 15 of lastKeySequence.
  audio->EnqueueKeyboard(juce::MidiMessage::noteOn(16, 72, std::uint8_t(100)));
  EXPECT_NE(audio->lastKeySequence[15][72], 0u);
  Render(kBlock);
  EXPECT_TRUE(Held(16, 72));
}

TEST_F(AudioHost, OnScreenNotesPlayWhateverTheReceiveChannel) {
  audio->SetMidiChannel(5);
  // Changing the receive channel costs one block (see the channel-change test), so this block is
  // spent before anything is sent.
  Render(kBlock);
  audio->EnqueueKeyboard(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)));
  Play({juce::MidiMessage::noteOn(1, 62, std::uint8_t(100))});
  EXPECT_TRUE(Held(1, 60));
  EXPECT_FALSE(Held(1, 62)) << "host MIDI on another channel is filtered";
}

TEST_F(AudioHost, ResetsOnlyTheChannelsThatLostMessagesToAFullRing) {
  Play({juce::MidiMessage::noteOn(3, 60, std::uint8_t(100)),
        juce::MidiMessage::noteOn(5, 62, std::uint8_t(100))});
  ASSERT_TRUE(Held(3, 60) && Held(5, 62));
  // The channel-5 voice id is saved so the reset can be shown to leave that voice alone.
  const std::uint32_t voice5 = audio->directVoices[4][62];

  audio->EnqueueKeyboard(juce::MidiMessage::noteOn(3, 64, std::uint8_t(100)));
  // With the note-on already queued, these program changes bring the ring to kCapacity entries.
  for (std::size_t i = 1; i < plugin::MidiIngress::kCapacity; ++i) {
    audio->EnqueueKeyboard(juce::MidiMessage::programChange(1, 0));
  }
  audio->EnqueueKeyboard(juce::MidiMessage::noteOff(3, 60));       // refused: the ring is full
  audio->EnqueueKeyboard(juce::MidiMessage::programChange(7, 1));  // refused, not counted
  Render(kBlock);

  // Channel 3 lost a message, so its notes are reset: key 60 is released and its voice id cleared.
  EXPECT_FALSE(Held(3, 60));
  EXPECT_EQ(audio->directVoices[2][60], 0u);
  EXPECT_FALSE(Held(3, 64)) << "queued before the loss: dropped with the channel's notes";
  // Channel 5 lost nothing, so it keeps its key and its very same voice.
  EXPECT_TRUE(Held(5, 62));
  EXPECT_EQ(audio->directVoices[4][62], voice5);

  audio->EnqueueKeyboard(juce::MidiMessage::noteOn(3, 65, std::uint8_t(100)));
  Render(kBlock);
  EXPECT_TRUE(Held(3, 65)) << "queued after the reset: applied";
}

TEST_F(AudioHost, CutsBlocksOfMoreThan4096EventsAndResetsAllChannels) {
  struct Case {
    int events;
    bool reset;
  };
  // 4096 events are still applied normally, while one more makes the host drop the block and reset
  // every channel.
  for (const Case c : {Case{4096, false}, Case{4097, true}}) {
    SCOPED_TRACE(c.events);
    SetUp();
    Play({juce::MidiMessage::noteOn(2, 50, std::uint8_t(100))});
    juce::MidiBuffer midi;
    for (int i = 0; i < c.events; ++i)
      midi.addEvent(juce::MidiMessage::controllerEvent(4, 7, 1), i / 16);
    Render(kBlock, midi);
    EXPECT_EQ(Held(2, 50), !c.reset);
  }
}

TEST_F(AudioHost, PassesOnlyControllerNumbersTheEngineKeeps) {
  juce::MidiBuffer midi;
  // Controller data bytes of 128 and above are not valid MIDI data, and neither message may reach
  // any engine control.
  midi.addEvent(Raw({0xB0, 0x85, 0x40}), 0);  // a data byte with the top bit set
  midi.addEvent(Raw({0xB0, 0xFF, 0x7F}), 0);
  Render(kBlock, midi);
  for (const float value : audio->engine.midi_controls) EXPECT_EQ(value, 0.0f);

  Play(
      {juce::MidiMessage::controllerEvent(1, 7, 127), juce::MidiMessage::controllerEvent(1, 1, 0)});
  // 127 maps to 1.0 on controller 7.
  EXPECT_EQ(audio->engine.midi_controls[7], 1.0f);
  EXPECT_EQ(audio->learnController.load(), 1) << "learn takes the last ordinary controller";
}

TEST_F(AudioHost, LearnCaptureTakesOnlyOrdinaryControllers) {
  struct Case {
    int controller;
    bool learned;
  };
  // 98 to 101 select parameter numbers and 120 to 127 are channel mode messages, and none of them
  // may be learned. Ordinary controllers such as 1, 74 and 119 may.
  const Case cases[] = {{1, true},    {74, true},   {119, true},  {98, false},  {99, false},
                        {100, false}, {101, false}, {120, false}, {123, false}, {127, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controller);
    const std::uint64_t before = audio->learnCounter.load();
    Play({juce::MidiMessage::controllerEvent(2, c.controller, 0)});
    EXPECT_EQ(audio->learnCounter.load() != before, c.learned);
  }
  // Data entry while pitch-bend sensitivity is selected sets the range, not a learned control.
  Play({juce::MidiMessage::controllerEvent(2, 101, 0),
        juce::MidiMessage::controllerEvent(2, 100, 0)});
  const std::uint64_t before = audio->learnCounter.load();
  Play({juce::MidiMessage::controllerEvent(2, 6, 12)});
  EXPECT_EQ(audio->learnCounter.load(), before);
  // Channel 2 is row 1.
  EXPECT_EQ(audio->pitch[1].semitones, 12);
}

TEST_F(AudioHost, AllNotesOffKeepsPedalledKeysAndResetControllersKeepsTheRange) {
  // All-notes-off (controller 123) releases the key, but the pedal pressed before it keeps the
  // note sustained with its voice.
  Play({juce::MidiMessage::controllerEvent(1, 64, 127),
        juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)),
        juce::MidiMessage::controllerEvent(1, 123, 0)});
  EXPECT_FALSE(Held(1, 60));
  EXPECT_NE(audio->sustained[0][60], 0);
  EXPECT_NE(audio->directVoices[0][60], 0u) << "the pedal keeps it sounding";

  // Sets a bend range of 7, bends fully down, moves controller 74, sets pressure, and then sends
  // reset-all-controllers (121).
  Play({juce::MidiMessage::controllerEvent(1, 101, 0),
        juce::MidiMessage::controllerEvent(1, 100, 0), juce::MidiMessage::controllerEvent(1, 6, 7),
        juce::MidiMessage::pitchWheel(1, 0), juce::MidiMessage::controllerEvent(1, 74, 90),
        juce::MidiMessage::channelPressureChange(1, 50),
        juce::MidiMessage::controllerEvent(1, 121, 0)});
  // The bend range survives the reset, while the wheel returns to centre (8192) and the parameter
  // selection goes to the null value 127.
  EXPECT_EQ(audio->pitch[0].semitones, 7);
  EXPECT_EQ(audio->pitch[0].bend, 8192);
  EXPECT_EQ(audio->pitch[0].rpnMsb, 127);
  const dsp::VoiceExpression centred = audio->expression[0];
  EXPECT_EQ(centred.bend, 0.0f);
  EXPECT_EQ(centred.pressure, 0.0f);
  EXPECT_EQ(centred.timbre, 0.0f);
  EXPECT_EQ(centred.pan, 0.0f);
  // Reset-all-controllers also lifts the pedal, which releases the sustained key 60.
  EXPECT_EQ(audio->directVoices[0][60], 0u) << "the pedal came up with the reset";
}

TEST_F(AudioHost, ChangingTheReceiveChannelReleasesNotesAndIgnoresThatBlock) {
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100))});
  // Asking for the current channel changes nothing, so the block's MIDI is still applied.
  audio->SetMidiChannel(0);  // the same channel: nothing happens
  Play({juce::MidiMessage::noteOn(1, 62, std::uint8_t(100))});
  EXPECT_TRUE(Held(1, 60) && Held(1, 62));

  // A real change: the next block releases every note and ignores its own MIDI, including the
  // channel-2 note-on.
  audio->SetMidiChannel(2);
  Play({juce::MidiMessage::noteOn(2, 64, std::uint8_t(100))});
  EXPECT_FALSE(Held(1, 60) || Held(1, 62) || Held(2, 64));

  // From then on only channel 2 is received.
  Play({juce::MidiMessage::noteOn(2, 64, std::uint8_t(100)),
        juce::MidiMessage::noteOn(1, 66, std::uint8_t(100))});
  EXPECT_TRUE(Held(2, 64));
  EXPECT_FALSE(Held(1, 66));
}

TEST_F(AudioHost, ClampsTheBendRangeAndRetunesBentNotesWithoutAReset) {
  // The stored range is clamped to 0..96.
  for (const auto& [asked, stored] : {std::pair{200, 96}, std::pair{-5, 0}, std::pair{12, 12}}) {
    audio->SetMidiBendRange(asked);
    EXPECT_EQ(audio->MidiBendRange(), stored);
  }
  audio->SetMidiBendRange(2);
  // Full upward bend at a range of 2 gives a bend of 2 semitones.
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)),
        juce::MidiMessage::pitchWheel(1, 16383)});
  EXPECT_FLOAT_EQ(audio->expression[0].bend, 2.0f);
  audio->SetMidiBendRange(12);
  // After the range changes, the next block retunes the bent note to 12 semitones without
  // releasing the key.
  Render(kBlock);
  EXPECT_FLOAT_EQ(audio->expression[0].bend, 12.0f);
  EXPECT_TRUE(Held(1, 60));
}

TEST_F(AudioHost, SoloPlaysOnlyTheNewestKey) {
  patch.performance.voice_mode = dsp::VoiceMode::Solo;
  audio->SetHostedPatch(patch);
  // Both keys arrive in one block, and the newer one takes the only voice.
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)),
        juce::MidiMessage::noteOn(1, 64, std::uint8_t(100))});
  EXPECT_EQ(audio->directVoices[0][60], 0u);
  EXPECT_NE(audio->directVoices[0][64], 0u);
  // Releasing the newest key brings back the still-held older key.
  Play({juce::MidiMessage::noteOff(1, 64)});
  EXPECT_NE(audio->directVoices[0][60], 0u);
  EXPECT_EQ(audio->directVoices[0][64], 0u);
}

TEST_F(AudioHost, LatchKeepsReleasedKeysUntilLatchEnds) {
  struct Case {
    bool pedal;
    bool sounding;
  };
  // The pedal case presses sustain while latch holds the key. When latch ends, the key passes to
  // the pedal and keeps sounding; without the pedal it is released.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.pedal);
    SetUp();
    audio->latch.store(1);
    // Press and release in one block: latch keeps the voice and the light.
    Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), juce::MidiMessage::noteOff(1, 60)});
    EXPECT_NE(audio->directVoices[0][60], 0u);
    EXPECT_TRUE(Lit(60));
    if (c.pedal) Play({juce::MidiMessage::controllerEvent(1, 64, 127)});
    audio->latch.store(0);
    // The latch change takes effect in this block.
    Render(kBlock);
    EXPECT_EQ(audio->directVoices[0][60] != 0, c.sounding);
    EXPECT_EQ(audio->sustained[0][60] != 0, c.sounding);
  }
}

TEST_F(AudioHost, MirrorsHeldHostKeysOnTheOnScreenKeyboardWithoutQueueingThem) {
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100))});
  const std::uint64_t pushed = audio->lastPushed.load();
  // Copies held host keys into the juce keyboard state. lastPushed stays the same, showing the
  // mirror enqueues nothing back into the ring.
  audio->DispatchKeyboardFeedback();
  EXPECT_TRUE(keyboard.isNoteOn(1, 60));
  EXPECT_EQ(audio->lastPushed.load(), pushed);

  Play({juce::MidiMessage::noteOff(1, 60)});
  audio->DispatchKeyboardFeedback();
  EXPECT_FALSE(keyboard.isNoteOn(1, 60));
  EXPECT_EQ(audio->lastPushed.load(), pushed);
}

TEST_F(AudioHost, ServesFeedbackOnlyWhenAsked) {
  Render(kBlock);
  // Without the request flags, the block publishes no control feedback or peaks, and the capture
  // request gives 0.
  EXPECT_FALSE(audio->controlFeedback.Fetch());
  EXPECT_FALSE(audio->signalPeaks.Fetch());
  EXPECT_EQ(audio->RequestArpCapture(32), 0u);

  // The flags are set before the block that must answer them.
  audio->feedbackRequest.store(1);
  audio->peaksRequest.store(1);
  const std::uint64_t token = audio->RequestArpCapture(3);
  EXPECT_EQ(token % 64, 4u);
  Render(kBlock);
  EXPECT_TRUE(audio->controlFeedback.Fetch());
  EXPECT_TRUE(audio->signalPeaks.Fetch());
  ASSERT_TRUE(audio->arpCaptures.Fetch());
  // The capture that arrives carries the token returned by its request.
  EXPECT_EQ(audio->arpCaptures.Front().request, token);
}

TEST_F(AudioHost, ReportsTheCallbackAsStoppedAfterOfflineBlocksAndRelease) {
  VantorelAudio::HostTime time;
  // Twenty ordinary blocks are enough for the stats to report the callback alive and the prepared
  // block size.
  for (int i = 0; i < 20; ++i) Render(kBlock, {}, time);
  EXPECT_TRUE(audio->GetPerformanceStats().callbackAlive);
  EXPECT_EQ(audio->GetPerformanceStats().blockSize, kBlock);

  time.offline = true;
  // A single offline block marks the callback stopped and makes CPU usage read zero.
  Render(kBlock, {}, time);
  EXPECT_FALSE(audio->GetPerformanceStats().callbackAlive);
  EXPECT_EQ(audio->CpuUsage(), 0.0f);

  time.offline = false;
  for (int i = 0; i < 20; ++i) Render(kBlock, {}, time);
  ASSERT_TRUE(audio->GetPerformanceStats().callbackAlive);
  // Releasing the hosted state also marks the callback stopped.
  audio->ReleaseHosted();
  EXPECT_FALSE(audio->GetPerformanceStats().callbackAlive);
}

TEST_F(AudioHost, MixesToOneChannelAsTheAverageOfLeftAndRight) {
  // Controller 10 at 0 pans the note hard to one side, so left and right differ and the average is
  // a real test.
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)),
        juce::MidiMessage::controllerEvent(1, 10, 0)});
  auto twin = std::make_unique<VantorelAudio>(keyboard, true);
  twin->PrepareHosted(kRate, kBlock);
  twin->SetHostedPatch(patch);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
  midi.addEvent(juce::MidiMessage::controllerEvent(1, 10, 0), 0);
  std::vector<float> mono(kBlock);
  float* one[] = {mono.data()};
  // The twin renders two blocks through one channel with the same MIDI history as the fixture, and
  // its second block is compared with the fixture's second stereo block.
  twin->ProcessHosted(one, 1, kBlock, midi, {});
  twin->ProcessHosted(one, 1, kBlock, {}, {});

  const Stereo stereo = Render(kBlock);
  for (int i = 0; i < kBlock; ++i) {
    ASSERT_FLOAT_EQ(mono[std::size_t(i)],
                    0.5f * (stereo.left[std::size_t(i)] + stereo.right[std::size_t(i)]))
        << i;
  }
}

TEST_F(AudioHost, RendersLongHostBlocksInChunks) {
  Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100))});
  // One call with 20000 samples, far more than the 512 the instance was prepared for. The whole
  // buffer must be rendered and finite.
  const Stereo out = Render(20000);
  EXPECT_GT(Rms(out.left, 16384, 20000), 1e-4) << "the part past the first chunk is rendered";
  for (const float s : out.left) ASSERT_TRUE(std::isfinite(s));
}

// The engine voice with this id, or null once it has gone.
const dsp::Voice* VoiceWithId(const VantorelAudio& audio, std::uint32_t id) {
  for (const dsp::Voice& voice : audio.engine.voices) {
    // Id 0 marks "no voice" in the per-key tables and never matches, and retired voices count as
    // gone.
    if (id != 0 && voice.voice_id == id && !voice.retired) return &voice;
  }
  return nullptr;
}

// Notes come out in ascending order, so expected vectors must be ascending too.
std::vector<int> NotesWithVoices(const std::array<std::uint32_t, 128>& voices) {
  std::vector<int> notes;
  for (int note = 0; note < 128; ++note) {
    if (voices[std::size_t(note)] != 0) notes.push_back(note);
  }
  return notes;
}

// Keeps the given order, so the last listed note is the newest. The solo case relies on this.
dsp::KeyboardChord Chord(std::initializer_list<int> notes) {
  dsp::KeyboardChord chord;
  for (const int note : notes) chord.note[chord.count++] = std::uint8_t(note);
  return chord;
}

TEST_F(AudioHost, ChordPadsSoundTheirNotesAsTheVoiceModeAllows) {
  struct Case {
    const char* name;
    dsp::KeyboardChord chord;
    dsp::VoiceMode mode;
    std::vector<int> sounding;
    bool active;
    int root;
  };
  // The root is the first listed note. A note above 127 is clamped to 127 and then becomes the
  // root. An empty chord leaves the pad inactive with root 0.
  const Case cases[] = {
      {"triad", Chord({64, 60, 67}), dsp::VoiceMode::Poly, {60, 64, 67}, true, 64},
      // Solo plays the newest stamp: the chord's last note.
      {"triad solo", Chord({64, 60, 67}), dsp::VoiceMode::Solo, {67}, true, 64},
      {"notes above the keyboard", Chord({200, 62}), dsp::VoiceMode::Poly, {62, 127}, true, 127},
      {"empty chord", Chord({}), dsp::VoiceMode::Poly, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The patch is reset before each case, so one case's voice mode cannot carry over into the
    // next.
    patch = {};
    patch.performance.voice_mode = c.mode;
    SetUp();
    audio->keyboardChords.Post(c.chord);
    Render(kBlock);
    EXPECT_EQ(NotesWithVoices(audio->chordVoices), c.sounding);
    EXPECT_EQ(audio->chordActive, c.active);
    EXPECT_EQ(audio->chordRoot, c.root);
    for (const int note : c.sounding) {
      const dsp::Voice* voice = VoiceWithId(*audio, audio->chordVoices[std::size_t(note)]);
      ASSERT_NE(voice, nullptr);
      EXPECT_EQ(voice->note, note);
      // Chord pads sound at kPadVelocity whatever the host velocities were.
      EXPECT_FLOAT_EQ(voice->velocity, kPadVelocity);
    }
  }
}

TEST_F(AudioHost, NextChordKeepsSharedNotesAndAPlayedKeyTakesTheRootAway) {
  audio->keyboardChords.Post(Chord({60, 64}));
  Render(kBlock);
  // Voice ids are saved so the next chord can be shown to keep one voice and release the other.
  const std::uint32_t shared = audio->chordVoices[64];
  const std::uint32_t dropped = audio->chordVoices[60];
  audio->keyboardChords.Post(Chord({64, 67}));
  Render(kBlock);
  EXPECT_EQ(NotesWithVoices(audio->chordVoices), (std::vector<int>{64, 67}));
  EXPECT_EQ(audio->chordVoices[64], shared) << "a note in both chords keeps sounding";
  EXPECT_TRUE(VoiceWithId(*audio, dropped) == nullptr || VoiceWithId(*audio, dropped)->released);
  // The motion root follows the newest chord's first note.
  EXPECT_EQ(audio->motion.chord_root, 64);

  Play({juce::MidiMessage::noteOn(1, 72, std::uint8_t(100))});
  // Playing a key removes the chord root from the motion, which then holds -1.
  EXPECT_EQ(audio->motion.chord_root, -1);
}

TEST_F(AudioHost, LatchedKeyTogglesTurnKeysOnAndOff) {
  struct Case {
    const char* name;
    bool latch;
    std::vector<int> toggles;
    std::vector<bool> accepted;
    std::vector<int> sounding;
  };
  // Toggles are refused with latch off and for keys outside 0..127. Toggling a key a second time
  // turns it off again.
  const Case cases[] = {
      {"latch off refuses", false, {60}, {false}, {}},
      {"outside the keyboard", true, {-1, 128}, {false, false}, {}},
      {"on", true, {60, 64}, {true, true}, {60, 64}},
      {"on and off again", true, {60, 64, 60}, {true, true, true}, {64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    audio->latch.store(c.latch ? 1 : 0);
    Render(kBlock);
    std::vector<bool> accepted;
    for (const int note : c.toggles) accepted.push_back(audio->ToggleLatchedKey(note));
    EXPECT_EQ(accepted, c.accepted);
    // Toggles take effect in a later block, so one is rendered before the voices are checked.
    Render(kBlock);
    EXPECT_EQ(NotesWithVoices(audio->directVoices[0]), c.sounding);
    for (const int note : c.sounding) {
      EXPECT_TRUE(audio->latched[0][std::size_t(note)]);
      EXPECT_FLOAT_EQ(audio->velocities[0][std::size_t(note)], kPadVelocity);
    }
  }
}

TEST_F(AudioHost, TogglesFlipChordNotesWhileAChordIsActiveAndStopAtAFullRing) {
  audio->latch.store(1);
  audio->keyboardChords.Post(Chord({60, 64}));
  Render(kBlock);
  // With a chord active, toggles change the chord's notes: 64 leaves and 67 joins, and no direct
  // voice starts.
  ASSERT_TRUE(audio->ToggleLatchedKey(64));
  ASSERT_TRUE(audio->ToggleLatchedKey(67));
  Render(kBlock);
  EXPECT_EQ(NotesWithVoices(audio->chordVoices), (std::vector<int>{60, 67}));
  EXPECT_EQ(NotesWithVoices(audio->directVoices[0]), std::vector<int>{});

  // The ring holds at most 127 waiting toggles.
  int accepted = 0;
  // No block renders during this loop, so nothing drains the ring and the later attempts are
  // refused.
  for (int i = 0; i < 200; ++i) accepted += audio->ToggleLatchedKey(i % 128) ? 1 : 0;
  EXPECT_EQ(accepted, 127);
}

// The window posts chords and latch clicks on the message thread while the audio thread renders:
// every chord the audio side takes is one whole posted chord, the last one posted wins, and every
// accepted latch click is applied exactly once.
TEST_F(AudioHost, ChordsAndLatchClicksCrossFromAnotherThreadWhileBlocksRender) {
  // Shared between the two threads. blocks counts finished renders, torn counts mixed chords, and
  // root is the last chord root the audio side saw.
  std::atomic<bool> running{true};
  std::atomic<int> blocks{0};
  std::atomic<int> torn{0};
  std::atomic<int> root{-1};  // the chord root the audio side holds, -1 without a chord
  std::thread audioThread([&] {
    while (running.load()) {
      Render(kBlock);
      // A chord slot read while the writer filled it would mix two chords' notes.
      if (audio->chordActive) {
        std::vector<int> notes;
        for (std::size_t n = 0; n < audio->chordKeys.size(); ++n)
          if (audio->chordKeys[n] != 0) notes.push_back(int(n));
        const int r = audio->chordRoot;
        // Only checked with latch off, because latch toggles may change a chord's notes.
        if (audio->latch.load() == 0 && notes != std::vector<int>{r, r + 4, r + 7}) ++torn;
      }
      root = audio->chordActive ? int(audio->chordRoot) : -1;
      ++blocks;
    }
  });
  // Waits for count more finished blocks, so everything posted before the call has been taken by
  // the audio side.
  auto waitBlocks = [&](int count) {
    const int target = blocks.load() + count;
    while (blocks.load() < target) std::this_thread::yield();
  };

  // Chords: many more than blocks, so most are replaced before the audio side looks.
  int lastRoot = 0;
  for (int i = 0; i < 4000; ++i) {
    // Roots run from 24 to 83. The last one, for i = 3999, is 24 + 27993 % 60 = 57.
    lastRoot = 24 + (i * 7) % 60;
    audio->keyboardChords.Post(Chord({lastRoot, lastRoot + 4, lastRoot + 7}));
    // Occasional pauses let the audio side take chords in the middle of the stream, not only the
    // last one.
    if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  waitBlocks(2);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(root.load(), lastRoot);

  // Latch clicks: an empty chord ends the chord, then each of eight keys is clicked 100 + k
  // times; a click refused by a full ring is tried again.
  audio->keyboardChords.Post(Chord({}));
  audio->latch.store(1);
  waitBlocks(2);
  EXPECT_EQ(root.load(), -1);
  int accepted = 0;
  for (int round = 0; round < 108; ++round)
    for (int k = 0; k < 8; ++k) {
      // Key k takes part in 100 + k rounds: 800 clicks plus 0 + 1 + ... + 7 = 28 more, giving 828.
      if (round >= 100 + k) continue;
      while (!audio->ToggleLatchedKey(60 + k)) std::this_thread::yield();
      ++accepted;
    }
  waitBlocks(2);
  running = false;
  audioThread.join();
  EXPECT_GT(blocks.load(), 4);
  EXPECT_EQ(accepted, 8 * 100 + 28);
  EXPECT_EQ(audio->toggleRead.load(), audio->toggleWrite.load()) << "every click was taken";
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // An odd number of clicks leaves a key latched, so exactly the odd k end up on.
    EXPECT_EQ(audio->latched[0][std::size_t(60 + k)] != 0, k % 2 == 1);
  }
}

TEST_F(AudioHost, PolyphonicPressureReachesOnlyItsKeysVoice) {
  struct Case {
    int note;
    int value;
    float pressed;  // the pressure of the addressed key's voice afterwards
  };
  // Poly pressure sets only the addressed key's voice. 127 gives 1.0 and 64 gives 64/127, while
  // the other voice and the channel keep the channel pressure of 32/127.
  const Case cases[] = {{60, 127, 1.0f}, {60, 0, 0.0f}, {64, 64, 64.0f / 127.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    SCOPED_TRACE(c.value);
    SetUp();
    Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)),
          juce::MidiMessage::noteOn(1, 64, std::uint8_t(100)),
          juce::MidiMessage::channelPressureChange(1, 32)});
    Play({juce::MidiMessage::aftertouchChange(1, c.note, c.value)});
    const int other = c.note == 60 ? 64 : 60;
    const dsp::Voice* pressed = VoiceWithId(*audio, audio->directVoices[0][std::size_t(c.note)]);
    const dsp::Voice* untouched = VoiceWithId(*audio, audio->directVoices[0][std::size_t(other)]);
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(untouched, nullptr);
    EXPECT_FLOAT_EQ(pressed->pressure_smoother.target, c.pressed);
    EXPECT_FLOAT_EQ(untouched->pressure_smoother.target, 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(audio->expression[0].pressure, 32.0f / 127.0f)
        << "the channel keeps its own pressure";
  }
  // A key without a voice takes nothing.
  SetUp();
  // Pressure on a key with no voice starts no voice.
  Play({juce::MidiMessage::aftertouchChange(1, 70, 127)});
  EXPECT_EQ(audio->engine.ActiveVoiceCount(), 0u);
}

TEST_F(AudioHost, PanicRequestReleasesEverythingAndIgnoresThatBlocksMidi) {
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  // Each case leaves voices sounding in a different way: a held key, a pedal, latch, a chord pad,
  // or a bend with a running sequence.
  const Case cases[] = {
      {"held key", [this] { Play({juce::MidiMessage::noteOn(1, 60, std::uint8_t(100))}); }},
      {"pedalled key",
       [this] {
         Play({juce::MidiMessage::controllerEvent(2, 64, 127),
               juce::MidiMessage::noteOn(2, 62, std::uint8_t(100)),
               juce::MidiMessage::noteOff(2, 62)});
       }},
      {"latched key",
       [this] {
         audio->latch.store(1);
         Play({juce::MidiMessage::noteOn(1, 64, std::uint8_t(100)),
               juce::MidiMessage::noteOff(1, 64)});
       }},
      {"chord pad",
       [this] {
         audio->keyboardChords.Post(Chord({60, 67}));
         Render(kBlock);
       }},
      {"bent channel and a running sequence",
       [this] {
         audio->sequenceRunning.store(1);
         Play({juce::MidiMessage::pitchWheel(1, 16383),
               juce::MidiMessage::noteOn(1, 60, std::uint8_t(100))});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.before();
    ASSERT_GT(audio->engine.ActiveVoiceCount(), 0u);
    // The request is set before the block that carries it out.
    audio->resetRequest.store(1);
    // The note in the block that applies the reset is dropped with the rest of its MIDI.
    Play({juce::MidiMessage::noteOn(1, 72, std::uint8_t(100))});
    EXPECT_EQ(audio->engine.ActiveVoiceCount(), 0u);
    EXPECT_EQ(audio->resetRequest.load(), 0u);
    EXPECT_EQ(audio->sequenceRunning.load(), 0u);
    EXPECT_FALSE(audio->chordActive);
    // After the panic, all 16 channels must have no bend, no pedal, and no held, latched or
    // sustained key.
    for (int channel = 1; channel <= 16; ++channel) {
      EXPECT_FLOAT_EQ(audio->expression[std::size_t(channel - 1)].bend, 0.0f);
      EXPECT_EQ(audio->pitch[std::size_t(channel - 1)].bend, 8192);
      EXPECT_EQ(audio->sustainPedal[std::size_t(channel - 1)], 0);
      for (int note = 0; note < 128; ++note) {
        ASSERT_FALSE(Held(channel, note));
        ASSERT_EQ(audio->latched[std::size_t(channel - 1)][std::size_t(note)], 0);
        ASSERT_EQ(audio->sustained[std::size_t(channel - 1)][std::size_t(note)], 0);
      }
    }
    // The next block plays again.
    Play({juce::MidiMessage::noteOn(1, 72, std::uint8_t(100))});
    EXPECT_TRUE(Held(1, 72));
  }
}

// The default sound with the arpeggiator on module 0 at sixteenth notes and a half gate.
dsp::Patch ArpeggioPatch(float bpm) {
  dsp::Patch p;
  p.performance.bpm = bpm;
  dsp::RhythmModule& module = p.rhythm.modules[0];
  module.present = true;
  module.id = 1;
  // Only module 0 is filled in, and the rest of the patch keeps its defaults.
  module.rate = 4;
  module.gate = 0.5f;
  return p;
}

struct ArpeggioRun {
  std::vector<float> left;
  // Samples at which the arpeggiator's step started a new voice, seen after every block: exact
  // only with blocks of one sample.
  std::vector<std::int64_t> starts;
};

// Plays a chord pressed at `press` for `total` samples in host blocks of `block`, the host
// reporting `tempo` up to sample `change` and `later_tempo` from there on.
ArpeggioRun PlayArpeggio(const dsp::Patch& sound, int block, std::int64_t press, std::int64_t total,
                         double tempo, std::int64_t change, double later_tempo) {
  juce::MidiKeyboardState keys;
  // Each run builds its own instance and keyboard state, so runs share no history.
  auto host = std::make_unique<VantorelAudio>(keys, true);
  host->PrepareHosted(kRate, block);
  host->SetHostedPatch(sound);
  ArpeggioRun run;
  run.left.assign(std::size_t(total), 0.0f);
  std::vector<float> right(std::size_t(total), 0.0f);
  std::uint32_t voice = 0;
  for (std::int64_t at = 0; at < total; at += block) {
    // The last block is shortened to fit. For example, 40000 samples in blocks of 333 is 120 full
    // blocks (39960 samples) and a final block of 40.
    const int length = int(std::min<std::int64_t>(block, total - at));
    juce::MidiBuffer midi;
    // The chord goes into the block that contains press, at offset press - at.
    if (press >= at && press < at + length) {
      for (const int note : {67, 60, 64})
        midi.addEvent(juce::MidiMessage::noteOn(1, note, std::uint8_t(100)), int(press - at));
    }
    VantorelAudio::HostTime time;
    // Sync is on only with a tempo above 0, so with 0 the patch bpm drives the clock.
    time.hostSync = tempo > 0.0;
    // The tempo switches at the first block starting at or after change, which is exact when
    // change is a multiple of the block size.
    time.tempo = at < change ? tempo : later_tempo;
    float* channels[] = {run.left.data() + at, right.data() + at};
    host->ProcessHosted(channels, 2, length, midi, time);
    // A new voice id in the first motion slot means a step started during the block, and it is
    // recorded at the block's first sample.
    const std::uint32_t now = host->motionVoices[0][0];
    if (now != 0 && now != voice) run.starts.push_back(at);
    voice = now;
  }
  return run;
}

// The sample where the step starting at `beat` sounds, counted from the first step's sample.
std::int64_t StepSample(double beat, double bpm) {
  // The 1e-7 keeps a step that falls exactly on a sample from being rounded up past it by
  // floating-point error. At 120 bpm a quarter beat is 0.125 s, that is 0.125 × kRate samples
  // rounded up.
  return std::int64_t(std::ceil(beat * 60.0 * kRate / bpm - 1e-7));
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  float largest = 0.0f;
  // Compares only the common length of the two buffers.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// Played sample by sample, each step starts its voice on its own sample; played in blocks of
// any size, the host splits each block at the steps and renders exactly the same sound.
TEST(AudioHostMotionClock, ArpeggioStepsLandOnTheirSamplesWhateverTheBlockSize) {
  const dsp::Patch sound = ArpeggioPatch(130.0f);
  const std::int64_t press = 700;
  const std::int64_t total = 40000;
  std::vector<std::int64_t> expected;
  // Expected starts are one sixteenth (a quarter beat) apart at 130 bpm, counted from the press,
  // up to the end of the render.
  for (int k = 0; press + StepSample(k / 4.0, 130.0) < total; ++k)
    expected.push_back(press + StepSample(k / 4.0, 130.0));

  const ArpeggioRun exact = PlayArpeggio(sound, 1, press, total, 0.0, total, 0.0);
  EXPECT_EQ(exact.starts, expected);
  // 333 is coprime to 512 and 4096, so steps fall at varied places inside blocks of each size.
  for (const int block : {333, 512, 4096}) {
    SCOPED_TRACE(block);
    const ArpeggioRun run = PlayArpeggio(sound, block, press, total, 0.0, total, 0.0);
    EXPECT_LT(LargestDifference(run.left, exact.left), 1e-6f);
  }
}

TEST(AudioHostMotionClock, StepsAfterAHostTempoChangeFollowTheNewTempoFromTheBeatReached) {
  const dsp::Patch sound = ArpeggioPatch(90.0f);  // with host sync the host's tempo rules
  const std::int64_t press = 700;
  // A change at a sample where blocks of 1, 333 and 512 all begin; the step after it falls
  // inside a block of each size.
  const std::int64_t change = 333 * 512;
  const std::int64_t total = change + 30000;
  const double before = 120.0;
  const double after = 150.0;
  // Beats already played at 120 bpm between the press and the change. Later steps continue from
  // this beat at 150 bpm, counted from the change.
  const double beat_at_change = double(change - press) * before / (60.0 * kRate);
  std::vector<std::int64_t> expected;
  for (int k = 0;; ++k) {
    const double beat = k / 4.0;
    const std::int64_t at = beat < beat_at_change
                                ? press + StepSample(beat, before)
                                : change + StepSample(beat - beat_at_change, after);
    if (at >= total) break;
    expected.push_back(at);
  }
  const auto first_after =
      std::find_if(expected.begin(), expected.end(), [&](std::int64_t at) { return at > change; });
  ASSERT_NE(first_after, expected.end());
  // The first step after the change must fall inside a block for both sizes, so the split within a
  // block is really exercised.
  EXPECT_NE(*first_after % 333, 0);
  EXPECT_NE(*first_after % 512, 0);

  const ArpeggioRun exact = PlayArpeggio(sound, 1, press, total, before, change, after);
  EXPECT_EQ(exact.starts, expected);
  for (const int block : {333, 512}) {
    SCOPED_TRACE(block);
    const ArpeggioRun run = PlayArpeggio(sound, block, press, total, before, change, after);
    EXPECT_LT(LargestDifference(run.left, exact.left), 1e-6f);
  }
}

}  // namespace
}  // namespace vantorel::desktop
