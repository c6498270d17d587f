/*
 * Puts a flight on its taxi-out or climb-out for a given second, and steps the taxi-out until the
 * path is used up. The start tries the taxi path first and then lets the climb-out overwrite that
 * placement if the path's whole time has passed. Only a flight still on the path is reported as
 * running, since a climbing one has no segments left to step. The step that finishes the path
 * gives the climb attitude and speed, and restarts the state's time and origin for whatever
 * follows the climb.
 */
#include "behaviour/departure_sequence.h"

#include <cmath>

#include "behaviour/ground_path.h"
#include "flight_model/flown_route.h"
#include "flight_model/ground_walk.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

// A stored ceiling of zero or less stands for no ceiling; infinity then gives the climb no top to
// reach.
double climbCeiling(const GroundSequenceState& state) {
  return state.climbCeiling > 0.0 ? state.climbCeiling : HUGE_VAL;
}

// At 168.81 feet a second the 'D' pitch gains 33.33 feet each second and the other 25.
// placeOnClimbOut picks the climb rate by the same letter, and the two must agree or the host's
// altitude leaves the computed one.
double climbPitch(const GroundSequenceState& state) {
  return state.pathLetter == 'D' ? kClimbPitchUpper : kClimbPitchLower;
}

}  // namespace

// With a rate of 25 and the level-off at 40.4 seconds, tau 39 gets the full pitch, as its second
// ends at 40. At tau 40 there are 10 feet left, which gives -atan(10 / 168.81), about -0.059. From
// tau 41 on the pitch is 0.
double climbOutPitch(double base, double tau, double rate, double ceiling, double fullPitch) {
  const double levelOff = climbOutLevelOffSeconds(base, rate, ceiling);
  if (tau >= levelOff) return 0.0;
  if (tau + 1.0 <= levelOff) return fullPitch;
  const double rest = ceiling - climbOutAltitude(base, tau, rate, ceiling);
  return -std::atan(rest / kHundredKnotsFeetPerSecond);
}

std::int32_t departureNodeKind(std::uint16_t kind) {
  return kind == kFastTaxiNodeKind || kind == kTakeOffRollNodeKind ? kind : 0;
}

std::uint8_t startDeparture(GroundSequenceState& state, HostObjectRef* object, const TaxiPath* taxiPaths,
                            const char* airportIcao, HostPosition* currentPosition, float baseAltitude) {
  state.baseAltitude = baseAltitude;
  HostPosition placed{0.0, 0.0, 0.0};
  const HostPosition* chosen = &placed;
  // Stays 0 for a flight already climbing as well as for one without a path: neither has taxi
  // segments to step.
  std::uint8_t running = 0;
  switch (findDeparturePath(state, airportIcao, taxiPaths, &placed)) {
    case DeparturePathMatch::kNotFound:
      chosen = outOfSight(currentPosition, state, kOutOfSightAltitudeFeet);
      break;
    case DeparturePathMatch::kClimbing:
      break;  // the climb-out placement set position, orientation and speed
    case DeparturePathMatch::kOnTaxiPath:
      running = 1;
      break;
  }
  placeObject(object, chosen, state);
  return running;
}

DeparturePathMatch findDeparturePath(GroundSequenceState& state, const char* airportIcao,
                                     const TaxiPath* taxiPaths, HostPosition* position) {
  const TaxiPath* path = findGroundPath(taxiPaths, airportIcao, state.pathNumber, 'D', 'd');
  // A path without nodes has no last node to climb out from: as good as none.
  if (path == nullptr || path->nodes == nullptr) return DeparturePathMatch::kNotFound;
  takeGroundPath(state, *path);
  // Past the end of the path the altitude is not set here, because placeOnClimbOut then supplies
  // the whole position.
  if (placeOnTaxiOut(state, position) == TaxiOutPlacement::kOnPath) {
    position->altitude = groundAltitude(state);
  }
  // While the path's time is not over this leaves `position` untouched, so the taxi placement
  // above stands.
  return placeOnClimbOut(state, position) == ClimbOutPlacement::kClimbing ? DeparturePathMatch::kClimbing
                                                                          : DeparturePathMatch::kOnTaxiPath;
}

TaxiOutPlacement placeOnTaxiOut(GroundSequenceState& state, HostPosition* position) {
  const TaxiPath& path = *state.taxiPath;
  const HostPosition origin{path.originLatitude, path.originLongitude, groundAltitude(state)};
  const GroundWalk walk = walkGroundPath(origin, LinkedNodes(path.nodes), state.secondsAtStart, 0.0,
                                         &departureNodeSpeed, &offsetGround);
  state.segmentIndex = walk.segmentIndex;
  // Without a segment there is no node whose kind could apply, so walk.kind is not looked at.
  state.nodeKind = walk.segmentIndex >= 0 ? departureNodeKind(walk.kind) : 0;
  if (walk.segmentIndex >= 0) state.orientation = HostOrientation{0.0, walk.heading, 0.0};
  *position = walk.position;
  return walk.onPath ? TaxiOutPlacement::kOnPath : TaxiOutPlacement::kPastEnd;
}

ClimbOutPlacement placeOnClimbOut(GroundSequenceState& state, HostPosition* position) {
  // Fills accumulatedTime and currentNode, which the lines below read. Both hold the values for
  // the whole path afterwards, even when the answer is kNotYet.
  sumAllDepartureSegments(state);
  const std::uint32_t e = state.secondsAtStart;
  // Keeps tau from going below zero. With a path of 300 seconds, second 299 is still taxiing and
  // second 300 climbs with tau 0.
  if (e < state.accumulatedTime) return ClimbOutPlacement::kNotYet;
  const TaxiPathNode& last = *state.currentNode;
  const double tau = e - state.accumulatedTime;  // seconds since the end of the path
  const HostPosition pathEnd{last.endLatitude, last.endLongitude, groundAltitude(state)};
  double heading = last.heading;
  HostPosition placed = climbOutPoint(pathEnd, last.heading, tau, &offsetGround);
  // A turning climb-out replaces the straight point and heading, and keeps the path's end as the
  // origin of its turn.
  if (state.climbTurns != 0) {
    state.climbOrigin = pathEnd;
    const ClimbOutFix fix = flownClimbOut(pathEnd, last.heading, state.climbTarget, tau, &offsetGround);
    placed = fix.position;
    heading = fix.heading;
    state.climbTurnDone = tau >= fix.turnEnd ? 1 : 0;
  }
  // In the air: the model height no longer applies.
  const double climbRate =
      state.pathLetter == 'D' ? kClimbRateUpperFeetPerSecond : kClimbRateLowerFeetPerSecond;
  placed.altitude = climbOutAltitude(state.baseAltitude, tau, climbRate, climbCeiling(state));
  *position = placed;
  // Uses the same level-off time as climbOutPitch, so the flag turns 1 at the moment the pitch
  // becomes 0.
  const bool level = tau >= climbOutLevelOffSeconds(state.baseAltitude, climbRate, climbCeiling(state));
  state.climbLevelled = level ? 1 : 0;
  state.orientation = HostOrientation{
      climbOutPitch(state.baseAltitude, tau, climbRate, climbCeiling(state), climbPitch(state)), heading,
      0.0};
  state.groundSpeed = kHundredKnotsHostFeetPerSecond;
  return ClimbOutPlacement::kClimbing;
}

SequenceStep stepDeparture(GroundSequenceState& state, HostObjectRef* object, std::uint32_t secondsElapsed) {
  // The take-off roll runs straight into the climb-out: no stop between.
  const TaxiDriving kDepartureDriving{&departureNodeSpeed, kDepartureTaxiSpeedFeetPerSecond, 0.0,
                                      &departureNodeKind, false};
  const TaxiPath* path = state.taxiPath;
  if (path == nullptr || path->nodes == nullptr) return SequenceStep::kRunning;

  // The first step begins the segment the start placed the flight on; the
  // step that passes the last node gives the climb-out at once.
  if (state.departureFinished == 0 &&
      stepGroundSegments(state, object, secondsElapsed, state.departureFirstStep, nullptr,
                         kDepartureDriving) == GroundSegment::kFinished) {
    // A flag that is already set on entry skips the segments and goes straight to the climb-out.
    state.departureFinished = 1;
  }
  if (state.departureFinished != 0) {
    // Climb-out straight ahead on the last node's heading.
    state.groundSpeed = kHundredKnotsHostFeetPerSecond;
    // Only the pitch changes; the heading is the one the last segment left in the state.
    state.orientation.pitch = climbPitch(state);
    HostSetOrientation(object, &state.orientation);
    HostSetSpeed(object, &state.groundSpeed);
    // Left set, it would make another call give the climb-out again and move its start time.
    state.departureFinished = 0;
    // From here on the climb-out's time counts from this second, and a
    // turning climb-out is laid from where the host has it now.
    state.accumulatedTime = secondsElapsed;
    if (state.climbTurns != 0) HostGetPosition(object, &state.climbOrigin);
    return SequenceStep::kDone;
  }
  return SequenceStep::kRunning;
}

// The path must have at least one node, or currentNode ends up null; callers check this first. The
// limit of UINT32_MAX lets the sum run over the whole path and not stop at an elapsed time.
void sumAllDepartureSegments(GroundSequenceState& state) {
  const TaxiPathNode* last = nullptr;
  for (const TaxiPathNode& node : LinkedNodes(state.taxiPath->nodes)) last = &node;
  state.accumulatedTime = pathTime(LinkedNodes(state.taxiPath->nodes), 0.0, UINT32_MAX, &departureNodeSpeed);
  state.currentNode = last;
}

}  // namespace velmor
