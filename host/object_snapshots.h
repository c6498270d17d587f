#pragma once
// Per-frame snapshots of the live objects, for the trace file: taken at the
// end of a frame, each carries the frame about to start.
#include <vector>

#include "host_clock.h"
#include "host_records.h"
#include "object_registry.h"

namespace velmor::host {

void snapshotLiveObjects(const ObjectRegistry& registry, const HostClock& clock,
                         std::vector<ObjectSnapshot>& snapshots);

}  // namespace velmor::host
