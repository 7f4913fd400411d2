#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "desktop/browser/model_recipe.h"
#include "dsp/patch.h"
#include "io/patch_document.h"

// The nine factory modelling instruments: playable patches built in code from one starting
// point, each with a recipe of four gestures (named relative macros) and three room controls.
namespace vantorel::desktop::modelling {

inline constexpr const char* kInvalidGestureMessage = "Invalid factory instrument gesture";
inline constexpr const char* kGestureNameTooLongMessage = "Factory gesture name is too long";
inline constexpr const char* kInvalidInstrumentExpressionMessage = "Invalid instrument expression";
inline constexpr const char* kPlayingSectionTitle = "PLAYING";
inline constexpr const char* kSpaceSectionTitle = "SPACE";
inline constexpr std::size_t kFactoryInstrumentCount = 9;

struct Instrument {
  std::string id;
  std::string name;
  std::string family;
  std::string description;
  Recipe recipe;
  io::PatchDocument document;
  bool sustained = false;
};

// Built once, on first use, and then only read.
const std::vector<Instrument>& FactoryInstruments();

// The index of the factory instrument whose gesture macros the patch carries, or -1.
int InstrumentForPatch(const dsp::Patch& patch);

namespace instruments_detail {

Instrument StartingPoint(std::string id, std::string name, std::string family,
                         std::string description, bool sustained);
void Layers(dsp::Patch& patch, float subtractive, float fm, float additive);
void Gesture(Instrument& instrument, std::string name, std::string description,
             std::initializer_list<dsp::RelativeTarget> targets);
void Finish(Instrument& instrument);

Instrument Nylon();
Instrument Harp();
Instrument Cello();
Instrument Brass(bool horn);
Instrument Flute();
Instrument Clarinet();
Instrument Struck(bool bell);

}  // namespace instruments_detail
}  // namespace vantorel::desktop::modelling
