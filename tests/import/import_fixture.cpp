/*
 * Builds the inputs the import tests share, from two sources. Data files and CSV text go through
 * the real readers into airport tables and whole worlds, while a small world with parallel
 * runways, and the plans flown in it, are assembled in code. Reader failures are recorded as test
 * failures and the helper carries on, so a caller still gets a value back.
 */
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "airport/airport_layout.h"
#include "import/aircraft_types.h"
#include "import/timetable_csv.h"
#include "world_fixture.h"

namespace velmor::test {

std::string importData(const std::string& name) { return std::string(VELMOR_IMPORT_DATA) + "/" + name; }

void writeText(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends as given on every platform; an existing file is replaced.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

import::AirportTable fixtureAirports(){import::AirportTable table;
std::string error;
// Reports on the tables stay in this local list, so a caller's own diagnostics never include them.
std::vector<world::Diagnostic> diagnostics;
EXPECT_TRUE(table.readAirports(importData("airports.csv"), &error, &diagnostics)) << error;
EXPECT_TRUE(table.readRunways(importData("runways.csv"), &error, &diagnostics)) << error;
return table;
}  // namespace velmor::test

world::WorldSource importTimetableText(const std::string& csv, std::vector<world::Diagnostic>* diagnostics,
                                       const import::ImportOptions& options, import::ImportSummary* summary) {
  // The timetable reader takes a path, so the text goes through a file, which must last until the
  // read is done.
  TempDirectory directory;
  writeText(directory.file("timetable.csv"), csv);
  import::AircraftTypeTable types;
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function returning a value.
  EXPECT_TRUE(types.read(importData("types.csv"), &error, diagnostics)) << error;
  import::Timetable timetable;
  EXPECT_TRUE(
      import::readTimetableCsv(directory.file("timetable.csv"), types, &timetable, &error, diagnostics))
      << error;
  import::ImportSummary ignored;
  return import::buildImportedWorld(timetable, fixtureAirports(), options, summary ? summary : &ignored,
                                    diagnostics);
}

namespace {

world::AirportDef airportWithRunway(const char* icao, double latitude, double longitude) {
  world::AirportDef a;
  a.icao = icao;
  a.latitudeDegrees = latitude;
  a.longitudeDegrees = longitude;
  a.elevationMetres = 180;
  // End 09 is the western one, so landing on it heads east.
  a.runways.push_back({{"09", latitude, longitude - 0.02, 0.0}, {"27", latitude, longitude + 0.02, 0.0}});
  return a;
}

}  // namespace

world::WorldSource parallelsWorld() {
  world::WorldSource w;
  world::AirportDef hub;
  hub.icao = "XPAR";
  hub.latitudeDegrees = kParallelsLatitude;
  hub.longitudeDegrees = -97.03;
  hub.elevationMetres = 180;
  hub.runways.push_back({{"18L", kParallelsLatitude + 0.016, kEastRunwayLongitude, 0.0},
                         {"36R", kParallelsLatitude - 0.016, kEastRunwayLongitude, 0.0}});
  // Spans 0.030 degrees of latitude against 0.032 for 18L, which keeps the east runway the longer.
  hub.runways.push_back({{"18R", kParallelsLatitude + 0.0155, kWestRunwayLongitude, 0.0},
                         {"36L", kParallelsLatitude - 0.0145, kWestRunwayLongitude, 0.0}});
  hub.landingRunways = {"18L", "18R"};
  hub.takeOffRunways = {"18L", "18R"};
  w.airports = {hub, airportWithRunway("XWES", kParallelsLatitude, -99.0),
                airportWithRunway("XEAS", kParallelsLatitude, -95.0)};
  // Plans from dayFromParallels refer to this aircraft by its id, 1.
  w.aircraft.push_back({1, "Jet", 450, std::nullopt, std::nullopt});
  return w;
}

world::FlightPlanDef dayFromParallels(const char* registration, const char* destination, double departure,
                                      std::size_t lane, std::uint32_t* nextId) {
  world::FlightPlanDef p;
  while (airport::laneOfStay(*nextId, 1, 2) != lane) ++*nextId;
  // Stepping past the id used keeps a second plan built with the same counter from repeating it.
  p.id = (*nextId)++;
  p.registration = registration;
  p.aircraftId = 1;
  world::LegDef out, back;
  out.departureSeconds = departure;
  out.arrivalAuto = true;
  out.destination = destination;
  out.altitudeHundreds = 300;
  // The return leg inherits the automatic arrival and the altitude; only departure and destination
  // differ.
  back = out;
  back.departureSeconds = 18 * 3600.0;
  back.destination = "XPAR";
  p.legs = {out, back};
  return p;
}

const world::Diagnostic* findingAt(const std::vector<world::Diagnostic>& diagnostics,
                                   const std::string& where) {
  for (const world::Diagnostic& d : diagnostics) {
    if (d.where.size() >= where.size() &&
        d.where.compare(d.where.size() - where.size(), where.size(), where) == 0) {
      // Points into the caller's vector, so it holds only while that vector is unchanged; the
      // first match wins.
      return &d;
    }
  }
  return nullptr;
}

}  // namespace velmor::test
