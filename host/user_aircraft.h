#pragma once
// The user aircraft: parked at a position, or flying waypoints at a speed
// along the great circles (geodesics) between them. An open route ends
// parked at its last waypoint; a loop flies back to the first.
#include <cstddef>
#include <vector>

#include "geodesy.h"
#include "host_interface/host_types.h"

namespace velmor::host {

struct Waypoint {
  double latitudeDegrees;
  double longitudeDegrees;
  double altitudeFeet;
};

class UserAircraft {
 public:
  void park(const Waypoint& where);
  // `knots` of 1852 m; not finite or not positive leaves the user parked at
  // the first waypoint. An empty route changes nothing.
  void fly(const std::vector<Waypoint>& route, double knots, bool loop, const Geodesy& earth);
  // Flies on `seconds` at constant ground speed.
  void move(double seconds, const Geodesy& earth);
  // Places the user again on the route with another earth model.
  void replace(const Geodesy& earth);

  HostPosition position() const { return user_; }  // arcseconds, signed longitude, feet

 private:
  GeoFix waypointFix(std::size_t index) const;
  // The waypoint after `index`, or route_.size() at the end of an open route.
  std::size_t nextWaypoint(std::size_t index) const;
  void placeOnRoute(const Geodesy& earth);

  HostPosition user_{0.0, 0.0, 0.0};  // signed longitude
  std::vector<Waypoint> route_;
  double metresPerSecond_ = 0.0;
  bool loops_ = false;
  bool flying_ = false;
  std::size_t leg_ = 0;  // waypoint the user left last
  double along_ = 0.0;   // metres flown from it
};

}  // namespace velmor::host
