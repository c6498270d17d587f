#pragma once
// The hand-written fixtures of data/ (three Swiss airports and their
// runways in the open airport table layout, timetables, schedule files) and
// small inputs written in code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/imported_world.h"
#include "import/open_airports.h"
#include "import/timetable.h"
#include "support/temp_directory.h"
#include "world/world_source.h"

namespace velmor::test {

std::string importData(const std::string& name);  // a file of tests/import/data
void writeText(const std::string& path, const std::string& text);

// The fixture's airport and runway tables.
import::AirportTable fixtureAirports();

// The world of a timetable CSV given as text, with the fixture's tables
// and type table; `diagnostics` gets the importer's reports.
world::WorldSource importTimetableText(const std::string& csv, std::vector<world::Diagnostic>* diagnostics,
                                       const import::ImportOptions& options = {},
                                       import::ImportSummary* summary = nullptr);

// An airport with two parallel runways landing and taking off south, 6,300
// ft apart (the east one, 18L, longer), both in mixed use, and an airport
// 100 nm to each side of it: XPAR, XWES and XEAS.
constexpr double kParallelsLatitude = 32.9;
constexpr double kEastRunwayLongitude = -97.0197;
constexpr double kWestRunwayLongitude = -97.0403;
world::WorldSource parallelsWorld();

// A day from XPAR to `destination` at `departure` and back at 18:00, by a
// plan (its id the first from `*nextId` on) whose take-off from XPAR its
// lane puts on runway `lane` (0 the east one).
world::FlightPlanDef dayFromParallels(const char* registration, const char* destination, double departure,
                                      std::size_t lane, std::uint32_t* nextId);

// The diagnostic whose record ends with `where` (such as "line 3"), or null.
const world::Diagnostic* findingAt(const std::vector<world::Diagnostic>& diagnostics,
                                   const std::string& where);

}  // namespace velmor::test
