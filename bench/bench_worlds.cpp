/*
 * Finds the benchmark worlds on disk, counts what a loaded database holds, silences standard
 * output for a scope and keeps a process-wide map of named figures. The world list and the map are
 * function-local statics built on first use, so the environment is read once, and a figure set by
 * one benchmark stays readable until the program ends.
 */
#include "bench_worlds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "data/traffic_database.h"

namespace velmor::bench {

const std::vector<BenchWorld>& benchWorlds() {
  static const std::vector<BenchWorld> worlds = [] {
    const char* overridden = std::getenv("VELMOR_BENCH_WORLDS");
    const std::filesystem::path root = overridden != nullptr ? overridden : VELMOR_BENCH_WORLDS;
    std::vector<BenchWorld> found;
    for (const char* name : {"small", "medium", "large"}) {
      const std::filesystem::path database = root / name / "database";
      BenchWorld world;
      world.name = name;
      world.trafficPath = (database / "traffic.bgl").string();
      world.taxiPathPath = (database / "taxipark.bgl").string();
      std::error_code error;
      const auto traffic = std::filesystem::file_size(world.trafficPath, error);
      // A world missing either file is left out without a message, so callers can get fewer than
      // three worlds, or none.
      if (error) continue;
      const auto taxi = std::filesystem::file_size(world.taxiPathPath, error);
      if (error) continue;
      world.fileBytes = traffic + taxi;
      found.push_back(world);
    }
    return found;
  }();
  return worlds;
}

WorldSize measureWorld(const TrafficDatabase& database) {
  WorldSize size;
  for (const FlightPlanRecord* p = database.flightPlans; p != nullptr; p = p->next) ++size.plans;
  for (const TileSchedule* t = database.tileSchedules; t != nullptr; t = t->next) {
    ++size.tiles;
    size.tileEntries += t->entriesRead;
  }
  return size;
}

QuietStandardOutput::QuietStandardOutput() {
  // Text still buffered has to go out before descriptor 1 is redirected, or it would end in
  // /dev/null. The destructor flushes before it restores the descriptor, so that the silenced text
  // does not reach the real output.
  std::fflush(stdout);
  saved_ = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, 1);
    close(devNull);
  }
}

QuietStandardOutput::~QuietStandardOutput() {
  std::fflush(stdout);
  if (saved_ >= 0) {
    dup2(saved_, 1);
    close(saved_);
  }
}

Figures& figures() {
  static Figures all;
  return all;
}

void setFigure(const std::string& name, double value) { figures().values[name] = value; }

double figure(const std::string& name, double fallback) {
  const auto found = figures().values.find(name);
  return found == figures().values.end() ? fallback : found->second;
}

}  // namespace velmor::bench
