#pragma once
// Local geometry of host positions, measured on the WGS84 ellipsoid with a
// reference geodesy library, to check where the plug-in put its objects.
#include "host_interface/host_types.h"

namespace velmor::test {

// East and north feet of `position` in the local tangent frame of `reference`.
struct LocalFeet {
  double east;
  double north;
};
LocalFeet localFeet(const HostPosition& reference, const HostPosition& position);

// Ground distance in feet between two host positions (altitudes ignored).
double distanceFeet(const HostPosition& a, const HostPosition& b);

}  // namespace velmor::test
