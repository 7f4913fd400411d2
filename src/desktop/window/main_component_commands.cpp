// Patch rules and texts of the main window's randomise, mutate, morph endpoint, design variation
// and performance commands.
#include "desktop/window/main_component_commands.h"

#include <algorithm>
#include <memory>

#include "dsp/random_locks.h"

namespace vantorel::desktop {

namespace design {

// Copies the sound, name and tags. It puts A, B and the morph position into a new shared snapshots
// object, so each document gets its own pair.
io::PatchDocument PairDocument(const plugin::Session& session) {
  io::PatchDocument document;
  document.patch = session.patch;
  document.name = session.name;
  document.tags = session.tags;
  auto pair = std::make_shared<io::PatchSnapshots>();
  pair->a = session.a;
  pair->b = session.b;
  pair->position = session.morph;
  document.snapshots = std::move(pair);
  return document;
}

}  // namespace design

namespace commands {

namespace {

constexpr const char* kYourControlsPrefix = "YOUR CONTROLS / ";
constexpr const char* kVariationPrefix = "VARIATION / ";
constexpr const char* kChangedSuffix = " CHANGED / A = BEFORE, B = RESULT";
constexpr const char* kContainsPair = " contains A and B. Which sound should be loaded into ";
constexpr const char* kVariationStatusPrefix = "VARIATION ";
constexpr const char* kCapturedPrefix = "Captured ";
constexpr const char* kStepsSuffix = " steps";
constexpr const char* kArpNamePrefix = "ARP ";
constexpr const char* kCapturedNameSuffix = " / CAPTURED";
constexpr const char* kConversionPrefix = "CAPTURED ";
constexpr const char* kConversionSteps = " PLAYED STEPS";
constexpr const char* kFrozenSuffix = " / RANDOM RESULTS FROZEN";
constexpr const char* kPhraseSoFarSuffix = " / PHRASE HEARD SO FAR";
constexpr const char* kLatestStepsSuffix = " / LATEST 128 STEPS";
constexpr const char* kOutputsKeptSuffix = " / ARP CONTROL OUTPUTS KEPT";
constexpr const char* kStepsCaption = " STEPS";
constexpr const char* kBarCaption = " BAR";

// Classic view: the oscillators' level and fine ranges a roll draws from.
constexpr float kOsc1LevelBase = 0.5f;
// nextFloat returns values in 0..1, so oscillator 1's level falls in 0.5..0.8 and oscillator 2's
// in 0.2..0.5.
constexpr float kOsc2LevelBase = 0.2f;
constexpr float kOscLevelSpread = 0.3f;
// Fine tuning falls in -12..12 around zero.
constexpr float kOsc2FineSpread = 24.0f;
constexpr float kOpenCutoff = 24000.0f;

// Each page shows 16 step buttons, so page p covers steps p * 16 to p * 16 + 15.
constexpr std::size_t kPageSteps = 16;

}  // namespace

// ---- randomise, mutate and reveal ------------------------------------------------------------

dsp::Patch RandomizedSound(const learn::PatchRandomizer& randomizer, const dsp::Patch& current,
                           std::uint64_t seed, bool classic) {
  dsp::Patch sound = randomizer.GenerateForSources(seed, current);
  // A rolled gain of 0.4 becomes 0.29, and 0.05 becomes 0.11.
  sound.gain = std::clamp(sound.gain, kRandomGainLow, kRandomGainHigh);
  if (classic) {
    // The random source is seeded with the roll's seed, so the same seed gives the same classic
    // oscillator values.
    juce::Random random(static_cast<juce::int64>(seed));
    sound.classic.osc1Level = kOsc1LevelBase + kOscLevelSpread * random.nextFloat();
    sound.classic.osc2Level = kOsc2LevelBase + kOscLevelSpread * random.nextFloat();
    sound.classic.osc2Fine = (random.nextFloat() - 0.5f) * kOsc2FineSpread;
    // nextInt(4) picks wave 0..3.
    sound.classic.osc2_wave = static_cast<dsp::ClassicWave>(random.nextInt(4));
    // The classic view plays the subtractive layer's own filter: it takes over the rolled main
    // filter, which then stays wide open.
    dsp::EngineMix& layer = sound.mix.engine[0];
    layer.filter_model = dsp::FilterModel::Ladder;
    layer.filter_cutoff = sound.filter.cutoff;
    layer.filter_resonance = sound.filter.resonance;
    layer.filter_amount = sound.filter.env;
    layer.drive = sound.filter.drive;
    // With the filter settings moved to layer 0, the main filter is opened fully and its
    // resonance, drive, keytracking and envelope are zeroed.
    sound.filter.cutoff = kOpenCutoff;
    sound.filter.resonance = 0.0f;
    sound.filter.drive = 0.0f;
    sound.filter.keytrack = 0.0f;
    sound.filter.env = 0.0f;
  }
  // A roll changes the sound, never what is being played.
  sound.performance = current.performance;
  sound.rhythm = current.rhythm;
  // This runs last, so the values it keeps from the current sound are not overwritten by anything
  // above, the classic changes included.
  dsp::PreserveRandomLocks(current, sound);
  return sound;
}

dsp::Patch MutatedSound(const learn::PatchRandomizer& randomizer, const dsp::Patch& current,
                        std::uint64_t seed) {
  // Every mutation uses the fixed amount kMutationAmount.
  return randomizer.Mutate(current, seed, kMutationAmount);
}

juce::String RevealStatus(std::size_t changed, bool yourControls) {
  // For example, 5 changes in your controls gives "YOUR CONTROLS / 5 CHANGED / A = BEFORE, B =
  // RESULT".
  if (changed == 0) return kNoChangesStatus;
  return juce::String(yourControls ? kYourControlsPrefix : kVariationPrefix) +
         juce::String(static_cast<juce::int64>(changed)) + kChangedSuffix;
}

// ---- morph endpoints -----------------------------------------------------------------------

std::vector<MenuEntry> MorphMenuEntries(bool forControl) {
  // Entries with id 0 and empty text are separators.
  std::vector<MenuEntry> entries = {
      {kMorphStoreA, "Store current sound in A"},
      {kMorphStoreB, "Store current sound in B"},
      {kMorphLoadA, "Load patch into A..."},
      {kMorphLoadB, "Load patch into B..."},
      {0, ""},
      {kMorphSwap, "Swap A and B"},
      {0, ""},
      {kMorphSavePair, "Save A/B pair as a new sound..."},
      {kMorphSpawnBlend, "Spawn current blend as a new sound..."},
  };
  if (forControl) {
    entries.push_back({0, ""});
    entries.push_back({kMorphModulate, "Modulate this control..."});
  }
  return entries;
}

juce::String EndpointChoiceMessage(const std::string& documentName, bool toB) {
  // For example, "Bass" with toB false gives "Bass contains A and B. Which sound should be loaded
  // into A?"
  return juce::String::fromUTF8(documentName.c_str()) + kContainsPair + (toB ? "B?" : "A?");
}

// ---- design variations ---------------------------------------------------------------------

std::vector<MenuEntry> VariationMenuEntries(bool parsed) {
  // Without a parsed sound, only saving the current pair is offered.
  if (!parsed) return {{kVariationSavePair, "Save A/B pair as a new sound..."}};
  return {
      {kVariationSetA, "Set this variation as A"},
      {kVariationSetB, "Set this variation as B"},
      {0, ""},
      {kVariationSave, "Save this variation as a new sound..."},
      {kVariationSavePair, "Save A/B pair as a new sound..."},
      {0, ""},
      {kVariationRecall, "Recall this variation"},
      {kVariationModulateFilter, "Modulate this sound's filter..."},
  };
}

juce::String VariationRecallStatus(std::uint64_t id, const std::string& label) {
  // The label is uppercased.
  return kVariationStatusPrefix + juce::String(static_cast<juce::int64>(id)) + " / " +
         juce::String::fromUTF8(label.c_str()).toUpperCase();
}

io::PatchDocument SoundOnlyDocument(const plugin::Session& session) {
  // A copy of the session has both endpoints set to its current sound and the morph at 0 before it
  // becomes a pair document.
  plugin::Session single = session;
  single.a = session.patch;
  single.b = session.patch;
  single.morph = 0.0f;
  return design::PairDocument(single);
}

// ---- performance controls ------------------------------------------------------------------

std::size_t PerformanceEngineIndex(dsp::ControlSurface surface) {
  // The returned index selects the layer in mix.engine that FilterTypeId reads.
  switch (surface) {
    case dsp::ControlSurface::PerfFm:
      return 1;
    case dsp::ControlSurface::PerfAdd:
      return 2;
    case dsp::ControlSurface::PerfWavetable:
      return 4;
    default:
      return 0;
  }
}

int ClampSequencePage(int page, int bars) {
  // A negative page, or fewer than 2 bars, gives page 0. Otherwise the page is capped at the last
  // bar: page 5 with 4 bars gives 3.
  if (page < 0 || bars < 2) return 0;
  return std::min(page, bars - 1);
}

int CycleSequenceBars(dsp::Patch& patch, int page) {
  dsp::PerformanceParams& p = patch.performance;
  // Cycling always returns to a whole-bar sequence: length 0, rate 4 and long-first off.
  p.sequence_length = 0;
  p.sequence_rate = 4;
  p.sequence_long_first = false;
  // 1 or fewer bars become 2, 2 become 4, 3 or 4 become 8, and more than 4 become 1. For example,
  // 3 bars go to 8.
  p.bars = p.bars <= 1 ? 2 : p.bars == 2 ? 4 : p.bars <= 4 ? 8 : 1;
  // The page is capped at the new last bar: page 3 after cycling 4 to 8 bars stays 3, and after 8
  // to 1 it becomes 0.
  return std::min(page, p.bars - 1);
}

bool SetSequenceStep(dsp::Patch& patch, int page, std::size_t button, bool on) {
  if (button >= kPageSteps || page < 0) return false;
  // Page 2, button 5 is step 37. A step at or past kSequenceStepCount is rejected without writing.
  const std::size_t step = static_cast<std::size_t>(page) * kPageSteps + button;
  if (step >= dsp::kSequenceStepCount) return false;
  patch.performance.step[step].enabled = on;
  return true;
}

bool SequenceStepShown(const dsp::Patch& patch, int page, std::size_t button) {
  if (page < 0 || button >= kPageSteps) return false;
  const std::size_t step = static_cast<std::size_t>(page) * kPageSteps + button;
  // Uses the same step index as SetSequenceStep; a step out of range shows off.
  return step < dsp::kSequenceStepCount && patch.performance.step[step].enabled;
}

juce::String BarsCaption(const dsp::Patch& patch) {
  const dsp::PerformanceParams& p = patch.performance;
  // A set step length takes precedence over the bar count.
  if (p.sequence_length != 0) return juce::String(p.sequence_length) + kStepsCaption;
  return juce::String(p.bars) + kBarCaption;
}

int FilterTypeId(const dsp::Patch& patch, dsp::ControlSurface surface) {
  // Subtractive and Hybrid surfaces show the bus filter; every other surface shows its layer's own
  // filter.
  const bool bus =
      surface == dsp::ControlSurface::Subtractive || surface == dsp::ControlSurface::Hybrid;
  dsp::FilterModel model = patch.filter.model;
  dsp::FilterMode mode = patch.filter.mode;
  if (!bus) {
    const dsp::EngineMix& layer = patch.mix.engine[PerformanceEngineIndex(surface)];
    model = layer.filter_model;
    mode = layer.filter_mode;
  }
  // Ladder is 5 whatever the mode. Other models map modes 0..3 to ids 1..4 and any higher mode to
  // 1; mode 2 gives 3.
  if (model == dsp::FilterModel::Ladder) return 5;
  const int m = static_cast<int>(mode);
  return m > 3 ? 1 : m + 1;
}

bool HasSequenceSteps(const dsp::Patch& patch) {
  return std::any_of(patch.performance.step.begin(), patch.performance.step.end(),
                     [](const dsp::SequenceStep& s) { return s.enabled; });
}

juce::String CapturedHeader(const dsp::ArpCapture& capture) {
  return kCapturedPrefix + juce::String(static_cast<juce::int64>(capture.count)) + kStepsSuffix;
}

juce::String CapturedName(const dsp::ArpCapture& capture) {
  return kArpNamePrefix + juce::String(static_cast<juce::int64>(capture.module_id)) +
         kCapturedNameSuffix;
}

juce::String ConversionStatus(const dsp::ArpCapture& capture) {
  juce::String text =
      kConversionPrefix + juce::String(static_cast<juce::int64>(capture.count)) + kConversionSteps;
  if (capture.random) text << kFrozenSuffix;
  // "Heard so far" takes precedence over "latest 128", so a capture shorter than its cycle never
  // shows the truncation note. For example, 16 random steps of a 32-step cycle give "CAPTURED 16
  // PLAYED STEPS / RANDOM RESULTS FROZEN / PHRASE HEARD SO FAR / ARP CONTROL OUTPUTS KEPT".
  if (capture.count < capture.cycle_length)
    text << kPhraseSoFarSuffix;
  else if (capture.truncated)
    text << kLatestStepsSuffix;
  text << kOutputsKeptSuffix;
  return text;
}

}  // namespace commands
}  // namespace vantorel::desktop
