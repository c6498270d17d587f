#pragma once
// What the plug-in prints on standard output (the taxi path reader's
// progress lines) belongs to the host's console, not to velmor-sim's
// summary: while an object of this class lives, standard output goes to a
// file of its own, and text() gives it back afterwards. POSIX only, as
// velmor-sim is.
#include <cstdio>
#include <string>

namespace velmor::sim {

class PluginOutputCapture {
 public:
  PluginOutputCapture();
  ~PluginOutputCapture();  // puts standard output back
  PluginOutputCapture(const PluginOutputCapture&) = delete;
  PluginOutputCapture& operator=(const PluginOutputCapture&) = delete;

  // Ends the capture (standard output is ours again) and returns what was
  // printed; empty when the capture could not be set up.
  std::string finish();

 private:
  std::FILE* file_ = nullptr;
  int savedStdout_ = -1;
};

}  // namespace velmor::sim
