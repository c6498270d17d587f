#pragma once
// What an active flight is doing, read from its stored flags and sequence
// state, by name: for tests, tools and the rebuild's hand-over. The flags
// stay as the records define them; this is the one place that reads them as
// a phase. (The phase a schedule gives a leg at a time, before any record
// exists, is the flight model's phaseOnLeg.)
#include "flights/active_flight.h"
#include "flights/ground_sequence_state.h"

namespace velmor {

enum class ActivePhase {
  kNotShown,    // no host object
  kEnRoute,     // on its current leg, before the arrival
  kPattern,     // arrival sequence, before touchdown
  kTaxiIn,      // arrival sequence, roll-out and taxi-in
  kParked,      // the arrival's taxi path is finished
  kTaxiOut,     // departure sequence on its taxi path
  kClimbOut,    // departure sequence past its path, until the leg advance
  kOutOfSight,  // a sequence found no taxi path
  kNextLeg,     // en route on the following leg, after the leg advance
};

ActivePhase activePhase(const ActiveFlight& flight, const GroundSequenceState& state);

// "not-shown", "en-route", "pattern", "taxi-in", "parked", "taxi-out",
// "climb-out", "out-of-sight", "next-leg".
const char* activePhaseName(ActivePhase phase);

// From the start of its arrival to the leg advance after its departure: the
// flight's position comes from its sequence, not from the great circle.
bool inGroundSequence(ActivePhase phase);

}  // namespace velmor
