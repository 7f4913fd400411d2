// Every harmony and rhythm view over random sounds, at sizes up to the largest window (each
// from its smallest), under random drags: children stay inside their parent, a new patch is never
// reported back as an edit, and nothing the views hand up holds a note outside the MIDI range.
#include <gtest/gtest.h>

#include <random>

#include "desktop/design/panel_random.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/harmony/chord_keyboard_view.h"
#include "desktop/harmony/chord_sketchpad.h"
#include "desktop/harmony/rhythm_editor.h"
#include "desktop/synthetic_events.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// Builds a sanitized random patch from one seed. The chord pads are randomized first, then each of
// the three arp modules gets seed + module so that they differ, and the keyboard is enabled for
// even seeds only.
dsp::Patch RandomSound(std::uint64_t seed) {
  dsp::Patch patch;
  patch = panel_random::Randomize(patch, dsp::RandomPanel::ChordPads, seed);
  for (int module = 0; module < 3; ++module)
    patch = panel_random::RandomizeArp(patch, module, seed + static_cast<std::uint64_t>(module));
  patch.performance.keyboard.enabled = seed % 2 == 0;
  dsp::SanitizePatch(patch);
  return patch;
}

// Fails for any visible child whose bounds leave the parent's local bounds. A child with zero
// width or height passes wherever it sits.
void ExpectChildrenInside(const juce::Component& parent) {
  for (const auto* child : parent.getChildren()) {
    if (!child->isVisible()) continue;
    SCOPED_TRACE(child->getComponentID());
    EXPECT_TRUE(parent.getLocalBounds().contains(child->getBounds()) || child->getWidth() == 0 ||
                child->getHeight() == 0)
        << child->getBounds().toString() << " in " << parent.getLocalBounds().toString();
  }
}

// A chord counts as in range when its count fits the note array and each counted note is at most
// 127. Slots past count are not looked at.
bool ChordInRange(const dsp::KeyboardChord& chord) {
  if (chord.count > dsp::kChordNoteCount) return false;
  for (std::size_t i = 0; i < chord.count; ++i)
    if (chord.note[i] > 127) return false;
  return true;
}

class HarmonyViewsSweep : public control_test::ComponentTest {};

TEST_F(HarmonyViewsSweep, RandomSoundsSizesAndDrags) {
  std::mt19937_64 random(20261214);
  ChordKeyboardView keyboard;
  ChordSketchpad sketchpad;
  RhythmEditor rhythm;
  int reported = 0;
  bool rangeKept = true;
  // The callbacks below all bump reported, which must stay at 0 across SetBank and SetPatch.
  // onChord only checks the range of the chord it hands up.
  keyboard.onChord = [&](const dsp::KeyboardChord& c) { rangeKept = rangeKept && ChordInRange(c); };
  keyboard.onBankChange = [&](const dsp::ChordKeyboard&) { ++reported; };
  keyboard.onChange = [&](const dsp::Patch&) { ++reported; };
  sketchpad.onBankChange = [&](const dsp::ChordKeyboard& bank, const juce::String&) {
    ++reported;
    for (const auto& chord : bank.chord) rangeKept = rangeKept && ChordInRange(chord);
  };
  sketchpad.onChange = [&](const dsp::Patch&) { ++reported; };
  // Every module's steps are checked for values in 0..1, including modules that are not present.
  rhythm.onChange = [&](const dsp::Patch& p) {
    ++reported;
    for (const auto& m : p.rhythm.modules)
      for (const auto& s : m.step) rangeKept = rangeKept && s.value >= 0.0f && s.value <= 1.0f;
  };

  // The generator has a fixed seed, so all 24 rounds of sounds, sizes and gestures repeat exactly
  // on every run.
  for (int round = 0; round < 24; ++round) {
    const dsp::Patch sound = RandomSound(random());
    reported = 0;
    keyboard.SetBank(sound.performance.keyboard);
    sketchpad.SetPatch(sound);
    rhythm.SetPatch(sound);
    EXPECT_EQ(reported, 0) << round;

    // Width runs 0..2400 and height 0..1600, both inclusive. Each view then clamps these to its
    // own limits.
    const int width = static_cast<int>(random() % 2401);
    const int height = static_cast<int>(random() % 1601);
    SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));
    // The keyboard is never taller than 200, but its width may be 0.
    keyboard.setSize(width, std::min(height, 200));
    // The sketchpad's content never gets narrower than 224: below 320 it is only clipped.
    sketchpad.setSize(std::max(width, 320), std::max(height, 200));
    rhythm.setSize(std::max(width, 700), std::max(height, 460));
    // The views live across all rounds, so whatever these clicks change carries into the rounds
    // that follow.
    if (round % 3 == 0) sketchpad.editButton.onClick();
    if (round % 4 == 0) rhythm.moreButton.onClick();
    ExpectChildrenInside(keyboard);
    ExpectChildrenInside(sketchpad);
    ExpectChildrenInside(rhythm);
    // The advanced panel's children are measured against that panel, not against the editor.
    if (rhythm.advanced) ExpectChildrenInside(rhythm.advancedPanel);

    // Random presses and drags over the pads, the cards and the step grid.
    for (int gesture = 0; gesture < 6; ++gesture) {
      // Only pads 0..7 are pressed.
      const auto pad = static_cast<std::size_t>(random() % 8);
      const auto press = synthetic::MouseAtCentre(*keyboard.pads[pad]);
      keyboard.pads[pad]->mouseDown(press);
      keyboard.pads[pad]->mouseUp(press);
      auto& grid = *rhythm.stepGrid;
      // Gestures on the grid are skipped when it has no area.
      if (grid.getWidth() > 0 && grid.getHeight() > 0) {
        const auto at = [&] {
          // Points fall up to 20 px outside each edge of the grid, so presses and drags beyond its
          // borders are exercised too.
          return juce::Point<float>(static_cast<float>(random() % (grid.getWidth() + 40)) - 20.0f,
                                    static_cast<float>(random() % (grid.getHeight() + 40)) - 20.0f);
        };
        // One button is chosen per gesture and held for the press, the drag and the release.
        const auto mods = random() % 2 == 0 ? juce::ModifierKeys::leftButtonModifier
                                            : juce::ModifierKeys::rightButtonModifier;
        grid.mouseDown(synthetic::MouseAt(grid, at(), mods));
        grid.mouseDrag(synthetic::MouseAt(grid, at(), mods));
        grid.mouseUp(synthetic::MouseAt(grid, at(), mods));
      }
    }
    // After Stop, nothing may still sound, whichever pads the gestures left pressed.
    keyboard.Stop();
    EXPECT_EQ(keyboard.sounding.count, 0);
  }
  EXPECT_TRUE(rangeKept);
}

}  // namespace
}  // namespace vantorel::desktop
