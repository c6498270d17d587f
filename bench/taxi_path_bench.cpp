// A rebuild at a busy airport against the same rebuild with 60,000 taxi
// paths of other airports listed before the airport's own: every sequence
// the rebuild restarts finds its path by airport, so the others must cost
// next to nothing; the same with the walk of the list the lookup replaced,
// for reference. Also the load of those paths and the lookup built over
// them: its time and its bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_worlds.h"
#include "data/taxi_path_file.h"
#include "noop_host.h"
#include "os/heap.h"
#include "scheduler/traffic_manager.h"
#include "writer/bgl_writer.h"

namespace velmor::bench {
namespace {

constexpr int kFlights = 1000;
constexpr int kOtherPaths = 60000;
constexpr std::uint8_t kDaily = 6;
constexpr std::uint16_t kHubTileColumn = 200, kHubTileRow = 60;
constexpr double kTaxiInHours = 11.0 + 9.5 / 60;  // 120 s after touchdown

std::uint16_t at(double hours) {
  return writer::packTime(static_cast<std::uint32_t>(hours * 3600.0), kDaily);
}

writer::TaxiPathSource path(const std::string& icao, char letter, std::uint16_t number) {
  writer::TaxiPathSource p{icao, letter, number, 169200.0, 30600.0, {}, std::nullopt};
  for (int i = 0; i < 4; ++i) {
    p.nodes.push_back({0, 0, 0.5 * i, 3000.0, 169200.0 + 5.0 * (i + 1), 30600.0 + 5.0 * (i + 1)});
  }
  return p;
}

// 1,000 plans flying HUBA-SPKB and back, all taxiing in at HUBA at the
// clock; the taxi path file holds `otherPaths` paths of 2,000 other airports
// first, then the two airports' own.
struct TaxiWorld {
  std::filesystem::path directory;
  std::string traffic, taxi;
  explicit TaxiWorld(int otherPaths) {
    directory = std::filesystem::temp_directory_path() /
                ("velmor-bench-taxi-" + std::to_string(::getpid()) + "-" + std::to_string(otherPaths));
    traffic = (directory / "database" / "traffic.bgl").string();
    taxi = (directory / "database" / "taxipark.bgl").string();
    writer::TrafficFileSource source;
    source.airports.push_back({"HUBA", writer::packLatitude(47.0), writer::packLongitude(8.5), 400});
    source.airports.push_back({"SPKB", writer::packLatitude(47.5), writer::packLongitude(9.5), 300});
    source.aircraft.push_back({0, 450, "Corvin C-321 Narrowbody Velmor Blue", std::nullopt});
    writer::TileSource hubTile{kHubTileColumn, kHubTileRow, {}, std::nullopt};
    for (std::uint32_t id = 1; id <= kFlights; ++id) {
      writer::FlightPlanSource plan{id, 0, "VT-" + std::to_string(10000 + id), 0x0600, {}, std::nullopt};
      plan.legs.push_back({at(10.0), at(11.0), "SPKB", 330, 1, 0});
      plan.legs.push_back({at(12.0), at(13.0), "HUBA", 330, 1, 0});
      source.flightPlans.push_back(plan);
      hubTile.entries.push_back({id, at(10.5), at(14.0)});
    }
    source.tiles = {hubTile};
    writer::TaxiPathFileSource paths;
    for (int i = 0; i < otherPaths; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "X%03d", i % 2000);
      paths.paths.push_back(path(code, i % 2 == 0 ? 'A' : 'D', static_cast<std::uint16_t>(1 + i / 2000)));
    }
    for (const char* icao : {"SPKB", "HUBA"}) {
      paths.paths.push_back(path(icao, 'A', 1));
      paths.paths.push_back(path(icao, 'D', 1));
    }
    std::string error;
    if (!writer::writeFile(traffic, writer::encodeTrafficFile(source), &error) ||
        !writer::writeFile(taxi, writer::encodeTaxiPathFile(paths), &error)) {
      std::fprintf(stderr, "velmor-bench: %s\n", error.c_str());
    }
  }
  ~TaxiWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

const TaxiWorld& taxiWorld(int otherPaths) {
  static TaxiWorld without(0);
  static TaxiWorld with(kOtherPaths);
  return otherPaths == 0 ? without : with;
}

// `walking`: the lookup refused its index, so it walks the list as every
// sequence start did before it: the reference.
TrafficManager& taxiManager(int otherPaths, bool walking = false) {
  static std::unique_ptr<TrafficManager> managers[3];
  std::unique_ptr<TrafficManager>& manager = managers[walking ? 2 : otherPaths == 0 ? 0 : 1];
  if (!manager) {
    installNoopHost();
    const TaxiWorld& world = taxiWorld(otherPaths);
    QuietStandardOutput quiet;
    manager = std::make_unique<TrafficManager>(world.traffic.c_str(), world.taxi.c_str());
    if (walking) {
      failAllocation(1);
      manager->database.taxiPathLookup.build(manager->database.taxiPaths);
      failAllocation(0);
    }
  }
  return *manager;
}

// A frame whose rebuild places every flight afresh (as after a clock jump)
// and restarts every sequence: the rebuild and the update that starts them.
void rebuildWithPaths(benchmark::State& state, int otherPaths, bool walking) {
  TrafficManager& manager = taxiManager(otherPaths, walking);
  installNoopHost();
  const std::int32_t clock = static_cast<std::int32_t>(kTaxiInHours * 3600.0);
  setNoopClock(clock);
  setNoopUserPosition(tileCentre(kHubTileColumn, kHubTileRow));
  double seconds = 0.0;
  std::int32_t running = 0;
  for (auto _ : state) {
    manager.lastTileColumn = 65535;
    manager.clockJumpedSinceRebuild = true;
    const auto start = std::chrono::steady_clock::now();
    manager.checkForRebuild();
    manager.updateFlights();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  for (std::int32_t i = 0; i < manager.activeFlights.count; ++i)
    running += manager.activeFlights[i].arrivalRunning != 0;
  state.counters["flights"] = manager.activeFlights.count;
  state.counters["sequences_running"] = running;
  state.counters["taxi_paths"] = otherPaths + 4;
}

// The taxi path file of 60,004 paths read, and the lookup built over them.
void loadPaths(benchmark::State& state) {
  const TaxiWorld& world = taxiWorld(kOtherPaths);
  for (auto _ : state) {
    RecordArena storage;
    TaxiPath* paths = nullptr;
    ReadReport report;
    std::FILE* sink = std::fopen("/dev/null", "w");
    readTaxiPathFile(world.taxi.c_str(), storage, &paths, &report, sink);
    if (sink != nullptr) std::fclose(sink);
    benchmark::DoNotOptimize(paths);
  }
}

void buildLookup(benchmark::State& state) {
  const TrafficManager& manager = taxiManager(kOtherPaths);
  TaxiPathLookup lookup;
  for (auto _ : state) benchmark::DoNotOptimize(lookup.build(manager.database.taxiPaths));
  state.counters["bytes"] = static_cast<double>(lookup.bytes());
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(taxiWorld(kOtherPaths).taxi));
}

}  // namespace

void registerTaxiPathBenchmarks() {
  benchmark::RegisterBenchmark("taxi_rebuild/own_paths_only", rebuildWithPaths, 0, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("taxi_rebuild/60000_other_paths", rebuildWithPaths, kOtherPaths, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("taxi_rebuild_walk/60000_other_paths", rebuildWithPaths, kOtherPaths, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("taxi_paths_load/60000_other_paths", loadPaths)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("taxi_lookup_build/60000_other_paths", buildLookup)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace velmor::bench
