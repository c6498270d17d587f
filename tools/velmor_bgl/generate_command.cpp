// velmor-bgl generate: writes a generated world source (world/world_generator.h).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "plan_report.h"
#include "world/world_generator.h"
#include "world/world_json.h"
#include "world/world_source.h"

namespace velmor::tools {
namespace {

// Filled by the option parser and read by runGenerate once parsing is done. The values set here
// are the defaults, and the help text takes airports, plans and seed from them. The shape's
// default is spelled out again at its option, so a change here must be made there too.
struct GenerateOptions {
  int airports = 60;
  int plans = 200;
  std::uint64_t seed = 1;
  world::GeneratedShape shape = world::GeneratedShape::kBenchmark;
  std::string output;
  bool unplanned = false;
};

// Generates the world in memory, plans it in place unless told not to, then writes it. Returns 0
// when the file is written and 2 when it cannot be, in which case nothing goes to standard output.
int runGenerate(const GenerateOptions& options) {
  world::WorldGenerator generator(options.airports, options.plans, options.seed, options.shape);
  world::WorldSource source = generator.generate();
  // Counted before planning, which changes `source` in place: the closing line compares what was
  // generated with what is left.
  const std::size_t generatedPlans = source.flightPlans.size();
  std::size_t generatedLegs = 0;
  for (const world::FlightPlanDef& plan : source.flightPlans) generatedLegs += plan.legs.size();
  planning::AirportPlanSummary planned;
  if (!options.unplanned) {
    // The generator's own stands make way for the airport planner's.
    source.taxiPaths.clear();
    std::vector<world::Diagnostic> diagnostics;
    // Findings go to standard error and do not change the exit status.
    planning::planAirports(&source, {}, &planned, &diagnostics);
    for (const world::Diagnostic& d : diagnostics)
      std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
  }
  std::string error;
  if (!world::writeWorldFile(options.output, source, &error)) {
    std::fprintf(stderr, "velmor-bgl generate: %s\n", error.c_str());
    return 2;
  }
  std::printf("generated %zu airports, %zu flight plans, %zu taxi paths into %s\n", source.airports.size(),
              source.flightPlans.size(), source.taxiPaths.size(), options.output.c_str());
  if (!options.unplanned) {
    // The import commands pass their --verbose here; generate has no such option.
    printSlotMoves(planned, false);
    // Plans are counted as kept but legs as left out: 200 plans generated and 190 remaining print
    // as "190 of 200 flight plans kept".
    std::printf("planned: %zu of %zu flight plans kept, %zu of %zu legs left out\n",
                source.flightPlans.size(), generatedPlans, planned.legsDropped, generatedLegs);
  }
  return 0;
}

}  // namespace

void registerGenerateCommand(CLI::App& app, int& exitCode) {
  // Shared because the callback runs after this function has returned: the options are bound to
  // fields of this object, and the callback's copy of the pointer keeps it alive until then.
  auto options = std::make_shared<GenerateOptions>();
  CLI::App* command = app.add_subcommand(
      "generate",
      "Write a world source of the given size: hubs with parallel runway pairs and spokes with one "
      "runway, daily, weekly and shorter plans laid out within the runways' room, then planned "
      "(velmor-bgl plan) with the plans kept printed. The same seed gives the same file.");
  command->add_option("--airports", options->airports, "Number of airports (2 to 15000)")
      ->check(CLI::Range(2, 15000))
      ->capture_default_str();
  command->add_option("--plans", options->plans, "Number of flight plans (1 to 1000000)")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  command->add_option("--seed", options->seed, "Seed of the random generator")->capture_default_str();
  // The transformer turns the typed name into the enum value and refuses names outside the map, so
  // a new shape needs an entry here as well as in the help text.
  command
      ->add_option(
          "--shape", options->shape,
          "benchmark (a mix of daily, weekly and short plans) or timetables (shaped like real airline "
          "schedules: nine plans in ten weekly, about 27 legs each)")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, world::GeneratedShape>{{"benchmark", world::GeneratedShape::kBenchmark},
                                                       {"timetables", world::GeneratedShape::kTimetables}}))
      ->default_str("benchmark");
  command->add_option("-o,--output", options->output, "World source file to write (JSON)")->required();
  command->add_flag(
      "--unplanned", options->unplanned,
      "Keep the generator's own few stands and times instead of planning the airports (velmor-bgl "
      "plan): faster for the largest worlds, without the airport rules");
  // `exitCode` is captured by reference, so the caller's variable must outlive the parsing.
  command->callback([options, &exitCode] { exitCode = runGenerate(*options); });
}

}  // namespace velmor::tools
