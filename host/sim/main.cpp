// velmor-sim: flies a scenario through the real plug-in in the emulated host,
// as fast as it runs, and shows what happened: a summary, a trace, the phase
// events, tracks for GIS tools and two pictures.
//
// Exit status: 0 the run went through and the plug-in kept the host's rules;
// 1 the plug-in could not be loaded, broke a host rule, or an output could not
// be written; 2 a bad command line, scenario or world.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outputs.h"
#include "replay_page.h"
#include "scenario.h"
#include "scenario_runner.h"
#include "world_info.h"

namespace {

namespace fs = std::filesystem;
using namespace velmor::sim;

constexpr int kExitRuleBroken = 1;
constexpr int kExitBadInput = 2;

// The folder of this program, from argv[0] or the PATH it was found on.
fs::path executableDirectory(const char* argv0) {
  const fs::path given(argv0 ? argv0 : "");
  std::error_code ignored;
  if (given.has_parent_path()) return fs::absolute(given, ignored).parent_path();
  if (const char* path = std::getenv("PATH")) {
    std::string entries(path);
    std::size_t start = 0;
    while (start <= entries.size()) {
      const std::size_t end = std::min(entries.find(':', start), entries.size());
      const fs::path candidate = fs::path(entries.substr(start, end - start)) / given;
      if (fs::is_regular_file(candidate, ignored)) return candidate.parent_path();
      start = end + 1;
    }
  }
  return fs::current_path(ignored);
}

// A word for the POSIX shell, quoted whatever it holds.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void progressBar(std::int64_t done, std::int64_t total, double clock, int live) {
  // Redrawn only when the percentage moves, so a log of it stays short.
  static int shownPercent = -1;
  // The plug-in's own progress lines on standard output end without a newline.
  if (shownPercent < 0) {
    std::fflush(stdout);
    std::fputc('\n', stderr);
  }
  const int percent = total > 0 ? static_cast<int>(100 * done / total) : 100;
  if (percent == shownPercent && done != total) return;
  shownPercent = percent;
  constexpr int kWidth = 40;
  const int filled = total > 0 ? static_cast<int>(kWidth * done / total) : kWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r  [%s] %3d%%  clock %s  %4d objects", bar.c_str(), percent,
               formatClock(clock).c_str(), live);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

struct RunArguments {
  std::string scenario;
  std::string output;
  std::string plugin;
  std::string compiler;
  std::string world;
  bool quiet = false;
};

int runCommand(const RunArguments& args, const fs::path& programDir) {
  std::string error;
  auto scenario = loadScenario(args.scenario, &error);
  if (!scenario) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  std::error_code ec;
  const fs::path out = args.output;
  fs::create_directories(out, ec);
  if (ec || !fs::is_directory(out, ec)) {
    std::fprintf(stderr, "velmor-sim: %s: cannot create the output folder\n", out.string().c_str());
    return kExitBadInput;
  }

  // The plug-in: the command line, the scenario, or the one built with us.
  fs::path plugin = programDir / VELMOR_SIM_DEFAULT_PLUGIN;
  std::string pluginOrigin = "the plug-in built with velmor-sim";
  if (scenario->plugin) {
    plugin = *scenario->plugin;
    pluginOrigin = args.scenario + ": plugin";
  }
  if (!args.plugin.empty()) {
    plugin = args.plugin;
    pluginOrigin = "--plugin";
  }
  if (!fs::is_regular_file(plugin, ec)) {
    std::fprintf(stderr, "velmor-sim: %s: %s does not exist\n", pluginOrigin.c_str(),
                 plugin.string().c_str());
    return kExitBadInput;
  }

  // The world: a compiled folder, or a source compiled here first.
  if (!args.world.empty()) {
    scenario->world = args.world;
    scenario->worldIsSource = scenario->world.extension() == ".json";
  }
  const std::string worldOrigin = args.world.empty() ? args.scenario + ": world" : "--world";
  fs::path worldDir = scenario->world;
  if (scenario->worldIsSource) {
    if (!fs::is_regular_file(scenario->world, ec)) {
      std::fprintf(stderr, "velmor-sim: %s: %s does not exist\n", worldOrigin.c_str(),
                   scenario->world.string().c_str());
      return kExitBadInput;
    }
    const fs::path compiler =
        args.compiler.empty() ? programDir / VELMOR_SIM_DEFAULT_COMPILER : fs::path(args.compiler);
    if (!fs::is_regular_file(compiler, ec)) {
      std::fprintf(stderr, "velmor-sim: the world compiler %s does not exist (give --compiler)\n",
                   compiler.string().c_str());
      return kExitBadInput;
    }
    worldDir = out / "world";
    // Its report goes to standard error, to keep ours clean.
    const std::string command = shellQuoted(compiler.string()) + " compile " +
                                shellQuoted(scenario->world.string()) + " -o " +
                                shellQuoted(worldDir.string()) + " 1>&2";
    if (!args.quiet) std::fprintf(stderr, "velmor-sim: compiling %s\n", scenario->world.string().c_str());
    const int status = std::system(command.c_str());
    if (status != 0) {
      std::fprintf(stderr, "velmor-sim: %s: %s did not compile\n", worldOrigin.c_str(),
                   scenario->world.string().c_str());
      return kExitBadInput;
    }
  } else if (!fs::is_directory(worldDir, ec)) {
    std::fprintf(stderr, "velmor-sim: %s: %s is not a folder\n", worldOrigin.c_str(),
                 worldDir.string().c_str());
    return kExitBadInput;
  } else if (!fs::is_regular_file(worldDir / "database" / "traffic.bgl", ec)) {
    std::fprintf(stderr, "velmor-sim: warning: %s holds no database/traffic.bgl; the plug-in will say so\n",
                 worldDir.string().c_str());
  }
  worldDir = fs::absolute(worldDir, ec);

  const WorldInfo world = readWorldInfo(worldDir);
  const auto user = planUserRoute(*scenario, world, &error);
  if (!user) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }

  RunOptions options;
  options.plugin = fs::absolute(plugin, ec);
  options.worldDir = worldDir;
  if (!args.quiet) {
    std::fprintf(stderr, "velmor-sim: %s, %lld frames\n", scenario->name.c_str(),
                 static_cast<long long>(scenario->frameCount()));
    options.progress = progressBar;
  }
  // The plug-in runs in the world folder; outputs are written by absolute path.
  const fs::path outDir = fs::absolute(out, ec);
  RunRecord record;
  if (!runScenario(*scenario, *user, options, &record, &error)) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitRuleBroken;
  }
  analyseRun(record, world);

  const Summary summary = summarise(*scenario, record);
  const PictureContext pictures{*scenario, record, world, *user};
  bool written = writeSummaryJson(outDir / "summary.json", summary, &error) &&
                 writeTrace(outDir / "trace.csv", record, scenario->traceEverySeconds, &error) &&
                 writeEvents(outDir / "events.csv", record, &error) &&
                 writeGeoJson(outDir / "traffic.geojson", record, *scenario, &error) &&
                 writeKml(outDir / "traffic.kml", record, *scenario, &error) &&
                 drawMap(outDir / "map.png", pictures, &error) &&
                 drawTimeline(outDir / "timeline.png", pictures, &error) &&
                 writeReplayPage(outDir / "replay.html", pictures, &error);
  releaseDrawingCaches();
  printSummary(stdout, summary);
  if (!written) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitRuleBroken;
  }
  std::printf(
      "outputs in %s: summary.json trace.csv events.csv traffic.geojson traffic.kml "
      "map.png timeline.png replay.html\n",
      outDir.string().c_str());
  const bool rulesKept = summary.violations.empty() && summary.trapsHit.empty();
  return rulesKept ? 0 : kExitRuleBroken;
}

int checkCommand(const std::string& file) {
  std::string error;
  const auto scenario = loadScenario(file, &error);
  if (!scenario) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  std::printf("%s: %s, %lld frames of %.3g s from %s\n", file.c_str(), scenario->name.c_str(),
              static_cast<long long>(scenario->frameCount()), scenario->frameSeconds(),
              formatClock(scenario->startSeconds).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "velmor-sim: flies a scenario through the Velmor Traffic plug-in in the emulated host, as\n"
      "fast as it runs, and shows what the host saw. Scenario files are described in\n"
      "docs/scenarios.md."};
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done and the plug-in kept the host's rules; 1 the plug-in could not be\n"
      "loaded, broke a host rule, or an output could not be written; 2 a bad command line,\n"
      "scenario or world.");

  RunArguments run;
  CLI::App* runApp =
      app.add_subcommand("run", "Fly SCENARIO through the plug-in and write what the host saw into OUT");
  runApp->footer(
      "Writes into OUT: summary.json (the figures of the summary), trace.csv (every object on\n"
      "every frame), events.csv (objects created and destroyed, the phase changes seen, clock\n"
      "jumps), traffic.geojson and traffic.kml (tracks by phase), map.png and timeline.png, and\n"
      "replay.html (the run replayed on a map in a web browser, working offline).\n"
      "Prints a summary table; shows a progress bar on standard error.\n"
      "Exit status: 0 done and the plug-in kept the host's rules; 1 the plug-in could not be\n"
      "loaded, broke a host rule, or an output could not be written; 2 a bad command line,\n"
      "scenario or world.");
  runApp->add_option("scenario", run.scenario, "scenario file (JSON)")->required()->check(CLI::ExistingFile);
  runApp->add_option("-o,--output", run.output, "output folder (created when missing)")->required();
  runApp->add_option("--plugin", run.plugin,
                     "plug-in library to load, instead of the scenario's or the one built with "
                     "velmor-sim");
  runApp->add_option("--compiler", run.compiler,
                     "velmor-bgl used for a world source, instead of the one built with "
                     "velmor-sim");
  runApp->add_option("--world", run.world,
                     "world folder (holding database/) or world source (.json) to fly in, instead "
                     "of the scenario's");
  runApp->add_flag("-q,--quiet", run.quiet, "no progress bar");

  std::string checkFile;
  CLI::App* checkApp =
      app.add_subcommand("check", "Read SCENARIO and report the first fault in it, without running");
  checkApp->add_option("scenario", checkFile, "scenario file (JSON)")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitBadInput;
  }
  const fs::path programDir = executableDirectory(argc > 0 ? argv[0] : nullptr);
  if (*runApp) return runCommand(run, programDir);
  if (*checkApp) return checkCommand(checkFile);
  return kExitBadInput;
}
