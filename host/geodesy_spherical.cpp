// The sphere of the mean earth radius. Used where GeographicLib cannot be
// linked, and by runs compared across platforms; it must stay free of any
// library beyond the standard one.
#include <cmath>

#include "data/angles.h"
#include "geodesy.h"

namespace velmor::host {
namespace {

double toRadians(double degrees) { return degrees * kRadiansPerDegree; }
double toDegrees(double radians) { return radians / kRadiansPerDegree; }

// Longitude in degrees brought into [-180, 180].
double wrapDegrees(double degrees) {
  // remainder() rounds to the nearest whole turn, so 190 becomes -170. A tie can land on -180, as
  // 540 does; the next line folds that into 180, so one meridian has one value.
  double value = std::remainder(degrees, 360.0);
  if (value == -180.0) value = 180.0;
  return value;
}

// Each method turns degrees into radians on entry and back on return. The class holds no state, so
// calls do not affect one another.
class SphericalGeodesy final : public Geodesy {
 public:
  GeoFix localOffset(const GeoFix& from, double east, double north, double up) const override {
    const double phi = toRadians(from.latitude);
    const double lambda = toRadians(from.longitude);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    // The start's height lengthens the radius only here; the other three methods measure along the
    // surface of the sphere.
    const double r = kSphereRadiusMetres + from.height;
    // Earth-centred coordinates of the start, plus the offset along the
    // local east, north and up unit vectors.
    const double x =
        r * cosPhi * cosLambda - east * sinLambda - north * sinPhi * cosLambda + up * cosPhi * cosLambda;
    const double y =
        r * cosPhi * sinLambda + east * cosLambda - north * sinPhi * sinLambda + up * cosPhi * sinLambda;
    const double z = r * sinPhi + north * cosPhi + up * sinPhi;
    const double horizontal = std::hypot(x, y);
    GeoFix to;
    to.latitude = toDegrees(std::atan2(z, horizontal));
    // On the polar axis every longitude fits, so the start's is kept.
    to.longitude = horizontal > 0.0 ? toDegrees(std::atan2(y, x)) : from.longitude;
    // The offset runs along a flat tangent plane, so a level one still gains height as the sphere
    // curves away: 1000 m east from height 0 ends about 0.08 m up.
    to.height = std::hypot(horizontal, z) - kSphereRadiusMetres;
    return to;
  }

  GeoInverse inverse(const GeoFix& from, const GeoFix& to) const override {
    const double phi1 = toRadians(from.latitude), phi2 = toRadians(to.latitude);
    // This difference needs no wrapping, because it is used only through sines and cosines that
    // give the same result a turn away: from 179 to -179 it is -358 degrees, which acts as 2.
    const double dLambda = toRadians(to.longitude - from.longitude);
    const double dPhi = phi2 - phi1;
    // Haversine: well conditioned for short distances.
    const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    // Near opposite points rounding can push a just above 1; fmax keeps the square root from
    // becoming NaN.
    const double angle = 2.0 * std::atan2(std::sqrt(a), std::sqrt(std::fmax(0.0, 1.0 - a)));
    GeoInverse result;
    result.metres = angle * kSphereRadiusMetres;
    if (result.metres == 0.0) {
      result.azimuth = 0.0;
    } else {
      const double yy = std::sin(dLambda) * std::cos(phi2);
      const double xx = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
      // Westward azimuths come out negative: due west along the equator is -90, not 270.
      result.azimuth = wrapDegrees(toDegrees(std::atan2(yy, xx)));
    }
    return result;
  }

  GeoFix direct(const GeoFix& from, double azimuth, double metres) const override {
    const double phi1 = toRadians(from.latitude);
    const double theta = toRadians(azimuth);
    const double delta = metres / kSphereRadiusMetres;
    const double sinPhi2 =
        std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta);
    // Rounding can carry the sine slightly past 1 near a pole, where asin would return NaN, hence
    // the clamp.
    const double phi2 = std::asin(std::fmax(-1.0, std::fmin(1.0, sinPhi2)));
    // atan2 keeps the quadrant, so a path across a pole changes meridian: from 89 north, heading 0
    // for 2 degrees of arc, the longitude turns by 180 and the latitude is 89 again.
    const double dLambda = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                      std::cos(delta) - std::sin(phi1) * sinPhi2);
    return GeoFix{toDegrees(phi2), wrapDegrees(from.longitude + toDegrees(dLambda)), from.height};
  }

  GeoFix rhumbDirect(const GeoFix& from, double azimuth, double metres) const override {
    const double phi1 = toRadians(from.latitude);
    const double theta = toRadians(azimuth);
    const double delta = metres / kSphereRadiusMetres;
    const double dPhi = delta * std::cos(theta);
    const double phi2 = phi1 + dPhi;
    // Must be checked before the logarithm below, whose tangent has no usable value at or beyond a
    // pole.
    if (std::fabs(phi2) >= kPi / 2) {
      return GeoFix{phi2 > 0 ? 90.0 : -90.0, from.longitude, from.height};
    }
    // Stretched latitude difference; on an east-west line the ratio tends
    // to cos(phi).
    const double dPsi = std::log(std::tan(kPi / 4 + phi2 / 2) / std::tan(kPi / 4 + phi1 / 2));
    // Due east or west both differences are close to 0 and their quotient is meaningless, so the
    // cosine stands in. At 60 degrees north q is 0.5, and 1 degree of arc covers 2 degrees of
    // longitude.
    const double q = std::fabs(dPsi) > 1e-12 ? dPhi / dPsi : std::cos(phi1);
    // With q at zero the division is skipped and the longitude stays that of the start.
    const double dLambda = q != 0.0 ? delta * std::sin(theta) / q : 0.0;
    return GeoFix{toDegrees(phi2), wrapDegrees(from.longitude + toDegrees(dLambda)), from.height};
  }
};

}  // namespace

std::unique_ptr<Geodesy> makeSphericalGeodesy() { return std::make_unique<SphericalGeodesy>(); }

}  // namespace velmor::host
