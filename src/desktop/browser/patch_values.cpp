/*
 * Writes code-built sounds through the patch key table. A key is found by its name, and that key's
 * binding parses the text into the patch. Numbers are first printed as their shortest round-trip
 * text, so they pass through the same parser a loaded file uses.
 */
#include "desktop/browser/patch_values.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "io/patch_keys.h"

namespace vantorel::desktop {
namespace {

// The name map is built once, on the first call; for a name listed twice, `emplace` keeps the
// first binding.
const io::Binding& BindingFor(std::string_view key) {
  static const std::unordered_map<std::string_view, const io::Binding*> byName = [] {
    std::unordered_map<std::string_view, const io::Binding*> map;
    for (const io::Binding& binding : io::PatchKeyTable()) map.emplace(binding.name, &binding);
    return map;
  }();
  const auto found = byName.find(key);
  // An unknown key is a fault in the built-in data, so it throws `logic_error` rather than being
  // skipped.
  if (found == byName.end()) throw std::logic_error("unknown patch key " + std::string(key));
  return *found->second;
}

}  // namespace

void SetPatchText(dsp::Patch& patch, std::string_view key, std::string_view text) {
  BindingFor(key).set(patch, text);
}

void SetPatchValue(dsp::Patch& patch, std::string_view key, double value) {
  // `to_chars` with no format gives the shortest text that reads back to the same double, e.g.
  // 0.35 becomes "0.35". Its longest form, "-1.7976931348623157e+308", needs 24 characters, which
  // fits in 32.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  SetPatchText(patch, key, std::string_view(text, static_cast<std::size_t>(end - text)));
}

void SetPatchValues(dsp::Patch& patch, std::initializer_list<PatchValue> values) {
  for (const PatchValue& v : values) SetPatchValue(patch, v.key, v.value);
}

void SetPatchEnvelope(dsp::Patch& patch, const PatchEnvelope& e) {
  // The prefix is copied so each suffix can be appended; a key "x" yields "x.attack", "x.decay"
  // and so on.
  const std::string key(e.key);
  SetPatchValue(patch, key + ".attack", e.attack);
  SetPatchValue(patch, key + ".decay", e.decay);
  SetPatchValue(patch, key + ".sustain", e.sustain);
  SetPatchValue(patch, key + ".release", e.release);
  SetPatchValue(patch, key + ".attack_curve", e.attackCurve);
  SetPatchValue(patch, key + ".decay_curve", e.decayCurve);
  SetPatchValue(patch, key + ".release_curve", e.releaseCurve);
}

}  // namespace vantorel::desktop
