#include "flight_model/great_circle.h"

#include <cmath>

#include "data/angles.h"
#include "flight_model/flight_constants.h"

namespace velmor {
namespace {

constexpr double kMinutesOfArcPerPi = 10800.0;
// Below this cosine of the departure latitude the departure is a pole, where
// every course is south (north pole) or north (south pole).
constexpr double kPoleCosine = 1e-6;

// Keeps acos and asin inside their domain. Written so that a value that is
// not a number fails both tests and becomes -1.
double clampCosine(double c) {
  if (c > 1.0) return 1.0;
  if (!(c >= -1.0)) return -1.0;
  return c;
}

}  // namespace

DistanceAndCourse computeDistanceAndCourse(GeoPoint from, GeoPoint to) {
  const double phi1 = from.latitude;
  const double phi2 = to.latitude;
  const double deltaLambda = from.longitude - to.longitude;
  const double c =
      clampCosine(std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(deltaLambda));
  const double d = std::acos(c);

  double course;
  if (std::cos(phi1) < kPoleCosine) {
    course = phi1 > 0.0 ? kPi : kTwoPi;
  } else {
    // From a point to itself sin d is 0 and q is not a number: the clamp
    // turns it into -1, so the course is pi.
    const double q =
        clampCosine((std::sin(phi2) - std::sin(phi1) * std::cos(d)) / (std::cos(phi1) * std::sin(d)));
    course = std::acos(q);
    if (std::sin(deltaLambda) >= 0.0) course = kTwoPi - course;
  }
  return DistanceAndCourse{d * 180.0 * 60.0 / kPi, course};
}

GeoPoint pointAlongCourse(GeoPoint from, double distance, double course) {
  const double phi1 = from.latitude;
  const double d = distance * kPi / kMinutesOfArcPerPi;
  const double s =
      clampCosine(std::sin(phi1) * std::cos(d) + std::cos(phi1) * std::sin(d) * std::cos(course));
  const double phi = std::asin(s);
  const double deltaLambda = std::atan2(std::sin(course) * std::sin(d) * std::cos(phi1),
                                        std::cos(d) - std::sin(phi1) * std::sin(phi));
  double lambda = std::fmod(from.longitude + deltaLambda + kPi, kTwoPi) - kPi;
  if (lambda > kPi) {
    lambda -= kTwoPi;
  } else if (lambda < -kPi) {
    lambda += kTwoPi;
  }
  return GeoPoint{phi, lambda};
}

}  // namespace velmor
