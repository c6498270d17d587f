#pragma once
// Where a great circle meets a parallel or a meridian, for finding the
// second an aircraft en route passes into another tile without following
// it second by second. The circle is the one pointAlongCourse flies (the
// same sphere and course), held as the two unit vectors that span it: the
// start point p and the direction t of the course there, the point an arc
// d along being p cos d + t sin d. The answers are arcs in radians, to the
// precision of double arithmetic: a caller that needs the second exactly
// checks it on pointAlongCourse itself.
#include "data/geo_point.h"

namespace velmor {

class CircleCrossings {
 public:
  CircleCrossings(GeoPoint from, double course);

  // The least arc above `afterArc` at which the circle is at `latitude`
  // (radians); infinity when it never is. Not a number when the circle's
  // highest or lowest latitude is so close to `latitude` that arithmetic
  // cannot tell a touch from a crossing or a miss.
  double nextArcAtLatitude(double latitude, double afterArc) const;
  // The least arc above `afterArc` at which the circle is on the meridian
  // of `longitude` (radians); infinity when it never is. Not a number when
  // the circle runs (nearly) in the meridian's plane.
  double nextArcAtMeridian(double longitude, double afterArc) const;

 private:
  double point_[3];
  double toward_[3];
  double latitudeAmplitude_;  // the sine of the highest latitude
  double highestArc_;         // the arc at which the circle is highest
};

}  // namespace velmor
