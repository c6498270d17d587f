// The importer on generated timetables, run as velmor-bgl itself: a weekly
// timetable of about 100 MB, and a daily one of 70,000 registrations, without
// the airport planner; and 70,000 registrations that the airports of a
// bigger grid have room for, with it. Wall time and peak resident memory of
// each import.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_worlds.h"

namespace velmor::bench {
namespace {

// A grid of airports, each with one 10,000 ft runway: 600 about 60 nm
// apart, or 3,000 about 35 nm apart.
struct Grid {
  int columns, rows;
  double stepDegrees;
};
constexpr Grid kSmallGrid{30, 20, 1.1};
constexpr Grid kLargeGrid{60, 50, 0.6};
constexpr double kSouth = 35.0, kWest = -10.0;

struct Airport {
  std::string ident;
  double latitude;
  double longitude;
};

std::vector<Airport> gridAirports(const Grid& grid) {
  std::vector<Airport> airports;
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      const int i = r * grid.columns + c;
      const std::string ident = {'Q', static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
                                 static_cast<char>('A' + i % 26)};
      airports.push_back({ident, kSouth + r * grid.stepDegrees, kWest + c * grid.stepDegrees});
    }
  }
  return airports;
}

void writeTables(const std::filesystem::path& folder, const std::vector<Airport>& airports) {
  std::FILE* a = std::fopen((folder / "airports.csv").c_str(), "w");
  std::FILE* r = std::fopen((folder / "runways.csv").c_str(), "w");
  std::fprintf(a, "ident,type,latitude_deg,longitude_deg,elevation_ft,iata_code\n");
  std::fprintf(
      r,
      "airport_ident,length_ft,closed,le_ident,le_latitude_deg,le_longitude_deg,"
      "le_displaced_threshold_ft,he_ident,he_latitude_deg,he_longitude_deg,he_displaced_threshold_ft\n");
  for (const Airport& p : airports) {
    std::fprintf(a, "%s,large_airport,%.4f,%.4f,300,\n", p.ident.c_str(), p.latitude, p.longitude);
    // East to west, 10,000 ft: 0.0457 degrees of longitude at the equator.
    const double half = 0.0229 / std::cos(p.latitude * M_PI / 180.0);
    std::fprintf(r, "%s,10000,0,09,%.5f,%.5f,0,27,%.5f,%.5f,0\n", p.ident.c_str(), p.latitude,
                 p.longitude - half, p.latitude, p.longitude + half);
  }
  std::fclose(a);
  std::fclose(r);
}

// How a generated timetable flies.
struct Shape {
  int registrations;
  int trips;          // round trips a day
  bool weekly;        // one row a day, or `daily`
  int blockSeconds;   // from one departure to the next
  int spreadSeconds;  // the first departures, from 05:00 over this much
};
// An hour on the ground each time: more than the planner's turnarounds
// allow, so these are imported without it.
constexpr Shape kWeekly{35000, 5, true, 900 + 600 + 3600, 3600};
constexpr Shape kRegistrations{70000, 3, false, 900 + 600 + 3600, 3600};
// Two hours from one departure to the next, over the day.
constexpr Shape kPlannedRegistrations{70000, 2, false, 7200, 6 * 3600};

// Each registration is based at one airport and flies out and back to its
// neighbours.
void writeTimetable(const std::filesystem::path& path, const std::vector<Airport>& airports, const Grid& grid,
                    const Shape& shape) {
  std::mt19937 random(20240611);
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fprintf(out, "registration,type,cruise_knots,from,to,departure,days,altitude\n");
  auto clock = [](int seconds, char* text) {
    std::snprintf(text, 8, "%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60);
  };
  char departure[8];
  for (int i = 0; i < shape.registrations; ++i) {
    const int hub = static_cast<int>(random() % airports.size());
    const int row = hub / grid.columns, column = hub % grid.columns;
    for (int day = 0; day < (shape.weekly ? 7 : 1); ++day) {
      const std::string days = shape.weekly ? std::to_string(day + 1) : "daily";
      int t = 5 * 3600 + static_cast<int>(random() % static_cast<unsigned>(shape.spreadSeconds));
      for (int k = 0; k < shape.trips; ++k) {
        const int r = std::min(grid.rows - 1, std::max(0, row + static_cast<int>(random() % 3) - 1));
        int c = std::min(grid.columns - 1, std::max(0, column + static_cast<int>(random() % 3) - 1));
        if (r == row && c == column) c = column == 0 ? 1 : column - 1;
        const Airport& from = airports[static_cast<std::size_t>(hub)];
        const Airport& to = airports[static_cast<std::size_t>(r * grid.columns + c)];
        clock(t, departure);
        std::fprintf(out, "R%07d,A320,450,%s,%s,%s,%s,FL350\n", i, from.ident.c_str(), to.ident.c_str(),
                     departure, days.c_str());
        t += shape.blockSeconds;
        clock(t, departure);
        std::fprintf(out, "R%07d,A320,450,%s,%s,%s,%s,FL350\n", i, to.ident.c_str(), from.ident.c_str(),
                     departure, days.c_str());
        t += shape.blockSeconds;
        if (t > 23 * 3600) break;
      }
    }
  }
  std::fclose(out);
}

enum class Case { kWeekly, kRegistrations, kPlannedRegistrations };

struct Timetables {
  ScratchFolder folder{"import"};
  ScratchFolder large{"import-large"};
  std::filesystem::path weekly, registrations, planned;
};

// Written once for the run, removed at its end.
const Timetables& timetables() {
  static const std::unique_ptr<Timetables> made = [] {
    auto t = std::make_unique<Timetables>();
    const std::vector<Airport> airports = gridAirports(kSmallGrid);
    writeTables(t->folder.path(), airports);
    t->weekly = t->folder.path() / "weekly.csv";
    t->registrations = t->folder.path() / "registrations.csv";
    writeTimetable(t->weekly, airports, kSmallGrid, kWeekly);
    writeTimetable(t->registrations, airports, kSmallGrid, kRegistrations);
    const std::vector<Airport> large = gridAirports(kLargeGrid);
    writeTables(t->large.path(), large);
    t->planned = t->large.path() / "planned.csv";
    writeTimetable(t->planned, large, kLargeGrid, kPlannedRegistrations);
    return t;
  }();
  return *made;
}

void importTimetable(benchmark::State& state, Case which) {
  const Timetables& files = timetables();
  const bool planned = which == Case::kPlannedRegistrations;
  const std::filesystem::path& timetable = which == Case::kWeekly          ? files.weekly
                                           : which == Case::kRegistrations ? files.registrations
                                                                           : files.planned;
  const std::filesystem::path& tables = planned ? files.large.path() : files.folder.path();
  for (auto _ : state) {
    const ScratchFolder directory("out");
    const std::filesystem::path report = directory.path() / "peak.txt";
    const auto start = std::chrono::steady_clock::now();
    // The unplanned cases without the airport planner (--no-taxi-paths):
    // the reading, the chaining and the writing alone.
    std::vector<std::string> arguments = {"import",
                                          "timetable",
                                          timetable.string(),
                                          "--airports",
                                          (tables / "airports.csv").string(),
                                          "--runways",
                                          (tables / "runways.csv").string(),
                                          "-o",
                                          (directory.path() / "world.json").string()};
    if (!planned) arguments.push_back("--no-taxi-paths");
    const double peak = peakBytesOf(arguments, report);
    const auto end = std::chrono::steady_clock::now();
    if (peak <= 0) {
      state.SkipWithError("velmor-bgl import could not be run under /usr/bin/time");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["peak_bytes"] = peak;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(timetable));
  }
}

}  // namespace

void registerImportBenchmarks() {
  benchmark::RegisterBenchmark("import/weekly_100mb", importTimetable, Case::kWeekly)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("import/registrations_70000", importTimetable, Case::kRegistrations)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("import/planned_registrations_70000", importTimetable,
                               Case::kPlannedRegistrations)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
}

}  // namespace velmor::bench
