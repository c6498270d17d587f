/*
 * Wraps the platform's dynamic loader, LoadLibrary on Windows and dlopen elsewhere, together with
 * the working-directory calls and file naming that differ between them. A LoadedLibrary holds one
 * handle at a time: open() first drops the previous one, and symbol() looks up names only while
 * one is held. Addresses obtained from it must not be used after close() or the destructor.
 */
#include "library_loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <direct.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "os/code_address.h"

namespace velmor {

LoadedLibrary::~LoadedLibrary() { close(); }

#if defined(_WIN32)

bool LoadedLibrary::open(const std::string& path) {
  close();
  // LoadLibrary takes a path with forward slashes as a module name to search
  // for, not as the file meant.
  std::string windowsPath = path;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  // No error dialog box when the library or one it needs is missing.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(windowsPath.c_str());
  // Read before the error mode is restored, since a later system call may overwrite the code.
  const DWORD failure = GetLastError();
  // The error mode belongs to the whole process, so the previous one is put back on success and
  // failure alike.
  SetErrorMode(previousMode);
  handle_ = reinterpret_cast<void*>(module);
  if (handle_ == nullptr) {
    error_ = "cannot load " + path + " (Windows error " + std::to_string(failure) + ")";
    return false;
  }
  return true;
}

void* LoadedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return codeAddress(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void LoadedLibrary::close() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  // Clearing the handle makes a second close, such as the destructor's after an explicit one, do
  // nothing.
  handle_ = nullptr;
}

bool changeWorkingDirectory(const std::string& path) { return _chdir(path.c_str()) == 0; }

std::string currentWorkingDirectory() {
  std::vector<char> buffer(4096);
  // The buffer must also hold the terminator; a longer path gives an empty string.
  if (_getcwd(buffer.data(), static_cast<int>(buffer.size())) == nullptr) return {};
  return buffer.data();
}

std::string pluginFileName(const std::string& stem) { return stem + ".dll"; }

#else

bool LoadedLibrary::open(const std::string& path) {
  close();
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message once read, so it is called a single time and the pointer kept.
    const char* message = dlerror();
    error_ = message != nullptr ? message : ("cannot load " + path);
    return false;
  }
  return true;
}

void* LoadedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

void LoadedLibrary::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

bool changeWorkingDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string currentWorkingDirectory() {
  std::vector<char> buffer(PATH_MAX);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

std::string pluginFileName(const std::string& stem) { return "lib" + stem + ".so"; }

#endif

}  // namespace velmor
