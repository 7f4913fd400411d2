// The interface foundation sits under every view: the views build on its controls and painters,
// never the other way round, so a view can change without the shared controls following it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace vantorel::desktop {
namespace {

TEST(FoundationDependencies, TheFoundationIncludesNoViewFolder) {
  // Besides its own folder, the foundation reads the theme file from the preferences folder,
  // which the host folder provides.
  const std::set<std::string> allowed = {"foundation", "host"};
  const std::filesystem::path folder =
      std::filesystem::path(VANTOREL_SOURCE_DIR) / "src" / "desktop" / "foundation";
  const std::regex include(R"(^\s*#\s*include\s*"desktop/([a-z_]+)/)");
  int files = 0;
  int includes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      ++includes;
      EXPECT_TRUE(allowed.contains(match[1].str()))
          << entry.path().filename().string() << ":" << number << " includes " << line;
    }
  }
  EXPECT_GT(files, 20);
  EXPECT_GT(includes, 20);
}

}  // namespace
}  // namespace vantorel::desktop
