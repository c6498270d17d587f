/*
 * Works out a flight's phase on demand from its host handle, its armed and running flags and the
 * ground sequence state, storing nothing itself. The other two functions need only the resulting
 * value: one gives its text, the other tells whether it belongs to an arrival or departure
 * sequence.
 */
#include "behaviour/flight_phase.h"

#include "behaviour/arrival_sequence.h"

namespace velmor {

FlightPhase flightPhase(const ActiveFlight& flight, const GroundSequenceState& state) {
  if (flight.hostHandle == nullptr) return FlightPhase::kNotShown;
  // A start disarms itself and arms the others, so at most one of the three
  // armed flags is clear.
  if (flight.arrivalArmed == 0) {
    if (flight.arrivalRunning != 0) {
      // secondsElapsed counts from the leg's arrival time, and a value equal to kTouchdownSeconds
      // already gives taxi-in.
      return state.secondsElapsed < kTouchdownSeconds ? FlightPhase::kPattern : FlightPhase::kTaxiIn;
    }
    // The arrival is no longer running here. A null path marks the flight that found none, which
    // is out of sight instead of parked.
    return state.taxiPath == nullptr ? FlightPhase::kOutOfSight : FlightPhase::kParked;
  }
  if (flight.departureArmed == 0) {
    if (flight.departureRunning != 0) return FlightPhase::kTaxiOut;
    return state.taxiPath == nullptr ? FlightPhase::kOutOfSight : FlightPhase::kClimbOut;
  }
  if (flight.advanceArmed == 0) return FlightPhase::kNextLeg;
  return FlightPhase::kEnRoute;
}

const char* flightPhaseName(FlightPhase phase) {
  switch (phase) {
    case FlightPhase::kNotShown:
      return "not-shown";
    case FlightPhase::kEnRoute:
      return "en-route";
    case FlightPhase::kPattern:
      return "pattern";
    case FlightPhase::kTaxiIn:
      return "taxi-in";
    case FlightPhase::kParked:
      return "parked";
    case FlightPhase::kTaxiOut:
      return "taxi-out";
    case FlightPhase::kClimbOut:
      return "climb-out";
    case FlightPhase::kOutOfSight:
      return "out-of-sight";
    case FlightPhase::kNextLeg:
      return "next-leg";
  }
  return "unknown";
}

bool inGroundSequence(FlightPhase phase) {
  switch (phase) {
    case FlightPhase::kPattern:
    case FlightPhase::kTaxiIn:
    case FlightPhase::kParked:
    case FlightPhase::kTaxiOut:
    case FlightPhase::kClimbOut:
    case FlightPhase::kOutOfSight:
      return true;
    case FlightPhase::kNotShown:
    case FlightPhase::kEnRoute:
    case FlightPhase::kNextLeg:
      return false;
  }
  return false;
}

}  // namespace velmor
