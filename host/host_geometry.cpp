/*
 * Converts host positions to degrees and metres, asks the selected earth model, and converts the
 * answer back. Both models belong to the object and earth_ points at one of them, so switching
 * builds nothing. A resulting longitude takes the form of the starting position's, so a caller
 * counting from 0 to 1296000 is not handed a signed value.
 */
#include "host_geometry.h"

#include <cmath>

#include "data/angles.h"

namespace velmor::host {
namespace {

// The longitude is made signed before the division: 1292400 arcseconds become -3600, which is -1
// degree.
GeoFix toFix(const HostPosition& p) {
  return GeoFix{p.latitude / kArcsecondsPerDegree, signedLongitude(p.longitude) / kArcsecondsPerDegree,
                p.altitude * kMetresPerFoot};
}

// `fix` in host units, its longitude in the form (turns) of `formOf`.
HostPosition toHost(const GeoFix& fix, double formOf) {
  return HostPosition{fix.latitude * kArcsecondsPerDegree,
                      longitudeInForm(fix.longitude * kArcsecondsPerDegree, longitudeTurns(formOf)),
                      fix.height / kMetresPerFoot};
}

}  // namespace

// The member initialisers have run by now, so a null ellipsoid_ means that model is not available.
HostGeometry::HostGeometry() {
  earth_ = ellipsoid_ ? ellipsoid_.get() : spherical_.get();
  backend_ = ellipsoid_ ? GeodesyBackend::GeographicLib : GeodesyBackend::Spherical;
}

void HostGeometry::select(GeodesyBackend backend) {
  if (backend == GeodesyBackend::GeographicLib && ellipsoid_) {
    earth_ = ellipsoid_.get();
    backend_ = backend;
  } else {
    earth_ = spherical_.get();
    backend_ = GeodesyBackend::Spherical;
  }
}

HostPosition HostGeometry::offsetPosition(const HostPosition& from, const HostVector& offset) const {
  const GeoFix to = earth_->localOffset(toFix(from), offset.east * kMetresPerFoot,
                                        offset.north * kMetresPerFoot, offset.up * kMetresPerFoot);
  HostPosition result = toHost(to, from.longitude);
  // Feet to metres and back would move an unchanged altitude by a rounding.
  if (offset.east == 0.0 && offset.north == 0.0 && offset.up == 0.0) result.altitude = from.altitude;
  return result;
}

HostOrientation HostGeometry::orientationToward(const HostPosition& from, const HostPosition& to) const {
  const GeoInverse path = earth_->inverse(toFix(from), toFix(to));
  // An azimuth of -90 degrees becomes 3/2 pi. Adding a turn to a tiny negative value can round to
  // exactly two pi, so the last test folds that to 0 and the heading stays in [0, 2 pi).
  double heading = std::fmod(path.azimuth / kDegreesPerRadian, kTwoPi);
  if (heading < 0.0) heading += kTwoPi;
  if (heading >= kTwoPi) heading = 0.0;
  // Pitch is positive nose-down, so a target 100 feet higher over a run of 100 feet gives -pi/4.
  const double rise = to.altitude - from.altitude;  // feet
  const double horizontal = path.metres / kMetresPerFoot;
  // atan2 with a non-negative run is -atan(rise / run), and defined when
  // the run is 0.
  return HostOrientation{-std::atan2(rise, horizontal), heading, 0.0};
}

HostPosition HostGeometry::rhumbMove(const HostPosition& position, double heading, double feet) const {
  if (feet == 0.0) return position;
  const GeoFix to = earth_->rhumbDirect(toFix(position), heading * kDegreesPerRadian, feet * kMetresPerFoot);
  HostPosition result = toHost(to, position.longitude);
  // The move is horizontal only; copying the altitude avoids the rounding of a trip through
  // metres.
  result.altitude = position.altitude;
  return result;
}

}  // namespace velmor::host
