/*
 * Runs the expression editor window, which holds a text draft, a sampled preview curve, quick
 * starts and presets, route-send insertion, the builder panel and Apply/Cancel. Text changes go
 * through DraftChanged, which invalidates the preview, stops playback, recompiles and calls
 * Refresh. Refresh is where the labels, enabled states and curve are rebuilt from the compiled
 * draft, the saved base and tempo, and the latest ControlFeedback. Open must run before the
 * preview shows anything, because it sets the control, slot and applied route. The component's own
 * timer drives only preview playback; ObservePatch, SetFeedback and SetReducedVisuals are driven
 * from outside and skip work when nothing visible changed.
 */
#include "desktop/modulation/expression_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/modulation/modulation_feedback.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {

// Captions and component ids of the four quick-start buttons, bound to quick_ in this order by the
// constructor; each text replaces the whole draft.
const std::array<ExpressionStarter, 4> kExpressionQuickStarts = {{
    {"START RAMP", "expression-start-ramp", "rampDown(0.5,2s)"},
    {"START ENV", "expression-start-env", "ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))"},
    {"START OSC", "expression-start-osc", "sine(input,beats(1))*0.5"},
    {"KEEP X", "expression-start-x", "x"},
}};

// Built-in presets take menu ids 1..13 in this order; their id field is empty because they are
// menu items, not buttons.
const std::array<ExpressionStarter, 13> kExpressionPresets = {{
    {"Ramp down 50% / 2 seconds", "", "rampDown(0.5,2s)"},
    {"Ramp up 100% / 1 bar", "", "rampUp(1,bars(1))"},
    {"Envelope to a 100% down target", "", "ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))"},
    {"Oscillate 50% / 1 beat", "", "sine(input,beats(1))*0.5"},
    {"Envelope an oscillator", "", "ENV(0.2,0.1,0.7,0.3,4s,sine(input,500ms)*0.5)"},
    {"Step down 50% after 2 beats", "", "stepDown(0.5,beats(2))"},
    {"Keep the base: x", "", "x"},
    {"Scale the base: x * 0.5", "", "x * 0.5"},
    {"Natural logarithm", "", "ln(max(x,0.001))"},
    {"Cosine math", "", "cosine(x)*0.25"},
    {"Loop a one-bar envelope", "", "LOOP(ENV(.2,.2,.6,.2,bars(1),rampDown(1)))"},
    {"CurveUp / convex rise", "", "CurveUp(0.5,2s,0.5)"},
    {"CurveDown / concave fall", "", "CurveDown(0.5,2s,-0.5)"},
}};

// Loaded once into the read-only help_text_ by the constructor; resized reserves 260 px for it
// while help is open.
const char* const kExpressionHelpText =
    "BUILDER / compose without typing the syntax\n"
    "Depth sets how far the next element moves and Time how long it takes. Set them first, "
    "then press + OSCILLATE, a RAMP or a STEP. When the draft is empty or just x, the "
    "element starts a new shape; otherwise its movement is added to the shape already in the "
    "draft, so a ramp and an oscillation can run together. Ordinary math cannot be added to "
    "a shape directly: select the math and the next element replaces it. With text selected, "
    "only that part is replaced and the rest of the draft stays as you typed it. WRAP LOOP "
    "and WRAP ENV act on the selection, or on the whole draft when nothing is selected. In "
    "the envelope settings, Attack, Decay and Release are percentages of the total time and "
    "Sustain is a movement depth; A + D + R must stay at or below 100%, and whatever remains "
    "is hold time. ENV takes over the timing of the ramps and steps it wraps but keeps the "
    "periods of oscillators, so a wobble keeps its speed inside an envelope. Wrapping x "
    "itself in ENV creates a downward target. Combinations that cannot be wrapped without "
    "changing their clocks are rejected with a message instead of being altered silently. "
    "Builder settings affect the next element only; each addition is one text undo step, so "
    "Undo in the draft takes back exactly one press. Invalid or oversized additions leave "
    "the draft unchanged. Nothing reaches the sound until Apply.\n"
    "\n"
    "SHAPES / amounts are fractions, 1 = 100%\n"
    "rampDown(0.5,2s) moves the control down by half of its range over two seconds and stays "
    "there; rampUp rises the same way. stepDown(0.5) jumps by half at once inside an "
    "envelope, while stepUp(amount,time) and stepDown(amount,time) wait for the time and "
    "then jump. CurveUp(depth,time,bend) and CurveDown(depth,time,bend) travel like ramps "
    "along a bent path: a bend of -1 is concave, 0 is linear and 1 is convex, for example "
    "CurveUp(.5,beats(2),-.5). The builder's Bend control shows the same range as -100% to "
    "100%. sine(input,beats(1))*0.5 and the equivalent oscillate(0.5,beats(1)) swing around "
    "the base value once per beat at half depth. Amounts are bounded to 0..1, so a depth of "
    "2 moves no further than 1. A shape already includes the starting value: "
    "rampDown(0.5,2s) begins at the knob's position, so there is no need to add x to it.\n"
    "\n"
    "ENVELOPE / one clock for the movement\n"
    "ENV(A,D,S,R,duration,shape) runs one shape through attack, decay, sustain and release "
    "within a single duration. Take ENV(0.2,0.2,0.6,0.2,2s,rampDown(1)): over two seconds it "
    "attacks for 0.4 s, decays for 0.4 s to 60% depth, holds for 0.8 s and releases for 0.4 "
    "s, so the control dips towards its lowest value and comes back. Controls of a sound "
    "layer start a shape for every note, each voice on its own clock; whole-sound controls "
    "such as the effects retrigger one shared shape with each new note. ENV has a fixed "
    "duration that includes its release: it does not wait for the key to be let go, so a "
    "short note and a long note hear the same movement.\n"
    "\n"
    "LOOP / repeat the resulting contour\n"
    "LOOP(...) repeats the contour inside it for as long as the note sounds, each cycle "
    "starting again from the same captured x, so a loop never drifts away from the knob's "
    "position. LOOP(ENV(.2,.2,.6,.2,bars(1),rampDown(1))) repeats a one-bar envelope, and a looped "
    "ramp becomes a repeating sweep. WRAP "
    "LOOP in the builder does the same without typing. Up to four loops may be nested. When "
    "shapes are combined, the combination lasts as long as the longest of its parts, and a "
    "loop around it repeats that whole length.\n"
    "\n"
    "TIME\n"
    "Free time: 2s, 250ms, seconds(2), ms(250). It does not follow the tempo; use it for "
    "movements that should feel the same at any tempo. Synced time: beats(1), beats(4/3), "
    "bars(2). It follows the song tempo, or the host tempo when the host sets it. A bar is four "
    "quarter-note beats, so bars(2) equals beats(8). Durations are positive constants: a time "
    "cannot be computed from an input or be zero.\n\n"
    "INPUTS + MATH\n"
    "x or input is the control's base value, the position of its knob. env, vel, key (MIDI "
    "note / 127), pressure, cc (0..1), lfo1, lfo2, timbre and random (-1..1) read the "
    "modulation sources, and sent(n) reads the send of modulation route n (the route-send "
    "menu inserts it for you). Operators: + - * / ^ and parentheses ( ), with the constants "
    "pi, tau and e. Functions: sin or sine, cos or cosine, tan, tanh, asin, acos, atan, ln "
    "or log, log10, log2, exp, exp2, sqrt, pow, abs, sign, floor, ceil, round, min, max, "
    "clamp and lerp. For example x * 0.5 halves the base, ln(max(x,0.001)) keeps the "
    "logarithm away from zero, and x + vel * 0.25 opens the control further for harder "
    "notes.\n"
    "\n"
    "PREVIEW + OUTPUT\n"
    "The graph shows the result on the control's normal knob scale at the current tempo. "
    "Inputs other than x are frozen at their present values when the curve is refreshed, and "
    "random is taken as 0, so the preview stays still while you type. The live cursor "
    "follows the newest sounding voice while the draft matches the applied route; for "
    "whole-sound routes it follows the shared output instead. PLAY PREVIEW scrubs the draft "
    "curve without applying it. Results are bounded to the control's range, whatever the "
    "math produces. Use the preview to check timing and depth before you commit the draft "
    "with APPLY; Cancel discards it and keeps the route as it was. An expression holds 255 "
    "characters and 64 instructions at most; a longer "
    "one does not compile, and APPLY stays unavailable until it does.";

namespace {

constexpr const char* kExpressionWindowId = "expression-window";
constexpr const char* kTitlePrefix = "EXPRESSION / ";
constexpr const char* kRouteSendPrompt = "Insert route send...";
constexpr const char* kRouteSendTooltip =
    "Insert sent(row): the signed source after curve, smoothing and amount, before bias. Reads "
    "the last completed tick.";
constexpr const char* kBuilderShow = "BUILDER / SHOW";
constexpr const char* kBuilderHide = "BUILDER / HIDE";
constexpr const char* kBuilderTooltip =
    "Show or hide the expression builder. Direct text editing stays available.";
constexpr const char* kDetailsClosed = "LIVE VALUES / DETAILS  +";
constexpr const char* kDetailsOpen = "LIVE VALUES / DETAILS  -";
constexpr const char* kPlayCaption = "PLAY PREVIEW";
constexpr const char* kStopCaption = "STOP PREVIEW";
constexpr const char* kPlayTooltip =
    "Play a Preview scrub of the draft curve. Does not Apply or change the sound.";
constexpr const char* kQuickTooltip = "Replace the draft only. Apply is still required to hear it.";
constexpr const char* kPresetPrompt = "More expression presets...";
constexpr const char* kSavePresetText = "Save draft as new expression preset...";
constexpr const char* kUserPresetPrefix = "My preset / ";
constexpr const char* kHelpTitle = "Expression help";
constexpr const char* kHelpTooltip = "Syntax, timing and examples";
constexpr const char* kScopeStart =
    "Draft only until Apply. Right-click this control > Edit expression to return.";
constexpr const char* kScopeWhole =
    "WHOLE SOUND / one shared shape, retriggered by each new note. Includes effect tails. "
    "Right-click > Edit expression to return.";
constexpr const char* kScopeVoice =
    "THIS CONTROL / each voice has its own shape. Right-click > Edit expression to return.";
constexpr const char* kStatusMatches = "MATCHES APPLIED ROUTE / edit to draft a change";
constexpr const char* kStatusDraft = "DRAFT / not applied / Cancel discards, Apply commits";
constexpr const char* kStatusNew = "NEW DRAFT / Apply creates the expression route";
constexpr const char* kCheckExpression = "CHECK EXPRESSION / ";
constexpr const char* kSaveInvalid = "Enter a valid expression before saving a preset.";
constexpr const char* kInvalidPreset = "Invalid expression preset";
constexpr const char* kSavePresetTitle = "Save expression preset";
constexpr const char* kProposedPresetName = "My expression";
constexpr const char* kAddedEnvelope =
    "Added to draft. Env now owns ramp/step timing; oscillator periods are unchanged. Apply to "
    "hear it.";
constexpr const char* kAdded =
    "Added to draft. Edit the text freely; Undo removes this addition. Apply to hear it.";
// Playback step per tick of the 30 Hz timer, so playback runs close to real time: a 2 s curve
// advances about 0.0165 of its width per tick.
constexpr float kPlayStepSeconds = 0.033f;

juce::Colour WindowInk() {
  return PaletteColour(PaletteRole::Ink);
}
juce::Colour WindowMuted() {
  return PaletteColour(PaletteRole::MutedInk);
}
juce::Colour WindowField() {
  return PaletteColour(PaletteRole::Window);
}

// Passes the byte count explicitly, so the whole std::string is decoded by its size.
juce::String Utf8(const std::string& text) {
  return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// juce::String positions count characters while the builder works in UTF-8 bytes, so this maps a
// caret position to a byte offset: in "é+x", character 1 is byte 2.
int ByteOffset(const juce::String& text, int characters) {
  return static_cast<int>(text.substring(0, characters).getNumBytesAsUTF8());
}

// The reverse mapping; an offset past the end is clamped, so it yields the full character length.
int CharacterOffset(const std::string& bytes, std::size_t offset) {
  return juce::String::fromUTF8(bytes.data(), static_cast<int>(std::min(offset, bytes.size())))
      .length();
}

void StyleLabel(juce::Label& label) {
  label.setFont(typography::Font(12.0f, false));
  label.setJustificationType(juce::Justification::centredLeft);
  label.setColour(juce::Label::textColourId, WindowInk());
}

}  // namespace

// The ids listed here are treated as whole-sound controls: for them the window reads the engine
// context and the shared shape, and for every other id it reads the voice context.
bool IsWholeSoundControl(dsp::ControlId id) {
  const int c = static_cast<int>(id);
  return c == 0 || (c >= 141 && c <= 153) || c == 176 || c == 185 || (c >= 194 && c <= 197);
}

namespace {

// The preview starts every curve at time 0, so the context's clock is not part of what it shows.
bool SameInputs(const dsp::ExpressionContext& a, const dsp::ExpressionContext& b) {
  return a.input == b.input && a.envelope == b.envelope && a.lfo1 == b.lfo1 && a.lfo2 == b.lfo2 &&
         a.velocity == b.velocity && a.key == b.key && a.pressure == b.pressure &&
         a.timbre == b.timbre && a.random == b.random && a.cc == b.cc && a.minimum == b.minimum &&
         a.maximum == b.maximum && a.tempo == b.tempo && a.control == b.control &&
         std::equal(std::begin(a.sent), std::end(a.sent), b.sent);
}

// Compares the shape feedback that drives the live cursor; the hash tells whether the running
// program is still the draft's.
bool SameShape(const dsp::ShapeFeedback& a, const dsp::ShapeFeedback& b) {
  return a.base == b.base && a.seconds == b.seconds && a.beats == b.beats && a.hash == b.hash &&
         a.valid == b.valid;
}

}  // namespace

// Reports whether two feedback snapshots would display the same for this control and slot, so
// SetFeedback can skip a refresh. It checks tempo, note and sounding state, the control's value
// and live target, the route's MIDI controller, the inputs of the context that matches the
// control's scope, and the slot's shape.
bool SameShownFeedback(const dsp::ControlFeedback& a, const dsp::ControlFeedback& b,
                       dsp::ControlId control, int slot, std::size_t cc, std::uint64_t program) {
  if (a.bpm != b.bpm || a.note != b.note || a.voice_sounding != b.voice_sounding) return false;
  const auto c = static_cast<std::size_t>(control);
  if (c < dsp::kControlCount && (a.values[c] != b.values[c] || a.live[c] != b.live[c]))
    return false;
  // The route's cc is clamped to the last MIDI entry, so an out-of-range cc compares the final
  // controller instead of reading past the array.
  const std::size_t controller = std::min<std::size_t>(cc, a.midi.size() - 1);
  if (a.midi[controller] != b.midi[controller]) return false;
  const bool whole = IsWholeSoundControl(control);
  if (!SameInputs(whole ? a.engine_context : a.voice_context,
                  whole ? b.engine_context : b.voice_context))
    return false;
  // A slot outside the table, as for a new route, has no shape to compare.
  if (slot >= 0 && slot < static_cast<int>(dsp::kModRouteCount)) {
    const dsp::ShapeFeedback& sa = a.shapes[static_cast<std::size_t>(slot)];
    const dsp::ShapeFeedback& sb = b.shapes[static_cast<std::size_t>(slot)];
    // Shape differences matter only when either snapshot is running the draft's program, since
    // only then is the live cursor drawn from that shape.
    const bool runs = (sa.valid && sa.hash == program) || (sb.valid && sb.hash == program);
    if (runs && !SameShape(sa, sb)) return false;
  }
  return true;
}

ExpressionDraftEditor::~ExpressionDraftEditor() = default;

ExpressionWindow::ExpressionWindow() {
  setComponentID(kExpressionWindowId);
  setWantsKeyboardFocus(false);
  viewport_.setScrollBarsShown(true, false);
  // The viewport does not own content_; the destructor detaches it before the members are
  // destroyed.
  viewport_.setViewedComponent(&content_, false);
  addAndMakeVisible(viewport_);

  for (juce::Label* label :
       {&base_line_, &readout_, &live_values_, &route_mode_, &scope_, &draft_status_}) {
    StyleLabel(*label);
    content_.addAndMakeVisible(*label);
  }
  StyleLabel(title_);
  addAndMakeVisible(title_);
  title_.setFont(typography::Font(17.0f, true));
  readout_.setComponentID("expression-preview-readout");
  readout_.setFont(typography::Font(13.0f, false));
  draft_status_.setFont(typography::Font(11.0f, true));
  live_values_.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::Accent));
  scope_.setColour(juce::Label::textColourId, WindowMuted());

  content_.addAndMakeVisible(draft_);
  draft_.setMultiLine(true, true);
  draft_.setReturnKeyStartsNewLine(true);
  draft_.setFont(typography::Font(15.0f, false));
  draft_.setIndents(10, 6);
  draft_.onTextChange = [this] { DraftChanged(); };
  // Escape in the draft behaves like the Cancel button.
  draft_.onEscapeKey = [this] {
    if (cancel_.onClick) cancel_.onClick();
  };

  route_send_.setComponentID("expression-route-send");
  route_send_.setTextWhenNothingSelected(kRouteSendPrompt);
  route_send_.setTooltip(kRouteSendTooltip);
  route_send_.onChange = [this] { RouteSendChosen(); };
  content_.addAndMakeVisible(route_send_);

  builder_toggle_.setButtonText(kBuilderShow);
  builder_toggle_.setComponentID("expression-builder-toggle");
  builder_toggle_.setWantsKeyboardFocus(false);
  builder_toggle_.setMouseClickGrabsKeyboardFocus(false);
  builder_toggle_.setTooltip(kBuilderTooltip);
  // Flips visibility and caption only; resized recomputes the content height, so the scroll range
  // follows.
  builder_toggle_.onClick = [this] {
    builder_open_ = !builder_open_;
    builder_toggle_.setButtonText(builder_open_ ? kBuilderHide : kBuilderShow);
    resized();
  };
  content_.addAndMakeVisible(builder_toggle_);
  content_.addChildComponent(builder_);
  builder_.onAdd = [this](expression_builder::Element e, const expression_builder::Settings& s) {
    AddBuilderElement(e, s);
  };
  // Builder part offsets are UTF-8 bytes and are converted to characters; an end before the start
  // collapses to a caret at the start.
  builder_.onSelectPart = [this](std::size_t start, std::size_t end) {
    const std::string text = DraftText();
    const int a = CharacterOffset(text, start);
    const int b = CharacterOffset(text, end);
    draft_.setHighlightedRegion({a, std::max(a, b)});
    FocusDraft();
  };

  details_toggle_.setButtonText(kDetailsClosed);
  details_toggle_.setComponentID("expression-details");
  details_toggle_.setWantsKeyboardFocus(false);
  details_toggle_.onClick = [this] {
    details_open_ = !details_open_;
    details_toggle_.setButtonText(details_open_ ? kDetailsOpen : kDetailsClosed);
    resized();
  };
  content_.addAndMakeVisible(details_toggle_);

  preview_play_.setButtonText(kPlayCaption);
  preview_play_.setComponentID("expression-preview-play");
  preview_play_.setWantsKeyboardFocus(false);
  preview_play_.setMouseClickGrabsKeyboardFocus(false);
  preview_play_.setTooltip(kPlayTooltip);
  preview_play_.onClick = [this] {
    if (preview_playing_)
      StopPreviewPlay();
    else
      StartPreviewPlay();
  };
  content_.addAndMakeVisible(preview_play_);

  for (std::size_t k = 0; k < quick_.size(); ++k) {
    juce::TextButton& button = quick_[k];
    button.setButtonText(kExpressionQuickStarts[k].caption);
    button.setComponentID(kExpressionQuickStarts[k].id);
    button.setWantsKeyboardFocus(false);
    button.setMouseClickGrabsKeyboardFocus(false);
    button.setTooltip(kQuickTooltip);
    // Each button captures its own index k. A running preview stops before the draft is replaced,
    // and notify = true runs DraftChanged at once.
    button.onClick = [this, k] {
      if (preview_playing_) StopPreviewPlay();
      SetDraftText(juce::String::fromUTF8(kExpressionQuickStarts[k].text), true);
      FocusDraft();
    };
    content_.addAndMakeVisible(button);
  }

  presets_.setComponentID("expression-presets");
  presets_.setTextWhenNothingSelected(kPresetPrompt);
  presets_.onChange = [this] { PresetChosen(); };
  content_.addAndMakeVisible(presets_);
  ReloadExpressionPresets();

  content_.addAndMakeVisible(curve_);
  // Scrubbing takes over from playback and ignores the pressed flag; the readout is resampled only
  // when a valid program is open for a control.
  curve_.onScrub = [this](float position, bool) {
    if (preview_playing_) StopPreviewPlay();
    curve_.previewPosition = position;
    preview_position_ = std::clamp(position, 0.0f, 1.0f);
    if (control_ != dsp::kNoControl && compiled_.valid) Refresh();
  };

  help_.setWantsKeyboardFocus(false);
  help_.setTitle(kHelpTitle);
  help_.setTooltip(kHelpTooltip);
  // resized must run before scrolling so help_text_ has its new position; the view scrolls to the
  // help text when it opens and back to the top when it closes.
  help_.onClick = [this] {
    help_open_ = !help_open_;
    help_.setToggleState(help_open_, juce::dontSendNotification);
    help_text_.setVisible(help_open_);
    resized();
    viewport_.setViewPosition(0, help_open_ ? help_text_.getY() : 0);
  };
  addAndMakeVisible(help_);

  help_text_.setMultiLine(true, true);
  help_text_.setReadOnly(true);
  help_text_.setScrollbarsShown(true);
  help_text_.setFont(typography::Font(13.0f, false));
  help_text_.setText(juce::String::fromUTF8(kExpressionHelpText), false);
  content_.addChildComponent(help_text_);

  apply_.setWantsKeyboardFocus(false);
  cancel_.setWantsKeyboardFocus(false);
  // Apply hands the current draft text to the owner; the window itself changes no route.
  apply_.onClick = [this] {
    if (onApply) onApply(DraftText());
  };
  cancel_.onClick = [this] {
    if (onCancel) onCancel();
  };
  addAndMakeVisible(apply_);
  addAndMakeVisible(cancel_);

  scope_.setText(kScopeStart, juce::dontSendNotification);
  visual::Tint(*this, visual::Colour(2));
  // Sets the colours and makes a first Refresh, which only updates the builder because no control
  // is open yet.
  lookAndFeelChanged();
}

// The playback timer stops first, then the viewport drops its pointer to content_ before the
// members go away.
ExpressionWindow::~ExpressionWindow() {
  stopTimer();
  viewport_.setViewedComponent(nullptr, false);
}

std::string ExpressionWindow::DraftText() const {
  return draft_.getText().toStdString();
}

void ExpressionWindow::Compile() {
  compiled_ = dsp::CompileExpression(DraftText());
}

void ExpressionWindow::SetDraftText(const juce::String& text, bool notify) {
  // setText with false does not broadcast, so without notify the compile state, preview and labels
  // stay as they were.
  draft_.setText(text, false);
  // The editor reports its own changes asynchronously; the window reacts at once.
  if (notify) DraftChanged();
}

void ExpressionWindow::DraftChanged() {
  // Error text belongs to the old draft, so it is cleared; Invalidate forces a resample even when
  // x and tempo are unchanged.
  error_text_.clear();
  preview_.Invalidate();
  StopPreviewPlay();
  Compile();
  Refresh();
}

// Resets the window for one control. It rebuilds the route-send menu from the patch, records base
// and tempo, and resolves the slot. It then loads the applied route's text as the draft, or "x"
// for a new route.
void ExpressionWindow::Open(const dsp::Patch& patch, dsp::ControlId control,
                            const dsp::ModRoute* route, int slot) {
  ReloadExpressionPresets();
  route_send_.clear(juce::dontSendNotification);
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s) {
    const dsp::ModRoute& r = patch.mod.route[s];
    if (!r.Assigned()) continue;
    // Menu ids are slot + 1, which RouteSendChosen writes into sent(n); only assigned routes are
    // listed, and bypassed ones are marked.
    route_send_.addItem(juce::String(static_cast<int>(s) + 1) + " / " + ModSourceName(r.source) +
                            " > " + ControlName(patch, r.destination) +
                            (r.enabled ? "" : " (bypassed)"),
                        static_cast<int>(s) + 1);
  }
  route_send_.setEnabled(route_send_.getNumItems() > 0);

  control_ = control;
  if (control_ != dsp::kNoControl) {
    base_ = dsp::ReadControl(patch, control_);
    tempo_ = patch.performance.bpm;
  }
  // Without an explicit slot, the slot is found by the route's address in the patch's table; a
  // route outside the table, or none, leaves slot_ at kModRouteCount, which Refresh and
  // SameShownFeedback treat as having no slot.
  if (slot >= 0) {
    slot_ = slot;
  } else {
    slot_ = static_cast<int>(dsp::kModRouteCount);
    for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
      if (route == &patch.mod.route[s]) slot_ = static_cast<int>(s);
  }

  preview_.Invalidate();
  help_open_ = false;
  help_text_.setVisible(false);
  help_.setToggleState(false, juce::dontSendNotification);
  StopPreviewPlay();
  curve_.previewPosition = 0.0f;
  preview_position_ = 0.0f;

  if (route != nullptr) {
    route_ = *route;
    applied_text_ = route_.expression.text;
  } else {
    // A new route is previewed as a depth-1 transform, the same route ExpressionEdit::Prepare
    // builds for a free slot.
    route_ = dsp::ModRoute{};
    route_.mode = dsp::ModMode::Transform;
    route_.depth = 1.0f;
    applied_text_.clear();
  }
  title_.setText(kTitlePrefix + ControlName(patch, control_), juce::dontSendNotification);
  // The text is set without notification; the Compile and Refresh calls here do the work
  // DraftChanged would.
  draft_.setText(route != nullptr ? Utf8(applied_text_) : juce::String("x"), false);
  Compile();

  // Feedback from a previous control is discarded until SetFeedback delivers a new snapshot.
  feedback_available_ = false;
  error_text_.clear();
  builder_.ClearMessage();
  viewport_.setViewPosition(0, 0);
  resized();
  Refresh();
}

// Records base and tempo without refreshing; observed_news_ makes the next SetFeedback call
// refresh even when the feedback itself is unchanged.
void ExpressionWindow::ObservePatch(const dsp::Patch& patch) {
  if (control_ == dsp::kNoControl) return;
  const float base = dsp::ReadControl(patch, control_);
  // The next tick shows the new base and tempo (compared as bits: a NaN is news too).
  if (std::memcmp(&base, &base_, sizeof base) != 0 ||
      std::memcmp(&patch.performance.bpm, &tempo_, sizeof tempo_) != 0)
    observed_news_ = true;
  base_ = base;
  tempo_ = patch.performance.bpm;
}

void ExpressionWindow::SetFeedback(const dsp::ControlFeedback* feedback) {
  // The window's timer calls this every tick while it is open: a tick that brings nothing new to
  // show must not rebuild the texts and repaint.
  if (feedback == nullptr) {
    // Without feedback, the window refreshes once to show the snapshot-less texts and then stays
    // idle until news arrives.
    if (!feedback_available_ && !observed_news_) return;
    feedback_available_ = false;
  } else {
    // Resample when feedback first arrives, when the sounding voice or note changes, or when the
    // voice clock goes back.
    const bool resample = !feedback_available_ ||
                          feedback->voice_sounding != feedback_.voice_sounding ||
                          feedback->note != feedback_.note ||
                          feedback->voice_context.seconds < feedback_.voice_context.seconds;
    // same is computed against the previous snapshot, before feedback_ is overwritten.
    const bool same = !resample && SameShownFeedback(*feedback, feedback_, control_, slot_,
                                                     route_.cc, compiled_.hash);
    if (resample) preview_.Invalidate();
    feedback_ = *feedback;
    feedback_available_ = true;
    if (same && !observed_news_) return;
  }
  Refresh();
}

void ExpressionWindow::SetReducedVisuals(bool reduced) {
  // The window's timer passes the flag on every tick; only a change repaints.
  if (curve_.reducedVisuals == reduced) return;
  curve_.reducedVisuals = reduced;
  if (isShowing()) curve_.repaint();
}

// The error overrides the readout until the draft changes or another error replaces it.
void ExpressionWindow::ShowError(const juce::String& text) {
  error_text_ = text;
  Refresh();
}

void ExpressionWindow::FocusDraft() {
  // Focus is requested only while the editor is on screen.
  if (draft_.isShowing()) draft_.grabKeyboardFocus();
}

void ExpressionWindow::SetPlayCaption(bool playing) {
  preview_play_.setButtonText(playing ? kStopCaption : kPlayCaption);
  preview_play_.setToggleState(playing, juce::dontSendNotification);
}

void ExpressionWindow::StartPreviewPlay() {
  // A draft that does not compile never starts playback.
  if (!compiled_.valid) return;
  preview_playing_ = true;
  SetPlayCaption(true);
  startTimerHz(30);
}

void ExpressionWindow::StopPreviewPlay() {
  // Returns early only when nothing is playing and the timer is stopped, so the frequent calls
  // from Refresh and DraftChanged cost little.
  if (!preview_playing_ && !isTimerRunning()) return;
  preview_playing_ = false;
  SetPlayCaption(false);
  stopTimer();
}

void ExpressionWindow::RefreshPreviewAt(float position) {
  preview_position_ = std::clamp(position, 0.0f, 1.0f);
  curve_.previewPosition = preview_position_;
  if (control_ != dsp::kNoControl && compiled_.valid) Refresh();
}

void ExpressionWindow::timerCallback() {
  // Playback ends itself if it was stopped or the curve has no length.
  if (!preview_playing_ || curve_.duration <= 0.0f) {
    StopPreviewPlay();
    return;
  }
  // Advances by real time as a fraction of the curve and wraps around: at 0.99 on a 2 s curve the
  // next position is 1.0165, which becomes 0.0165.
  const float next = preview_position_ + kPlayStepSeconds / curve_.duration;
  RefreshPreviewAt(next - std::floor(next));
  curve_.repaint();
}

void ExpressionWindow::visibilityChanged() {
  // Hiding the window stops playback, so the timer does not keep running unseen.
  if (!isVisible()) StopPreviewPlay();
}

void ExpressionWindow::Refresh() {
  // refreshes_ counts calls; observed_news_ is consumed here because every refresh shows the
  // latest base and tempo.
  ++refreshes_;
  observed_news_ = false;
  const std::string draft = DraftText();
  builder_.SetDraft(draft);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control_);
  // Before Open, or for an unknown control, only the builder's copy of the draft is updated.
  if (control_ == dsp::kNoControl || descriptor == nullptr) return;
  const bool whole = IsWholeSoundControl(control_);
  const auto c = static_cast<std::size_t>(control_);

  dsp::ExpressionContext context;
  float tempo = tempo_;
  // With feedback, x is the control's resolved value, the other inputs come from the scope's live
  // context, the tempo is the feedback's, and cc reads the route's controller clamped to 127.
  // Without feedback, only x is set, from the saved base.
  if (feedback_available_) {
    context = whole ? feedback_.engine_context : feedback_.voice_context;
    context.input = feedback_.values[c];
    tempo = feedback_.bpm;
    context.cc = feedback_.midi[std::min<std::size_t>(route_.cc, 127)];
  } else {
    context.input = base_;
  }
  context.tempo = tempo;
  context.control = control_;
  context.minimum = descriptor->minimum;
  context.maximum = descriptor->maximum;
  // The curve always starts at time 0; only cursor carries the live clock.
  context.seconds = 0.0;
  context.beats = 0.0;

  bool live = false;
  dsp::ExpressionContext cursor = context;
  // The live cursor appears only when this slot's applied shape runs the very program being
  // drafted (same hash), and only for a whole-sound control or while a voice sounds; the curve and
  // cursor then start from the shape's captured base.
  if (feedback_available_ && (whole || feedback_.voice_sounding) && slot_ >= 0 &&
      slot_ < static_cast<int>(dsp::kModRouteCount)) {
    const dsp::ShapeFeedback& shape = feedback_.shapes[static_cast<std::size_t>(slot_)];
    if (shape.valid && shape.hash == compiled_.hash) {
      live = true;
      context.input = shape.base;
      cursor.input = shape.base;
      cursor.seconds = shape.seconds;
      cursor.beats = shape.beats;
    }
  }
  const float x = context.input;

  // The status compares the draft with the applied text, or with the fresh "x" when the route is
  // new.
  if (!applied_text_.empty()) {
    const bool matches = draft == applied_text_;
    draft_status_.setText(matches ? kStatusMatches : kStatusDraft, juce::dontSendNotification);
    draft_status_.setColour(juce::Label::textColourId, matches ? WindowMuted() : visual::Colour(2));
  } else {
    const bool fresh = draft == "x";
    draft_status_.setText(fresh ? kStatusNew : kStatusDraft, juce::dontSendNotification);
    draft_status_.setColour(juce::Label::textColourId, fresh ? WindowMuted() : visual::Colour(2));
  }

  // x is labelled with its source: the captured start, the resolved base, or the saved base.
  juce::String base = "x = " + ActualControlText(control_, x);
  base << (live ? " / captured start"
                : (feedback_available_ ? " / resolved base"
                                       : " / saved base; audio snapshot unavailable"));
  base << " / range " << ActualControlText(control_, descriptor->minimum) << " to "
       << ActualControlText(control_, descriptor->maximum);
  base_line_.setText(base, juce::dontSendNotification);

  juce::String mode;
  // The mode label follows the same branches as ExpressionPreview::TargetValue.
  if (compiled_.valid && compiled_.returns_shape)
    mode = "Shape from captured start";
  else if (route_.mode == dsp::ModMode::Transform)
    mode = "Replace target in control units";
  else if (route_.mode == dsp::ModMode::Absolute)
    mode = "Set normalized position (existing route)";
  else
    mode = "Add to normalized position (existing route)";
  mode << "  / depth " << juce::String(route_.depth, 2) << "  / bias "
       << juce::String(route_.bias, 2)
       << "\nCurve: tempo now; other inputs frozen. Press HELP for syntax.";
  route_mode_.setText(mode, juce::dontSendNotification);

  if (feedback_available_) {
    juce::String values = "LIVE TARGET: " + ActualControlText(control_, feedback_.live[c]);
    if (whole)
      values << "  / WHOLE SOUND";
    else if (feedback_.voice_sounding)
      values << "  / newest voice, MIDI note " << static_cast<int>(feedback_.note);
    else
      values << "  / no sounding voice";
    values << "\nPreview inputs: env " << juce::String(context.envelope, 2) << ", lfo1 "
           << juce::String(context.lfo1, 2) << ", lfo2 " << juce::String(context.lfo2, 2);
    live_values_.setText(values, juce::dontSendNotification);
  } else {
    live_values_.setText("No audio snapshot. Preview uses the saved base; other inputs are zero.",
                         juce::dontSendNotification);
  }
  scope_.setText(whole ? kScopeWhole : kScopeVoice, juce::dontSendNotification);

  // An error from ShowError, preset loading or saving takes precedence over the compiler and
  // disables Apply and playback until the draft changes.
  if (error_text_.isNotEmpty()) {
    StopPreviewPlay();
    preview_play_.setEnabled(false);
    apply_.setEnabled(false);
    readout_.setText(error_text_, juce::dontSendNotification);
    readout_.setColour(juce::Label::textColourId, visual::ErrorColour());
    curve_.valid = false;
    curve_.repaint();
    return;
  }
  apply_.setEnabled(compiled_.valid);
  readout_.setColour(juce::Label::textColourId,
                     compiled_.valid ? WindowInk() : visual::ErrorColour());
  // A draft that does not compile hides the curve and the live cursor and shows the compiler's
  // message.
  if (!compiled_.valid) {
    StopPreviewPlay();
    preview_play_.setEnabled(false);
    curve_.valid = false;
    curve_.live = false;
    curve_.livePosition = -1.0f;
    curve_.repaint();
    readout_.setText(kCheckExpression + juce::String::fromUTF8(compiled_.error),
                     juce::dontSendNotification);
    return;
  }

  preview_play_.setEnabled(true);
  // The preview resamples only when it was invalidated or its inputs moved, so repeated ticks
  // reuse the same samples.
  preview_.Refresh(control_, route_, compiled_, context, tempo);
  const ExpressionPreview::Curve& sampled = preview_.GetCurve();
  curve_.samples = sampled.samples;
  curve_.duration = sampled.duration;
  curve_.base = sampled.base;
  curve_.valid = true;
  curve_.live = live;
  curve_.livePosition = preview_.LivePosition(cursor, live);
  // Keeps the preview cursor drawn once a valid curve exists, starting from 0 if it was unset.
  curve_.previewPosition = std::max(curve_.previewPosition, 0.0f);
  // The readout samples where the musician last put the preview (scrub, play or a caller).
  const ExpressionPreview::Sample sample = preview_.SampleValue(preview_position_);
  juce::String readout = live ? "LIVE + " : "PREVIEW  ";
  readout << (compiled_.returns_shape ? "SHAPE" : "DRAFT") << " @ "
          << juce::String(sample.seconds, 2) << " s -> "
          << ActualControlText(control_, sample.value);
  // At a range edge an oscillation can move only one way, so this hint takes precedence over the
  // limited note.
  if (compiled_.has_oscillator && (x <= descriptor->minimum || x >= descriptor->maximum))
    readout << " / move base inward for oscillation";
  else if (sample.limited)
    readout << " / limited by control range";
  readout << "\nRange " << ActualControlText(control_, sampled.minimum) << " to "
          << ActualControlText(control_, sampled.maximum)
          << (live ? (whole ? " / LIVE follows applied whole-sound shape"
                            : " / LIVE follows newest sounding voice")
                   : " / Preview only until Apply");
  readout_.setText(readout, juce::dontSendNotification);
  curve_.repaint();
}

// Applies one builder element. It converts the selection to byte offsets and asks
// expression_builder::Build for a replacement; on success it writes that replacement as a single
// undo step and refreshes at once.
void ExpressionWindow::AddBuilderElement(expression_builder::Element element,
                                         const expression_builder::Settings& settings) {
  const juce::String text = draft_.getText();
  const std::string bytes = text.toStdString();
  const juce::Range<int> selection = draft_.getHighlightedRegion();
  const auto start = static_cast<std::size_t>(ByteOffset(text, selection.getStart()));
  const auto end = static_cast<std::size_t>(ByteOffset(text, selection.getEnd()));
  const expression_builder::Edit edit =
      expression_builder::Build(bytes, start, end, element, settings);
  // A non-empty message means Build rejected the element, and the draft is left untouched.
  if (!edit.message.empty()) {
    builder_.ShowMessage(Utf8(edit.message), true);
    return;
  }
  const int from = CharacterOffset(bytes, edit.start);
  const int to = CharacterOffset(bytes, edit.end);
  const std::string replaced = bytes.substr(edit.start, edit.end - edit.start);
  // Transactions on both sides make the insertion exactly one undo step.
  draft_.NewTransaction();
  draft_.setHighlightedRegion({from, std::max(from, to)});
  // Replaces the highlighted region; the editor's own change notice arrives later, so Compile and
  // Refresh below update the window at once.
  draft_.insertTextAtCaret(Utf8(edit.replacement));
  draft_.NewTransaction();
  // Wrapping a placeholder in a loop selects inside the result so typing replaces it: a
  // replacement of length 9 at position 0 selects 5..8, and one shorter than 6 leaves a caret at
  // 5.
  if (element == expression_builder::kLoop && expression_builder::Placeholder(replaced)) {
    const int length = Utf8(edit.replacement).length();
    if (length >= 6)
      draft_.setHighlightedRegion({from + 5, from + length - 1});
    else
      draft_.setHighlightedRegion({from + 5, from + 5});
  }
  error_text_.clear();
  preview_.Invalidate();
  Compile();
  Refresh();
  builder_.ShowMessage(edit.envelope_owns_timing ? kAddedEnvelope : kAdded, false);
  FocusDraft();
}

// ---- presets and route sends
// ---------------------------------------------------------------------

void ExpressionWindow::ReloadExpressionPresets() {
  presets_.clear(juce::dontSendNotification);
  for (std::size_t k = 0; k < kExpressionPresets.size(); ++k)
    presets_.addItem(kExpressionPresets[k].caption, static_cast<int>(k) + 1);
  // User presets follow the built-ins from kUserPresetItemBase, in the order UserPresets::List
  // returns; the save entry goes last under its own id.
  user_presets_ = UserPresets::List(user_presets_text::kExpressionsKind);
  for (int i = 0; i < user_presets_.size(); ++i)
    presets_.addItem(kUserPresetPrefix + user_presets_[i].getFileNameWithoutExtension(),
                     kUserPresetItemBase + i);
  presets_.addItem(kSavePresetText, kSavePresetItem);
}

// Saves the text as it stands when the prompt opens; the SafePointer drops the callback if the
// window is gone by the time a name is entered.
void ExpressionWindow::SaveExpressionPreset() {
  Compile();
  if (!compiled_.valid) {
    error_text_ = kSaveInvalid;
    Refresh();
    return;
  }
  // The text is the draft as it stood when the prompt opened; the store reports write failures.
  const juce::String text = draft_.getText();
  juce::Component::SafePointer<ExpressionWindow> window(this);
  UserPresets::AskName(this, kSavePresetTitle, kProposedPresetName,
                       [window, text](const juce::String& name) {
                         if (window == nullptr) return;
                         UserPresets::Write(user_presets_text::kExpressionsKind, name, text);
                         window->ReloadExpressionPresets();
                       });
}

void ExpressionWindow::PresetChosen() {
  const int n = presets_.getSelectedId();
  // Each branch resets the selection to 0, so choosing the same entry again still fires onChange.
  if (n == kSavePresetItem) {
    presets_.setSelectedId(0, juce::dontSendNotification);
    SaveExpressionPreset();
  } else if (n >= 1 && n <= static_cast<int>(kExpressionPresets.size())) {
    SetDraftText(juce::String::fromUTF8(kExpressionPresets[static_cast<std::size_t>(n - 1)].text),
                 true);
    presets_.setSelectedId(0, juce::dontSendNotification);
    FocusDraft();
  } else if (n >= kUserPresetItemBase && n - kUserPresetItemBase < user_presets_.size()) {
    // A read failure or a preset that does not compile shows as the window's error text instead of
    // replacing the draft.
    try {
      const juce::String text = UserPresets::Read(user_presets_[n - kUserPresetItemBase],
                                                  user_presets_text::kExpressionsKind);
      if (!dsp::CompileExpression(text.toStdString()).valid)
        throw std::runtime_error(kInvalidPreset);
      SetDraftText(text, true);
    } catch (const std::exception& error) {
      error_text_ = juce::String::fromUTF8(error.what());
      Refresh();
    }
    presets_.setSelectedId(0, juce::dontSendNotification);
  }
}

void ExpressionWindow::RouteSendChosen() {
  const int n = route_send_.getSelectedId();
  if (n < 1) return;
  // A draft of just x is replaced by the send; otherwise the call goes in at the caret or over the
  // selection.
  if (draft_.getText().trim() == "x") draft_.selectAll();
  draft_.insertTextAtCaret("sent(" + juce::String(n) + ")");
  route_send_.setSelectedId(0, juce::dontSendNotification);
  // DraftChanged is called directly, so the preview shows the insertion without waiting for the
  // editor's notice.
  DraftChanged();
  FocusDraft();
}

// ---- layout and painting
// ---------------------------------------------------------------------------

void ExpressionWindow::resized() {
  auto area = getLocalBounds().reduced(16);
  auto footer = area.removeFromBottom(40);
  apply_.setBounds(footer.removeFromRight(104).reduced(3));
  cancel_.setBounds(footer.removeFromRight(104).reduced(3));
  area.removeFromBottom(6);
  auto header = area.removeFromTop(32);
  help_.setBounds(header.removeFromRight(64));
  title_.setBounds(header);
  viewport_.setBounds(area);

  const int areaWidth = area.getWidth();
  // The content leaves 14 px for the vertical scroll bar, with a floor of 120 px.
  const int contentWidth = areaWidth > 134 ? areaWidth - 14 : 120;
  const int curveHeight = areaWidth < 494 ? 168 : std::min(contentWidth / 3 + 8, 220);
  const int builderHeight = builder_open_ ? (areaWidth < 494 ? 374 : 304) : 0;
  // Fixed rows plus curve and builder, less 150 for closed details and 260 for closed help: at a
  // 600 px area width with everything closed, the content is 586 wide and 203 + 690 - 150 - 260 =
  // 483 tall.
  const int contentHeight =
      curveHeight + builderHeight + 690 - (details_open_ ? 0 : 150) - (help_open_ ? 0 : 260);
  content_.setSize(contentWidth, contentHeight);
  builder_.setVisible(builder_open_);
  live_values_.setVisible(details_open_);
  route_mode_.setVisible(details_open_);
  scope_.setVisible(details_open_);

  auto rows = content_.getLocalBounds();
  base_line_.setBounds(rows.removeFromTop(30));
  draft_status_.setBounds(rows.removeFromTop(18));
  curve_.setBounds(rows.removeFromTop(curveHeight).reduced(0, 2));
  auto play = rows.removeFromTop(30);
  const int playWidth = std::min(118, play.getWidth());
  preview_play_.setBounds(play.withWidth(playWidth).reduced(0, 2));
  readout_.setBounds(play.withTrimmedLeft(playWidth + 8).withTrimmedRight(8));
  // Its two lines share a 30-pixel row; a narrow window takes a smaller size so neither wraps.
  readout_.setFont(typography::Font(readout_.getWidth() < 420 ? 11.0f : 13.0f, false));
  auto starters = rows.removeFromTop(30);
  for (int k = 0; k < 5; ++k) {
    // Each cell divides what remains by the cells left; the last cell, the presets menu, takes the
    // rest, so rounding never leaves a gap.
    const int share = k < 4 ? starters.getWidth() / (5 - k) : starters.getWidth();
    auto cell = starters.removeFromLeft(share).reduced(2);
    if (k < 4)
      quick_[static_cast<std::size_t>(k)].setBounds(cell);
    else
      presets_.setBounds(cell);
  }
  draft_.setBounds(rows.removeFromTop(62).reduced(0, 2));
  auto sends = rows.removeFromTop(30);
  route_send_.setBounds(sends.removeFromRight(sends.getWidth() / 2).reduced(2));
  builder_toggle_.setBounds(sends.reduced(0, 2));
  builder_.setBounds(rows.removeFromTop(builderHeight));
  details_toggle_.setBounds(rows.removeFromTop(30).reduced(0, 2));
  if (details_open_) {
    live_values_.setBounds(rows.removeFromTop(48));
    route_mode_.setBounds(rows.removeFromTop(54));
    scope_.setBounds(rows.removeFromTop(40));
  }
  // The help text takes whatever height is left, up to 260 px.
  help_text_.setBounds(rows.removeFromTop(std::min(rows.getHeight(), 260)));
}

void ExpressionWindow::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat(), visual::Colour(2));
}

// Colours are reapplied to text already in the editors, then Refresh resets the label colours that
// depend on the palette.
void ExpressionWindow::lookAndFeelChanged() {
  draft_.setColour(juce::TextEditor::backgroundColourId, WindowField());
  draft_.setColour(juce::TextEditor::textColourId, WindowInk());
  draft_.applyColourToAllText(WindowInk());
  help_text_.setColour(juce::TextEditor::backgroundColourId, WindowField());
  help_text_.setColour(juce::TextEditor::textColourId, WindowMuted());
  help_text_.applyColourToAllText(WindowMuted());
  Refresh();
}

}  // namespace vantorel::desktop
