/*
 * Supplies the speed rules that walkGroundPath and pathTime divide node lengths by, and extends a
 * departure beyond its path's end.
 */
#include "flight_model/ground_walk.h"

namespace velmor {

float arrivalNodeSpeed(std::uint32_t index, std::uint16_t) {
  return index == 0 ? kRollOutSpeedFeetPerSecond : kTaxiInSpeedFeetPerSecond;
}

float departureNodeSpeed(std::uint32_t, std::uint16_t kind) {
  switch (kind) {
    case kFastTaxiNodeKind:
      return kFastTaxiSpeedFeetPerSecond;
    case kTakeOffRollNodeKind:
      return kHundredKnotsHostFeetPerSecond;
    default:
      return kDepartureTaxiSpeedFeetPerSecond;
  }
}

HostPosition climbOutPoint(const HostPosition& pathEnd, double heading, double seconds, GroundOffset offset) {
  const double d = seconds * kHundredKnotsFeetPerSecond;
  // Heading runs clockwise from north, so sine gives east: at pi/2 the whole distance goes east.
  return offset(pathEnd, d * std::sin(heading), d * std::cos(heading));
}

}  // namespace velmor
