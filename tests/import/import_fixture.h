#pragma once
// The hand-written fixtures of data/ (three Swiss airports and their
// runways in the open airport table layout, timetables, schedule files) and
// small inputs written in code.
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

// The diagnostic whose record ends with `where` (such as "line 3"), or null.
const world::Diagnostic* findingAt(const std::vector<world::Diagnostic>& diagnostics,
                                   const std::string& where);

}  // namespace velmor::test
