// Reads arbitrary bytes as a patch text. The reader must either refuse them with one of its
// messages or return a sound that is a fixed point of writing and reading: the same text and
// the same patch again. A float that is not a number would fail that comparison (NaN never
// equals itself, and the writer puts a default in place of an infinity), so the check also keeps
// non-finite values out of every patch the reader returns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dsp/patch.h"
#include "io/patch_file.h"
#include "io/patch_keys.h"

namespace {

using vantorel::io::PatchDocument;
using vantorel::io::PatchFile;

void Fail(const char* what) {
  std::fprintf(stderr, "patch_text_fuzz: %s\n", what);
  std::abort();
}

bool IsReaderMessage(const char* message) {
  namespace io = vantorel::io;
  for (const char* known :
       {io::kPatchLimitMessage, io::kPatchNotAPatchMessage, io::kPatchInvalidIntegerMessage,
        io::kPatchInvalidNumberMessage, io::kPatchTextTooLongMessage}) {
    if (std::strcmp(message, known) == 0) return true;
  }
  return false;
}

// An expression that did not compile plays 0 whatever partial program the compiler left in it,
// and only its text is stored, so two such programs count as the same.
bool SameSound(const vantorel::dsp::Patch& x, const vantorel::dsp::Patch& y) {
  auto y_copy = std::make_unique<vantorel::dsp::Patch>(y);
  for (std::size_t r = 0; r < x.mod.route.size(); ++r) {
    const auto& program = x.mod.route[r].expression;
    auto& other = y_copy->mod.route[r].expression;
    if (!program.valid && !other.valid && std::strcmp(program.text, other.text) == 0) {
      other = program;
    }
  }
  return x == *y_copy;
}

bool SameSound(const PatchDocument& x, const PatchDocument& y) {
  if (!SameSound(x.patch, y.patch) || x.name != y.name || x.tags != y.tags) return false;
  if ((x.snapshots == nullptr) != (y.snapshots == nullptr)) return false;
  return x.snapshots == nullptr ||
         (SameSound(x.snapshots->a, y.snapshots->a) && SameSound(x.snapshots->b, y.snapshots->b) &&
          x.snapshots->position == y.snapshots->position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PatchDocument document;
  try {
    document = PatchFile::Parse(text);
  } catch (const std::runtime_error& error) {
    if (!IsReaderMessage(error.what())) Fail(error.what());
    return 0;
  }
  std::string written;
  PatchDocument again;
  try {
    written = PatchFile::Serialize(document);
    again = PatchFile::Parse(written);
  } catch (const std::runtime_error& error) {
    // Only a name near the size limit can make the written text too long.
    if (std::strcmp(error.what(), vantorel::io::kPatchLimitMessage) != 0) Fail(error.what());
    return 0;
  }
  if (!SameSound(document, again)) Fail("a read sound changed when written and read again");
  if (PatchFile::Serialize(again) != written) Fail("the written text is not stable");
  return 0;
}
