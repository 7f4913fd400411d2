/*
 * Runs the synth engine for both plug-in blocks and audio-device callbacks, which both enter
 * through RunBlock. RunBlock applies transport and tempo, then ProcessEvents drains MIDI queued
 * from the on-screen keyboard and device inputs, merges it with host MIDI by sample offset, and
 * renders between events through RenderUpTo, RenderPerformanceRange and RenderRange. The message
 * thread changes MIDI settings only through atomics and request flags, and ApplyMidiSettings picks
 * these up at the start of each block. Results go back through Back/PostBack snapshots that the
 * message thread reads with Fetch/Front, and through atomic masks. PrepareAudio must run before
 * the first block because it clears all note, pitch and motion state.
 */
#include "desktop/host/vantorel_audio.h"

#include <algorithm>
#include <cmath>

#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

// One bit per MIDI channel, all 16 set, used as an overflow mask that recovers every channel.
constexpr std::uint16_t kAllChannels = 0xFFFF;
// Host tempo range in BPM that is accepted; outside it the block keeps the patch BPM.
constexpr double kTempoMin = 1.0;
constexpr double kTempoMax = 1000.0;
// Motion steps within this many beats of the current position are due now.
constexpr double kDueTolerance = 1e-10;
// Distances at or beyond this many beats mean no step or gate end is pending.
constexpr double kNoPendingBeat = 5e29;

// Seconds on the same counter used to stamp on-screen events and lastBlockTime, so the two can be
// compared when placing events in a block.
double NowSeconds() {
  return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

// Upper nibble of the status byte: 0x93 gives 0x90, a note-on whatever its channel.
std::uint8_t StatusKind(const std::uint8_t* bytes) {
  return bytes[0] & 0xF0;
}

// An event record of a message already checked to be a channel message of at most 3 bytes.
plugin::QueuedMidiEvent EventOf(const std::uint8_t* raw, int size, double time) {
  // Callers check the size against 3 before calling; a longer message would copy past the event's
  // byte array.
  plugin::QueuedMidiEvent event;
  std::copy(raw, raw + size, event.bytes.begin());
  event.size = static_cast<std::uint8_t>(size);
  event.time = time;
  return event;
}

// A device that reports no usable rate still gets a working engine.
double UsableRate(double rate) {
  // NaN, infinity, zero or a negative rate all become 48000 Hz.
  return std::isfinite(rate) && rate > 0.0 ? rate : 48000.0;
}

}  // namespace

bool IsHostTempo(double tempo) {
  // NaN fails isfinite; 120 passes, while 0 or 1200 fail.
  return std::isfinite(tempo) && tempo >= kTempoMin && tempo <= kTempoMax;
}

VantorelAudio::VantorelAudio(juce::MidiKeyboardState& state, bool isHosted)
    : keyboardState(state), hosted(isHosted) {
  currentPatch.architecture = dsp::Architecture::Hybrid;
  // A playhead of -1 means no step is shown for that slot.
  for (auto& playhead : playheads) playhead.store(-1, std::memory_order_relaxed);
  for (auto& channel : pitch) channel.semitones = kDefaultMidiBendRange;
  // As a listener, on-screen key presses reach EnqueueKeyboard and become queued events.
  keyboardState.addListener(this);
}

VantorelAudio::~VantorelAudio() {
  // Stops the timer before unregistering so no callback runs against a half-destroyed object.
  Stop();
  keyboardState.removeListener(this);
}

// ---- hosted life cycle ------------------------------------------------------------------------

void VantorelAudio::PrepareHosted(double rate, int maxBlock) {
  PrepareAudio(rate, maxBlock);
}

void VantorelAudio::ReleaseHosted() {
  // Silences and forgets everything, then publishes lights so the keyboard shows no held keys
  // after release.
  meter.MarkNotAlive();
  ClearHeldNotes();
  engine.Reset();
  wasPlaying = false;
  hostTempo.store(0.0, std::memory_order_relaxed);
  PublishKeyboardLights();
}

void VantorelAudio::SetHostedPatch(const dsp::Patch& patch) {
  // Captures the note ownership and voice mode before the swap; direct voices are resynced only if
  // either changes.
  const bool owned = MotionOwnsNotes();
  const dsp::VoiceMode mode = currentPatch.performance.voice_mode;
  currentPatch = patch;
  engine.SetPatch(currentPatch);
  motion.Configure(currentPatch.performance, currentPatch.rhythm);
  if (owned != MotionOwnsNotes() || mode != currentPatch.performance.voice_mode) {
    SyncDirectVoices();
  }
}

void VantorelAudio::ProcessHosted(float* const* channels, int numChannels, int numSamples,
                                  const juce::MidiBuffer& midi, HostTime time) {
  RunBlock(channels, numChannels, numSamples, &midi, time);
}

void VantorelAudio::RunBlock(float* const* channels, int numChannels, int numSamples,
                             const juce::MidiBuffer* midi, HostTime time) {
  // Negative counts become zero and a null channel array means no outputs, so the loops below
  // never index it.
  numSamples = std::max(numSamples, 0);
  numChannels = channels != nullptr ? std::max(numChannels, 0) : 0;
  // Offline blocks record no callback time, so their start is 0; otherwise the host's ticks are
  // used, or the current ticks when the host gives 0.
  const std::int64_t start =
      time.offline
          ? 0
          : (time.startTicks != 0 ? time.startTicks : juce::Time::getHighResolutionTicks());
  // Outputs are zeroed first because RenderRange adds into them.
  for (int c = 0; c < numChannels; ++c) {
    if (channels[c] != nullptr) std::fill(channels[c], channels[c] + numSamples, 0.0f);
  }

  // Stopping the host transport silences everything.
  if (wasPlaying && !time.playing) ClearHeldNotes();
  wasPlaying = time.playing;

  // A copy, so host tempo overrides the BPM for this block only and never writes into the patch.
  dsp::PerformanceParams performance = currentPatch.performance;
  if (time.hostSync && IsHostTempo(time.tempo)) {
    hostTempo.store(time.tempo, std::memory_order_relaxed);
    performance.bpm = static_cast<float>(time.tempo);
    engine.SetTempo(static_cast<float>(time.tempo));
  } else {
    hostTempo.store(0.0, std::memory_order_relaxed);
    engine.SetTempo(0.0f);
  }
  motion.Configure(performance, currentPatch.rhythm);
  // The host beat steers the motion clock only while synced, playing and reporting a beat;
  // otherwise motion runs on its own beat counter.
  if (time.hostSync && time.playing && time.hasBeat) {
    motion.SetHostBeat(time.beat);
  } else {
    motion.host_beat_valid = false;
  }

  // Latch changes are applied before any event so this block's notes see the new latch state.
  ApplyLatchTransition();

  ProcessEvents(channels, numChannels, numSamples, midi);

  if (time.offline) {
    // Offline rendering is not real time, so no load is measured and earlier accumulations are
    // dropped.
    meter.MarkNotAlive();
    meter.ClearAccumulators();
  } else {
    RecordCallbackTime(start, numSamples);
  }
}

// ---- preparing ----------------------------------------------------------------------------------

void VantorelAudio::PrepareAudio(double rate, int maxBlock) {
  // Sanitises rate and block size, then resets every piece of engine, MIDI, pitch and motion
  // state; a maxBlock of 0 becomes 1.
  rate = UsableRate(rate);
  maxBlock = std::max(maxBlock, 1);
  meter.Reset(maxBlock);

  engine.Reset();
  engine.SetTempo(0.0f);
  wasPlaying = false;
  hostTempo.store(0.0, std::memory_order_relaxed);
  sampleRate.store(rate, std::memory_order_release);
  lastBlockTime = NowSeconds();

  // Pending overflows are acknowledged without a channel reset: every channel starts empty.
  ingress.Discard();
  (void)ingress.TakeOverflowChannels();
  // Discarded on-screen events count as processed, so keyboard feedback never waits for events
  // that will not arrive.
  highestProcessed = lastPushed.load(std::memory_order_acquire);

  recentVoices = {};
  recentPosition = {};

  engine.Prepare(rate, static_cast<std::uint64_t>(maxBlock), dsp::Quality::Oversampling2x);
  engine.SetPatch(currentPatch);
  // Packs only the voice limit into bits 10 to 14; the active and releasing fields start at zero,
  // as PublishKeyboardLights packs them.
  voiceStatus.store(static_cast<std::uint32_t>(engine.voice_limit & 31u) << 10,
                    std::memory_order_relaxed);

  directVoices = {};
  sustained = {};
  latched = {};
  held = {};
  stamps = {};
  expression = {};
  sustainPedal = {};
  // Fresh pitch state per channel, starting from the bend range the panel last set.
  const int range = bendRange.load(std::memory_order_acquire);
  for (auto& channel : pitch) {
    channel = dsp::MidiPitchState{};
    channel.semitones = range;
  }

  // Matching previousLatch to the current latch makes ApplyLatchTransition see no change in the
  // first block.
  previousLatch = latch.load(std::memory_order_acquire);

  ClearChord();
  lightMask[0].store(0, std::memory_order_relaxed);
  lightMask[1].store(0, std::memory_order_relaxed);
  ResetToggles();
  (void)keyboardChords.Fetch();
  clearCounter.fetch_add(1, std::memory_order_release);
  stampCounter = 0;

  // Motion is prepared, configured and then reset in this order, so the clock starts from zero
  // with the patch's tempo.
  motion.Prepare(rate);
  motion.Configure(currentPatch.performance, currentPatch.rhythm);
  ResetPerformanceClock();
  scope.ResetDecimation();
  PublishKeyboardLights();
}

// ---- one block ----------------------------------------------------------------------------------

void VantorelAudio::ProcessEvents(float* const* channels, int numChannels, int numSamples,
                                  const juce::MidiBuffer* midi) {
  // Splits the block at each event's sample offset so each event takes effect exactly there.
  BlockRun run;
  run.channels = channels;
  run.numChannels = channels != nullptr ? std::max(numChannels, 0) : 0;
  run.numSamples = std::max(numSamples, 0);

  blockPeaks = {};
  // After a reset in ApplyMidiSettings, every event of this block is skipped, both host and
  // queued, so nothing plays from state that was just cleared.
  run.settingsChanged = ApplyMidiSettings();

  // Outside Sequence mode the sequencer cannot stay running.
  if (currentPatch.performance.mode != dsp::PerformanceMode::Sequence) {
    sequenceRunning.store(0, std::memory_order_release);
  }
  motion.SetSequenceRunning(sequenceRunning.load(std::memory_order_acquire) != 0);

  ApplyKeyboardChord();
  ApplyLatchedKeys();

  // Every on-screen event pushed so far is either drained now or was drained before.
  highestProcessed = std::max(highestProcessed, lastPushed.load(std::memory_order_acquire));
  // drained receives the events and queued their count; next indexes the first one not yet
  // handled.
  run.queued = ingress.Drain(drained);
  run.overflowMask = ingress.TakeOverflowChannels();
  // Channels whose queue overflowed are recovered now, and their remaining events in this block
  // are skipped below.
  if (run.overflowMask != 0) RecoverMidiChannels(run.overflowMask);

  const double now = NowSeconds();
  const std::span<plugin::QueuedMidiEvent> batch(drained.data(), run.queued);
  // Passes the wall-clock span from lastBlockTime to now, so queued events, which carry seconds
  // rather than offsets, get the offsets ProcessQueued reads.
  plugin::OrderMidiForBlock(batch, run.numSamples, sampleRate.load(std::memory_order_relaxed),
                            lastBlockTime, now);
  lastBlockTime = now;
  for (const auto& event : batch) highestProcessed = std::max(highestProcessed, event.sequence);

  // Host events come first at any offset; queued events up to that offset go before them.
  const std::size_t hostLimit = kMaxBlockEvents - run.queued;
  std::size_t hostTaken = 0;
  bool cut = false;
  int cutOffset = run.numSamples;
  if (midi != nullptr) {
    for (const auto meta : *midi) {
      const int offset = std::clamp(meta.samplePosition, 0, run.numSamples);
      // Reaching the budget ends host processing, and cutOffset remembers where the first dropped
      // event would have played.
      if (hostTaken == hostLimit) {
        cut = true;
        cutOffset = offset;
        break;
      }
      ++hostTaken;
      // Non-channel messages use up budget but are otherwise ignored.
      if (!plugin::IsChannelMessage(meta.data, meta.numBytes)) continue;
      // Recorded before the channel filter, so the monitor also shows messages that the filter
      // then drops.
      RecordMidi(meta.data, meta.numBytes);
      if (!AcceptsMidi(meta.data, meta.numBytes)) continue;
      // Queued events strictly before this offset go first; queued events at the same offset wait,
      // so the host event plays first.
      ProcessQueued(run, offset, false);
      const int channel = plugin::ChannelIndexOf(meta.data[0]);
      if (run.settingsChanged || ((run.overflowMask >> channel) & 1u) != 0) continue;
      // Audio up to the event's sample is rendered with the old state before the event changes it.
      RenderUpTo(run, offset);
      ProcessMidiEvent(meta);
    }
  }

  if (cut) {
    // Events were lost: no channel's note state can be trusted any more.
    ProcessQueued(run, cutOffset, false);
    RenderUpTo(run, cutOffset);
    RecoverMidiChannels(kAllChannels);
    run.next = run.queued;
  } else {
    // Inclusive, so queued events landing exactly at the block end still play in this block.
    ProcessQueued(run, run.numSamples, true);
  }
  RenderUpTo(run, run.numSamples);

  PublishKeyboardLights();
  PublishRequestedArpCapture();
  // Engine feedback is copied only when the message thread asked, and the exchange clears the
  // request.
  if (feedbackRequest.exchange(0, std::memory_order_acq_rel) == 1) {
    controlFeedback.Back() = engine.GetControlFeedback();
    controlFeedback.PostBack();
  }
  if (peaksRequest.exchange(0, std::memory_order_acq_rel) == 1) signalPeaks.Post(blockPeaks);
}

void VantorelAudio::RenderUpTo(BlockRun& run, int offset) {
  // Never moves backwards or past the block: with 64 samples rendered, offset 32 gives target 64
  // and renders nothing.
  const int target = std::clamp(offset, run.rendered, run.numSamples);
  if (target > run.rendered) {
    RenderPerformanceRange(run.channels, run.numChannels, run.rendered, target - run.rendered);
  }
  run.rendered = target;
}

void VantorelAudio::ProcessQueued(BlockRun& run, int limit, bool inclusive) {
  while (run.next < run.queued) {
    const plugin::QueuedMidiEvent& event = drained[run.next];
    // Events are in offset order, so the first event past the limit ends the loop; an event at the
    // limit stays queued unless inclusive.
    if (event.offset > limit || (event.offset == limit && !inclusive)) break;
    ++run.next;
    const int channel = plugin::ChannelIndexOf(event.bytes[0]);
    // Queued before an overflow whose channel has since been reset: its note is gone.
    if (event.generation != ingress.Acknowledged(channel)) continue;
    // On-screen notes play whatever the receive channel; device input is filtered again.
    if (event.sequence == 0 && !AcceptsMidi(event.bytes.data(), event.size)) continue;
    if (run.settingsChanged || ((run.overflowMask >> channel) & 1u) != 0) continue;
    RenderUpTo(run, event.offset);
    // Rebuilt as host-style metadata so both sources go through the same ProcessMidiEvent path.
    ProcessMidiEvent(juce::MidiMessageMetadata(event.bytes.data(), event.size, event.offset));
  }
}

// ---- rendering with the motion clock ---------------------------------------------------------

void VantorelAudio::RenderPerformanceRange(float* const* channels, int numChannels, int start,
                                           int count) {
  // A slot runs while enabled and keys are held; the sequence clock also runs while the sequencer
  // is started without keys.
  const auto running = [this](std::size_t slot) {
    return motion.Enabled(slot) &&
           (motion.held_count > 0 || (slot == dsp::kSequenceClockIndex && motion.sequence_running));
  };
  // The range is rendered in spans that end at the next step or gate-off of any counting slot, so
  // triggers fall on their exact sample.
  int done = 0;
  while (done < count) {
    for (std::size_t slot = 0; slot < kMotionSlots; ++slot) {
      dsp::StepClock& clock = motion.clocks[slot];
      const bool active = running(slot);
      // A restart or a stopped slot releases its notes and clears its frame entries; stopped slots
      // skip the step checks.
      if (clock.restart || !active) {
        ReleaseSlot(slot);
        clock.restart = false;
        if (slot < dsp::kRhythmModuleCount) {
          motion.frame.value[slot] = 0.0f;
          motion.frame.running[slot] = false;
        }
        motion.frame.playhead[slot] = -1;
        if (!active) continue;
      }
      if (clock.align) {
        motion.Align(slot);
        clock.align = false;
      }
      // A gate end that is due, within kDueTolerance, releases the step's notes and clears the
      // gate until the next trigger.
      if (clock.gate_off <= motion.beat + kDueTolerance) {
        ReleaseSlot(slot);
        clock.gate_off = dsp::kNoBeat;
        if (slot < dsp::kRhythmModuleCount) motion.frame.value[slot] = 0.0f;
      }
      // Earlier step notes are released before the new ones start, and each slot keeps at most
      // kNotes voices.
      if (clock.next_step <= motion.beat + kDueTolerance) {
        ReleaseSlot(slot);
        const dsp::MotionClock::StepNotes notes = motion.Trigger(slot);
        const std::size_t noteCount = std::min<std::size_t>(notes.count, kNotes);
        // Motion notes take channel 1's expression, and RememberVoice records them under channel
        // index 0.
        const dsp::VoiceExpression firstChannel = ExpressionForChannel(1);
        for (std::size_t k = 0; k < noteCount; ++k) {
          engine.ReleaseVoice(motionVoices[slot][k]);
          const std::uint32_t voice =
              engine.NoteOnExpressive(notes.note[k], notes.level, firstChannel);
          motionVoices[slot][k] = voice;
          RememberVoice(0, voice);
        }
        clock.sounding = static_cast<std::uint8_t>(noteCount);
      }
    }

    const int remaining = count - done;
    int span = remaining;
    const double rate = motion.sample_rate;
    const double bpm = motion.performance.bpm;
    // At 48000 Hz and 120 BPM this is 24000 samples per beat.
    const double samplesPerBeat = rate * 60.0 / bpm;
    for (std::size_t slot = 0; slot < kMotionSlots; ++slot) {
      // Rhythm modules count only while keys are held; other slots use the running rule above.
      const bool counts = slot < dsp::kRhythmModuleCount
                              ? motion.held_count > 0 && motion.Enabled(slot)
                              : running(slot);
      if (!counts) continue;
      const dsp::StepClock& clock = motion.clocks[slot];
      const double distance = std::min(clock.next_step, clock.gate_off) - motion.beat;
      // A distance of 0.25 beat gives ceil(6000 - 1e-7) = 6000 samples; the small subtraction
      // keeps 6000.0000001 from rounding up to 6001, and the clamp keeps every span between 1 and
      // the remaining samples.
      if (distance < kNoPendingBeat) {
        const double due = std::ceil(distance * samplesPerBeat - 1e-7);
        if (std::isfinite(due)) {
          span = std::min(span, static_cast<int>(std::clamp(due, 1.0, double(remaining))));
        }
      }
    }

    engine.SetRhythmFrame(motion.frame);
    RenderRange(channels, numChannels, start + done, span);
    // The beat advances only while keys are held, the sequencer is running, or the host beat is
    // valid; 6000 samples at 120 BPM and 48000 Hz add 0.25 beat.
    if (motion.held_count > 0 ||
        (motion.sequence_running && motion.Enabled(dsp::kSequenceClockIndex)) ||
        motion.host_beat_valid) {
      motion.beat += span * bpm / (rate * 60.0);
    }
    done += span;
  }
  for (std::size_t slot = 0; slot < kMotionSlots; ++slot) {
    // Playheads are published once per range for the message thread to draw.
    playheads[slot].store(motion.frame.playhead[slot], std::memory_order_relaxed);
  }
}

void VantorelAudio::ReleaseSlot(std::size_t slot) {
  dsp::StepClock& clock = motion.clocks[slot];
  // Releases only the voices the last trigger started and zeroes their handles, so a later release
  // cannot hit a reused voice.
  const std::size_t sounding = std::min<std::size_t>(clock.sounding, kNotes);
  for (std::size_t k = 0; k < sounding; ++k) {
    engine.ReleaseVoice(motionVoices[slot][k]);
    motionVoices[slot][k] = 0;
  }
  clock.sounding = 0;
}

void VantorelAudio::RenderRange(float* const* channels, int numChannels, int start, int count) {
  int done = 0;
  while (done < count) {
    // The engine renders into scratch buffers at most kRenderChunk samples at a time, and these
    // are then added into the outputs.
    const int chunk = std::min(count - done, static_cast<int>(kRenderChunk));
    const auto length = static_cast<std::size_t>(chunk);
    std::fill_n(scratchLeft.begin(), length, 0.0f);
    std::fill_n(scratchRight.begin(), length, 0.0f);
    engine.Process({std::span<float>(scratchLeft.data(), length),
                    std::span<float>(scratchRight.data(), length)});
    NoteSignalPeaks();
    const int at = start + done;
    float* first = numChannels >= 1 ? channels[0] : nullptr;
    float* second = numChannels >= 2 ? channels[1] : nullptr;
    for (int i = 0; i < chunk; ++i) {
      const float left = scratchLeft[static_cast<std::size_t>(i)];
      const float right = scratchRight[static_cast<std::size_t>(i)];
      if (first != nullptr && second != nullptr) {
        first[at + i] += left;
        second[at + i] += right;
      } else if (first != nullptr) {
        first[at + i] += 0.5f * (left + right);
      }
      // The scope receives every sample, even when no output channel exists.
      PushScope(left, right);
    }
    done += chunk;
  }
}

void VantorelAudio::ReleasePerformanceNote() {
  // Unlike ReleaseSlot, this walks every handle in every slot, whatever sounding says.
  for (std::size_t slot = 0; slot < kMotionSlots; ++slot) {
    for (auto& voice : motionVoices[slot]) {
      if (voice != 0) engine.ReleaseVoice(voice);
      voice = 0;
    }
    motion.clocks[slot].sounding = 0;
  }
}

void VantorelAudio::ResetPerformanceClock() {
  // Notes are released before motion.Reset, which clears the clocks that track them.
  ReleasePerformanceNote();
  motion.Reset();
  sequenceRunning.store(0, std::memory_order_release);
  for (auto& playhead : playheads) playhead.store(-1, std::memory_order_relaxed);
  engine.SetRhythmFrame(dsp::RhythmFrame{});
}

// ---- MIDI settings ------------------------------------------------------------------------------

void VantorelAudio::SetMidiChannel(int channel) {
  // The old value comes back from the exchange, so setting the same channel twice does not reset
  // the notes.
  const int value = std::clamp(channel, kMidiOmni, static_cast<int>(kChannels));
  if (receiveChannel.exchange(value, std::memory_order_acq_rel) != value) {
    resetRequest.store(1, std::memory_order_release);
  }
}

void VantorelAudio::SetMidiBendRange(int semitones) {
  // Clamped to 0 to kMaxMidiBendRange; the range takes effect at the next block through
  // bendChanged.
  bendRange.store(std::clamp(semitones, 0, kMaxMidiBendRange), std::memory_order_release);
  bendChanged.store(1, std::memory_order_release);
}

void VantorelAudio::SetAutoEnableMidiInputs(bool enabled) {
  // Only stored; nothing in this code reads it.
  autoEnableInputs = enabled;
}

void VantorelAudio::SetMidiInputEnabled(const juce::String& identifier, bool enabled) {
  // Inputs are the host's business in the plug-in.
  if (hosted) return;
  inputEnabled[identifier] = enabled;
  // A disabled input can leave notes hanging that only it would have released.
  if (!enabled) resetRequest.store(1, std::memory_order_release);
}

// Identifiers never seen count as disabled.
bool VantorelAudio::MidiInputEnabled(const juce::String& identifier) const {
  const auto found = inputEnabled.find(identifier);
  return found != inputEnabled.end() && found->second;
}

// This build opens no audio device of its own, so there is no system output to follow.
bool VantorelAudio::CanFollowSystemOutput() const {
  return false;
}

// Ignored, since following the system output is never possible here.
void VantorelAudio::SetFollowSystemOutput(bool) {}

juce::String VantorelAudio::OutputDeviceName() const {
  // The plug-in names the host as its output; otherwise the no-output name is shown.
  return hosted ? kHostedOutputName : kNoOutputName;
}

// Runs on the audio thread at the start of each block and returns whether all state was reset.
bool VantorelAudio::ApplyMidiSettings() {
  // Both flags are taken so that a lost input does not reset a second block.
  const bool requested = resetRequest.exchange(0, std::memory_order_acq_rel) != 0;
  const bool lost = inputLost.exchange(0, std::memory_order_acq_rel) != 0;
  const bool reset = requested || lost;
  if (reset) {
    ClearHeldNotes();
    engine.Reset();
    engine.SetPatch(currentPatch);
    recentVoices = {};
    recentPosition = {};
    expression = {};
    // The fill also clears each channel's bend range, so bendChanged is raised for ApplyBendRange
    // to restore it below.
    pitch.fill(dsp::MidiPitchState{});
    sequenceRunning.store(0, std::memory_order_release);
    motion.SetSequenceRunning(false);
    bendChanged.store(1, std::memory_order_release);
  }
  if (bendChanged.exchange(0, std::memory_order_acq_rel) != 0) ApplyBendRange();
  return reset;
}

// Puts every channel back on the panel's range and clears any cents that an RPN set, then
// recomputes each channel's bend.
void VantorelAudio::ApplyBendRange() {
  const int range = bendRange.load(std::memory_order_acquire);
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    pitch[channel].semitones = range;
    pitch[channel].cents = 0;
    RefreshBend(channel);
  }
}

void VantorelAudio::Stop() {
  // Only the timer needs stopping; no audio device is owned here.
  stopTimer();
}

// ---- feedback, audio thread side ---------------------------------------------------------------

void VantorelAudio::PublishKeyboardLights() {
  // Five bits per field: 3 active, 2 releasing and a limit of 16 give 3 | 64 | 16384 = 16451, and
  // counts above 31 wrap.
  const auto active = static_cast<std::uint32_t>(engine.ActiveVoiceCount() & 31u);
  const auto releasing = static_cast<std::uint32_t>(engine.ReleasingVoiceCount() & 31u);
  const auto limit = static_cast<std::uint32_t>(engine.voice_limit & 31u);
  voiceStatus.store(active | releasing << 5 | limit << 10, std::memory_order_relaxed);

  // Two 64-bit words cover 128 notes: note 70 sets bit 6 of word 1.
  std::array<std::uint64_t, 2> lights{};
  KeyFeedback& keys = keyFeedback.Back();
  keys = KeyFeedback{};
  for (std::size_t note = 0; note < kNotes; ++note) {
    bool lit = chordKeys[note] != 0;
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      lit = lit || Sounds(channel, note);
      // Velocities are filled only for notes held on that channel; all others stay 0, which the
      // message thread reads as off.
      if (held[channel][note] != 0) {
        keys.velocity[channel][note] = VelocityByte(velocities[channel][note]);
      }
    }
    if (lit) lights[note / 64] |= std::uint64_t{1} << (note % 64);
  }
  // Tells the message thread which on-screen events this snapshot already reflects.
  keys.sequence = highestProcessed;
  keyFeedback.PostBack();

  const dsp::NoteMask notes = engine.ActiveNoteMask();
  for (std::size_t word = 0; word < 2; ++word) {
    lightMask[word].store(lights[word], std::memory_order_relaxed);
    noteMask[word].store(notes[word], std::memory_order_relaxed);
  }
}

void VantorelAudio::PublishRequestedArpCapture() {
  // The exchange clears the request, so each request gets at most one answer.
  const std::uint64_t request = captureRequest.exchange(0, std::memory_order_acq_rel);
  if (request == 0) return;
  ArpCaptureFeedback& answer = arpCaptures.Back();
  answer.request = request;
  // The low six bits hold module + 1, so request 195 gives 195 & 63 = 3, which is module 2.
  answer.capture = motion.CaptureArp((request & 63) - 1);
  arpCaptures.PostBack();
}

void VantorelAudio::NoteSignalPeaks() {
  FoldSignalPeaks(blockPeaks, engine.Meters());
}

void VantorelAudio::PushScope(float left, float right) {
  scope.Push(left, right);
}

void VantorelAudio::RecordCallbackTime(std::int64_t startTicks, int samples) {
  const double rate = sampleRate.load(std::memory_order_relaxed);
  // NaN and non-positive rates fail the check, as do empty blocks.
  if (samples < 1 || !(rate > 0.0)) return;
  const std::int64_t now = juce::Time::getHighResolutionTicks();
  meter.Record(juce::Time::highResolutionTicksToSeconds(now - startTicks), samples, rate, now);
}

// ---- feedback, message thread side ------------------------------------------------------------

void VantorelAudio::DispatchKeyboardFeedback() {
  // Does nothing until the audio thread has posted a new snapshot.
  if (!keyFeedback.Fetch()) return;
  const KeyFeedback& keys = keyFeedback.Front();
  // The keyboard state's changes below mirror the audio thread; they must not come back as MIDI.
  const juce::ScopedValueSetter<bool> suppress(listenerSuppressed, true);
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    const int midiChannel = static_cast<int>(channel) + 1;
    for (std::size_t note = 0; note < kNotes; ++note) {
      // A key whose own on-screen event is still on its way is left to the user.
      if (lastKeySequence[channel][note] > keys.sequence) continue;
      const std::uint8_t velocity = keys.velocity[channel][note];
      const int number = static_cast<int>(note);
      // Skips keys whose on-screen state already matches, so only changes are fed back in.
      if ((velocity != 0) == keyboardState.isNoteOn(midiChannel, number)) continue;
      keyboardState.processNextMidiEvent(
          velocity != 0 ? juce::MidiMessage::noteOn(midiChannel, number, velocity)
                        : juce::MidiMessage::noteOff(midiChannel, number));
    }
  }
}

std::uint64_t VantorelAudio::RequestArpCapture(std::size_t module) {
  // Returns 0 for a module that is out of range, a value that a real request never has.
  if (module >= dsp::kRhythmModuleCount) return 0;
  ++captureCounter;
  // Counter 3 and module 2 give 3 * 64 + 3 = 195; the +1 keeps every request nonzero, since 0
  // means none pending.
  const std::uint64_t request = captureCounter * 64 + module + 1;
  captureRequest.store(request, std::memory_order_release);
  return request;
}

void VantorelAudio::CopyScope(std::span<float> mono) const {
  scope.CopyMono(mono);
}

void VantorelAudio::CopyScopeStereo(std::span<float> left, std::span<float> right) const {
  scope.CopyStereo(left, right);
}

PerformanceStats VantorelAudio::GetPerformanceStats() const {
  return meter.Read(sampleRate.load(std::memory_order_acquire),
                    juce::Time::getHighResolutionTicks(),
                    static_cast<double>(juce::Time::getHighResolutionTicksPerSecond()));
}

float VantorelAudio::CpuUsage() const {
  const PerformanceStats stats = GetPerformanceStats();
  // A dead callback reports zero load, not its last average.
  return stats.callbackAlive ? stats.averageLoad : 0.0f;
}

// ---- on-screen and device MIDI producers ------------------------------------------------------

void VantorelAudio::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                 float velocity) {
  // Only channels 1 to 16 and notes 0 to 127 are queued; the same check guards note-off below.
  if (midiChannel < 1 || midiChannel > 16 || midiNoteNumber < 0 || midiNoteNumber > 127) return;
  EnqueueKeyboard(juce::MidiMessage::noteOn(midiChannel, midiNoteNumber, velocity));
}

void VantorelAudio::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                  float velocity) {
  if (midiChannel < 1 || midiChannel > 16 || midiNoteNumber < 0 || midiNoteNumber > 127) return;
  EnqueueKeyboard(juce::MidiMessage::noteOff(midiChannel, midiNoteNumber, velocity));
}

void VantorelAudio::EnqueueKeyboard(const juce::MidiMessage& message) {
  // Changes that DispatchKeyboardFeedback makes to the keyboard state end here, and are not sent
  // again.
  if (listenerSuppressed) return;
  const std::uint8_t* raw = message.getRawData();
  const int size = message.getRawDataSize();
  // Only channel messages fit the event record and name a channel to index by.
  if (raw == nullptr || size < 1 || size > 3 || raw[0] < 0x80 || raw[0] > 0xEF) return;

  plugin::QueuedMidiEvent event = EventOf(raw, size, NowSeconds());
  // The pre-increment starts sequences at 1, keeping 0 free to mark device input.
  event.sequence = ++onScreenCounter;
  const std::uint8_t kind = StatusKind(raw);
  // Only note-on and note-off with a valid note number update the per-key sequence used by
  // keyboard feedback.
  if ((kind == 0x80 || kind == 0x90) && size >= 2 && raw[1] < 0x80) {
    lastKeySequence[static_cast<std::size_t>(plugin::ChannelIndexOf(raw[0]))][raw[1]] =
        event.sequence;
  }
  (void)ingress.Push(event);
  // Published after the push, so the audio thread treats every sequence up to this value as
  // queued.
  lastPushed.store(onScreenCounter, std::memory_order_release);
}

void VantorelAudio::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
  const std::uint8_t* raw = message.getRawData();
  const int size = message.getRawDataSize();
  // Filtered in the same order as host MIDI: recorded for the monitor first, and dropped only
  // after that.
  if (!plugin::IsChannelMessage(raw, size)) return;
  RecordMidi(raw, size);
  if (!AcceptsMidi(raw, size)) return;
  (void)ingress.Push(EventOf(raw, size, message.getTimeStamp()));
}

bool VantorelAudio::ToggleLatchedKey(int note) {
  // Toggles are accepted only while latch is 1 and for notes 0 to 127.
  if (latch.load(std::memory_order_acquire) != 1 || note < 0 || note > 127) return false;
  const std::uint64_t write = toggleWrite.load(std::memory_order_relaxed);
  // The ring size is a power of two and one slot is left empty so that full means next == read; a
  // size of 8 holds 7 notes.
  const std::uint64_t next = (write + 1) & (kToggleRingSize - 1);
  if (next == toggleRead.load(std::memory_order_acquire)) return false;
  toggleRing[write] = note;
  toggleWrite.store(next, std::memory_order_release);
  return true;
}

// ---- device-driven callbacks ----------------------------------------------------------------

void VantorelAudio::audioDeviceIOCallbackWithContext(const float* const*, int,
                                                     float* const* outputChannelData,
                                                     int numOutputChannels, int numSamples,
                                                     const juce::AudioIODeviceCallbackContext&) {
  // A device block is a hosted block without host MIDI and without a transport.
  RunBlock(outputChannelData, numOutputChannels, numSamples, nullptr, HostTime{});
}

void VantorelAudio::audioDeviceAboutToStart(juce::AudioIODevice* device) {
  if (device == nullptr) return;
  // The device's own rate and buffer size prepare the engine before its first callback.
  PrepareAudio(device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void VantorelAudio::audioDeviceStopped() {
  // A stopped device is handled like a plug-in release, so notes, engine and tempo start empty.
  ReleaseHosted();
}

// The device manager keeps the error text for whoever shows device problems; the callback
// itself has nothing to undo.
void VantorelAudio::audioDeviceError(const juce::String&) {}

// The timer refreshes device inputs in the device-driven mode, which this build never starts.
void VantorelAudio::timerCallback() {}

}  // namespace vantorel::desktop
