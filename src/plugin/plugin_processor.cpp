/*
 * Runs the instrument inside a plug-in host. The message thread owns the session under a recursive
 * lock and posts each new configuration to a mailbox. At the start of each block, the audio thread
 * picks that configuration up, overlays the current host-parameter values and hands the sanitized
 * patch to the audio engine. An odd sequence counter marks a replacement in progress, so the audio
 * thread never pairs a half-replaced configuration with parameter values, and sessionCount makes
 * editor commits that are based on an already replaced session fail.
 */
#include "plugin/plugin_processor.h"

#include <algorithm>
#include <cmath>

#include "desktop/host/factory_bank.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "dsp/tempo_sync.h"
#include "plugin/plugin_editor.h"
#include "plugin/session_text.h"

namespace vantorel::plugin {

namespace {

// Normalized parameter values that are closer than this count as unchanged, so a commit neither
// opens a gesture nor notifies the host for them.
constexpr float kParameterChangeThreshold = 1e-7f;

struct TailInputs {
  float release;
  float feedback;
  float delayTime;
  float reverbDecay;
};

// Delay repeats are counted until the echo falls to 0.001 of its level. Feedback 0.5 gives
// ceil(-6.91 / -0.69) = 10 repeats, so a 0.25 s delay rings for 2.5 s; with a 1 s reverb decay (2
// s doubled) and a 0.3 s release, the result is 2.8 s. Capping feedback at 0.98 (342 repeats)
// keeps values of 1 or more from dividing by log(1) = 0. A NaN release, feedback or delay time
// makes the total non-finite, and the result is then 0.
double TailFrom(const TailInputs& in) {
  double repeats = 1.0;
  if (!(in.feedback < 0.001f)) {
    const double feedback = std::min(static_cast<double>(in.feedback), 0.98);
    repeats = std::ceil(std::log(0.001) / std::log(feedback));
  }
  const double tail = std::max(repeats * in.delayTime, 2.0 * static_cast<double>(in.reverbDecay));
  const double total = tail + in.release;
  return std::isfinite(total) && total > 0.0 ? total : 0.0;
}

}  // namespace

// Works on a copy, so tempo sync and macros never change the caller's patch. A tempo of 0 or less
// falls back to the patch's own bpm. The release is the longest of the main envelope and every
// engine amp envelope.
double EstimateTailSeconds(const dsp::Patch& patch, float tempo) {
  dsp::Patch work = patch;
  dsp::ApplyTempoSync(work, tempo > 0.0f ? tempo : work.performance.bpm);
  dsp::ApplyRelativeMacros(work);
  float release = work.env.release;
  for (const auto& mix : work.mix.engine) release = std::max(release, mix.amp_env.release);
  return TailFrom({release, work.fx.delay_feedback, work.fx.delay_time, work.fx.reverb_decay});
}

Processor::Processor()
    : juce::AudioProcessor(
          BusesProperties().withOutput(kOutputBusName, juce::AudioChannelSet::stereo(), true)),
      audio(keyboardState, true) {
  // Without stored snapshots, both morph endpoints are the starting patch and the morph sits at 0.
  const io::PatchDocument& start = desktop::StartingSound();
  session.patch = start.patch;
  dsp::ResolveReleaseStages(session.patch);
  session.name = start.name;
  session.tags = start.tags;
  if (start.snapshots) {
    session.a = start.snapshots->a;
    session.b = start.snapshots->b;
    session.morph = start.snapshots->position;
  } else {
    session.a = start.patch;
    session.b = start.patch;
    session.morph = 0.0f;
  }
  session.view = 0;

  // The framework owns each parameter once it is added; the array only keeps pointers to them, and
  // each parameter is seeded from the session.
  for (int i = 0; i < kHostParameterCount; ++i) {
    auto* parameter = new HostParameter(i, revision);
    addParameter(parameter);
    parameters[static_cast<std::size_t>(i)] = parameter;
    parameter->setValue(ParameterValue(session, i));
  }
  // Posting here, together with pendingPickup starting true, makes the first pick-up apply this
  // session.
  configurations.Post(session);
  appliedValues.fill(-1.0f);
  setLatencySamples(kLatencySamples);
  tailSeconds.store(EstimateTailSeconds(session.patch, 0.0f), std::memory_order_relaxed);
}

Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor() {
  return new Editor(*this);
}

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const {
  // A host may propose an input bus; an instrument takes none.
  if (layouts.getMainInputChannels() > 0) return false;
  const auto output = layouts.getMainOutputChannelSet();
  return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void Processor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) {
  audio.PrepareHosted(sampleRate, maximumExpectedSamplesPerBlock);
  // Forced, so the freshly prepared engine receives the current patch even when nothing has
  // changed since the last block.
  ApplyPending(true);
}

void Processor::releaseResources() {
  audio.ReleaseHosted();
}

// Reads the parameters and the mailbox between two loads of the sequence counter, the way a
// sequence lock does. If a replacement opened or closed in the meantime, it gives up for this
// block; a configuration fetched before giving up has already set pendingPickup, so the next block
// applies it. When something changed, it rebuilds applied from the posted configuration with the
// parameter values overlaid, sanitizes it and hands it to the engine together with the latch flag.
void Processor::ApplyPending(bool force) {
  const std::uint64_t s = sequence.load(std::memory_order_acquire);
  if ((s & 1u) != 0) return;  // a replacement is under way; a later block tries again

  std::array<float, kHostParameterCount> values{};
  bool changed = force;
  for (int i = 0; i < kHostParameterCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    values[index] = parameters[index]->LoadRelaxed();
    if (values[index] != appliedValues[index]) changed = true;
  }
  // The mailbox's front slot keeps the last configuration taken until the next take.
  if (configurations.Fetch()) pendingPickup = true;
  if (sequence.load(std::memory_order_acquire) != s) return;
  if (!changed && !pendingPickup) return;

  // Built in place in `applied`: the pick-up is the only writer of it on this thread.
  applied = configurations.Front();
  for (int i = 0; i < kHostParameterCount; ++i)
    SetParameterValue(applied, i, values[static_cast<std::size_t>(i)]);
  dsp::SanitizePatch(applied.patch);
  appliedValues = values;
  pendingPickup = false;

  audio.latch.store(applied.latch ? 1 : 0, std::memory_order_release);
  audio.SetHostedPatch(applied.patch);
  tailSeconds.store(EstimateTailSeconds(applied.patch, tailTempo), std::memory_order_relaxed);
}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
  const int numSamples = buffer.getNumSamples();
  const bool offline = isNonRealtime();
  // Realtime blocks stamp their start time for the engine, while offline rendering and empty
  // blocks pass 0.
  const std::int64_t startTicks =
      (!offline && numSamples > 0) ? juce::Time::getHighResolutionTicks() : 0;
  juce::ScopedNoDenormals noDenormals;

  ApplyPending(false);
  const bool hostSync = applied.hostSync;

  double tempo = 0.0;
  bool playing = false;
  bool hasBeat = false;
  double beat = 0.0;
  if (auto* head = getPlayHead()) {
    if (const auto position = head->getPosition()) {
      tempo = position->getBpm().orFallback(0.0);
      playing = position->getIsPlaying();
      if (const auto quarters = position->getPpqPosition()) {
        hasBeat = true;
        beat = *quarters;
      }
    }
  }

  // The tail follows the host tempo only while host sync is on and the host reports a usable
  // tempo; otherwise 0 makes the estimate use the patch's bpm. The estimate is redone only when
  // the tempo counts as changed.
  const float t = (hostSync && desktop::IsHostTempo(tempo)) ? static_cast<float>(tempo) : 0.0f;
  if (dsp::TempoChanged(tailTempo, t)) {
    tailTempo = t;
    tailSeconds.store(EstimateTailSeconds(applied.patch, t), std::memory_order_relaxed);
  }

  desktop::VantorelAudio::HostTime time;
  time.hostSync = hostSync;
  time.playing = playing;
  time.hasBeat = hasBeat;
  time.beat = beat;
  time.tempo = tempo;
  time.offline = offline;
  time.startTicks = startTicks;
  audio.ProcessHosted(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples, midi,
                      time);
  // The plug-in produces no MIDI, so the incoming events are cleared instead of being handed back
  // to the host.
  midi.clear();
}

// Computes a tail from the live host-parameter values at the indices it passes as release,
// feedback, delay time and reverb decay. It reports the longer of that tail and the last estimate,
// so a parameter the host has just moved can lengthen the tail before the audio thread applies it.
double Processor::getTailLengthSeconds() const {
  auto actual = [this](int index) {
    return ParameterToActual(index, parameters[static_cast<std::size_t>(index)]->LoadRelaxed());
  };
  float release = 0.0f;
  for (int index : {17, 88, 99, 110, 236}) release = std::max(release, actual(index));
  const double live = TailFrom({release, actual(148), actual(147), actual(151)});
  return std::max(live, tailSeconds.load(std::memory_order_relaxed));
}

// The snapshot includes the current parameter values. If serialization throws, for instance
// because the text would exceed kMaxSessionTextBytes, the swap never runs.
void Processor::getStateInformation(juce::MemoryBlock& destination) {
  try {
    const std::string text = SerializeSession(GetHostedSnapshot().session);
    juce::MemoryBlock block(text.data(), text.size());
    destination.swapWith(block);
  } catch (const std::exception&) {
    // The host asked for state it cannot be given; keeping its destination untouched is the
    // only answer the plug-in interface allows.
  }
}

// An odd count means a replacement is open. If the host calls back into setStateInformation while
// CommitHostedSession holds the span open, the recursive lock lets that call in. It finds the
// count odd and leaves the closing to the outer call, so the audio thread sees a single span.
bool Processor::OpenSequence() {
  if ((sequence.load(std::memory_order_relaxed) & 1u) != 0) return false;
  sequence.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void Processor::CloseSequence(bool opened) {
  if (opened) sequence.fetch_add(1, std::memory_order_release);
}

void Processor::SetParametersSilently(const Configuration& configuration) {
  for (int i = 0; i < kHostParameterCount; ++i)
    parameters[static_cast<std::size_t>(i)]->setValue(ParameterValue(configuration, i));
}

void Processor::setStateInformation(const void* data, int sizeInBytes) {
  // Oversized or empty state is dropped before parsing, and parsing runs before the lock, so bad
  // state changes nothing.
  if (data == nullptr || sizeInBytes < 1 ||
      static_cast<std::size_t>(sizeInBytes) > kMaxSessionTextBytes)
    return;
  Session parsed;
  try {
    parsed = ParseSession(
        std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(sizeInBytes)));
  } catch (const std::exception&) {
    // An unreadable state leaves the instrument as it is; hosts offer no way to report it.
    return;
  }
  const std::lock_guard<std::recursive_mutex> guard(lock);
  const bool opened = OpenSequence();
  session = parsed;
  SetParametersSilently(session);
  configurations.Post(parsed);
  // Raising sessionCount makes editor commits that were based on the previous count fail.
  ++sessionCount;
  revision.fetch_add(1, std::memory_order_release);
  CloseSequence(opened);
}

// Overlays the live parameter values on the stored session, so host automation made since the last
// commit appears in the snapshot and in saved state.
desktop::HostedSnapshot Processor::GetHostedSnapshot() const {
  const std::lock_guard<std::recursive_mutex> guard(lock);
  desktop::HostedSnapshot snapshot;
  snapshot.session = session;
  snapshot.count = sessionCount;
  for (int i = 0; i < kHostParameterCount; ++i)
    SetParameterValue(snapshot.session, i, parameters[static_cast<std::size_t>(i)]->LoadRelaxed());
  snapshot.revision = revision.load(std::memory_order_acquire);
  return snapshot;
}

std::uint64_t Processor::HostedRevision() const {
  return revision.load(std::memory_order_acquire);
}

std::uint64_t Processor::SessionCount() const {
  const std::lock_guard<std::recursive_mutex> guard(lock);
  return sessionCount;
}

desktop::CommitResult Processor::CommitHostedSession(const Session& next, const Session& previous,
                                                     std::uint64_t count) {
  const std::lock_guard<std::recursive_mutex> guard(lock);
  // Succeeds only while count still equals sessionCount; a commit based on a replaced session
  // returns an empty result.
  if (count != sessionCount) return {};
  const bool opened = OpenSequence();

  session = next;

  for (int i = 0; i < kHostParameterCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const float n = ParameterValue(next, i);
    const float o = ParameterValue(previous, i);
    if (!(std::abs(n - o) > kParameterChangeThreshold)) continue;
    // Inside a UI gesture, a parameter's change gesture is begun once and stays open until
    // EndUiGesture; outside one, each change is begun and ended at once. For example, a drag that
    // moves one parameter three times produces one begin and one end.
    const bool g = uiGesture;
    auto& parameter = *parameters[index];
    if (!(g && gestureOpen[index])) {
      gestureOpen[index] = g;
      parameter.beginChangeGesture();
    }
    // Rechecked because beginChangeGesture can already let the host replace the session.
    if (count == sessionCount) parameter.setValueNotifyingHost(n);
    if (!g) parameter.endChangeGesture();
    if (count != sessionCount) {
      // The host called back into the processor and replaced the session meanwhile: that
      // replacement stands and nothing of this commit is published.
      CloseSequence(opened);
      return {};
    }
  }

  // Reads back what the parameters hold after the notifications, so the posted session and later
  // snapshots agree with the host.
  for (int i = 0; i < kHostParameterCount; ++i)
    SetParameterValue(session, i, parameters[static_cast<std::size_t>(i)]->LoadRelaxed());
  configurations.Post(session);
  const std::uint64_t committedCount = ++sessionCount;
  revision.fetch_add(1, std::memory_order_release);
  CloseSequence(opened);
  // The host may call back into the processor from this update and replace the session again;
  // the editor must learn the count of its own commit, not of that later replacement.
  updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
  return {committedCount, true};
}

// Only sets the flag; each parameter's gesture opens on the first commit that changes it.
void Processor::BeginUiGesture() {
  const std::lock_guard<std::recursive_mutex> guard(lock);
  uiGesture = true;
}

// Ends exactly the gestures that commits opened, including any left open by a commit that was
// abandoned partway.
void Processor::EndUiGesture() {
  const std::lock_guard<std::recursive_mutex> guard(lock);
  uiGesture = false;
  for (int i = 0; i < kHostParameterCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (!gestureOpen[index]) continue;
    parameters[index]->endChangeGesture();
    gestureOpen[index] = false;
  }
}

}  // namespace vantorel::plugin

// The framework's entry point: one processor per plug-in instance, owned by the framework.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
  return new vantorel::plugin::Processor();
}
