// Drives a plug-in the way the simulator does: load in the world folder,
// the exports in the host's order, the frame callback once a frame, DLLKill,
// unload. The operating system is reached only through the library loader.
#include "plugin_session.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "library_loader.h"
#include "os/code_address.h"

namespace velmor::host {
namespace {

using SdkVersionFn = std::int32_t (*)();
using ReferenceNumberFn = std::int32_t (*)();
using InitPrivateFn = std::int32_t (*)(void**, std::int32_t);
using InitFn = std::int32_t (*)(void**, char*);
using VoidFn = void (*)();

constexpr std::size_t kFrameCallbackWord = 6;

// The libraries a live session holds, by their file. The host loads a
// plug-in once per process: the library keeps one copy of the host table, so
// a second session of the same library would take it over from the first.
std::set<std::string>& liveLibraries() {
  static std::set<std::string> libraries;
  return libraries;
}

std::string libraryKey(const std::string& absolutePath) {
  std::error_code failed;
  const std::filesystem::path canonical = std::filesystem::canonical(absolutePath, failed);
  return failed ? absolutePath : canonical.string();
}

}  // namespace

struct PluginSession::Impl {
  LoadedLibrary library;
  EmulatedHost* host = nullptr;
  std::string previousDirectory;
  std::string libraryKey;  // in liveLibraries() while loaded
  bool loaded = false;
  std::int32_t sdkVersion = 0;
  std::int32_t referenceBefore = 0;
  std::int32_t referenceAfter = 0;
  std::int32_t initPrivateResult = 0;
  std::int32_t initResult = 0;
  std::array<unsigned char, 644> info{};
  std::array<void*, 16> callbacks{};
  VoidFn frameCallback = nullptr;
  VoidFn kill = nullptr;

  bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    library.close();
    if (!previousDirectory.empty()) changeWorkingDirectory(previousDirectory);
    previousDirectory.clear();
    return false;
  }
};

PluginSession::PluginSession() : impl_(new Impl) {}

PluginSession::~PluginSession() {
  unload();
  delete impl_;
}

void* PluginSession::callbackFill(std::size_t word) {
  // Odd values in a range no code lives at, different for every word.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5ca1ab00u + 0x10u * word + 1u));
}

bool PluginSession::load(const std::string& pluginPath, const std::string& worldDir, EmulatedHost& host,
                         std::int32_t referenceNumber, std::string* error) {
  Impl& s = *impl_;
  if (s.loaded) {
    if (error != nullptr) *error = "a plug-in is already loaded in this session";
    return false;
  }
  // The path is taken from where we stand now, not from the world folder.
  std::error_code ignored;
  const std::string absolutePath = std::filesystem::absolute(pluginPath, ignored).string();
  const std::string key = libraryKey(absolutePath);
  if (liveLibraries().count(key) != 0) {
    if (error != nullptr) {
      *error =
          absolutePath + " is already loaded by another session: a host loads a plug-in once per process";
    }
    return false;
  }
  s.previousDirectory = currentWorkingDirectory();
  if (!changeWorkingDirectory(worldDir)) {
    s.previousDirectory.clear();
    return s.fail(error, "cannot enter the world folder " + worldDir);
  }
  s.host = &host;
  host.functionTable();  // this host answers the calls made while loading
  if (!s.library.open(absolutePath)) return s.fail(error, s.library.error());

  const char* names[] = {"DLLGetSDKVersion", "DLLGetReferenceNumber", "DLLInitPrivate", "DLLInit", "DLLKill"};
  void* symbols[5] = {};
  for (int i = 0; i < 5; ++i) {
    symbols[i] = s.library.symbol(names[i]);
    if (symbols[i] == nullptr) return s.fail(error, absolutePath + " does not export " + names[i]);
  }
  s.kill = functionAt<VoidFn>(symbols[4]);

  s.sdkVersion = functionAt<SdkVersionFn>(symbols[0])();
  s.referenceBefore = functionAt<ReferenceNumberFn>(symbols[1])();
  host.setReferenceNumber(referenceNumber);
  s.initPrivateResult = functionAt<InitPrivateFn>(symbols[2])(host.functionTable(), referenceNumber);
  s.referenceAfter = functionAt<ReferenceNumberFn>(symbols[1])();

  s.info.fill(kInfoFill);
  for (std::size_t word = 0; word < s.callbacks.size(); ++word) s.callbacks[word] = callbackFill(word);
  s.initResult = functionAt<InitFn>(symbols[3])(s.callbacks.data(), reinterpret_cast<char*>(s.info.data()));

  void* frame = s.callbacks[kFrameCallbackWord];
  if (frame == nullptr || frame == callbackFill(kFrameCallbackWord)) {
    s.kill();
    return s.fail(error, absolutePath + ": DLLInit stored no frame callback");
  }
  s.frameCallback = functionAt<VoidFn>(frame);
  s.loaded = true;
  s.libraryKey = key;
  liveLibraries().insert(key);
  return true;
}

double PluginSession::frame() {
  Impl& s = *impl_;
  if (!s.loaded) return 0.0;
  const auto start = std::chrono::steady_clock::now();
  s.frameCallback();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  s.host->advanceFrame();
  return spent.count();
}

void PluginSession::unload() {
  Impl& s = *impl_;
  if (!s.loaded) return;
  s.loaded = false;
  s.host->functionTable();  // the plug-in's destructors call this host
  s.kill();
  s.frameCallback = nullptr;
  s.library.close();
  liveLibraries().erase(s.libraryKey);
  s.libraryKey.clear();
  changeWorkingDirectory(s.previousDirectory);
  s.previousDirectory.clear();
}

std::int32_t PluginSession::sdkVersion() const { return impl_->sdkVersion; }
std::int32_t PluginSession::referenceNumberBefore() const { return impl_->referenceBefore; }
std::int32_t PluginSession::referenceNumberAfter() const { return impl_->referenceAfter; }
std::int32_t PluginSession::initPrivateResult() const { return impl_->initPrivateResult; }
std::int32_t PluginSession::initResult() const { return impl_->initResult; }
bool PluginSession::loaded() const { return impl_->loaded; }
const std::array<unsigned char, 644>& PluginSession::infoBlock() const { return impl_->info; }
const std::array<void*, 16>& PluginSession::callbackBlock() const { return impl_->callbacks; }

}  // namespace velmor::host
