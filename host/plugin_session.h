#pragma once
// A plug-in loaded the way the simulator loads it, and driven frame by frame
// against an emulated host.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "emulated_host.h"

namespace velmor::host {

// Loads the plug-in the way the host does and drives it.
class PluginSession {
 public:
  PluginSession();
  ~PluginSession();  // unloads if still loaded
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Changes to `worldDir` (the folder holding database/), loads the library
  // (its data files are read here), then calls DLLGetSDKVersion,
  // DLLInitPrivate and DLLInit. False with `error` when any step fails, and
  // when another live session of this process holds the same library: the
  // host loads a plug-in once per process, and the library keeps a single
  // host table.
  // `host` must outlive the loaded library: its unload still calls the host.
  bool load(const std::string& pluginPath, const std::string& worldDir, EmulatedHost& host,
            std::int32_t referenceNumber, std::string* error);
  // The frame callback, then host.advanceFrame(). Returns the wall seconds
  // the plug-in spent in its callback.
  double frame();
  // DLLKill, then unloads the library (destroying its objects), and goes back
  // to the previous working directory.
  void unload();

  std::int32_t sdkVersion() const;
  std::int32_t referenceNumberBefore() const;  // DLLGetReferenceNumber before DLLInitPrivate
  std::int32_t referenceNumberAfter() const;
  std::int32_t initPrivateResult() const;  // what DLLInitPrivate returned
  std::int32_t initResult() const;         // what DLLInit returned
  bool loaded() const;
  const std::array<unsigned char, 644>& infoBlock() const;  // as DLLInit left it
  const std::array<void*, 16>& callbackBlock() const;       // as DLLInit left it
  static constexpr unsigned char kInfoFill = 0xA5;          // what the host fills the info block with
  static void* callbackFill(std::size_t word);              // what the host fills each callback word with

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace velmor::host
