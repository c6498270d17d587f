#pragma once
// The user's flight in a scenario: parked, a circuit at an airport, or
// waypoints, resolved against the world into the host's waypoints.
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "user_aircraft.h"
#include "world_info.h"

namespace velmor::sim {

// The user's waypoints for the scenario's route, airports resolved in
// `world`. Nothing, with `error`, when an airport is not in the world.
struct UserPlan {
  std::vector<host::Waypoint> waypoints;  // one for a parked user
  double knots = 0.0;
  bool loop = false;
};
std::optional<UserPlan> planUserRoute(const Scenario& scenario, const WorldInfo& world, std::string* error);

}  // namespace velmor::sim
