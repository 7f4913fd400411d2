#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/patch.h"
#include "io/patch_document.h"

namespace vantorel::desktop {

inline constexpr std::size_t kFactoryBankSize = 23;
inline constexpr const char* kBankCategory = "VANTOREL BANK";

// One entry of the factory list. Category and description point at text that lives for the
// whole process; the name, tags and A/B pair are owned (the pair shared with its document).
struct FactoryPreset {
  std::string name;
  dsp::Patch patch{};
  std::string_view category;
  std::string_view description;
  std::vector<std::string> tags;
  std::shared_ptr<io::PatchSnapshots> snapshots;
};

// The first bank sound, which every new instance starts with. Parsed once per process.
const io::PatchDocument& StartingSound();

// The 23 bank sounds in bank order, parsed once per process and then only read.
const std::vector<io::PatchDocument>& FactoryBankDocuments();

}  // namespace vantorel::desktop
