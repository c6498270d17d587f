#pragma once
// How a point is moved on the ground. The plug-in asks the host; the world
// tools work it out on the ellipsoid the way the emulated host does. The
// flight model takes it as a parameter and so stays free of both.
#include "host_interface/host_types.h"

namespace velmor {

// `from` moved by `east` and `north` feet in its local level frame; the
// altitude of `from` is kept.
using GroundOffset = HostPosition (*)(const HostPosition& from, double east, double north);

}  // namespace velmor
