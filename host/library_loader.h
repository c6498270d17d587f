#pragma once
// Loading a dynamic library by path and finding its exports, as a host does
// with a plug-in. Used by the emulated host; the plug-in itself never loads
// anything.
#include <string>

namespace velmor {

class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Loads the library; false with `error()` set when it cannot be loaded.
  bool open(const std::string& path);
  // The address of an exported symbol, null when absent.
  void* symbol(const char* name) const;
  // Unloads the library (its static destructors run here); safe to repeat.
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// Changes the process's working directory; false when it does not exist.
bool changeWorkingDirectory(const std::string& path);
std::string currentWorkingDirectory();

// The platform's file name of a plug-in called `stem` ("libstem.so", "stem.dll").
std::string pluginFileName(const std::string& stem);

}  // namespace velmor
