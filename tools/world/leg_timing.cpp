#include "leg_timing.h"

#include <cmath>
#include <limits>

#include "behaviour/flight_route.h"
#include "flight_model/great_circle.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

// The first packed arrival `flight` seconds (whole) or more after the departure.
std::optional<LegArrival> arrivalAfter(std::uint32_t departureSeconds, double flight,
                                       std::uint8_t periodCode) {
  const std::uint32_t period = periodSecondsOfCode(periodCode);
  if (period == 0) return std::nullopt;
  if (!(flight < static_cast<double>(period))) return std::nullopt;
  // Whole seconds, so that the en-route position the plug-in computes from
  // the clock has reached the destination by the decoded arrival.
  const std::int64_t index =
      ceilPacked(static_cast<std::int64_t>(departureSeconds) + static_cast<std::int64_t>(flight), period);
  // The fraction alone decodes as the plug-in decodes the word.
  const std::int64_t decoded = decodeUnrolled(index % kPackedSteps, period);
  return LegArrival{packedWord(index, periodCode), static_cast<std::uint32_t>(decoded)};
}

}  // namespace

double enRouteSeconds(double distance, float cruiseFeetPerSecond) {
  if (!(distance > 0.0)) return 0.0;
  if (!(cruiseFeetPerSecond > 0.0f)) return std::numeric_limits<double>::infinity();
  return distance * kFeetPerNauticalMile / static_cast<double>(cruiseFeetPerSecond);
}

std::optional<LegArrival> earliestArrival(std::uint32_t departureSeconds, GeoPoint from, GeoPoint to,
                                          std::uint16_t cruiseKnots, std::uint8_t periodCode) {
  const std::uint32_t period = periodSecondsOfCode(periodCode);
  if (period == 0) return std::nullopt;
  const double enRoute =
      enRouteSeconds(computeDistanceAndCourse(from, to).distance, knotsToFeetPerSecond(cruiseKnots));
  return arrivalAfter(departureSeconds, static_cast<double>(kEnRouteDelaySeconds) + std::ceil(enRoute),
                      periodCode);
}

std::optional<LegArrival> earliestFlownArrival(std::uint32_t departureSeconds, const FlownRoute& route,
                                               std::uint8_t periodCode) {
  // Without a speed only a leg that goes nowhere arrives.
  if (!(route.leg.cruiseSpeed > 0.0f) && route.distance > 0.0) return std::nullopt;
  const std::int64_t arrival = velmor::earliestFlownArrival(route);
  return arrivalAfter(departureSeconds,
                      static_cast<double>(arrival - route.leg.startTime + kDeparturePhaseSeconds),
                      periodCode);
}

}  // namespace velmor::world
