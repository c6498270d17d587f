// The import commands: a timetable (our CSV, or the FlightGear schedule
// files) and the open airport tables into a JSON world source, with daily
// loops per aircraft and generated taxi paths.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "import/aircraft_types.h"
#include "import/flightgear_schedule.h"
#include "import/imported_world.h"
#include "import/open_airports.h"
#include "import/timetable_csv.h"
#include "output/safe_text.h"
#include "plan_report.h"
#include "world/finding_summary.h"
#include "world/world_json.h"

namespace velmor::tools {
namespace {

using world::Diagnostic;

// The status for errors equals kExitUsage, so a failed import and a refused command line end
// alike. The middle one stands for a world that was written with at least one finding.
constexpr int kExitClean = 0;
constexpr int kExitLeftOut = 1;
constexpr int kExitErrors = 2;

// One object per subcommand, filled by the parser. An empty `runways`, `types` or `day` means the
// option was not given, and importWorld tests for that before using it.
struct ImportCommandOptions {
  std::string input;  // the timetable file or the schedule folder
  std::string airports;
  std::string runways;
  std::string types;
  std::string day;
  std::string output;
  bool noTaxiPaths = false;
  bool onlyTheDay = false;
  // Optional rather than a number with a default, since 0 is itself a direction that can be asked
  // for.
  std::optional<double> wind;  // degrees, where the wind comes from
  bool verbose = false;
};

// In the order of the files and their lines, whichever step found them:
// each kind once with the totals, or every one with `verbose`.
void printDiagnostics(std::vector<Diagnostic> diagnostics, bool verbose) {
  const auto key = [](const Diagnostic& d) {
    const std::size_t at = d.where.rfind(": line ");
    // A finding without a line number gets 0 and so comes before the numbered ones of the same
    // file. It is a long to match strtol, as both returns of the lambda must have one type.
    if (at == std::string::npos) return std::make_pair(d.where, 0L);
    return std::make_pair(d.where.substr(0, at), std::strtol(d.where.c_str() + at + 7, nullptr, 10));
  };
  // Stable, so that several findings on one line stay in the order they were found.
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
  world::printFindings(stderr, diagnostics, verbose);
  if (!verbose && !diagnostics.empty())
    std::fprintf(stderr, "%s\n", world::findingTotals(diagnostics).c_str());
}

enum class Source { kTimetable, kFlightGear };

// Reads the tables, then the timetable, builds the world and writes it, returning the exit status.
// Every step adds to the one `diagnostics` list, which is printed once: by `fail` when a step
// gives up, or after the file is written. Counts go to standard output, findings and errors to
// standard error.
int importWorld(Source source, const ImportCommandOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<Diagnostic> diagnostics;
  std::string error;
  // Captures by reference, so it prints the findings gathered up to the moment of the failure,
  // ahead of the reason for it. Its result is the status to return.
  auto fail = [&](const std::string& message) {
    printDiagnostics(diagnostics, options.verbose);
    std::fprintf(stderr, "%s\n%s: not imported, nothing written\n", message.c_str(), options.input.c_str());
    return kExitErrors;
  };
  import::ImportOptions importOptions;
  // The options are phrased as what to leave out and the import's settings as what to do, hence
  // the negations.
  importOptions.taxiPaths = !options.noTaxiPaths;
  importOptions.otherDays = !options.onlyTheDay;
  importOptions.airports.windDegrees = options.wind;
  importOptions.airports.moveLines = options.verbose;
  // Checked before a table is read, so a mistyped day fails at once. Without --day the setting is
  // left untouched.
  if (!options.day.empty()) {
    importOptions.day = import::dayOfName(options.day);
    if (!importOptions.day)
      return fail("--day \"" + options.day + "\" is not one of Mon, Tue, Wed, Thu, Fri, Sat, Sun");
  }
  import::AirportTable airports;
  if (!airports.readAirports(options.airports, &error, &diagnostics)) return fail(error);
  // Runways are added to the table that already holds the airports, so this read comes second.
  if (!options.runways.empty() && !airports.readRunways(options.runways, &error, &diagnostics))
    return fail(error);
  import::AircraftTypeTable types;
  // Must come before the timetable, since both timetable readers are handed the types. Without
  // --types the table stays as constructed.
  if (!options.types.empty() && !types.read(options.types, &error, &diagnostics)) return fail(error);

  import::Timetable timetable;
  import::FlightGearReadSummary files;
  if (source == Source::kTimetable) {
    if (!import::readTimetableCsv(options.input, types, &timetable, &error, &diagnostics)) return fail(error);
  } else if (!import::readFlightGearSchedules(options.input, types, &timetable, &files, &error,
                                              &diagnostics)) {
    return fail(error);
  }
  import::ImportSummary summary;
  // Taken now because the timetable is moved into the next call and cannot be counted afterwards.
  const std::size_t aircraftRead = timetable.aircraft.size();
  const world::WorldSource world =
      import::buildImportedWorld(std::move(timetable), airports, importOptions, &summary, &diagnostics);
  if (source == Source::kFlightGear) {
    std::printf("read %zu schedule files (%zu left out): %zu aircraft, %zu flights\n", files.files,
                files.filesLeftOut, aircraftRead, summary.flightsRead);
  } else {
    std::printf("read %zu flights of %zu aircraft\n", summary.flightsRead, aircraftRead);
  }
  std::printf(
      "daily plans for %s (%s): %zu flights that day, %zu left out; the plug-in's clock has no day of the "
      "week, so every day shows this one\n",
      import::dayName(summary.day), summary.busiestDay ? "the busiest day" : "as asked", summary.flightsOfDay,
      summary.flightsLeftOut);
  if (summary.flightsLeftOut > 0) {
    std::string reasons;
    // Builds a list such as "3 for one reason, 2 for another", skipping reasons with no flights.
    // The reasons' enum values serve as indexes, so they must run from 0 to kLeftOutReasons - 1.
    for (int r = 0; r < import::kLeftOutReasons; ++r) {
      if (summary.flightsLeftOutBy[r] == 0) continue;
      reasons += std::string(reasons.empty() ? "" : ", ") + std::to_string(summary.flightsLeftOutBy[r]) +
                 " for " + import::leftOutReasonName(static_cast<import::LeftOutReason>(r));
    }
    std::printf("left out: %s\n", reasons.c_str());
  }
  if (summary.otherDays > 0) {
    std::printf("%zu flights of other days of the week bring back aircraft that no flight of the day does\n",
                summary.otherDays);
  }
  if (summary.registrationsMade > 0) {
    std::printf("%zu loops more than the timetable has aircraft for, given registrations of their own\n",
                summary.registrationsMade);
  }
  // Standard output is buffered when sent to a file or pipe and standard error is not: without the
  // flush, the findings printed next could appear ahead of these counts.
  std::fflush(stdout);
  // Tested before writing, so that an import without a single plan leaves an existing output file
  // as it was.
  if (world.flightPlans.empty()) return fail("no flight could be chained into a daily loop");
  if (!world::writeWorldFile(options.output, world, &error)) return fail(error);
  printDiagnostics(diagnostics, options.verbose);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "wrote %s: %zu airports, %zu aircraft types, %zu flight plans (%zu legs), %zu taxi paths at %zu "
      "airports "
      "(%zu stands) in %.2f s\n",
      options.output.c_str(), world.airports.size(), world.aircraft.size(), world.flightPlans.size(),
      summary.legs, world.taxiPaths.size(), summary.airportsWithPaths, summary.stands, seconds);
  // The guard also keeps the percentage from dividing by zero. With 150 of 200 flights written it
  // prints 75.0 %; flights of other days are named separately and do not count toward it.
  if (summary.flightsOfDay > 0) {
    std::printf(
        "of the day's %zu flights %zu written (%.1f %%)", summary.flightsOfDay, summary.dayFlightsWritten,
        100.0 * static_cast<double>(summary.dayFlightsWritten) / static_cast<double>(summary.flightsOfDay));
    if (summary.otherDaysWritten > 0) std::printf(", with %zu of other days", summary.otherDaysWritten);
    std::printf("\n");
  }
  if (!summary.typeCodeTitles.empty()) {
    std::string some;
    // Names at most five titles as examples: with seven, five are listed and ", ..." follows,
    // while the count in front still says seven.
    for (std::size_t i = 0; i < summary.typeCodeTitles.size() && i < 5; ++i)
      some += (i == 0 ? "" : ", ") + summary.typeCodeTitles[i];
    std::printf(
        "%zu of the aircraft titles are type codes (%s%s), no installed models' titles: map them to models "
        "with the world's titleMap (docs/world-format.md), or give titles with --types\n",
        summary.typeCodeTitles.size(), some.c_str(), summary.typeCodeTitles.size() > 5 ? ", ..." : "");
  }
  if (importOptions.taxiPaths) printSlotMoves(summary.planned, options.verbose);
  // Without a runway table one line gives the cause; the list of airports is for the case where a
  // table was given but did not serve them all.
  if (importOptions.taxiPaths && options.runways.empty()) {
    std::printf("no runway table (--runways), so no taxi paths: check reports every leg\n");
  } else if (importOptions.taxiPaths && !summary.airportsWithoutRunway.empty()) {
    std::string list;
    for (const std::string& icao : summary.airportsWithoutRunway) list += (list.empty() ? "" : ", ") + icao;
    // The codes come from the input files, so they are made printable before they reach the
    // terminal.
    std::printf("no runway with both ends placed near the airport, so no taxi paths, at: %s\n",
                output::printableText(list).c_str());
  }
  // Decided by the findings alone: a single warning gives 1 even when no flight was left out.
  return diagnostics.empty() ? kExitClean : kExitLeftOut;
}

// Memory running out is said as such, with nothing written, rather than
// ending the process.
int runImport(Source source, const ImportCommandOptions& options) {
  // Only running out of memory is caught here; other exceptions pass through. The findings
  // gathered so far are lost with importWorld's locals, so the message names just the input.
  try {
    return importWorld(source, options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr,
                 "%s: not imported, nothing written: out of memory (the import holds the timetable's "
                 "flights and the world it writes; give it more memory, or split the timetable)\n",
                 options.input.c_str());
    return kExitErrors;
  }
}

// Binds the options that both import subcommands share to the fields of `options`, which must
// therefore stay alive until parsing is over. Input paths are checked for existence by the parser,
// before the callback runs.
void addCommonOptions(CLI::App* command, ImportCommandOptions& options) {
  command->add_option("--airports", options.airports, "The airport table (airports.csv layout)")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--runways", options.runways,
                   "The runway table (runways.csv layout); without it no taxi paths are made")
      ->check(CLI::ExistingFile);
  command->add_option("--types", options.types, "Type table: type,title,cruise_knots")
      ->check(CLI::ExistingFile);
  // Has no check here: importWorld looks the name up and reports a wrong one itself.
  command->add_option("--day", options.day,
                      "The day whose flights make the daily plans: Mon ... Sun (default: the busiest)");
  command->add_flag("--only-the-day", options.onlyTheDay,
                    "Chain the day's own flights only: no flight of another day of the week brings an "
                    "aircraft back");
  command->add_flag("--no-taxi-paths", options.noTaxiPaths, "Make no taxi paths (legs get number 0)");
  command
      ->add_option("--wind", options.wind,
                   "Where the wind comes from, degrees true: every airport lands into it on the runways "
                   "within 30 degrees (default: as its longest runway lands toward the west)")
      ->check(CLI::Range(0.0, 360.0));
  command->add_option("-o,--output", options.output, "World source to write (JSON)")->required();
  command->add_flag("-v,--verbose", options.verbose,
                    "Every flight left out, every departure moved to keep a slot or a turnaround and every "
                    "other finding, one line each");
}

}  // namespace

void registerImportCommands(CLI::App& app, int& exitCode) {
  CLI::App* import =
      app.add_subcommand("import", "Import a timetable and open airport data into a world source");
  import->require_subcommand(1);
  import->footer(
      "Chains each aircraft's flights of one day into a daily loop, takes the airports from the airport "
      "table, "
      "leaves arrivals to the compiler (\"auto\") unless the timetable gives them, plans each airport's "
      "runways in use, moves departures that break a runway slot or a turnaround (and says so), and "
      "generates "
      "taxi paths to stands the compiler gives out (\"auto\"). A flight that cannot be chained is reported "
      "with its record and left out; each kind of finding is printed once, with its count and its first "
      "cases, and --verbose prints every one. Every time read is UTC and written as it stands: the world's "
      "times are the plug-in's clock, the simulator's time of day as the host gives it, so fly with the "
      "simulator's clock at UTC. Columns and examples: docs/import.md. Exit status 0 when written, 1 when "
      "written with flights left out or other warnings, 2 when nothing was written.");

  // Each subcommand has its own options object, so the same option names can be bound twice
  // without one overwriting the other. The callback holds a copy of the pointer, which keeps the
  // object alive after this function returns.
  auto timetableOptions = std::make_shared<ImportCommandOptions>();
  CLI::App* timetable = import->add_subcommand("timetable", "A timetable CSV, one row per flight");
  timetable->add_option("timetable", timetableOptions->input, "Timetable (CSV, see docs/import.md)")
      ->required()
      ->check(CLI::ExistingFile);
  addCommonOptions(timetable, *timetableOptions);
  timetable->callback(
      [timetableOptions, &exitCode]() { exitCode = runImport(Source::kTimetable, *timetableOptions); });

  auto flightgearOptions = std::make_shared<ImportCommandOptions>();
  CLI::App* flightgear =
      import->add_subcommand("flightgear", "The AI traffic schedule files of the FlightGear simulator");
  // Fills the same `input` field as the timetable path, but must be a folder; the Source passed by
  // the callback tells importWorld which reader to use.
  flightgear
      ->add_option("folder", flightgearOptions->input, "Folder of schedule XML files, searched recursively")
      ->required()
      ->check(CLI::ExistingDirectory);
  addCommonOptions(flightgear, *flightgearOptions);
  flightgear->callback(
      [flightgearOptions, &exitCode]() { exitCode = runImport(Source::kFlightGear, *flightgearOptions); });
}

}  // namespace velmor::tools
