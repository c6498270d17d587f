#include "shell/frame_callback.h"

#include "host_interface/host_function_table.h"
#include "scheduler/traffic_manager.h"

namespace velmor {
namespace {

// Constructed when the library is loaded (reading the data files) and
// destroyed when it is unloaded (destroying every host object).
TrafficManager gManager;

}  // namespace

TrafficManager& theManager() { return gManager; }

extern "C" void FrameCallback(void) {
  // Before DLLInitPrivate the table is empty: no host call is possible.
  if (!hostTableInstalled()) return;
  gManager.runFrame();
}

extern "C" void NoOpCallback(void) {}

}  // namespace velmor
