/*
 * Keeps the user's position, either fixed or moving along a stored route. Progress is held as the
 * last waypoint left and the metres flown from it, and the position is computed afresh from those
 * two, so errors do not build up from step to step. Distances and points come from the earth model
 * passed to each call, which lets the same progress be placed on another model.
 */
#include "user_aircraft.h"

#include <cmath>

namespace velmor::host {

void UserAircraft::park(const Waypoint& where) {
  // With the flag clear, later calls to move and replace leave the parked position alone.
  flying_ = false;
  route_.clear();
  user_ = HostPosition{where.latitudeDegrees * kArcsecondsPerDegree,
                       signedLongitude(where.longitudeDegrees * kArcsecondsPerDegree), where.altitudeFeet};
}

void UserAircraft::fly(const std::vector<Waypoint>& route, double knots, bool loop, const Geodesy& earth) {
  if (route.empty()) return;
  route_ = route;
  // The finite test also rejects infinity, which would pass the comparison alone. 120 knots give
  // about 61.7 m/s.
  metresPerSecond_ = std::isfinite(knots) && knots > 0.0 ? knots * kMetresPerNauticalMile / 3600.0 : 0.0;
  loops_ = loop;
  leg_ = 0;
  along_ = 0.0;
  // A single waypoint or no speed still places the user on the first waypoint, but never starts
  // motion.
  flying_ = route.size() > 1 && metresPerSecond_ > 0.0;
  placeOnRoute(earth);
}

void UserAircraft::replace(const Geodesy& earth) {
  if (flying_) placeOnRoute(earth);
}

GeoFix UserAircraft::waypointFix(std::size_t index) const {
  const Waypoint& w = route_[index];
  return GeoFix{w.latitudeDegrees, w.longitudeDegrees, w.altitudeFeet * kMetresPerFoot};
}

std::size_t UserAircraft::nextWaypoint(std::size_t index) const {
  if (index + 1 < route_.size()) return index + 1;
  return loops_ ? 0 : route_.size();
}

void UserAircraft::placeOnRoute(const Geodesy& earth) {
  const std::size_t next = nextWaypoint(leg_);
  GeoFix at = waypointFix(leg_);
  double altitudeFeet = route_[leg_].altitudeFeet;
  if (next < route_.size() && along_ > 0.0) {
    const GeoFix to = waypointFix(next);
    const GeoInverse leg = earth.inverse(at, to);
    // A leg of no length would divide by zero; taking it as complete gives the next waypoint's
    // altitude.
    const double fraction = leg.metres > 0.0 ? along_ / leg.metres : 1.0;
    at = earth.direct(at, leg.azimuth, along_);
    // Altitude changes linearly with distance: 2500 m into a 10000 m leg from 1000 to 3000 feet
    // gives 1500 feet.
    altitudeFeet += (route_[next].altitudeFeet - altitudeFeet) * fraction;
  }
  user_ = HostPosition{at.latitude * kArcsecondsPerDegree,
                       signedLongitude(at.longitude * kArcsecondsPerDegree), altitudeFeet};
}

void UserAircraft::move(double seconds, const Geodesy& earth) {
  if (!flying_) return;
  double remaining = metresPerSecond_ * seconds;
  if (loops_) {
    double lap = 0.0;
    for (std::size_t i = 0; i < route_.size(); ++i) {
      lap += earth.inverse(waypointFix(i), waypointFix(nextWaypoint(i))).metres;
    }
    // When all waypoints coincide, the loop below would never use up the remaining distance and
    // would not end.
    if (lap <= 0.0) return;
    // Whole laps change nothing; a long jump costs no more than one lap.
    if (remaining > lap) remaining = std::fmod(remaining, lap);
  }
  while (remaining > 0.0) {
    const std::size_t next = nextWaypoint(leg_);
    if (next >= route_.size()) {
      // leg_ stays on the last waypoint, so placeOnRoute puts the user exactly there.
      flying_ = false;  // parked at the last waypoint
      along_ = 0.0;
      break;
    }
    const double legMetres = earth.inverse(waypointFix(leg_), waypointFix(next)).metres;
    if (along_ + remaining < legMetres) {
      along_ += remaining;
      break;
    }
    // Carries the surplus into the next leg: 900 m into a 1000 m leg with 250 m to fly leaves 150
    // m for the next one.
    remaining -= legMetres - along_;
    leg_ = next;
    along_ = 0.0;
  }
  placeOnRoute(earth);
}

}  // namespace velmor::host
