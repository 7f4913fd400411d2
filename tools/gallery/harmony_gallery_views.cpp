/*
 * Builds the chord sketchpad, the chord keyboard and the rhythm editor in fixed states from a copy
 * of the gallery patch. Each factory changes only the part its view shows, either the keyboard's
 * progression or the rhythm modules, and hands that copy to the view. It then drives the view's
 * own calls (selection, remembered motion, playheads, a button's onClick), so the picture shows an
 * edited, playing state. Paired factories differ only in the flag that opens the extra area and in
 * the height this gives the view.
 */
#include "tools/gallery/harmony_gallery_views.h"

#include <cmath>

#include "desktop/harmony/chord_keyboard_view.h"
#include "desktop/harmony/chord_progressions.h"
#include "desktop/harmony/chord_sketchpad.h"
#include "desktop/harmony/rhythm_editor.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::gallery {
namespace {

// The gallery sound with the "Soul turnaround" progression on its pads.
dsp::Patch WithProgression(const dsp::Patch& sound) {
  // Works on a copy so context.patch keeps its own keyboard; only performance.keyboard is
  // replaced.
  dsp::Patch patch = sound;
  patch.performance.keyboard =
      desktop::harmony::BuildProgression(2, 0, desktop::harmony::Voicing::Open, true, {}, 48);
  return patch;
}

std::unique_ptr<desktop::ChordSketchpad> Sketchpad(const GalleryContext& context, bool editing) {
  auto pad = std::make_unique<desktop::ChordSketchpad>();
  const dsp::Patch patch = WithProgression(context.patch);
  pad->SetPatch(patch);
  // Show the motion of an edit on two pads, as after a transpose.
  dsp::ChordKeyboard before = patch.performance.keyboard;
  // Only the copy in before is changed, so RememberMotion receives an earlier chord that differs
  // from the patch's current chord on pad 1; pad 2 gets the same treatment with an inversion.
  desktop::harmony::Transpose(before.chord[1], -2);
  pad->RememberMotion(1, before.chord[1], patch.performance.keyboard.chord[1]);
  desktop::harmony::Invert(before.chord[2], -1);
  pad->RememberMotion(2, before.chord[2], patch.performance.keyboard.chord[2]);
  pad->Select(1);
  // Runs the button's handler directly, as a click would; the sketchpad must already have set
  // onClick, since calling an empty std::function throws.
  if (editing) pad->editButton.onClick();
  pad->setSize(980, editing ? 900 : 640);
  return pad;
}

}  // namespace

std::unique_ptr<juce::Component> MakeChordSketchpad(const GalleryContext& context) {
  return Sketchpad(context, false);
}

std::unique_ptr<juce::Component> MakeChordSketchpadEditing(const GalleryContext& context) {
  return Sketchpad(context, true);
}

std::unique_ptr<juce::Component> MakeChordKeyboard(const GalleryContext& context) {
  auto view = std::make_unique<desktop::ChordKeyboardView>();
  view->setSize(1180, 150);
  const dsp::Patch patch = WithProgression(context.patch);
  view->patch = patch;
  view->SetBank(patch.performance.keyboard);
  view->KeyState(2, true);  // one pad sounding
  view->Select(4, false);   // another in the note editor
  return view;
}

namespace {

std::unique_ptr<desktop::RhythmEditor> Rhythm(const GalleryContext& context, bool more) {
  dsp::Patch patch = context.patch;
  // Clearing the rhythm first keeps the index AddRhythmModule returns independent of any modules
  // already in the gallery patch.
  patch.rhythm = {};
  const int first = dsp::AddRhythmModule(patch.rhythm, true);
  dsp::AddRhythmModule(patch.rhythm, false);
  auto& module = patch.rhythm.modules[static_cast<std::size_t>(first)];
  module.length = 24;
  // Only the first 16 of the 24 steps are written here. Values run from 0.35 at s = 0 to about
  // 0.94 at s = 2 (|sin 1.4| ≈ 0.985), and steps 3, 8 and 13 are switched off.
  for (std::size_t s = 0; s < 16; ++s) {
    module.step[s].value = 0.35f + 0.6f * static_cast<float>(std::abs(std::sin(0.7 * s)));
    module.step[s].enabled = s % 5 != 3;
  }
  module.route[0] = {true, dsp::kControlCutoff, dsp::RhythmRouteMode::Add, 0.4f};
  // Runs the hand-set length, steps and route through SanitizePatch before the editor sees them.
  dsp::SanitizePatch(patch);
  auto editor = std::make_unique<desktop::RhythmEditor>();
  editor->SetPatch(patch);
  editor->Select(first);
  // There is one entry per module; only the drawn module gets a playhead, at step 5, and the other
  // entries stay -1.
  std::array<int, dsp::kRhythmModuleCount> heads{};
  heads.fill(-1);
  heads[static_cast<std::size_t>(first)] = 5;
  editor->SetPlayheads(heads);
  if (more) editor->moreButton.onClick();
  editor->setSize(1000, more ? 720 : 520);
  return editor;
}

}  // namespace

std::unique_ptr<juce::Component> MakeRhythmEditor(const GalleryContext& context) {
  return Rhythm(context, false);
}

std::unique_ptr<juce::Component> MakeRhythmEditorMore(const GalleryContext& context) {
  return Rhythm(context, true);
}

}  // namespace vantorel::gallery
