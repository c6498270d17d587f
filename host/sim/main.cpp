// velmor-sim: flies a scenario through the real plug-in in the emulated host,
// as fast as it runs, and shows what happened: a summary, a trace, the phase
// events, tracks for GIS tools and two pictures.
//
// Exit status: 0 the run went through and the plug-in kept the host's rules;
// 1 the plug-in could not be loaded, broke a host rule, or an output could not
// be written; 2 a bad command line, scenario or world.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_header.h"
#include "input/input_file.h"
#include "input/strict_json.h"
#include "interruption.h"
#include "os/data_file.h"
#include "output/output_file.h"
#include "output/safe_text.h"
#include "outputs.h"
#include "plugin_output.h"
#include "replay_page.h"
#include "run_analysis.h"
#include "run_folder.h"
#include "scenario.h"
#include "scenario_runner.h"
#include "user_plan.h"
#include "world_info.h"

namespace {

namespace fs = std::filesystem;
using namespace velmor::sim;
using velmor::kReadNotOpened;
using velmor::kReadOk;
namespace input = velmor::input;
namespace output = velmor::output;

constexpr int kExitRuleBroken = 1;
// CLI11 has nonzero codes of its own for parse errors; main folds them into this one, so a caller
// sees a single number for bad input.
constexpr int kExitBadInput = 2;

// The folder of this program, from argv[0] or the PATH it was found on.
fs::path executableDirectory(const char* argv0) {
  // A null argv0 becomes an empty path, which has no folder part and matches no file on the PATH,
  // so the result is the current folder.
  const fs::path given(argv0 ? argv0 : "");
  std::error_code ignored;
  // A name with a folder in it, such as build/velmor-sim, is taken relative to the working folder,
  // so this has to run before anything changes that folder.
  if (given.has_parent_path()) return fs::absolute(given, ignored).parent_path();
  if (const char* path = std::getenv("PATH")) {
    std::string entries(path);
    std::size_t start = 0;
    // The <= lets an empty last entry through: for "/bin:" the loop runs at start 0 and again at
    // start 5, the size. An empty entry stands for the current folder, as joining it with the name
    // gives just the name.
    while (start <= entries.size()) {
      // find gives npos for the last entry; min turns that into the end of the text, so start then
      // passes the size and the loop ends.
      const std::size_t end = std::min(entries.find(':', start), entries.size());
      const fs::path candidate = fs::path(entries.substr(start, end - start)) / given;
      // With an error code passed in, an entry that cannot be examined counts as no match instead
      // of throwing.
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
    // Nothing can be escaped inside single quotes, so a quote is written by closing them, adding
    // an escaped quote and opening them again: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The run calls this through options.progress. The last percentage shown is kept in a static, so
// the function serves one run per process.
void progressBar(std::int64_t done, std::int64_t total, double clock, int live) {
  // Redrawn only when the percentage moves.
  static int shownPercent = -1;
  // The division rounds down, so 100 appears at the last frame and not before: 999 of 1000 gives
  // 99. A total of 0 counts as finished, which also avoids dividing by zero.
  const int percent = total > 0 ? static_cast<int>(100 * done / total) : 100;
  // The last call gets through even with an unchanged percentage, because it writes the newline
  // that closes the bar.
  if (percent == shownPercent && done != total) return;
  shownPercent = percent;
  constexpr int kWidth = 40;
  // 50 of 200 frames give 40 * 50 / 200 = 10 marks; resize then fills the other 30 places with
  // dots.
  const int filled = total > 0 ? static_cast<int>(kWidth * done / total) : kWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  // The carriage return goes back to the start of the line, so each bar overwrites the one before;
  // the padded numbers keep the columns in place.
  std::fprintf(stderr, "\r  [%s] %3d%%  clock %s  %4d objects", bar.c_str(), percent,
               formatClock(clock).c_str(), live);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// CLI11 writes the parsed values straight into these fields. An empty plugin, compiler or world
// means the option was not given, and runCommand falls back on the scenario or the built-in
// default.
struct RunArguments {
  std::string scenario;
  std::string output;
  std::string plugin;
  std::string compiler;
  std::string world;
  // Drops the bar, the frame count and the note about compiling; warnings and errors are still
  // printed.
  bool quiet = false;
  bool force = false;
};

// Warnings leave the exit status alone.
void printWarnings(const Scenario& scenario) {
  for (const std::string& warning : scenarioWarnings(scenario)) {
    std::fprintf(stderr, "velmor-sim: warning: %s: %s\n", scenario.file.string().c_str(), warning.c_str());
  }
}

// The world the scenario names (or --world), where it is looked for first:
// a source must be a file, a compiled world a folder.
struct WorldPlace {
  fs::path path;
  bool isSource = false;
  std::string origin;  // where it was named, for messages
};

// Changes the scenario as well as returning the place: --world replaces the scenario's own world,
// so that later readers of the scenario, such as planUserRoute and summarise, are given the one in
// use. Call it before them.
WorldPlace worldPlace(Scenario& scenario, const std::string& worldArgument, const std::string& scenarioFile) {
  if (!worldArgument.empty()) {
    scenario.world = worldArgument;
    // The ending alone decides: alps.json is a source, alps a compiled folder. missingWorld
    // compares this with what is on disk.
    scenario.worldIsSource = scenario.world.extension() == ".json";
  }
  return {scenario.world, scenario.worldIsSource,
          worldArgument.empty() ? scenarioFile + ": world" : "--world"};
}

// Why a data file the readers could not open was not: what it is when it is
// not a regular file (a FIFO is refused, never waited on).
std::string notOpened(const std::string& path) {
  const velmor::OpenedDataFile opened = velmor::openDataFile(path.c_str());
  if (opened.file != nullptr) std::fclose(opened.file);
  if (opened.refusal == velmor::DataFileRefusal::kNotRegular)
    return std::string("is ") + opened.what + ", not a regular file";
  return "cannot be opened";
}

std::optional<std::string> missingWorld(const WorldPlace& place) {
  std::error_code ec;
  const std::string name = place.path.string();
  if (!fs::exists(place.path, ec)) return place.origin + ": " + name + " does not exist";
  if (place.isSource && fs::is_directory(place.path, ec)) {
    return place.origin + ": " + name + " is not a file (a world source ends in .json)";
  }
  if (place.isSource && !fs::is_regular_file(place.path, ec)) {
    // Never read: a FIFO would wait for a writer.
    return place.origin + ": " + name + " " + notOpened(name);
  }
  if (!place.isSource && !fs::is_directory(place.path, ec)) {
    return place.origin + ": " + name + " is not a folder holding database/ (a world source ends in .json)";
  }
  return std::nullopt;
}

// A compiled world the plug-in cannot read flies nothing: refused before
// the run rather than reported after it.
std::optional<std::string> unreadableWorld(const WorldInfo& world, const fs::path& worldDir,
                                           const std::string& origin) {
  const std::string traffic = (worldDir / "database" / "traffic.bgl").string();
  if (world.trafficStatus == kReadNotOpened) return origin + ": " + traffic + " " + notOpened(traffic);
  if (world.trafficStatus != kReadOk) {
    return origin + ": " + traffic +
           " ends inside a record: the world is damaged (velmor-bgl check tells more)";
  }
  return std::nullopt;
}

void warnAboutTaxiPaths(const WorldInfo& world, const fs::path& worldDir) {
  if (world.taxiPathStatus == kReadOk) return;
  const std::string taxi = (worldDir / "database" / "taxipark.bgl").string();
  std::fprintf(stderr,
               "velmor-sim: warning: %s %s: flights are kept out of sight on the ground where paths are "
               "missing\n",
               taxi.c_str(),
               world.taxiPathStatus == kReadNotOpened ? notOpened(taxi).c_str() : "ends inside a record");
}

// What the world compiler printed, as a reader of velmor-sim's report is to
// see it: the folder it wrote into named by the place it is put in at the
// end (the staged name is gone after the run); only its errors when
// `errorsOnly`.
std::string compilerReport(std::string text, const std::string& staged, const std::string& shown,
                           bool errorsOnly) {
  for (std::size_t at = text.find(staged); !staged.empty() && at != std::string::npos;
       at = text.find(staged, at + shown.size())) {
    text.replace(at, staged.size(), shown);
  }
  if (!errorsOnly) return text;
  std::string kept;
  bool keeping = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const bool continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (!continued) {
      keeping = line.rfind("error", 0) == 0 || line.find("not compiled") != std::string::npos;
    }
    if (keeping) kept += line + "\n";
  }
  return kept;
}

// Runs `command` with its standard output and error caught. False when it
// could not be run or did not end with status 0.
bool runCaught(const std::string& command, std::string* caught) {
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) caught->append(buffer, got);
  return ::pclose(pipe) == 0;
}

// The airport codes of a world source, for checking a scenario without
// compiling its world.
std::optional<std::vector<std::string>> sourceAirports(const fs::path& source, std::string* error) {
  std::string unread;
  const std::optional<std::string> text = input::readInputFile(source.string(), &unread);
  if (!text) {
    *error = source.string() + ": " + unread;
    return std::nullopt;
  }
  input::JsonProblem problem;
  const auto document = input::parseStrictJson(*text, &problem);
  if (!document || !document->is_object() || !document->contains("airports") ||
      !(*document)["airports"].is_array()) {
    *error = source.string() + ": not a world source (velmor-bgl compile tells why)";
    return std::nullopt;
  }
  std::vector<std::string> codes;
  for (const auto& airport : (*document)["airports"]) {
    if (airport.is_object() && airport.contains("icao") && airport["icao"].is_string()) {
      codes.push_back(airport["icao"].get<std::string>());
    }
  }
  return codes;
}

// The shell's convention for a program ended by a signal: SIGINT is 2 and gives 130, SIGTERM is 15
// and gives 143. Meaningful once a stop was asked for, as stopSignal() is 0 until then.
int interruptedStatus() { return 128 + stopSignal(); }

// The files a run writes, in the order they are written; the summary last,
// as the one a reader looks at first.
const std::vector<std::string> kOutputFiles = {"trace.csv",   "events.csv",  "traffic.geojson",
                                               "traffic.kml", "map.png",     "timeline.png",
                                               "plugin.log",  "replay.html", "summary.json"};
// The folder a world source is compiled into.
constexpr const char* kCompiledWorldFolder = "world";

int runCommand(const RunArguments& args, const fs::path& programDir) {
  std::string error;
  auto scenario = loadScenario(args.scenario, &error);
  if (!scenario) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  printWarnings(*scenario);
  auto folder = RunFolder::open(args.output, args.force, &error);
  if (!folder) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  std::error_code ec;
  const fs::path out = folder->path();

  // The plug-in: the command line, the scenario, or the one built with us.
  fs::path plugin = programDir / VELMOR_SIM_DEFAULT_PLUGIN;
  std::string pluginOrigin = "the plug-in built with velmor-sim";
  if (scenario->plugin && args.plugin.empty()) {
    plugin = *scenario->plugin;
    pluginOrigin = args.scenario + ": plugin";
  }
  if (!args.plugin.empty()) {
    plugin = args.plugin;
    pluginOrigin = "--plugin";
  }
  if (!fs::is_regular_file(plugin, ec)) {
    std::fprintf(stderr, "velmor-sim: %s: %s %s\n", pluginOrigin.c_str(), plugin.string().c_str(),
                 fs::exists(plugin, ec) ? notOpened(plugin.string()).c_str() : "does not exist");
    return kExitBadInput;
  }
  if (scenario->plugin && args.plugin.empty()) {
    // Loading a library runs its code: a scenario file, which may have come
    // from anyone, names only one of this build; another one the user asks
    // for on the command line.
    std::error_code buildError;
    std::error_code namedError;
    const fs::path build = fs::weakly_canonical(programDir / VELMOR_SIM_BUILD_ROOT, buildError);
    const fs::path named = fs::weakly_canonical(plugin, namedError);
    const auto [end, ignored] = std::mismatch(build.begin(), build.end(), named.begin(), named.end());
    if (buildError || namedError || build.empty() || end != build.end()) {
      std::fprintf(stderr,
                   "velmor-sim: %s: %s is not a plug-in of this build (%s), so it is not loaded: give it "
                   "with --plugin to load it\n",
                   pluginOrigin.c_str(), plugin.string().c_str(), build.string().c_str());
      return kExitBadInput;
    }
  }

  // The world: a compiled folder, or a source compiled here first.
  const WorldPlace place = worldPlace(*scenario, args.world, args.scenario);
  if (auto missing = missingWorld(place)) {
    std::fprintf(stderr, "velmor-sim: %s\n", missing->c_str());
    return kExitBadInput;
  }
  // What the run reads stays, wherever it lies; every place the run writes
  // must be free or an earlier run's output, known before the run.
  folder->keepInput(args.scenario);
  folder->keepInput(plugin);
  folder->keepInput(place.path);
  std::vector<std::string> places = kOutputFiles;
  if (place.isSource) places.push_back(kCompiledWorldFolder);
  if (!folder->checkPlaces(places, &error)) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  fs::path worldDir = place.path;
  fs::path shownWorldDir = place.path;  // where messages say the world is
  if (place.isSource) {
    const fs::path compiler =
        args.compiler.empty() ? programDir / VELMOR_SIM_DEFAULT_COMPILER : fs::path(args.compiler);
    if (!fs::is_regular_file(compiler, ec)) {
      std::fprintf(stderr, "velmor-sim: the world compiler %s does not exist (give --compiler)\n",
                   compiler.string().c_str());
      return kExitBadInput;
    }
    // Compiled beside the outputs and put in place with them.
    const auto staged = folder->stageFolder(kCompiledWorldFolder, &error);
    if (!staged) {
      std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
      return kExitBadInput;
    }
    worldDir = *staged;
    shownWorldDir = out / kCompiledWorldFolder;
    const std::string command = shellQuoted(compiler.string()) + " compile -q " +
                                shellQuoted(place.path.string()) + " -o " + shellQuoted(worldDir.string());
    if (!args.quiet) std::fprintf(stderr, "velmor-sim: compiling %s\n", place.path.string().c_str());
    std::string report;
    const bool compiled = runCaught(command, &report);
    // Its report goes to standard error, to keep ours clean; with -q only
    // its errors, or all of it when it failed in words not told apart.
    std::string shown = compilerReport(report, worldDir.string(), shownWorldDir.string(), args.quiet);
    if (!compiled && shown.empty())
      shown = compilerReport(report, worldDir.string(), shownWorldDir.string(), false);
    std::fprintf(stderr, "%s", shown.c_str());
    if (!compiled) {
      std::fprintf(stderr, "velmor-sim: %s: %s did not compile\n", place.origin.c_str(),
                   place.path.string().c_str());
      return kExitBadInput;
    }
  }
  worldDir = fs::absolute(worldDir, ec);

  const WorldInfo world = readWorldInfo(worldDir);
  if (auto unreadable = unreadableWorld(world, shownWorldDir, place.origin)) {
    std::fprintf(stderr, "velmor-sim: %s\n", unreadable->c_str());
    return kExitBadInput;
  }
  warnAboutTaxiPaths(world, shownWorldDir);
  const auto user = planUserRoute(*scenario, world, &error);
  if (!user) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }

  RunOptions options;
  options.plugin = fs::absolute(plugin, ec);
  options.worldDir = worldDir;
  options.stopRequested = stopRequested;
  if (!args.quiet) {
    std::fprintf(stderr, "velmor-sim: %s, %lld frames\n", output::printableText(scenario->name).c_str(),
                 static_cast<long long>(scenario->frameCount()));
    // A bar redrawn in place is for a person watching, not for a log.
    if (::isatty(::fileno(stderr)) != 0) options.progress = progressBar;
  }
  RunRecord record;
  PluginOutputCapture capture;
  const bool ran = runScenario(*scenario, *user, options, &record, &error);
  const std::string pluginOutput = capture.finish();
  if (!ran) {
    std::fprintf(stderr, "%s", pluginOutput.c_str());
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitRuleBroken;
  }
  if (record.interrupted) {
    std::fprintf(
        stderr, "\nvelmor-sim: interrupted after %zu of %lld frames; writing the outputs of the part flown\n",
        record.frames.size(), static_cast<long long>(record.framesPlanned));
  }
  analyseRun(record, world);

  // The outputs the run leaves, as kOutputFiles lists them.
  const Summary summary = summarise(*scenario, record);
  const PictureContext pictures{*scenario, record, world, *user};
  const std::vector<std::pair<std::string, RunFolder::Writer>> outputs = {
      {"trace.csv", [&](const fs::path& p,
                        std::string* e) { return writeTrace(p, record, scenario->traceEverySeconds, e); }},
      {"events.csv", [&](const fs::path& p, std::string* e) { return writeEvents(p, record, e); }},
      {"traffic.geojson",
       [&](const fs::path& p, std::string* e) { return writeGeoJson(p, record, *scenario, e); }},
      {"traffic.kml", [&](const fs::path& p, std::string* e) { return writeKml(p, record, *scenario, e); }},
      {"map.png", [&](const fs::path& p, std::string* e) { return drawMap(p, pictures, e); }},
      {"timeline.png", [&](const fs::path& p, std::string* e) { return drawTimeline(p, pictures, e); }},
      {"profile.png", [&](const fs::path& p, std::string* e) { return drawProfile(p, pictures, e); }},
      {"plugin.log",
       [&](const fs::path& p, std::string* e) { return output::writeWholeFile(p, pluginOutput, e); }},
      {"replay.html", [&](const fs::path& p, std::string* e) { return writeReplayPage(p, pictures, e); }},
      {"summary.json", [&](const fs::path& p, std::string* e) { return writeSummaryJson(p, summary, e); }},
  };
  // A stop asked for once the frames are flown (the first one, or the
  // frames would have stopped) ends the run here: what was written so far
  // is dropped, nothing is put in place, and the status says it stopped.
  const auto stoppedWhileWriting = [&]() { return stopRequested() && !record.interrupted; };
  bool written = true;
  for (const auto& [name, writer] : outputs) {
    if (stoppedWhileWriting()) break;
    if (!folder->write(name, writer, &error)) {
      written = false;
      break;
    }
  }
  if (stoppedWhileWriting()) {
    releaseDrawingCaches();
    std::fprintf(
        stderr,
        "\nvelmor-sim: stopped by %s while writing the outputs: nothing of this run was put in place\n",
        stopSignal() == SIGTERM ? "SIGTERM" : "Ctrl-C");
    return interruptedStatus();
  }
  written = written && folder->commit(&error);
  // One that came while they were put in place: they are whole, and the
  // status still says the run was stopped.
  const bool stoppedAtCommit = written && stoppedWhileWriting();
  releaseDrawingCaches();
  if (args.quiet) {
    printSummaryLine(stdout, summary, written ? out.string() : std::string());
    // What the table would have said went wrong.
    for (const std::string& message : summary.messages) {
      std::fprintf(stderr, "velmor-sim: message shown: %s\n", message.c_str());
    }
    for (const std::string& violation : summary.violations) {
      std::fprintf(stderr, "velmor-sim: HOST RULE BROKEN: %s\n", violation.c_str());
    }
    for (const int trap : summary.trapsHit) {
      std::fprintf(stderr,
                   "velmor-sim: HOST RULE BROKEN: table entry %d called, which the host does not serve\n",
                   trap);
    }
  } else {
    printSummary(stdout, summary);
  }
  if (!written) {
    std::fprintf(stderr, "velmor-sim: %s (%s)\n", error.c_str(),
                 folder->partlyPlaced() ? "some of this run's outputs are in place, beside the previous ones"
                                        : "nothing of this run was put in place");
    return kExitRuleBroken;
  }
  std::string names;
  for (const std::string& name : folder->names()) names += " " + name;
  if (!args.quiet) std::printf("outputs in %s:%s\n", out.string().c_str(), names.c_str());
  if (record.interrupted || stoppedAtCommit) return interruptedStatus();
  const bool rulesKept = summary.violations.empty() && summary.trapsHit.empty();
  return rulesKept ? 0 : kExitRuleBroken;
}

int checkCommand(const std::string& file, const std::string& worldArgument) {
  std::string error;
  auto scenario = loadScenario(file, &error);
  if (!scenario) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return kExitBadInput;
  }
  printWarnings(*scenario);
  const WorldPlace place = worldPlace(*scenario, worldArgument, file);
  if (auto missing = missingWorld(place)) {
    std::fprintf(stderr, "velmor-sim: %s\n", missing->c_str());
    return kExitBadInput;
  }
  const std::string& airport = scenario->route.airport;
  if (place.isSource) {
    const auto codes = sourceAirports(place.path, &error);
    if (!codes) {
      std::fprintf(stderr, "velmor-sim: %s: %s\n", place.origin.c_str(), error.c_str());
      return kExitBadInput;
    }
    WorldInfo known;
    for (const std::string& code : *codes) known.airports.push_back({code, 0.0, 0.0, 0.0});
    if (!airport.empty() && known.airport(airport) == nullptr) {
      std::fprintf(stderr, "velmor-sim: %s: route.airport: \"%s\" is not an airport of the world source %s\n",
                   file.c_str(), airport.c_str(), place.path.string().c_str());
      return kExitBadInput;
    }
  } else {
    std::error_code ec;
    const fs::path worldDir = fs::absolute(place.path, ec);
    const WorldInfo world = readWorldInfo(worldDir);
    if (auto unreadable = unreadableWorld(world, worldDir, place.origin)) {
      std::fprintf(stderr, "velmor-sim: %s\n", unreadable->c_str());
      return kExitBadInput;
    }
    warnAboutTaxiPaths(world, worldDir);
    if (!planUserRoute(*scenario, world, &error)) {
      std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
      return kExitBadInput;
    }
  }
  std::printf("%s: %s, %lld frames of %.3g s from %s\n", file.c_str(),
              output::printableText(scenario->name).c_str(), static_cast<long long>(scenario->frameCount()),
              scenario->frameSeconds(), formatClock(scenario->startSeconds).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // From the start, so that a stop asked for while the world compiles or the
  // plug-in loads still ends the run cleanly after its first frame.
  catchStopSignals();
  CLI::App app{
      "velmor-sim: flies a scenario through the Velmor Traffic plug-in in the emulated host, as\n"
      "fast as it runs, and shows what the host saw. Scenario files are described in\n"
      "docs/scenarios.md."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "velmor-sim " VELMOR_VERSION);
  app.footer(
      "Exit status: 0 done and the plug-in kept the host's rules; 1 the plug-in could not be\n"
      "loaded, broke a host rule, or an output could not be written; 2 a bad command line,\n"
      "scenario or world; 130 (143) stopped by Ctrl-C (SIGTERM), the outputs holding the\n"
      "part flown.");

  RunArguments run;
  CLI::App* runApp =
      app.add_subcommand("run", "Fly SCENARIO through the plug-in and write what the host saw into OUT");
  runApp->footer(
      "Writes into OUT: summary.json (the figures of the summary), trace.csv (every object on\n"
      "every frame), events.csv (objects created and destroyed, the phase changes seen, clock\n"
      "jumps), traffic.geojson and traffic.kml (tracks by phase), map.png, timeline.png,\n"
      "profile.png (every flight's altitude over the run),\n"
      "replay.html (the run replayed on a map in a web browser, working offline) and\n"
      "plugin.log (what the plug-in printed). Each is written under a temporary name and put\n"
      "in place when all are whole; OUT must be new, empty or a previous run's (replaced as a\n"
      "whole). Prints a summary table (with -q one line, and errors only); shows a progress\n"
      "bar when standard error is a terminal.\n"
      "Ctrl-C or SIGTERM stops the run after the current frame and writes every output for\n"
      "the part flown, marked \"interrupted\" in summary.json; a second one ends it at once.\n"
      "One that comes while the outputs are written ends the run there, nothing put in place.\n"
      "A scenario's plugin field names only a plug-in of this build; any other is given with\n"
      "--plugin.\n"
      "Without frameRate in the scenario, one frame per simulated second. The scenario's times\n"
      "are the host's clock, which the plug-in reads as its own.\n"
      "Exit status: 0 done and the plug-in kept the host's rules; 1 the plug-in could not be\n"
      "loaded, broke a host rule, or an output could not be written; 2 a bad command line,\n"
      "scenario or world, or an output folder that holds other files, is in use by another\n"
      "run or has a place taken by what is not an earlier run's output; 130 (143) stopped by\n"
      "Ctrl-C (SIGTERM).");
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
  runApp->add_flag("-q,--quiet", run.quiet,
                   "print only errors and the summary in one line (no progress, no compiler report)");
  runApp->add_flag("--force", run.force, "write into an output folder even when it holds other files");

  std::string checkFile;
  std::string checkWorld;
  CLI::App* checkApp = app.add_subcommand(
      "check", "Read SCENARIO, its world and its airports, and report the first fault, without running");
  checkApp->footer(
      "Checks the scenario's fields, that its world exists and can be read, and that the\n"
      "airport its route names is in it; warns when frames are so far apart that phases are\n"
      "skipped.\n"
      "Exit status: 0 the scenario can be run; 2 a fault in it, its world or the command line.");
  checkApp->add_option("scenario", checkFile, "scenario file (JSON)")->required();
  checkApp->add_option("--world", checkWorld,
                       "world folder or world source to check against, instead of the "
                       "scenario's");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitBadInput;
  }
  const fs::path programDir = executableDirectory(argc > 0 ? argv[0] : nullptr);
  if (*runApp) return runCommand(run, programDir);
  if (*checkApp) return checkCommand(checkFile, checkWorld);
  return kExitBadInput;
}
