// Feeds arbitrary bytes to the reader of the source workbench's preference text. It may stop
// early but never fails; every size it keeps lies in the stored ranges, no subtractive key
// outside the effect groups survives, and writing what it read and reading that again gives it
// back unchanged: in the text form always, and in the XML form a layout file carries (captured,
// written as text, read with the reader of outside XML and restored) whenever every key is text
// XML can hold (the preference text carries any bytes in a key; XML no zero byte, no broken UTF-8
// and no control character but tab and line ends).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "desktop/foundation/guarded_xml.h"
#include "desktop/workbench/workbench_layout_state.h"

namespace {

using namespace vantorel::desktop;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool XmlCanHold(const std::string& key) {
  return key.find('\0') == std::string::npos && IsStrictUtf8(key) &&
         HoldsOnlyXmlCharacters(juce::String::fromUTF8(key.data(), static_cast<int>(key.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WorkbenchLayoutState state;
  std::istringstream in(bytes);
  state.ReadPreferences(in);
  for (const auto& [key, value] : state.Sizes()) {
    Check(WorkbenchKeyStorable(key));
    Check(value.w >= 0 && value.w <= kWorkbenchMaxSide);
    Check(value.h >= kWorkbenchMinHeight && value.h <= kWorkbenchMaxSide);
  }
  for (const auto& [key, open] : state.Folds()) Check(WorkbenchKeyStorable(key));

  std::ostringstream out;
  state.WritePreferences(out);
  WorkbenchLayoutState again;
  std::istringstream back(out.str());
  again.ReadPreferences(back);
  Check(again.Sizes() == state.Sizes());
  Check(again.Folds() == state.Folds());

  for (const auto& [key, value] : state.Sizes())
    if (!XmlCanHold(key)) return 0;
  for (const auto& [key, open] : state.Folds())
    if (!XmlCanHold(key)) return 0;
  const std::unique_ptr<juce::XmlElement> captured = state.Capture();
  const std::unique_ptr<juce::XmlElement> parsed = ParseGuardedXml(captured->toString());
  Check(parsed != nullptr);
  WorkbenchLayoutState restored;
  restored.Restore(*parsed);
  Check(restored.Sizes() == state.Sizes());
  Check(restored.Folds() == state.Folds());
  return 0;
}
