/*
 * Two scope guards for tests that touch files. Declare the working directory guard after the
 * temporary folder it enters: it is then destroyed first, and the process has left the folder
 * before it is removed.
 */
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <random>
#include <system_error>

namespace velmor::test {

TempDirectory::TempDirectory() {
  std::random_device entropy;
  std::mt19937_64 names(entropy());
  std::error_code code;
  const std::filesystem::path base = std::filesystem::temp_directory_path(code);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("velmor-test-" + std::to_string(names()));
    // Returns false for a name already taken, so the loop draws another.
    if (std::filesystem::create_directory(candidate, code)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder under " << base << ": " << code.message();
}

TempDirectory::~TempDirectory() {
  // Empty when the constructor found no folder; there is nothing to remove.
  if (path_.empty()) return;
  std::error_code code;
  std::filesystem::remove_all(path_, code);
}

std::string TempDirectory::file(const std::string& relative) const { return (path_ / relative).string(); }

WorkingDirectoryGuard::WorkingDirectoryGuard(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  // Throws when the folder cannot be entered; the destructor uses an error code instead, so it
  // does not throw.
  std::filesystem::current_path(directory);
}

WorkingDirectoryGuard::~WorkingDirectoryGuard() {
  std::error_code code;
  std::filesystem::current_path(previous_, code);
}

}  // namespace velmor::test
