/*
 * Appends one snapshot per live object in id order, copying its state so that later motion or
 * destruction leaves the record unchanged; entries already in the vector stay.
 */
#include "object_snapshots.h"

namespace velmor::host {

void snapshotLiveObjects(const ObjectRegistry& registry, const HostClock& clock,
                         std::vector<ObjectSnapshot>& snapshots) {
  for (const std::int64_t id : registry.live()) {
    const HostObject& object = registry.objects()[static_cast<std::size_t>(id)];
    snapshots.push_back(ObjectSnapshot{clock.frame, clock.secondsOfDay, object.id, object.position,
                                       object.orientation, object.speed});
  }
}

}  // namespace velmor::host
