#include "behaviour/arrival_sequence.h"

#include <cmath>

#include "behaviour/ground_path.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::uint16_t kHoldingNodeKind = 1;  // a restart placed on it is not stepped

// Roll-out on the first node, taxi on every later one.
float arrivalNodeSpeed(std::uint32_t nodeIndex) {
  return nodeIndex == 0 ? kRollOutSpeedFeetPerSecond : kTaxiInSpeedFeetPerSecond;
}

}  // namespace

std::uint8_t startArrival(GroundSequenceState& state, HostObjectRef* object, const TaxiPath* taxiPaths,
                          const char* arrivalIcao, HostPosition* currentPosition, float baseAltitude) {
  state.baseAltitude = baseAltitude;
  HostPosition placed{0.0, 0.0, 0.0};
  const HostPosition* chosen = &placed;
  std::uint8_t running = 1;
  if (findArrivalPath(state, arrivalIcao, taxiPaths, &placed) == ArrivalPathMatch::kNotFound) {
    // Out of sight above where the object is; the orientation stays.
    currentPosition->altitude = kOutOfSightAltitudeFeet;
    state.groundSpeed = 0.0f;
    chosen = currentPosition;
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
  takeGroundPath(state, *path);
  const std::uint32_t e = state.secondsAtStart;
  if (e >= kTouchdownSeconds) {
    placeOnTaxiIn(state, position);
  } else if (e >= kTurnOntoFinalSeconds) {
    placeOnApproach(state, ApproachLeg::kFinal, position);
  } else if (e >= kTurnOntoBaseSeconds) {
    placeOnApproach(state, ApproachLeg::kBase, position);
  } else {
    placeOnApproach(state, ApproachLeg::kDownwind, position);
  }
  return ArrivalPathMatch::kFound;
}

void placeOnApproach(GroundSequenceState& state, ApproachLeg approachLeg, HostPosition* position) {
  const TaxiPath& path = *state.taxiPath;
  const double h = path.nodes->heading;
  const std::uint32_t e = state.secondsAtStart;
  const double sinH = std::sin(h);
  const double cosH = std::cos(h);
  const HostPosition origin{path.originLatitude, path.originLongitude, 0.0};

  // Abeam the touchdown point, 2.5 nm to the right of the landing direction.
  const HostPosition abeam = offsetGround(origin, kPatternHalfLegFeet * cosH, -kPatternHalfLegFeet * sinH);
  HostPosition placed = abeam;
  double altitude = 0.0;
  double heading = 0.0;
  double pitch = 0.0;
  if (approachLeg == ApproachLeg::kDownwind) {
    const double d = e * kPatternSpeedFeetPerSecond;
    placed = offsetGround(abeam, -d * sinH, -d * cosH);
    altitude = (state.baseAltitude + kDownwindStartHeightFeet) - kPatternDescentFeetPerSecond * e;
    heading = h - kPi;
    pitch = kPatternPitch;
  } else {
    // End of the downwind, 5 nm further back against the landing direction.
    const HostPosition downwindEnd =
        offsetGround(abeam, -kPatternFullLegFeet * sinH, -kPatternFullLegFeet * cosH);
    if (approachLeg == ApproachLeg::kBase) {
      const double d = (e - kTurnOntoBaseSeconds) * kPatternSpeedFeetPerSecond;
      placed = offsetGround(downwindEnd, -d * cosH, d * sinH);
      altitude = (state.baseAltitude + kDownwindStartHeightFeet) - kPatternDescentFeetPerSecond * e;
      heading = h - kHalfPi;
      pitch = kPatternPitch;
    } else {
      // On the landing line, 5 nm before the touchdown point.
      const HostPosition finalStart =
          offsetGround(downwindEnd, -kPatternHalfLegFeet * cosH, kPatternHalfLegFeet * sinH);
      const double d = (e - kTurnOntoFinalSeconds) * kPatternSpeedFeetPerSecond;
      placed = offsetGround(finalStart, d * sinH, d * cosH);
      altitude = (state.baseAltitude + kFinalStartHeightFeet) -
                 kFinalDescentFeetPerSecond * (e - kTurnOntoFinalSeconds);
      heading = h;
      pitch = kFinalPitch;
    }
  }
  placed.altitude = altitude;
  *position = placed;
  state.orientation = HostOrientation{pitch, heading, 0.0};
  state.groundSpeed = kPatternSpeedHostFeetPerSecond;
}

void placeOnTaxiIn(GroundSequenceState& state, HostPosition* position) {
  const TaxiPath& path = *state.taxiPath;
  const std::uint32_t e = state.secondsAtStart;
  HostPosition placed{path.originLatitude, path.originLongitude, groundAltitude(state)};
  state.segmentIndex = -1;
  state.nodeKind = 0;
  double t = kTouchdownTime;  // path time at the start of the node, seconds
  double v = kRollOutSpeedFeetPerSecond;
  // Only the node the flight stands on is offset by the host: a node passed
  // whole puts the flight at its end point whatever the offset gave, so a
  // path of any length costs one host call.
  for (const TaxiPathNode* node = path.nodes; node != nullptr; node = node->next) {
    const double start = t;
    const double speed = v;
    state.orientation = HostOrientation{0.0, node->heading, 0.0};
    t += node->length / v;
    v = kTaxiInSpeedFeetPerSecond;
    if (node->kind == kHoldingNodeKind) state.nodeKind = kHoldingNodeKind;
    ++state.segmentIndex;
    if (e < t) {
      const double d = speed * (e - start);
      placed = offsetGround(placed, d * std::sin(node->heading), d * std::cos(node->heading));
      break;
    }
    placed.latitude = node->endLatitude;
    placed.longitude = node->endLongitude;
  }
  *position = placed;
}

void stepArrival(GroundSequenceState& state, ActiveFlightTable& flights, std::int32_t flightIndex,
                 HostObjectRef* object, std::uint32_t secondsElapsed) {
  const TaxiPath* path = state.taxiPath;
  if (path == nullptr || path->nodes == nullptr) return;
  const std::uint32_t e = secondsElapsed;

  if (e < kTouchdownSeconds) {
    // The turns act on their exact second only; every frame within it repeats them.
    if (e == kTurnOntoBaseSeconds) {
      state.orientation = HostOrientation{kPatternPitch, path->nodes->heading - kHalfPi, 0.0};
      state.groundSpeed = kPatternSpeedHostFeetPerSecond;
      HostSetOrientation(object, &state.orientation);
      HostSetSpeed(object, &state.groundSpeed);
    } else if (e == kTurnOntoFinalSeconds) {
      const HostPosition target{path->originLatitude, path->originLongitude, groundAltitude(state)};
      HostPosition here{0.0, 0.0, 0.0};
      HostGetPosition(object, &here);
      state.orientation = HostOrientationToward(&here, &target);
      state.orientation.bank = 0.0;
      state.groundSpeed = kPatternSpeedHostFeetPerSecond;
      HostSetOrientation(object, &state.orientation);
      HostSetSpeed(object, &state.groundSpeed);
    }
    return;
  }

  const double switchTime = kTouchdownTime + state.accumulatedTime + state.segmentDuration;
  if (state.arrivalFirstStep != 0) {
    // Touchdown: on the path's origin in its own second, else where the host has it.
    HostPosition position{path->originLatitude, path->originLongitude, 0.0};
    if (e != kTouchdownSeconds) HostGetPosition(object, &position);
    state.groundSpeed = kTaxiInSpeedFeetPerSecond;
    position.altitude = groundAltitude(state);
    sumArrivalSegments(state);
    if (setArrivalSegment(state, object, &position) == ArrivalSegment::kFinished) {
      flights[flightIndex].arrivalRunning = 0;
    }
    state.arrivalFirstStep = 0;
  } else if (e > switchTime) {
    state.accumulatedTime += state.segmentDuration;
    state.groundSpeed = kTaxiInSpeedFeetPerSecond;
    // The host's own motion carried the flight along the segment; go on from there.
    HostPosition position{0.0, 0.0, 0.0};
    HostGetPosition(object, &position);
    position.altitude = groundAltitude(state);
    ++state.segmentIndex;
    if (setArrivalSegment(state, object, &position) == ArrivalSegment::kFinished) {
      flights[flightIndex].arrivalRunning = 0;
    }
  }
}

ArrivalSegment setArrivalSegment(GroundSequenceState& state, HostObjectRef* object,
                                 const HostPosition* position) {
  const TaxiPathNode* node = nodeAt(*state.taxiPath, state.segmentIndex);
  if (node == nullptr) {
    // groundSpeed keeps the last segment's value: the model parts stay hidden.
    const float stopped = 0.0f;
    HostSetSpeed(object, &stopped);
    return ArrivalSegment::kFinished;
  }
  if (state.segmentIndex == 0) {
    state.groundSpeed = kRollOutSpeedFeetPerSecond;
    state.segmentDuration = node->length / kRollOutSpeedFeetPerSecond + kSegmentMarginSeconds;
  } else {
    state.segmentDuration = node->length / kTaxiInSpeedFeetPerSecond + kSegmentMarginSeconds;
  }
  state.orientation = HostOrientation{0.0, node->heading, 0.0};
  placeObject(object, position, state);
  return ArrivalSegment::kContinuing;
}

void sumArrivalSegments(GroundSequenceState& state) {
  const auto below = static_cast<std::uint32_t>(state.segmentIndex);
  double total = 0.0;
  std::uint32_t index = 0;
  for (const TaxiPathNode* node = state.taxiPath->nodes; node != nullptr && index < below;
       node = node->next, ++index) {
    total += node->length / arrivalNodeSpeed(index);
  }
  state.accumulatedTime = total;
}

}  // namespace velmor
