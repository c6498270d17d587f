// Great-circle distance and course against the spherical geodesic of a
// reference geodesy library (flattening 0), and the special cases the
// navigation relies on: the poles, a route to itself, the antimeridian.
#include "flight_model/great_circle.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "data/angles.h"

namespace velmor {
namespace {

// A sphere whose minute of arc is one nautical mile, in nautical miles.
constexpr double kSphereRadiusNm = 10800.0 / kPi;

GeoPoint degrees(double latitude, double longitude) {
  return GeoPoint{latitude * kRadiansPerDegree, longitude * kRadiansPerDegree};
}

const GeographicLib::Geodesic& sphere() {
  static const GeographicLib::Geodesic geodesic(kSphereRadiusNm, 0.0);
  return geodesic;
}

// Reference course in radians, 0 to 2 pi.
double referenceCourse(double azimuthDegrees) {
  double course = azimuthDegrees * kRadiansPerDegree;
  if (course < 0.0) course += 2.0 * kPi;
  return course;
}

struct RouteCase {
  const char* name;
  double fromLatitude, fromLongitude, toLatitude, toLongitude;  // degrees
};

class RouteAgainstReference : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteAgainstReference, DistanceAndCourseMatchSphericalGeodesic) {
  const RouteCase& c = GetParam();
  const DistanceAndCourse route = computeDistanceAndCourse(degrees(c.fromLatitude, c.fromLongitude),
                                                           degrees(c.toLatitude, c.toLongitude));
  double distance = 0.0, azimuth1 = 0.0, azimuth2 = 0.0;
  sphere().Inverse(c.fromLatitude, c.fromLongitude, c.toLatitude, c.toLongitude, distance, azimuth1,
                   azimuth2);
  EXPECT_NEAR(route.distance, distance, 1e-6);
  EXPECT_NEAR(route.course, referenceCourse(azimuth1), 1e-7);
}

TEST_P(RouteAgainstReference, PointAlongCourseMatchesDirectProblem) {
  const RouteCase& c = GetParam();
  const GeoPoint from = degrees(c.fromLatitude, c.fromLongitude);
  const DistanceAndCourse route = computeDistanceAndCourse(from, degrees(c.toLatitude, c.toLongitude));
  for (double fraction : {0.25, 0.5, 1.0}) {
    const double distance = route.distance * fraction;
    const GeoPoint point = pointAlongCourse(from, distance, route.course);
    double latitude = 0.0, longitude = 0.0;
    sphere().Direct(c.fromLatitude, c.fromLongitude, route.course / kRadiansPerDegree, distance, latitude,
                    longitude);
    EXPECT_NEAR(point.latitude / kRadiansPerDegree, latitude, 1e-7) << "fraction " << fraction;
    EXPECT_NEAR(std::remainder(point.longitude / kRadiansPerDegree - longitude, 360.0), 0.0, 1e-7)
        << "fraction " << fraction;
    EXPECT_GE(point.longitude, -kPi);
    EXPECT_LE(point.longitude, kPi);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteAgainstReference,
    ::testing::Values(RouteCase{"EquatorEast", 0, 0, 0, 10}, RouteCase{"EquatorWest", 0, 0, 0, -10},
                      RouteCase{"DueSouth", 10, 5, -20, 5}, RouteCase{"NorthEast", 48.5, 2.5, 55.6, 12.6},
                      RouteCase{"SouthWest", -33.9, 151.2, -37.0, 144.8},
                      RouteCase{"AcrossAntimeridianEast", 20, 179, 21, -178},
                      RouteCase{"AcrossAntimeridianWest", -5, -179.5, -6, 178.5},
                      RouteCase{"LongHaul", 51.5, -0.5, 40.6, -73.8}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

struct SpecialCase {
  const char* name;
  GeoPoint from, to;
  double distance;  // nautical miles
  double course;    // radians
};

class SpecialRoutes : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialRoutes, GiveTheirDocumentedCourse) {
  const SpecialCase& c = GetParam();
  const DistanceAndCourse route = computeDistanceAndCourse(c.from, c.to);
  EXPECT_NEAR(route.distance, c.distance, 1e-6);
  // acos near +-1 loses half the digits: courses of 0, pi and 2 pi to 1e-7.
  EXPECT_NEAR(route.course, c.course, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialRoutes,
    ::testing::Values(
        SpecialCase{"TenDegreesEastIs600NmAtHalfPi", degrees(0, 0), degrees(0, 10), 600.0, kPi / 2},
        SpecialCase{"TenDegreesWestIsThreeHalfPi", degrees(0, 0), degrees(0, -10), 600.0, 3 * kPi / 2},
        // Due north the sine test takes the course to 2 pi rather than 0.
        SpecialCase{"DueNorthIsTwoPi", degrees(0, 0), degrees(10, 0), 600.0, 2 * kPi},
        SpecialCase{"NorthPoleDepartureIsPi", degrees(90, 0), degrees(45, 30), 2700.0, kPi},
        SpecialCase{"SouthPoleDepartureIsTwoPi", degrees(-90, 0), degrees(-45, 30), 2700.0, 2 * kPi},
        // A one-leg plan flies from its airport to itself: the cosine of the
        // course is 0/0, which the clamp makes -1.
        SpecialCase{"RouteToItselfIsPi", degrees(0, 0), degrees(0, 0), 0.0, kPi}),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// Elsewhere rounding may leave the central angle a hair above 0, so the course
// of a route to itself is whatever that rounding gives; it is never NaN.
TEST(RouteToItself, IsFiniteAtEveryLatitude) {
  for (double latitude = -89.5; latitude <= 89.5; latitude += 0.5) {
    const GeoPoint airport = degrees(latitude, 7.25);
    const DistanceAndCourse route = computeDistanceAndCourse(airport, airport);
    EXPECT_LT(route.distance, 1e-3) << latitude;
    EXPECT_TRUE(std::isfinite(route.course)) << latitude;
    EXPECT_GE(route.course, 0.0) << latitude;
    EXPECT_LE(route.course, 2 * kPi) << latitude;
  }
}

TEST(PointAlongCourse, ZeroDistanceStaysPut) {
  const GeoPoint from = degrees(-12.5, 130.25);
  const GeoPoint point = pointAlongCourse(from, 0.0, 1.0);
  EXPECT_NEAR(point.latitude, from.latitude, 1e-15);
  EXPECT_NEAR(point.longitude, from.longitude, 1e-15);
}

TEST(PointAlongCourse, CrossingTheAntimeridianWrapsTheLongitude) {
  const GeoPoint point = pointAlongCourse(degrees(0, 179), 120.0, kPi / 2);  // two degrees east
  EXPECT_NEAR(point.latitude, 0.0, 1e-12);
  EXPECT_NEAR(point.longitude / kRadiansPerDegree, -179.0, 1e-9);
}

}  // namespace
}  // namespace velmor
