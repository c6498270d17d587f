#pragma once
// What the arrival and departure sequences share on the ground: finding the
// path a flight follows, walking its nodes, and placing the model on it.
#include <cstdint>

#include "data/taxi_path_records.h"
#include "flight_model/ground_walk.h"
#include "flights/ground_sequence_state.h"
#include "host_interface/host_types.h"

namespace velmor {

// Model height above the ground reference: upper-case path letters carry
// the larger models.
constexpr std::uint32_t kUpperCaseModelHeightFeet = 10;
constexpr std::uint32_t kLowerCaseModelHeightFeet = 5;

// The first path, in file order, of the airport (at most 4 characters
// compared), with the number and one of the two letters; null when none.
const TaxiPath* findGroundPath(const TaxiPath* taxiPaths, const char* icao, std::uint16_t number,
                               char upperLetter, char lowerLetter);

// Takes `path` as the state's path: its letter and the model height it gives.
void takeGroundPath(GroundSequenceState& state, const TaxiPath& path);

// The node at `index`, null before the first or past the last.
const TaxiPathNode* nodeAt(const TaxiPath& path, std::int32_t index);

// `from` moved by (east, north) feet on the ground; the altitude of `from` is
// kept, the host's is not used.
HostPosition offsetGround(const HostPosition& from, double east, double north);

// The model's altitude on the ground: baseAltitude plus the model height.
double groundAltitude(const GroundSequenceState& state);

// Gives the host, in this order, the position, the state's orientation and
// the state's speed.
void placeObject(HostObjectRef* object, const HostPosition* position, const GroundSequenceState& state);

// A sequence that found no taxi path puts the aircraft out of sight at
// `altitudeFeet` above where the object is, standing, its orientation kept:
// the position to place it at.
const HostPosition* outOfSight(HostPosition* currentPosition, GroundSequenceState& state,
                               double altitudeFeet);

// How a sequence drives its taxi path; arrivals and departures differ only
// in these.
struct TaxiDriving {
  NodeSpeedRule speed;       // feet per second of each node
  float speedBeforeSegment;  // given by the step before a segment begins; kept when the path is done
  double pathStartTime;      // sequence seconds at which the first node begins
  std::int32_t (*nodeKindOf)(std::uint16_t kind);  // the nodeKind a node stands for; null: left alone
  bool stopsAtEnd;  // past the last node the object is given speed 0 (an arrival at its stand)
};

// What one step did to the sequence: it goes on, or it is done and the
// caller clears the flight's running flag.
enum class SequenceStep { kRunning, kDone };

enum class GroundSegment { kContinuing, kFinished };

// Begins the node at state.segmentIndex from `position`; past the last node
// the walk is finished, and the object stopped when the driving says so.
GroundSegment beginGroundSegment(GroundSequenceState& state, HostObjectRef* object,
                                 const HostPosition* position, const TaxiDriving& driving);

// One step along the taxi path at sequence second `e`. The first step (while
// `firstStep` is set, which it clears) begins the segment the start placed
// the flight on, from `firstPosition` when given, else from where the host
// has it; a later one begins the next segment once `e` is past the current
// one's switch time, from where the host's own motion carried the flight.
GroundSegment stepGroundSegments(GroundSequenceState& state, HostObjectRef* object, std::uint32_t e,
                                 std::uint8_t& firstStep, const HostPosition* firstPosition,
                                 const TaxiDriving& driving);

}  // namespace velmor
