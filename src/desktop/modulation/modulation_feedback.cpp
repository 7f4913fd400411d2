/*
 * Derives, from a patch, the list of modulators of each control and, from an audio snapshot, the
 * live marks and tooltips of control sliders. ForEachModulator is the one walk over routes, engine
 * routes, rhythm modules, macros and tempo sync; ModulationSources and BuildModulationDescriptions
 * both hand it a collector that keeps each text once. UpdateControlFeedback recurses over visible
 * components and passes each slider carrying a control id to MarkSlider, which stores the state as
 * component properties for the painters and repaints only when those properties moved.
 */
#include "desktop/modulation/modulation_feedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel::desktop {

namespace {

constexpr const char* kEngineSignal = "Engine signal";
constexpr const char* kArpPrefix = "Arp ";
constexpr const char* kRelativeMacro = "Relative macro";
constexpr const char* kTempoSync = "Tempo sync";
constexpr const char* kJoin = " + ";
// A slider's live mark moves less than this share of its range without a repaint.
constexpr double kTargetTolerance = 0.0005;

using SourceList = std::vector<juce::String>;

// Keeps a source text only once per control: two enabled LFO 1 routes into one control read as a
// single "LFO 1".
void AddOnce(SourceList& list, const juce::String& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// A MIDI CC route names its controller, so routes from CC 1 and CC 74 stay two separate entries.
juce::String RouteSourceText(const dsp::ModRoute& route) {
  juce::String text = ModSourceName(route.source);
  if (route.source == dsp::ModSourceKind::MidiCc) text << " " << static_cast<int>(route.cc);
  return text;
}

// Guards the array indexes of the descriptions and of the feedback values against ids from routes
// or slider properties.
bool InRange(int id) {
  return id >= 0 && id < static_cast<int>(dsp::kControlCount);
}

// Visits every modulator of the patch in the order the descriptions list them: routes, engine
// routes, rhythm modules, macros, then tempo sync.
template <typename Add>
void ForEachModulator(const dsp::Patch& patch, Add&& add) {
  for (const dsp::ModRoute& route : patch.mod.route) {
    // A bypassed route sends nothing, so it does not modulate its target.
    if (!route.enabled || static_cast<unsigned>(route.source) > 9) continue;
    add(static_cast<int>(route.destination), RouteSourceText(route));
  }
  for (const dsp::EngineRoute& route : patch.route.engine)
    if (route.enabled && route.target == dsp::EngineRouteTarget::Control)
      add(static_cast<int>(route.control), juce::String(kEngineSignal));
  for (const dsp::RhythmModule& module : patch.rhythm.modules) {
    if (!module.present || !module.enabled) continue;
    // Each rhythm module counts as its own source, so two modules reach the same control as "Arp 1
    // + Arp 2".
    const juce::String text = kArpPrefix + juce::String(static_cast<juce::uint64>(module.id));
    for (const dsp::RhythmRoute& output : module.route)
      if (output.enabled) add(static_cast<int>(output.destination), text);
  }
  for (const dsp::RelativeMacro& macro : patch.macro) {
    if (!macro.present) continue;
    for (const dsp::RelativeTarget& target : macro.target)
      add(static_cast<int>(target.control), juce::String(kRelativeMacro));
  }
  for (std::size_t c = 0; c < dsp::kControlCount; ++c)
    if (patch.tempo.control[c] != 0) add(static_cast<int>(c), juce::String(kTempoSync));
}

// Joins in first-seen order, e.g. {"LFO 1", "MIDI CC 74", "Tempo sync"} gives "LFO 1 + MIDI CC 74
// + Tempo sync"; an empty list gives an empty text.
juce::String Joined(const SourceList& list) {
  juce::String text;
  for (const juce::String& item : list) {
    if (text.isNotEmpty()) text << kJoin;
    text << item;
  }
  return text;
}

// Read and written for every visible slider on every timer tick: names pooled once spare a
// look-up in the framework's locked string pool per access.
struct FeedbackNames {
  juce::Identifier control{layout_property::kControl};
  juce::Identifier available{layout_property::kModFeedbackAvailable};
  juce::Identifier assigned{layout_property::kModAssigned};
  juce::Identifier active{layout_property::kModActive};
  juce::Identifier target{layout_property::kModTarget};
};

const FeedbackNames& Names() {
  // Built once on first use and shared by every later call.
  static const FeedbackNames names;
  return names;
}

void MarkSlider(juce::Slider& slider, int control, const ModulationDescriptions& descriptions,
                const dsp::ControlFeedback* feedback) {
  const FeedbackNames& names = Names();
  const auto id = static_cast<dsp::ControlId>(control);
  const double own = slider.getValue();
  // Without a snapshot the live mark sits on the slider's own value.
  const double live = feedback != nullptr
                          ? static_cast<double>(feedback->live[static_cast<std::size_t>(control)])
                          : own;
  const double target = std::clamp(slider.valueToProportionOfLength(live), 0.0, 1.0);
  const juce::String& description = descriptions[static_cast<std::size_t>(control)];
  const bool available = feedback != nullptr;
  const bool assigned = description.isNotEmpty();
  const bool active = available && feedback->voice_sounding;

  auto& props = slider.getProperties();
  // The target property defaults to -1, so on a slider's first pass the difference is at least 1
  // and the slider always repaints once.
  const bool changed =
      static_cast<bool>(props.getWithDefault(names.available, false)) != available ||
      static_cast<bool>(props.getWithDefault(names.assigned, false)) != assigned ||
      static_cast<bool>(props.getWithDefault(names.active, false)) != active ||
      std::abs(static_cast<double>(props.getWithDefault(names.target, -1.0)) - target) >
          kTargetTolerance;
  props.set(names.available, available);
  props.set(names.assigned, assigned);
  props.set(names.active, active);
  props.set(names.target, target);

  // Tooltip text is built only for the slider the musician is looking at.
  if (slider.isMouseOverOrDragging(true))
    slider.setTooltip(ControlFeedbackTooltip(
        props.getWithDefault(layout_property::kBaseTooltip, kDefaultBaseTooltip).toString(),
        description, id, static_cast<float>(own), feedback));
  if (changed) slider.repaint();
}

}  // namespace

juce::String ControlFeedbackTooltip(const juce::String& base, const juce::String& description,
                                    dsp::ControlId id, float own,
                                    const dsp::ControlFeedback* feedback) {
  juce::String tip = base;
  // An unmodulated control shows only its own tooltip, without the feedback lines.
  if (description.isEmpty()) return tip;
  tip << kMappedTooltip << description << kSetValueTooltip << ActualControlText(id, own);
  if (feedback != nullptr) {
    const float live = feedback->live[static_cast<std::size_t>(std::min<int>(id, 225))];
    tip << kLiveTargetTooltip << ActualControlText(id, live)
        << (feedback->voice_sounding
                ? kNewestVoiceTooltip + juce::String(static_cast<int>(feedback->note))
                : juce::String(kNoVoiceTooltip));
  } else {
    tip << kUnavailableTooltip;
  }
  return tip + kDspNoteTooltip;
}

juce::String ModSourceName(dsp::ModSourceKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kModSourceNames.size() ? juce::String(kModSourceNames[index]) : juce::String();
}

juce::String ActualControlText(dsp::ControlId id, float value) {
  const float magnitude = std::abs(value);
  // E.g. 123.456 shows one decimal as "123.5", 0.005 four as "0.0050", and 2.5 two as "2.50", each
  // followed by the unit.
  const int decimals = magnitude >= 100.0f ? 1 : (magnitude < 0.01f ? 4 : 2);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return juce::String(value, decimals);
  const juce::String number = descriptor->scale == dsp::ControlScale::Integer
                                  ? juce::String(value)
                                  : juce::String(value, decimals);
  return number +
         juce::String::fromUTF8(descriptor->unit.data(), static_cast<int>(descriptor->unit.size()));
}

juce::String ModulationSources(const dsp::Patch& patch, dsp::ControlId id) {
  SourceList list;
  ForEachModulator(patch, [&](int target, const juce::String& text) {
    if (target == static_cast<int>(id)) AddOnce(list, text);
  });
  return Joined(list);
}

ModulationDescriptions BuildModulationDescriptions(const dsp::Patch& patch) {
  std::array<SourceList, dsp::kControlCount> lists;
  ForEachModulator(patch, [&](int target, const juce::String& text) {
    // Out-of-range targets are dropped here, while ModulationSources compares each target with the
    // id directly.
    if (InRange(target)) AddOnce(lists[static_cast<std::size_t>(target)], text);
  });
  ModulationDescriptions descriptions;
  for (std::size_t c = 0; c < dsp::kControlCount; ++c) descriptions[c] = Joined(lists[c]);
  return descriptions;
}

void UpdateControlFeedback(juce::Component& root, const ModulationDescriptions& descriptions,
                           const dsp::ControlFeedback* feedback) {
  // A hidden component stops the walk, so the sliders inside a hidden panel keep their previous
  // marks.
  if (!root.isVisible()) return;
  if (auto* slider = dynamic_cast<juce::Slider*>(&root)) {
    // Components with no control property read -1 and fail the range check.
    const int control = root.getProperties().getWithDefault(Names().control, -1);
    if (InRange(control)) MarkSlider(*slider, control, descriptions, feedback);
  }
  for (juce::Component* child : root.getChildren())
    UpdateControlFeedback(*child, descriptions, feedback);
}

}  // namespace vantorel::desktop
