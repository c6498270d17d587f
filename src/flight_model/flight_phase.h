#pragma once
// The phases of one leg of a flight, in the order it flies them, and their
// names for tests, reports and tools.
#include <cstdint>

namespace velmor {

enum class FlightPhase {
  kDeparture,  // taxi-out and climb-out, the departure phase after the departure time
  kEnRoute,    // along the great circle until the arrival time
  kPattern,    // downwind, base and final until touchdown
  kTaxiIn,     // roll-out and taxi-in along the arrival path
  kStanding,   // at the end of the arrival path until the next departure
};

const char* phaseName(FlightPhase phase);

// The phase at `t` of a leg that departs at `departure` and arrives at
// `arrival` (seconds on one line, departure <= t < the next departure);
// `taxiInEnd` is the seconds from the arrival until the aircraft stands.
FlightPhase phaseOnLeg(std::int64_t t, std::int64_t departure, std::int64_t arrival, double taxiInEnd);

}  // namespace velmor
