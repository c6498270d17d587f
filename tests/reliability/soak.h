#pragma once
// The soak: days of simulated time through the plug-in's manager, in-process
// in the emulated host (so the plug-in's own heap can be read), at high time
// acceleration, with the user flying a circuit across many tiles around the
// busiest region and setting the clock back and forward every day. Every day
// runs the same script, so the state at its end must be the same. Each day
// runs in an emulated host of its own (see runSoak).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/heap.h"

namespace velmor::reliability {

struct SoakOptions {
  std::string trafficPath;
  std::string taxiPathPath;
  int days = 7;
  double frameSeconds = 4.0;  // simulated seconds per frame
};

struct SoakDay {
  int day = 0;                   // 1 for the first
  HeapUsage heap{0, 0};          // the plug-in's heap at the end of the day
  std::int64_t frames = 0;       // this day
  std::int64_t rebuilds = 0;     // this day
  std::int64_t created = 0;      // objects created this day, in this day's host
  std::int64_t destroyed = 0;    // objects destroyed this day
  std::int64_t liveAtEnd = 0;    // objects alive at the end of the day
  std::int64_t violations = 0;   // all so far
  double worstFrameSeconds = 0;  // wall time of the slowest frame callback this day
  double pluginSeconds = 0;      // wall time spent in the plug-in this day
};

struct SoakResult {
  std::vector<SoakDay> days;
  std::int64_t created = 0;  // in all hosts
  std::int64_t destroyedByUnload = 0;
  std::int64_t neverDestroyed = 0;      // after unload
  std::vector<std::string> violations;  // the host's, and traps, in order (first 20)
  std::int64_t violationCount = 0;
  HeapUsage heapAfterUnload{0, 0};
  HeapUsage heapBeforeLoad{0, 0};
};

// Runs the soak; `onDay` sees each day as it ends.
SoakResult runSoak(const SoakOptions& options, const std::function<void(const SoakDay&)>& onDay = {});

// One line per day and the verdicts, for the program and the test log.
std::string describeDay(const SoakDay& day);
// Empty when every check holds, else what failed.
std::vector<std::string> soakFailures(const SoakResult& result);

}  // namespace velmor::reliability
