/*
 * Builds one numeric control tile: a caption, an elastic slider whose range, text conversion and
 * drag feel come from the control's descriptor, a modulation button and, for controls 73 to 75, a
 * mute button. Edits never touch the patch directly; the slider, modulation and mute buttons call
 * the binding's write, context and submit functions, and Refresh pulls values back from the
 * binding's patch with notifications off so that nothing is written back. Construction must finish
 * before Refresh, since Refresh relies on hasMute and the slider configuration set in the
 * constructor.
 */
#include "desktop/workbench/source_numeric.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/typography.h"
#include "desktop/modulation/modulation_feedback.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

// The three source levels occupy consecutive ids from kSubLevel to kAddLevel; a level's id minus
// kSubLevel is its index into patch.mix.engine, so kAddLevel maps to engine entry 2.
constexpr int kSubLevel = 73;
constexpr int kAddLevel = 75;
constexpr int kDragSensitivity = 300;
constexpr int kButtonWidth = 21;
constexpr int kMuteHeight = 24;

// A nonzero tempo entry means the control is locked to a tempo division, and its text is then the
// division rather than the plain readout.
bool Synced(const dsp::Patch& patch, dsp::ControlId id) {
  return patch.tempo.control[id] != 0;
}

}  // namespace

// Fixed captions for ids that share a label; any other id falls back to the descriptor's name, or
// an empty string when the id has no descriptor.
juce::String SourceNumericCaption(dsp::ControlId id) {
  switch (static_cast<int>(id)) {
    case 7:
    case 164:
      return "PULSE WIDTH";
    case 95:
    case 106:
    case 117:
    case 218:
      return "ENVELOPE AMOUNT";
    case 158:
    case 161:
      return "LEVEL";
    case 159:
    case 162:
      return "TUNE";
    case 160:
    case 163:
      return "FINE";
    case 185:
      return kOutputCutoffCaption;
    default:
      break;
  }
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  return descriptor == nullptr ? juce::String()
                               : juce::String::fromUTF8(descriptor->name.data(),
                                                        static_cast<int>(descriptor->name.size()));
}

// The full-size tile is always a precision bar; only a few ids become dials, and only in the
// compact form.
bool SourceNumericDial(dsp::ControlId id, bool compact) {
  if (!compact) return false;
  switch (static_cast<int>(id)) {
    case 95:
    case 106:
    case 117:
    case 218:
    case 62:
    case 144:
    case 152:
      return true;
    default:
      return false;
  }
}

// The caption row scales with the tile, 20 of every 134 pixels: height 134 gives 20, height 67
// gives 10 and is raised to 12. The compact row is always 20. Either result is capped at the tile
// height, so a 10 pixel compact tile gives 10.
int SourceNumericCaptionRow(int height, bool compact) {
  int r = 20;
  if (!compact) {
    r = static_cast<int>(std::lround(static_cast<double>(height) * 20.0 / 134.0));
    if (r <= 12) r = 12;
  }
  return std::min(height, r);
}

SourceNumeric::SourceNumeric(SourceModuleBinding moduleBinding, dsp::ControlId id, bool compactTile)
    : control(id),
      binding(std::move(moduleBinding)),
      slider(ui::ElasticRole::kGeneric),
      compact(compactTile) {
  addAndMakeVisible(caption);
  addAndMakeVisible(slider);
  addAndMakeVisible(modulation);
  modulation.setComponentID(kModTargetIdPrefix + juce::String(static_cast<int>(id)));
  modulation.setTooltip(kModButtonTooltip);
  modulation.getProperties().set(prop::kNavigation, true);
  modulation.setWantsKeyboardFocus(false);
  modulation.setMouseClickGrabsKeyboardFocus(false);
  modulation.onClick = [this] {
    if (binding.context) binding.context(control, &slider);
  };
  LinkLayoutControl(slider, {&caption});
  caption.setInterceptsMouseClicks(false, false);
  caption.setFont(MakeUiFont(11.0f, false));
  caption.getProperties().set(prop::kCaptionBaseHeight, 20);
  caption.getProperties().set(prop::kCaptionFontHeight, 11.0);
  caption.setJustificationType(juce::Justification::centredLeft);

  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // Without a descriptor the tile keeps only its caption and buttons; the slider is left
  // unconfigured and no callbacks are wired.
  if (descriptor == nullptr) return;
  slider.setWantsKeyboardFocus(true);
  slider.setMouseClickGrabsKeyboardFocus(true);
  slider.role = visual_v2::RoleFor(id);
  if (SourceNumericDial(id, compact)) {
    slider.presentation = 1;
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
  } else {
    slider.presentation = 0;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
  }
  slider.repaint();
  if (compact)
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 76, 23);
  else
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 92, 23);
  const bool integer = descriptor->scale == dsp::ControlScale::Integer;
  const double low = descriptor->minimum;
  const double high = descriptor->maximum;
  // A custom range is installed only when the descriptor spans values; the conversion lambdas map
  // through the control's own normalisation curve, and the snap lambda clamps to the limits and
  // rounds integer controls.
  if (high > low) {
    slider.setNormalisableRange(juce::NormalisableRange<double>(
        low, high,
        [id](double, double, double p) {
          return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(p)));
        },
        [id](double, double, double v) {
          return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
        },
        [low, high, integer](double, double, double v) {
          const double held = std::clamp(v, low, high);
          return integer ? std::round(held) : held;
        }));
  }
  ConfigureTempoText(slider, *binding.patch, id);
  // ConfigureTempoText's parser is kept before it is replaced, so synced and macro controls still
  // parse division text below.
  const auto tempoValue = slider.valueFromTextFunction;
  const dsp::Patch* patch = binding.patch;
  const bool macro = dsp::IsMacroControl(id);
  // The patch is read through the pointer at each call, so turning tempo sync on or off switches
  // the readout without rebuilding the tile.
  slider.textFromValueFunction = [patch, id, macro](double value) {
    if (macro || Synced(*patch, id)) return ControlValueText(*patch, id, value);
    return visual_v2::Readout(id, value);
  };
  slider.valueFromTextFunction = [patch, id, macro, tempoValue](const juce::String& text) {
    if (macro || Synced(*patch, id)) return tempoValue(text);
    const juce::String u = text.trim().toLowerCase();
    // A bare number typed into a level means decibels, as the readout shows it.
    const bool bareGain = visual_v2::IsGain(id) && !u.contains("db") && !u.contains("inf") &&
                          u != "mute" && u != "off";
    return visual_v2::ParseReadout(id, bareGain ? text + " dB" : text);
  };
  slider.onGesture = [this](bool begin) {
    if (binding.gesture) binding.gesture(begin);
  };
  // Alt-click or double-click returns the control to its descriptor default.
  slider.setDoubleClickReturnValue(true, descriptor->default_value,
                                   juce::ModifierKeys::altModifier);
  slider.setMouseDragSensitivity(kDragSensitivity);
  slider.onValueChange = [this] {
    if (binding.write) binding.write(control, static_cast<float>(slider.getValue()));
  };
  slider.onContextClick = [this] {
    if (binding.context) binding.context(control, &slider);
  };
  if (id >= kSubLevel && id <= kAddLevel) {
    hasMute = true;
    addAndMakeVisible(mute);
    mute.setComponentID(kMuteSourceIdPrefix + juce::String(id - kSubLevel));
    mute.setWantsKeyboardFocus(false);
    mute.setMouseClickGrabsKeyboardFocus(false);
    mute.getProperties().set(prop::kNavigation, true);
    mute.setTooltip(kMuteTooltip);
    mute.onClick = [this] {
      if (binding.patch == nullptr || !binding.submit) return;
      dsp::Patch copy = *binding.patch;
      // The mute flips the engine entry's enabled flag in a copy of the patch; the level value
      // itself is left untouched.
      bool& enabled = copy.mix.engine[static_cast<std::size_t>(control - kSubLevel)].enabled;
      enabled = !enabled;
      binding.submit(copy);
    };
  }
}

SourceNumeric::~SourceNumeric() = default;

void SourceNumeric::SetSourceAccent(int index) {
  slider.getProperties().set(visual::kSourceAccentProperty, index);
  visual::Tint(slider, juce::Colours::transparentBlack);
}

// Refresh runs with notifications off, so setting the slider here does not trigger onValueChange
// and write the value back.
void SourceNumeric::Refresh() {
  if (binding.patch == nullptr) return;
  const dsp::Patch& patch = *binding.patch;
  if (hasMute) {
    const bool enabled = patch.mix.engine[static_cast<std::size_t>(control - kSubLevel)].enabled;
    mute.setButtonText(enabled ? kMuteCaption : kUnmuteCaption);
    // The button's toggle state is on when the source is muted, the opposite of the engine flag.
    mute.setToggleState(!enabled, juce::dontSendNotification);
  }
  const juce::String c = SourceNumericCaption(control);
  caption.setText(dsp::IsRandomLocked(patch, control) ? c + kLockSuffix : c,
                  juce::dontSendNotification);
  const bool m = ModulationSources(patch, control).isNotEmpty();
  modulation.setButtonText(m ? "M" : "+");
  modulation.setToggleState(m, juce::dontSendNotification);
  modulation.setTooltip(m ? "Modulation mapped to " + c + ". Click to inspect or edit its routes."
                          : "Add an envelope, LFO, expression or macro to " + c + ".");
  // The modulation button only works when the owner supplies a context handler.
  modulation.setEnabled(binding.hasContext && binding.hasContext());
  slider.setValue(dsp::ReadControl(patch, control), juce::dontSendNotification);
  slider.updateText();
}

void SourceNumeric::resized() {
  const int w = getWidth();
  const int h = getHeight();
  const int r = SourceNumericCaptionRow(h, compact);
  const int b = std::min(w, kButtonWidth);
  // The button takes the top-right corner: with width 142 it is 21 wide, inset to 19 by the 1
  // pixel border, at x 122; the caption gets the remaining 119 pixels.
  modulation.setBounds(1 + w - b, 1, w < 2 ? 0 : std::max(0, b - 2), std::max(0, r - 2));
  caption.setBounds(1, 0, std::max(0, w - b - 2), std::max(0, r));
  int e = h - r;
  // The mute, up to 24 pixels high, sits at the bottom, and the slider gets what remains between
  // the caption row and the mute.
  if (hasMute) {
    const int m = std::min(e, kMuteHeight);
    e -= m;
    mute.setBounds(0, r + e, w, m);
  }
  slider.setBounds(0, r, w, e);
}

}  // namespace vantorel::desktop
