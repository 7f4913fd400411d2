// Feeds arbitrary bytes to the layout file reader: it must either refuse them with one of its
// messages or return a layout that passes its own checks, and a layout it accepts must come back
// the same after being stored as a file document and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "desktop/layout/layout_preset.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel::desktop;
  const juce::String text =
      juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
  std::unique_ptr<juce::XmlElement> document;
  try {
    document = LayoutPreset::Parse(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  Check(document != nullptr && document->getTagName() == "VantorelLayout");
  Check(document->getNumChildElements() == 1);
  const juce::XmlElement& layout = *document->getChildElement(0);
  LayoutPreset::Validate(layout);  // a throw escapes: accepted once, refused now

  const std::unique_ptr<juce::XmlElement> stored = LayoutPreset::Document(layout, "fuzz");
  const std::unique_ptr<juce::XmlElement> reread = LayoutPreset::Parse(stored->toString());
  Check(reread->isEquivalentTo(stored.get(), false));
  return 0;
}
