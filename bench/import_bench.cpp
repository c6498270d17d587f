// The importer on generated timetables, run as velmor-bgl itself: a weekly
// timetable of about 100 MB, and a daily one of 70,000 registrations; wall
// time and peak resident memory of each import, without the airport
// planner.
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

// A grid of airports about 60 nm apart, each with one 10,000 ft runway.
constexpr int kColumns = 30;
constexpr int kRows = 20;
constexpr double kSouth = 35.0, kWest = -10.0, kStepDegrees = 1.1;

struct Airport {
  std::string ident;
  double latitude;
  double longitude;
};

std::vector<Airport> gridAirports() {
  std::vector<Airport> airports;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int i = r * kColumns + c;
      const std::string ident = {'Q', static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
                                 static_cast<char>('A' + i % 26)};
      airports.push_back({ident, kSouth + r * kStepDegrees, kWest + c * kStepDegrees});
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

// Each registration is based at one airport and flies out and back to its
// neighbours with an hour on the ground each time: `trips` round trips a
// day, on every day (one row a day) or `daily`.
void writeTimetable(const std::filesystem::path& path, const std::vector<Airport>& airports,
                    int registrations, int trips, bool weekly) {
  std::mt19937 random(20240611);
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fprintf(out, "registration,type,cruise_knots,from,to,departure,days,altitude\n");
  auto clock = [](int seconds, char* text) {
    std::snprintf(text, 6, "%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60);
  };
  char departure[8];
  for (int i = 0; i < registrations; ++i) {
    const int hub = static_cast<int>(random() % airports.size());
    const int row = hub / kColumns, column = hub % kColumns;
    for (int day = 0; day < (weekly ? 7 : 1); ++day) {
      const std::string days = weekly ? std::to_string(day + 1) : "daily";
      int t = 5 * 3600 + static_cast<int>(random() % 3600);
      for (int k = 0; k < trips; ++k) {
        const int r = std::min(kRows - 1, std::max(0, row + static_cast<int>(random() % 3) - 1));
        int c = std::min(kColumns - 1, std::max(0, column + static_cast<int>(random() % 3) - 1));
        if (r == row && c == column) c = column == 0 ? 1 : column - 1;
        const Airport& from = airports[static_cast<std::size_t>(hub)];
        const Airport& to = airports[static_cast<std::size_t>(r * kColumns + c)];
        constexpr int kBlockSeconds = 900 + 600 + 3600;
        clock(t, departure);
        std::fprintf(out, "R%07d,A320,450,%s,%s,%s,%s,FL350\n", i, from.ident.c_str(), to.ident.c_str(),
                     departure, days.c_str());
        t += kBlockSeconds;
        clock(t, departure);
        std::fprintf(out, "R%07d,A320,450,%s,%s,%s,%s,FL350\n", i, to.ident.c_str(), from.ident.c_str(),
                     departure, days.c_str());
        t += kBlockSeconds;
        if (t > 23 * 3600) break;
      }
    }
  }
  std::fclose(out);
}

struct Timetables {
  ScratchFolder folder{"import"};
  std::filesystem::path weekly, registrations;
};

// Written once for the run, removed at its end.
const Timetables& timetables() {
  static const std::unique_ptr<Timetables> made = [] {
    auto t = std::make_unique<Timetables>();
    const std::vector<Airport> airports = gridAirports();
    writeTables(t->folder.path(), airports);
    t->weekly = t->folder.path() / "weekly.csv";
    t->registrations = t->folder.path() / "registrations.csv";
    writeTimetable(t->weekly, airports, 35000, 5, true);
    writeTimetable(t->registrations, airports, 70000, 3, false);
    return t;
  }();
  return *made;
}

void importTimetable(benchmark::State& state, bool weekly) {
  const Timetables& files = timetables();
  const std::filesystem::path& timetable = weekly ? files.weekly : files.registrations;
  for (auto _ : state) {
    const ScratchFolder directory("out");
    const std::filesystem::path report = directory.path() / "peak.txt";
    const auto start = std::chrono::steady_clock::now();
    // Without the airport planner (--no-taxi-paths): the reading, the
    // chaining and the writing; the planner's own cost is not in these.
    const double peak = peakBytesOf({"import", "timetable", timetable.string(), "--airports",
                                     (files.folder.path() / "airports.csv").string(), "--runways",
                                     (files.folder.path() / "runways.csv").string(), "--no-taxi-paths", "-o",
                                     (directory.path() / "world.json").string()},
                                    report);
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
  benchmark::RegisterBenchmark("import/weekly_100mb", importTimetable, true)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("import/registrations_70000", importTimetable, false)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
}

}  // namespace velmor::bench
