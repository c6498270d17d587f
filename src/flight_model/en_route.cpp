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
  if (distance > leg.routeDistance) distance = 0.0;
  const GeoPoint point =
      distance > 0.0 ? pointAlongCourse(leg.departurePoint, distance, leg.routeCourse) : leg.departurePoint;
  return EnRoutePlacement{point, leg.routeCourse};
}

}  // namespace velmor
