// The host's geodesy against reference figures: GeographicLib's documented
// JFK-LHR solutions, closed forms on the equator and meridian (the equator
// of WGS84 is a circle of radius a), and hand-worked spherical formulas.
#include "geodesy.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "data/angles.h"
#include "emulated_host.h"
#include "gtest/gtest.h"

namespace velmor::host {
namespace {

// Checks the host's rhumb moves, local offsets, orientations and longitude forms against
// independently worked figures. The larger tests walk tables of cases; where a backend is under
// test, a fresh EmulatedHost is switched with setGeodesy before its method is called, so no state
// passes between cases. The host takes angles in arcseconds, lengths in feet and headings in
// radians, while the references are mostly in degrees and metres, so conversions sit at the calls
// and in the helpers. The ellipsoid is held to WGS84 figures and the sphere to
// kSphereRadiusMetres, because the two disagree by far more than the tolerances.
constexpr double kWgs84A = 6378137.0;  // metres
constexpr double kFoot = 0.3048;       // metres

// Host positions hold angles in arcseconds: 174600 / 3600 is 48.5 degrees.
double deg(double arcseconds) { return arcseconds / 3600.0; }
double arcsec(double degrees) { return degrees * 3600.0; }
// Longitude goes in signed, with no added turn: -73.8 degrees becomes -265680. Cases that need the
// 1296000-based form build a HostPosition themselves.
HostPosition at(double latDeg, double lonDeg, double altFeet) {
  return HostPosition{arcsec(latDeg), arcsec(lonDeg), altFeet};
}

const char* backendName(GeodesyBackend backend) {
  return backend == GeodesyBackend::GeographicLib ? "GeographicLib" : "Spherical";
}

// The default matters beyond this test: the local-frame round trip below never picks a backend and
// compares with a WGS84 frame.
TEST(HostGeodesy, DefaultsToTheEllipsoidAndSwitches) {
  EmulatedHost host;
  EXPECT_EQ(host.geodesy(), GeodesyBackend::GeographicLib);
  host.setGeodesy(GeodesyBackend::Spherical);
  EXPECT_EQ(host.geodesy(), GeodesyBackend::Spherical);
}

struct RhumbCase {
  const char* what;
  GeodesyBackend backend;
  double latDeg, lonDeg, headingDeg, metres;
  double expectLatDeg, expectLonDeg;  // signed longitude
};

TEST(HostGeodesy, RhumbMoveMatchesReferenceFigures) {
  // A literal, not derived from kSphereRadiusMetres, so a changed radius shows up here. One metre
  // of radius shifts a one-degree move by about 1.6e-7 degrees, well over the 1e-9 allowed.
  const double sphereDegree = 111195.0802335329;  // metres in one degree of the sphere
  // A degree of meridian at the equator is shorter than a degree of the equator, 110574 m against
  // 111319 m, because of the flattening. The 45 degree loxodrome runs sqrt(2) sphere degrees, so
  // it gains exactly one degree north. Its longitude gain is slightly over one degree because
  // meridians draw together away from the equator.
  const std::vector<RhumbCase> cases = {
      {"JFK to LHR (RhumbSolve -i)", GeodesyBackend::GeographicLib, 40.6, -73.8, 77.768389710255676,
       5771083.383328026, 51.6, -0.5},
      {"one degree east on the equator", GeodesyBackend::GeographicLib, 0, 10, 90, kWgs84A * kPi / 180, 0,
       11},
      {"one degree of meridian from the equator", GeodesyBackend::GeographicLib, 0, 10, 0, 110574.388557799,
       1, 10},
      {"west across the antimeridian", GeodesyBackend::GeographicLib, 0, -179.5, 270, kWgs84A * kPi / 180, 0,
       179.5},
      {"sphere: one degree east on the equator", GeodesyBackend::Spherical, 0, 10, 90, sphereDegree, 0, 11},
      {"sphere: one degree north", GeodesyBackend::Spherical, 10, 20, 0, sphereDegree, 11, 20},
      {"sphere: one degree south", GeodesyBackend::Spherical, 10, 20, 180, sphereDegree, 9, 20},
      {"sphere: loxodrome at 45 degrees", GeodesyBackend::Spherical, 0, 0, 45, 157253.5905354267, 1,
       1.000050773436628},
      {"sphere: east across the antimeridian", GeodesyBackend::Spherical, 0, 179.5, 90, sphereDegree, 0,
       -179.5},
  };
  for (const RhumbCase& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedHost host;
    host.setGeodesy(c.backend);
    const HostPosition from = at(c.latDeg, c.lonDeg, 3000);
    const HostPosition to = host.rhumbMove(from, c.headingDeg * kPi / 180, c.metres / kFoot);
    EXPECT_NEAR(deg(to.latitude), c.expectLatDeg, 1e-9);
    // Folding to the signed form lets the antimeridian cases compare with plain signed degrees,
    // whatever whole turn the raw value carries.
    EXPECT_NEAR(deg(signedLongitude(to.longitude)), c.expectLonDeg, 1e-9);
    // Exact on purpose: a rhumb move is horizontal and must hand the altitude through untouched.
    EXPECT_EQ(to.altitude, 3000);
  }
}

// The start is 0.01 degrees, about 1.1 km, short of the pole, and the move asks for 1000 km due
// north. The latitude must end at 90 instead of running past it. Longitude has no meaning there,
// so it need only be finite; a NaN would spread into later positions.
TEST(HostGeodesy, RhumbMoveStopsAtThePole) {
  for (GeodesyBackend backend : {GeodesyBackend::GeographicLib, GeodesyBackend::Spherical}) {
    SCOPED_TRACE(backendName(backend));
    EmulatedHost host;
    host.setGeodesy(backend);
    const HostPosition to = host.rhumbMove(at(89.99, 30, 0), 0.0, 1e6 / kFoot);
    EXPECT_NEAR(deg(to.latitude), 90.0, 1e-9);
    EXPECT_TRUE(std::isfinite(to.longitude));
  }
}

// The plug-in writes 1296000 + east longitude; what the host gives back
// must stay in that form, also across the antimeridian, where the value
// still reads as west by the plug-in's rule (above 648000 is 1296000 less).
TEST(HostGeodesy, KeepsTheLongitudeFormItWasGiven) {
  for (GeodesyBackend backend : {GeodesyBackend::GeographicLib, GeodesyBackend::Spherical}) {
    SCOPED_TRACE(backendName(backend));
    EmulatedHost host;
    host.setGeodesy(backend);
    // East is 9000 arcseconds, so the two positions below, 1305000 and 9000, name the same point
    // one turn apart.
    const double east = 2.5 * 3600;
    const HostPosition plus{174600, 1296000 + east, 1000};
    const HostPosition sign{174600, east, 1000};
    const HostVector offset{5000, 200, -3000};

    const HostPosition movedPlus = host.offsetPosition(plus, offset);
    const HostPosition movedSign = host.offsetPosition(sign, offset);
    EXPECT_GT(movedPlus.longitude, 1296000.0);
    EXPECT_LT(movedSign.longitude, 648000.0);
    EXPECT_NEAR(movedPlus.longitude - 1296000, movedSign.longitude, 1e-6);
    EXPECT_NEAR(movedPlus.latitude, movedSign.latitude, 1e-9);

    const HostPosition rolledPlus = host.rhumbMove(plus, 1.0, 20000);
    const HostPosition rolledSign = host.rhumbMove(sign, 1.0, 20000);
    EXPECT_NEAR(rolledPlus.longitude - 1296000, rolledSign.longitude, 1e-6);

    // 179.5 E in the plug-in's form, one degree east: 179.5 W, still above
    // 648000, so read as west.
    const HostPosition nearDateLine{0, 1296000 + 179.5 * 3600, 0};
    // A degree of the equator has a different length on each backend, so the radius must follow
    // the one selected.
    const double degreeFeet =
        (backend == GeodesyBackend::GeographicLib ? kWgs84A : kSphereRadiusMetres) * kPi / 180 / kFoot;
    const HostPosition across = host.rhumbMove(nearDateLine, kPi / 2, degreeFeet);
    // Start 1942200 plus 3600 is 1945800, which would read as two turns less 646200. Keeping the
    // given single turn yields 649800, and 649800 - 1296000 is -646200, or 179.5 W.
    EXPECT_NEAR(across.longitude, 1296000 - 179.5 * 3600, 1e-6);
  }
}

struct OffsetCase {
  const char* what;
  GeodesyBackend backend;
  HostPosition from;
  HostVector offset;  // feet
  HostPosition expect;
  double angleTolerance;   // arcseconds
  // Zero demands an exact altitude, as in the cases with no offset.
  double heightTolerance;  // feet
};

TEST(HostGeodesy, OffsetPositionMatchesClosedForms) {
  const double d = 100000;  // feet
  const double dm = d * kFoot;
  const double R = kSphereRadiusMetres;
  const std::vector<OffsetCase> cases = {
      {"nothing",
       GeodesyBackend::GeographicLib,
       at(48.5, 2.5, 1000),
       {0, 0, 0},
       at(48.5, 2.5, 1000),
       1e-9,
       0},
      {"straight up",
       GeodesyBackend::GeographicLib,
       at(48.5, 2.5, 1000),
       {0, 1000, 0},
       at(48.5, 2.5, 2000),
       1e-9,
       1e-6},
      {"east on the equator (a circle of radius a)",
       GeodesyBackend::GeographicLib,
       at(0, 10, 0),
       {d, 0, 0},
       at(0, 10 + std::atan(dm / kWgs84A) * 180 / kPi, (std::hypot(kWgs84A, dm) - kWgs84A) / kFoot),
       1e-7,
       1e-6},
      {"sphere: nothing",
       GeodesyBackend::Spherical,
       at(48.5, 2.5, 1000),
       {0, 0, 0},
       at(48.5, 2.5, 1000),
       1e-9,
       0},
      {"sphere: straight up",
       GeodesyBackend::Spherical,
       at(48.5, 2.5, 1000),
       {0, 1000, 0},
       at(48.5, 2.5, 2000),
       1e-9,
       1e-6},
      {"sphere: east on the equator",
       GeodesyBackend::Spherical,
       at(0, 10, 0),
       {d, 0, 0},
       at(0, 10 + std::atan(dm / R) * 180 / kPi, (std::hypot(R, dm) - R) / kFoot),
       1e-7,
       1e-6},
      {"sphere: north from the equator",
       GeodesyBackend::Spherical,
       at(0, 10, 0),
       {0, 0, d},
       at(std::atan(dm / R) * 180 / kPi, 10, (std::hypot(R, dm) - R) / kFoot),
       1e-7,
       1e-6},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedHost host;
    host.setGeodesy(c.backend);
    const HostPosition to = host.offsetPosition(c.from, c.offset);
    EXPECT_NEAR(to.latitude, c.expect.latitude, c.angleTolerance);
    // Compared raw, without folding, so an added or lost turn would fail too.
    EXPECT_NEAR(to.longitude, c.expect.longitude, c.angleTolerance);
    EXPECT_NEAR(to.altitude, c.expect.altitude, c.heightTolerance);
  }
}

// East, up and north land on the right axes: the local frame of the start
// maps the result back onto the offset.
TEST(HostGeodesy, OffsetPositionRoundTripsThroughTheLocalFrame) {
  EmulatedHost host;
  const HostPosition from = at(40.6, -73.8, 500);
  // Three different sizes and a negative north make a swapped axis or a wrong sign visible.
  // HostVector runs east, up, north, while Forward writes east, north, up.
  const HostVector offset{5000, 300, -7000};
  const HostPosition to = host.offsetPosition(from, offset);
  const GeographicLib::LocalCartesian frame(40.6, -73.8, 500 * kFoot, GeographicLib::Geocentric::WGS84());
  double east = 0, north = 0, up = 0;
  frame.Forward(deg(to.latitude), deg(to.longitude), to.altitude * kFoot, east, north, up);
  EXPECT_NEAR(east / kFoot, offset.east, 1e-6);
  EXPECT_NEAR(north / kFoot, offset.north, 1e-6);
  EXPECT_NEAR(up / kFoot, offset.up, 1e-6);
}

struct TowardCase {
  const char* what;
  GeodesyBackend backend;
  HostPosition from, to;
  double heading;  // radians, 0..2pi
  double pitch;    // radians, positive nose-down
};

// The heading is the azimuth at the start of the shortest path, not the rhumb course: JFK to LHR
// gives 51.2 degrees here but 77.8 in the rhumb test.
TEST(HostGeodesy, OrientationTowardGivesAzimuthAndSlope) {
  const double lambda = 0.1;  // degrees along the equator
  // The run is measured at the surface, whatever the altitudes: 0.1 degrees is about 36522 ft on
  // the ellipsoid, so a 1000 ft drop pitches atan(1000 / 36522), about 0.0274 radians. With no run
  // at all, a higher target gives -pi/2 and an identical point gives 0.
  const double runA = kWgs84A * lambda * kPi / 180 / kFoot;
  const double runS = kSphereRadiusMetres * lambda * kPi / 180 / kFoot;
  const std::vector<TowardCase> cases = {
      {"JFK to LHR (GeodSolve -i)", GeodesyBackend::GeographicLib, at(40.6, -73.8, 0), at(51.6, -0.5, 0),
       51.198882845579831 * kPi / 180, 0},
      {"east and 1000 ft down", GeodesyBackend::GeographicLib, at(0, 10, 3000), at(0, 10 + lambda, 2000),
       kPi / 2, std::atan(1000 / runA)},
      {"west and 1000 ft up", GeodesyBackend::GeographicLib, at(0, 10, 2000), at(0, 10 - lambda, 3000),
       3 * kPi / 2, -std::atan(1000 / runA)},
      {"due south", GeodesyBackend::GeographicLib, at(10, 10, 0), at(9, 10, 0), kPi, 0},
      {"straight above", GeodesyBackend::GeographicLib, at(10, 10, 0), at(10, 10, 100), 0, -kPi / 2},
      {"same point", GeodesyBackend::GeographicLib, at(10, 10, 0), at(10, 10, 0), 0, 0},
      {"plug-in form and signed form mixed", GeodesyBackend::GeographicLib,
       HostPosition{arcsec(40.6), 1296000 + arcsec(-73.8), 0}, at(51.6, -0.5, 0),
       51.198882845579831 * kPi / 180, 0},
      {"sphere: JFK to LHR (spherical bearing)", GeodesyBackend::Spherical, at(40.6, -73.8, 0),
       at(51.6, -0.5, 0), 51.169272672469 * kPi / 180, 0},
      {"sphere: east and 1000 ft down", GeodesyBackend::Spherical, at(0, 10, 3000), at(0, 10 + lambda, 2000),
       kPi / 2, std::atan(1000 / runS)},
      {"sphere: west", GeodesyBackend::Spherical, at(0, 10, 0), at(0, 10 - lambda, 0), 3 * kPi / 2, 0},
      {"sphere: same point", GeodesyBackend::Spherical, at(10, 10, 0), at(10, 10, 0), 0, 0},
  };
  for (const TowardCase& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedHost host;
    host.setGeodesy(c.backend);
    const HostOrientation o = host.orientationToward(c.from, c.to);
    EXPECT_NEAR(o.heading, c.heading, 1e-10);
    EXPECT_NEAR(o.pitch, c.pitch, 1e-10);
    EXPECT_EQ(o.bank, 0.0);
    // The tolerance alone would accept a heading just below 0; these bounds hold it to 0 up to,
    // but not including, 2pi.
    EXPECT_GE(o.heading, 0.0);
    EXPECT_LT(o.heading, 2 * kPi);
  }
}

// A value splits into whole turns and a signed part above -648000 and up to 648000 inclusive. So
// 648000 stays as it is, 648001 becomes one turn and -647999, and -648000 becomes minus one turn
// and 648000. longitudeInForm puts the parts together again.
TEST(HostGeodesy, LongitudeFormHelpers) {
  struct Case {
    double given, turns, signedForm;
  };
  const std::vector<Case> cases = {
      {9000, 0, 9000},      {-9000, 0, -9000},     {1287000, 1, -9000},
      {1305000, 1, 9000},   {648000, 0, 648000},   {648001, 1, 648001 - 1296000},
      {1944000, 1, 648000}, {-648000, -1, 648000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given));
    EXPECT_EQ(longitudeTurns(c.given), c.turns);
    EXPECT_EQ(signedLongitude(c.given), c.signedForm);
    EXPECT_EQ(longitudeInForm(c.signedForm, c.turns), c.signedForm + c.turns * 1296000);
  }
}

}  // namespace
}  // namespace velmor::host
