#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/arpeggio_capture.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"
#include "io/patch_document.h"
#include "learn/patch_randomiser.h"
#include "plugin/session.h"

// What the main window's exploration, morph, variation and performance commands do to a patch
// and which texts they report: plain functions, tested without a window.
namespace vantorel::desktop {

namespace design {

// The session's sound as a document that keeps its A/B pair and morph position.
io::PatchDocument PairDocument(const plugin::Session& session);

}  // namespace design

namespace commands {

// ---- randomise, mutate and reveal ------------------------------------------------------------

// The first seed: the eight bytes "VANTOREL" read big-endian. Each roll adds 1 before use.
inline constexpr std::uint64_t kFirstVariationSeed = 0x56414E544F52454Cull;
inline constexpr float kMutationAmount = 0.22f;
// A random sound never starts too loud nor too quiet to judge.
inline constexpr float kRandomGainLow = 0.11f;
inline constexpr float kRandomGainHigh = 0.29f;

inline constexpr const char* kRandomNamePrefix = "RANDOM / ";
inline constexpr const char* kMutationName = "MUTATION";
inline constexpr const char* kFieldNamePrefix = "FIELD / ";
inline constexpr const char* kNoChangesStatus = "NO UNLOCKED CHANGES";
inline constexpr int kRevealTicks = 120;

// How the performance board marks changes: a randomise starts afresh, a mutate adds to them.
enum class DiscoveryMode : int { Replace = 0, Accumulate = 1 };

// A new sound of the current architecture from the seed; with `classic` the classic view's
// oscillators are rolled too and the main filter hands its settings to the subtractive layer.
// The performance settings, chord pads and rhythm modules are the current sound's; everything
// the current sound locks is kept.
dsp::Patch RandomizedSound(const learn::PatchRandomizer& randomizer, const dsp::Patch& current,
                           std::uint64_t seed, bool classic);

// A small variation of the current sound; locked controls are kept by the randomiser.
dsp::Patch MutatedSound(const learn::PatchRandomizer& randomizer, const dsp::Patch& current,
                        std::uint64_t seed);

// The status after a roll: how many controls changed, and where to look for them.
juce::String RevealStatus(std::size_t changed, bool yourControls);

// ---- menus -----------------------------------------------------------------------------------

// One entry of a pop-up menu; id 0 is a separator.
struct MenuEntry {
  int id = 0;
  const char* text = "";

  friend bool operator==(const MenuEntry& a, const MenuEntry& b) {
    return a.id == b.id && juce::String(a.text) == juce::String(b.text);
  }
};

// ---- morph endpoints -----------------------------------------------------------------------

inline constexpr int kMorphStoreA = 1;
inline constexpr int kMorphStoreB = 2;
inline constexpr int kMorphSwap = 3;
inline constexpr int kMorphSavePair = 4;
inline constexpr int kMorphModulate = 5;
inline constexpr int kMorphSpawnBlend = 6;
inline constexpr int kMorphLoadA = 7;
inline constexpr int kMorphLoadB = 8;

inline constexpr const char* kMorphName = "MORPH";
inline constexpr const char* kStoredInAStatus = "CURRENT SOUND STORED IN A";
inline constexpr const char* kStoredInBStatus = "CURRENT SOUND STORED IN B";
inline constexpr const char* kStoredAsASuffix = " / STORED IN A";
inline constexpr const char* kStoredAsBSuffix = " / STORED IN B";
inline constexpr int kStoredTicks = 90;
inline constexpr const char* kAsASuffix = " as A";
inline constexpr const char* kAsBSuffix = " as B";
inline constexpr const char* kLoadCaptionPrefix = "Load ";
inline constexpr const char* kSetVariationCaption = "Set variation";
inline constexpr const char* kEndpointLoadErrorStatus = "ENDPOINT LOAD ERROR / ";
inline constexpr int kEndpointLoadErrorTicks = 120;
inline constexpr const char* kLoadIntoATitle = "Load patch into A";
inline constexpr const char* kLoadIntoBTitle = "Load patch into B";
inline constexpr const char* kPatchPattern = "*.vantorel";
inline constexpr const char* kEndpointChoiceId = "morph-import-choice";
inline constexpr const char* kEndpointChoiceTitle = "Choose source endpoint";
inline constexpr const char* kUseA = "Use A";
inline constexpr const char* kUseB = "Use B";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kPairSuffix = "A-B pair";
inline constexpr const char* kBlendSuffix = "blend";
inline constexpr const char* kVariationSuffix = "variation";

// The morph menu; the last separator and "Modulate this control..." only for a control.
std::vector<MenuEntry> MorphMenuEntries(bool forControl);

// "<name> contains A and B. Which sound should be loaded into A?"
juce::String EndpointChoiceMessage(const std::string& documentName, bool toB);

// ---- design variations ---------------------------------------------------------------------

inline constexpr int kVariationSetA = 1;
inline constexpr int kVariationSetB = 2;
inline constexpr int kVariationSave = 3;
inline constexpr int kVariationSavePair = 4;
inline constexpr int kVariationRecall = 5;
inline constexpr int kVariationModulateFilter = 6;

inline constexpr const char* kRecallVariationLabel = "Recall variation";
inline constexpr const char* kVariationErrorStatus = "VARIATION ERROR / ";
// The morph menu's variation error had no countdown and vanished on the next tick; both roads
// now show it as long as a recall's.
inline constexpr int kVariationErrorTicks = 120;
inline constexpr int kVariationRecallTicks = 90;

// The variation menu: everything but saving the current pair needs the node's parsed sound.
std::vector<MenuEntry> VariationMenuEntries(bool parsed);

// "VARIATION 12 / MUTATE"
juce::String VariationRecallStatus(std::uint64_t id, const std::string& label);

// The session's sound alone as a new document: A and B are that sound, at position 0. Saving a
// blend or a variation as a new sound starts its own pair from it.
io::PatchDocument SoundOnlyDocument(const plugin::Session& session);

// ---- performance controls and the arpeggiator conversion ------------------------------------

inline constexpr const char* kSoloStatus = "KEYS / SOLO LAST-NOTE PRIORITY";
inline constexpr const char* kPolyStatus = "KEYS / POLY";
inline constexpr int kVoiceModeTicks = 55;
inline constexpr const char* kChordRepeatStatus =
    "CHORD REPEAT CANNOT CONVERT TO THE MONOPHONIC SEQUENCER";
inline constexpr int kChordRepeatTicks = 150;
inline constexpr const char* kCapturingStatus = "CAPTURING RECENT ARP OUTPUT...";
inline constexpr int kCapturingTicks = 90;
inline constexpr int kCaptureWaitTicks = 90;
inline constexpr const char* kNothingCapturedStatus =
    "NO ARP NOTES CAPTURED / PLAY OR LATCH A CHORD FIRST";
inline constexpr int kNothingCapturedTicks = 150;
inline constexpr const char* kCaptureTimeoutStatus =
    "CAPTURE / AUDIO IS STOPPED; START PLAYBACK AND TRY AGAIN";
inline constexpr int kCaptureTimeoutTicks = 150;
inline constexpr int kConversionTicks = 240;
inline constexpr const char* kReplaceSequence = "Replace current sequence";
inline constexpr const char* kKeepSequence = "Cancel / keep current sequence";
inline constexpr const char* kPageBackText = "\xe2\x97\x80";
inline constexpr const char* kPageForwardText = "\xe2\x96\xb6";
inline constexpr const char* kNoPageText = "\xc2\xb7";

// The source whose switches the inspector's performance strip shows: FM on 13, additive on 14,
// wavetable on 23, subtractive on every other surface.
std::size_t PerformanceEngineIndex(dsp::ControlSurface surface);

// The page of the 16 step buttons, within the bars (0 with fewer than 2 bars).
int ClampSequencePage(int page, int bars);

// Cycles 1, 2, 4, 8 bars with a whole-bar length; returns the page kept within the new bars.
int CycleSequenceBars(dsp::Patch& patch, int page);

// Sets step button `button` of the page; false (nothing written) past button 15 or step 127.
bool SetSequenceStep(dsp::Patch& patch, int page, std::size_t button, bool on);

// Whether step button `button` shows on for that page.
bool SequenceStepShown(const dsp::Patch& patch, int page, std::size_t button);

// "16 STEPS" for a set length, else "2 BAR".
juce::String BarsCaption(const dsp::Patch& patch);

// Id 1..5 of the filter type box: the bus filter on surfaces 0 and 9, else the inspected source's.
int FilterTypeId(const dsp::Patch& patch, dsp::ControlSurface surface);

// Any of the 128 sequence steps is on.
bool HasSequenceSteps(const dsp::Patch& patch);

// "Captured 16 steps"
juce::String CapturedHeader(const dsp::ArpCapture& capture);
// "ARP 3 / CAPTURED"
juce::String CapturedName(const dsp::ArpCapture& capture);
// "CAPTURED 16 PLAYED STEPS" with what the capture had to leave out.
juce::String ConversionStatus(const dsp::ArpCapture& capture);

}  // namespace commands
}  // namespace vantorel::desktop
