#pragma once
// A host that answers every service at once and does nothing, so that the
// benchmarks time the plug-in's side only. It counts the calls it gets and
// hands out object blocks from a free list, so creating and destroying
// thousands of objects per rebuild costs no allocation.
#include <cstdint>

#include "host_interface/host_types.h"

namespace velmor::bench {

struct NoopHostCounters {
  std::uint64_t calls = 0;    // every service call
  std::uint64_t created = 0;  // HostCreateObject answered with a block
  std::uint64_t destroyed = 0;
};

// Installs the no-op table as the plug-in's host table (velmor::installHostTable).
void installNoopHost();

// The user aircraft's position and the clock every service call reports.
void setNoopUserPosition(const HostPosition& position);
void setNoopClock(std::int32_t secondsOfDay);

NoopHostCounters& noopCounters();
void resetNoopCounters();

// The position of the middle of tile (column, row), arcseconds.
HostPosition tileCentre(std::uint16_t column, std::uint16_t row);

}  // namespace velmor::bench
