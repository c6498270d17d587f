#include "flight_model/en_route.h"

#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"

namespace velmor {

double distanceFlown(const EnRouteLeg& leg, std::int64_t t) {
  const std::int64_t elapsed = t - kEnRouteDelaySeconds - leg.departure;
  if (elapsed <= 0) return 0.0;
  return static_cast<double>(elapsed) * static_cast<double>(leg.cruiseSpeed) / kFeetPerNauticalMile;
}

EnRoutePlacement placeEnRoute(const EnRouteLeg& leg, std::int64_t t) {
  double distance = distanceFlown(leg, t);
  if (distance <= 0.0) return EnRoutePlacement{leg.departurePoint, leg.routeCourse};
  if (t > leg.arrival) return EnRoutePlacement{leg.departurePoint, leg.routeCourse};
  const bool atArrival = distance >= leg.routeDistance;
  if (atArrival) distance = leg.routeDistance;
  const GeoPoint point = pointAlongCourse(leg.departurePoint, distance, leg.routeCourse);
  if (atArrival) {
    // Over the arrival airport the course to it is undefined: the circle's
    // heading there is the course back to the departure airport, reversed.
    const double back = computeDistanceAndCourse(point, leg.departurePoint).course;
    return EnRoutePlacement{point, back >= kPi ? back - kPi : back + kPi};
  }
  const GeoPoint arrival = pointAlongCourse(leg.departurePoint, leg.routeDistance, leg.routeCourse);
  return EnRoutePlacement{point, computeDistanceAndCourse(point, arrival).course};
}

}  // namespace velmor
