#pragma once
// The flown profile of the en-route leg (files that carry the flown mark):
// from where the climb-out ends along the great circle to where the
// pattern starts, arriving there at the leg's arrival time. The ground
// speed is fitted to the time the schedule gives, between a floor and the
// cruise speed; the aircraft climbs to its cruise altitude at a rate of its
// speed class, flies level, and descends on a 3 degree path to the
// pattern's altitude. When even the floor would arrive early it holds,
// circling through the pattern's start at the pattern's altitude, until the
// pattern begins. The written profile (en_route.h) stays for every other
// file.
//
// The host carries an object along its heading at the speed last given,
// climbing at -speed * tan(pitch): so the profile is a few pieces, each
// flown at one pitch and speed, and the plug-in gives the host something
// new only where a piece begins (and every frame of a hold, whose heading
// turns).
#include <cstdint>

#include "data/geo_point.h"
#include "flight_model/flight_constants.h"
#include "flight_model/ground_offset.h"
#include "flight_model/ground_walk.h"
#include "host_interface/host_types.h"

namespace velmor {

// The lowest ground speed the fit gives, as a fraction of cruise speed.
constexpr double kFlownSpeedFloor = 0.6;
// The descent path to the pattern, radians (3 degrees).
constexpr double kDescentPathRadians = 0.05235987755982988;
// Turns in the air: standard rate, radians per second (3 degrees).
constexpr double kStandardTurnRate = 0.05235987755982988;
// The last seconds of the en route in which the host's drift from the
// great circle is taken out, and the first in which the climb-out's is.
constexpr double kSettleSeconds = 60.0;
constexpr double kHandOverSeconds = 30.0;
// A hold shorter than one standard-rate circle is flown as a slower leg
// instead (below the floor by at most that long).
constexpr double kShortestHoldSeconds = 120.0;

// Climb rates en route by speed class, feet per second: over 300 knots
// 2000 ft a minute, over 180 knots 1500, below 700.
double climbRateForCruise(float cruiseFeetPerSecond);

// What one leg of the flown profile is made of; times are seconds on the
// leg's forward line.
struct FlownLeg {
  GeoPoint start;          // where the climb-out ends, radians
  double startAltitude;    // feet
  GeoPoint end;            // where the pattern starts (the downwind's start)
  double endAltitude;      // feet, the pattern's altitude there
  double cruiseAltitude;   // feet, the leg's
  float cruiseSpeed;       // feet per second
  std::int64_t startTime;  // the end of the departure phase
  std::int64_t endTime;    // the leg's arrival time: the pattern begins
  // The heading the pattern starts on (the downwind's); without one the leg
  // ends on its great circle's course.
  bool endsOnHeading;
  double endHeading;  // radians
  // The heading the climb-out hands over on; without one the leg starts on
  // its great circle's course.
  bool startsOnHeading;
  double startHeading;  // radians
};

// The leg worked out once: speed, distances and the times at which its
// pieces begin (seconds after startTime).
struct FlownRoute {
  FlownLeg leg;
  double distance;       // nautical miles, start to end
  double course;         // radians, the initial course at the start
  double arrivalCourse;  // radians, the course at the end
  float speed;           // feet per second, as the host is given it
  double climbRate;      // feet per second (negative: a descent all the way)
  double levelAltitude;  // feet, the highest the leg reaches
  double topOfClimb;     // seconds
  double topOfDescent;   // seconds
  double descentRate;    // feet per second
  double atEnd;          // seconds: at the pattern's start; a hold follows until endTime
  double holdTurnRate;   // radians per second, positive to the right
  // The join: the great circle ends where a standard-rate arc (at cruise
  // speed) turns the aircraft onto endHeading at the end. Offsets in feet
  // east and north of the end point.
  bool joins;
  GeoPoint joinStart;      // where the arc begins: the great circle's end
  double joinSide;         // +1 turning right, -1 left
  double joinRadius;       // feet
  double joinCentreEast;   // feet
  double joinCentreNorth;  // feet
  double joinStartAngle;   // radians, of the arc's start seen from its centre (east = 0, north = pi/2)
  double joinSweep;        // radians turned
  double onCircleSeconds;  // seconds from the start to the arc's start
  // The departure: a standard-rate arc from the start, on the climb-out's
  // heading, onto the great circle (offsets in feet from the start).
  bool departs;
  GeoPoint circleStart;     // where the great circle begins: the arc's end, or the start
  double departSide;        // +1 turning right, -1 left
  double departCentreEast;  // feet
  double departCentreNorth;
  double departStartAngle;  // radians, of the start seen from the arc's centre
  double departSweep;       // radians turned
  double departSeconds;     // seconds on the arc
  // The first seconds in which the host's drift from the profile at the
  // hand-over is taken out (the arc's, at least).
  double handOverSeconds;
  // From here (seconds from the start; at most kSettleSeconds before the
  // pattern's start, and no later than the arc's start) the host is given the
  // position every frame, so that the pattern starts where the host has it.
  double settleSeconds;
};

// `offset` lays the join's arc on the ground around the end point.
FlownRoute planFlownRoute(const FlownLeg& leg, GroundOffset offset);

enum class FlownPiece : std::uint8_t { kWaiting, kDepart, kClimb, kLevel, kDescent, kJoin, kHold, kLate };

// Where the profile has the aircraft at `t`.
struct FlownPoint {
  HostPosition position;  // arcseconds (longitude as the host is given it), feet
  HostOrientation orientation;
  float speed;  // feet per second
  FlownPiece piece;
  // The first second after `t` at which the host must be told something
  // new (every second in a hold; the end time once past the pieces).
  std::int64_t nextChange;
};

// Before startTime the aircraft waits at the start; past endTime it is at
// the end. `offset` is used only in the join and a hold, where the host is
// given a position every frame.
FlownPoint flownPointAt(const FlownRoute& route, std::int64_t t, GroundOffset offset);

// The piece at `t` alone, for phase names.
FlownPiece flownPieceAt(const FlownRoute& route, std::int64_t t);

// A host position as a point of the sphere (either longitude form).
GeoPoint geoPointOf(const HostPosition& position);

// The climb-out's altitude `seconds` after it left the path at `base` feet:
// at `rate` up to `ceiling` (the leg's cruise altitude in the flown
// profile; no ceiling in the written one), level there.
double climbOutAltitude(double base, double seconds, double rate, double ceiling);
// The second after leaving the path at which that climb reaches the ceiling.
double climbOutLevelOffSeconds(double base, double rate, double ceiling);

// The earliest arrival time the flown profile allows a planned leg (cruise
// speed all the way), seconds on the leg's line.
std::int64_t earliestFlownArrival(const FlownRoute& route);

// The flown climb-out: straight ahead from the end of the departure path
// until clear of the airport, then a standard-rate turn toward `target`
// (the next arrival airport), then straight on; at 100 knots throughout.
// One that would come this close to its target before the departure phase
// ends circles there at a standard rate instead, clear of the target's
// pattern, until the leg flies on.
constexpr double kClimbOutStraightSeconds = 60.0;
constexpr double kClimbOutHoldFeet = 4.0 * kFeetPerNauticalMile;

struct ClimbOutFix {
  HostPosition position;  // the altitude of `pathEnd` is kept
  double heading;         // radians
  bool turning;           // its position is given every frame: on an arc, or on the way to a hold
  double turnEnd;         // seconds after leaving the path at which the turn ends (a hold: the phase's end)
};

ClimbOutFix flownClimbOut(const HostPosition& pathEnd, double runwayHeading, GeoPoint target, double seconds,
                          GroundOffset offset);

// The ends of a flown leg as the plug-in and the tools both work them out.
// Without a departure path the leg starts over the departure airport, on
// its ground (elevation in feet, less 16.5); without an arrival path it
// ends over the arrival airport (`airport`, the route's end) at the
// pattern's starting height; with one, at the downwind's start.
HostPosition flownStartWithoutPath(GeoPoint airport, double elevationFeet);
HostPosition flownEndWithoutPath(GeoPoint airport, double elevationFeet);
HostPosition flownEndOnPath(const HostPosition& touchdown, double landingHeading, double elevationFeet,
                            GroundOffset offset);
// The leg from `start` to `end` (host positions with their altitudes) of a
// leg departing at `departure` and arriving at `arrival` (seconds on its
// line), cruising at `altitudeHundreds` at `cruiseSpeed`.
// `endHeading`: the downwind's heading, or nothing without an arrival path.
FlownLeg flownLegBetween(const HostPosition& start, const HostPosition& end, std::uint16_t altitudeHundreds,
                         float cruiseSpeed, std::int64_t departure, std::int64_t arrival,
                         const double* endHeading, const double* startHeading = nullptr);

// Where the departure phase ends on a departure path (`nodes`, from
// `origin`, the stand): on the climb-out, or still on the path when it
// takes longer than the phase. `base` is the ground's altitude; the
// position's altitude is the climb-out's, under `ceiling`.
template <typename Nodes>
HostPosition departurePhaseEnd(const HostPosition& origin, const Nodes& nodes, char letter, double base,
                               double ceiling, GeoPoint target, GroundOffset offset, double* heading) {
  const double phase = kDeparturePhaseSeconds;
  const GroundWalk walk = walkGroundPath(origin, nodes, phase, 0.0, &departureNodeSpeed, offset);
  if (walk.onPath || walk.segmentIndex < 0) {
    HostPosition onPath = walk.position;
    onPath.altitude = base;
    *heading = walk.heading;
    return onPath;
  }
  const double tau = phase - pathTime(nodes, 0.0, UINT32_MAX, &departureNodeSpeed);
  const ClimbOutFix fix = flownClimbOut(walk.position, walk.heading, target, tau, offset);
  HostPosition end = fix.position;
  *heading = fix.heading;
  const double rate = letter == 'D' ? kClimbRateUpperFeetPerSecond : kClimbRateLowerFeetPerSecond;
  end.altitude = climbOutAltitude(base, tau, rate, ceiling);
  return end;
}

}  // namespace velmor
