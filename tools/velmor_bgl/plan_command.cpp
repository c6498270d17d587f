// velmor-bgl plan: a world source's airports planned (planning/planned_airports.h).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "plan_report.h"
#include "world/world_json.h"

namespace velmor::tools {

// Prints one summary line in up to three parts, then the detail lines. The line is opened without
// a newline because the breakdown by rule is added only when some rule moved a departure.
void printSlotMoves(const planning::AirportPlanSummary& planned, bool verbose) {
  const airport::SlotReport& r = planned.slots;
  std::printf("airports: %zu runways in use; %zu departures moved to keep the slots and turnarounds",
              planned.runwaysInUse, r.moves.size());
  std::string byRule;
  // The index doubles as the SlotRule value, so `byRule` has to stay in the order of the
  // enumerators. Rules that moved nothing are left out: counts of 3, 0 and 1 print as two entries
  // with one comma between them.
  for (std::size_t k = 0; k < airport::kSlotRules; ++k) {
    if (r.byRule[k] == 0) continue;
    byRule += std::string(byRule.empty() ? "" : ", ") + std::to_string(r.byRule[k]) + " " +
              airport::slotRuleName(static_cast<airport::SlotRule>(k));
  }
  if (!byRule.empty()) std::printf(" (%s)", byRule.c_str());
  std::printf("\n");
  if (!planned.worst.empty()) std::printf("the most moved: %s\n", planned.worst.c_str());
  if (verbose) {
    for (const std::string& line : planned.moves) std::printf("moved: %s\n", line.c_str());
  }
}

namespace {

struct PlanOptions {
  std::string input;
  std::string output;
  std::optional<double> wind;
  bool verbose = false;
};

// Reads the source, lets the planner change it in place and writes the result to the output path.
// The output is touched after reading and planning are over, so a source that cannot be read
// leaves an existing output file as it was.
int runPlan(const PlanOptions& options) {
  std::vector<world::Diagnostic> diagnostics;
  world::WorldSource source;
  const bool read = world::readWorldFile(options.input, &source, &diagnostics);
  for (const world::Diagnostic& d : diagnostics)
    std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
  // A source can be read and still carry errors, so both are tested; warnings alone let the
  // planning go on.
  if (!read || world::hasErrors(diagnostics)) {
    std::fprintf(stderr, "%s: not planned, nothing written\n", options.input.c_str());
    return kExitUsage;
  }
  // The findings from reading have been printed. Clearing them keeps them from being printed again
  // below and from counting in the exit status, which then reflects the planner's findings alone.
  diagnostics.clear();
  planning::AirportPlanOptions planOptions;
  planOptions.windDegrees = options.wind;
  planning::AirportPlanSummary summary;
  planning::planAirports(&source, planOptions, &summary, &diagnostics);
  for (const world::Diagnostic& d : diagnostics)
    std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
  std::string error;
  if (!world::writeWorldFile(options.output, source, &error)) {
    std::fprintf(stderr, "velmor-bgl plan: %s\n", error.c_str());
    return kExitUsage;
  }
  std::printf("wrote %s: %zu airports laid out (%zu stands), %zu taxi paths\n", options.output.c_str(),
              summary.airportsWithPaths, summary.stands, source.taxiPaths.size());
  printSlotMoves(summary, options.verbose);
  // Findings from the planner do not stop the write; whatever their severity, they turn the status
  // from 0 into 1.
  return diagnostics.empty() ? 0 : 1;
}

}  // namespace

void registerPlanCommand(CLI::App& app, int& exitCode) {
  // The parser keeps references to these fields and runs the callback later, from app.parse, when
  // this function has returned. The shared pointer held by the callback keeps them alive until
  // then; `exitCode` is held by reference and must outlive the parse too.
  auto options = std::make_shared<PlanOptions>();
  CLI::App* command = app.add_subcommand(
      "plan",
      "Plan a world source's airports: the runways in use, departures moved to keep the runway slots and "
      "turnarounds, and at each airport with runways but no taxi paths a ground laid out with stands the "
      "compiler gives out (\"auto\"). Hand-written taxi paths are kept. Rules: docs/import.md.");
  command->add_option("world", options->input, "World source (JSON)")->required()->check(CLI::ExistingFile);
  command->add_option("-o,--output", options->output, "World source to write (JSON)")->required();
  command
      ->add_option(
          "--wind", options->wind,
          "Where the wind comes from, degrees true (default: as the longest runway lands toward the west)")
      ->check(CLI::Range(0.0, 360.0));
  command->add_flag("--verbose", options->verbose, "List every departure moved");
  command->callback([options, &exitCode] { exitCode = runPlan(*options); });
}

}  // namespace velmor::tools
