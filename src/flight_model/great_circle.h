#pragma once
// Great circles on a sphere whose minute of arc is one nautical mile
// (10800 nautical miles per half circle).
#include "data/geo_point.h"

namespace velmor {

struct DistanceAndCourse {
  double distance;  // nautical miles
  double course;    // radians clockwise from true north, 0 to 2 pi
};

// Distance and initial true course from `from` to `to`. The cosines are
// clamped, so a value that is not a number becomes -1: a route from a point
// to itself gets course pi, never NaN.
DistanceAndCourse computeDistanceAndCourse(GeoPoint from, GeoPoint to);

// The point `distance` nautical miles from `from` along initial course `course`.
GeoPoint pointAlongCourse(GeoPoint from, double distance, double course);

}  // namespace velmor
