#pragma once
// State of a flight's arrival or departure sequence, one per ActiveFlight at
// the same index, reset at every rebuild.
#include <cstdint>

#include "data/geo_point.h"
#include "data/taxi_path_records.h"
#include "host_interface/host_types.h"

namespace velmor {

enum SequenceKind : std::int32_t {
  kNoSequence = 0,
  kArrivalSequence = 1,
  kDepartureSequence = 2,
};

struct GroundSequenceState {
  const TaxiPath* taxiPath;         // matched path; owned by the taxi path list
  const TaxiPathNode* currentNode;  // departures: the node the climb-out starts from
  HostOrientation orientation;      // last given to the host
  float groundSpeed;                // feet per second, last given to the host
  float baseAltitude;               // feet, ground reference
  double segmentDuration;           // seconds allotted to the current segment
  double accumulatedTime;           // seconds of path before the current segment
  std::uint32_t secondsAtStart;     // seconds past the nominal start when started
  std::uint32_t secondsElapsed;     // seconds past the nominal start in this frame
  std::int32_t segmentIndex;        // current node, -1 before the first
  std::uint8_t arrivalFirstStep;
  std::uint8_t departureFirstStep;
  std::uint8_t departureFinished;
  std::int32_t nodeKind;
  char pathLetter;
  std::uint16_t pathNumber;
  std::uint32_t heightAboveBase;  // feet: 10 for 'A'/'D' paths, 5 for 'a'/'d'
  std::int32_t sequenceKind;      // a SequenceKind
  // The flown profile's climb-out: it levels off at climbCeiling (feet; 0:
  // it climbs on, as the written profile has it) and turns toward
  // climbTarget (when climbTurns is set), and whether it has.
  double climbCeiling;
  GeoPoint climbTarget;
  HostPosition climbOrigin;  // where the climb-out began: the turn is laid from here
  std::uint8_t climbTurns;
  std::uint8_t climbLevelled;
  std::uint8_t climbTurnDone;
  // The flown profile's pattern turns its corners on arcs; the leg whose
  // orientation it has given after the last arc (0 none, 1 base, 2 final).
  std::uint8_t flownPattern;
  std::uint8_t patternLegGiven;
};

// The values every element gets when the sequences are reset.
inline GroundSequenceState freshSequenceState() {
  GroundSequenceState state{};
  state.arrivalFirstStep = 1;
  state.departureFirstStep = 1;
  state.heightAboveBase = 5;
  return state;
}

}  // namespace velmor
