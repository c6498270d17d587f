#include "flight_model/circle_crossings.h"

#include <cmath>
#include <limits>

#include "data/angles.h"

namespace velmor {
namespace {

// Below these the answer is left to the caller (not a number): sines of a
// latitude within this of the circle's extreme one, and a circle whose
// plane is within this of a meridian's (the crossing so shallow that a
// position a fraction of a foot off the line could fall on either side).
constexpr double kTouchingSine = 1e-9;
constexpr double kInMeridianPlane = 1e-7;

// The least of base + k 2 pi above `after`.
double leastAbove(double base, double after) {
  const double turns = std::floor((after - base) / kTwoPi) + 1.0;
  double arc = base + turns * kTwoPi;
  // Rounding may leave it a turn off either way.
  if (arc - kTwoPi > after) arc -= kTwoPi;
  if (!(arc > after)) arc += kTwoPi;
  return arc;
}

}  // namespace

CircleCrossings::CircleCrossings(GeoPoint from, double course) {
  const double sinPhi = std::sin(from.latitude);
  const double cosPhi = std::cos(from.latitude);
  const double sinLambda = std::sin(from.longitude);
  const double cosLambda = std::cos(from.longitude);
  const double sinCourse = std::sin(course);
  const double cosCourse = std::cos(course);
  point_[0] = cosPhi * cosLambda;
  point_[1] = cosPhi * sinLambda;
  point_[2] = sinPhi;
  // North and east at the start, turned to the course (clockwise from north).
  toward_[0] = -cosCourse * sinPhi * cosLambda - sinCourse * sinLambda;
  toward_[1] = -cosCourse * sinPhi * sinLambda + sinCourse * cosLambda;
  toward_[2] = cosCourse * cosPhi;
  // z(d) = a cos d + b sin d = r cos(d - v), a = point_[2], b = toward_[2].
  latitudeAmplitude_ = std::sqrt(point_[2] * point_[2] + toward_[2] * toward_[2]);
  highestArc_ = std::atan2(toward_[2], point_[2]);
}

double CircleCrossings::nextArcAtLatitude(double latitude, double afterArc) const {
  // z(d) = r cos(d - v) must equal sin(latitude).
  const double r = latitudeAmplitude_;
  const double s = std::sin(latitude);
  if (std::fabs(std::fabs(s) - r) < kTouchingSine) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(s) > r) return std::numeric_limits<double>::infinity();
  const double v = highestArc_;
  const double half = std::acos(s / r);
  const double rising = leastAbove(v - half, afterArc);
  const double falling = leastAbove(v + half, afterArc);
  return rising < falling ? rising : falling;
}

double CircleCrossings::nextArcAtMeridian(double longitude, double afterArc) const {
  // On the meridian's plane: the point's component along the plane's
  // normal m, a cos d + b sin d, is 0, and along the meridian's own
  // direction u it is positive.
  const double mx = -std::sin(longitude);
  const double my = std::cos(longitude);
  const double a = point_[0] * mx + point_[1] * my;
  const double b = toward_[0] * mx + toward_[1] * my;
  if (std::sqrt(a * a + b * b) < kInMeridianPlane) return std::numeric_limits<double>::quiet_NaN();
  // The plane holds the circle's points at root and root + pi, opposite
  // each other: the one on the meridian's side, then every whole turn.
  double root = std::atan2(-a, b);
  const double c = std::cos(root);
  const double s = std::sin(root);
  const double x = point_[0] * c + toward_[0] * s;
  const double y = point_[1] * c + toward_[1] * s;
  if (x * my - y * mx < 0.0) root += kPi;  // along u = (cos longitude, sin longitude)
  return leastAbove(root, afterArc);
}

}  // namespace velmor
