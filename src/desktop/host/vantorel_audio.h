#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <span>

#include "desktop/host/audio_feedback.h"
#include "dsp/instrument_engine.h"
#include "dsp/midi_pitch_state.h"
#include "dsp/motion_clock.h"
#include "dsp/patch.h"
#include "plugin/mailbox.h"
#include "plugin/midi_ingress.h"

namespace vantorel::desktop {

// What the receive-channel setting reads as "all channels" and the largest bend range.
inline constexpr int kMidiOmni = 0;
inline constexpr int kMaxMidiBendRange = 96;
inline constexpr int kDefaultMidiBendRange = 2;
// Latched keys and chord-pad notes have no key velocity of their own.
inline constexpr float kPadVelocity = 0.82f;
inline constexpr const char* kHostedOutputName = "DAW output";
inline constexpr const char* kNoOutputName = "No audio output";

// Whether a host's reported tempo is one to follow: hosts report 0 or NaN while stopped.
bool IsHostTempo(double tempo);

// The audio host: owns the engine and the motion clock, keeps the sounding patch and the key
// state, takes MIDI from the host buffer, the on-screen keyboard ring and the main window's
// latch and chord inputs, renders blocks on the audio thread and hands feedback to the editor
// without locks. The plug-in embeds exactly one, built in hosted mode.
//
// Large (the engine lives inside): allocate it on the heap or inside a heap object.
class VantorelAudio : public juce::AudioIODeviceCallback,
                      public juce::MidiInputCallback,
                      public juce::MidiKeyboardState::Listener,
                      public juce::Timer {
 public:
  static constexpr std::size_t kChannels = 16;
  static constexpr std::size_t kNotes = 128;
  static constexpr std::size_t kRecentVoices = 16;
  static constexpr std::size_t kMaxBlockEvents = plugin::MidiIngress::kCapacity;
  static constexpr std::size_t kToggleRingSize = 128;
  static constexpr std::size_t kRenderChunk = 16384;
  static constexpr std::size_t kMotionSlots = dsp::kStepClockCount;

  // The host's timing for one block.
  struct HostTime {
    bool hostSync = false;  // the configuration's host tempo sync is on
    bool playing = false;
    bool hasBeat = false;
    double beat = 0.0;   // quarter notes
    double tempo = 0.0;  // BPM as reported
    bool offline = false;
    std::int64_t startTicks = 0;  // high-resolution ticks at the callback's start; 0: take now
  };

  VantorelAudio(juce::MidiKeyboardState& keyboardState, bool hosted);
  ~VantorelAudio() override;
  VantorelAudio(const VantorelAudio&) = delete;
  VantorelAudio& operator=(const VantorelAudio&) = delete;

  // ---- device callback, MIDI input, timer, keyboard listener (framework overrides) ------------
  void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                        float* const* outputChannelData, int numOutputChannels,
                                        int numSamples,
                                        const juce::AudioIODeviceCallbackContext& context) override;
  void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
  void audioDeviceStopped() override;
  void audioDeviceError(const juce::String& errorMessage) override;
  void handleIncomingMidiMessage(juce::MidiInput* source,
                                 const juce::MidiMessage& message) override;
  void timerCallback() override;
  void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                    float velocity) override;
  void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                     float velocity) override;

  // ---- hosted life cycle (the processor) ----------------------------------------------------
  void PrepareHosted(double sampleRate, int maxBlock);
  void ReleaseHosted();
  void SetHostedPatch(const dsp::Patch& patch);
  void ProcessHosted(float* const* channels, int numChannels, int numSamples,
                     const juce::MidiBuffer& midi, HostTime time);

  // ---- block body and rendering (audio thread) ---------------------------------------------
  void PrepareAudio(double sampleRate, int maxBlock);
  void ProcessEvents(float* const* channels, int numChannels, int numSamples,
                     const juce::MidiBuffer* midi);
  void ResetPerformanceClock();
  void ReleasePerformanceNote();
  void RenderPerformanceRange(float* const* channels, int numChannels, int start, int count);
  void RenderRange(float* const* channels, int numChannels, int start, int count);

  // ---- MIDI and key state (audio thread) ----------------------------------------------------
  void ProcessMidiEvent(const juce::MidiMessageMetadata& event);
  bool AcceptsMidi(const std::uint8_t* bytes, int size) const;
  void RecordMidi(const std::uint8_t* bytes, int size);
  dsp::VoiceExpression ExpressionForChannel(int channel) const;
  void UpdateChannelVoices(int channel);
  void RememberVoice(int index, std::uint32_t voice);
  void ReleaseSustain(int index);
  void ApplyLatchTransition();
  void ApplyLatchedKeys();
  void ApplyKeyboardChord();
  void SyncMotionNotes();
  void SyncDirectVoices();
  void ClearHeldNotes();
  void RecoverMidiChannels(std::uint16_t mask);
  bool MotionOwnsNotes() const;

  // ---- MIDI settings ------------------------------------------------------------------------
  // Message thread: store and raise flags; the next block applies them.
  void SetMidiChannel(int channel);
  void SetMidiBendRange(int semitones);
  void SetAutoEnableMidiInputs(bool enabled);
  void SetMidiInputEnabled(const juce::String& identifier, bool enabled);
  bool CanFollowSystemOutput() const;
  void SetFollowSystemOutput(bool follow);
  juce::String OutputDeviceName() const;
  int MidiChannel() const { return receiveChannel.load(std::memory_order_acquire); }
  int MidiBendRange() const { return bendRange.load(std::memory_order_acquire); }
  bool AutoEnableMidiInputs() const { return autoEnableInputs; }
  // Device-driven mode: the remembered choice for an input; an input never chosen is off.
  bool MidiInputEnabled(const juce::String& identifier) const;
  // Audio thread, at the start of each block: true when a reset was applied.
  bool ApplyMidiSettings();
  void Stop();

  // ---- inputs from the main window (message thread) ----------------------------------------
  // Queues a latched-key toggle; false when latch mode is off, the note is out of range or the
  // ring is full.
  bool ToggleLatchedKey(int note);
  // Queues an on-screen message for the audio thread.
  void EnqueueKeyboard(const juce::MidiMessage& message);

  // ---- feedback (audio thread side) --------------------------------------------------------
  void PublishKeyboardLights();
  void PublishRequestedArpCapture();
  void NoteSignalPeaks();
  void PushScope(float left, float right);
  void RecordCallbackTime(std::int64_t startTicks, int samples);

  // ---- feedback (message thread side) ------------------------------------------------------
  void DispatchKeyboardFeedback();
  std::uint64_t RequestArpCapture(std::size_t module);
  void CopyScope(std::span<float> mono) const;
  void CopyScopeStereo(std::span<float> left, std::span<float> right) const;
  PerformanceStats GetPerformanceStats() const;
  float CpuUsage() const;

  // ---- identity and wiring -----------------------------------------------------------------
  juce::MidiKeyboardState& keyboardState;
  const bool hosted;

  // ---- feedback mailboxes and request flags ------------------------------------------------
  plugin::Mailbox<dsp::ControlFeedback> controlFeedback;
  std::atomic<std::uint8_t> feedbackRequest{0};
  plugin::Mailbox<dsp::SignalPeaks> signalPeaks;
  std::atomic<std::uint8_t> peaksRequest{0};
  dsp::SignalPeaks blockPeaks{};

  // ---- MIDI settings, monitor and learn capture --------------------------------------------
  std::map<juce::String, bool> inputEnabled;  // message thread, device-driven mode
  bool autoEnableInputs = true;
  std::atomic<std::int32_t> receiveChannel{kMidiOmni};
  std::atomic<std::int32_t> bendRange{kDefaultMidiBendRange};
  std::atomic<std::uint8_t> bendChanged{0};
  std::atomic<std::uint8_t> resetRequest{0};
  std::atomic<std::uint32_t> midiMonitor{0};
  std::atomic<std::uint64_t> midiMonitorCounter{0};
  std::atomic<std::int32_t> learnController{-1};
  std::atomic<float> learnValue{0.0f};
  std::atomic<std::uint64_t> learnCounter{0};

  // ---- per-channel MIDI state --------------------------------------------------------------
  std::array<std::array<std::uint32_t, kRecentVoices>, kChannels> recentVoices{};
  std::array<std::uint8_t, kChannels> recentPosition{};
  std::atomic<std::uint8_t> inputLost{0};
  std::array<dsp::MidiPitchState, kChannels> pitch{};

  // ---- chord and latch inputs from the main window -----------------------------------------
  std::array<std::int32_t, kToggleRingSize> toggleRing{};
  std::atomic<std::uint64_t> toggleRead{0};
  std::atomic<std::uint64_t> toggleWrite{0};
  plugin::Mailbox<dsp::KeyboardChord> keyboardChords;
  std::array<std::uint8_t, kNotes> chordKeys{};
  std::array<std::uint64_t, kNotes> chordStamps{};
  std::array<std::uint32_t, kNotes> chordVoices{};
  bool chordActive = false;
  std::uint8_t chordRoot = 0;
  std::uint64_t chordStamp = 0;

  // ---- editor-visible state written by the audio thread ------------------------------------
  std::array<std::atomic<std::uint64_t>, 2> lightMask{};
  std::array<std::atomic<std::uint64_t>, 2> noteMask{};
  std::atomic<std::uint8_t> sequenceRunning{0};
  std::atomic<std::uint32_t> clearCounter{0};
  std::atomic<double> hostTempo{0.0};
  std::atomic<std::uint32_t> voiceStatus{0};
  std::array<std::atomic<std::int32_t>, kMotionSlots> playheads{};
  plugin::Mailbox<KeyFeedback> keyFeedback;
  ScopeRing scope;
  PerformanceMeter meter;

  // ---- block timing ------------------------------------------------------------------------
  bool wasPlaying = false;
  std::atomic<double> sampleRate{48000.0};
  double lastBlockTime = 0.0;

  // ---- on-screen MIDI ----------------------------------------------------------------------
  plugin::MidiIngress ingress;
  std::array<plugin::QueuedMidiEvent, kMaxBlockEvents> drained{};
  std::uint64_t onScreenCounter = 0;  // message thread
  std::atomic<std::uint64_t> lastPushed{0};
  std::uint64_t highestProcessed = 0;                                          // audio thread
  std::array<std::array<std::uint64_t, kNotes>, kChannels> lastKeySequence{};  // message thread
  bool listenerSuppressed = false;                                             // message thread

  // ---- the engine and the sound ------------------------------------------------------------
  dsp::InstrumentEngine engine;
  dsp::Patch currentPatch;

  // ---- key state ---------------------------------------------------------------------------
  std::array<std::array<std::uint32_t, kNotes>, kChannels> directVoices{};
  std::array<dsp::VoiceExpression, kChannels> expression{};
  std::array<std::uint8_t, kChannels> sustainPedal{};
  std::array<std::array<std::uint8_t, kNotes>, kChannels> sustained{};
  std::array<std::array<std::uint8_t, kNotes>, kChannels> latched{};
  std::array<std::array<std::uint8_t, kNotes>, kChannels> held{};
  std::array<std::array<std::uint64_t, kNotes>, kChannels> stamps{};
  std::array<std::array<float, kNotes>, kChannels> velocities{};
  std::uint64_t stampCounter = 0;

  // ---- motion clock, arpeggio capture, motion voices, render scratch -----------------------
  dsp::MotionClock motion;
  plugin::Mailbox<ArpCaptureFeedback> arpCaptures;
  std::atomic<std::uint64_t> captureRequest{0};
  std::uint64_t captureCounter = 0;  // message thread
  std::array<std::array<std::uint32_t, kNotes>, kMotionSlots> motionVoices{};
  std::array<float, kRenderChunk> scratchLeft{};
  std::array<float, kRenderChunk> scratchRight{};

  std::atomic<std::uint8_t> latch{0};
  std::uint8_t previousLatch = 0;

 private:
  // One block's progress through its events: the rendered position and the queued-event cursor.
  struct BlockRun {
    float* const* channels = nullptr;
    int numChannels = 0;
    int numSamples = 0;
    int rendered = 0;
    std::size_t queued = 0;
    std::size_t next = 0;
    bool settingsChanged = false;
    std::uint16_t overflowMask = 0;
  };

  void RenderUpTo(BlockRun& run, int offset);
  void ProcessQueued(BlockRun& run, int limit, bool inclusive);
  bool Sounds(std::size_t channel, std::size_t note) const;
  void ReleaseDirect(std::size_t channel, std::size_t note);
  void ReleaseSlot(std::size_t slot);
  void ClearKeys(std::size_t channel, bool silence);
  void UnlatchIfLatchEnded();
  void ResetToggles();
  void ClearChord();
  void ApplyBendRange();
  void RefreshBend(std::size_t channel);
  void NoteOn(std::size_t channel, std::size_t note, std::uint8_t velocity);
  void NoteOff(std::size_t channel, std::size_t note);
  void ControlChange(std::size_t channel, std::uint8_t controller, std::uint8_t value);
  void AllSoundOff(std::size_t channel);
  void AllNotesOff(std::size_t channel);
  bool Solo() const;
  void RunBlock(float* const* channels, int numChannels, int numSamples,
                const juce::MidiBuffer* midi, HostTime time);
};

}  // namespace vantorel::desktop
