/*
 * Builds the factory presets in code and joins them to the bundled bank. MakeFactoryPresets fills
 * one list in a fixed order. The originals are written straight into their preset's patch. Every
 * later category starts from a fresh default patch and goes through a per-category helper that
 * lays down a shared base, then the sound's own values and envelopes, and hands the result to one
 * add step that copies and sanitizes it. A finishing pass over the whole list, originals included,
 * sets the release flags and derives each preset's tags from its category, its architecture and
 * words in its name. MakeBundledPresets puts the bank's documents first and the code-built presets
 * after them.
 */
#include "desktop/browser/factory_presets.h"

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/browser/patch_values.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_tags.h"

namespace vantorel::desktop {
namespace {

using Values = std::initializer_list<PatchValue>;
using Envelope = PatchEnvelope;

// Short local names for the patch_values setters, so the preset tables below stay compact.
void Set(dsp::Patch& patch, std::string_view key, double value) {
  SetPatchValue(patch, key, value);
}
void SetValues(dsp::Patch& patch, Values values) {
  SetPatchValues(patch, values);
}
void SetEnvelope(dsp::Patch& patch, const Envelope& e) {
  SetPatchEnvelope(patch, e);
}
void SetText(dsp::Patch& patch, std::string_view key, std::string_view text) {
  SetPatchText(patch, key, text);
}

// A modulation slot driven by an expression, in Transform mode at full depth.
void SetExpressionRoute(dsp::Patch& patch, int slot, int destination, std::string_view expression) {
  // All of a slot's keys share one prefix; slot 1, for example, writes "mod.route1.enabled",
  // "mod.route1.source" and so on, up to "mod.route1.expression".
  const std::string prefix = "mod.route" + std::to_string(slot);
  Set(patch, prefix + ".enabled", 1);
  Set(patch, prefix + ".source", 9);
  Set(patch, prefix + ".destination", destination);
  Set(patch, prefix + ".mode", 2);
  Set(patch, prefix + ".depth", 1);
  SetText(patch, prefix + ".expression", expression);
}

// Destination ids for the expression routes below; each builder passes one of these to
// SetExpressionRoute.
constexpr int kBrightnessControl = 185;
constexpr int kFmMatrixOneControl = 46;
constexpr int kAdditiveSlopeControl = 59;
constexpr int kAdditiveShimmerControl = 62;

void ClearFmMatrix(dsp::Patch& patch) {
  // Every cell is zeroed through its "fm.matrix.N" key, with the count taken from the patch's own
  // matrix. Afterwards only the cells a preset sets by name carry any routing.
  for (std::size_t cell = 0; cell < patch.fm.matrix.size(); ++cell) {
    Set(patch, "fm.matrix." + std::to_string(cell), 0);
  }
}

// The architecture's word in a preset's tags.
const char* ArchitectureTagName(int architecture) {
  // Turns the patch's architecture number into its tag word: 0 subtractive, 1 fm, 2 additive, 3
  // retired, 4 hybrid, and "unknown" for any other value.
  switch (architecture) {
    case 0:
      return "subtractive";
    case 1:
      return "fm";
    case 2:
      return "additive";
    case 3:
      return "retired";
    case 4:
      return "hybrid";
    default:
      return "unknown";
  }
}

std::unique_ptr<dsp::Patch> NewPatch() {
  return std::make_unique<dsp::Patch>();
}

// ---- originals ------------------------------------------------------------------------------

void AddOriginals(std::vector<FactoryPreset>& list) {
  // Originals skip the shared add step: they get no description and no SanitizePatch, and their
  // values go straight onto the preset's default patch, followed by the one envelope.
  const auto add = [&](std::string_view name, Values values, Envelope env) {
    FactoryPreset preset;
    preset.name = std::string(name);
    preset.category = kOriginalsCategory;
    SetValues(preset.patch, values);
    SetEnvelope(preset.patch, env);
    list.push_back(std::move(preset));
  };
  // Architecture 4 with these hybrid weights, so the finishing pass tags it "hybrid" along with
  // its category.
  add("BLACK GLASS",
      {{"architecture", 4},
       {"gain", 0.22},
       {"hybrid.additive", 0.38},
       {"hybrid.fm", 0.3},
       {"hybrid.subtractive", 0.38},
       {"hybrid.wavetable", 0},
       {"osc.saw", 0.52},
       {"osc.sine", 0.16},
       {"osc.square", 0.04},
       {"unison.center", 1},
       {"unison.detune", 7.5},
       {"unison.phase", 0.55},
       {"unison.voices", 5},
       {"unison.width", 0.9},
       {"filter.cutoff", 6900},
       {"filter.drive", 0.13},
       {"filter.resonance", 0.22},
       {"fm.op2.level", 0.56},
       {"fm.op2.ratio", 2},
       {"fm.matrix.1", 2.3},
       {"add.partials", 22},
       {"add.shimmer", 0.22},
       {"add.slope", 1.35},
       {"fx.reverb_decay", 3.8},
       {"fx.reverb_mix", 0.18},
       {"fx.saturation", 0.08}},
      {"env", 0.012, 0.34, 0.67, 0.7, -0.42, -0.5, -0.58});
  // Architecture 0, so it is tagged "subtractive"; none of the words the finishing pass looks for
  // appear in its name.
  add("COPPER TEETH",
      {{"architecture", 0},
       {"gain", 0.23},
       {"osc.saw", 0.9},
       {"osc.sine", 0},
       {"osc.square", 0.16},
       {"unison.center", 1},
       {"unison.detune", 5},
       {"unison.phase", 0.28},
       {"unison.voices", 3},
       {"unison.width", 0.72},
       {"filter.cutoff", 1100},
       {"filter.drive", 0.38},
       {"filter.env", 0.62},
       {"filter.model", 1},
       {"filter.resonance", 0.34},
       {"fx.saturation", 0.12}},
      {"env", 0.004, 0.21, 0.56, 0.18, -0.7, -0.58, -0.62});
  // Architecture 1 ("fm"), with two matrix cells, 1 and 6, given as the modulation amounts.
  add("GLASS ANIMAL",
      {{"architecture", 1},
       {"gain", 0.21},
       {"fm.op1.level", 1},
       {"fm.op1.ratio", 1},
       {"fm.op2.level", 0.62},
       {"fm.op2.ratio", 3},
       {"fm.op3.level", 0.3},
       {"fm.op3.ratio", 7},
       {"fm.matrix.1", 3.9},
       {"fm.matrix.6", 1.6},
       {"fx.reverb_damping", 0.34},
       {"fx.reverb_decay", 5.2},
       {"fx.reverb_mix", 0.24}},
      {"env", 0.002, 0.8, 0.34, 1.35, -0.65, -0.42, -0.5});
  // Architecture 2 ("additive"); it sets only additive and effect keys and leaves the oscillator
  // mix at its defaults.
  add("CATHEDRAL DUST",
      {{"architecture", 2},
       {"gain", 0.18},
       {"add.odd_even", -0.22},
       {"add.partials", 38},
       {"add.shimmer", 0.58},
       {"add.slope", 1.55},
       {"add.stretch", 0.16},
       {"fx.chorus_mix", 0.11},
       {"fx.reverb_decay", 6.5},
       {"fx.reverb_mix", 0.31},
       {"fx.reverb_width", 1}},
      {"env", 0.28, 1.3, 0.72, 2.8, -0.25, -0.54, -0.62});
  // A second hybrid voice, using seven unison voices and the triangle oscillator that the other
  // originals leave alone.
  add("NEON FUR", {{"architecture", 4},         {"gain", 0.2},
                   {"hybrid.additive", 0.42},   {"hybrid.fm", 0.12},
                   {"hybrid.subtractive", 0.6}, {"hybrid.wavetable", 0},
                   {"osc.saw", 0.68},           {"osc.triangle", 0.18},
                   {"unison.center", 0.88},     {"unison.detune", 13},
                   {"unison.phase", 0.82},      {"unison.voices", 7},
                   {"unison.width", 1},         {"filter.cutoff", 2700},
                   {"filter.drive", 0.2},       {"filter.resonance", 0.12},
                   {"add.odd_even", 0.3},       {"add.partials", 15},
                   {"add.slope", 2.1},          {"fx.chorus_mix", 0.08},
                   {"fx.reverb_mix", 0.12}},
      {"env", 0.018, 0.42, 0.74, 0.55, -0.45, -0.56, -0.58});
  // Architecture 0 with filter key tracking, the only original that sets filter.keytrack.
  add("NINE VOLTS",
      {{"architecture", 0},
       {"gain", 0.28},
       {"osc.saw", 0.4},
       {"osc.sine", 0.25},
       {"osc.square", 0.44},
       {"filter.cutoff", 420},
       {"filter.drive", 0.52},
       {"filter.env", 0.35},
       {"filter.keytrack", 0.42},
       {"filter.model", 1},
       {"filter.resonance", 0.16},
       {"fx.saturation", 0.18}},
      {"env", 0.002, 0.12, 0.66, 0.15, -0.7, -0.66, -0.65});
  // The last original; it closes the list's first block of seven presets, which carries no
  // description.
  add("SLOW SIGNAL",
      {{"architecture", 4},
       {"gain", 0.18},
       {"hybrid.additive", 0.74},
       {"hybrid.fm", 0.24},
       {"hybrid.subtractive", 0.22},
       {"hybrid.wavetable", 0},
       {"osc.saw", 0.2},
       {"osc.sine", 0.3},
       {"unison.center", 1},
       {"unison.detune", 4},
       {"unison.phase", 0.65},
       {"unison.voices", 5},
       {"unison.width", 0.88},
       {"fm.op2.ratio", 1.5},
       {"fm.matrix.1", 1.25},
       {"add.partials", 31},
       {"add.slope", 1.15},
       {"add.stretch", 0.08},
       {"fx.reverb_damping", 0.64},
       {"fx.reverb_decay", 8},
       {"fx.reverb_mix", 0.38}},
      {"env", 0.42, 1.9, 0.82, 3.8, -0.22, -0.48, -0.58});
}

// ---- FM ---------------------------------------------------------------------------------------

void ApplyFmBase(dsp::Patch& patch) {
  // Shared ground for every FM sound: a single unison voice, a neutral filter, operator 1 at full
  // level and operator 4 silent. A preset's own values are applied after this, so a key it
  // repeats, such as fm.op2.feedback, wins.
  SetValues(patch, {{"architecture", 1},
                    {"gain", 0.22},
                    {"unison.voices", 1},
                    {"filter.drive", 0},
                    {"filter.env", 0},
                    {"filter.keytrack", 0},
                    {"filter.resonance", 0},
                    {"fm.op1.feedback", 0},
                    {"fm.op1.level", 1},
                    {"fm.op4.feedback", 0},
                    {"fm.op4.level", 0}});
  ClearFmMatrix(patch);
}

}  // namespace

std::vector<FactoryPreset> MakeFactoryPresets() {
  std::vector<FactoryPreset> list;
  // A capacity hint only. The code below adds 28 presets (7 originals, 8 FM, 5 basses, 4 evolving,
  // 4 atmospheres), and the vector grows if the constant is smaller.
  list.reserve(kCodeBuiltPresetCount);
  AddOriginals(list);

  // Every other category goes through this step, which cleans the patch as a loaded file is.
  const auto add = [&](std::string_view name, const dsp::Patch& patch, std::string_view category,
                       std::string_view description) {
    FactoryPreset preset;
    preset.name = std::string(name);
    // The patch is copied first and sanitized afterwards, so sanitizing sees every value the
    // builder set.
    preset.patch = patch;
    dsp::SanitizePatch(preset.patch);
    preset.category = category;
    preset.description = description;
    list.push_back(std::move(preset));
  };

  const auto fm = [&](std::string_view name, std::string_view description, Values values,
                      std::initializer_list<Envelope> envelopes) {
    auto patch = NewPatch();
    // Order matters: the base, then the sound's values, then each envelope, so later settings
    // override earlier ones for the same key.
    ApplyFmBase(*patch);
    SetValues(*patch, values);
    for (const Envelope& e : envelopes) SetEnvelope(*patch, e);
    add(name, *patch, kFmCategory, description);
  };
  // Two matrix cells, 1 and 2, are set; the base zeroed every other cell. The name holds "TINES",
  // so the finishing pass adds "keys", "soft" and "electric".
  fm("FM / VELVET TINES",
     "Rounded electric keys with a short high tine; play softly or as close chords.",
     {{"filter.cutoff", 18000},
      {"fm.op2.feedback", 0},
      {"fm.op2.level", 0.7},
      {"fm.op2.ratio", 1},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.28},
      {"fm.op3.ratio", 14},
      {"fm.matrix.1", 2.8},
      {"fm.matrix.2", 1.1},
      {"fx.chorus_mix", 0.09},
      {"fx.reverb_mix", 0.1},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.1}},
     {{"env", 0.002, 1.9, 0.34, 0.9},
      {"fm.op1.env", 0.002, 1.8, 0.65, 0.7},
      {"fm.op2.env", 0.001, 0.8, 0.12, 0.32},
      {"fm.op3.env", 0.001, 0.12, 0, 0.12}});
  // The name holds "WIRE", so the finishing pass adds "pluck".
  fm("FM / RUBBER WIRE", "Plucked low-register wire with a woody attack and tight tail.",
     {{"filter.cutoff", 18000},
      {"fm.op2.feedback", 0.1},
      {"fm.op2.level", 0.72},
      {"fm.op2.ratio", 3},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.38},
      {"fm.op3.ratio", 2},
      {"fm.matrix.1", 3.2},
      {"fm.matrix.6", 1.6},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.18}},
     {{"env", 0.001, 0.45, 0.12, 0.18},
      {"fm.op1.env", 0.001, 0.55, 0.18, 0.2},
      {"fm.op2.env", 0.001, 0.14, 0.02, 0.13},
      {"fm.op3.env", 0.001, 0.24, 0.03, 0.12}});
  // Non-integer ratios (2.756 and 5.404) on the modulating operators. The name holds "PORCELAIN",
  // which adds "bell", "bright" and "metallic".
  fm("FM / PORCELAIN", "Inharmonic bell, bright at the strike and softer through its decay.",
     {{"filter.cutoff", 18000},
      {"fm.op2.feedback", 0},
      {"fm.op2.level", 0.66},
      {"fm.op2.ratio", 2.756},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.3},
      {"fm.op3.ratio", 5.404},
      {"fm.matrix.1", 3.3},
      {"fm.matrix.2", 1.8},
      {"fx.reverb_decay", 4.8},
      {"fx.reverb_mix", 0.22},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.1}},
     {{"env", 0.001, 3.6, 0.03, 2.8},
      {"fm.op1.env", 0.001, 4, 0, 2.7},
      {"fm.op2.env", 0.001, 2.4, 0, 1.8},
      {"fm.op3.env", 0.001, 1.3, 0, 1}});
  // The name holds "BRASS", which adds "brass"; this sound sets vibrato depth but leaves its rate
  // at the default.
  fm("FM / SOFT BRASS", "A swelling harmonic brass voice; controlled brightness for chord playing.",
     {{"filter.cutoff", 6800},
      {"fm.op2.feedback", 0.1},
      {"fm.op2.level", 0.64},
      {"fm.op2.ratio", 1},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.22},
      {"fm.op3.ratio", 2},
      {"fm.matrix.1", 2.2},
      {"fm.matrix.6", 1.1},
      {"mix.engine1.vibrato_depth", 3.5},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.22}},
     {{"env", 0.09, 0.35, 0.8, 0.4},
      {"fm.op1.env", 0.02, 0.3, 0.85, 0.4},
      {"fm.op2.env", 0.08, 0.3, 0.62, 0.35},
      {"fm.op3.env", 0.04, 0.45, 0.55, 0.3}});
  // The name holds "REED", which adds "lead"; unlike SOFT BRASS, this sound sets the vibrato rate
  // as well as the depth.
  fm("FM / NIGHT REED", "Odd-harmonic reed with gentle vibrato; a lyrical middle-register voice.",
     {{"filter.cutoff", 5200},
      {"fm.op2.feedback", 0.07},
      {"fm.op2.level", 0.38},
      {"fm.op2.ratio", 3},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.18},
      {"fm.op3.ratio", 5},
      {"fm.matrix.1", 1.7},
      {"fm.matrix.2", 0.7},
      {"mix.engine1.vibrato_depth", 5},
      {"mix.engine1.vibrato_rate", 4.7},
      {"fx.reverb_mix", 0.13},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.1}},
     {{"env", 0.025, 0.3, 0.85, 0.38},
      {"fm.op1.env", 0.002, 1.8, 0.65, 0.7},
      {"fm.op2.env", 0.04, 0.28, 0.64, 0.3},
      {"fm.op3.env", 0.08, 0.38, 0.5, 0.4}});
  // Operator 3's level is zeroed and it gets no envelope, so only the first three envelopes are
  // given. "BASS" in the name adds "bass" even though this is an FM preset.
  fm("FM / POCKET BASS", "Compact percussive bass with a rounded fundamental and quick bite.",
     {{"filter.cutoff", 4300},
      {"fm.op2.feedback", 0.25},
      {"fm.op2.level", 0.8},
      {"fm.op2.ratio", 1},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0},
      {"fm.matrix.1", 4.2},
      {"fx.saturation", 0.07},
      {"fx.warmth", 0.25}},
     {{"env", 0.001, 0.24, 0.68, 0.14},
      {"fm.op1.env", 0.001, 0.4, 0.64, 0.14},
      {"fm.op2.env", 0.001, 0.09, 0.12, 0.1}});
  // The only FM sound with delay. The name holds "SEEDS", which adds "pluck".
  fm("FM / GLASS SEEDS", "Delicate glass plucks with a dotted-eighth echo.",
     {{"filter.cutoff", 18000},
      {"fm.op2.feedback", 0},
      {"fm.op2.level", 0.65},
      {"fm.op2.ratio", 2},
      {"fm.op3.feedback", 0},
      {"fm.op3.level", 0.3},
      {"fm.op3.ratio", 7},
      {"fm.matrix.1", 2.5},
      {"fm.matrix.6", 2},
      {"fx.delay_feedback", 0.22},
      {"fx.delay_mix", 0.12},
      {"fx.reverb_mix", 0.12},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.1},
      {"tempo.control147", 15}},
     {{"env", 0.001, 0.65, 0, 0.35},
      {"fm.op1.env", 0.001, 0.9, 0, 0.5},
      {"fm.op2.env", 0.001, 0.2, 0, 0.15},
      {"fm.op3.env", 0.001, 0.055, 0, 0.08}});
  // The name holds "SILK", which adds "pad".
  fm("FM / SILK CURRENT", "Soft detuned FM pad with slowly arriving upper harmonics.",
     {{"filter.cutoff", 18000},
      {"fm.op2.feedback", 0},
      {"fm.op2.level", 0.58},
      {"fm.op2.ratio", 1.001},
      {"fm.op3.feedback", 0.08},
      {"fm.op3.level", 0.28},
      {"fm.op3.ratio", 2},
      {"fm.matrix.1", 1.8},
      {"fm.matrix.6", 1.2},
      {"fx.chorus_mix", 0.12},
      {"fx.reverb_decay", 4.2},
      {"fx.reverb_mix", 0.2},
      {"fx.saturation", 0.025},
      {"fx.warmth", 0.1}},
     {{"env", 0.35, 1.5, 0.8, 2.5},
      {"fm.op1.env", 0.4, 2, 0.8, 2.4},
      {"fm.op2.env", 0.45, 1.8, 0.65, 2},
      {"fm.op3.env", 0.8, 2.6, 0.6, 2.2}});

  // ---- ladder basses ----
  const auto bass = [&](std::string_view name, std::string_view description, Values values,
                        Envelope env, double filterDecay) {
    auto patch = NewPatch();
    // Shared ground for every bass: the filter is left wide open at 24000 and neutral, and the
    // per-engine ladder settings given in each call shape the sound instead. Delay and reverb are
    // off.
    SetValues(*patch, {{"architecture", 0},
                       {"gain", 0.25},
                       {"classic.osc1Level", 0.8},
                       {"unison.voices", 1},
                       {"filter.cutoff", 24000},
                       {"filter.drive", 0},
                       {"filter.env", 0},
                       {"filter.keytrack", 0},
                       {"filter.resonance", 0},
                       {"mix.engine0.filter_model", 1},
                       {"fx.delay_mix", 0},
                       {"fx.reverb_mix", 0},
                       {"performance.voice_mode", 1}});
    SetValues(*patch, values);
    SetEnvelope(*patch, env);
    // A filter envelope is added to every bass, and only its second number changes from sound to
    // sound; WALNUT passes 0.22, so it gets {0.001, 0.22, 0.06, 0.16}.
    SetEnvelope(*patch, Envelope{"mix.engine0.filter_env", 0.001, filterDecay, 0.06, 0.16});
    add(name, *patch, kLadderBassesCategory, description);
  };
  // Like every ladder bass, this is tagged "bass", "warm" and "mono" by category, and "BASS" in
  // the name appends "bass" again; both copies reach io::NormalizeTags.
  bass("BASS / WALNUT",
       "Round two-oscillator ladder bass with a triangle sub and short filter contour.",
       {{"osc.saw", 0.74},
        {"osc.sine", 0.18},
        {"osc.square", 0.08},
        {"classic.osc2Level", 0.22},
        {"classic.osc2Tune", -12},
        {"classic.osc2_wave", 2},
        {"mix.engine0.drive", 0.2},
        {"mix.engine0.filter_amount", 0.38},
        {"mix.engine0.filter_cutoff", 380},
        {"mix.engine0.filter_resonance", 0.22},
        {"fx.saturation", 0.06},
        {"fx.warmth", 0.2}},
       {"env", 0.003, 0.24, 0.7, 0.18}, 0.22);
  // This bass also sets a pulse width for its square oscillator and uses the shortest filter decay
  // of the five, 0.14.
  bass("BASS / SQUARE POCKET", "A hollow square-wave bass with a quick, rounded filter snap.",
       {{"osc.pulse_width", 0.36},
        {"osc.saw", 0.18},
        {"osc.sine", 0.18},
        {"osc.square", 0.72},
        {"classic.osc2Level", 0.16},
        {"classic.osc2Tune", -12},
        {"classic.osc2_wave", 2},
        {"mix.engine0.drive", 0.2},
        {"mix.engine0.filter_amount", 0.46},
        {"mix.engine0.filter_cutoff", 240},
        {"mix.engine0.filter_resonance", 0.32},
        {"fx.saturation", 0.06},
        {"fx.warmth", 0.2}},
       {"env", 0.003, 0.24, 0.48, 0.18}, 0.14);
  // Its second oscillator is a saw at the same tune, with a fine offset of 5.5, instead of the sub
  // an octave down that the other basses use.
  bass("BASS / DOUBLE COPPER", "Two gently detuned saws with a driven ladder edge.",
       {{"osc.saw", 0.92},
        {"osc.sine", 0.08},
        {"osc.square", 0.08},
        {"classic.osc2Fine", 5.5},
        {"classic.osc2Level", 0.4},
        {"classic.osc2Tune", 0},
        {"classic.osc2_wave", 0},
        {"mix.engine0.drive", 0.36},
        {"mix.engine0.filter_amount", 0.38},
        {"mix.engine0.filter_cutoff", 580},
        {"mix.engine0.filter_resonance", 0.22},
        {"fx.saturation", 0.06},
        {"fx.warmth", 0.28}},
       {"env", 0.003, 0.24, 0.7, 0.18}, 0.22);
  // This bass has the lowest filter cutoff (180) and the least filter amount of the five.
  bass("BASS / SUBMARINE", "Deep sustained bass with restrained upper harmonics and a soft onset.",
       {{"osc.saw", 0.35},
        {"osc.sine", 0.6},
        {"osc.square", 0},
        {"classic.osc2Level", 0.12},
        {"classic.osc2Tune", -12},
        {"classic.osc2_wave", 2},
        {"mix.engine0.drive", 0.2},
        {"mix.engine0.filter_amount", 0.16},
        {"mix.engine0.filter_cutoff", 180},
        {"mix.engine0.filter_resonance", 0.12},
        {"fx.saturation", 0.06},
        {"fx.warmth", 0.2}},
       {"env", 0.008, 0.35, 0.86, 0.27}, 0.22);
  // This bass has the highest resonance (0.56) and the longest filter decay of the five, 0.28.
  bass("BASS / AMBER BITE", "A resonant, articulate bass for short rhythmic notes.",
       {{"osc.saw", 0.74},
        {"osc.sine", 0.18},
        {"osc.square", 0.08},
        {"classic.osc2Level", 0.22},
        {"classic.osc2Tune", -12},
        {"classic.osc2_wave", 2},
        {"mix.engine0.drive", 0.28},
        {"mix.engine0.filter_amount", 0.55},
        {"mix.engine0.filter_cutoff", 310},
        {"mix.engine0.filter_resonance", 0.56},
        {"fx.saturation", 0.1},
        {"fx.warmth", 0.2}},
       {"env", 0.003, 0.18, 0.36, 0.18}, 0.28);

  // ---- evolving: one template, opening up a little more with each sound ----
  struct Evolving {
    std::string_view name;
    std::string_view description;
  };
  // Sounds are matched to the loop by index, so the loop bound of 4 must match the count of
  // entries here.
  constexpr Evolving kEvolving[] = {
      {"EVOLVE / BLUE HOUR", "A warm pad opening and closing over eight beats."},
      {"EVOLVE / SLOW ORBIT", "FM color circles slowly above a steady additive body."},
      {"EVOLVE / PAPER AURORA", "A delicate harmonic veil with a four-bar breathing contour."},
      {"EVOLVE / TIDAL GLASS", "Long brightening motion and restrained harmonic air."},
  };
  for (int i = 0; i < 4; ++i) {
    auto patch = NewPatch();
    // Each step slows the onset and brightens the tone: i from 0 to 3 gives an attack of 0.6,
    // 0.85, 1.1 and 1.35, add.partials of 20, 24, 28 and 32, and fx.brightness of 3800, 4400, 5000
    // and 5600.
    const double attack = 0.6 + 0.25 * i;
    SetValues(*patch, {{"architecture", 4},
                       {"gain", 0.19},
                       {"hybrid.subtractive", 0.25},
                       {"hybrid.fm", 0.25},
                       {"hybrid.additive", 0.5},
                       {"hybrid.wavetable", 0},
                       {"unison.voices", 3},
                       {"unison.detune", 5},
                       {"filter.cutoff", 18000},
                       {"filter.resonance", 0},
                       {"filter.drive", 0},
                       {"filter.keytrack", 0},
                       {"filter.env", 0},
                       {"fm.op1.level", 1},
                       {"fm.op1.feedback", 0},
                       {"fm.op2.ratio", 2},
                       {"fm.op2.level", 0.4},
                       {"fm.op2.feedback", 0},
                       {"fm.op3.level", 0},
                       {"fm.op3.feedback", 0},
                       {"fm.op4.level", 0},
                       {"fm.op4.feedback", 0},
                       {"add.partials", 20.0 + 4 * i},
                       {"add.slope", 1.8},
                       {"add.shimmer", 0.12},
                       {"fx.saturation", 0.025},
                       {"fx.warmth", 0.1},
                       {"fx.chorus_mix", 0.08},
                       {"fx.reverb_mix", 0.22},
                       {"fx.reverb_decay", 4.5},
                       {"fx.brightness", 3800.0 + 600 * i}});
    // The matrix is cleared after the values so that cell 1, set next, is the only FM routing.
    ClearFmMatrix(*patch);
    Set(*patch, "fm.matrix.1", 1.7);
    SetEnvelope(*patch, Envelope{"env", attack, 2, 0.8, 2.8});
    SetEnvelope(*patch, Envelope{"fm.op1.env", attack, 2, 0.8, 2.8});
    SetEnvelope(*patch, Envelope{"fm.op2.env", 0.8, 2, 0.6, 2.5});
    // Every evolving sound moves brightness over eight beats in slot 0. Slot 1 is used only by
    // SLOW ORBIT (i 1), on FM matrix cell one, and by PAPER AURORA (i 2), on the additive slope;
    // BLUE HOUR and TIDAL GLASS keep just the one route.
    SetExpressionRoute(*patch, 0, kBrightnessControl, "oscillate(0.25, beats(8))");
    if (i == 1) SetExpressionRoute(*patch, 1, kFmMatrixOneControl, "oscillate(0.18, beats(16))");
    if (i == 2) SetExpressionRoute(*patch, 1, kAdditiveSlopeControl, "oscillate(0.12, beats(16))");
    add(kEvolving[i].name, *patch, kEvolvingCategory, kEvolving[i].description);
  }

  // ---- atmospheres ----
  const auto atmosphere = [&](std::string_view name, std::string_view description, Values values,
                              bool brightnessRoute) {
    auto patch = NewPatch();
    // The base sets no architecture; each call supplies one through its values.
    SetValues(*patch, {{"gain", 0.18},
                       {"hybrid.additive", 0.64},
                       {"hybrid.fm", 0.1},
                       {"hybrid.subtractive", 0.08},
                       {"hybrid.wavetable", 0},
                       {"unison.detune", 4},
                       {"unison.voices", 2},
                       {"filter.cutoff", 8500},
                       {"filter.env", 0},
                       {"filter.resonance", 0.05},
                       {"add.partials", 24},
                       {"add.shimmer", 0.25},
                       {"add.slope", 1.8},
                       {"fx.reverb_damping", 0.65},
                       {"fx.reverb_mix", 0.28},
                       {"fx.warmth", 0.08}});
    SetEnvelope(*patch, Envelope{"env", 1.2, 2.5, 0.78, 3.4});
    SetEnvelope(*patch, Envelope{"fm.op1.env", 1.2, 2.5, 0.78, 3.4});
    // The shimmer route goes into slot 0 before the sound's values, which set no route keys, so
    // every atmosphere keeps it.
    SetExpressionRoute(*patch, 0, kAdditiveShimmerControl, "oscillate(0.15, beats(16))");
    SetValues(*patch, values);
    if (brightnessRoute) {
      SetExpressionRoute(*patch, 1, kBrightnessControl, "oscillate(0.25, beats(16))");
    }
    add(name, *patch, kAtmospheresCategory, description);
  };
  // Architecture 2 tags this one "additive"; the other three atmospheres are hybrid. Stretch and
  // reverb decay rise across the four sounds, from 0 and 5.5 up to 0.036 and 7.3.
  atmosphere("ATMOS / DISTANT CHOIR",
             "Soft additive choir, voiced for slow changes and spacious chords.",
             {{"architecture", 2}, {"add.stretch", 0}, {"fx.reverb_decay", 5.5}}, false);
  atmosphere("ATMOS / FROST WINDOW", "A warm harmonic bed moves gently.",
             {{"architecture", 4}, {"add.stretch", 0.012}, {"fx.reverb_decay", 6.1}}, false);
  atmosphere("ATMOS / LOW TIDE", "A restrained upper shimmer drifts through a spacious wash.",
             {{"architecture", 4},
              {"add.stretch", 0.024},
              {"fx.brightness", 2200},
              {"fx.reverb_decay", 6.7}},
             false);
  // The only atmosphere with the brightness route in slot 1, so its tone moves along with the
  // shimmer.
  atmosphere("ATMOS / AFTER THE RAIN", "A spacious wash whose tone slowly opens and returns.",
             {{"architecture", 4},
              {"add.stretch", 0.036},
              {"fx.brightness", 4000},
              {"fx.reverb_decay", 7.3}},
             true);

  // ---- finishing pass ----
  std::erase_if(list, [](const FactoryPreset& preset) { return preset.name.empty(); });
  for (FactoryPreset& preset : list) {
    // Only the main envelope releases: the layers' own amp envelopes follow it.
    preset.patch.release_enabled.fill(false);
    preset.patch.release_enabled[0] = true;
    preset.patch.release_stages_resolved = true;

    // The category and the architecture word are joined with a comma and parsed the way a typed
    // tag line would be; for example, "BASS / WALNUT" starts from its category and "subtractive".
    std::string text = std::string(preset.category) + ", " +
                       ArchitectureTagName(static_cast<int>(preset.patch.architecture));
    std::vector<std::string> tags = io::ParseTags(text);
    const auto append = [&](std::initializer_list<const char*> more) {
      tags.insert(tags.end(), more.begin(), more.end());
    };
    // A case-sensitive search anywhere in the full name, so "FM / POCKET BASS" matches "BASS".
    const auto has = [&](const char* word) { return preset.name.find(word) != std::string::npos; };
    if (preset.category == kLadderBassesCategory) append({"bass", "warm", "mono"});
    if (preset.category == kEvolvingCategory || preset.category == kAtmospheresCategory)
      append({"pad", "slow", "poly"});
    if (has("TINES")) append({"keys", "soft", "electric"});
    if (has("PORCELAIN")) append({"bell", "bright", "metallic"});
    if (has("BASS")) append({"bass"});
    if (has("WIRE") || has("SEEDS")) append({"pluck"});
    if (has("BRASS")) append({"brass"});
    if (has("REED")) append({"lead"});
    if (has("SILK")) append({"pad"});
    preset.tags = io::NormalizeTags(tags);
  }
  return list;
}

std::vector<FactoryPreset> MakeBundledPresets() {
  std::vector<FactoryPreset> built = MakeFactoryPresets();
  std::vector<FactoryPreset> list;
  list.reserve(kFactoryBankSize + built.size());
  // Bank presets keep their document's name, patch, tags and snapshots and come before every
  // code-built preset. They are given no description and are not sanitized here.
  for (const io::PatchDocument& document : FactoryBankDocuments()) {
    FactoryPreset preset;
    preset.name = document.name;
    preset.patch = document.patch;
    preset.category = kBankCategory;
    preset.tags = document.tags;
    preset.snapshots = document.snapshots;
    list.push_back(std::move(preset));
  }
  // The code-built presets follow in the order MakeFactoryPresets made them.
  for (FactoryPreset& preset : built) list.push_back(std::move(preset));
  return list;
}

}  // namespace vantorel::desktop
