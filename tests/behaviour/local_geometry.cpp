/*
 * Measures offsets and distances between host positions with GeographicLib and returns them in
 * feet. Host latitudes and longitudes arrive in arcseconds and go through the two degree helpers
 * first. Both measurements use height 0, so altitude never affects a result.
 */
#include "behaviour/local_geometry.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>

namespace velmor::test {
namespace {

constexpr double kMetresPerFoot = 0.3048;

double latitudeDegrees(const HostPosition& p) { return p.latitude / 3600.0; }

double longitudeDegrees(const HostPosition& p) {
  // Host longitudes may run past a full circle: 1332000 arcseconds is 370 degrees, which fmod
  // reduces to 10. 350 becomes -10, and the result lies in (-180, 180].
  double degrees = std::fmod(p.longitude / 3600.0, 360.0);
  if (degrees > 180.0) degrees -= 360.0;
  if (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

}  // namespace

LocalFeet localFeet(const HostPosition& reference, const HostPosition& position) {
  const GeographicLib::LocalCartesian frame(latitudeDegrees(reference), longitudeDegrees(reference), 0.0);
  double east = 0.0;
  double north = 0.0;
  double up = 0.0;
  frame.Forward(latitudeDegrees(position), longitudeDegrees(position), 0.0, east, north, up);
  return LocalFeet{east / kMetresPerFoot, north / kMetresPerFoot};
}

double distanceFeet(const HostPosition& a, const HostPosition& b) {
  double metres = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(latitudeDegrees(a), longitudeDegrees(a), latitudeDegrees(b),
                                           longitudeDegrees(b), metres);
  return metres / kMetresPerFoot;
}

}  // namespace velmor::test
