/*
 * Builds the nine factory modelling instruments, each a patch document paired with the recipe that
 * shows it. Every builder follows one order: StartingPoint resets the patch to a neutral base and
 * creates the two recipe sections, Layers picks which synthesis layers play, SetPatchValues and
 * LayerEnvelopes shape the sound, Gesture adds up to four named macros to both the patch and the
 * Playing section, and Finish adds the key and velocity filter routes and sanitizes the patch.
 * FactoryInstruments builds the list once; InstrumentForPatch finds a patch's entry by the macro
 * names Gesture wrote.
 */
#include "desktop/browser/modelling_instruments.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "desktop/browser/patch_values.h"
#include "dsp/expression.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop::modelling {
namespace instruments_detail {
namespace {

// Chosen by StartingPoint's sustained flag, which also sets the reverb mix and the main envelope
// release.
constexpr const char* kSustainedNote =
    "Hold a note to sustain it. Play softly or firmly to change the tone.";
constexpr const char* kRingingNote =
    "Each note rings and fades. Play softly or firmly to change the attack.";
// The description of the Playing section that the four gestures fill.
constexpr const char* kPlayingDescription = "Shape the instrument with four connected gestures.";
constexpr const char* kSpaceDescription = "Set the output and the room around the instrument.";
// Brighter high notes and firmer playing open each layer's filter, as a real body would.
constexpr const char* kKeyVelocityExpression =
    "x * exp2((key * 127 - 60) / 24) * (0.7 + velocity * 0.45)";
// Indexed by layer 0 to 2 in Layers and LayerEnvelopes; this order matches the weights in Layers
// and the cutoff ids in Finish, so the three lists must stay aligned.
constexpr const char* kLayerPrefixes[] = {"mix.engine0", "mix.engine1", "mix.engine2"};
// Every envelope built through Envelope uses these three curves, and they are the same values
// StartingPoint writes directly into each layer slot.
constexpr double kAttackCurve = -0.25;
constexpr double kDecayCurve = -0.55;
constexpr double kReleaseCurve = -0.55;

// key is the text key prefix passed on to SetPatchEnvelope, such as "env" or "fm.op2.env".
PatchEnvelope Envelope(std::string_view key, double a, double d, double s, double r) {
  return {key, a, d, s, r, kAttackCurve, kDecayCurve, kReleaseCurve};
}

// Every gesture target uses scale mode. Depth is signed, and the Damping gestures use negative
// depths.
dsp::RelativeTarget Scale(unsigned control, float depth) {
  return {static_cast<dsp::ControlId>(control), dsp::RelativeMode::scale, depth};
}

// A layer's amp envelope; its filter envelope keeps attack 0.002 and sustain 0, takes the given
// decay and ends with the amp envelope's release.
void LayerEnvelopes(dsp::Patch& patch, int layer, double attack, double decay, double sustain,
                    double release, double filterDecay) {
  // layer must be 0, 1 or 2, because it indexes kLayerPrefixes directly.
  const std::string prefix = kLayerPrefixes[layer];
  SetPatchEnvelope(patch, Envelope(prefix + ".amp_env", attack, decay, sustain, release));
  // For example, LayerEnvelopes(p, 0, 0.002, 1.4, 0, 0.22, 0.3) gives layer 0 an amp envelope of
  // 0.002/1.4/0/0.22 and a filter envelope of 0.002/0.3/0/0.22.
  SetPatchEnvelope(patch, Envelope(prefix + ".filter_env", 0.002, filterDecay, 0, release));
}

}  // namespace

// The document and the recipe both take instrument.name, and the recipe's patch becomes id plus
// ".vantorel", for example "cello.vantorel", which passes Parse's sibling check as long as the id
// holds no path separator.
Instrument StartingPoint(std::string id, std::string name, std::string family,
                         std::string description, bool sustained) {
  Instrument instrument;
  instrument.id = std::move(id);
  instrument.name = std::move(name);
  instrument.family = std::move(family);
  instrument.description = std::move(description);
  instrument.sustained = sustained;
  instrument.document.name = instrument.name;
  // The family is copied into the tags, so instruments sharing a family, such as the two struck
  // ones, share all three tags.
  instrument.document.tags = {"Modelling", instrument.family, "Instrument"};

  Recipe& recipe = instrument.recipe;
  recipe.name = instrument.name;
  recipe.patch = instrument.id + ".vantorel";
  recipe.description = instrument.description;
  recipe.note = sustained ? kSustainedNote : kRingingNote;
  // The Playing section starts empty and must stay first, because Gesture and InstrumentForPatch
  // both use sections.front(); the Space section holds three fixed controls with empty macro
  // names.
  recipe.sections = {
      {kPlayingSectionTitle, kPlayingDescription, {}},
      {kSpaceSectionTitle,
       kSpaceDescription,
       {{static_cast<dsp::ControlId>(0), "Output",
         "Final level, keeping the instrument's internal balance.", ""},
        {static_cast<dsp::ControlId>(149), "Room", "Amount of shared room around the instrument.",
         ""},
        {static_cast<dsp::ControlId>(150), "Size", "Size of the shared room.", ""}}},
  };

  dsp::Patch& p = instrument.document.patch;
  // Resets every oscillator, layer weight, unison, filter and effect value a builder might touch,
  // so each builder writes only where its sound differs. Sustained sounds get a slightly drier
  // reverb, 0.1 against 0.12.
  SetPatchValues(p, {{"architecture", 4},
                     {"quality", 1},
                     {"gain", 0.24},
                     {"velocity_sensitivity", 0.72},
                     {"performance.voice_limit", 8},
                     {"osc.sine", 0},
                     {"osc.saw", 0},
                     {"osc.square", 0},
                     {"osc.triangle", 0},
                     {"osc.noise", 0},
                     {"osc.drift_cents", 0.12},
                     {"classic.osc1Level", 1},
                     {"classic.osc1Tune", 0},
                     {"classic.osc1Fine", 0},
                     {"classic.osc2Level", 0},
                     {"classic.osc2Tune", 0},
                     {"classic.osc2Fine", 0},
                     {"classic.osc2PulseWidth", 0.5},
                     {"classic.osc2_wave", 0},
                     {"hybrid.subtractive", 0},
                     {"hybrid.fm", 0},
                     {"hybrid.additive", 0},
                     {"hybrid.wavetable", 0},
                     {"unison.voices", 1},
                     {"unison.detune", 0},
                     {"unison.width", 0},
                     {"unison.phase", 0},
                     {"unison.center", 1},
                     {"filter.model", 0},
                     {"filter.mode", 0},
                     {"filter.cutoff", 22000},
                     {"filter.resonance", 0.02},
                     {"filter.drive", 0},
                     {"filter.keytrack", 0},
                     {"filter.env", 0},
                     {"fx.saturation_enabled", 0},
                     {"fx.tone_enabled", 0},
                     {"fx.chorus_enabled", 0},
                     {"fx.delay_enabled", 0},
                     {"fx.reverb_enabled", 1},
                     {"fx.reverb_mix", sustained ? 0.1 : 0.12},
                     {"fx.reverb_size", 0.38},
                     {"fx.reverb_decay", 1.1},
                     {"fx.reverb_damping", 0.62},
                     {"fx.warmth", 0.04}});
  // Main envelope: instant attack and full sustain, with release 1.2 for sustained sounds and 3
  // for ringing ones.
  SetPatchEnvelope(p, Envelope("env", 0.0001, 0.0001, 1, sustained ? 1.2 : 3));
  // All four operators start silent at ratio 1 with no feedback; builders raise only the operators
  // they use, for example op2 and op3 in Struck.
  for (int op = 1; op <= 4; ++op) {
    const std::string prefix = "fm.op" + std::to_string(op);
    SetPatchValue(p, prefix + ".ratio", 1);
    SetPatchValue(p, prefix + ".level", 0);
    SetPatchValue(p, prefix + ".feedback", 0);
    SetPatchEnvelope(p, Envelope(prefix + ".env", 0.0001, 0.0001, 1, 3));
  }
  // Every matrix cell is zeroed through its text key, however many cells the patch's matrix has.
  for (std::size_t cell = 0; cell < p.fm.matrix.size(); ++cell) {
    SetPatchValue(p, "fm.matrix." + std::to_string(cell), 0);
  }
  // Every layer slot, the retired one included (it has no text keys of its own).
  for (dsp::EngineMix& layer : p.mix.engine) {
    // These direct writes reach every slot; later text keys such as mix.engine0.filter_cutoff and
    // LayerEnvelopes then overwrite the values of the layers a builder uses.
    layer.enabled = false;
    layer.vibrato_depth = 0.0f;
    layer.level = 1.0f;
    layer.drive = 0.0f;
    layer.tone = 0.0f;
    layer.amp_env = {0.0001f, 0.0001f, 1.0f, 0.2f, -0.25f, -0.55f, -0.55f};
    layer.filter_env = {0.002f, 0.2f, 0.0f, 0.1f, -0.25f, -0.55f, -0.55f};
    layer.filter_cutoff = 12000.0f;
    layer.filter_resonance = 0.06f;
    layer.filter_amount = 0.0f;
    layer.delay_send_enabled = false;
    layer.reverb_send = 0.65f;
  }
  // The main envelope and the engine layers release; the wavetable layer is never used here.
  p.release_enabled.fill(true);
  p.release_enabled[1 + 4] = false;
  p.release_stages_resolved = true;
  return instrument;
}

// A weight above zero turns its layer on and zero turns it off. Only when exactly one layer plays
// is architecture set to that layer's index: Struck's weights 0, 1, 0 give architecture 1, while
// Nylon's three non-zero weights leave the 4 from StartingPoint.
void Layers(dsp::Patch& patch, float subtractive, float fm, float additive) {
  SetPatchValues(patch, {{"hybrid.subtractive", subtractive},
                         {"hybrid.fm", fm},
                         {"hybrid.additive", additive},
                         {"hybrid.wavetable", 0}});
  const float weights[] = {subtractive, fm, additive};
  int on = 0;
  int last = 0;
  for (int layer = 0; layer < 3; ++layer) {
    const bool enabled = weights[layer] > 0.0f;
    SetPatchValue(patch, std::string(kLayerPrefixes[layer]) + ".enabled", enabled ? 1 : 0);
    if (enabled) {
      ++on;
      last = layer;
    }
  }
  if (on == 1) SetPatchValue(patch, "architecture", last);
}

// Gestures fill macro slots in call order: call k writes patch macro k and adds a Playing control
// with id kControlMacro1 + k. At most four gestures fit, so a fifth throws std::logic_error, as
// does a target list longer than kMacroTargetCount.
void Gesture(Instrument& instrument, std::string name, std::string description,
             std::initializer_list<dsp::RelativeTarget> targets) {
  Section& playing = instrument.recipe.sections.front();
  const std::size_t k = playing.controls.size();
  if (k > 3 || targets.size() > dsp::kMacroTargetCount)
    throw std::logic_error(kInvalidGestureMessage);
  // The full name, such as "Harp / Ring", goes into the patch macro and is also stored as the
  // control's macro string; InstrumentForPatch later compares the two.
  std::string macroName = instrument.name + " / " + name;
  // Using >= keeps at least one byte free, so the memset below leaves a terminating zero after the
  // copied name.
  if (macroName.size() >= dsp::kMacroNameBytes) throw std::logic_error(kGestureNameTooLongMessage);
  dsp::RelativeMacro& macro = instrument.document.patch.macro[k];
  macro.present = true;
  // Clearing first means no bytes of an earlier name survive past the end of the new one.
  std::memset(macro.name, 0, sizeof macro.name);
  std::memcpy(macro.name, macroName.data(), macroName.size());
  std::size_t slot = 0;
  // slot cannot pass kMacroTargetCount, because of the size check at the top.
  for (const dsp::RelativeTarget& target : targets) macro.target[slot++] = target;
  playing.controls.push_back({static_cast<dsp::ControlId>(dsp::kControlMacro1 + k), std::move(name),
                              std::move(description), std::move(macroName)});
}

// Adds one expression route per enabled layer, taking route slots from 0 upward, so it must run
// after Layers has decided which layers are on. For example, Cello enables layers 0 and 2, giving
// routes 0 and 1 aimed at ids 89 and 111. The expression is compiled once and copied into each
// route, and a failed compile throws std::logic_error. SanitizePatch runs last, over the finished
// patch.
void Finish(Instrument& instrument) {
  // Traced through the expression: with velocity 1 and key * 127 equal to 84, x becomes x *
  // exp2(24 / 24) * 1.15, which is 2.3 x; with key * 127 equal to 60 and velocity 0, it becomes
  // 0.7 x.
  const dsp::ExpressionCompileResult compiled = dsp::CompileExpression(kKeyVelocityExpression);
  if (!compiled.valid) throw std::logic_error(kInvalidInstrumentExpressionMessage);
  dsp::Patch& patch = instrument.document.patch;
  constexpr dsp::ControlId kLayerCutoffs[] = {static_cast<dsp::ControlId>(89),
                                              static_cast<dsp::ControlId>(100),
                                              static_cast<dsp::ControlId>(111)};
  std::size_t route = 0;
  for (int layer = 0; layer < 3; ++layer) {
    if (!patch.mix.engine[static_cast<std::size_t>(layer)].enabled) continue;
    dsp::ModRoute& r = patch.mod.route[route++];
    r.enabled = true;
    r.source = dsp::ModSourceKind::Expression;
    r.destination = kLayerCutoffs[layer];
    r.mode = dsp::ModMode::Transform;
    r.depth = 1.0f;
    // The cast takes only the program part of the compile result for the route.
    r.expression = static_cast<const dsp::ExpressionProgram&>(compiled);
  }
  dsp::SanitizePatch(patch);
}

Instrument Nylon() {
  Instrument i = StartingPoint("nylon_string", "Nylon string", "Plucked strings",
                               "A rounded string body with a brief, brighter pluck.", false);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.68f, 0.32f, 0.2f);
  SetPatchValues(p, {{"osc.sine", 0.2},
                     {"osc.triangle", 0.8},
                     {"add.partials", 9},
                     {"add.slope", 1.8},
                     {"add.odd_even", 0.12},
                     {"add.stretch", 0.008},
                     {"add.shimmer", 0},
                     {"mix.engine0.filter_cutoff", 2800},
                     {"mix.engine0.filter_amount", 0.25},
                     {"mix.engine1.filter_cutoff", 6200},
                     {"mix.engine1.filter_amount", 0.18},
                     {"mix.engine2.filter_cutoff", 4200},
                     {"mix.engine2.filter_amount", 0.22},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", 2},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0},
                     {"fm.matrix.1", 1.9}});
  LayerEnvelopes(p, 0, 0.002, 1.4, 0, 0.22, 0.3);
  LayerEnvelopes(p, 1, 0.001, 0.38, 0, 0.12, 0.12);
  LayerEnvelopes(p, 2, 0.003, 1.1, 0, 0.24, 0.45);
  SetPatchEnvelope(p, Envelope("fm.op2.env", 0.001, 0.1, 0, 0.08));
  Gesture(i, "Pluck", "More contact and attack brightness, with a small rise in body level.",
          {Scale(46, 0.8f), Scale(74, 0.45f), Scale(89, 0.35f)});
  Gesture(
      i, "Softness", "Round the contact and soften its high harmonics.",
      {Scale(85, 1.5f), Scale(96, 1.5f), Scale(107, 1.5f), Scale(100, -0.65f), Scale(46, -0.3f)});
  Gesture(i, "Damping", "Shorten and darken the ringing string, including its note-off tail.",
          {Scale(86, -1.2f), Scale(88, -1.2f), Scale(97, -1.2f), Scale(99, -1.2f),
           Scale(108, -1.2f), Scale(110, -1.2f), Scale(89, -0.35f), Scale(111, -0.35f)});
  Gesture(i, "Body", "Bring forward the warm fundamental and soften the upper resonances.",
          {Scale(73, 0.3f), Scale(75, -0.35f), Scale(59, 0.3f)});
  Finish(i);
  return i;
}

Instrument Harp() {
  Instrument i = StartingPoint("harp", "Harp", "Plucked strings",
                               "A clear, delicate pluck with a longer harmonic ring.", false);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.25f, 0.22f, 0.7f);
  SetPatchValues(p, {{"gain", 0.2},
                     {"osc.sine", 0.5},
                     {"osc.triangle", 0.5},
                     {"add.partials", 12},
                     {"add.slope", 1.9},
                     {"add.odd_even", -0.12},
                     {"add.stretch", 0.004},
                     {"add.shimmer", 0},
                     {"mix.engine0.filter_cutoff", 4000},
                     {"mix.engine0.filter_amount", 0.12},
                     {"mix.engine1.filter_cutoff", 7200},
                     {"mix.engine1.filter_amount", 0.12},
                     {"mix.engine2.filter_cutoff", 6200},
                     {"mix.engine2.filter_amount", 0.18},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", 3},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0},
                     {"fm.matrix.1", 1.1}});
  LayerEnvelopes(p, 0, 0.003, 2.2, 0, 0.65, 0.55);
  LayerEnvelopes(p, 1, 0.002, 0.55, 0, 0.25, 0.16);
  LayerEnvelopes(p, 2, 0.004, 2.8, 0, 0.85, 0.75);
  SetPatchEnvelope(p, Envelope("fm.op2.env", 0.001, 0.13, 0, 0.1));
  Gesture(i, "Touch", "Emphasise the finger contact and upper string harmonics.",
          {Scale(46, 0.75f), Scale(74, 0.4f), Scale(111, 0.4f)});
  Gesture(i, "Ring", "Let the body and harmonics ring longer, including after release.",
          {Scale(86, 0.8f), Scale(88, 0.8f), Scale(108, 0.8f), Scale(110, 0.8f), Scale(17, 0.8f)});
  Gesture(i, "Warmth", "Round the bright string harmonics while retaining a clear fundamental.",
          {Scale(59, 0.35f), Scale(111, -0.55f), Scale(89, -0.35f)});
  Gesture(i, "Damping", "Settle the high harmonics more quickly and shorten the tail.",
          {Scale(114, -0.8f), Scale(108, -0.65f), Scale(110, -0.65f), Scale(86, -0.65f),
           Scale(88, -0.65f), Scale(46, -0.25f)});
  Finish(i);
  return i;
}

// The FM weight of 0 turns layer 1 off, so only layers 0 and 2 get envelopes and, in Finish,
// filter routes. Both active layers share a vibrato rate of 4.8 and sustain near 0.85.
Instrument Cello() {
  Instrument i =
      StartingPoint("cello", "Cello", "Bowed strings",
                    "A warm bowed string that swells into a sustained, moving tone.", true);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.65f, 0.0f, 0.45f);
  SetPatchValues(p, {{"gain", 0.21},
                     {"osc.saw", 0.72},
                     {"osc.triangle", 0.25},
                     {"osc.noise", 0.03},
                     {"add.partials", 16},
                     {"add.slope", 1.35},
                     {"add.odd_even", 0.14},
                     {"add.stretch", 0.002},
                     {"add.shimmer", 0.025},
                     {"mix.engine0.filter_cutoff", 2600},
                     {"mix.engine0.filter_amount", 0.1},
                     {"mix.engine0.vibrato_rate", 4.8},
                     {"mix.engine0.vibrato_depth", 5},
                     {"mix.engine2.filter_cutoff", 3400},
                     {"mix.engine2.filter_amount", 0.08},
                     {"mix.engine2.vibrato_rate", 4.8},
                     {"mix.engine2.vibrato_depth", 5}});
  LayerEnvelopes(p, 0, 0.12, 0.35, 0.88, 0.24, 0.35);
  LayerEnvelopes(p, 2, 0.16, 0.45, 0.82, 0.3, 0.42);
  Gesture(i, "Pressure", "A stronger bow brings more harmonic energy and a little more level.",
          {Scale(89, 0.5f), Scale(111, 0.45f), Scale(73, 0.22f), Scale(6, 0.7f)});
  Gesture(i, "Attack", "Move from a quicker bow start to a gentler swell.",
          {Scale(85, 1.25f), Scale(107, 1.25f), Scale(91, 1.0f), Scale(113, 1.0f)});
  Gesture(i, "Warmth", "Emphasise the lower string body and soften its upper harmonics.",
          {Scale(59, 0.3f), Scale(89, -0.55f), Scale(111, -0.55f), Scale(6, -0.4f)});
  Gesture(i, "Movement", "Add gentle vibrato and a little harmonic motion.",
          {Scale(187, 1.5f), Scale(191, 1.5f), Scale(62, 1.0f)});
  Finish(i);
  return i;
}

Instrument Brass(bool horn) {
  Instrument i =
      horn ? StartingPoint("horn", "Horn", "Brass",
                           "Rounded brass with a slow pressure rise and a mellow sustained body.",
                           true)
           : StartingPoint(
                 "trumpet", "Trumpet", "Brass",
                 "Bright brass with a clear tongue attack and a sustained, expressive tone.", true);
  dsp::Patch& p = i.document.patch;
  const double attack = horn ? 0.09 : 0.025;
  Layers(p, horn ? 0.72f : 0.52f, horn ? 0.25f : 0.52f, 0.0f);
  SetPatchValues(p, {{"osc.saw", horn ? 0.55 : 0.82},
                     {"osc.triangle", horn ? 0.42 : 0.16},
                     {"osc.noise", 0.02},
                     {"mix.engine0.filter_cutoff", horn ? 1800.0 : 3400.0},
                     {"mix.engine0.filter_amount", horn ? 0.1 : 0.2},
                     {"mix.engine0.vibrato_rate", 5.2},
                     {"mix.engine0.vibrato_depth", horn ? 2.0 : 3.0},
                     {"mix.engine1.filter_cutoff", horn ? 2400.0 : 5200.0},
                     {"mix.engine1.filter_amount", 0.12},
                     {"mix.engine1.vibrato_rate", 5.2},
                     {"mix.engine1.vibrato_depth", horn ? 2.0 : 3.0},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", 1},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0.03},
                     {"fm.matrix.1", horn ? 0.75 : 1.75}});
  LayerEnvelopes(p, 0, attack, 0.18, 0.88, 0.14, 0.16);
  LayerEnvelopes(p, 1, 1.2 * attack, 0.22, 0.85, 0.12, 0.18);
  SetPatchEnvelope(p, Envelope("fm.op2.env", 1.5 * attack, 0.22, horn ? 0.65 : 0.78, 0.1));
  Gesture(i, "Breath", "Increase sustained energy and brightness together.",
          {Scale(73, 0.27f), Scale(74, 0.27f), Scale(89, 0.45f), Scale(100, 0.45f)});
  // Only the name and description differ here; horn and trumpet share the same four targets and
  // depths.
  Gesture(i, horn ? "Bloom" : "Bite",
          horn ? "Open the brass colour as the pressure develops."
               : "Bring forward the tongue attack and bright brass harmonics.",
          {Scale(46, 0.65f), Scale(28, -0.65f), Scale(92, -0.4f), Scale(6, 0.5f)});
  Gesture(i, "Roundness", "Soften the upper edge and favour the warmer brass body.",
          {Scale(89, -0.65f), Scale(100, -0.65f), Scale(46, -0.3f), Scale(74, -0.2f)});
  Gesture(i, "Expression", "Shape the breath onset and add restrained vibrato.",
          {Scale(85, 0.65f), Scale(96, 0.65f), Scale(187, 1.5f), Scale(189, 1.5f)});
  Finish(i);
  return i;
}

// Layer 2 stays off with weight 0, so only layers 0 and 1 get envelopes; op2's attack of 0.11 is
// slower than either layer's, 0.055 and 0.075.
Instrument Flute() {
  Instrument i =
      StartingPoint("flute", "Flute", "Woodwinds",
                    "A clear held tone with a soft blowing onset and a trace of breath.", true);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.72f, 0.28f, 0.0f);
  SetPatchValues(p, {{"osc.sine", 0.82},
                     {"osc.triangle", 0.16},
                     {"osc.noise", 0.02},
                     {"mix.engine0.filter_cutoff", 5200},
                     {"mix.engine0.filter_amount", 0.035},
                     {"mix.engine0.vibrato_rate", 5},
                     {"mix.engine0.vibrato_depth", 4},
                     {"mix.engine1.filter_cutoff", 4300},
                     {"mix.engine1.filter_amount", 0.04},
                     {"mix.engine1.vibrato_rate", 5},
                     {"mix.engine1.vibrato_depth", 4},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", 1},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0},
                     {"fm.matrix.1", 0.35}});
  LayerEnvelopes(p, 0, 0.055, 0.25, 0.94, 0.12, 0.15);
  LayerEnvelopes(p, 1, 0.075, 0.3, 0.88, 0.14, 0.2);
  SetPatchEnvelope(p, Envelope("fm.op2.env", 0.11, 0.25, 0.65, 0.12));
  Gesture(i, "Breath", "Give the held tone more energy and harmonic presence.",
          {Scale(73, 0.25f), Scale(74, 0.25f), Scale(46, 0.65f)});
  Gesture(i, "Air", "Bring out the air at the edge of the note.",
          {Scale(6, 1.4f), Scale(89, 0.4f)});
  Gesture(i, "Softness", "Ease into and out of the note with a rounder tone.",
          {Scale(85, 1.0f), Scale(96, 1.0f), Scale(28, 1.0f), Scale(88, 0.65f), Scale(99, 0.65f),
           Scale(46, -0.35f)});
  Gesture(i, "Movement", "Add gentle pitch movement to the held breath.",
          {Scale(187, 1.4f), Scale(189, 1.4f)});
  Finish(i);
  return i;
}

// All three layers play, so each gets its own envelopes and, in Finish, its own filter route.
Instrument Clarinet() {
  Instrument i = StartingPoint(
      "clarinet", "Clarinet", "Woodwinds",
      "A hollow reed tone with woody odd harmonics and a defined breath attack.", true);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.28f, 0.42f, 0.45f);
  SetPatchValues(p, {{"gain", 0.2},
                     {"osc.sine", 0.38},
                     {"osc.square", 0.6},
                     {"osc.noise", 0.02},
                     {"add.partials", 13},
                     {"add.slope", 1.8},
                     {"add.odd_even", 0.92},
                     {"add.stretch", 0},
                     {"add.shimmer", 0},
                     {"mix.engine0.filter_cutoff", 2500},
                     {"mix.engine0.filter_amount", 0.1},
                     {"mix.engine1.filter_cutoff", 4300},
                     {"mix.engine1.filter_amount", 0.1},
                     {"mix.engine2.filter_cutoff", 3600},
                     {"mix.engine2.filter_amount", 0.08},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", 2},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0},
                     {"fm.matrix.1", 1.3}});
  LayerEnvelopes(p, 0, 0.025, 0.2, 0.9, 0.1, 0.16);
  LayerEnvelopes(p, 1, 0.035, 0.2, 0.9, 0.1, 0.18);
  LayerEnvelopes(p, 2, 0.03, 0.24, 0.87, 0.12, 0.2);
  SetPatchEnvelope(p, Envelope("fm.op2.env", 0.05, 0.2, 0.72, 0.1));
  Gesture(i, "Reed", "Strengthen the reed edge and upper odd harmonics.",
          {Scale(46, 0.65f), Scale(59, -0.22f), Scale(100, 0.35f)});
  Gesture(
      i, "Breath", "Coordinate the sustained body and brightness.",
      {Scale(73, 0.22f), Scale(74, 0.22f), Scale(75, 0.22f), Scale(89, 0.35f), Scale(111, 0.35f)});
  Gesture(i, "Air", "Add breath texture around the focused reed tone.",
          {Scale(6, 1.5f), Scale(89, 0.35f)});
  Gesture(i, "Articulation", "Move from a rounded note entrance to a quicker tongue response.",
          {Scale(85, -1.1f), Scale(96, -1.1f), Scale(107, -1.1f), Scale(28, -0.8f),
           Scale(88, -0.5f), Scale(99, -0.5f), Scale(110, -0.5f)});
  Finish(i);
  return i;
}

// Only the FM layer plays, so Layers sets architecture to 1 and Finish adds a single route. The
// bell uses ratios 2.756 and 5.404 for operators 2 and 3, and the marimba uses 4 and 10.
Instrument Struck(bool bell) {
  Instrument i =
      bell ? StartingPoint("bell", "Bell", "Struck instruments",
                           "A bright metallic strike with inharmonic resonances and a long ring.",
                           false)
           : StartingPoint("marimba", "Marimba", "Struck instruments",
                           "A rounded mallet strike with a brief woody overtone and a soft body.",
                           false);
  dsp::Patch& p = i.document.patch;
  Layers(p, 0.0f, 1.0f, 0.0f);
  SetPatchValues(p, {{"gain", 0.28},
                     {"mix.engine1.filter_cutoff", bell ? 8500.0 : 3800.0},
                     {"mix.engine1.filter_amount", bell ? 0.15 : 0.25},
                     {"fm.op1.level", 0.85},
                     {"fm.op2.ratio", bell ? 2.756 : 4},
                     {"fm.op2.level", 1},
                     {"fm.op2.feedback", 0},
                     {"fm.matrix.1", bell ? 3.2 : 1.6},
                     {"fm.op3.ratio", bell ? 5.404 : 10},
                     {"fm.op3.level", bell ? 0.35 : 0.12},
                     {"fm.op3.feedback", 0},
                     {"fm.matrix.2", bell ? 0.85 : 0.22}});
  LayerEnvelopes(p, 1, bell ? 0.001 : 0.003, bell ? 3.4 : 1.25, 0, bell ? 1.1 : 0.28,
                 bell ? 0.7 : 0.1);
  SetPatchEnvelope(p, bell ? Envelope("fm.op2.env", 0.001, 1.8, 0, 0.7)
                           : Envelope("fm.op2.env", 0.001, 0.075, 0, 0.1));
  SetPatchEnvelope(p, bell ? Envelope("fm.op3.env", 0.001, 0.55, 0, 0.1)
                           : Envelope("fm.op3.env", 0.001, 0.045, 0, 0.1));
  Gesture(i, "Hardness", "Bring out the strike and its brighter overtones.",
          {Scale(46, 0.6f), Scale(47, 0.5f), Scale(100, 0.45f), Scale(96, -0.65f)});
  // Only this second gesture differs between bell and marimba; both fill the same four macro slots
  // in the same order.
  if (bell) {
    Gesture(i, "Material", "Shift the metallic overtone relationship around the bell's tuned body.",
            {Scale(25, 0.08f), Scale(32, 0.07f), Scale(47, 0.35f)});
  } else {
    Gesture(i, "Material", "Change the woody overtone balance while keeping the main pitch.",
            {Scale(46, 0.35f), Scale(33, 0.6f), Scale(29, 0.45f)});
  }
  Gesture(i, "Ring", "Lengthen the body and overtone tails together.",
          {Scale(97, 0.8f), Scale(99, 0.8f), Scale(29, 0.8f), Scale(31, 0.8f), Scale(36, 0.8f),
           Scale(38, 0.8f), Scale(17, 0.8f)});
  Gesture(i, "Damping", "Settle the overtones faster and shorten the ringing body.",
          {Scale(97, -0.75f), Scale(99, -0.75f), Scale(29, -1.1f), Scale(36, -1.1f),
           Scale(100, -0.4f), Scale(103, -0.7f)});
  Finish(i);
  return i;
}

}  // namespace instruments_detail

// The list is built on the first call through a static local, whose initialisation C++ runs once
// even with several callers, and then kept for the life of the program. Its order fixes the
// indices InstrumentForPatch returns, so inserting an entry shifts the later ones.
const std::vector<Instrument>& FactoryInstruments() {
  static const std::vector<Instrument> list = [] {
    using namespace instruments_detail;
    std::vector<Instrument> built;
    built.reserve(kFactoryInstrumentCount);
    built.push_back(Nylon());
    built.push_back(Harp());
    built.push_back(Cello());
    built.push_back(Brass(false));
    built.push_back(Brass(true));
    built.push_back(Flute());
    built.push_back(Clarinet());
    built.push_back(Struck(false));
    built.push_back(Struck(true));
    return built;
  }();
  return list;
}

// A patch matches an instrument when every macro control in that instrument's Playing section
// finds its patch macro present and carrying exactly the name Gesture wrote; the Space controls
// are skipped. Extra macros in the patch do not block a match. The first matching entry wins, and
// -1 means none matched.
int InstrumentForPatch(const dsp::Patch& patch) {
  const auto& list = FactoryInstruments();
  for (std::size_t index = 0; index < list.size(); ++index) {
    bool matches = true;
    for (const Control& control : list[index].recipe.sections.front().controls) {
      if (!IsRelativeMacro(control.id)) continue;
      const dsp::RelativeMacro& macro = patch.macro[control.id - dsp::kControlMacro1];
      // strnlen is bounded by the buffer, so a name that fills every byte without a terminating
      // zero is still read within the array.
      const std::string_view name(macro.name, ::strnlen(macro.name, sizeof macro.name));
      if (!macro.present || name != control.macro) {
        matches = false;
        break;
      }
    }
    if (matches) return static_cast<int>(index);
  }
  return -1;
}

}  // namespace vantorel::desktop::modelling
