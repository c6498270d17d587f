/*
 * Derives one named phase from a flight's armed and running flags, its taxi path and the elapsed
 * seconds, and changes nothing. The armed flags tell which sequence started last, and the running
 * flags how far it has come. The other two functions work on the resulting phase alone.
 */
#include "behaviour/active_phase.h"

#include "flight_model/flight_constants.h"

namespace velmor {

ActivePhase activePhase(const ActiveFlight& flight, const GroundSequenceState& state) {
  if (flight.hostHandle == nullptr) return ActivePhase::kNotShown;
  // A start disarms itself and arms the others, so at most one of the three
  // armed flags is clear.
  if (flight.arrivalArmed == 0) {
    if (flight.arrivalRunning != 0) {
      // With touchdown at 450, second 449 is still pattern and second 450 is already taxi-in.
      return state.secondsElapsed < kTouchdownSeconds ? ActivePhase::kPattern : ActivePhase::kTaxiIn;
    }
    // A stopped sequence has either finished its path or found none; the path pointer tells which.
    return state.taxiPath == nullptr ? ActivePhase::kOutOfSight : ActivePhase::kParked;
  }
  if (flight.departureArmed == 0) {
    if (flight.departureRunning != 0) return ActivePhase::kTaxiOut;
    // startDeparture reports not running both for a start already in the climb-out and for a
    // missing path, so the pointer decides here too.
    return state.taxiPath == nullptr ? ActivePhase::kOutOfSight : ActivePhase::kClimbOut;
  }
  if (flight.advanceArmed == 0) return ActivePhase::kNextLeg;
  return ActivePhase::kEnRoute;
}

const char* activePhaseName(ActivePhase phase) {
  switch (phase) {
    case ActivePhase::kNotShown:
      return "not-shown";
    case ActivePhase::kEnRoute:
      return "en-route";
    case ActivePhase::kPattern:
      return "pattern";
    case ActivePhase::kTaxiIn:
      return "taxi-in";
    case ActivePhase::kParked:
      return "parked";
    case ActivePhase::kTaxiOut:
      return "taxi-out";
    case ActivePhase::kClimbOut:
      return "climb-out";
    case ActivePhase::kOutOfSight:
      return "out-of-sight";
    case ActivePhase::kNextLeg:
      return "next-leg";
  }
  // Reached only by a value outside the enumeration. Without a default label in the switch,
  // compilers can warn when a new phase has no name.
  return "unknown";
}

bool inGroundSequence(ActivePhase phase) {
  switch (phase) {
    case ActivePhase::kPattern:
    case ActivePhase::kTaxiIn:
    case ActivePhase::kParked:
    case ActivePhase::kTaxiOut:
    case ActivePhase::kClimbOut:
    case ActivePhase::kOutOfSight:
      return true;
    case ActivePhase::kNotShown:
    case ActivePhase::kEnRoute:
    case ActivePhase::kNextLeg:
      return false;
  }
  return false;
}

}  // namespace velmor
