// The world commands: compile a JSON world source into the two data files,
// decompile data files back into a source, and check data files before they
// are flown.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "data/traffic_records.h"
#include "os/data_file.h"
#include "output/json_text.h"
#include "output/safe_text.h"
#include "world/finding_summary.h"
#include "world/plan_threads.h"
#include "world/world_compiler.h"
#include "world/world_files.h"
#include "world/world_json.h"

namespace velmor::tools {
namespace {

using world::Diagnostic;
using world::Severity;

// These statuses are part of the command line's contract: scripts tell warnings (1) from errors
// (2) by them, and the help texts below quote the numbers.
constexpr int kExitClean = 0;
constexpr int kExitWarnings = 1;
constexpr int kExitErrors = 2;
// Fewer plans than this compile too fast to need a progress bar.
constexpr std::size_t kProgressFromPlans = 20;

// Prints the findings ungrouped, one line each, for the commands that have no --verbose switch.
void printDiagnostics(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
}

// Each kind of finding once, and the totals; every finding with `verbose`.
void reportFindings(const std::vector<Diagnostic>& diagnostics, bool verbose) {
  world::printFindings(stderr, diagnostics, verbose);
  // The totals close the grouped form; with `verbose` each finding has its own line and no totals
  // follow.
  if (!verbose && !diagnostics.empty())
    std::fprintf(stderr, "%s\n", world::findingTotals(diagnostics).c_str());
}

// Used by check alone. One error outweighs any number of warnings, and a list that is not empty
// but holds no error gives 1.
int exitCodeOf(const std::vector<Diagnostic>& diagnostics) {
  if (world::hasErrors(diagnostics)) return kExitErrors;
  return diagnostics.empty() ? kExitClean : kExitWarnings;
}

std::size_t countNodes(const world::ResolvedWorld& w) {
  std::size_t nodes = 0;
  for (const auto& p : w.paths) nodes += p.nodes.size();
  return nodes;
}

// A bar redrawn with carriage returns is for a person watching; in a log it
// is only noise, so it is drawn only on a terminal.
world::ProgressCallback progressBar(const char* what, bool wanted) {
  // An empty callback stands for "no bar", so the callers can pass the result on without testing
  // it.
  if (!wanted || ::isatty(::fileno(stderr)) == 0) return {};
  // The lambda keeps the pointer, not a copy of the text, so `what` must outlive the callback;
  // both callers pass string literals.
  return [what](std::size_t done, std::size_t total) {
    constexpr int kWidth = 30;
    // Multiplying before dividing keeps the whole-number division from giving 0 until the end: 7
    // of 20 plans is 210 / 20 = 10 marks and 20 blanks. `total` must not be 0.
    const int filled = static_cast<int>(done * kWidth / total);
    std::fprintf(stderr, "\r%s [%s%s] %zu/%zu plans", what, std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), done, total);
    // The bar stays on one line until the last plan; this newline keeps the findings printed next
    // from running into it.
    if (done == total) std::fprintf(stderr, "\n");
  };
}

struct CompileOptions {
  std::string source;
  std::string output;
  bool quiet = false;
  bool verbose = false;
  // 0 means the option was not given: the parser accepts 1 to 1024, so a user cannot type it.
  int jobs = 0;
};

// Runs in three stages, each of which can end the command with status 2: read the source, compile
// it in memory, write the two files. Nothing is written before the whole world has compiled.
int runCompile(const CompileOptions& options) {
  std::vector<Diagnostic> diagnostics;
  world::WorldSource source;
  if (!world::readWorldFile(options.source, &source, &diagnostics)) {
    reportFindings(diagnostics, options.verbose);
    std::fprintf(stderr, "%s: not compiled, nothing written\n", options.source.c_str());
    return kExitErrors;
  }
  world::CompiledWorld compiled;
  // Has to be a named object although it is not mentioned again: it then lives until the function
  // returns and so spans compileWorld, where a temporary would be gone at the end of this
  // statement.
  const world::PlanThreads threads(static_cast<std::size_t>(options.jobs));
  const world::ProgressCallback progress =
      progressBar("tile index", !options.quiet && source.flightPlans.size() >= kProgressFromPlans);
  // Findings are added to the list that reading began, so the report below covers both stages. It
  // comes before `ok` is tested, and warnings are therefore shown after a successful compile as
  // well.
  const bool ok = world::compileWorld(source, &compiled, &diagnostics, progress);
  reportFindings(diagnostics, options.verbose);
  if (!ok) {
    std::fprintf(stderr, "%s: not compiled, nothing written\n", options.source.c_str());
    return kExitErrors;
  }
  std::string error;
  if (!world::writeCompiledWorld(compiled, options.output, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitErrors;
  }
  std::size_t legs = 0;
  for (const auto& p : compiled.resolved.plans) legs += p.legs.size();
  std::printf("wrote %s: %zu airports, %zu aircraft, %zu flight plans (%zu legs), %zu tiles (%zu windows)\n",
              world::trafficFileOf(options.output).c_str(), compiled.traffic.airports.size(),
              compiled.traffic.aircraft.size(), compiled.traffic.flightPlans.size(), legs,
              compiled.traffic.tiles.size(), compiled.windows.size());
  std::printf("wrote %s: %zu taxi paths (%zu nodes)\n", world::taxiPathFileOf(options.output).c_str(),
              compiled.taxiPaths.paths.size(), countNodes(compiled.resolved));
  // Warnings do not change the status here, unlike in check: once the files are written the
  // command ends with 0.
  return kExitClean;
}

struct FileOptions {
  std::vector<std::string> inputs;  // a world folder, or the traffic file and the taxi path file
  std::string output;
  bool json = false;
  bool verbose = false;
  int jobs = 0;
};

// A single input must be a world folder; a file there is a common slip
// (above all a world source given to check), told apart from a folder that
// is not there.
std::optional<std::string> notAWorldFolder(const FileOptions& options, const char* command) {
  // An empty result means there is no objection, not that the input is a world folder. Two inputs
  // are taken as the two files and not examined here.
  if (options.inputs.size() != 1) return std::nullopt;
  const std::string& input = options.inputs[0];
  std::error_code code;
  // The overload with an error code does not throw on a path that cannot be examined. A path that
  // does not exist passes both tests below and leaves with nullopt.
  const std::filesystem::file_status status = std::filesystem::status(input, code);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status) &&
      !std::filesystem::is_regular_file(status)) {
    // Never opened: a FIFO would wait for a writer.
    const OpenedDataFile opened = openDataFile(input.c_str());
    // Just the description in `what` is wanted, so a handle that was opened all the same is closed
    // at once.
    if (opened.file != nullptr) std::fclose(opened.file);
    return input + ": is " + (opened.what != nullptr ? opened.what : "not a regular file") +
           ", not a world folder nor a data file";
  }
  // Folders and absent paths leave here; what follows deals with ordinary files and ends in a
  // message either way.
  if (!std::filesystem::is_regular_file(status)) return std::nullopt;
  std::ifstream file(input, std::ios::binary);
  char first = ' ';
  // Skips the blanks JSON allows before its first token, so a file starting with a newline and two
  // spaces before "{" is still recognised. In an empty file nothing is read, `first` stays a blank
  // and the extension decides.
  while (file.get(first) && (first == ' ' || first == '\n' || first == '\r' || first == '\t')) {
  }
  // Either sign is enough: a world source saved under another extension is caught by its brace, a
  // .json file that starts with something else by its name.
  if (first == '{' || std::filesystem::path(input).extension() == ".json") {
    return input + ": is a world source, not a compiled world: compile it first (velmor-bgl compile " +
           input + " -o DIR), then " + command + " DIR";
  }
  return input +
         ": is a file: give a world folder (holding database/), or the traffic file and the taxi "
         "path file";
}

// The traffic and taxi path files a command reads: of the world folder, or
// the two files given. False, with the reason printed, when the input is
// not a compiled world.
bool worldFilesOf(const FileOptions& options, const char* command, std::string* traffic, std::string* taxi) {
  // The more exact objections come first, so that a world source given by mistake is answered with
  // the compile command to run and not with a remark about folders.
  if (auto reason = notAWorldFolder(options, command)) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return false;
  }
  if (options.inputs.size() == 1) {
    const std::string& folder = options.inputs[0];
    std::error_code code;
    // Refuses a folder that exists but is neither a database folder nor the parent of one. A path
    // that does not exist is let through: the two file names are still built from it, and it is
    // left to the loading to report them.
    if (std::filesystem::is_directory(folder, code) && !world::isDatabaseFolder(folder) &&
        !std::filesystem::exists(folder + "/database", code)) {
      std::fprintf(stderr,
                   "%s: holds no database/ folder, nor traffic.bgl or taxipark.bgl: give the world folder "
                   "(the one holding database/) or the database folder itself\n",
                   folder.c_str());
      return false;
    }
    *traffic = world::trafficFileIn(folder);
    *taxi = world::taxiPathFileIn(folder);
  } else {
    *traffic = options.inputs[0];
    *taxi = options.inputs[1];
  }
  return true;
}

// Needs both files: if loading fails the command stops, since a source made from half a world
// would be written as if it were whole. Findings that do not stop it are printed, and the status
// is still 0.
int runDecompile(const FileOptions& options) {
  std::string traffic;
  std::string taxi;
  if (!worldFilesOf(options, "decompile", &traffic, &taxi)) return kExitErrors;
  std::vector<Diagnostic> diagnostics;
  world::LoadedFiles files;
  if (!files.load(traffic, taxi, &diagnostics)) {
    printDiagnostics(diagnostics);
    return kExitErrors;
  }
  const world::WorldSource source = world::decompileWorld(files, &diagnostics);
  printDiagnostics(diagnostics);
  std::string error;
  if (!world::writeWorldFile(options.output, source, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitErrors;
  }
  std::printf("wrote %s: %zu airports, %zu aircraft, %zu flight plans, %zu taxi paths\n",
              options.output.c_str(), source.airports.size(), source.aircraft.size(),
              source.flightPlans.size(), source.taxiPaths.size());
  return kExitClean;
}

// Gathers the findings from loading and from the check in one list, then prints it as JSON or as
// text. The exit status comes from that same list, so it does not depend on the form of the
// report.
int runCheck(const FileOptions& options) {
  std::string traffic;
  std::string taxi;
  if (!worldFilesOf(options, "check", &traffic, &taxi)) return kExitErrors;
  std::vector<Diagnostic> diagnostics;
  world::LoadedFiles files;
  files.load(traffic, taxi, &diagnostics);
  // Named so that it lives through checkWorld below; see runCompile.
  const world::PlanThreads threads(static_cast<std::size_t>(options.jobs));
  const world::CheckInput input = files.checkInput();
  const world::ProgressCallback progress =
      progressBar("coverage", !options.json && input.world.plans.size() >= kProgressFromPlans);
  for (Diagnostic& d : world::checkWorld(input, progress)) diagnostics.push_back(d);
  if (options.json) {
    std::size_t errors = 0;
    for (const Diagnostic& d : diagnostics) errors += d.severity == Severity::Error ? 1 : 0;
    // The ordered type keeps the keys in the order they are set here, which gives reports that can
    // be compared as text.
    nlohmann::ordered_json report;
    report["traffic"] = traffic;
    report["taxiPaths"] = taxi;
    report["errors"] = errors;
    // Whatever is not an error counts as a warning, matching the two severity words written below:
    // 5 findings with 2 errors give 3 warnings.
    report["warnings"] = diagnostics.size() - errors;
    report["findings"] = nlohmann::ordered_json::array();
    for (const Diagnostic& d : diagnostics) {
      report["findings"].push_back({{"severity", d.severity == Severity::Error ? "error" : "warning"},
                                    {"record", d.where},
                                    {"message", d.message}});
    }
    std::printf("%s\n", output::jsonText(report, 2).c_str());
  } else {
    world::printFindings(stdout, diagnostics, options.verbose);
    std::printf("%s\n", world::findingTotals(diagnostics).c_str());
  }
  return exitCodeOf(diagnostics);
}

// Lists the aircraft types in file order, each with the number of flight plans that use it. The
// taxi paths play no part in the listing.
int runTitles(const FileOptions& options) {
  std::string traffic;
  std::string taxi;
  // A lone traffic file is accepted here and must be recognised first, because worldFilesOf turns
  // down a single input that is a file. `taxi` then stays empty.
  const bool trafficFileAlone =
      options.inputs.size() == 1 &&
      world::dataFileKind(options.inputs[0], world::DataFileKind::Traffic) == world::DataFileKind::Traffic;
  if (trafficFileAlone) {
    traffic = options.inputs[0];
  } else if (!worldFilesOf(options, "titles", &traffic, &taxi)) {
    return kExitErrors;
  }
  std::vector<Diagnostic> diagnostics;
  world::LoadedFiles files;
  files.load(traffic, taxi, &diagnostics);
  // Success is judged by the aircraft list and not by the result of load, so trouble with the taxi
  // path file alone does not stop the listing.
  if (files.aircraftTypes == nullptr) {
    printDiagnostics(diagnostics);
    return kExitErrors;
  }
  // Counted in one pass over the linked plan records, which spares walking the whole list again
  // for each type.
  std::map<std::uint32_t, std::size_t> plansOfType;
  for (const FlightPlanRecord* p = files.flightPlans; p != nullptr; p = p->next)
    ++plansOfType[p->aircraftTypeId];
  std::printf(
      "The model titles the flights of %s are created from.\n"
      "A flight whose model the simulator does not have is not shown. To use other models,\n"
      "map each title to one you have in the world source's \"titleMap\" and compile it again.\n\n",
      output::printableText(traffic).c_str());
  for (const AircraftTypeRecord* t = files.aircraftTypes; t != nullptr; t = t->next) {
    // The lookup inserts a 0 for a type that no plan uses, so such a type is listed with "0 flight
    // plans".
    const std::size_t plans = plansOfType[t->typeId];
    // The title is a fixed-size field that may lack a terminator, so strnlen stops after 103
    // characters. The number shown is one less than the stored id: type id 1 is printed as
    // aircraft 0.
    std::printf("  %s  (aircraft %u, %zu flight plan%s)\n",
                output::printableText(std::string(t->title, strnlen(t->title, 103))).c_str(),
                static_cast<unsigned>(t->typeId - 1), plans, plans == 1 ? "" : "s");
  }
  return kExitClean;
}

}  // namespace

// Each command gets an options object of its own, owned jointly with its callback, since the
// parser fills the fields and runs the callback after this function has returned. The callbacks
// store their status in `exitCode`, which must therefore outlive the parse.
void registerWorldCommands(CLI::App& app, int& exitCode) {
  auto compileOptions = std::make_shared<CompileOptions>();
  CLI::App* compile = app.add_subcommand("compile", "Compile a JSON world source into the two data files");
  compile->footer(
      "Writes DIR/database/traffic.bgl and DIR/database/taxipark.bgl, computing the taxi path geometry and "
      "the "
      "tile index, and prints what it wrote. Source errors are reported with the JSON path of the item "
      "(flightPlans[12].legs[3].destination: unknown airport \"EGLX\") and nothing is written; warnings do "
      "not stop it. Each kind of finding is printed once, with its count and its first cases (by record, "
      "or by airport); --verbose prints every finding. Exit status 0 when written, 2 on errors.");
  compile->add_option("world", compileOptions->source, "World source (JSON, see docs/world-format.md)")
      ->required()
      ->check(CLI::ExistingFile);
  compile->add_option("-o,--output", compileOptions->output, "Folder that receives database/")->required();
  compile->add_flag("-q,--quiet", compileOptions->quiet, "No progress bar");
  compile->add_flag("-v,--verbose", compileOptions->verbose, "Every finding, one line each");
  compile->add_option("-j,--jobs", compileOptions->jobs, "Threads for the plans (default: all cores)")
      ->check(CLI::Range(1, 1024));
  compile->callback([compileOptions, &exitCode]() { exitCode = runCompile(*compileOptions); });

  auto decompileOptions = std::make_shared<FileOptions>();
  CLI::App* decompile = app.add_subcommand("decompile", "Turn data files back into a JSON world source");
  decompile->footer(
      "Taxi paths become points, times text; compiling the source gives the same records. The tile index is "
      "left out: the compiler computes it. Exit status 0 when written, 2 when the files cannot be read.");
  // Has no check for existence, unlike compile's input: one or two paths are accepted as they are,
  // and worldFilesOf explains what is wrong with them in more detail than the parser could.
  decompile
      ->add_option(
          "input", decompileOptions->inputs,
          "A world folder holding database/ (or the database folder itself), or the traffic file and the "
          "taxi path file")
      ->required()
      ->expected(1, 2);
  decompile->add_option("-o,--output", decompileOptions->output, "World source to write (JSON)")->required();
  decompile->callback([decompileOptions, &exitCode]() { exitCode = runDecompile(*decompileOptions); });

  auto checkOptions = std::make_shared<FileOptions>();
  CLI::App* check = app.add_subcommand("check", "Report what in data files would make traffic misbehave");
  check->footer(
      "Reads the files with the plug-in's own readers and reports, naming the record each finding "
      "concerns: airports, aircraft types and plans referenced but missing, or defined twice; plans whose "
      "period code has no period; legs that do not form a closed loop or are too short (or long) for their "
      "distance at cruise speed; tile windows that break the plug-in's rules or leave a flight unseen; legs "
      "whose taxi path number has no arrival or departure path; paths without nodes, with kind 1 on an "
      "arrival or far from their airport; titles and registrations that are not UTF-8 or hold control "
      "characters. Each kind of finding is printed once, with its count and its first cases (by record, or "
      "by airport); --verbose prints every finding. Exit status 0 clean, 1 warnings only, 2 errors.");
  check
      ->add_option(
          "input", checkOptions->inputs,
          "A world folder holding database/ (or the database folder itself), or the traffic file and the "
          "taxi path file")
      ->required()
      ->expected(1, 2);
  check->add_flag("--json", checkOptions->json, "Report as JSON: counts and a list of every finding");
  check->add_flag("-v,--verbose", checkOptions->verbose, "Every finding, one line each");
  check->add_option("-j,--jobs", checkOptions->jobs, "Threads for the plans (default: all cores)")
      ->check(CLI::Range(1, 1024));
  check->callback([checkOptions, &exitCode]() { exitCode = runCheck(*checkOptions); });

  auto titlesOptions = std::make_shared<FileOptions>();
  CLI::App* titles = app.add_subcommand("titles", "List the model titles a compiled world's flights need");
  titles->footer(
      "One line per aircraft: its title, its id and how many flight plans fly it. Exit status 0 "
      "when listed, 2 when the traffic file cannot be read.");
  titles->add_option("input", titlesOptions->inputs, "A world folder holding database/, or its traffic file")
      ->required()
      ->expected(1, 2);
  titles->callback([titlesOptions, &exitCode]() { exitCode = runTitles(*titlesOptions); });
}

}  // namespace velmor::tools
