#pragma once
// The rules an airport's traffic keeps, in seconds of the flight model's
// clock. The planner spaces movements by them when a world is made, and the
// checker reports any world that breaks them.
#include <cstdint>

namespace velmor::airport {

// After a landing aircraft has left the runway, the next may touch down
// this much later at the soonest (with a runway time of some 50 s, pattern
// starts come 90 s apart: 2.5 nm at 100 knots).
constexpr double kLandingMarginSeconds = 40.0;
// Between two take-off rolls on one runway.
constexpr double kTakeOffSpacingSeconds = 60.0;
// No take-off from a runway in the last minute of a landing's final.
constexpr double kFinalGuardSeconds = 60.0;
// Two climb-outs from one airport are never closer than this horizontally
// and vertically at once, from lift-off until the departure phase ends
// (climb_out_separation.h).
constexpr double kClimbOutSeparationFeet = 500.0;
constexpr double kClimbOutSeparationVerticalFeet = 300.0;
// The longest a generated arrival keeps the runway after touchdown.
constexpr double kLongestRunwayTimeSeconds = 60.0;
// An aircraft standing at a stand takes this long after its departure
// time to have moved off it.
constexpr double kStandLeavingSeconds = 60.0;
// Stands laid out beyond the most aircraft on an airport's ground at once:
// this share, and at least one.
constexpr double kStandMarginShare = 0.1;
// The most a departure is slowed on its taxi to reach the take-off roll the
// same time after its departure as the others of its lane: departures that
// share a taxiway then differ by no more than this in what they have still
// to drive slowly, well within the take-off spacing, so that none catches
// up with another.
constexpr double kMostTaxiSlowingSeconds = 30.0;
// An aircraft is off a runway once it is this far from its centre line.
constexpr double kRunwayClearMetres = 45.0;

}  // namespace velmor::airport
