/*
 * Turns a scenario's route into the waypoints, speed and loop flag that describe the user's
 * flight. A named airport is looked up first, whatever the kind of route, so an unknown code fails
 * before any plan is built. The route kind then decides where the waypoints come from: a single
 * standing point, four computed corners, or the scenario's own list. Positions stay in degrees and
 * feet; metres appear only while the circuit is laid out.
 */
#include "user_plan.h"

#include <GeographicLib/Geodesic.hpp>

#include "geodesy.h"

namespace velmor::sim {
namespace {

host::Waypoint offset(const host::Waypoint& from, double azimuthDegrees, double metres) {
  host::Waypoint to = from;
  // Direct writes only latitude and longitude, so the copy made above carries the altitude of the
  // starting point over.
  GeographicLib::Geodesic::WGS84().Direct(from.latitudeDegrees, from.longitudeDegrees, azimuthDegrees, metres,
                                          to.latitudeDegrees, to.longitudeDegrees);
  return to;
}

// A left-hand circuit: along the runway, crosswind, downwind, base.
std::vector<host::Waypoint> circuitWaypoints(const WorldAirport& airport, const UserRoute& route) {
  // The height is above the airport, not above sea level. All four corners inherit this altitude
  // through offset.
  const host::Waypoint centre{airport.latitudeDegrees, airport.longitudeDegrees,
                              airport.elevationFeet + route.heightFeet};
  const double heading = route.runwayHeadingDegrees;
  const double halfLength = route.lengthNm * host::kMetresPerNauticalMile / 2.0;
  const double width = route.widthNm * host::kMetresPerNauticalMile;
  // With heading 90 and a length of 2 nm, halfLength is 1852 m: upwind lies 1852 m east of the
  // centre, crosswind is north of that by the width, downwind is 3704 m back west, and base
  // returns south onto the centreline, 1852 m west of the centre.
  const host::Waypoint upwind = offset(centre, heading, halfLength);
  const host::Waypoint crosswind = offset(upwind, heading - 90.0, width);
  const host::Waypoint downwind = offset(crosswind, heading + 180.0, 2.0 * halfLength);
  const host::Waypoint base = offset(downwind, heading + 90.0, width);
  // Starting at base makes the first leg run along the runway heading over the centre; looping
  // from downwind back to base closes the box.
  return {base, upwind, crosswind, downwind};
}

}  // namespace

std::optional<UserPlan> planUserRoute(const Scenario& scenario, const WorldInfo& world, std::string* error) {
  const UserRoute& route = scenario.route;
  const WorldAirport* airport = nullptr;
  if (!route.airport.empty()) {
    airport = world.airport(route.airport);
    if (!airport) {
      if (error) {
        *error = scenario.file.string() + ": route.airport: \"" + route.airport +
                 "\" is not an airport of the world's traffic file";
      }
      return std::nullopt;
    }
  }
  UserPlan plan;
  switch (route.kind) {
    case RouteKind::Parked:
      if (airport) {
        // With an airport named, a given position supplies only the altitude; latitude and
        // longitude stay the airport's.
        const double altitude = route.position ? route.position->altitudeFeet : airport->elevationFeet;
        plan.waypoints.push_back({airport->latitudeDegrees, airport->longitudeDegrees, altitude});
      } else {
        plan.waypoints.push_back({route.position->latitudeDegrees, route.position->longitudeDegrees,
                                  route.position->altitudeFeet});
      }
      break;
    case RouteKind::Circuit:
      // A circuit needs route.airport to be set, as the airport is dereferenced here.
      plan.waypoints = circuitWaypoints(*airport, route);
      plan.knots = route.knots;
      plan.loop = true;
      break;
    case RouteKind::Waypoints:
      for (const ScenarioPoint& point : route.waypoints) {
        plan.waypoints.push_back({point.latitudeDegrees, point.longitudeDegrees, point.altitudeFeet});
      }
      plan.knots = route.knots;
      plan.loop = route.loop;
      break;
  }
  return plan;
}

}  // namespace velmor::sim
