// velmor-soak: the week-long soak on a compiled world, one line per day, then
// the verdict. Exit status 0 when every check holds, 1 when one fails, 2 on a
// bad command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "soak.h"

// Turns the command line into soak options, runs the soak and prints its outcome. Both database
// paths are derived from the one world folder and checked before any simulation starts. Each day
// is printed from a callback while the run goes on; the totals and verdict come from the result it
// returns.
int main(int argc, char** argv) {
  CLI::App app{"velmor-soak: days of simulated traffic through the plug-in, checking objects, heap and host"};
  std::string world;
  velmor::reliability::SoakOptions options;
  app.add_option("--world", world, "World folder holding database/traffic.bgl and database/taxipark.bgl")
      ->required()
      ->check(CLI::ExistingDirectory);
  // At least one day, because runSoak unloads the manager in the last day's branch.
  app.add_option("--days", options.days, "Simulated days")->check(CLI::Range(1, 60))->capture_default_str();
  // Must stay above zero: runSoak adds it to the clock each frame and divides 60 by it for the
  // frame rate, so 4.0 gives 15 fps.
  app.add_option("--frame-seconds", options.frameSeconds, "Simulated seconds per frame")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  options.trafficPath = (std::filesystem::path(world) / "database" / "traffic.bgl").string();
  options.taxiPathPath = (std::filesystem::path(world) / "database" / "taxipark.bgl").string();
  for (const auto& path : {options.trafficPath, options.taxiPathPath}) {
    if (!std::filesystem::is_regular_file(path)) {
      std::fprintf(stderr, "velmor-soak: %s: no such file\n", path.c_str());
      return 2;
    }
  }
  std::printf("soak: %d days on %s, %.1f simulated seconds per frame\n", options.days, world.c_str(),
              options.frameSeconds);
  const auto result = velmor::reliability::runSoak(options, [](const velmor::reliability::SoakDay& day) {
    std::printf("%s\n", velmor::reliability::describeDay(day).c_str());
    // Stdout is usually block-buffered in a pipe or file; flushing shows each day as it ends.
    std::fflush(stdout);
  });
  std::printf(
      "unload: %lld objects created in all, %lld destroyed at unload, %lld never destroyed; heap after "
      "unload %zu bytes (before load %zu)\n",
      static_cast<long long>(result.created), static_cast<long long>(result.destroyedByUnload),
      static_cast<long long>(result.neverDestroyed), result.heapAfterUnload.bytes,
      result.heapBeforeLoad.bytes);
  // With one day, the day-to-day heap comparison only matches day 1 with itself.
  const auto failures = velmor::reliability::soakFailures(result);
  for (const auto& f : failures) std::printf("FAILED: %s\n", f.c_str());
  if (failures.empty())
    std::printf("soak passed: no violation, every object destroyed once, same heap every day\n");
  return failures.empty() ? 0 : 1;
}
