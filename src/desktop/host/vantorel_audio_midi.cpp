// The audio host's performance logic: what each channel message does to the key state, which
// engine voices start, change or stop, and how held keys, latch, chord pads and the solo voice
// mode reach the engine and the motion clock. Audio thread only.

#include <algorithm>

#include "desktop/host/vantorel_audio.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

// Status bytes with the channel nibble masked off, compared against data[0] & 0xF0 in
// ProcessMidiEvent.
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPolyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;

// Controller numbers this file acts on beyond the engine's own controller table.
constexpr std::uint8_t kPan = 10;
constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kTimbre = 74;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kResetControllers = 121;
constexpr std::uint8_t kAllNotesOff = 123;
// Controllers above this are channel mode messages, which MIDI learn never takes.
constexpr std::uint8_t kLastLearnableController = 119;

// Maps a 7-bit data byte onto 0..1: 0 gives 0.0, 64 gives about 0.504, 127 gives exactly 1.0.
float Unit(std::uint8_t value) {
  return static_cast<float>(value) / 127.0f;
}

// Controllers 98 to 101 only pick which registered or non-registered parameter later data entry
// edits, so they are kept out of MIDI learn.
bool IsParameterSelect(std::uint8_t controller) {
  return controller >= 98 && controller <= 101;
}
// Data entry coarse and fine; these count as a bend-range edit only while the channel's parameter
// selection points at bend sensitivity.
bool IsDataEntry(std::uint8_t controller) {
  return controller == 6 || controller == 38;
}

}  // namespace

// The solo voice mode comes from the sounding patch, so it changes only when the patch does.
bool VantorelAudio::Solo() const {
  return currentPatch.performance.voice_mode == dsp::VoiceMode::Solo;
}

// While the motion clock runs a sequence or a note arpeggio, keys only feed the clock's held list
// and no direct voices sound.
bool VantorelAudio::MotionOwnsNotes() const {
  return motion.performance.mode == dsp::PerformanceMode::Sequence ||
         dsp::HasNoteArp(motion.rhythm);
}

// A key sounds while any of its three flags is set; NoteOn clears latched and sustained, so only a
// released key can carry those two.
bool VantorelAudio::Sounds(std::size_t channel, std::size_t note) const {
  return held[channel][note] != 0 || latched[channel][note] != 0 || sustained[channel][note] != 0;
}

// Zero marks "no voice", so releasing twice is harmless, and the slot is always left at zero.
void VantorelAudio::ReleaseDirect(std::size_t channel, std::size_t note) {
  std::uint32_t& voice = directVoices[channel][note];
  if (voice != 0) engine.ReleaseVoice(voice);
  voice = 0;
}

// receiveChannel is 1-based with 0 as omni, while ChannelIndexOf is 0-based; for example a setting
// of 3 accepts only status nibble 2.
bool VantorelAudio::AcceptsMidi(const std::uint8_t* bytes, int size) const {
  if (!plugin::IsChannelMessage(bytes, size)) return false;
  const int channel = receiveChannel.load(std::memory_order_acquire);
  return channel == kMidiOmni || channel == plugin::ChannelIndexOf(bytes[0]) + 1;
}

// Packs the message as status in the low byte, then first data byte, then the second for
// three-byte messages.
void VantorelAudio::RecordMidi(const std::uint8_t* bytes, int size) {
  if (!plugin::IsChannelMessage(bytes, size)) return;
  std::uint32_t word = bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8;
  if (size == 3) word |= static_cast<std::uint32_t>(bytes[2]) << 16;
  // The word is stored before the counter's release increment, so a reader that acquires the new
  // count also sees this word or a later one.
  midiMonitor.store(word, std::memory_order_relaxed);
  midiMonitorCounter.fetch_add(1, std::memory_order_release);
}

// Takes a 1-based channel; out-of-range values are clamped, so 0 reads channel 1 and 20 reads
// channel 16.
dsp::VoiceExpression VantorelAudio::ExpressionForChannel(int channel) const {
  return expression[static_cast<std::size_t>(std::clamp(channel, 1, 16) - 1)];
}

// Pushes the channel's current expression onto every live voice tied to it, so a bend or pressure
// change reaches notes already sounding.
void VantorelAudio::UpdateChannelVoices(int channel) {
  const int number = std::clamp(channel, 1, 16);
  const dsp::VoiceExpression value = ExpressionForChannel(number);
  // Chord pads and the motion clock play with channel 1's expression.
  if (number == 1) {
    for (const std::uint32_t voice : chordVoices) {
      if (voice != 0) engine.SetVoiceExpression(voice, value);
    }
    for (const auto& slot : motionVoices) {
      for (const std::uint32_t voice : slot) {
        if (voice != 0) engine.SetVoiceExpression(voice, value);
      }
    }
  }
  for (const std::uint32_t voice : directVoices[static_cast<std::size_t>(number - 1)]) {
    if (voice != 0) engine.SetVoiceExpression(voice, value);
  }
}

// Keeps the last 16 voices started per channel in a circular list that overwrites the oldest;
// AllSoundOff silences from it. The mask keeps any index within 0..15.
void VantorelAudio::RememberVoice(int index, std::uint32_t voice) {
  if (voice == 0) return;
  const auto channel = static_cast<std::size_t>(index & 0x0F);
  recentVoices[channel][recentPosition[channel]] = voice;
  recentPosition[channel] =
      static_cast<std::uint8_t>((recentPosition[channel] + 1) % kRecentVoices);
}

// Recomputes the bend in semitones from the 14-bit position and the bend range held in the pitch
// state, then applies it to the channel's voices.
void VantorelAudio::RefreshBend(std::size_t channel) {
  expression[channel].bend = pitch[channel].BendSemitones();
  UpdateChannelVoices(static_cast<int>(channel) + 1);
}

// ---- one message --------------------------------------------------------------------------------

void VantorelAudio::ProcessMidiEvent(const juce::MidiMessageMetadata& event) {
  // Every table below is indexed by the status channel and the data bytes, so only complete
  // channel messages with 7-bit data get this far, whatever road they came by.
  if (!plugin::IsChannelMessage(event.data, event.numBytes)) return;
  // The high nibble picks the message kind, the low nibble the channel.
  const std::uint8_t kind = event.data[0] & 0xF0;
  const auto channel = static_cast<std::size_t>(plugin::ChannelIndexOf(event.data[0]));
  const std::uint8_t first = event.data[1];
  // Two-byte messages such as channel pressure have no second data byte; 0 stands in so the switch
  // can read it uniformly.
  const std::uint8_t second = event.numBytes == 3 ? event.data[2] : 0;

  switch (kind) {
    case kNoteOn:
      // A note-on with velocity 0 is handled as a note-off, as MIDI allows.
      if (second > 0) {
        NoteOn(channel, first, second);
      } else {
        NoteOff(channel, first);
      }
      break;
    case kNoteOff:
      NoteOff(channel, first);
      break;
    case kPitchBend:
      // Data bytes are LSB then MSB; for example LSB 0, MSB 64 gives 8192, the middle of the
      // 0..16383 range.
      pitch[channel].bend = second << 7 | first;
      RefreshBend(channel);
      break;
    case kChannelPressure:
      expression[channel].pressure = Unit(first);
      UpdateChannelVoices(static_cast<int>(channel) + 1);
      break;
    case kPolyPressure:
      // Poly pressure only reaches a direct voice for that key; the per-key value is merged into a
      // copy and not stored, so the next channel-wide update overwrites it.
      if (const std::uint32_t voice = directVoices[channel][first]; voice != 0) {
        dsp::VoiceExpression value = expression[channel];
        value.pressure = Unit(second);
        engine.SetVoiceExpression(voice, value);
      }
      break;
    case kControlChange:
      ControlChange(channel, first, second);
      break;
    default:
      break;  // program change changes nothing
  }
}

// A fresh press takes a new stamp, which orders keys for solo selection and for the motion clock,
// and clears any latch or pedal hold so the key is simply held.
void VantorelAudio::NoteOn(std::size_t channel, std::size_t note, std::uint8_t velocity) {
  held[channel][note] = 1;
  stamps[channel][note] = ++stampCounter;
  velocities[channel][note] = Unit(velocity);
  latched[channel][note] = 0;
  sustained[channel][note] = 0;
  SyncMotionNotes();
  if (MotionOwnsNotes()) return;
  // Any earlier voice for the same key is released first, so a repeated key starts a new voice
  // instead of stacking two.
  ReleaseDirect(channel, note);
  if (Solo()) {
    SyncDirectVoices();
    return;
  }
  const std::uint32_t voice = engine.NoteOnExpressive(
      static_cast<std::uint8_t>(note), velocities[channel][note], expression[channel]);
  directVoices[channel][note] = voice;
  RememberVoice(static_cast<int>(channel), voice);
}

// A note-off for a key that is not held is ignored, which also drops the repeats that can follow
// AllNotesOff.
void VantorelAudio::NoteOff(std::size_t channel, std::size_t note) {
  if (held[channel][note] == 0) return;
  const bool latchOn = latch.load(std::memory_order_acquire) != 0;
  held[channel][note] = 0;
  latched[channel][note] = latchOn ? 1 : 0;
  // With latch on the key stays latched instead of sustained; otherwise it is sustained exactly
  // when the channel's pedal is down.
  sustained[channel][note] = latchOn ? 0 : sustainPedal[channel];
  SyncMotionNotes();
  if (MotionOwnsNotes()) return;
  if (Solo()) {
    SyncDirectVoices();
    return;
  }
  // The flags set above already keep a latched or pedalled note; only a free key lets go.
  if (!latchOn && sustainPedal[channel] == 0) ReleaseDirect(channel, note);
}

void VantorelAudio::ControlChange(std::size_t channel, std::uint8_t controller,
                                  std::uint8_t value) {
  // Every controller is first passed on to the engine's controller table, then also checked for
  // learn, bend range and the channel-level handling below.
  const float unit = Unit(value);
  // The engine keeps 128 controller values; a wider number would not name one of them.
  if (controller < dsp::kMidiControllerCount) engine.SetMidiControl(controller, unit);

  // Data entry that is editing bend sensitivity is not offered to learn, so a range change is not
  // mistaken for a knob move.
  const bool bendData = IsDataEntry(controller) && pitch[channel].BendSensitivitySelected();
  if (controller <= kLastLearnableController && !IsParameterSelect(controller) && !bendData) {
    learnController.store(controller, std::memory_order_relaxed);
    learnValue.store(unit, std::memory_order_relaxed);
    learnCounter.fetch_add(1, std::memory_order_release);
  }

  // The pitch state tracks parameter selection and data entry; when it reports a change the bend
  // is recomputed with the new range.
  if (pitch[channel].Controller(controller, value)) RefreshBend(channel);

  const int number = static_cast<int>(channel) + 1;
  switch (controller) {
    case kPan:
      // Maps 0..127 onto -1..1; for example 0 gives -1.0 and 127 gives 1.0.
      expression[channel].pan = 2.0f * unit - 1.0f;
      UpdateChannelVoices(number);
      break;
    case kTimbre:
      expression[channel].timbre = unit;
      UpdateChannelVoices(number);
      break;
    case kSustain:
      // The release runs before the flag changes, because ReleaseSustain only lets go of keys that
      // are no longer held or latched.
      if (sustainPedal[channel] != 0 && value < 64) ReleaseSustain(static_cast<int>(channel));
      sustainPedal[channel] = value > 63 ? 1 : 0;
      SyncMotionNotes();
      if (Solo()) SyncDirectVoices();
      break;
    case kAllSoundOff:
      AllSoundOff(channel);
      break;
    case kResetControllers:
      // Sustained keys are released before the pedal flag and the bend state go back to defaults,
      // then the cleared expression reaches live voices and both key views are rebuilt.
      ReleaseSustain(static_cast<int>(channel));
      sustainPedal[channel] = 0;
      pitch[channel].bend = dsp::MidiPitchState::kCentre;
      pitch[channel].rpnMsb = dsp::MidiPitchState::kNoParameter;
      pitch[channel].rpnLsb = dsp::MidiPitchState::kNoParameter;
      expression[channel] = dsp::VoiceExpression{};
      UpdateChannelVoices(number);
      SyncMotionNotes();
      SyncDirectVoices();
      break;
    case kAllNotesOff:
      AllNotesOff(channel);
      break;
    default:
      break;
  }
}

// Silences the recently started voices at once and drops all key state; on channel 0 it also
// clears the chord pads and stops the sequence, since those play through channel 1.
void VantorelAudio::AllSoundOff(std::size_t channel) {
  for (std::uint32_t& voice : recentVoices[channel]) {
    if (voice != 0) engine.SilenceVoice(voice);
    voice = 0;
  }
  recentPosition[channel] = 0;
  if (channel == 0) {
    chordKeys = {};
    chordActive = false;
    sequenceRunning.store(0, std::memory_order_release);
    motion.SetSequenceRunning(false);
  }
  ClearKeys(channel, true);
  SyncMotionNotes();
  SyncDirectVoices();
}

void VantorelAudio::AllNotesOff(std::size_t channel) {
  if (channel == 0) {
    chordKeys = {};
    chordActive = false;
  }
  // With the pedal down, held or already sustained keys keep sounding as sustained; every other
  // key's direct voice is released.
  const bool pedal = sustainPedal[channel] != 0;
  for (std::size_t note = 0; note < kNotes; ++note) {
    if (pedal && (held[channel][note] != 0 || sustained[channel][note] != 0)) {
      sustained[channel][note] = 1;
    } else {
      sustained[channel][note] = 0;
      ReleaseDirect(channel, note);
    }
    latched[channel][note] = 0;
    held[channel][note] = 0;
  }
  SyncMotionNotes();
  SyncDirectVoices();
}

// Clears every pedal hold on the channel but keeps the voice of a key that is still held or
// latched.
void VantorelAudio::ReleaseSustain(int index) {
  const auto channel = static_cast<std::size_t>(index & 0x0F);
  for (std::size_t note = 0; note < kNotes; ++note) {
    if (sustained[channel][note] == 0) continue;
    sustained[channel][note] = 0;
    if (held[channel][note] == 0 && latched[channel][note] == 0) ReleaseDirect(channel, note);
  }
}

// ---- latch and chord pads -----------------------------------------------------------------------

void VantorelAudio::UnlatchIfLatchEnded() {
  // Acts only on the change from 1 to 0; previousLatch is updated on every call so the change is
  // handled once.
  const std::uint8_t now = latch.load(std::memory_order_acquire);
  if (previousLatch == 1 && now == 0) {
    // Turning latch off hands latched keys to a pedal that is down.
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      for (std::size_t note = 0; note < kNotes; ++note) {
        if (latched[channel][note] == 0) continue;
        latched[channel][note] = 0;
        if (sustainPedal[channel] != 0) {
          sustained[channel][note] = 1;
        } else {
          ReleaseDirect(channel, note);
        }
      }
    }
  }
  previousLatch = now;
}

// Runs the latch change check before rebuilding the clock's list, so keys freed by it are already
// gone from the list.
void VantorelAudio::ApplyLatchTransition() {
  UnlatchIfLatchEnded();
  SyncMotionNotes();
  if (Solo()) SyncDirectVoices();
}

void VantorelAudio::ApplyLatchedKeys() {
  bool applied = false;
  // Single reader of the toggle ring; the read index is published after each entry so the writer
  // can reuse that slot.
  std::uint64_t read = toggleRead.load(std::memory_order_relaxed);
  while (read != toggleWrite.load(std::memory_order_acquire)) {
    const std::int32_t value = toggleRing[read];
    // The mask wraps the index within the 128-entry ring, which needs a power-of-two size.
    read = (read + 1) & (kToggleRingSize - 1);
    toggleRead.store(read, std::memory_order_release);
    // Entries that arrive while latch is off or that name no MIDI note are consumed and dropped.
    if (latch.load(std::memory_order_acquire) != 1 || value < 0 || value > 127) continue;
    const auto note = static_cast<std::size_t>(value);
    applied = true;
    // While a chord pad is active a toggle flips that chord note instead of a channel 1 key; a
    // note switched on gets a fresh stamp so solo mode favours it.
    if (chordActive) {
      chordKeys[note] = chordKeys[note] != 0 ? 0 : 1;
      if (chordKeys[note] != 0) chordStamps[note] = ++stampCounter;
      continue;
    }
    // Toggling a key that is held or latched clears all three flags, so it stops sounding.
    if (held[0][note] != 0 || latched[0][note] != 0) {
      held[0][note] = 0;
      latched[0][note] = 0;
      sustained[0][note] = 0;
    } else {
      // A key that was only pedal-sustained is cleared by the toggle; any other key becomes
      // latched at the pad velocity with a fresh stamp.
      latched[0][note] = sustained[0][note] != 0 ? 0 : 1;
      held[0][note] = 0;
      sustained[0][note] = 0;
      if (latched[0][note] != 0) {
        stamps[0][note] = ++stampCounter;
        velocities[0][note] = kPadVelocity;
      }
    }
  }
  if (applied) {
    SyncMotionNotes();
    SyncDirectVoices();
  }
}

void VantorelAudio::ResetToggles() {
  // Skips every toggle not yet read by moving the read index up to the write index.
  toggleRead.store(toggleWrite.load(std::memory_order_acquire), std::memory_order_release);
}

void VantorelAudio::ClearChord() {
  chordKeys = {};
  chordStamps = {};
  chordVoices = {};
  chordActive = false;
}

void VantorelAudio::ApplyKeyboardChord() {
  // Does nothing until a new chord arrives; an empty chord (count 0) turns the pads off.
  if (!keyboardChords.Fetch()) return;
  const dsp::KeyboardChord& chord = keyboardChords.Front();
  const std::size_t count = std::min<std::size_t>(chord.count, dsp::kChordNoteCount);
  chordActive = count != 0;
  chordKeys = {};
  chordRoot = chordActive ? std::min<std::uint8_t>(chord.note[0], 127) : 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t note = std::min<std::size_t>(chord.note[k], 127);
    chordKeys[note] = 1;
    // Chord notes take consecutive stamps after the counter; for example with the counter at 10
    // and three notes they get 11, 12 and 13, and chordStamp becomes 13.
    chordStamps[note] = stampCounter + k + 1;
  }
  stampCounter += count;
  chordStamp = stampCounter;
  SyncMotionNotes();
  SyncDirectVoices();
}

// ---- keeping the motion clock and the voices in line with the keys -------------------------

void VantorelAudio::SyncMotionNotes() {
  // Builds one entry per note that sounds on any channel or chord pad, carrying the newest stamp
  // among them, in rising note order.
  std::array<dsp::HeldRhythmNote, kNotes> list{};
  std::size_t count = 0;
  bool newerKey = false;
  for (std::size_t note = 0; note < kNotes; ++note) {
    bool listed = chordKeys[note] != 0;
    std::uint64_t stamp = listed ? chordStamps[note] : 0;
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      if (!Sounds(channel, note)) continue;
      listed = true;
      stamp = std::max(stamp, stamps[channel][note]);
      // A key stamped after the latest chord means the player has gone past it, so no chord root
      // is passed then.
      newerKey = newerKey || stamps[channel][note] > chordStamp;
    }
    if (listed) list[count++] = {static_cast<std::uint8_t>(note), stamp};
  }
  int root = -1;
  // The chord root is used while it is still on; otherwise the lowest chord note that is on; -1
  // means no root.
  if (chordActive && !newerKey) {
    if (chordKeys[chordRoot] != 0) {
      root = chordRoot;
    } else {
      const auto lowest = std::find(chordKeys.begin(), chordKeys.end(), 1);
      if (lowest != chordKeys.end()) root = static_cast<int>(lowest - chordKeys.begin());
    }
  }
  motion.SetHeldNotes(std::span<const dsp::HeldRhythmNote>(list.data(), count), root);
}

void VantorelAudio::SyncDirectVoices() {
  // When the clock owns the notes, every direct and chord voice is released; the key flags remain
  // so the clock can keep playing them.
  if (MotionOwnsNotes()) {
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      for (std::size_t note = 0; note < kNotes; ++note) ReleaseDirect(channel, note);
    }
    for (std::uint32_t& voice : chordVoices) {
      if (voice != 0) engine.ReleaseVoice(voice);
      voice = 0;
    }
    return;
  }

  // Solo: only the newest sounding key or chord note; on equal stamps the later one scanned.
  const bool solo = Solo();
  bool found = false;
  bool soloChord = false;
  std::size_t soloChannel = 0;
  std::size_t soloNote = 0;
  if (solo) {
    std::uint64_t best = 0;
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      for (std::size_t note = 0; note < kNotes; ++note) {
        // Strict less-than lets an equal stamp replace the current choice, so the later scanned
        // key wins, and chord notes, scanned after, win ties against keys.
        if (!Sounds(channel, note) || (found && stamps[channel][note] < best)) continue;
        found = true;
        best = stamps[channel][note];
        soloChannel = channel;
        soloNote = note;
      }
    }
    for (std::size_t note = 0; note < kNotes; ++note) {
      if (chordKeys[note] == 0 || (found && chordStamps[note] < best)) continue;
      found = true;
      soloChord = true;
      best = chordStamps[note];
      soloNote = note;
    }
  }

  // Matches the voices to the wanted set: starts only missing voices and releases only unwanted
  // ones, so a note that keeps sounding is not retriggered.
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    for (std::size_t note = 0; note < kNotes; ++note) {
      const bool wants = solo ? found && !soloChord && channel == soloChannel && note == soloNote
                              : Sounds(channel, note);
      std::uint32_t& voice = directVoices[channel][note];
      if (wants && voice == 0) {
        voice = engine.NoteOnExpressive(static_cast<std::uint8_t>(note), velocities[channel][note],
                                        expression[channel]);
        RememberVoice(static_cast<int>(channel), voice);
      } else if (!wants && voice != 0) {
        ReleaseDirect(channel, note);
      }
    }
  }
  for (std::size_t note = 0; note < kNotes; ++note) {
    const bool wants = solo ? found && soloChord && note == soloNote : chordKeys[note] != 0;
    std::uint32_t& voice = chordVoices[note];
    if (wants && voice == 0) {
      // Chord voices use the pad velocity and channel 1's expression.
      voice = engine.NoteOnExpressive(static_cast<std::uint8_t>(note), kPadVelocity, expression[0]);
      RememberVoice(0, voice);
    } else if (!wants && voice != 0) {
      engine.ReleaseVoice(voice);
      voice = 0;
    }
  }
}

// ---- clearing ---------------------------------------------------------------------------------

void VantorelAudio::ClearKeys(std::size_t channel, bool silence) {
  // With silence the voices are cut at once; without it their ids are only forgotten, for use when
  // the engine has already ended them.
  for (std::size_t note = 0; note < kNotes; ++note) {
    std::uint32_t& voice = directVoices[channel][note];
    if (voice != 0 && silence) engine.SilenceVoice(voice);
    voice = 0;
  }
  held[channel] = {};
  latched[channel] = {};
  sustained[channel] = {};
  stamps[channel] = {};
}

// Drains any pending chord and toggle so neither replays after the clear; clearCounter tells the
// message thread a clear happened.
void VantorelAudio::ClearHeldNotes() {
  engine.AllNotesOff();
  lightMask[0].store(0, std::memory_order_relaxed);
  lightMask[1].store(0, std::memory_order_relaxed);
  ClearChord();
  ResetToggles();
  (void)keyboardChords.Fetch();
  clearCounter.fetch_add(1, std::memory_order_release);
  // The engine already released every voice; only the bookkeeping goes.
  for (std::size_t channel = 0; channel < kChannels; ++channel) ClearKeys(channel, false);
  sustainPedal = {};
  ResetPerformanceClock();
  // Setting previousLatch to the current latch keeps the next transition check from unlatching
  // keys that are already gone.
  previousLatch = latch.load(std::memory_order_acquire);
}

// Bit n of the mask names channel index n; for example 0x0005 clears channels 0 and 2 and their
// pedals, then rebuilds the clock list and the voices.
void VantorelAudio::RecoverMidiChannels(std::uint16_t mask) {
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    if (((mask >> channel) & 1u) == 0) continue;
    ClearKeys(channel, true);
    sustainPedal[channel] = 0;
  }
  SyncMotionNotes();
  SyncDirectVoices();
}

}  // namespace vantorel::desktop
