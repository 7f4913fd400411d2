/*
 * Builds the "MASTER OUT" strip: six captioned horizontal sliders bound to kPrimaryIds, plus an
 * action panel for the whole-sound random panel. Each slider follows its control's own
 * normalisation and formats text through Readout and ParseReadout. A slider edit copies patch_,
 * writes one control and goes through Submit, which hands the patch to onChange or, when there is
 * no owner, applies it through SetPatch. SetPatch is the only way values come back in: it
 * refreshes the actions and sets every slider silently while refreshing_ is raised. Bounds come
 * from LayoutWholeSoundStrip.
 */
#include "desktop/panels/whole_sound_strip.h"

#include <algorithm>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kWholeSoundStripTitle = "MASTER OUT";
constexpr const char* kElementName = "Whole sound";
constexpr const char* kWholeSoundStripActionsId = "whole-sound";
constexpr const char* kTooltipSuffix = ". Drag or type a value. Right-click for modulation.";
// Caption texts, in the same order as kPrimaryIds and the slider roles.
constexpr std::array<const char*, 6> kNames = {"GAIN", "FILTER", "RESONANCE",
                                               "TONE", "WARMTH", "WIDTH"};

}  // namespace

WholeSoundLayout LayoutWholeSoundStrip(int width, int height) {
  WholeSoundLayout out;
  const int w24 = std::max(0, width - 24);
  const int h8 = std::max(0, height - 8);
  const int pw = std::min(w24, 90);
  const int ph = std::min(h8, 27);
  out.actions = {width - 12 - pw, 4, pw, ph};
  const int ct = 4 + ph;
  const int ch = std::max(0, std::min(h8 - ph, 20));
  // Six columns share the inner width after five 6-pixel gaps; e.g. 860x124 gives c 134, captions
  // at x 12 + i*140, sliders inset 10 pixels with width 114, actions at (758, 4, 90, 27), slider
  // top 54 and slider height 63.
  const int c = (w24 - 30) / 6;
  // Narrow strips keep captions at least 1 pixel wide; slider width drops to 0 once a column is
  // under 21 pixels.
  const int cw = c < 2 ? 1 : c;
  const int top = ct + ch + 3;
  const int sliderHeight = std::max(0, h8 - ph - ch - 6);
  const int sliderWidth = c < 21 ? 0 : c - 20;
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out.captions[k] = {12 + i * (cw + 6), ct, cw, ch};
    out.sliders[k] = {22 + i * (cw + 6), top, sliderWidth, sliderHeight};
  }
  return out;
}

WholeSoundStrip::WholeSoundStrip() {
  addAndMakeVisible(actions);
  for (std::size_t i = 0; i < 6; ++i) {
    auto& slider = sliders[i];
    auto& caption = captions[i];
    const dsp::ControlId id = kPrimaryIds[i];
    addAndMakeVisible(slider);
    addAndMakeVisible(caption);
    slider.setComponentID("whole-sculpted-control-" + juce::String(static_cast<int>(i)));
    // The control id number is stored on the slider as a component property under
    // "vantorelControl".
    slider.getProperties().set("vantorelControl", static_cast<int>(id));
    const juce::String tip = ControlName(patch_, id) + kTooltipSuffix;
    slider.setTooltip(tip);
    slider.getProperties().set(layout_property::kBaseTooltip, tip);
    visual::Tint(slider, visual::Colour(static_cast<unsigned>(i)));
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 108, 25);
    slider.setMouseDragSensitivity(260);
    // A control without a descriptor keeps the slider's default range, reset and text conversions.
    if (const dsp::ControlDescriptor* d = dsp::DescriptorFor(id)) {
      // The mapping lambdas ignore the range's start and end and delegate to the control's own
      // curve, so slider proportions match ControlFromNormalized and ControlToNormalized.
      slider.setNormalisableRange(juce::NormalisableRange<double>(
          d->minimum, d->maximum,
          [id](double, double, double p) {
            return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(p)));
          },
          [id](double, double, double v) {
            return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
          }));
      slider.setDoubleClickReturnValue(true, d->default_value);
      slider.textFromValueFunction = [id](double v) { return visual_v2::Readout(id, v); };
      slider.valueFromTextFunction = [id](const juce::String& t) {
        return visual_v2::ParseReadout(id, t);
      };
    }
    slider.onValueChange = [this, i] {
      // Values set by SetPatch are not submitted back.
      if (refreshing_) return;
      // The edit goes into a copy; with an owner, patch_ changes only when the owner calls
      // SetPatch.
      dsp::Patch next = patch_;
      dsp::WriteControl(next, kPrimaryIds[i], static_cast<float>(sliders[i].getValue()));
      Submit(next);
    };
    slider.onGesture = [this](bool begin) {
      if (onGesture) onGesture(begin);
    };
    slider.onContextClick = [this, i] {
      if (onControlMenu) onControlMenu(kPrimaryIds[i], &sliders[i]);
    };
    caption.setText(kNames[i], juce::dontSendNotification);
    caption.setFont(typography::Font(11.0f, true));
    caption.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
    caption.setJustificationType(juce::Justification::centred);
    // Captions let clicks pass through to whatever lies beneath them.
    caption.setInterceptsMouseClicks(false, false);
  }
  actions.Identify(kWholeSoundStripActionsId);
  actions.onChange = [this](const dsp::Patch& next) { Submit(next); };
  setComponentID(kWholeSoundStripId);
  getProperties().set("layoutBackgroundOwner", true);
  getProperties().set("layoutControlContainer", true);
  RegisterLayoutElement(*this, {kLayoutBoxKind, kElementName, 860, 124, false});
  // Runs after every callback is installed, filling the sliders from the default patch_ without
  // submitting anything.
  SetPatch(patch_);
}

WholeSoundStrip::~WholeSoundStrip() = default;

void WholeSoundStrip::SetPatch(const dsp::Patch& patch) {
  patch_ = patch;
  actions.SetPatch(patch_, dsp::RandomPanel::WholeSound);
  // Slider values are set without notification, and refreshing_ also blocks onValueChange during
  // this pass.
  refreshing_ = true;
  for (std::size_t i = 0; i < 6; ++i) {
    sliders[i].setValue(dsp::ReadControl(patch_, kPrimaryIds[i]), juce::dontSendNotification);
    sliders[i].updateText();
  }
  refreshing_ = false;
}

void WholeSoundStrip::Submit(const dsp::Patch& patch) {
  // With an owner, the owner decides and calls SetPatch back; standalone, the strip applies the
  // patch itself.
  if (onChange)
    onChange(patch);
  else
    SetPatch(patch);
}

juce::Component* WholeSoundStrip::ControlView(dsp::ControlId id) {
  for (std::size_t i = 0; i < 6; ++i)
    if (kPrimaryIds[i] == id) return &sliders[i];
  // Ids outside the six primary controls have no view here.
  return nullptr;
}

void WholeSoundStrip::resized() {
  const WholeSoundLayout box = LayoutWholeSoundStrip(getWidth(), getHeight());
  actions.setBounds(box.actions);
  for (std::size_t i = 0; i < 6; ++i) {
    captions[i].setBounds(box.captions[i]);
    sliders[i].setBounds(box.sliders[i]);
  }
  KeepChildrenInside(*this);
}

void WholeSoundStrip::paint(juce::Graphics& g) {
  const int w = getWidth();
  g.setColour(PaletteColour(PaletteRole::Line).withAlpha(0.17f));
  // A faint rule under the title runs from x 12 to 12 pixels short of the right edge, never
  // reversing on narrow strips.
  g.drawHorizontalLine(27, 12.0f, static_cast<float>(std::max(w - 12, 12)));
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(typography::Font(13.0f, true));
  // The title stops 120 pixels short of the right edge, clear of the 90-wide action box and its
  // 12-pixel margin, and shrinks to 1 pixel when the width is below 122.
  g.drawText(kWholeSoundStripTitle, 12, 3, w < 122 ? 1 : w - 120, 24,
             juce::Justification::centredLeft, true);
}

}  // namespace vantorel::desktop
