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
  std::int64_t arrival;     // seconds, on the same line
};

struct EnRoutePlacement {
  GeoPoint point;
  double heading;  // radians clockwise from true north
  bool standing;   // over the arrival airport, waiting for the pattern
};

// Nautical miles flown at `t` (seconds on the leg's line): 0 until the
// departure phase is over.
double distanceFlown(const EnRouteLeg& leg, std::int64_t t);

// The placement at `t`, with the heading of the great circle where it
// places the flight (the course from there to the arrival airport). A
// flight between its departure and its arrival time whose distance flown
// would pass the arrival airport stands over it (at routeDistance) until
// its pattern starts. Past the arrival time the clock belongs to a flight
// that has not departed yet (taken one period later) or that waits for its
// next leg: both wait at the departure airport, on the route's course.
EnRoutePlacement placeEnRoute(const EnRouteLeg& leg, std::int64_t t);
// Whether the flight stands over its arrival airport at `t`: departed, not
// past its arrival time, and its distance flown reaches the route's end.
bool standsOverArrival(const EnRouteLeg& leg, std::int64_t t);
// The point of placeEnRoute alone.
GeoPoint enRoutePoint(const EnRouteLeg& leg, std::int64_t t);

}  // namespace velmor
