#pragma once
// Runs a scenario: loads the plug-in into the emulated host in the world
// folder, drives the clock and the user, calls the frame callback as fast as
// it runs, and records what the host sees.
#include <filesystem>
#include <functional>
#include <string>

#include "run_record.h"
#include "scenario.h"
#include "user_plan.h"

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

// False with `error` when the plug-in cannot be loaded; the record is then
// empty. A stop on request is not a failure: the record holds the frames
// flown and says it was interrupted.
bool runScenario(const Scenario& scenario, const UserPlan& user, const RunOptions& options, RunRecord* record,
                 std::string* error);

}  // namespace velmor::sim
