#pragma once
// What the arrival and departure sequences share on the ground: finding the
// path a flight follows, walking its nodes, and placing the model on it.
#include <cstdint>

#include "data/taxi_path_records.h"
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

}  // namespace velmor
