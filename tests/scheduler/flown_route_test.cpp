// The flown profile's arithmetic: the speed fitted to the schedule between
// the floor and cruise, the hold when even the floor is early, the climb,
// level and 3 degree descent, and a short leg that levels off lower. The
// position follows from one second to the next without a jump, and the host,
// told only where the profile changes, carries the aircraft to the profile's
// altitude at every second.
#include "flight_model/flown_route.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/angles.h"
#include "flight_model/great_circle.h"

namespace velmor {
namespace {

// On a sphere-free flat offset: enough for a hold's circle near the equator.
HostPosition flatOffset(const HostPosition& from, double east, double north) {
  constexpr double kFeetPerArcsecond = 6077.0 / 60.0;
  return HostPosition{from.latitude + north / kFeetPerArcsecond, from.longitude + east / kFeetPerArcsecond,
                      from.altitude};
}

// The host's altitude, told the pitch only at each point's next change (and
// the position in the pieces that give it every second), carried a second
// at a time between.
class HostCarry {
 public:
  explicit HostCarry(const FlownPoint& placed) : altitude_(placed.position.altitude) { tell(placed); }
  // The altitude the host has carried the aircraft to at `t`, before `at` is told.
  double next(std::int64_t t, const FlownPoint& at) {
    altitude_ -= speed_ * std::tan(pitch_);
    const double carried = altitude_;
    const bool given =
        at.piece == FlownPiece::kHold || at.piece == FlownPiece::kJoin || at.piece == FlownPiece::kDepart;
    if (t >= nextChange_) tell(at);
    if (given) altitude_ = at.position.altitude;
    return carried;
  }

 private:
  void tell(const FlownPoint& at) {
    pitch_ = at.orientation.pitch;
    speed_ = at.speed;
    nextChange_ = at.nextChange;
  }
  double altitude_;  // feet
  double pitch_ = 0.0;
  double speed_ = 0.0;
  std::int64_t nextChange_ = 0;
};

struct FittedCase {
  const char* name;
  double distance;   // nautical miles between the ends
  double available;  // seconds from start to end
  double cruiseAltitude;
  double speedRatio;  // expected ground speed over cruise
  bool holds;
  double peak;  // expected highest altitude, feet
};

TEST(FlownRoute, SpeedClimbDescentAndHoldFollowTheSchedule) {
  const float cruise = static_cast<float>(450.0 * 6077.0 / 3600.0);  // a climb rate of 2000 ft a minute
  const FittedCase cases[] = {
      // Exactly cruise speed: 300 nm at 450 kt is 2400 s.
      {"at_cruise", 300.0, 2400.0, 35000.0, 1.0, false, 35000.0},
      {"fitted_slower", 300.0, 3000.0, 35000.0, 0.8, false, 35000.0},
      // Too little time: cruise all the same, late at the end.
      {"late", 300.0, 2000.0, 35000.0, 1.0, false, 35000.0},
      // The floor arrives 1000 s early: it holds.
      {"holds", 300.0, 4000.0 + 1000.0, 35000.0, 0.6, true, 35000.0},
      // A hold shorter than one circle is flown slower instead.
      {"short_hold_slower", 300.0, 4050.0, 35000.0, 2400.0 / 4050.0, false, 35000.0},
  };
  for (const FittedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GeoPoint start{0.0, 0.0};
    const GeoPoint end = pointAlongCourse(start, c.distance, kHalfPi);
    const FlownLeg leg{start,
                       3000.0,
                       end,
                       7000.0,
                       c.cruiseAltitude,
                       cruise,
                       1000,
                       1000 + static_cast<std::int64_t>(c.available),
                       false,
                       0.0,
                       false,
                       0.0};
    const FlownRoute route = planFlownRoute(leg, &flatOffset);
    EXPECT_NEAR(route.speed / cruise, c.speedRatio, 1e-3);
    EXPECT_EQ(route.holdTurnRate > 0.0, c.holds);
    EXPECT_LE(route.holdTurnRate, kStandardTurnRate + 1e-12);
    EXPECT_NEAR(route.levelAltitude, c.peak, 1.0);
    // Up at 2000 ft a minute, down on 3 degrees.
    EXPECT_NEAR(route.climbRate, 2000.0 / 60.0, 1e-9);
    EXPECT_NEAR(route.descentRate / route.speed, std::tan(3.0 * kRadiansPerDegree), 1e-9);

    HostPosition before = flownPointAt(route, leg.startTime, &flatOffset).position;
    HostCarry host(flownPointAt(route, leg.startTime, &flatOffset));
    for (std::int64_t t = leg.startTime + 1; t < leg.endTime; ++t) {
      const FlownPoint at = flownPointAt(route, t, &flatOffset);
      ASSERT_GT(at.speed, 0.0f) << t;
      const double dLat = (at.position.latitude - before.latitude) * 6077.0 / 60.0;
      const double dLon = (at.position.longitude - before.longitude) * 6077.0 / 60.0;
      ASSERT_LT(std::hypot(dLat, dLon), at.speed * 1.001 + 1.0) << t;
      ASSERT_LT(std::fabs(at.position.altitude - before.altitude), 40.0) << t;
      ASSERT_NEAR(host.next(t, at), at.position.altitude, 1e-6) << t;
      before = at.position;
    }
    if (c.speedRatio < 1.0 || c.holds) {
      // On time at the pattern's start, at its altitude.
      EXPECT_NEAR(flownPointAt(route, leg.endTime - 1, &flatOffset).position.altitude, 7000.0, 40.0);
    }
  }
}

TEST(FlownRoute, AShortLegLevelsOffLower) {
  const float cruise = static_cast<float>(250.0 * 6077.0 / 3600.0);
  const GeoPoint start{0.0, 0.0};
  const GeoPoint end = pointAlongCourse(start, 40.0, 0.0);
  const FlownLeg leg{start, 2000.0, end,   7000.0, 30000.0, cruise, 0, 40 * 6077 * 10 / 4220 + 1,
                     false, 0.0,    false, 0.0};
  const FlownRoute route = planFlownRoute(leg, &flatOffset);
  // Climb at 1500 ft a minute and descent on 3 degrees meet below cruise.
  EXPECT_LT(route.levelAltitude, 30000.0);
  EXPECT_GT(route.levelAltitude, 7000.0);
  EXPECT_NEAR(route.topOfClimb, route.topOfDescent, 1e-6);
  const double climbed = route.leg.startAltitude + route.climbRate * route.topOfClimb;
  EXPECT_NEAR(climbed, route.levelAltitude, 1e-6);
  EXPECT_NEAR(route.levelAltitude - route.descentRate * (route.atEnd - route.topOfDescent), 7000.0, 1e-6);
  // Over the top, which lies inside a second, as over the rest.
  HostCarry host(flownPointAt(route, leg.startTime, &flatOffset));
  for (std::int64_t t = leg.startTime + 1; t < leg.endTime; ++t) {
    const FlownPoint at = flownPointAt(route, t, &flatOffset);
    ASSERT_NEAR(host.next(t, at), at.position.altitude, 1e-6) << t;
  }
}

TEST(FlownRoute, TheJoinEndsOnTheDownwindAtItsStart) {
  const float cruise = static_cast<float>(250.0 * 6077.0 / 3600.0);
  const GeoPoint start{0.0, 0.0};
  const GeoPoint end = pointAlongCourse(start, 60.0, kHalfPi);  // east of the start
  // Handed over heading south, downwind heading north: a 90 degree turn at
  // either end.
  const FlownLeg leg{start, 2000.0, end, 7000.0, 12000.0, cruise, 0, 3000, true, 0.0, true, kPi};
  const FlownRoute route = planFlownRoute(leg, &flatOffset);
  ASSERT_TRUE(route.joins);
  ASSERT_TRUE(route.departs);
  EXPECT_NEAR(route.departSweep, kHalfPi, 0.05);
  EXPECT_NEAR(flownPointAt(route, 0, &flatOffset).orientation.heading, kPi, 1e-9);
  EXPECT_NEAR(route.joinSweep, kHalfPi, 0.05);  // and the little more a tangent from 60 nm needs
  EXPECT_NEAR(route.joinRadius, cruise / kStandardTurnRate, 1e-6);
  // Heading turns at standard rate at most, and ends north at the end point.
  double heading = flownPointAt(route, 1, &flatOffset).orientation.heading;
  for (std::int64_t t = 2; t < leg.endTime; ++t) {
    const FlownPoint at = flownPointAt(route, t, &flatOffset);
    double turn = std::fabs(at.orientation.heading - heading);
    if (turn > kPi) turn = kTwoPi - turn;
    ASSERT_LT(turn, kStandardTurnRate * 1.05) << t;
    heading = at.orientation.heading;
  }
  const FlownPoint atEnd =
      flownPointAt(route, static_cast<std::int64_t>(std::floor(route.atEnd)), &flatOffset);
  const double endLatitude = end.latitude * 180.0 / kPi * 3600.0;
  EXPECT_NEAR((atEnd.position.latitude - endLatitude) * 6077.0 / 60.0, 0.0, cruise * 1.01);
  EXPECT_NEAR(std::fmod(atEnd.orientation.heading + kTwoPi, kTwoPi), 0.0, 0.06);
}

// A climb-out toward a destination it would reach before the departure
// phase ends circles short of it instead of flying on past; one toward a far
// destination flies straight on. Either way it moves on from one second to
// the next as 100 knots carry it and turns at no more than a standard rate.
TEST(FlownRoute, AClimbOutHoldsShortOfANearDestination) {
  const HostPosition pathEnd{0.0, 0.0, 0.0};
  const struct {
    const char* name;
    double northMiles;  // the destination, due north of the runway's end
    bool holds;
  } cases[] = {{"8 nm ahead", 8.0, true}, {"2 nm behind", -2.0, true}, {"60 nm ahead", 60.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GeoPoint target = geoPointOf(flatOffset(pathEnd, 0.0, c.northMiles * kFeetPerNauticalMile));
    ClimbOutFix before = flownClimbOut(pathEnd, 0.0, target, 0.0, &flatOffset);
    double closest = HUGE_VAL;
    for (int t = 1; t <= static_cast<int>(kDeparturePhaseSeconds); ++t) {
      const ClimbOutFix fix = flownClimbOut(pathEnd, 0.0, target, t, &flatOffset);
      const double moved = std::hypot((fix.position.latitude - before.position.latitude),
                                      (fix.position.longitude - before.position.longitude)) *
                           (kFeetPerNauticalMile / 60.0);
      ASSERT_NEAR(moved, kHundredKnotsFeetPerSecond, 1.0) << "at " << t << " s";
      ASSERT_LE(std::fabs(std::remainder(fix.heading - before.heading, kTwoPi)), kStandardTurnRate + 1e-9)
          << "at " << t << " s";
      closest = std::min(closest, computeDistanceAndCourse(geoPointOf(fix.position), target).distance *
                                      kFeetPerNauticalMile);
      before = fix;
    }
    const double last = computeDistanceAndCourse(geoPointOf(before.position), target).distance;
    if (c.holds) {
      // On its circle, no nearer than the hold's distance less its width
      // (or than it started, already within it).
      EXPECT_TRUE(before.turning);
      EXPECT_GE(closest, std::min(std::fabs(c.northMiles) * kFeetPerNauticalMile,
                                  kClimbOutHoldFeet - 2.0 * kHundredKnotsFeetPerSecond / kStandardTurnRate) -
                             1.0);
      EXPECT_LT(last * kFeetPerNauticalMile, kClimbOutHoldFeet + 1.0);
    } else {
      EXPECT_FALSE(before.turning);
      EXPECT_GT(last, 30.0);
    }
  }
}

}  // namespace
}  // namespace velmor
