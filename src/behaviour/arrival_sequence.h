#pragma once
// The arrival sequence: a right-hand visual pattern (downwind, base, final)
// flown at 100 knots to the touchdown point of an arrival taxi path, then the
// roll-out and the taxi-in, segment by segment, to the end of the path.
//
// One clock drives it: e, whole seconds since the scheduled arrival time of
// the current leg, when the flight is at the start of the pattern; touchdown
// is at e = 450. The host moves the object along its orientation at the speed
// last given, so positions are given only at the start, at touchdown and at
// each taxi segment switch. A rebuild resets the state, so the start must
// place the flight right for any e.
//
// Pitch is positive nose-down; headings are radians clockwise from north; h
// is the heading of the path's first node (the landing direction).
#include <cstdint>

#include "behaviour/ground_path.h"
#include "data/taxi_path_records.h"
#include "flight_model/approach_pattern.h"
#include "flight_model/flight_constants.h"
#include "flights/ground_sequence_state.h"
#include "host_interface/host_types.h"

namespace velmor {

constexpr double kPatternPitch = 0.09841397;  // atan(16.66666 / 168.805556)
constexpr double kFinalPitch = 0.08209253;    // atan(13.88888 / 168.805556)

enum class ArrivalPathMatch { kFound, kNotFound };

// Starts the arrival for e = state.secondsAtStart. `currentPosition` holds
// the object's present position; it is used (and changed) only when no path
// matches. Returns 1 when the sequence runs, 0 when the flight was parked out
// of sight for want of a path.
std::uint8_t startArrival(GroundSequenceState& state, HostObjectRef* object, const TaxiPath* taxiPaths,
                          const char* arrivalIcao, HostPosition* currentPosition, float baseAltitude);

// Advances a running arrival to e = secondsElapsed; kDone when the taxi path
// is finished (the caller clears the flight's arrivalRunning).
SequenceStep stepArrival(GroundSequenceState& state, HostObjectRef* object, std::uint32_t secondsElapsed);

// First path in file order for the airport (at most 4 characters compared),
// state.pathNumber and letter 'A' or 'a'. A match without nodes counts as no
// match: neither the pattern nor the taxi walk can be flown without them.
ArrivalPathMatch findArrivalPath(GroundSequenceState& state, const char* arrivalIcao,
                                 const TaxiPath* taxiPaths, HostPosition* position);

// Places the flight on the pattern for e = state.secondsAtStart (< 450).
void placeOnApproach(GroundSequenceState& state, ApproachLeg approachLeg, HostPosition* position);

// Places the flight on the taxi path for e = state.secondsAtStart (>= 450).
void placeOnTaxiIn(GroundSequenceState& state, HostPosition* position);

}  // namespace velmor
