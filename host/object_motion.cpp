/*
 * Advances each live object with a non-zero speed by one time step, horizontally through
 * HostGeometry and vertically by the climb its pitch implies.
 */
#include "object_motion.h"

#include <cmath>

namespace velmor::host {

void moveObjects(ObjectRegistry& registry, const HostGeometry& geometry, double seconds) {
  for (const std::int64_t id : registry.live()) {
    HostObject& object = registry.objects()[static_cast<std::size_t>(id)];
    if (object.speed == 0.0f) continue;
    const double speed = object.speed;
    // At 100 feet per second, a pitch of -0.1 radians climbs about 20 feet in 2 seconds.
    const double climb = -speed * std::tan(object.orientation.pitch) * seconds;
    object.position = geometry.rhumbMove(object.position, object.orientation.heading, speed * seconds);
    // Added after the move, because rhumbMove returns the altitude it was given.
    object.position.altitude += climb;
  }
}

}  // namespace velmor::host
