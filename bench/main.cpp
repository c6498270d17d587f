// velmor-bench: the plug-in's load, rebuild, per-frame and memory costs on
// the three benchmark worlds, then the goals they are held to, each with its
// measured ratio. `--plot=FILE` also draws rebuild time against world size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_worlds.h"
#include "plot.h"

namespace velmor::bench {
namespace {

// Keeps every run's time per iteration (nanoseconds) and counters as figures
// named "<benchmark>" and "<benchmark>:<counter>".
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Google Benchmark calls this with each batch of results as they finish, so every figure is
  // stored before main calls printSummary.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A benchmark run several times counts by its median.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Failed runs leave no figure. The single repetitions pass this filter too, but Google
      // Benchmark reports aggregates after them, so the median is the last value set under the
      // name; mean and standard deviation are dropped.
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      // The registered name, without the options Google Benchmark appends.
      const std::string name = run.run_name.function_name;
      // GetAdjustedRealTime answers in the benchmark's own unit. Dividing by the multiplier gives
      // seconds, so figures compare across benchmarks: 2.5 ms becomes 0.0025 s, then 2,500,000 ns.
      setFigure(name, run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9);
      for (const auto& [counter, value] : run.counters) setFigure(name + ":" + counter, value.value);
    }
    // The base class prints the usual console table; without this call the run would collect
    // figures but show no results.
    ConsoleReporter::ReportRuns(runs);
  }
};

// Only words for the report: a goal that does not hold leaves the exit status of main unchanged.
const char* verdict(bool holds) { return holds ? "holds" : "DOES NOT HOLD"; }

// Works only from stored figures, so it has to run after the benchmarks. Times are in nanoseconds
// and scaled when printed. Most goals are guarded by tests on their figures, which also keep zero
// out of the divisions.
void printSummary() {
  std::printf("\nGoals (one run, ratios of the figures above)\n");
  // Nanoseconds of one host call, subtracted further down to separate the plug-in's own work from
  // the calls it makes.
  const double perCall = figure("host_call");

  // Load against the raw read of the same bytes.
  for (const BenchWorld& world : benchWorlds()) {
    const double load = figure("load/" + world.name), raw = figure("raw_read/" + world.name);
    if (load <= 0 || raw <= 0) continue;
    const bool goal = world.name != "small";
    // The verdict takes the unrounded ratio, so 10.04 prints as 10.0 and still does not hold. A
    // load of 50 ms against a raw read of 10 ms gives 5.0, which holds.
    std::printf("  load of the %s world: %.1f ms, %.1f times the raw read of %.1f MB%s%s\n",
                world.name.c_str(), load / 1e6, load / raw, static_cast<double>(world.fileBytes) / 1e6,
                goal ? " (goal <= 10): " : " (no goal on the small world)",
                goal ? verdict(load / raw <= 10.0) : "");
  }
  // A first load in a fresh process, every page it touches new, against a
  // raw read into as fresh a buffer.
  for (const BenchWorld& world : benchWorlds()) {
    const double load = figure("first_load/" + world.name), raw = figure("first_raw_read/" + world.name);
    // The first load is reported without a goal, and the small world is left out altogether.
    if (load <= 0 || raw <= 0 || world.name == "small") continue;
    std::printf(
        "  first load of the %s world in a fresh process: %.1f ms, %.1f times a raw read into fresh "
        "memory (%.1f ms)\n",
        world.name.c_str(), load / 1e6, load / raw, raw / 1e6);
  }
  // Memory the load adds to a fresh process, and the heap blocks it takes.
  for (const BenchWorld& world : benchWorlds()) {
    const double resident = figure("memory/" + world.name + ":resident_bytes");
    const double heap = figure("memory/" + world.name + ":heap_bytes");
    const double blocks = figure("memory/" + world.name + ":heap_blocks");
    const double entries = figure("size/" + world.name + ":tile_entries");
    if (resident <= 0) continue;
    // The memory goal is relative to the size of the world's files: 30 MB resident for 20 MB of
    // files is 1.50 times, just within the goal.
    const double files = static_cast<double>(world.fileBytes);
    const bool goal = world.name != "small";
    std::printf(
        "  memory the load of the %s world adds: %.1f MB resident for %.1f MB of files, %.2f times%s%s; "
        "%.1f MB of heap in %.0f blocks for %.0f tile entries\n",
        world.name.c_str(), resident / 1e6, files / 1e6, resident / files, goal ? " (goal <= 1.5): " : "",
        goal ? verdict(resident / files <= 1.5) : "", heap / 1e6, blocks, entries);
  }
  const double smallBlocks = figure("memory/small:heap_blocks"),
               largeBlocks = figure("memory/large:heap_blocks");
  const double smallEntries = figure("size/small:tile_entries"),
               largeEntries = figure("size/large:tile_entries");
  // Both small-world figures are divisors below, and a missing large-world figure would make the
  // growth meaningless, so all four must be present.
  if (smallBlocks > 0 && largeBlocks > 0 && smallEntries > 0 && largeEntries > 0) {
    // Blocks that grew with the records would grow as the entries do.
    const double blockGrowth = largeBlocks / smallBlocks, recordGrowth = largeEntries / smallEntries;
    // Multiplying the block growth by ten tests for a tenth of the record growth. With 300 blocks
    // against 100 and 50 times the entries, 3.0 * 10 = 30 is within 50, so the goal holds.
    std::printf(
        "  heap blocks, large / small world: %.0f / %.0f = %.1f for %.0f times the records (goal: far below "
        "the records' growth, here under a tenth of it): %s\n",
        largeBlocks, smallBlocks, blockGrowth, recordGrowth, verdict(blockGrowth * 10.0 <= recordGrowth));
  }

  // Rebuild of the busiest region, per flight shown after it.
  const double perSmall = figure("rebuild/small:ns_per_placed"),
               perLarge = figure("rebuild/large:ns_per_placed");
  if (perSmall > 0 && perLarge > 0) {
    // Dividing by the flights placed takes out the difference in how busy the two regions are.
    // 1,100 ns against 1,000 ns gives 1.10, which holds.
    const double ratio = perLarge / perSmall;
    std::printf(
        "  rebuild cost per flight shown (median of %d runs), large / small: %.0f ns / %.0f ns = %.2f (goal "
        "<= "
        "1.2): %s\n",
        kRebuildRepetitions, perLarge, perSmall, ratio, verdict(ratio <= 1.2));
  }
  const double everySecond = figure("compile_one_core/every_second"),
               crossings = figure("compile_one_core/crossings");
  if (everySecond > 0 && crossings > 0) {
    // The slower method is the numerator, so a larger ratio is better and the goal is a lower
    // bound, unlike the cost ratios above.
    const double speedup = everySecond / crossings;
    std::printf(
        "  compile on one core, %.0f plans of the medium world: %.1f ms from crossing to crossing, %.0f ms "
        "following every second, %.0f times faster (goal >= 50): %s\n",
        figure("compile_one_core/crossings:plans"), crossings / 1e6, everySecond / 1e6, speedup,
        verdict(speedup >= 50.0));
  }
  // The wall-time goals are set for 15 cores; the figures are for the cores
  // this machine gives.
  const unsigned cores = std::thread::hardware_concurrency();
  for (const char* world : {"medium", "timetables", "large"}) {
    const std::string name = std::string("compile_check/") + world;
    const double total = figure(name);
    if (total <= 0) continue;
    // Zero stands for no goal, which is what the medium world gets: its times are printed without
    // a verdict.
    const double goal = std::string(world) == "large"        ? 60.0
                        : std::string(world) == "timetables" ? 20.0
                                                             : 0.0;
    // The total is in nanoseconds and is scaled here, while the compile_s and check_s counters are
    // printed as they come, in seconds. The line stays open so that the goal can follow.
    std::printf(
        "  compile + check of the %s world (%.0f plans): %.1f s on %u cores (compile %.1f s, check %.1f s)",
        world, figure(name + ":plans"), total / 1e9, cores, figure(name + ":compile_s"),
        figure(name + ":check_s"));
    if (goal > 0) {
      std::printf(" (goal <= %.0f s on 15 cores): %s", goal, verdict(total / 1e9 <= goal));
    }
    std::printf("\n");
  }
  const double weeklyImport = figure("import/weekly_100mb"),
               weeklyPeak = figure("import/weekly_100mb:peak_bytes");
  // The peak is compared with 1e9 bytes, so GB is decimal here, and a peak of exactly 1 GB does
  // not hold.
  if (weeklyImport > 0 && weeklyPeak > 0) {
    std::printf(
        "  import of a weekly timetable of %.0f MB (35,000 registrations), without the airport planner: %.1f "
        "s, %.0f MB resident at its "
        "peak "
        "(goal < 1 GB): %s\n",
        figure("import/weekly_100mb:file_bytes") / 1e6, weeklyImport / 1e9, weeklyPeak / 1e6,
        verdict(weeklyPeak < 1e9));
  }
  const double manyImport = figure("import/registrations_70000");
  // This import is held to a time goal, where the weekly one is held to a memory goal; its
  // resident peak is printed for information only.
  if (manyImport > 0) {
    std::printf(
        "  import of a timetable of 70,000 registrations, without the airport planner: %.1f s (goal < 5 s): "
        "%s, %.0f MB resident\n",
        manyImport / 1e9, verdict(manyImport / 1e9 < 5.0),
        figure("import/registrations_70000:peak_bytes") / 1e6);
  }
  const double compilePeak = figure("compile_memory/large:peak_bytes");
  if (compilePeak > 0) {
    std::printf(
        "  peak memory of velmor-bgl compile on the large world: %.0f MB resident (goal < 1 GB): %s\n",
        compilePeak / 1e6, verdict(compilePeak < 1e9));
  }
  for (const BenchWorld& world : benchWorlds()) {
    const double perPlaced = figure("rebuild/" + world.name + ":ns_per_placed");
    const double calls = figure("rebuild/" + world.name + ":calls_per_placed");
    // Zero calls per flight is a valid reading and passes, but a zero cost per call would charge
    // the host's share to the plug-in.
    if (perPlaced <= 0 || calls < 0 || perCall <= 0) continue;
    // With 2,000 ns per flight and 5 calls of 100 ns each, 1,500 ns remain, printed as 1.50 us and
    // within the goal of 3,000 ns.
    const double beyond = perPlaced - calls * perCall;
    std::printf(
        "  rebuild of the %s world per flight shown: %.0f ns, %.1f host calls, %.2f us beyond its host calls "
        "(goal <= 3 us): %s\n",
        world.name.c_str(), perPlaced, calls, beyond / 1000.0, verdict(beyond <= 3000.0));
  }
  const double largeRebuild = figure("rebuild/large");
  if (largeRebuild > 0) {
    std::printf("  rebuild of the large world's busiest region: %.2f ms (goal <= 5 ms): %s\n",
                largeRebuild / 1e6, verdict(largeRebuild <= 5e6));
  }
  const double linear = figure("rebuild_linear/medium"), indexed = figure("rebuild/medium");
  if (linear > 0 && indexed > 0) {
    // The linear benchmark times the walks and then the indexed rebuild, so this is (walks +
    // rebuild) / rebuild: walks of 990 us before a rebuild of 10 us give 100.
    const double speedup = linear / indexed;
    std::printf(
        "  rebuild of the busiest region, medium world: %.0f times faster than the linear walks (goal >= "
        "100): "
        "%s\n",
        speedup, verdict(speedup >= 100.0));
  }

  // Taxi paths of other airports cost a rebuild's sequence starts nothing.
  const double ownPaths = figure("taxi_rebuild/own_paths_only"),
               otherPaths = figure("taxi_rebuild/60000_other_paths");
  // Both figures time a forced rebuild plus the update that starts the sequences; only the number
  // of foreign paths in the file differs.
  if (ownPaths > 0 && otherPaths > 0) {
    std::printf(
        "  rebuild restarting %.0f sequences at one airport, with 60,000 taxi paths of other airports: %.2f "
        "ms "
        "against %.2f ms without them, %.2f times (goal <= 2): %s\n",
        figure("taxi_rebuild/60000_other_paths:sequences_running"), otherPaths / 1e6, ownPaths / 1e6,
        otherPaths / ownPaths, verdict(otherPaths / ownPaths <= 2.0));
    // The reference walk has no goal, and its line is left out when that benchmark did not run.
    const double walked = figure("taxi_rebuild_walk/60000_other_paths");
    if (walked > 0)
      std::printf("    the same with the walk of every taxi path at each start: %.2f ms\n", walked / 1e6);
  }
  const double pathsLoad = figure("taxi_paths_load/60000_other_paths"),
               lookupBuild = figure("taxi_lookup_build/60000_other_paths");
  const double lookupBytes = figure("taxi_lookup_build/60000_other_paths:bytes"),
               pathFileBytes = figure("taxi_lookup_build/60000_other_paths:file_bytes");
  // The load time and the file size are the divisors. A build of 3 ms after a read of 100 ms
  // prints as 3.0% more. The 60,004 paths are the 60,000 foreign ones and two for each of the two
  // airports.
  if (pathsLoad > 0 && lookupBuild > 0 && pathFileBytes > 0) {
    std::printf(
        "  taxi path lookup over 60,004 paths: built in %.2f ms after a read of %.1f ms (%.1f%% more), "
        "%.2f MB for a file of %.1f MB (%.1f%%)\n",
        lookupBuild / 1e6, pathsLoad / 1e6, 100.0 * lookupBuild / pathsLoad, lookupBytes / 1e6,
        pathFileBytes / 1e6, 100.0 * lookupBytes / pathFileBytes);
  }

  // The per-frame update: its own work beyond the host calls stays small.
  if (perCall > 0) {
    std::printf("  per-frame update (one host call through the wrappers costs %.1f ns):\n", perCall);
    for (const char* phase :
         {"en_route", "pattern", "taxi_in", "taxi_out", "next_leg", "fly_through", "window_over"}) {
      const std::string name = std::string("update/") + phase;
      const double ns = figure(name + ":ns_per_flight"), calls = figure(name + ":calls_per_flight");
      // Only a negative figure skips the phase; a measured zero is still reported.
      if (ns < 0) continue;
      // At 75 ns per flight and 4 calls of 12 ns, 27 ns remain, which is within the goal of 30 ns.
      const double beyond = ns - calls * perCall;
      std::printf(
          "    %-12s %7.1f ns per flight, %4.1f host calls per flight, %6.1f ns per flight beyond its host "
          "calls (goal <= 30 ns): %s\n",
          phase, ns, calls, beyond, verdict(beyond <= 30.0));
    }
  }
}

}  // namespace
}  // namespace velmor::bench

int main(int argc, char** argv) {
  // Checked first, so a process started with this option returns before Google Benchmark is
  // initialised or any benchmark is registered.
  if (argc == 4 && std::strcmp(argv[1], velmor::bench::kResidentOfLoadOption) == 0) {
    return velmor::bench::printResidentOfLoad(argv[2], argv[3]);
  }
  std::string plotPath;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    // The plot option is kept from Google Benchmark, which would report it as unrecognized and end
    // the run. If it is given twice the last one counts, and an empty file name means no plot.
    if (std::strncmp(argv[i], "--plot=", 7) == 0) {
      plotPath = argv[i] + 7;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  // Initialize removes the flags it knows and lowers count to match, so whatever remains after the
  // program name is an error.
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  // Has to come before the registrations, which loop over the worlds and would register nothing
  // for an empty list.
  if (velmor::bench::benchWorlds().empty()) {
    std::fprintf(stderr, "velmor-bench: no compiled world found; build the velmor_bench_worlds target\n");
    return 1;
  }
  // Registration only lists the benchmarks; they run in RunSpecifiedBenchmarks, which also applies
  // any filter from the command line.
  velmor::bench::registerLoadBenchmarks();
  velmor::bench::registerRebuildBenchmarks();
  velmor::bench::registerUpdateBenchmarks();
  velmor::bench::registerTaxiPathBenchmarks();
  velmor::bench::registerCompileBenchmarks();
  velmor::bench::registerImportBenchmarks();
  velmor::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  velmor::bench::printSummary();
  // The plot draws on the figures of this run, so it follows the benchmarks. It comes after the
  // summary, which is therefore printed even when drawing fails and the exit status is 1.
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
