#pragma once
// Runs a scenario: loads the plug-in into the emulated host in the world
// folder, drives the clock and the user, calls the frame callback as fast as
// it runs, and records what the host sees.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "run_record.h"
#include "scenario.h"
#include "world_info.h"

namespace velmor::sim {

struct RunOptions {
  std::filesystem::path plugin;    // the plug-in library to load
  std::filesystem::path worldDir;  // the folder holding database/
  // Called now and then with the frames done and the total, for a progress bar.
  std::function<void(std::int64_t done, std::int64_t total, double clock, int live)> progress;
  // Asked after every frame; true ends the run there, the part flown kept
  // (and the plug-in unloaded as at the end).
  std::function<bool()> stopRequested;
};

// The user's waypoints for the scenario's route, airports resolved in
// `world`. Nothing, with `error`, when an airport is not in the world.
struct UserPlan {
  std::vector<host::Waypoint> waypoints;  // one for a parked user
  double knots = 0.0;
  bool loop = false;
};
std::optional<UserPlan> planUserRoute(const Scenario& scenario, const WorldInfo& world, std::string* error);

// False with `error` when the plug-in cannot be loaded; the record is then
// empty. A stop on request is not a failure: the record holds the frames
// flown and says it was interrupted.
bool runScenario(const Scenario& scenario, const UserPlan& user, const RunOptions& options, RunRecord* record,
                 std::string* error);

// Fills the phases of every sample and the milestones of the record.
void analyseRun(RunRecord& record, const WorldInfo& world);

}  // namespace velmor::sim
