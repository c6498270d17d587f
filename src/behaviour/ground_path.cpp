#include "behaviour/ground_path.h"

#include <cstring>

#include "host_interface/host_services.h"

namespace velmor {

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

void takeGroundPath(GroundSequenceState& state, const TaxiPath& path) {
  state.pathLetter = path.letter;
  const bool upperCase = path.letter >= 'A' && path.letter <= 'Z';
  state.heightAboveBase = upperCase ? kUpperCaseModelHeightFeet : kLowerCaseModelHeightFeet;
  state.taxiPath = &path;
}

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

}  // namespace velmor
