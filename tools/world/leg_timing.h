#pragma once
// How long a leg's flight takes as the plug-in flies it: the departure phase
// at the departure airport, then the great circle at cruise speed; its
// arrival time is the start of the visual pattern. The compiler's "auto"
// arrivals, the decompiler, the checker and the importers all time legs here.
#include <cstdint>
#include <optional>

#include "data/geo_point.h"
#include "flight_model/flown_route.h"

namespace velmor::world {

// Seconds the aircraft needs en route for `distance` nautical miles at the
// cruise speed it is given (feet per second, as the plug-in holds it);
// infinity when it has no speed for a distance.
double enRouteSeconds(double distance, float cruiseFeetPerSecond);

struct LegArrival {
  std::uint16_t packed = 0;   // the packed word, period code included
  std::uint32_t seconds = 0;  // its decoded seconds within the period
};

// The earliest arrival a leg that departs at `departureSeconds` (decoded,
// within the period) can have: the departure phase plus the en-route time
// between the two points at `cruiseKnots`, rounded up to the packed grid.
// Nothing when the flight takes the whole period or more, or the aircraft
// has no cruise speed for a route of some length.
std::optional<LegArrival> earliestArrival(std::uint32_t departureSeconds, GeoPoint from, GeoPoint to,
                                          std::uint16_t cruiseKnots, std::uint8_t periodCode);

// The same for the flown profile: the departure phase, then from where the
// climb-out ends to where the pattern starts at cruise speed (`route`,
// whose arrival is not used, departing at `departureSeconds`).
std::optional<LegArrival> earliestFlownArrival(std::uint32_t departureSeconds, const FlownRoute& route,
                                               std::uint8_t periodCode);

}  // namespace velmor::world
