/*
 * Converts host longitudes between the signed range and the form with whole turns added, so that a
 * caller can calculate in the first and answer in the second; without GeographicLib it also
 * supplies that backend's null factory.
 */
#include "geodesy.h"

#include <cmath>

namespace velmor::host {

double longitudeTurns(double arcseconds) {
  // 1332000 gives ceil(684000 / 1296000) = 1 turn, leaving 36000. Exactly 648000 gives 0 and
  // -648000 gives -1, so both end up as 648000.
  return std::ceil((arcseconds - kArcsecondsHalfCircle) / kArcsecondsFullCircle);
}

double signedLongitude(double arcseconds) {
  double value = arcseconds - longitudeTurns(arcseconds) * kArcsecondsFullCircle;
  // Rounding can leave a value a hair outside the range.
  if (value <= -kArcsecondsHalfCircle) value += kArcsecondsFullCircle;
  if (value > kArcsecondsHalfCircle) value -= kArcsecondsFullCircle;
  return value;
}

double longitudeInForm(double signedArcseconds, double turns) {
  // Wrapped first, since a calculated longitude may have crossed the 180 degree meridian.
  return signedLongitude(signedArcseconds) + turns * kArcsecondsFullCircle;
}

#if !VELMOR_HOST_GEOGRAPHICLIB
std::unique_ptr<Geodesy> makeGeographicLibGeodesy() { return nullptr; }
#endif

}  // namespace velmor::host
