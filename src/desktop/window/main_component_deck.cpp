// Handlers of the keyboard deck and the inspector's sound-shaping strip that act straight on the
// sound: octave steps, the effect and layer switches, the filter type, and latch clicks on the
// on-screen keys.
#include <algorithm>

#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

void MainComponent::ConfigureDeckHandlers() {
  octave_down_button_.onClick = [this] { SetPerformanceOctave(keyboard_octave_ - 1); };
  octave_up_button_.onClick = [this] { SetPerformanceOctave(keyboard_octave_ + 1); };

  // DRIVE, TONE, CHORUS, DELAY, REVERB switch the effects themselves.
  bool dsp::EffectsParams::*const effects[] = {
      &dsp::EffectsParams::saturation_enabled, &dsp::EffectsParams::tone_enabled,
      &dsp::EffectsParams::chorus_enabled, &dsp::EffectsParams::delay_enabled,
      &dsp::EffectsParams::reverb_enabled};
  for (std::size_t e = 0; e < effect_buttons_.size(); ++e) {
    auto& button = effect_buttons_[e];
    button.onClick = [this, &button, field = effects[e]] {
      patch_.fx.*field = button.getToggleState();
      PublishPatch(true);
      RestoreKeyboardFocus();
    };
  }

  // FILTER, DLY SEND and VERB SEND switch the layer the inspector shows.
  const std::pair<juce::TextButton*, bool dsp::EngineMix::*> layerSwitches[] = {
      {&filter_button_, &dsp::EngineMix::filter_enabled},
      {&delay_send_button_, &dsp::EngineMix::delay_send_enabled},
      {&reverb_send_button_, &dsp::EngineMix::reverb_send_enabled}};
  for (const auto& [button, field] : layerSwitches)
    button->onClick = [this, button = button, field = field] {
      patch_.mix.engine[PerformanceEngineIndex()].*field = button->getToggleState();
      PublishPatch(true);
      RestoreKeyboardFocus();
    };

  filter_type_box_.onChange = [this] {
    // The shared surfaces pick the shared filter; any other picks (and switches on) the layer's.
    const bool shared = inspector_surface_ == dsp::ControlSurface::Subtractive ||
                        inspector_surface_ == dsp::ControlSurface::Hybrid;
    const int id = filter_type_box_.getSelectedId();
    const int type = id <= 0 ? 0 : std::min(id, 5) - 1;
    performance::SelectFilter(patch_, PerformanceEngineIndex(), static_cast<dsp::FilterType>(type),
                              shared);
    MarkCustom();
    PublishPatch(true);
    RestoreKeyboardFocus();
  };

  // With latch on, a click on a key toggles its latch on the audio side instead of playing it;
  // a full queue lets the click play normally.
  keyboard_.onNoteClick = [this](int note) { return audio_->ToggleLatchedKey(note); };
}

}  // namespace vantorel::desktop
