/*
 * Sends standard output to a temporary file by swapping the file descriptor, and reads that file
 * back once the old descriptor is in place again.
 */
#include "plugin_output.h"

#include <unistd.h>

namespace velmor::sim {

PluginOutputCapture::PluginOutputCapture() {
  // Text still buffered belongs to the old output; unflushed, it would land in the file.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  savedStdout_ = ::dup(STDOUT_FILENO);
  if (savedStdout_ < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
    if (savedStdout_ >= 0) ::close(savedStdout_);
    savedStdout_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

PluginOutputCapture::~PluginOutputCapture() { finish(); }

std::string PluginOutputCapture::finish() {
  // A second call, such as the destructor's after finish(), ends here.
  if (file_ == nullptr) return {};
  std::fflush(stdout);
  ::dup2(savedStdout_, STDOUT_FILENO);
  ::close(savedStdout_);
  savedStdout_ = -1;
  std::string text;
  std::rewind(file_);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

}  // namespace velmor::sim
