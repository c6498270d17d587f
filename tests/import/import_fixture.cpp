/*
 * Turns the fixture tables and timetable text into inputs for the import tests. A timetable given
 * as text goes through a temporary file, is read with the fixture's type table and is then built
 * into a world with the fixture's airports. Reports from reading and building end up in the
 * caller's one list, where findingAt() looks them up. A failed read marks the test as failed but
 * does not stop it.
 */
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "import/aircraft_types.h"
#include "import/timetable_csv.h"
#include "world_fixture.h"

namespace velmor::test {

std::string importData(const std::string& name) { return std::string(VELMOR_IMPORT_DATA) + "/" + name; }

void writeText(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends exactly as the test wrote them.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

import::AirportTable fixtureAirports(){import::AirportTable table;
std::string error;
// Reports about the airport tables stay here, so they cannot disturb tests that count the
// importer's diagnostics.
std::vector<world::Diagnostic> diagnostics;
EXPECT_TRUE(table.readAirports(importData("airports.csv"), &error, &diagnostics)) << error;
EXPECT_TRUE(table.readRunways(importData("runways.csv"), &error, &diagnostics)) << error;
return table;
}  // namespace velmor::test

world::WorldSource importTimetableText(const std::string& csv, std::vector<world::Diagnostic>* diagnostics,
                                       const import::ImportOptions& options, import::ImportSummary* summary) {
  TempDirectory directory;
  writeText(directory.file("timetable.csv"), csv);
  import::AircraftTypeTable types;
  std::string error;
  EXPECT_TRUE(types.read(importData("types.csv"), &error, diagnostics)) << error;
  import::Timetable timetable;
  EXPECT_TRUE(
      import::readTimetableCsv(directory.file("timetable.csv"), types, &timetable, &error, diagnostics))
      << error;
  import::ImportSummary ignored;
  return import::buildImportedWorld(timetable, fixtureAirports(), options, summary ? summary : &ignored,
                                    diagnostics);
}

const world::Diagnostic* findingAt(const std::vector<world::Diagnostic>& diagnostics,
                                   const std::string& where) {
  for (const world::Diagnostic& d : diagnostics) {
    // The length test keeps the subtraction below from wrapping when `where` is the longer text.
    if (d.where.size() >= where.size() &&
        d.where.compare(d.where.size() - where.size(), where.size(), where) == 0) {
      return &d;
    }
  }
  return nullptr;
}

}  // namespace velmor::test
