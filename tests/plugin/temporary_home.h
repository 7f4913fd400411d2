#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vantorel::test {

// Points the home folder and the per-user configuration, data and cache folders of this process
// at a fresh temporary folder for its lifetime, so a plug-in loaded as its own module (which
// keeps its own preferences-folder setting, out of reach of the test's override) reads and
// writes there instead of the user's files. The display's authority file stays where it was
// found. Restores every variable and removes the folder when destroyed.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // Where a program following the per-user folder rules keeps its settings now.
  std::filesystem::path ConfigFolder() const { return folder_ / ".config"; }

 private:
  void Set(const char* name, const std::string& value);

  std::filesystem::path folder_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vantorel::test
