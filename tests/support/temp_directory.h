#pragma once
// A unique folder under the system's temporary folder, removed with all its
// contents when the object goes out of scope.
#include <filesystem>
#include <string>

namespace velmor::test {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `relative` inside the folder, as a string for the C file functions.
  std::string file(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Makes `directory` the working directory and restores the previous one at
// the end of the scope (the plug-in opens its files relative to it).
class WorkingDirectoryGuard {
 public:
  explicit WorkingDirectoryGuard(const std::filesystem::path& directory);
  ~WorkingDirectoryGuard();
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace velmor::test
