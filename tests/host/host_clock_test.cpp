// The host's clock and its user aircraft.
#include <cmath>
#include <vector>

#include "data/angles.h"
#include "emulated_host.h"
#include "geodesy.h"
#include "gtest/gtest.h"
#include "host_interface/host_function_table.h"
#include "os/code_address.h"

namespace velmor::host {
namespace {

// Steps the host's clock by hand and checks the time of day it reports and where the user aircraft
// is. Time moves through advance, in seconds, or advanceFrame, which also counts a frame; the
// user's route follows the same clock, so hours of flight need no waiting. The clock stays within
// one day, while progress along a route carries on past its wrap. Some checks go through the
// function table, as a plug-in's would, and others read the host directly.
constexpr double kWgs84A = 6378137.0;

// Table slots are untyped, so the function type named here must be the one belonging to the index;
// the cast cannot catch a mismatch.
HostTimeOfDay timeOfDay(EmulatedHost& host) {
  return functionAt<HostGetTimeOfDayFn>(host.functionTable()[kHostGetTimeOfDay])();
}

// The order matters: the first call fills the reference that the second one looks up. The position
// read is therefore the last call the host records.
HostPosition userThroughTable(EmulatedHost& host) {
  const auto getUser = functionAt<HostRefFn>(host.functionTable()[kHostGetUserObject]);
  const auto getPosition = functionAt<HostGetPositionFn>(host.functionTable()[kHostGetPosition]);
  HostObjectRef ref{};
  getUser(&ref);
  HostPosition p{};
  getPosition(&ref, &p);
  return p;
}

TEST(HostClock, FramesAdvanceByRateOverFrameRate) {
  EmulatedHost host;
  host.setClock(1000);
  host.setTimeRate(4);
  host.setFrameRate(20);
  // A frame lasts time rate over frame rate, 4 / 20 = 0.2 s, so 50 frames take the clock from 1000
  // to 1010.
  EXPECT_DOUBLE_EQ(host.frameSeconds(), 0.2);
  for (int i = 0; i < 50; ++i) host.advanceFrame();
  EXPECT_EQ(host.frame(), 50);
  EXPECT_NEAR(host.clock(), 1010, 1e-9);
  host.advance(5);  // no frame counted
  EXPECT_EQ(host.frame(), 50);
  // The time rate does not scale advance: 5 adds 5 seconds, not 20.
  EXPECT_NEAR(host.clock(), 1015, 1e-9);
}

TEST(HostClock, TimeOfDayIsTheFloorAndWrapsAtMidnight) {
  struct Case {
    double set;
    double advance;
    double clock;
    HostTimeOfDay time;
  };
  // Both setClock and advance fold into the day: 86460 becomes 60, and 100 - 200 = -100 becomes
  // 86300, which is 23:58:20. Fractions are cut, not rounded, so 3723.999 still reads 1:02:03.
  const std::vector<Case> cases = {
      {0, 0, 0, {0, 0, 0, 0}},
      {3723.999, 0, 3723.999, {1, 2, 3, 0}},
      {86399.5, 0, 86399.5, {23, 59, 59, 0}},
      {86399.5, 1, 0.5, {0, 0, 0, 0}},      // past midnight
      {86400 + 60, 0, 60, {0, 1, 0, 0}},    // set beyond a day
      {-30, 0, 86370, {23, 59, 30, 0}},     // set before midnight
      {100, -200, 86300, {23, 58, 20, 0}},  // jump back across midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EmulatedHost host;
    host.setClock(c.set);
    host.advance(c.advance);
    EXPECT_NEAR(host.clock(), c.clock, 1e-9);
    const HostTimeOfDay t = timeOfDay(host);
    EXPECT_EQ(t.hours, c.time.hours);
    EXPECT_EQ(t.minutes, c.time.minutes);
    EXPECT_EQ(t.seconds, c.time.seconds);
  }
}

TEST(HostClock, JumpsForwardAndBack) {
  EmulatedHost host;
  host.setClock(5000);
  host.setClock(4000);
  EXPECT_EQ(host.clock(), 4000);
  host.setClock(7000);
  // 7000 s is 1:56:40.
  EXPECT_EQ(timeOfDay(host).hours, 1);
}

TEST(HostUser, ParkedAndTeleported) {
  EmulatedHost host;
  host.setUserPosition(Waypoint{48.5, -2.5, 120});
  // With no route set, passing time must not move the aircraft.
  host.advance(600);
  HostPosition p = userThroughTable(host);
  EXPECT_DOUBLE_EQ(p.latitude, 174600);
  EXPECT_DOUBLE_EQ(p.longitude, -9000);  // signed
  EXPECT_EQ(p.altitude, 120);
  host.setUserPosition(Waypoint{-33.9, 151.2, 20});
  p = userThroughTable(host);
  EXPECT_NEAR(p.latitude, -33.9 * 3600, 1e-6);
  EXPECT_NEAR(p.longitude, 151.2 * 3600, 1e-6);
  ASSERT_FALSE(host.calls().empty());
  EXPECT_EQ(host.calls().back().object, kUserObjectId);
}

// Along the equator the geodesic is the equator itself: one degree is
// a * pi / 180 metres on WGS84.
TEST(HostUser, FliesTheRouteAtItsSpeedAndParksAtTheEnd) {
  EmulatedHost host;
  const double degreeMetres = kWgs84A * kPi / 180;
  const double knots = 360;
  // 360 knots is 185.2 m/s, so half a degree of the equator takes about 300.5 s.
  const double metresPerSecond = knots * kMetresPerNauticalMile / 3600;
  host.setUserRoute({{0, 10, 1000}, {0, 11, 3000}, {1, 11, 3000}}, knots, false);
  // The aircraft is at the first waypoint as soon as the route is set, before any time passes.
  EXPECT_DOUBLE_EQ(host.userPosition().longitude, 36000);

  const double halfLeg = degreeMetres / 2 / metresPerSecond;
  host.advance(halfLeg);
  HostPosition p = host.userPosition();
  EXPECT_NEAR(p.latitude, 0, 1e-9);
  EXPECT_NEAR(p.longitude, 10.5 * 3600, 1e-6);
  // Altitude is interpolated along the leg: halfway from 1000 to 3000 ft.
  EXPECT_NEAR(p.altitude, 2000, 1e-6);

  host.advance(halfLeg);  // at the corner
  EXPECT_NEAR(host.userPosition().longitude, 11 * 3600, 1e-6);
  host.advance(10 * 3600);  // long past the end
  p = host.userPosition();
  EXPECT_NEAR(p.latitude, 3600, 1e-6);
  EXPECT_NEAR(p.longitude, 11 * 3600, 1e-6);
  host.advance(60);
  EXPECT_NEAR(host.userPosition().latitude, 3600, 1e-6);
}

TEST(HostUser, LoopingRouteComesBackRound) {
  for (GeodesyBackend backend : {GeodesyBackend::GeographicLib, GeodesyBackend::Spherical}) {
    SCOPED_TRACE(backend == GeodesyBackend::GeographicLib ? "GeographicLib" : "Spherical");
    EmulatedHost host;
    host.setGeodesy(backend);
    const double radius = backend == GeodesyBackend::GeographicLib ? kWgs84A : kSphereRadiusMetres;
    const double degreeMetres = radius * kPi / 180;
    const double knots = 200;
    // A lap is out and back, two legs of one degree. The leg length has to match the backend:
    // using the wrong radius would put the aircraft some 26 arcseconds off after 3.25 laps.
    const double lapSeconds = 2 * degreeMetres / (knots * kMetresPerNauticalMile / 3600);
    host.setUserRoute({{0, -0.5, 500}, {0, 0.5, 500}}, knots, true);
    host.advance(lapSeconds * 3 + lapSeconds / 4);  // three laps and half a leg
    EXPECT_NEAR(host.userPosition().longitude, 0, 1e-5);
    host.advance(lapSeconds / 2);  // half a leg out, half a leg back
    EXPECT_NEAR(host.userPosition().longitude, 0, 1e-5);
  }
}

TEST(HostUser, FramesMoveTheUserOnTheInjectedClock) {
  EmulatedHost host;
  host.setTimeRate(2);
  host.setFrameRate(10);
  host.setUserRoute({{0, 0, 0}, {0, 1, 0}}, 360, false);
  for (int i = 0; i < 100; ++i) host.advanceFrame();  // 20 s at 185.2 m/s
  const double metres = 20 * 360 * kMetresPerNauticalMile / 3600;
  // 100 frames at 2 / 10 s make 20 s, or 3704 m, which is about 119.8 arcseconds of the equator.
  EXPECT_NEAR(host.userPosition().longitude, metres / kWgs84A * 180 / kPi * 3600, 1e-6);
}

}  // namespace
}  // namespace velmor::host
