#pragma once
// Motion between frames: each live object moves along its heading on a
// rhumb line at the speed last given, and vertically at -speed * tan(pitch)
// (pitch positive nose-down).
#include "host_geometry.h"
#include "object_registry.h"

namespace velmor::host {

void moveObjects(ObjectRegistry& registry, const HostGeometry& geometry, double seconds);

}  // namespace velmor::host
