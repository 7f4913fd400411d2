#include "plugin/temporary_home.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantorel::test {

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("could not make a temporary home folder");
  folder_ = pattern;
  // Without an explicit authority file the display library looks in the home folder; keep it
  // pointing at the real one so a test can still reach a display it was allowed to use.
  if (std::getenv("XAUTHORITY") == nullptr) {
    if (const char* home = std::getenv("HOME"))
      Set("XAUTHORITY", (std::filesystem::path(home) / ".Xauthority").string());
  }
  Set("HOME", folder_.string());
  Set("XDG_CONFIG_HOME", ConfigFolder().string());
  Set("XDG_DATA_HOME", (folder_ / ".local" / "share").string());
  Set("XDG_CACHE_HOME", (folder_ / ".cache").string());
}

TemporaryHome::~TemporaryHome() {
  for (const auto& [name, value] : saved_) {
    if (value.has_value())
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TemporaryHome::Set(const char* name, const std::string& value) {
  if (!saved_.contains(name)) {
    const char* before = std::getenv(name);
    saved_[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  }
  ::setenv(name, value.c_str(), 1);
}

}  // namespace vantorel::test
