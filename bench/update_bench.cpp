// The per-frame update, per flight, with every flight of the table in one
// phase: a world of identical plans written with our writer, the clock set
// into the phase, one frame run to start what starts there, then every
// further frame timed. The host is the no-op table, which counts the calls,
// so each phase's cost can be set against the calls it makes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_worlds.h"
#include "host_interface/host_services.h"
#include "noop_host.h"
#include "scheduler/traffic_manager.h"
#include "writer/bgl_writer.h"

namespace velmor::bench {
namespace {

constexpr int kFlights = 1000;
constexpr std::uint8_t kDaily = 6;  // period code of 24 hours
constexpr std::uint16_t kHubTileColumn = 200, kHubTileRow = 60;
constexpr std::uint16_t kFarTileColumn = 100, kFarTileRow = 60;

double hourSeconds(double hours) { return hours * 3600.0; }
std::uint16_t at(double hours) {
  return writer::packTime(static_cast<std::uint32_t>(hourSeconds(hours)), kDaily);
}

// Arrival path: roll-out, exit, taxi to the stand; departure path: taxi out,
// line up, take-off roll. Lengths give minutes of taxiing at each end.
writer::TaxiPathSource path(const std::string& icao, char letter) {
  writer::TaxiPathSource p{icao, letter, 1, 169200.0, 30600.0, {}, std::nullopt};
  const bool arrival = letter == 'A';
  const std::uint16_t kinds[] = {0, 0, static_cast<std::uint16_t>(arrival ? 0 : 22),
                                 static_cast<std::uint16_t>(arrival ? 0 : 30)};
  const double lengths[] = {3000.0, 600.0, 2500.0, 4000.0};
  for (int i = 0; i < 4; ++i) {
    p.nodes.push_back({kinds[i], 0, 0.5 * i, lengths[i], 169200.0 + 5.0 * (i + 1), 30600.0 + 5.0 * (i + 1)});
  }
  return p;
}

// Hub HUBA next to the user's tile and a spoke SPKB; every plan flies
// HUBA-SPKB 10:00-11:00 and back 12:00-13:00. Plans 1..1000 are listed in the
// hub tile for 10:30-14:00 (their arrival lies inside), plans 1001..2000 in a
// far tile for 10:30-10:50 (they only fly through).
// The same world flown either way: the file marked for the flown profile or
// not.
struct UpdateWorld {
  std::filesystem::path directory;
  std::string traffic, taxi;
  explicit UpdateWorld(FlightProfile profile) {
    directory =
        std::filesystem::temp_directory_path() / ("velmor-bench-update-" + std::to_string(::getpid()) +
                                                  (profile == FlightProfile::kFlown ? "-flown" : ""));
    traffic = (directory / "database" / "traffic.bgl").string();
    taxi = (directory / "database" / "taxipark.bgl").string();
    writer::TrafficFileSource source;
    source.profile = profile;
    source.airports.push_back({"HUBA", writer::packLatitude(47.0), writer::packLongitude(8.5), 400});
    source.airports.push_back({"SPKB", writer::packLatitude(47.5), writer::packLongitude(9.5), 300});
    source.aircraft.push_back({0, 450, "Corvin C-321 Narrowbody Velmor Blue", std::nullopt});
    writer::TileSource hubTile{kHubTileColumn, kHubTileRow, {}, std::nullopt};
    writer::TileSource farTile{kFarTileColumn, kFarTileRow, {}, std::nullopt};
    for (std::uint32_t id = 1; id <= 2 * kFlights; ++id) {
      writer::FlightPlanSource plan{id, 0, "VT-" + std::to_string(10000 + id), 0x0600, {}, std::nullopt};
      plan.legs.push_back({at(10.0), at(11.0), "SPKB", 330, 1, 0});
      plan.legs.push_back({at(12.0), at(13.0), "HUBA", 330, 1, 0});
      source.flightPlans.push_back(plan);
      if (id <= kFlights) {
        hubTile.entries.push_back({id, at(10.5), at(14.0)});
      } else {
        farTile.entries.push_back({id, at(10.5), at(10.0 + 50.0 / 60.0)});
      }
    }
    source.tiles = {hubTile, farTile};
    writer::TaxiPathFileSource paths;
    paths.paths = {path("SPKB", 'A'), path("SPKB", 'D'), path("HUBA", 'A'), path("HUBA", 'D')};
    std::string error;
    if (!writer::writeFile(traffic, writer::encodeTrafficFile(source), &error) ||
        !writer::writeFile(taxi, writer::encodeTaxiPathFile(paths), &error)) {
      std::fprintf(stderr, "velmor-bench: %s\n", error.c_str());
    }
  }
  ~UpdateWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

TrafficManager& updateManager(FlightProfile profile) {
  static UpdateWorld written(FlightProfile::kWritten);
  static UpdateWorld flown(FlightProfile::kFlown);
  static std::unique_ptr<TrafficManager> managers[2];
  const int which = profile == FlightProfile::kFlown ? 1 : 0;
  if (!managers[which]) {
    installNoopHost();
    QuietStandardOutput quiet;
    const UpdateWorld& world = which == 1 ? flown : written;
    managers[which] = std::make_unique<TrafficManager>(world.traffic.c_str(), world.taxi.c_str());
  }
  return *managers[which];
}

struct Phase {
  const char* name;
  double clockHours;
  bool flyThrough;
  double rebuildHours = -1.0;  // when the table was last rebuilt, if not at the clock
};
constexpr Phase kPhases[] = {
    {"en_route", 10.75, false},           // before the arrival
    {"pattern", 11.0 + 2.0 / 60, false},  // 120 s into the pattern
    {"taxi_in", 11.0 + 9.5 / 60, false},  // 120 s after touchdown
    {"taxi_out", 12.0 + 3.0 / 60, false},
    {"next_leg", 12.0 + 20.0 / 60, false},          // after the leg advance
    {"window_over", 14.0 + 5.0 / 60, false, 13.9},  // rebuilt before the window's end
    {"fly_through", 10.0 + 40.0 / 60, true},
};

void update(benchmark::State& state, Phase phase, FlightProfile profile) {
  TrafficManager& manager = updateManager(profile);
  installNoopHost();
  const std::int32_t clock = static_cast<std::int32_t>(hourSeconds(phase.clockHours));
  setNoopClock(phase.rebuildHours >= 0 ? static_cast<std::int32_t>(hourSeconds(phase.rebuildHours)) : clock);
  setNoopUserPosition(phase.flyThrough ? tileCentre(kFarTileColumn, kFarTileRow)
                                       : tileCentre(kHubTileColumn, kHubTileRow));
  manager.lastTileColumn = 65535;
  manager.checkForRebuild();
  setNoopClock(clock);
  manager.updateFlights();  // the starts and the leg advance happen here
  std::int32_t withObject = 0;
  for (std::int32_t i = 0; i < manager.activeFlights.count; ++i) {
    withObject += manager.activeFlights[i].hostHandle != nullptr;
  }
  resetNoopCounters();
  double seconds = 0.0;
  for (auto _ : state) {
    manager.lastRebuildTime = clock;  // the next frame's rebuild would do this
    const auto start = std::chrono::steady_clock::now();
    manager.updateFlights();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  const double flights = withObject > 0 ? withObject : 1;
  const double frames = static_cast<double>(state.iterations());
  state.counters["flights"] = withObject;
  state.counters["calls_per_flight"] = static_cast<double>(noopCounters().calls) / frames / flights;
  state.counters["ns_per_flight"] = seconds * 1e9 / frames / flights;
}

// One host service call through its wrapper and the table copy.
void hostCall(benchmark::State& state) {
  installNoopHost();
  HostObjectRef ref{};
  for (auto _ : state) {
    HostHidePart(&ref, "gfront");
    benchmark::ClobberMemory();
  }
}

}  // namespace

void registerUpdateBenchmarks() {
  benchmark::RegisterBenchmark("host_call", hostCall);
  for (const Phase& phase : kPhases) {
    benchmark::RegisterBenchmark((std::string("update/") + phase.name).c_str(), update, phase,
                                 FlightProfile::kWritten)
        ->UseManualTime();
  }
  // The flown profile's en route: a climb, a cruise and a descent in pieces
  // the host flies by itself.
  for (const Phase& phase : kPhases) {
    benchmark::RegisterBenchmark((std::string("update_flown/") + phase.name).c_str(), update, phase,
                                 FlightProfile::kFlown)
        ->UseManualTime();
  }
}

}  // namespace velmor::bench
