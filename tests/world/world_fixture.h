#pragma once
// Small world sources built in code, compiled into a temporary folder and read
// back with the plug-in's readers.
#include <string>
#include <vector>

#include "world/world_compiler.h"
#include "world/world_files.h"
#include "world/world_source.h"

namespace velmor::test {

world::AirportDef airport(const std::string& icao, double latitude, double longitude, int elevation = 100);
world::AircraftDef aircraft(std::uint16_t id, std::uint16_t knots, const std::string& title = "Test Liner");

// A leg from "HH:MM" (or "Ddd HH:MM" for weekly plans) to `destination`,
// arriving when a flight at `knots` from `from` needs (900 s, the distance at
// cruise speed and a few seconds for the packed times).
world::LegDef timedLeg(const world::WorldSource& source, const std::string& from,
                       const std::string& destination, const std::string& departure,
                       std::uint32_t periodHours, std::uint16_t knots, std::uint16_t number = 1);

// An arrival and a departure path with `number` at `icao`: landing toward
// `bearingDegrees` on a runway of `lengthMetres` centred on the airport.
std::vector<world::TaxiPathDef> runwayPaths(const world::AirportDef& airport, double bearingDegrees,
                                            double lengthMetres, std::uint16_t number = 1,
                                            double standAlongShare = 0.5);

// A plan flying the loop home -> each of `stops` -> ... with legs timed for
// `knots`, departing every `turnMinutes` after each arrival.
world::FlightPlanDef loopPlan(const world::WorldSource& source, std::uint32_t id,
                              const std::string& registration, std::uint16_t aircraftId, std::uint16_t knots,
                              std::uint32_t periodHours, const std::string& home,
                              const std::vector<std::string>& stops, const std::string& firstDeparture,
                              int turnMinutes);

// Compiles `source`; the diagnostics are appended. False on errors.
bool compile(const world::WorldSource& source, world::CompiledWorld* compiled,
             std::vector<world::Diagnostic>* diagnostics);

// Compiles and writes `source` into `directory`, then reads and checks the
// files; returns the checker's findings (a failed compile fails the test).
std::vector<world::Diagnostic> compileAndCheck(const world::WorldSource& source,
                                               const std::string& directory);

std::string describe(const std::vector<world::Diagnostic>& diagnostics);
int countErrors(const std::vector<world::Diagnostic>& diagnostics);

}  // namespace velmor::test
