#pragma once

// Golden patch texts for the seeded sound design draws: the same seed must always give the same
// sound, so each case pins the lines of its patch text that the draw changed. Run the tests with
// VANTOREL_UPDATE_GOLDEN=1 to write the fixture again after a deliberate change of the draws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/patch.h"
#include "io/patch_document.h"
#include "io/patch_file.h"

namespace vantorel::learn::testing {

using GoldenCase = std::pair<std::string, std::string>;  // title, changed lines

inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The lines of `to`'s patch text that differ from `from`'s. Both texts list the same keys in the
// same order, so lines are compared place by place.
inline std::string ChangedLines(const dsp::Patch& from, const dsp::Patch& to) {
  auto document = std::make_unique<io::PatchDocument>();
  document->patch = from;
  const std::string before = io::PatchFile::Serialize(*document);
  document->patch = to;
  const std::string after = io::PatchFile::Serialize(*document);
  const auto a = Lines(before);
  const auto b = Lines(after);
  std::string changed;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i < a.size() && a[i] == b[i]) continue;
    changed += b[i];
    changed += '\n';
  }
  return changed;
}

inline std::filesystem::path GoldenPath(std::string_view name) {
  return std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/learn/fixtures" / name;
}

inline void ExpectGolden(std::string_view fixture, const std::vector<GoldenCase>& cases) {
  const std::filesystem::path path = GoldenPath(fixture);
  if (std::getenv("VANTOREL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& [title, lines] : cases) out << '[' << title << "]\n" << lines;
    GTEST_SKIP() << "wrote " << path.string();
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing fixture " << path.string();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::map<std::string, std::string, std::less<>> sections;
  std::string* body = nullptr;
  for (const std::string_view line : Lines(text)) {
    if (line.starts_with('[') && line.ends_with(']')) {
      body = &sections[std::string(line.substr(1, line.size() - 2))];
    } else if (body != nullptr) {
      *body += line;
      *body += '\n';
    }
  }
  ASSERT_EQ(sections.size(), cases.size());
  for (const auto& [title, lines] : cases) {
    SCOPED_TRACE(title);
    const auto found = sections.find(title);
    ASSERT_NE(found, sections.end());
    EXPECT_EQ(found->second, lines);
  }
}

}  // namespace vantorel::learn::testing
