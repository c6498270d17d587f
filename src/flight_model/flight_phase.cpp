/*
 * Derives a flight's phase from the clock alone, with no stored state, and turns phases into fixed
 * text.
 */
#include "flight_model/flight_phase.h"

#include "flight_model/flight_constants.h"

namespace velmor {

const char* phaseName(FlightPhase phase) {
  switch (phase) {
    case FlightPhase::kDeparture:
      return "departure";
    case FlightPhase::kEnRoute:
      return "en route";
    case FlightPhase::kPattern:
      return "pattern";
    case FlightPhase::kTaxiIn:
      return "taxi-in";
    case FlightPhase::kStanding:
      return "standing";
  }
  return "unknown";
}

FlightPhase phaseOnLeg(std::int64_t t, std::int64_t departure, std::int64_t arrival, double taxiInEnd) {
  // Arrival is tested first, so a leg shorter than the departure phase goes straight from
  // departure to pattern.
  if (t >= arrival) {
    const std::int64_t e = t - arrival;
    // Both limits count from arrival, not from touchdown.
    if (e < kTouchdownSeconds) return FlightPhase::kPattern;
    return static_cast<double>(e) < taxiInEnd ? FlightPhase::kTaxiIn : FlightPhase::kStanding;
  }
  if (t < departure + kDeparturePhaseSeconds) return FlightPhase::kDeparture;
  return FlightPhase::kEnRoute;
}

}  // namespace velmor
