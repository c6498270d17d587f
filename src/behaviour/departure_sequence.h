#pragma once
// The departure sequence: taxi-out along a departure taxi path at the speed
// of each segment's kind, then the climb-out straight ahead at 100 knots.
//
// One clock drives it: e, whole seconds since the departure time of the next
// leg. The host moves the object along its orientation at the speed last
// given, so positions are given only at the start and at each segment
// switch. A rebuild resets the state, so the start must place the flight
// right for any e, on the path or already climbing.
//
// Pitch is positive nose-down, so the climb pitches are negative; headings
// are radians clockwise from north.
#include <cstdint>

#include "behaviour/ground_path.h"
#include "data/taxi_path_records.h"
#include "flight_model/flight_constants.h"
#include "flights/ground_sequence_state.h"
#include "host_interface/host_types.h"

namespace velmor {

constexpr double kClimbPitchUpper = -0.1949577;   // -atan(33.33333 / 168.805556)
constexpr double kClimbPitchLower = -0.14703065;  // -atan(25 / 168.805556)

// The climb-out's pitch `tau` seconds after it left the path at `base`
// feet, climbing at `rate` (at `fullPitch`) up to `ceiling`: level once
// there, and in the second the level-off lies in the pitch that takes the
// host, which carries the pitch until it is told otherwise, exactly to the
// ceiling by that second's end.
double climbOutPitch(double base, double tau, double rate, double ceiling, double fullPitch);

enum class DeparturePathMatch { kOnTaxiPath, kNotFound, kClimbing };
enum class TaxiOutPlacement { kOnPath, kPastEnd };
enum class ClimbOutPlacement { kClimbing, kNotYet };

// The nodeKind a departure node of `kind` stands for: 22, 30, or 0 for every
// other kind.
std::int32_t departureNodeKind(std::uint16_t kind);

// Starts the departure for e = state.secondsAtStart from the airport
// `airportIcao`. `currentPosition` holds the object's present position; it is
// used (and changed) only when no path matches. Returns 1 when the sequence
// runs on the taxi path, 0 when the flight was placed on its climb-out or
// parked out of sight for want of a path.
std::uint8_t startDeparture(GroundSequenceState& state, HostObjectRef* object, const TaxiPath* taxiPaths,
                            const char* airportIcao, HostPosition* currentPosition, float baseAltitude);

// Advances a running departure to e = secondsElapsed; kDone when it gives
// the climb-out (the caller clears the flight's departureRunning).
SequenceStep stepDeparture(GroundSequenceState& state, HostObjectRef* object, std::uint32_t secondsElapsed);

// First path in file order for the airport (at most 4 characters compared),
// state.pathNumber and letter 'D' or 'd'. A match without nodes counts as no
// match: the climb-out starts from the last node.
DeparturePathMatch findDeparturePath(GroundSequenceState& state, const char* airportIcao,
                                     const TaxiPath* taxiPaths, HostPosition* position);

TaxiOutPlacement placeOnTaxiOut(GroundSequenceState& state, HostPosition* position);
ClimbOutPlacement placeOnClimbOut(GroundSequenceState& state, HostPosition* position);

// accumulatedTime = the time of the whole path; currentNode = its last node.
void sumAllDepartureSegments(GroundSequenceState& state);

}  // namespace velmor
