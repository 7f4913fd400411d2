// Wiring of the window's own widgets and the child views that exist: every handler captures the
// window and calls one of its operations.
#include <vantorel_brand_data.h>

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/window/main_component.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {

namespace {

// The undo label of a routing edit made by the deck's dice and lock strip.
constexpr const char* kRoutingPanelUndo = "Routing panel";
// The undo label of a roll or lock from the inspector's dice and lock strip.
constexpr const char* kPanelVariationUndo = "Panel variation / lock";
constexpr const char* kInspectorActionsId = "inspector";
constexpr const char* kBrandTitle = "VANTOREL";
constexpr const char* kSubtitle = "SOUND LAB  /  PATCH / MODULATE / RESHAPE / PLAY";
constexpr const char* kMorphCaption = "A  <  MORPH  >  B";
constexpr const char* kMorphPreviewText = "VARIATION / A-B READY";
constexpr const char* kInspectorDetailsCaption = "SOURCE";
constexpr const char* kArpsCaption = "ARPS";
constexpr const char* kRandomDiceCaption = "DICE";
constexpr const char* kOptionsTitle = "A/B options";

constexpr const char* kKeyboardTooltip =
    "Blue = held/latched. Violet marker = sounding, including arps, sequence and releases. In "
    "Latch mode, click a key to add/remove it; the next chord pad replaces live chord edits.";
constexpr const char* kChordsTooltip =
    "Switch the laptop keyboard and visible deck to eight editable chord pads (A S D F G H J "
    "K). Saved with the patch.";
constexpr const char* kPolyTooltip =
    "Poly / solo playing. Set total polyphony in Tools > Voice budget; release tails count "
    "toward the limit.";
constexpr const char* kStatusTooltip =
    "VOICES counts held notes plus release tails. Tools > Voice budget sets their shared limit. "
    "Delay and reverb continue separately.";
constexpr const char* kMoreTooltip =
    "Store A/B, swap, save this pair, or spawn the current blend as a new sound.";
constexpr const char* kATooltip = "Recall A. Right-click to store or save the A/B pair.";
constexpr const char* kBTooltip = "Recall B. Right-click to store or save the A/B pair.";
constexpr const char* kModelTooltip =
    "Build an instrument from a starting point, then shape its playing character. Opening this "
    "view keeps the current sound.";
constexpr const char* kNewTooltip = "Start a new patch";
constexpr const char* kOpenTooltip = "Open a Vantorel patch";
constexpr const char* kSaveTooltip = "Save the current Vantorel patch";
constexpr const char* kMutateTooltip =
    "Refine this patch with 3-5 small edits. No added sources. Locks are respected. Changed "
    "controls accumulate in Your Controls.";
constexpr const char* kRandomTooltip =
    "Randomize sound into a new Design branch. Locked sections and controls are preserved. "
    "Rhythm patterns keep playing.";
constexpr const char* kSharedReleaseTooltip =
    "Apply the shared release to all sources and the shared filter at key-up. Source releases "
    "can run alongside it.";
constexpr const char* kSourceReleaseTooltip =
    "Apply this source's release at key-up. Turn it off to follow the shared release or the "
    "short fallback fade.";

constexpr std::array<const char*, 5> kReleaseStageNames = {"Shared", "Subtractive", "FM",
                                                           "Additive", "Wavetable"};
constexpr std::array<const char*, 5> kArchitectureCaptions = {"SUBTRACTIVE", "FM", "ADDITIVE", "",
                                                              "HYBRID"};
constexpr std::array<const char*, 5> kSourceCaptions = {"SUB", "FM", "ADD", "", "WAVE"};
constexpr std::array<const char*, 5> kEffectCaptions = {"DRIVE", "TONE", "CHORUS", "DELAY",
                                                        "REVERB"};
constexpr std::array<const char*, 5> kFilterTypes = {
    "LOW PASS / 12 dB", "BAND PASS", "HIGH PASS / 12 dB", "NOTCH", "LADDER / 24 dB"};

constexpr juce::uint32 kInkColour = 0xffeeede8;
constexpr juce::uint32 kTintColour = 0xff2f9bff;
constexpr int kArchitectureRadioGroup = 31337;
constexpr std::uint64_t kWavetableSource = 4;

// Picks the subtitle colour for the given surface theme: one value each for Silver and Graphite,
// and a third for every other theme. The result is read once, when the subtitle label is styled in
// ConfigureUi.
juce::uint32 SubtitleColour(SurfaceTheme theme) {
  return theme == SurfaceTheme::Silver     ? 0xff58626au
         : theme == SurfaceTheme::Graphite ? 0xff929da5u
                                           : 0xff89949cu;
}

// Stops the component from taking keyboard focus, whether it asks for it or is clicked, so a click
// on it leaves focus where it was.
void NoFocus(juce::Component& component) {
  component.setWantsKeyboardFocus(false);
  component.setMouseClickGrabsKeyboardFocus(false);
}

// Stores value under key in the component's property set, replacing any value already stored under
// that key.
void Tag(juce::Component& component, const char* key, const juce::var& value) {
  component.getProperties().set(key, value);
}

}  // namespace

// The A/B morph text: only the exact ends read 0 and 100.
juce::String MorphText(double x, bool preview) {
  // In preview mode the text is fixed and the slider position is ignored.
  if (preview) return kMorphPreviewText;
  // b is B's share in whole percent. Any x at or below 0, negatives included, leaves it at 0.
  int b = 0;
  // The clamp keeps every inner position off the ends. For example, x = 0.004 rounds to 0 but
  // shows B 1%, and x = 0.996 rounds to 100 but shows B 99%.
  if (x >= 1.0)
    b = 100;
  else if (x > 0.0)
    b = std::clamp(static_cast<int>(std::round(x * 100.0)), 1, 99);
  // A is shown as the complement of B, so the two figures always add up to 100.
  return "A " + juce::String(100 - b) + "%  /  B " + juce::String(b) + "%";
}

// Tints the eight accent controls with the fixed tint colour. It runs once at the end of
// ConfigureUi and again on every look-and-feel change.
void MainComponent::ApplyAccentTints() {
  for (juce::Component* tinted : std::initializer_list<juce::Component*>{
           &design_button_, &performance_button_, &morph_a_button_, &morph_b_button_,
           &morph_slider_, &arp_button_, &seq_button_, &chords_button_})
    visual::Tint(*tinted, juce::Colour(kTintColour));
}

void MainComponent::lookAndFeelChanged() {
  // The tints carry the surface theme's own button colour: a theme change re-derives them.
  ApplyAccentTints();
}

// Builds the window's widgets in one pass: it adds each child, sets its focus rules, captions,
// tags and tooltips, and binds its handlers. The Configure* helpers are called along the way and
// at the end, once the widgets they rely on exist.
void MainComponent::ConfigureUi() {
  // The window listens to mouse events from all of its nested children as well as its own, because
  // the second argument is true.
  addMouseListener(this, true);

  addAndMakeVisible(filter_type_box_);
  NoFocus(filter_type_box_);
  // ComboBox item ids start at 1, since JUCE reserves id 0 for "nothing selected". Filter type i
  // therefore gets id i + 1.
  for (int i = 0; i < static_cast<int>(kFilterTypes.size()); ++i)
    filter_type_box_.addItem(kFilterTypes[static_cast<std::size_t>(i)], i + 1);

  addAndMakeVisible(performance_viewport_);
  performance_viewport_.setComponentID("performance-scroll");
  Tag(performance_viewport_, "layoutBackgroundOwner", true);
  // The viewport shows workspace_ but does not own it; false means the viewport will not delete
  // it.
  performance_viewport_.setViewedComponent(&workspace_, false);
  // Only a vertical scrollbar is shown, and neither direction scrolls without a visible bar.
  performance_viewport_.setScrollBarsShown(true, false, false, false);
  performance_viewport_.setScrollBarThickness(12);
  performance_viewport_.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  // Scrolling moves the workspace's elements; the arrangement's adjustments follow them.
  performance_viewport_.onVisibleAreaChanged = [this] {
    layout_editor_.Apply();
    layout_editor_.repaint();
  };

  // addChildComponent adds these views hidden; they are shown later by the layout code.
  addChildComponent(chord_keyboard_);
  addChildComponent(patch_browser_);
  ConfigureBrowser();
  for (auto* b : {&chords_button_, &browse_button_}) {
    addAndMakeVisible(*b);
    NoFocus(*b);
  }
  // Held laptop keys are released and the chord keyboard stopped before the chord mode flips. In
  // performance mode the deck is always shown; otherwise the sketchpad's visibility follows the
  // new flag. PublishPatch runs because the flag is stored in the patch.
  chords_button_.onClick = [this] {
    ReleaseComputerKeys();
    chord_keyboard_.Stop();
    auto& enabled = patch_.performance.keyboard.enabled;
    enabled = !enabled;
    if (PerformanceMode())
      keyboard_deck_shown_ = true;
    else
      sketchpad_shown_ = enabled;
    PublishPatch(true);
    resized();
    RestoreKeyboardFocus();
  };
  keyboard_.setTooltip(kKeyboardTooltip);
  chords_button_.setTooltip(kChordsTooltip);
  // Toggles the browser panel, then re-lays out the window and gives keyboard focus back.
  browse_button_.onClick = [this] {
    browser_shown_ = !browser_shown_;
    // A patch still loading in the closed browser must not replace the sound afterwards.
    if (!browser_shown_) patch_browser_.CancelPendingLoad();
    resized();
    RestoreKeyboardFocus();
  };

  for (auto* b : {&keys_button_, &details_button_, &back_to_sound_button_}) {
    addAndMakeVisible(*b);
    NoFocus(*b);
    Tag(*b, "quiet", true);
  }
  // Toggles the keyboard deck, first releasing held laptop keys so that no note keeps sounding
  // when the deck disappears.
  keys_button_.onClick = [this] {
    ReleaseComputerKeys();
    keyboard_deck_shown_ = !keyboard_deck_shown_;
    resized();
    repaint();
    RestoreKeyboardFocus();
  };
  details_button_.setButtonText(kInspectorDetailsCaption);
  // Closes the inspector and any routing request, then switches the workspace to area 0.
  details_button_.onClick = [this] {
    inspector_shown_ = false;
    routing_requested_ = false;
    workspace_.ShowArea(0);
    resized();
    RestoreKeyboardFocus();
  };
  back_to_sound_button_.onClick = [this] {
    inspector_shown_ = false;
    routing_requested_ = false;
    // Leaving the learn page stops a running learn, which would otherwise replace the sound.
    SetLearnMode(false);
    resized();
    repaint();
    RestoreKeyboardFocus();
  };

  addAndMakeVisible(source_box_);
  NoFocus(source_box_);
  // Surface indices 0 to 20 are probed, and only those with a non-empty name get an item. Each
  // item id is its index plus 1, so index 0 still has a valid id.
  for (int s = 0; s <= 20; ++s)
    if (const juce::String name = InspectorSurfaceName(s); name.isNotEmpty())
      source_box_.addItem(name, s + 1);
  // Ids of 0 or less (no selection) are ignored; any other id is turned back into a surface by
  // subtracting 1.
  source_box_.onChange = [this] {
    const int id = source_box_.getSelectedId();
    if (id > 0) SetInspectorSurface(static_cast<dsp::ControlSurface>(id - 1));
  };

  for (auto* b : {&performance_button_, &design_button_, &classic_button_, &add_control_button_,
                  &tools_button_}) {
    addAndMakeVisible(*b);
    NoFocus(*b);
  }
  tools_button_.setComponentID("tools");
  Tag(tools_button_, "layoutNavigation", true);
  Tag(tools_button_, "layoutProtected", true);
  tools_button_.onClick = [this] { ShowToolsMenu(); };
  // PERFORMANCE reopens whichever performance layout was last in use. CLASSIC always selects
  // layout 1, and the model button (set up further down) selects layout 2.
  performance_button_.onClick = [this] { SelectPerformanceLayout(performance_layout_); };
  classic_button_.onClick = [this] { SelectPerformanceLayout(1); };
  // Switches to the design view: the modelling, classic and performance views are cleared, as is
  // any routing request.
  design_button_.onClick = [this] {
    modelling_shown_ = false;
    classic_shown_ = false;
    // The design view is the workspace's main surface: whatever covered it (Your Controls, the
    // rhythm editor, the sequence, the source editor, the classic view) closes.
    workspace_.SetClassic(false);
    performance_shown_ = false;
    routing_requested_ = false;
    resized();
    repaint();
    RestoreKeyboardFocus();
  };

  addAndMakeVisible(inspector_viewport_);
  inspector_viewport_.setViewedComponent(&inspector_canvas_, false);
  // As with the performance viewport, only a vertical scrollbar is used and drag-scrolling is
  // turned off.
  inspector_viewport_.setScrollBarsShown(true, false, false, false);
  inspector_viewport_.setScrollBarThickness(12);
  inspector_viewport_.setWantsKeyboardFocus(false);
  inspector_viewport_.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  // The group count is clamped to the range 0 to kMaxControlGroups, so first(count) never asks
  // either span for more entries than that bound, even if the count is stale or negative.
  inspector_canvas_.onPaint = [this](juce::Graphics& g) {
    const auto count = static_cast<std::size_t>(
        std::clamp(inspector_group_count_, 0, static_cast<int>(kMaxControlGroups)));
    PaintInspectorGroups(g, visual_v2::ThemeStorage(),
                         std::span(inspector_group_rects_).first(count),
                         std::span(inspector_group_captions_).first(count));
  };

  // Each row of the table styles one label. A null text leaves that label's current text
  // untouched, as happens for the patch name and the status.
  struct LabelStyle {
    juce::Label* label;
    const char* text;
    float size;
    bool bold;
    juce::uint32 colour;
  };
  const LabelStyle labels[] = {
      {&brand_title_label_, kBrandTitle, 21.0f, false, kInkColour},
      {&subtitle_label_, kSubtitle, 9.5f, true, SubtitleColour(visual_v2::ThemeStorage())},
      {&patch_name_label_, nullptr, 15.0f, true, kInkColour},
      {&status_label_, nullptr, 10.0f, false, kWindowLabelColour},
  };
  for (const auto& style : labels) {
    addAndMakeVisible(*style.label);
    if (style.text != nullptr) style.label->setText(style.text, juce::dontSendNotification);
    style.label->setFont(typography::Font(style.size, style.bold));
    style.label->setColour(juce::Label::textColourId, juce::Colour(style.colour));
  }
  status_label_.setJustificationType(juce::Justification::centredRight);

  // The list is filled first, then item 1 is selected without notification. onChange is attached
  // only afterwards, so setting up the box never calls SoundPresetChosen.
  addAndMakeVisible(preset_box_);
  NoFocus(preset_box_);
  preset_box_.setComponentID("sound-presets");
  RefreshSoundPresets();
  preset_box_.setSelectedId(1, juce::dontSendNotification);
  preset_box_.onChange = [this] { SoundPresetChosen(preset_box_.getSelectedId()); };

  // All deck buttons are added visible and without focus here. Several of them are hidden again
  // near the end of this method.
  juce::TextButton* deckButtons[] = {
      &new_button_,     &random_button_,    &mutate_button_,       &learn_button_,
      &audio_button_,   &save_button_,      &open_button_,         &edit_layout_button_,
      &morph_a_button_, &morph_b_button_,   &octave_down_button_,  &octave_up_button_,
      &latch_button_,   &poly_button_,      &arp_button_,          &seq_button_,
      &bars_button_,    &page_back_button_, &page_forward_button_, &source_button_,
      &shape_button_,   &filter_button_,    &delay_send_button_,   &reverb_send_button_,
      &mix_button_,     &env_button_,       &voice_button_,        &space_button_,
      &motion_button_};
  for (auto* b : deckButtons) {
    addAndMakeVisible(*b);
    NoFocus(*b);
  }
  learn_button_.setClickingTogglesState(true);
  audio_button_.onClick = [this] { ShowAudioSettings(); };
  edit_layout_button_.setClickingTogglesState(true);
  latch_button_.setClickingTogglesState(true);
  // The toggle state has already flipped when onClick runs. The new latch state goes to the chord
  // keyboard, is saved with the hosted session, is recorded as an undo step and is announced in
  // the status line.
  latch_button_.onClick = [this] {
    const bool latch = latch_button_.getToggleState();
    chord_keyboard_.SetLatch(latch);
    PersistHostedSession();
    RequestUndoCapture(kLatchLabel);
    ShowStatus(latch ? kLatchOnStatus : kLatchOffStatus, kLatchStatusTicks);
    RestoreKeyboardFocus();
  };
  poly_button_.setTooltip(kPolyTooltip);
  status_label_.setTooltip(kStatusTooltip);
  arp_button_.setButtonText(kArpsCaption);
  // ShowRhythm is passed -1 here. The inspector and routing request close first, as they do for
  // the sequence button below.
  arp_button_.onClick = [this] {
    inspector_shown_ = false;
    routing_requested_ = false;
    workspace_.ShowRhythm(-1);
    resized();
    RestoreKeyboardFocus();
  };
  seq_button_.onClick = [this] {
    inspector_shown_ = false;
    routing_requested_ = false;
    workspace_.ShowSequence();
    resized();
    RestoreKeyboardFocus();
  };
  add_control_button_.onClick = [this] { workspace_.ShowPicker(); };
  for (auto* b : {&filter_button_, &delay_send_button_, &reverb_send_button_})
    b->setClickingTogglesState(true);
  // SOURCE opens the source the workspace has selected; the wavetable source has a surface of
  // its own, outside the architectures' primary surfaces.
  source_button_.onClick = [this] {
    // The selected source index doubles as an architecture index. Index 4 maps to the wavetable
    // surface; any other index is cast to dsp::Architecture, so source 1 opens
    // PrimarySurface(Architecture 1).
    const std::uint64_t source = workspace_.Navigation().State().source;
    SetInspectorSurface(source == kWavetableSource
                            ? dsp::ControlSurface::Wavetable
                            : dsp::PrimarySurface(static_cast<dsp::Architecture>(source)));
  };
  shape_button_.onClick = [this] {
    using S = dsp::ControlSurface;
    // For a single architecture, SHAPE always opens that architecture's performance surface.
    if (patch_.architecture != dsp::Architecture::Hybrid) {
      SetInspectorSurface(dsp::PerformanceSurface(patch_.architecture));
      return;
    }
    // In Hybrid, each click steps through PerfSub, PerfFm, PerfAdd, PerfWavetable and back to
    // PerfSub. Any other current surface starts the cycle at PerfSub.
    const S next = inspector_surface_ == S::PerfSub   ? S::PerfFm
                   : inspector_surface_ == S::PerfFm  ? S::PerfAdd
                   : inspector_surface_ == S::PerfAdd ? S::PerfWavetable
                                                      : S::PerfSub;
    SetInspectorSurface(next);
  };
  mix_button_.onClick = [this] { SetInspectorSurface(dsp::ControlSurface::Bus); };

  // The loop indexes kReleaseStageNames with the button index, so there must be no more buttons
  // than names. Index 0 is the shared release, which yields the text "Shared release" and the id
  // "release-stage-shared". Unlike most controls here, these buttons can take keyboard focus.
  for (std::size_t k = 0; k < release_stage_buttons_.size(); ++k) {
    auto& b = release_stage_buttons_[k];
    const juce::String name = kReleaseStageNames[k];
    addChildComponent(b);
    b.setButtonText(name + " release");
    b.setName("Use " + name + " release at key-up");
    b.setComponentID("release-stage-" + name.toLowerCase());
    b.setClickingTogglesState(true);
    b.setWantsKeyboardFocus(true);
    b.setTooltip(k == 0 ? kSharedReleaseTooltip : kSourceReleaseTooltip);
    // k is captured by value, so each button toggles its own stage.
    b.onClick = [this, k] { ToggleReleaseStage(static_cast<int>(k)); };
  }
  env_button_.onClick = [this] { SetInspectorSurface(dsp::ControlSurface::Envelope); };
  voice_button_.onClick = [this] { SetInspectorSurface(dsp::ControlSurface::Voice); };
  space_button_.onClick = [this] { SetInspectorSurface(dsp::ControlSurface::Effects); };
  motion_button_.onClick = [this] { SetInspectorSurface(dsp::ControlSurface::Modulation); };

  // Captions are set for every index, index 3 included, but the button at index 3 is never added,
  // tagged or bound. Each index is cast straight to dsp::Architecture, so the button order must
  // follow the enum.
  for (std::size_t a = 0; a < architecture_buttons_.size(); ++a) {
    auto& b = architecture_buttons_[a];
    b.setButtonText(kArchitectureCaptions[a]);
    if (a == 3) continue;  // the retired architecture keeps its index but has no button
    addAndMakeVisible(b);
    NoFocus(b);
    // Sharing one radio group id makes the architecture buttons exclusive: turning one on turns
    // the others off.
    b.setRadioGroupId(kArchitectureRadioGroup, juce::sendNotification);
    b.setClickingTogglesState(true);
    b.onClick = [this, a] {
      SetArchitecture(static_cast<dsp::Architecture>(a));
      RestoreKeyboardFocus();
    };
  }
  for (std::size_t s = 0; s < source_buttons_.size(); ++s) {
    auto& b = source_buttons_[s];
    b.setButtonText(kSourceCaptions[s]);
    if (s == 3) continue;
    addAndMakeVisible(b);
    NoFocus(b);
    b.setClickingTogglesState(true);
    // b is a reference to a member array element, so it stays valid for as long as the window
    // lives. The source's enabled flag follows the toggle state, which has already flipped by the
    // time onClick runs.
    b.onClick = [this, s, &b] {
      patch_.mix.engine[s].enabled = b.getToggleState();
      PublishPatch(true);
      RestoreKeyboardFocus();
    };
  }
  // Only captions and toggle behaviour are set for the effect buttons here; no click handler is
  // bound to them in this method.
  for (std::size_t e = 0; e < effect_buttons_.size(); ++e) {
    auto& b = effect_buttons_[e];
    b.setButtonText(kEffectCaptions[e]);
    addAndMakeVisible(b);
    NoFocus(b);
    b.setClickingTogglesState(true);
  }
  // The step buttons are numbered from 1 on screen, so button 0 reads "1".
  for (std::size_t i = 0; i < step_buttons_.size(); ++i) {
    auto& b = step_buttons_[i];
    b.setButtonText(juce::String(static_cast<int>(i) + 1));
    addAndMakeVisible(b);
    NoFocus(b);
    b.setClickingTogglesState(true);
  }

  for (auto* view :
       std::initializer_list<juce::Component*>{&graph_view_, &routing_deck_, &sound_field_}) {
    addAndMakeVisible(*view);
    NoFocus(*view);
  }
  // Each of the three views only forwards its events to the window operation of the same purpose.
  graph_view_.onSelectSurface = [this](dsp::ControlSurface surface) {
    SetInspectorSurface(surface);
  };
  sound_field_.onForce = [this](dsp::PerceptualForce force, float amount) {
    ApplyForce(force, amount);
  };
  routing_deck_.onAddRoute = [this](dsp::EngineRoute route) { AddTypedRoute(route); };
  routing_deck_.onUpdateRoute = [this](std::size_t slot, dsp::EngineRoute route) {
    UpdateTypedRoute(slot, route);
  };
  routing_deck_.onRemoveRoute = [this](std::size_t slot) { RemoveTypedRoute(slot); };
  routing_deck_.onClearRoutes = [this] { ClearTypedRoutes(); };
  // The whole patch is swapped in between BeginUndoAction and CommitUndoCapture, so the panel's
  // edit becomes a single undo step under the routing-panel label.
  routing_deck_.onPanelPatch = [this](const dsp::Patch& patch) {
    BeginUndoAction(kRoutingPanelUndo);
    patch_ = patch;
    PublishPatch(true);
    CommitUndoCapture();
  };
  // The drop zone is added and then hidden straight away, so it exists in the tree but stays
  // invisible until it is needed.
  addAndMakeVisible(learn_drop_zone_);
  NoFocus(learn_drop_zone_);
  learn_drop_zone_.setVisible(false);
  learn_drop_zone_.clicked = [this] { ChooseLearnFile(); };
  addAndMakeVisible(panel_actions_);
  // Identifies the actions strip with the inspector id.
  panel_actions_.Identify(kInspectorActionsId);
  // Same pattern as the routing panel: the variation replaces the patch as one undo step under its
  // own label.
  panel_actions_.onChange = [this](const dsp::Patch& patch) {
    BeginUndoAction(kPanelVariationUndo);
    patch_ = patch;
    PublishPatch(true);
    CommitUndoCapture();
  };

  addAndMakeVisible(inspector_title_label_);
  inspector_title_label_.setFont(typography::Font(11.0f, true));
  inspector_title_label_.setColour(juce::Label::textColourId, juce::Colour(kInkColour));

  // Sets up each of the kInspectorSlotCount control slots by index.
  for (int i = 0; i < kInspectorSlotCount; ++i) ConfigureControlSlot(i);

  addAndMakeVisible(morph_slider_);
  // NoFocus is then partly undone: the slider can take focus when asked, but clicking it still
  // does not grab focus.
  NoFocus(morph_slider_);
  morph_slider_.setWantsKeyboardFocus(true);
  morph_slider_.setSliderStyle(juce::Slider::LinearHorizontal);
  // The text box under the slider is read-only and 210 by 18 pixels.
  morph_slider_.setTextBoxStyle(juce::Slider::TextBoxBelow, true, 210, 18);
  // The preview flag is read each time the text is formatted, so the label can switch to the
  // preview text without the slider's value changing.
  morph_slider_.textFromValueFunction = [this](double x) {
    return MorphText(x, edit_session_.morphPreview);
  };
  // The step of 0.0001 gives 10,000 steps across the A to B range, far finer than the
  // whole-percent readout.
  morph_slider_.setRange(0.0, 1.0, 0.0001);
  addAndMakeVisible(morph_label_);
  morph_label_.setText(kMorphCaption, juce::dontSendNotification);
  morph_label_.setFont(typography::Font(9.5f, true));
  morph_label_.setColour(juce::Label::textColourId, juce::Colour(kWindowLabelColour));
  morph_label_.setJustificationType(juce::Justification::centred);
  LinkLayoutControl(morph_slider_, {&morph_label_});

  addChildComponent(layout_editor_);
  addChildComponent(expression_window_);
  // Applying sends the typed text to ApplyExpressionRoute; cancelling drops the pending edit,
  // re-lays out the window and restores focus.
  expression_window_.onApply = [this](const std::string& text) { ApplyExpressionRoute(text); };
  expression_window_.onCancel = [this] {
    expression_edit_.Cancel();
    resized();
    RestoreKeyboardFocus();
  };
  addAndMakeVisible(octave_label_);
  octave_label_.setFont(typography::Font(10.0f, true));
  octave_label_.setColour(juce::Label::textColourId, juce::Colour(kWindowLabelColour));
  octave_label_.setJustificationType(juce::Justification::centred);

  addAndMakeVisible(keyboard_);
  NoFocus(keyboard_);
  // With its key mappings cleared, the component itself turns no computer keys into notes.
  keyboard_.clearKeyMappings();
  // Middle C is labelled C4.
  keyboard_.setOctaveForMiddleC(4);
  // Clicked notes use 0.82 as their velocity setting, and the true flag lets the mouse position
  // within the key shape the velocity.
  keyboard_.setVelocity(0.82f, true);
  keyboard_.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour(0xffd9dde1));
  keyboard_.setColour(juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour(0xff191a1d));
  keyboard_.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId,
                      juce::Colour(0xff35c9ff));
  keyboard_.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
                      juce::Colour(0xff35c9ff).withAlpha(0.35f));
  // The octave is part of the session; setting it here records no undo step.
  {
    // The braces limit the suppression guard to the octave call alone; it ends as soon as the
    // block closes.
    const EditSession::Suppression quiet(edit_session_.restoring);
    SetPerformanceOctave(4);
  }
  // The source editor and the sequencer float over the whole window, not only the workspace.
  workspace_.SetSourceOverlayHost(*this);

  addAndMakeVisible(more_button_);
  NoFocus(more_button_);
  // The morph controls get fixed component ids, and each endpoint button is tagged with "A" or
  // "B".
  more_button_.setComponentID("morph-actions");
  more_button_.setTooltip(kMoreTooltip);
  morph_a_button_.setComponentID("morph-a");
  morph_b_button_.setComponentID("morph-b");
  Tag(morph_a_button_, "vantorelMorphEndpoint", "A");
  Tag(morph_b_button_, "vantorelMorphEndpoint", "B");
  morph_a_button_.setWantsKeyboardFocus(true);
  morph_b_button_.setWantsKeyboardFocus(true);
  morph_slider_.setComponentID("morph-ribbon");
  morph_a_button_.setTooltip(kATooltip);
  morph_b_button_.setTooltip(kBTooltip);

  // Undo and redo are tagged as protected navigation. UndoEdit(false) undoes a step and
  // UndoEdit(true) redoes one.
  for (auto* b : {&undo_button_, &redo_button_}) {
    addAndMakeVisible(*b);
    NoFocus(*b);
    Tag(*b, "layoutProtected", true);
    Tag(*b, "layoutNavigation", true);
  }
  Tag(undo_button_, "icon", "undo");
  Tag(redo_button_, "icon", "redo");
  Tag(more_button_, "icon", "more");
  more_button_.setTitle(kOptionsTitle);
  undo_button_.setComponentID("undo");
  redo_button_.setComponentID("redo");
  undo_button_.onClick = [this] { UndoEdit(false); };
  redo_button_.onClick = [this] { UndoEdit(true); };

  addChildComponent(chord_sketchpad_);
  ConfigureHarmonyViews();

  // The focus restore runs 120 ms later. The SafePointer turns null if the window is deleted
  // first, and the callback then does nothing.
  juce::Component::SafePointer<MainComponent> window(this);
  juce::Timer::callAfterDelay(120, [window] {
    if (window != nullptr) window->RestoreKeyboardFocus();
  });

  addChildComponent(modelling_view_);
  addAndMakeVisible(model_button_);
  model_button_.setComponentID("open-modelling");
  NoFocus(model_button_);
  model_button_.setTooltip(kModelTooltip);
  Tag(model_button_, "layoutNavigation", true);
  Tag(model_button_, "layoutProtected", true);
  // The model button opens performance layout 2, the same layout index the modelling view uses.
  model_button_.onClick = [this] { SelectPerformanceLayout(2); };
  addChildComponent(heritage_view_);
  heritage_view_.setComponentID("heritage-view");
  ConfigureModelling();

  // Tinting happens here, after every tinted control has been added and styled.
  ApplyAccentTints();
  Tag(morph_slider_, "vantorelMorph", true);

  addAndMakeVisible(brand_icon_);
  brand_icon_.setComponentID("vantorel-logo");
  // The logo lets all mouse clicks pass through to whatever lies beneath it.
  brand_icon_.setInterceptsMouseClicks(false, false);
  // The icon is decoded from the embedded brand data through the image cache and drawn centred in
  // its bounds.
  brand_icon_.setImage(juce::ImageCache::getFromMemory(VantorelBrandData::vantorelicon_png,
                                                       VantorelBrandData::vantorelicon_pngSize),
                       juce::RectanglePlacement::centred);
  Tag(brand_icon_, "layoutProtected", true);

  // Fixed top-bar settings: which of the toolbar's buttons show, and their hints.
  for (auto* hidden : std::initializer_list<juce::Component*>{
           &classic_button_, &model_button_, &subtitle_label_, &patch_name_label_,
           &add_control_button_, &learn_button_, &edit_layout_button_, &audio_button_,
           &random_button_})
    hidden->setVisible(false);
  // The random button keeps its handlers and tooltip although it is hidden above; it is captioned
  // DICE and tagged as a dice control.
  random_button_.setButtonText(kRandomDiceCaption);
  Tag(random_button_, "dice", true);
  for (auto* quiet : std::initializer_list<juce::Component*>{
           &new_button_, &open_button_, &save_button_, &browse_button_, &undo_button_,
           &redo_button_, &tools_button_, &design_button_, &performance_button_, &mutate_button_})
    Tag(*quiet, "quiet", true);
  new_button_.setTooltip(kNewTooltip);
  open_button_.setTooltip(kOpenTooltip);
  save_button_.setTooltip(kSaveTooltip);
  mutate_button_.setTooltip(kMutateTooltip);
  random_button_.setTooltip(kRandomTooltip);
  // The command and deck handler setup runs last, once every widget it may touch has been created.
  ConfigureCommands();
  ConfigureFileCommands();
  ConfigureLayoutCommands();
  ConfigureDeckHandlers();
}

}  // namespace vantorel::desktop
