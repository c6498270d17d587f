#include "flight_model/en_route.h"

#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"

namespace velmor {

double distanceFlown(const EnRouteLeg& leg, std::int64_t t) {
  const std::int64_t elapsed = t - kEnRouteDelaySeconds - leg.departure;
  if (elapsed <= 0) return 0.0;
  return static_cast<double>(elapsed) * static_cast<double>(leg.cruiseSpeed) / kFeetPerNauticalMile;
}

namespace {

// The distance along the route at which the flight is placed at `t`; 0 at
// the departure airport.
double placedDistance(const EnRouteLeg& leg, std::int64_t t) {
  const double distance = distanceFlown(leg, t);
  if (distance <= 0.0 || t > leg.arrival) return 0.0;
  return distance < leg.routeDistance ? distance : leg.routeDistance;
}

}  // namespace

bool standsOverArrival(const EnRouteLeg& leg, std::int64_t t) {
  return placedDistance(leg, t) >= leg.routeDistance && leg.routeDistance > 0.0;
}

GeoPoint enRoutePoint(const EnRouteLeg& leg, std::int64_t t) {
  const double distance = placedDistance(leg, t);
  return distance > 0.0 ? pointAlongCourse(leg.departurePoint, distance, leg.routeCourse)
                        : leg.departurePoint;
}

EnRoutePlacement placeEnRoute(const EnRouteLeg& leg, std::int64_t t) {
  const double distance = placedDistance(leg, t);
  if (distance <= 0.0) return EnRoutePlacement{leg.departurePoint, leg.routeCourse, false};
  const GeoPoint point = pointAlongCourse(leg.departurePoint, distance, leg.routeCourse);
  if (distance >= leg.routeDistance) {
    // Over the arrival airport the course to it is undefined: the circle's
    // heading there is the course back to the departure airport, reversed.
    const double back = computeDistanceAndCourse(point, leg.departurePoint).course;
    return EnRoutePlacement{point, back >= kPi ? back - kPi : back + kPi, true};
  }
  const GeoPoint arrival = pointAlongCourse(leg.departurePoint, leg.routeDistance, leg.routeCourse);
  return EnRoutePlacement{point, computeDistanceAndCourse(point, arrival).course, false};
}

}  // namespace velmor
