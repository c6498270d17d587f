// Rebuild of the busiest 3 x 3 region of each world, plug-in side only (the
// host is the no-op table), against the same rebuild with the linear list
// walks that the load-time lookups replaced. The reference does the walks
// for their cost and then the indexed rebuild; the walks' answers are checked
// once against the lookups', so both paths place the same flights.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "behaviour/flight_route.h"
#include "bench_worlds.h"
#include "flight_model/tile_key.h"
#include "noop_host.h"
#include "scheduler/traffic_manager.h"
#include "support/list_walks.h"

namespace velmor::bench {
namespace {

std::uint32_t packedKey(TileKey key) { return static_cast<std::uint32_t>(key.column) << 16 | key.row; }

struct RebuildSetup {
  std::unique_ptr<TrafficManager> manager;
  TileKey centre{0, 0};
  std::int32_t clock = 0;
  std::int32_t placed = 0;
};

std::int32_t placedFlights(const TrafficManager& manager) {
  std::int32_t placed = 0;
  for (std::int32_t i = 0; i < manager.activeFlights.count; ++i) {
    if (manager.activeFlights[i].hostHandle != nullptr) ++placed;
  }
  return placed;
}

void forceRebuild(TrafficManager& manager) {
  manager.lastTileColumn = 65535;
  manager.lastTileRow = 65535;
  manager.checkForRebuild();
}

// The region with the most tile index entries, at the half hour with the
// most flights placed.
RebuildSetup& setupFor(const BenchWorld& world) {
  static std::map<std::string, RebuildSetup> setups;
  RebuildSetup& setup = setups[world.name];
  if (setup.manager) return setup;
  installNoopHost();
  std::fflush(stdout);
  {
    QuietStandardOutput quiet;
    setup.manager = std::make_unique<TrafficManager>(world.trafficPath.c_str(), world.taxiPathPath.c_str());
  }
  std::map<std::uint32_t, std::uint32_t> entriesByKey;  // first record of each key, as the rebuild uses
  for (const TileSchedule* t = setup.manager->database.tileSchedules; t != nullptr; t = t->next) {
    entriesByKey.emplace(packedKey(t->key), t->entryCount);
  }
  std::uint64_t best = 0;
  for (const auto& [key, count] : entriesByKey) {
    (void)count;
    const TileKey centre{static_cast<std::uint16_t>(key >> 16), static_cast<std::uint16_t>(key & 0xFFFF)};
    std::uint64_t sum = 0;
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) {
        TileKey beside;
        if (!tileBeside(centre, dc, dr, &beside)) continue;
        const auto found = entriesByKey.find(packedKey(beside));
        if (found != entriesByKey.end()) sum += found->second;
      }
    }
    if (sum > best) {
      best = sum;
      setup.centre = centre;
    }
  }
  setNoopUserPosition(tileCentre(setup.centre.column, setup.centre.row));
  for (std::int32_t clock = 1800; clock < 86400; clock += 3600) {
    setNoopClock(clock);
    forceRebuild(*setup.manager);
    const std::int32_t placed = placedFlights(*setup.manager);
    if (placed > setup.placed) {
      setup.placed = placed;
      setup.clock = clock;
    }
  }
  setNoopClock(setup.clock);
  forceRebuild(*setup.manager);
  setFigure("region/" + world.name + ":entries", static_cast<double>(best));
  setFigure("region/" + world.name + ":placed", setup.placed);
  return setup;
}

// The list walks of the rebuild: the first tile schedule of each of the nine
// keys, the first plan of each entry, and for each placed flight the first
// aircraft type twice (model title and cruise speed).
std::uint64_t linearWalks(const TrafficManager& manager, TileKey centre, bool check) {
  std::uint64_t found = 0;
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      TileKey key;
      if (!tileBeside(centre, dc, dr, &key)) continue;
      const TileSchedule* tile = manager.database.tileSchedules;
      while (tile != nullptr && !(tile->key.column == key.column && tile->key.row == key.row))
        tile = tile->next;
      if (check && tile != manager.database.lookup.firstTile(key))
        std::fprintf(stderr, "tile walk differs from lookup\n");
      if (tile == nullptr) continue;
      int checked = 0;
      for (std::uint32_t i = 0; i < tile->entriesRead; ++i) {
        const TileScheduleEntry* e = &tile->entries[i];
        const FlightPlanRecord* plan = manager.database.flightPlans;
        while (plan != nullptr && plan->flightPlanId != e->flightPlanId) plan = plan->next;
        // The check compares a sample: on the large world each walk of the
        // whole list is what the benchmark times.
        if (check && checked++ < 64 && plan != manager.database.lookup.firstPlan(e->flightPlanId)) {
          std::fprintf(stderr, "plan walk differs from lookup\n");
        }
        found += plan != nullptr;
      }
    }
  }
  char title[101];
  for (std::int32_t i = 0; i < manager.activeFlights.count; ++i) {
    const ActiveFlight& flight = manager.activeFlights[i];
    if (flight.hostHandle == nullptr) continue;
    found += static_cast<std::uint64_t>(
        test::findModelTitle(flight.aircraftTypeId, manager.database.aircraftTypes, title));
    found += test::findCruiseSpeed(flight.aircraftTypeId, manager.database.aircraftTypes).knots;
  }
  return found;
}

void reportPlaced(benchmark::State& state, const TrafficManager& manager, const RebuildSetup& setup,
                  double seconds) {
  const std::int32_t placed = placedFlights(manager);
  // Host calls of one rebuild per flight placed: the clock and user readings,
  // the destroys of the last rebuild's objects, the creates and pushes.
  state.counters["calls_per_placed"] = placed > 0 ? static_cast<double>(noopCounters().calls) /
                                                        static_cast<double>(state.iterations()) / placed
                                                  : 0.0;
  state.counters["placed"] = placed;
  state.counters["flights"] = manager.activeFlights.count;
  state.counters["tile_column"] = setup.centre.column;
  state.counters["tile_row"] = setup.centre.row;
  state.counters["clock_hour"] = setup.clock / 3600;
  const double perRebuild = seconds * 1e9 / static_cast<double>(state.iterations());
  state.counters["ns_per_placed"] = placed > 0 ? perRebuild / placed : 0.0;
  // The table holds the flights whose windows hold the clock.
  state.counters["ns_per_flight"] =
      manager.activeFlights.count > 0 ? perRebuild / manager.activeFlights.count : 0.0;
}

void rebuild(benchmark::State& state, const BenchWorld& world) {
  RebuildSetup& setup = setupFor(world);
  installNoopHost();
  setNoopUserPosition(tileCentre(setup.centre.column, setup.centre.row));
  setNoopClock(setup.clock);
  forceRebuild(*setup.manager);
  resetNoopCounters();
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    forceRebuild(*setup.manager);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  reportPlaced(state, *setup.manager, setup, seconds);
}

void rebuildLinear(benchmark::State& state, const BenchWorld& world) {
  RebuildSetup& setup = setupFor(world);
  installNoopHost();
  setNoopUserPosition(tileCentre(setup.centre.column, setup.centre.row));
  setNoopClock(setup.clock);
  if (world.name != "large") linearWalks(*setup.manager, setup.centre, true);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(linearWalks(*setup.manager, setup.centre, false));
    forceRebuild(*setup.manager);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  reportPlaced(state, *setup.manager, setup, seconds);
}

}  // namespace

void registerRebuildBenchmarks() {
  for (const BenchWorld& world : benchWorlds()) {
    // Repeated, so that the goals take the median: the large world's rebuild
    // is bound by memory, which other work on a shared machine disturbs.
    benchmark::RegisterBenchmark(("rebuild/" + world.name).c_str(), rebuild, world)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRebuildRepetitions);
  }
  // The reference walks cost minutes a rebuild on the large world; the
  // smaller two show the ratio.
  for (const BenchWorld& world : benchWorlds()) {
    if (world.name == "large") continue;
    benchmark::RegisterBenchmark(("rebuild_linear/" + world.name).c_str(), rebuildLinear, world)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace velmor::bench
