// velmor-bench: the plug-in's load, rebuild, per-frame and memory costs on
// the three benchmark worlds, then the goals they are held to, each with its
// measured ratio. `--plot=FILE` also draws rebuild time against world size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_worlds.h"
#include "plot.h"

namespace velmor::bench {
namespace {

// Keeps every run's time per iteration (nanoseconds) and counters as figures
// named "<benchmark>" and "<benchmark>:<counter>".
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // The registered name, without the options Google Benchmark appends.
      const std::string name = run.run_name.function_name;
      setFigure(name, run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9);
      for (const auto& [counter, value] : run.counters) setFigure(name + ":" + counter, value.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

const char* verdict(bool holds) { return holds ? "holds" : "DOES NOT HOLD"; }

void printSummary() {
  std::printf("\nGoals (one run, ratios of the figures above)\n");
  const double linear = figure("rebuild_linear/large"), indexed = figure("rebuild/large");
  if (linear > 0 && indexed > 0) {
    const double speedup = linear / indexed;
    std::printf(
        "  rebuild of the busiest region, large world: %.0f times faster than the linear walks "
        "(goal >= 100): %s\n",
        speedup, verdict(speedup >= 100.0));
  }
  const double perSmall = figure("rebuild/small:ns_per_placed"),
               perLarge = figure("rebuild/large:ns_per_placed");
  if (perSmall > 0 && perLarge > 0) {
    const double ratio = perLarge / perSmall;
    std::printf(
        "  rebuild cost per placed flight, large / small: %.0f ns / %.0f ns = %.2f (goal <= 1.5): %s\n",
        perLarge, perSmall, ratio, verdict(ratio <= 1.5));
  }
  const double everySecond = figure("compile_one_core/every_second"),
               crossings = figure("compile_one_core/crossings");
  if (everySecond > 0 && crossings > 0) {
    const double speedup = everySecond / crossings;
    std::printf("  compile on one core, %.0f times faster than following every second (goal >= 50): %s\n",
                speedup, verdict(speedup >= 50.0));
  }
  const double large = figure("compile_check/large");
  if (large > 0) {
    std::printf("  compile + check of the large world: %.1f s on all cores (goal <= 60 s on 15 cores): %s\n",
                large / 1e9, verdict(large / 1e9 <= 60.0));
  }
  const double timetables = figure("compile_check/timetables");
  if (timetables > 0) {
    std::printf(
        "  compile + check of the timetable world: %.1f s on all cores (goal <= 20 s on 15 cores): %s\n",
        timetables / 1e9, verdict(timetables / 1e9 <= 20.0));
  }
  const double perCall = figure("host_call");
  if (perCall > 0) {
    std::printf("  per-frame update (one host call through the wrappers costs %.1f ns):\n", perCall);
    for (const char* phase :
         {"en_route", "pattern", "taxi_in", "taxi_out", "next_leg", "fly_through", "window_over"}) {
      const std::string name = std::string("update/") + phase;
      const double ns = figure(name + ":ns_per_flight"), calls = figure(name + ":calls_per_flight");
      if (ns < 0) continue;
      std::printf(
          "    %-12s %7.1f ns per flight, %4.1f host calls per flight, %6.1f ns per flight beyond "
          "its host calls\n",
          phase, ns, calls, ns - calls * perCall);
    }
  }
  for (const BenchWorld& world : benchWorlds()) {
    const double load = figure("load/" + world.name), raw = figure("raw_read/" + world.name);
    if (load > 0 && raw > 0) {
      std::printf("  load of the %s world: %.1f ms, %.1f times the raw read of %.1f MB (goal <= 10): %s\n",
                  world.name.c_str(), load / 1e6, load / raw, static_cast<double>(world.fileBytes) / 1e6,
                  verdict(load / raw <= 10.0));
    }
    const double heap = figure("memory/" + world.name + ":heap_bytes");
    if (heap > 0) {
      std::printf("  memory after load of the %s world: %.1f MB of heap for %.1f MB of files (%.1f times)\n",
                  world.name.c_str(), heap / 1e6, static_cast<double>(world.fileBytes) / 1e6,
                  heap / static_cast<double>(world.fileBytes));
    }
  }
}

}  // namespace
}  // namespace velmor::bench

int main(int argc, char** argv) {
  std::string plotPath;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--plot=", 7) == 0) {
      plotPath = argv[i] + 7;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  if (velmor::bench::benchWorlds().empty()) {
    std::fprintf(stderr, "velmor-bench: no compiled world found; build the velmor_bench_worlds target\n");
    return 1;
  }
  velmor::bench::registerLoadBenchmarks();
  velmor::bench::registerRebuildBenchmarks();
  velmor::bench::registerUpdateBenchmarks();
  velmor::bench::registerCompileBenchmarks();
  velmor::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  velmor::bench::printSummary();
  if (!plotPath.empty()) {
    std::string error;
    if (!velmor::bench::drawRebuildPlot(plotPath, &error)) {
      std::fprintf(stderr, "velmor-bench: %s\n", error.c_str());
      return 1;
    }
    std::printf("\nplot of rebuild time against world size: %s\n", plotPath.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
