#pragma once
// The host's per-frame entry and the library-wide manager.

namespace velmor {

class TrafficManager;

// The manager constructed at library load.
TrafficManager& theManager();

extern "C" void FrameCallback(void);
extern "C" void NoOpCallback(void);

}  // namespace velmor
