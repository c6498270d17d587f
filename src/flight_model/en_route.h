#pragma once
// Where a flight is placed en route: along the great circle from its
// departure airport at cruise speed, starting the departure phase after its
// departure time. The host carries the aircraft on from there, so this is
// the position of a flight placed at a rebuild.
#include <cstdint>

#include "data/geo_point.h"

namespace velmor {

struct EnRouteLeg {
  GeoPoint departurePoint;  // radians
  double routeDistance;     // nautical miles
  double routeCourse;       // radians, the initial course
  float cruiseSpeed;        // feet per second, as the host is given it
  std::int64_t departure;   // seconds, on the leg's forward line
};

struct EnRoutePlacement {
  GeoPoint point;
  double heading;  // radians clockwise from true north
};

// Nautical miles flown at `t` (seconds on the leg's line): 0 until the
// departure phase is over.
double distanceFlown(const EnRouteLeg& leg, std::int64_t t);

// The placement at `t`. A distance past the arrival airport belongs to a
// flight that has not departed yet (its clock taken one period later) or
// that waits for its next leg: both wait at the departure airport.
EnRoutePlacement placeEnRoute(const EnRouteLeg& leg, std::int64_t t);

}  // namespace velmor
