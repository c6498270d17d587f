/*
 * Puts a flight on its arrival for a given second and then steps it along from frame to frame. The
 * start looks up the taxi path, keeps it in the sequence state and, by the seconds already gone,
 * places the flight in the pattern or on the ground. Later steps work from that state and the
 * elapsed seconds alone, and leave the host to carry the object between changes of heading or
 * speed. The start has to come first: a step that finds no path in the state does nothing and
 * reports that it is still running.
 */
#include "behaviour/arrival_sequence.h"

#include <cmath>

#include "behaviour/ground_path.h"
#include "data/angles.h"
#include "flight_model/ground_walk.h"
#include "host_interface/host_services.h"

namespace velmor {
std::uint8_t startArrival(GroundSequenceState& state, HostObjectRef* object, const TaxiPath* taxiPaths,
                          const char* arrivalIcao, HostPosition* currentPosition, float baseAltitude) {
  // Stored before the path search, because the pattern placement under it reads the base altitude
  // from the state.
  state.baseAltitude = baseAltitude;
  HostPosition placed{0.0, 0.0, 0.0};
  const HostPosition* chosen = &placed;
  std::uint8_t running = 1;
  if (findArrivalPath(state, arrivalIcao, taxiPaths, &placed) == ArrivalPathMatch::kNotFound) {
    // The failed search has not written `placed`, so the flight must take the position returned
    // here and not the zeros.
    chosen = outOfSight(currentPosition, state, kOutOfSightAltitudeFeet);
    running = 0;
  }
  placeObject(object, chosen, state);
  return running;
}

ArrivalPathMatch findArrivalPath(GroundSequenceState& state, const char* arrivalIcao,
                                 const TaxiPath* taxiPaths, HostPosition* position) {
  const TaxiPath* path = findGroundPath(taxiPaths, arrivalIcao, state.pathNumber, 'A', 'a');
  // A path without nodes has no landing direction: as good as none.
  if (path == nullptr || path->nodes == nullptr) return ArrivalPathMatch::kNotFound;
  // Must precede both placements, which take the path from state.taxiPath. Second 449 is still
  // placed on the approach, second 450 on the taxi-in.
  takeGroundPath(state, *path);
  const std::uint32_t e = state.secondsAtStart;
  if (e >= kTouchdownSeconds) {
    placeOnTaxiIn(state, position);
  } else {
    placeOnApproach(state, approachLegAt(e), position);
  }
  return ArrivalPathMatch::kFound;
}

void placeOnApproach(GroundSequenceState& state, ApproachLeg approachLeg, HostPosition* position) {
  const TaxiPath& path = *state.taxiPath;
  const HostPosition touchdown{path.originLatitude, path.originLongitude, 0.0};
  if (state.flownPattern != 0) {
    const FlownPatternPoint at = flownPatternPointAt(touchdown, path.nodes->heading, state.secondsAtStart,
                                                     state.baseAltitude, &offsetGround);
    *position = at.point.position;
    state.orientation = HostOrientation{at.pitch, at.point.heading, 0.0};
    state.groundSpeed = at.speed;
    const std::uint32_t e = state.secondsAtStart;
    // 0 is downwind, 1 base, 2 final. On the arc into final `leg` is already 2 but 1 is recorded,
    // so stepFlownPattern finds 2 > 1 once the arc is over and gives the final leg.
    const std::uint8_t leg = e >= kTurnOntoFinalSeconds ? 2 : (e >= kTurnOntoBaseSeconds ? 1 : 0);
    // Placed on a corner's arc, the leg after it has not been given yet: the
    // first frame past the arc gives its heading and speed.
    state.patternLegGiven = onPatternCorner(e) && leg > 0 ? leg - 1 : leg;
    return;
  }
  const PatternPoint point = patternPointAt(touchdown, path.nodes->heading, approachLeg, state.secondsAtStart,
                                            state.baseAltitude, &offsetGround);
  *position = point.position;
  // At 168.81 feet a second the pattern pitch loses 16.67 feet each second, about 1000 a minute;
  // the final pitch loses 13.89, about 833 a minute.
  const double pitch = approachLeg == ApproachLeg::kFinal ? kFinalPitch : kPatternPitch;
  state.orientation = HostOrientation{pitch, point.heading, 0.0};
  state.groundSpeed = kHundredKnotsHostFeetPerSecond;
}

void placeOnTaxiIn(GroundSequenceState& state, HostPosition* position) {
  const TaxiPath& path = *state.taxiPath;
  const HostPosition origin{path.originLatitude, path.originLongitude, groundAltitude(state)};
  // The walk's clock starts at touchdown, not at the start of the pattern, so the 450 seconds
  // flown before it use up no taxi segment.
  const GroundWalk walk = walkGroundPath(origin, LinkedNodes(path.nodes), state.secondsAtStart,
                                         kTouchdownTime, &arrivalNodeSpeed, &offsetGround);
  state.segmentIndex = walk.segmentIndex;
  state.nodeKind = walk.passedHoldingNode ? kHoldingNodeKind : 0;
  // A negative index means that no segment was entered; the orientation in the state then stays as
  // it was.
  if (walk.segmentIndex >= 0) state.orientation = HostOrientation{0.0, walk.heading, 0.0};
  *position = walk.position;
}

namespace {

const TaxiDriving kArrivalDriving{&arrivalNodeSpeed, kTaxiInSpeedFeetPerSecond, kTouchdownTime, nullptr,
                                  true};

}  // namespace

namespace {

// The flown pattern: on a corner arc every frame is placed; after an arc the
// leg's own orientation and speed are given once.
void stepFlownPattern(GroundSequenceState& state, HostObjectRef* object, std::uint32_t e) {
  const TaxiPath& path = *state.taxiPath;
  const std::uint8_t leg = e >= kTurnOntoFinalSeconds ? 2 : (e >= kTurnOntoBaseSeconds ? 1 : 0);
  const bool corner = onPatternCorner(e);
  // Between arcs the host flies the leg on by itself, so nothing is sent until a leg with a higher
  // number begins.
  if (!corner && leg <= state.patternLegGiven) return;
  const HostPosition touchdown{path.originLatitude, path.originLongitude, 0.0};
  const FlownPatternPoint at =
      flownPatternPointAt(touchdown, path.nodes->heading, e, state.baseAltitude, &offsetGround);
  state.orientation = HostOrientation{at.pitch, at.point.heading, 0.0};
  state.groundSpeed = at.speed;
  if (corner) HostSetPosition(object, &at.point.position);
  HostSetOrientation(object, &state.orientation);
  HostSetSpeed(object, &state.groundSpeed);
  // Left alone on an arc. Recording the new leg there would make the first frame past the arc
  // return early, and the object would keep the arc's last heading.
  if (!corner) state.patternLegGiven = leg;
}

}  // namespace

SequenceStep stepArrival(GroundSequenceState& state, HostObjectRef* object, std::uint32_t secondsElapsed) {
  const TaxiPath* path = state.taxiPath;
  if (path == nullptr || path->nodes == nullptr) return SequenceStep::kRunning;
  const std::uint32_t e = secondsElapsed;

  // Has to be tested before the exact-second turns below, which belong to the pattern without
  // arcs.
  if (e < kTouchdownSeconds && state.flownPattern != 0) {
    stepFlownPattern(state, object, e);
    return SequenceStep::kRunning;
  }
  if (e < kTouchdownSeconds) {
    // The turns act on their exact second only; every frame within it repeats them.
    if (e == kTurnOntoBaseSeconds) {
      // In a right-hand pattern base is a quarter turn short of the landing heading: for a landing
      // to the east (pi/2) it is flown north (0), and a right turn leads to final.
      state.orientation = HostOrientation{kPatternPitch, path->nodes->heading - kHalfPi, 0.0};
      state.groundSpeed = kHundredKnotsHostFeetPerSecond;
      HostSetOrientation(object, &state.orientation);
      HostSetSpeed(object, &state.groundSpeed);
    } else if (e == kTurnOntoFinalSeconds) {
      const HostPosition target{path->originLatitude, path->originLongitude, groundAltitude(state)};
      HostPosition here{0.0, 0.0, 0.0};
      // Final is aimed from where the host really has the object, so what it drifted on the
      // earlier legs is flown out on the way to the touchdown point.
      HostGetPosition(object, &here);
      state.orientation = HostOrientationToward(&here, &target);
      state.orientation.bank = 0.0;
      state.groundSpeed = kHundredKnotsHostFeetPerSecond;
      HostSetOrientation(object, &state.orientation);
      HostSetSpeed(object, &state.groundSpeed);
    }
    return SequenceStep::kRunning;
  }

  // Touchdown: on the path's origin in its own second, else where the host has it.
  const HostPosition origin{path->originLatitude, path->originLongitude, 0.0};
  const HostPosition* touchdown = e == kTouchdownSeconds ? &origin : nullptr;
  const GroundSegment segment =
      stepGroundSegments(state, object, e, state.arrivalFirstStep, touchdown, kArrivalDriving);
  return segment == GroundSegment::kFinished ? SequenceStep::kDone : SequenceStep::kRunning;
}

}  // namespace velmor
