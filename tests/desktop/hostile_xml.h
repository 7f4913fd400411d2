#pragma once

#include <string>

namespace vantorel::test {

// An element whose name holds a byte order mark (U+FEFF, not a name character), followed by a
// value that looks like a processing instruction. The framework's own parser never returns on
// it; every reader of outside XML must refuse it at once.
inline const std::string kByteOrderMarkInAName =
    "<a><b\xef\xbb\xbf"
    "c d=\"<?\?>\"/></a>";

}  // namespace vantorel::test
