/*
 * Picks a taxi path from a linked list and drives a host object along it, one straight segment per
 * path node. The ground sequence state carries everything between calls: takeGroundPath must set
 * its path before stepGroundSegments runs, which then decides by the clock when beginGroundSegment
 * starts the next node. Between switches nothing is sent, so the host moves the object on by the
 * last heading and speed given.
 */
#include "behaviour/ground_path.h"

#include <cstring>

#include "host_interface/host_services.h"

namespace velmor {

// The first match in list order wins, and at most four characters of the code are compared. Null
// when nothing matches or the list is empty.
const TaxiPath* findGroundPath(const TaxiPath* taxiPaths, const char* icao, std::uint16_t number,
                               char upperLetter, char lowerLetter) {
  for (const TaxiPath* path = taxiPaths; path != nullptr; path = path->next) {
    if ((path->letter == upperLetter || path->letter == lowerLetter) && path->number == number &&
        std::strncmp(path->icao, icao, 4) == 0) {
      return path;
    }
  }
  return nullptr;
}

// The state keeps a pointer to the path, not a copy, so the path list must outlive the sequence.
void takeGroundPath(GroundSequenceState& state, const TaxiPath& path) {
  state.pathLetter = path.letter;
  const bool upperCase = path.letter >= 'A' && path.letter <= 'Z';
  state.heightAboveBase = upperCase ? kUpperCaseModelHeightFeet : kLowerCaseModelHeightFeet;
  state.taxiPath = &path;
}

// Walks from the head on each call; a negative index or one past the last node gives null, which
// beginGroundSegment takes as the end of the path.
const TaxiPathNode* nodeAt(const TaxiPath& path, std::int32_t index) {
  if (index < 0) return nullptr;
  const TaxiPathNode* node = path.nodes;
  for (std::int32_t i = 0; node != nullptr && i < index; ++i) node = node->next;
  return node;
}

HostPosition offsetGround(const HostPosition& from, double east, double north) {
  const HostVector vector{east, 0.0, north};
  const HostPosition moved = HostOffsetPosition(&from, &vector);
  return HostPosition{moved.latitude, moved.longitude, from.altitude};
}

double groundAltitude(const GroundSequenceState& state) {
  return state.baseAltitude + static_cast<float>(state.heightAboveBase);
}

void placeObject(HostObjectRef* object, const HostPosition* position, const GroundSequenceState& state) {
  HostSetPosition(object, position);
  HostSetOrientation(object, &state.orientation);
  HostSetSpeed(object, &state.groundSpeed);
}

const HostPosition* outOfSight(HostPosition* currentPosition, GroundSequenceState& state,
                               double altitudeFeet) {
  currentPosition->altitude = altitudeFeet;
  state.groundSpeed = 0.0f;
  return currentPosition;
}

GroundSegment beginGroundSegment(GroundSequenceState& state, HostObjectRef* object,
                                 const HostPosition* position, const TaxiDriving& driving) {
  const TaxiPathNode* node = nodeAt(*state.taxiPath, state.segmentIndex);
  if (node == nullptr) {
    // groundSpeed keeps what the step gave it: the model parts stay hidden.
    if (driving.stopsAtEnd) {
      const float stopped = 0.0f;
      HostSetSpeed(object, &stopped);
    }
    return GroundSegment::kFinished;
  }
  if (driving.nodeKindOf != nullptr) state.nodeKind = driving.nodeKindOf(node->kind);
  state.groundSpeed = driving.speed(static_cast<std::uint32_t>(state.segmentIndex), node->kind);
  // Length over speed gives the seconds for this node, so the speed must be set first.
  state.segmentDuration = node->length / state.groundSpeed + kSegmentMarginSeconds;
  state.orientation = HostOrientation{0.0, node->heading, 0.0};
  placeObject(object, position, state);
  return GroundSegment::kContinuing;
}

GroundSegment stepGroundSegments(GroundSequenceState& state, HostObjectRef* object, std::uint32_t e,
                                 std::uint8_t& firstStep, const HostPosition* firstPosition,
                                 const TaxiDriving& driving) {
  // With a path start of 10, 20 seconds accumulated and a duration of 5, the switch time is 35: e
  // = 35 stays on the segment, e = 36 leaves it.
  const double switchTime = driving.pathStartTime + state.accumulatedTime + state.segmentDuration;
  if (firstStep != 0) {
    HostPosition position{0.0, 0.0, 0.0};
    if (firstPosition != nullptr) {
      position = *firstPosition;
    } else {
      HostGetPosition(object, &position);
    }
    state.groundSpeed = driving.speedBeforeSegment;
    position.altitude = groundAltitude(state);
    // A sequence may join at a later node, so the time of the nodes before segmentIndex is counted
    // as already spent.
    state.accumulatedTime = pathTime(LinkedNodes(state.taxiPath->nodes), 0.0,
                                     static_cast<std::uint32_t>(state.segmentIndex), driving.speed);
    const GroundSegment segment = beginGroundSegment(state, object, &position, driving);
    firstStep = 0;
    return segment;
  }
  if (e > switchTime) {
    // Must come before beginGroundSegment, which overwrites segmentDuration with the next node's.
    // One call moves on by one node at most.
    state.accumulatedTime += state.segmentDuration;
    state.groundSpeed = driving.speedBeforeSegment;
    HostPosition position{0.0, 0.0, 0.0};
    HostGetPosition(object, &position);
    position.altitude = groundAltitude(state);
    ++state.segmentIndex;
    return beginGroundSegment(state, object, &position, driving);
  }
  return GroundSegment::kContinuing;
}

}  // namespace velmor
