#include "desktop/host/factory_bank.h"

#include <string_view>

#include "io/patch_file.h"
#include "vantorel_preset_data.h"

namespace vantorel::desktop {

namespace {

std::vector<io::PatchDocument> ParseBank() {
  std::vector<io::PatchDocument> sounds;
  sounds.reserve(kFactoryBankSize);
  for (std::size_t i = 0; i < kFactoryBankSize; ++i) {
    int size = 0;
    const char* data =
        VantorelPresetData::getNamedResource(VantorelPresetData::namedResourceList[i], size);
    sounds.push_back(io::PatchFile::Parse(std::string_view(data, static_cast<std::size_t>(size))));
  }
  return sounds;
}

}  // namespace

// A text that fails to parse throws out of the static's initialisation, so the next call tries
// the whole bank again and nothing of the failed attempt survives.
const std::vector<io::PatchDocument>& FactoryBankDocuments() {
  static const std::vector<io::PatchDocument> sounds = ParseBank();
  return sounds;
}

const io::PatchDocument& StartingSound() {
  return FactoryBankDocuments().front();
}

}  // namespace vantorel::desktop
