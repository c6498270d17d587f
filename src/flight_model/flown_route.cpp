/*
 * Plans a flight from the end of its departure phase to the start of its landing pattern, then
 * tells where it is at a given second. planFlownRoute lays the ground track (an arc off the start
 * heading, a great circle, an arc onto the end heading), derives one speed from its length and the
 * time available, and fits climb and descent to the result. flownPieceAt and flownPointAt read
 * that finished route without changing it. Arcs are computed in flat feet east and north of the
 * leg's start or end. The remaining functions shape the climb-out and build the FlownLeg to plan.
 */
#include "flight_model/flown_route.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "data/angles.h"
#include "flight_model/approach_pattern.h"
#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"

namespace velmor {
namespace {

// 300 and 180 knots in feet per second, about 506.4 and 303.9: the limits between the climb rates
// of climbRateForCruise.
constexpr double kFastCruiseFeetPerSecond = 300.0 * kFeetPerNauticalMile / kSecondsPerHour;
constexpr double kMediumCruiseFeetPerSecond = 180.0 * kFeetPerNauticalMile / kSecondsPerHour;

// Expects a course from 0 up to 2 pi and keeps the result in that range: 90 degrees gives 270, and
// 270 gives 90.
double reversed(double course) { return course >= kPi ? course - kPi : course + kPi; }

// The host's form of a point: arcseconds, the full circle added to the longitude.
HostPosition hostPositionOf(GeoPoint point, double altitude) {
  // 75 degrees west is -270000 arcseconds and becomes 1026000. geoPointOf undoes this, so the two
  // have to change together.
  return HostPosition{point.latitude * kArcsecondsPerRadian,
                      kArcsecondsFullCircle + point.longitude * kArcsecondsPerRadian, altitude};
}

// The course of the great circle `distance` nautical miles along from
// `from` on initial course `course`: from the circle itself, not from the
// point toward the circle's end, whose course is ill-conditioned close to it.
double courseAlong(GeoPoint from, double course, double distance) {
  // Nautical miles to radians of arc: 10800 of them make half a circle.
  const double d = distance * kPi / 10800.0;
  const double phi = from.latitude;
  const double heading =
      std::atan2(std::sin(course) * std::cos(phi),
                 std::cos(d) * std::cos(phi) * std::cos(course) - std::sin(phi) * std::sin(d));
  // atan2 answers from -pi to pi; western headings come out negative and are moved up by a full
  // circle.
  return heading < 0.0 ? heading + kTwoPi : heading;
}

// The first whole second at or after `seconds` past the start.
std::int64_t secondAtOrAfter(const FlownRoute& route, double seconds) {
  // Rounds up because a piece that begins at 500.3 s is first seen by a whole-second query at 501.
  return route.leg.startTime + static_cast<std::int64_t>(std::ceil(seconds));
}

// The vertical profile over the time `atEnd` from the start to the end.
void planVertical(FlownRoute& route) {
  // Needs route.speed and route.atEnd, so it runs last in planning. It tries three shapes in turn:
  // climb, level and descent; climb straight into descent; one straight slope. Whichever is taken,
  // verticalAt needs 0 <= topOfClimb <= topOfDescent <= atEnd.
  const FlownLeg& leg = route.leg;
  const double h0 = leg.startAltitude;
  const double hEnd = leg.endAltitude;
  // A cruise altitude below either end is raised to the higher one, so that neither the climb nor
  // the descent time below turns negative.
  double cruise = leg.cruiseAltitude;
  if (cruise < h0) cruise = h0;
  if (cruise < hEnd) cruise = hEnd;
  const double rc = climbRateForCruise(leg.cruiseSpeed);
  // The descent follows a fixed path angle, so its rate grows with the ground speed, while the
  // climb rate depends on the cruise speed alone.
  const double rd = static_cast<double>(route.speed) * std::tan(kDescentPathRadians);
  const double total = route.atEnd;
  route.climbRate = rc;
  route.descentRate = rd;
  // Written as negated comparisons so that a not-a-number value also ends here, before the
  // divisions by the rate and the total.
  if (!(total > 0.0) || !(rd > 0.0)) {
    route.levelAltitude = hEnd;
    route.topOfClimb = 0.0;
    route.topOfDescent = 0.0;
    return;
  }
  const double climbSeconds = (cruise - h0) / rc;
  const double descentSeconds = (cruise - hEnd) / rd;
  if (climbSeconds + descentSeconds <= total) {
    route.levelAltitude = cruise;
    route.topOfClimb = climbSeconds;
    route.topOfDescent = total - descentSeconds;
    return;
  }
  // Too short for its cruise altitude: the climb meets the descent lower.
  const double peak = (total + h0 / rc + hEnd / rd) / (1.0 / rc + 1.0 / rd);
  // The peak solves (peak - h0) / rc + (peak - hEnd) / rd = total. With both ends at 0 ft, both
  // rates 25 ft/s and 400 s, it is 400 / 0.08 = 5000 ft, reached at 200 s. A peak below one of the
  // ends would need a negative climb or descent time, hence the test.
  if (peak >= h0 && peak >= hEnd) {
    route.levelAltitude = peak;
    route.topOfClimb = (peak - h0) / rc;
    route.topOfDescent = total - (peak - hEnd) / rd;
    return;
  }
  // Not even that: one straight path from the start's altitude to the end's.
  const double rate = (hEnd - h0) / total;
  // The planned rate is replaced by the slope itself. Rising, both tops sit at the end, so
  // verticalAt stays in its climb branch throughout; falling, both sit at 0, so it starts in its
  // descent branch from h0.
  if (rate >= 0.0) {
    route.climbRate = rate;
    route.levelAltitude = hEnd;
    route.topOfClimb = total;
    route.topOfDescent = total;
  } else {
    route.descentRate = -rate;
    route.levelAltitude = h0;
    route.topOfClimb = 0.0;
    route.topOfDescent = 0.0;
  }
}

// The vertical profile at `tau` seconds from the start (the pattern's
// altitude from the end on): the altitude, the pitch of its piece
// (positive nose-down) and when that piece ends.
struct VerticalAt {
  double altitude;  // feet
  double pitch;     // radians
  double pieceEnd;  // seconds from the start
};

// The comparisons are strict, so a piece of zero length is passed over: with topOfClimb at 0, the
// first second is already level or descending.
VerticalAt verticalAt(const FlownRoute& route, double tau) {
  const double speed = route.speed;
  if (tau < route.topOfClimb) {
    return VerticalAt{route.leg.startAltitude + route.climbRate * tau, -std::atan(route.climbRate / speed),
                      route.topOfClimb};
  }
  if (tau < route.topOfDescent) return VerticalAt{route.levelAltitude, 0.0, route.topOfDescent};
  if (tau < route.atEnd) {
    return VerticalAt{route.levelAltitude - route.descentRate * (tau - route.topOfDescent),
                      std::atan(route.descentRate / speed), route.atEnd};
  }
  // flownPointAt gets here through its look one second ahead, and takes just the altitude from it;
  // the endless pieceEnd must not reach its conversion to whole seconds.
  return VerticalAt{route.leg.endAltitude, 0.0, HUGE_VAL};
}

}  // namespace

// The limits belong to the slower class: exactly 300 knots climbs at 1500 ft/min, not 2000. At 400
// ft/s the result is 25 ft/s.
double climbRateForCruise(float cruiseFeetPerSecond) {
  const double v = cruiseFeetPerSecond;
  if (v > kFastCruiseFeetPerSecond) return 2000.0 / 60.0;
  if (v > kMediumCruiseFeetPerSecond) return 1500.0 / 60.0;
  return 700.0 / 60.0;
}

namespace {

// fmod keeps the sign of its input, so a negative remainder is moved up by one turn: -90 degrees
// becomes 270.
double wrapAngle(double angle) {
  double a = std::fmod(angle, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// The join onto the end heading: of the arcs through the end point tangent
// to it (turning right or left), the one the great circle from the start
// meets with the least turn. False when the start lies inside both circles.
bool planJoin(FlownRoute& route, GroundOffset offset, GeoPoint from) {
  // Works in a plane with the leg's end at the origin, and tests two tangent points on each of two
  // circles. The route's join fields are written as better candidates turn up and are left as they
  // were when none fits, so they mean something only while route.joins is true.
  const FlownLeg& leg = route.leg;
  // The radius uses the cruise speed because the flown speed is not known yet: it depends on the
  // route's length, which depends on this radius. A slower flight takes the same arc at a lower
  // turn rate.
  const double radius = static_cast<double>(leg.cruiseSpeed) / kStandardTurnRate;
  if (!(radius > 0.0)) return false;
  const DistanceAndCourse back = computeDistanceAndCourse(leg.end, from);
  const double feet = back.distance * kFeetPerNauticalMile;
  const double startEast = feet * std::sin(back.course);
  const double startNorth = feet * std::cos(back.course);
  const double h = leg.endHeading;
  bool found = false;
  for (const double side : {1.0, -1.0}) {
    // On heading h, right is (cos h, -sin h) in east and north; side -1 mirrors the centre to the
    // left. Either way the circle passes through the origin, which is the leg's end.
    const double centreEast = side * radius * std::cos(h);
    const double centreNorth = -side * radius * std::sin(h);
    const double toStartEast = startEast - centreEast;
    const double toStartNorth = startNorth - centreNorth;
    const double d = std::hypot(toStartEast, toStartNorth);
    // From inside the circle no tangent exists, and the acos below would have an argument above 1.
    if (!(d > radius)) continue;
    const double towardStart = std::atan2(toStartNorth, toStartEast);
    const double spread = std::acos(radius / d);
    for (const double sign : {1.0, -1.0}) {
      const double theta = towardStart + sign * spread;
      const double tangentEast = centreEast + radius * std::cos(theta);
      const double tangentNorth = centreNorth + radius * std::sin(theta);
      // Moving round the circle: clockwise for a right turn.
      const double velocityEast = side * std::sin(theta);
      const double velocityNorth = -side * std::cos(theta);
      // Two lines from the start touch the circle, but along one of them the aircraft would arrive
      // against the direction of the turn. A positive product means that line and turn agree.
      if ((tangentEast - startEast) * velocityEast + (tangentNorth - startNorth) * velocityNorth <= 0.0)
        continue;
      const double endAngle = std::atan2(-centreNorth, -centreEast);
      // Angles here run counterclockwise from east, so a right turn lowers them. With the end
      // heading north and the start 10 radii west and 1 south, the left circle is touched at its
      // southernmost point, -90 degrees, and left at 0: a sweep of a quarter turn. The right
      // circle would need about three quarters.
      const double sweep = side > 0.0 ? wrapAngle(theta - endAngle) : wrapAngle(endAngle - theta);
      if (found && sweep >= route.joinSweep) continue;
      found = true;
      route.joinSide = side;
      route.joinRadius = radius;
      route.joinCentreEast = centreEast;
      route.joinCentreNorth = centreNorth;
      route.joinStartAngle = theta;
      route.joinSweep = sweep;
      const HostPosition end = hostPositionOf(leg.end, 0.0);
      route.joinStart = geoPointOf(offset(end, tangentEast, tangentNorth));
    }
  }
  return found;
}

// The departure onto the great circle toward `toward`: of the arcs from the
// start on its heading (turning right or left), the one that turns less
// before it points at `toward`. False when `toward` lies inside both.
bool planDeparture(FlownRoute& route, GroundOffset offset, GeoPoint toward) {
  // The mirror image of planJoin: the origin is the leg's start, the arc begins there, and the
  // tangent leads away from the circle to the target.
  const FlownLeg& leg = route.leg;
  const double radius = static_cast<double>(leg.cruiseSpeed) / kStandardTurnRate;
  if (!(radius > 0.0)) return false;
  const DistanceAndCourse there = computeDistanceAndCourse(leg.start, toward);
  const double feet = there.distance * kFeetPerNauticalMile;
  const double targetEast = feet * std::sin(there.course);
  const double targetNorth = feet * std::cos(there.course);
  const double h = leg.startHeading;
  bool found = false;
  for (const double side : {1.0, -1.0}) {
    const double centreEast = side * radius * std::cos(h);
    const double centreNorth = -side * radius * std::sin(h);
    const double toEast = targetEast - centreEast;
    const double toNorth = targetNorth - centreNorth;
    const double d = std::hypot(toEast, toNorth);
    if (!(d > radius)) continue;
    const double startAngle = std::atan2(-centreNorth, -centreEast);
    for (const double sign : {1.0, -1.0}) {
      const double theta = std::atan2(toNorth, toEast) + sign * std::acos(radius / d);
      const double pointEast = centreEast + radius * std::cos(theta);
      const double pointNorth = centreNorth + radius * std::sin(theta);
      const double velocityEast = side * std::sin(theta);
      const double velocityNorth = -side * std::cos(theta);
      // Keeps the tangent point where the turning aircraft is heading toward the target rather
      // than directly away from it.
      if ((targetEast - pointEast) * velocityEast + (targetNorth - pointNorth) * velocityNorth <= 0.0)
        continue;
      const double sweep = side > 0.0 ? wrapAngle(startAngle - theta) : wrapAngle(theta - startAngle);
      if (found && sweep >= route.departSweep) continue;
      found = true;
      route.departSide = side;
      route.departCentreEast = centreEast;
      route.departCentreNorth = centreNorth;
      route.departStartAngle = startAngle;
      route.departSweep = sweep;
      route.circleStart = geoPointOf(offset(hostPositionOf(leg.start, 0.0), pointEast, pointNorth));
    }
  }
  // A turn of a degree or less is no turn.
  return found && route.departSweep > kRadiansPerDegree;
}

}  // namespace

FlownRoute planFlownRoute(const FlownLeg& leg, GroundOffset offset) {
  // Zeroed first: with no join, departure arc or hold, the fields for them stay 0 and the flags
  // false.
  FlownRoute route{};
  route.leg = leg;
  route.circleStart = leg.start;
  if (leg.startsOnHeading) {
    // The two arcs each depend on where the other ends: twice round is
    // enough, the arcs being small against the route.
    for (int pass = 0; pass < 2; ++pass) {
      route.joins = leg.endsOnHeading && planJoin(route, offset, route.circleStart);
      route.departs = planDeparture(route, offset, route.joins ? route.joinStart : leg.end);
      // planDeparture may have moved circleStart for a turn it then rejected as too small; without
      // this the great circle would begin off the start, with no arc leading to it.
      if (!route.departs) route.circleStart = leg.start;
    }
  }
  // Planned again because the last pass may have moved circleStart after its join was computed.
  // For a leg without a start heading this is the sole call.
  route.joins = leg.endsOnHeading && planJoin(route, offset, route.circleStart);
  const GeoPoint circleEnd = route.joins ? route.joinStart : leg.end;
  const DistanceAndCourse there = computeDistanceAndCourse(route.circleStart, circleEnd);
  route.course = there.course;
  const double departFeet =
      route.departs ? static_cast<double>(leg.cruiseSpeed) / kStandardTurnRate * route.departSweep : 0.0;
  // Despite the name, this covers the departure arc as well as the great circle: everything before
  // the join. onCircleSeconds, derived from it, is therefore the time at which the join arc
  // begins.
  const double circleFeet = there.distance * kFeetPerNauticalMile + departFeet;
  const double arcFeet = route.joins ? route.joinRadius * route.joinSweep : 0.0;
  route.distance = (circleFeet + arcFeet) / kFeetPerNauticalMile;
  if (route.joins) {
    route.arrivalCourse = leg.endHeading;
  } else {
    // The heading at the far end is taken as the course back, reversed, since the course from a
    // point to itself is undefined; a route of no length keeps its initial course.
    route.arrivalCourse =
        there.distance > 0.0 ? reversed(computeDistanceAndCourse(leg.end, leg.start).course) : there.course;
  }

  const double feet = circleFeet + arcFeet;
  const double available = static_cast<double>(leg.endTime - leg.startTime);
  const double cruise = leg.cruiseSpeed;
  double speed = cruise;
  if (available > 0.0 && feet > 0.0) {
    // The speed that arrives exactly at endTime: 300000 ft in 1000 s gives 300 ft/s. Above cruise
    // it is capped and the flight comes late; below the floor it flies at the floor and spends the
    // time left over in a hold.
    speed = feet / available;
    if (speed > cruise) speed = cruise;
    if (speed < kFlownSpeedFloor * cruise) {
      speed = kFlownSpeedFloor * cruise;
      // A hold too short for one circle is flown slower instead.
      if (available - feet / speed < kShortestHoldSeconds) speed = feet / available;
    }
  }
  route.speed = static_cast<float>(speed);
  // Read back from the 32-bit float, because flownPointAt multiplies times by that value; times
  // derived from the unrounded double would not quite match the distances flown.
  const double flownSpeed = route.speed;
  route.atEnd = flownSpeed > 0.0 ? feet / flownSpeed : 0.0;
  route.onCircleSeconds = flownSpeed > 0.0 ? circleFeet / flownSpeed : 0.0;
  route.departSeconds = flownSpeed > 0.0 ? departFeet / flownSpeed : 0.0;
  const double settle = route.atEnd - kSettleSeconds;
  const double arcStart = route.joins ? route.onCircleSeconds : route.atEnd;
  // Kept between 0 and the start of the join arc, so that the whole arc falls in the part where
  // positions are renewed each second.
  route.settleSeconds = settle < 0.0 ? 0.0 : (settle < arcStart ? settle : arcStart);
  const double handOver = route.departSeconds > kHandOverSeconds ? route.departSeconds : kHandOverSeconds;
  // Lasts at least as long as the departure arc, but gives way to the settling part on a short
  // route.
  route.handOverSeconds =
      leg.startsOnHeading ? (handOver < route.settleSeconds ? handOver : route.settleSeconds) : 0.0;
  const double hold = available - route.atEnd;
  route.holdTurnRate = 0.0;
  if (hold >= kShortestHoldSeconds && flownSpeed > 0.0) {
    // Whole circles through the pattern's start, at most standard rate, so
    // that the hold ends where and as it began.
    const double circles = std::max(1.0, std::floor(hold * kStandardTurnRate / kTwoPi));
    route.holdTurnRate = circles * kTwoPi / hold;
  }
  planVertical(route);
  return route;
}

// The order of the tests decides where pieces overlap: being past endTime wins over joining,
// joining over departing, and both over the vertical pieces. kLate covers a flight still under way
// after endTime and also one at the route's end with no hold to fly.
FlownPiece flownPieceAt(const FlownRoute& route, std::int64_t t) {
  const double tau = static_cast<double>(t - route.leg.startTime);
  const double available = static_cast<double>(route.leg.endTime - route.leg.startTime);
  if (tau < 0.0) return FlownPiece::kWaiting;
  if (tau < route.atEnd) {
    if (tau >= available) return FlownPiece::kLate;
    if (tau >= route.settleSeconds) return FlownPiece::kJoin;
    if (tau < route.handOverSeconds) return FlownPiece::kDepart;
    if (tau < route.topOfClimb) return FlownPiece::kClimb;
    if (tau < route.topOfDescent) return FlownPiece::kLevel;
    return FlownPiece::kDescent;
  }
  if (tau < available && route.holdTurnRate > 0.0) return FlownPiece::kHold;
  return FlownPiece::kLate;
}

// Computes the point from the route and `t` alone, so seconds may be asked for in whatever order.
// nextChange lies after `t` on each return, so a caller stepping from change to change moves
// forward.
FlownPoint flownPointAt(const FlownRoute& route, std::int64_t t, GroundOffset offset) {
  const FlownLeg& leg = route.leg;
  const double tau = static_cast<double>(t - leg.startTime);
  const double speed = route.speed;
  FlownPoint at{};
  at.piece = flownPieceAt(route, t);
  at.speed = route.speed;
  switch (at.piece) {
    case FlownPiece::kWaiting:
      at.position = hostPositionOf(leg.start, leg.startAltitude);
      at.orientation = HostOrientation{0.0, route.course, 0.0};
      at.speed = 0.0f;
      at.nextChange = leg.startTime;
      return at;
    case FlownPiece::kDepart:
    case FlownPiece::kClimb:
    case FlownPiece::kLevel:
    case FlownPiece::kDescent:
    case FlownPiece::kJoin:
    case FlownPiece::kLate: {
      // Of the pieces listed, just kLate can be at or past the end; it leaves the switch for the
      // fixed end position below.
      if (tau >= route.atEnd) break;
      const bool onArc = route.joins && tau >= route.onCircleSeconds;
      // On either arc this stays at the leg's start and merely carries the altitude into
      // at.position; latitude and longitude are then replaced from arcPoint.
      GeoPoint point = leg.start;
      double heading = route.course;
      HostPosition arcPoint{};
      if (onArc) {
        // Distance flown since the arc began, over the radius, is the angle turned: 10 s at 300
        // ft/s on a 6000 ft radius is 0.5 rad. The sign follows planJoin, where a right turn
        // lowers the angle.
        const double theta =
            route.joinStartAngle - route.joinSide * (tau - route.onCircleSeconds) * speed / route.joinRadius;
        const HostPosition end = hostPositionOf(leg.end, 0.0);
        arcPoint = offset(end, route.joinCentreEast + route.joinRadius * std::cos(theta),
                          route.joinCentreNorth + route.joinRadius * std::sin(theta));
        heading = wrapAngle(std::atan2(route.joinSide * std::sin(theta), -route.joinSide * std::cos(theta)));
      } else if (route.departs && tau < route.departSeconds) {
        // Must be the same formula as in planDeparture, since the stored centre fits that radius
        // alone.
        const double radius = static_cast<double>(leg.cruiseSpeed) / kStandardTurnRate;
        const double theta = route.departStartAngle - route.departSide * tau * speed / radius;
        const HostPosition start = hostPositionOf(leg.start, 0.0);
        arcPoint = offset(start, route.departCentreEast + radius * std::cos(theta),
                          route.departCentreNorth + radius * std::sin(theta));
        heading =
            wrapAngle(std::atan2(route.departSide * std::sin(theta), -route.departSide * std::cos(theta)));
      } else {
        point = route.circleStart;
        // The time spent on the departure arc is taken off, because the great circle is measured
        // from circleStart.
        const double distance = (tau - route.departSeconds) * speed / kFeetPerNauticalMile;
        if (distance > 0.0) {
          point = pointAlongCourse(route.circleStart, distance, route.course);
          heading = courseAlong(route.circleStart, route.course, distance);
        }
      }
      const VerticalAt vertical = verticalAt(route, tau);
      double pitch = vertical.pitch;
      // The host climbs at the pitch given through the whole second to
      // come: when the top of climb or of descent (or the descent's end)
      // lies inside it, the pitch that reaches the profile's altitude at its
      // end, and the piece's own from the next second on.
      const bool crossesPieceEnd = tau + 1.0 > vertical.pieceEnd;
      if (crossesPieceEnd && speed > 0.0) {
        // Levelling off 0.4 s into the second, from a climb of 25 ft/s at 250 ft/s, gains 10 ft:
        // the pitch is -atan(10 / 250), against -atan(25 / 250) for the full climb. The minus sign
        // is there because nose-up is negative.
        pitch = -std::atan((verticalAt(route, tau + 1.0).altitude - vertical.altitude) / speed);
      }
      at.position = hostPositionOf(point, vertical.altitude);
      if (onArc || (route.departs && tau < route.departSeconds)) {
        at.position.latitude = arcPoint.latitude;
        at.position.longitude = arcPoint.longitude;
      }
      at.orientation = HostOrientation{pitch, heading, 0.0};
      const bool everyFrame = tau >= route.settleSeconds || tau < route.handOverSeconds || crossesPieceEnd;
      // The next change: the second whose coming second the piece's end lies in.
      at.nextChange = route.leg.startTime + static_cast<std::int64_t>(std::floor(vertical.pieceEnd));
      // A piece that outlasts the start of the settling part has its change brought forward to
      // there, where updates each second begin.
      if (vertical.pieceEnd > route.settleSeconds) {
        at.nextChange = std::min(at.nextChange, secondAtOrAfter(route, route.settleSeconds));
      }
      if (everyFrame || at.nextChange <= t) at.nextChange = t + 1;
      return at;
    }
    case FlownPiece::kHold:
      break;
  }
  const double available = static_cast<double>(leg.endTime - leg.startTime);
  if (at.piece == FlownPiece::kHold) {
    // A circle to the right through the pattern's start, entered on the
    // course the aircraft arrived on.
    const double theta = route.holdTurnRate * (tau - route.atEnd);
    const double radius = speed / route.holdTurnRate;
    const double along = radius * std::sin(theta);
    const double right = radius * (1.0 - std::cos(theta));
    const double h = route.arrivalCourse;
    const HostPosition end = hostPositionOf(leg.end, leg.endAltitude);
    at.position =
        offset(end, along * std::sin(h) + right * std::cos(h), along * std::cos(h) - right * std::sin(h));
    at.position.altitude = leg.endAltitude;
    double heading = std::fmod(h + theta, kTwoPi);
    if (heading < 0.0) heading += kTwoPi;
    at.orientation = HostOrientation{0.0, heading, 0.0};
    at.nextChange = t + 1;
    return at;
  }
  at.position = hostPositionOf(leg.end, leg.endAltitude);
  at.orientation = HostOrientation{0.0, route.arrivalCourse, 0.0};
  // Before endTime nothing more happens until then; after it, the answer is asked for again each
  // second.
  at.nextChange = tau < available ? leg.endTime : t + 1;
  return at;
}

// Takes longitudes with or without the full circle added, as long as the plain ones do not exceed
// 180 degrees: 1026000 becomes -270000, or 75 degrees west.
GeoPoint geoPointOf(const HostPosition& position) {
  const double longitude = position.longitude > kArcsecondsHalfCircle
                               ? position.longitude - kArcsecondsFullCircle
                               : position.longitude;
  return GeoPoint{position.latitude / kArcsecondsPerRadian, longitude / kArcsecondsPerRadian};
}

// Stops at the ceiling but does not pull down a start above it. From 500 ft at 25 ft/s, 60 s would
// give 2000 ft, so a ceiling of 1500 holds it at 1500; a base of 1800 stays at 1800.
double climbOutAltitude(double base, double seconds, double rate, double ceiling) {
  const double climbed = base + seconds * rate;
  return climbed < ceiling ? climbed : (base < ceiling ? ceiling : base);
}

// The time at which climbOutAltitude reaches the ceiling, 0 if it starts there or above: 500 to
// 1500 ft at 25 ft/s takes 40 s. The rate has to be positive.
double climbOutLevelOffSeconds(double base, double rate, double ceiling) {
  return ceiling > base ? (ceiling - base) / rate : 0.0;
}

// Rebuilds the climb-out from the runway on each call and returns from the stage that `seconds`
// falls in: straight ahead, a turn toward the target, straight on, and a hold if the target is
// near. Each stage starts at the computed end of the one before, which keeps the track continuous.
ClimbOutFix flownClimbOut(const HostPosition& pathEnd, double runwayHeading, GeoPoint target, double seconds,
                          GroundOffset offset) {
  const double h0 = runwayHeading;
  if (seconds <= kClimbOutStraightSeconds) {
    return ClimbOutFix{climbOutPoint(pathEnd, h0, seconds, offset), h0, false, kClimbOutStraightSeconds};
  }
  const HostPosition clear = climbOutPoint(pathEnd, h0, kClimbOutStraightSeconds, offset);
  double turn = computeDistanceAndCourse(geoPointOf(clear), target).course - h0;
  // Brings the turn to the short way round, between -pi and pi. From heading 350 to course 10 the
  // difference is -340, which becomes 20 to the right; an exact half turn goes right.
  turn = std::fmod(turn, kTwoPi);
  if (turn > kPi) turn -= kTwoPi;
  if (turn <= -kPi) turn += kTwoPi;
  const double side = turn >= 0.0 ? 1.0 : -1.0;
  const double turnSeconds = std::fabs(turn) / kStandardTurnRate;
  const double radius = kHundredKnotsFeetPerSecond / kStandardTurnRate;
  const double turnEnd = kClimbOutStraightSeconds + turnSeconds;
  // `theta` round a standard-rate circle entered at `from` on `heading`.
  const auto onCircle = [&](const HostPosition& from, double heading, double theta) {
    const double along = radius * std::sin(theta);
    const double right = side * radius * (1.0 - std::cos(theta));
    return offset(from, along * std::sin(heading) + right * std::cos(heading),
                  along * std::cos(heading) - right * std::sin(heading));
  };
  const auto onArc = [&](double theta) { return onCircle(clear, h0, theta); };
  if (seconds < turnEnd) {
    const double theta = kStandardTurnRate * (seconds - kClimbOutStraightSeconds);
    return ClimbOutFix{onArc(theta), h0 + side * theta, true, turnEnd};
  }
  double h1 = std::fmod(h0 + turn, kTwoPi);
  if (h1 < 0.0) h1 += kTwoPi;
  const HostPosition arcEnd = turnSeconds > 0.0 ? onArc(std::fabs(turn)) : clear;
  // A climb-out that would reach its destination before the departure
  // phase ends holds short of it rather than fly on past: on a standard-rate
  // circle, turning as it turned toward it, its position given every frame.
  const double toHold = computeDistanceAndCourse(geoPointOf(arcEnd), target).distance * kFeetPerNauticalMile -
                        kClimbOutHoldFeet;
  // When the arc already ends within the hold distance, toHold is negative and counts as 0, so the
  // hold starts right at the end of the turn.
  const double straightSeconds = std::max(0.0, toHold) / kHundredKnotsFeetPerSecond;
  // With a turn ending at 60 s and 84402.778 ft to go, the straight takes 500 s and the hold would
  // start at 560 s, inside the 900 s phase. If it would start at 900 s or later, the flight just
  // goes straight on.
  if (turnEnd + straightSeconds >= static_cast<double>(kDeparturePhaseSeconds)) {
    return ClimbOutFix{climbOutPoint(arcEnd, h1, seconds - turnEnd, offset), h1, false, turnEnd};
  }
  const double holdStart = turnEnd + straightSeconds;
  if (seconds < holdStart) {
    return ClimbOutFix{climbOutPoint(arcEnd, h1, seconds - turnEnd, offset), h1, true,
                       static_cast<double>(kDeparturePhaseSeconds)};
  }
  const HostPosition entry = climbOutPoint(arcEnd, h1, straightSeconds, offset);
  const double theta = kStandardTurnRate * (seconds - holdStart);
  const HostPosition onHold = onCircle(entry, h1, theta);
  double heading = std::fmod(h1 + side * theta, kTwoPi);
  if (heading < 0.0) heading += kTwoPi;
  return ClimbOutFix{onHold, heading, true, static_cast<double>(kDeparturePhaseSeconds)};
}

HostPosition flownStartWithoutPath(GeoPoint airport, double elevationFeet) {
  // The elevation passes through a 32-bit float, which shifts it slightly: 1234.1 ft becomes
  // 1234.0999755859375.
  return hostPositionOf(airport, static_cast<double>(static_cast<float>(elevationFeet)));
}

HostPosition flownEndWithoutPath(GeoPoint airport, double elevationFeet) {
  return hostPositionOf(airport, static_cast<float>(elevationFeet) + kDownwindStartHeightFeet);
}

HostPosition flownEndOnPath(const HostPosition& touchdown, double landingHeading, double elevationFeet,
                            GroundOffset offset) {
  // The touchdown point's own altitude is dropped, and the height comes from elevationFeet. The
  // result is the pattern's position at second 0 of the downwind leg.
  const HostPosition origin{touchdown.latitude, touchdown.longitude, 0.0};
  return patternPointAt(origin, landingHeading, ApproachLeg::kDownwind, 0, static_cast<float>(elevationFeet),
                        offset)
      .position;
}

// A null heading pointer means that the leg has no heading to meet at that end: the flag is false
// and the angle 0. The leg begins 900 s after departure, when the departure phase is over. An
// altitudeHundreds of 350 gives 35000 ft.
FlownLeg flownLegBetween(const HostPosition& start, const HostPosition& end, std::uint16_t altitudeHundreds,
                         float cruiseSpeed, std::int64_t departure, std::int64_t arrival,
                         const double* endHeading, const double* startHeading) {
  return FlownLeg{geoPointOf(start),
                  start.altitude,
                  geoPointOf(end),
                  end.altitude,
                  static_cast<double>(static_cast<std::int32_t>(altitudeHundreds) * 100),
                  cruiseSpeed,
                  departure + kDeparturePhaseSeconds,
                  arrival,
                  endHeading != nullptr,
                  endHeading != nullptr ? *endHeading : 0.0,
                  startHeading != nullptr,
                  startHeading != nullptr ? *startHeading : 0.0};
}

// Flies the planned length, arcs included, at full cruise speed rather than at route.speed, which
// may have been lowered to fill the time. The result is rounded up: 600100 ft at 400 ft/s takes
// 1500.25 s and counts as 1501. With no speed, it is the start time.
std::int64_t earliestFlownArrival(const FlownRoute& route) {
  const double feet = route.distance * kFeetPerNauticalMile;
  const double speed = route.leg.cruiseSpeed;
  if (!(speed > 0.0)) return route.leg.startTime;
  return route.leg.startTime + static_cast<std::int64_t>(std::ceil(feet / speed));
}

}  // namespace velmor
