// The importers on tables a careless or hostile source hands them: text in
// Latin-1 that says nothing of it, and rows whose values the plug-in or the
// compiler cannot take. Each such row is reported by file and line and left
// out; the rest is imported, read as the file meant it.
#include <gtest/gtest.h>

#include <tuple>

#include "airport/runway_configuration.h"
#include "import/csv_table.h"
#include "import/flightgear_schedule.h"
#include "import/timetable_csv.h"
#include "import_fixture.h"
#include "output/safe_text.h"

namespace velmor::import {
namespace {

std::string messagesOf(const std::vector<world::Diagnostic>& diagnostics) {
  std::string text;
  for (const world::Diagnostic& d : diagnostics) text += world::formatDiagnostic(d) + "\n";
  return text;
}

// A Latin-1 letter in a spreadsheet's CSV and in a schedule file without an
// encoding: read as the letter, with one warning naming the line.
TEST(HostileTables, TextThatIsNotUtf8IsReadAsLatin1AndTheLineNamed) {
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world = test::importTimetableText(
      "registration,title,cruise_knots,from,to,departure\n"
      "HB-ABC,Cessna D\xFC"
      "bendorf,120,LSZH,LSZR,07:00\n"
      "HB-ABC,Cessna D\xFC"
      "bendorf,120,LSZR,LSZH,09:00\n",
      &diagnostics);
  ASSERT_EQ(world.aircraft.size(), 1u) << messagesOf(diagnostics);
  EXPECT_EQ(world.aircraft[0].title,
            "Cessna D\xC3\xBC"
            "bendorf");
  const world::Diagnostic* note = test::findingAt(diagnostics, "line 2");
  ASSERT_NE(note, nullptr) << messagesOf(diagnostics);
  EXPECT_NE(note->message.find("read as Latin-1"), std::string::npos);

  const struct {
    const char* declaration;
    bool warned;
  } files[] = {
      {"", true},
      {"<?xml version=\"1.0\"?>\n", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", true},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.declaration);
    const std::string text = std::string(file.declaration) +
                             "<trafficlist>\n<aircraft><required-aircraft>K</required-aircraft>\n"
                             "<actype>Cessna D\xFC"
                             "bendorf</actype><registration>HB-\xC4"
                             "BC</registration>\n"
                             "</aircraft></trafficlist>\n";
    Timetable timetable;
    std::vector<world::Diagnostic> found;
    ASSERT_TRUE(readFlightGearSchedule("f.xml", text, AircraftTypeTable{}, &timetable, &found))
        << messagesOf(found);
    ASSERT_EQ(timetable.aircraft.size(), 1u) << messagesOf(found);
    EXPECT_EQ(timetable.aircraft[0].title,
              "Cessna D\xC3\xBC"
              "bendorf");
    EXPECT_EQ(timetable.aircraft[0].registration,
              "HB-\xC3\x84"
              "BC");
    const std::string line = file.declaration[0] == '\0' ? "f.xml: line 3" : "f.xml: line 4";
    bool named = false;
    for (const world::Diagnostic& d : found) named = named || d.where == line;
    EXPECT_EQ(named, file.warned) << messagesOf(found);
  }
  // UTF-16, which the parser reads itself, is not taken for Latin-1.
  const std::string utf8 =
      "<?xml version=\"1.0\"?><trafficlist><aircraft><required-aircraft>K</required-aircraft>"
      "<actype>Cessna D\xC3\xBC"
      "bendorf</actype><registration>HB-ABC</registration></aircraft></trafficlist>";
  std::string utf16 = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const unsigned unit = byte == 0xC3 ? 0xFC : byte;  // the only letter outside ASCII
    if (byte == 0xBC && i > 0 && static_cast<unsigned char>(utf8[i - 1]) == 0xC3) continue;
    utf16 += static_cast<char>(unit);
    utf16 += '\0';
  }
  Timetable wide;
  std::vector<world::Diagnostic> found;
  ASSERT_TRUE(readFlightGearSchedule("w.xml", utf16, AircraftTypeTable{}, &wide, &found))
      << messagesOf(found);
  ASSERT_EQ(wide.aircraft.size(), 1u) << messagesOf(found);
  EXPECT_EQ(wide.aircraft[0].title,
            "Cessna D\xC3\xBC"
            "bendorf");
  EXPECT_TRUE(found.empty()) << messagesOf(found);
}

// Rows whose texts the traffic file or the host cannot take: each reported
// by its line and left out, the good row after them kept.
TEST(HostileTables, TimetableRowsWithTextsTheHostCannotTakeAreLeftOut) {
  const struct {
    const char* name;
    std::string registration;
    std::string title;
    const char* messagePart;
  } cases[] = {
      {"title of 101 bytes", "HB-AAA", std::string(101, 'T'), "has 101 bytes; the host gets at most 100"},
      {"NUL in a title", "HB-AAA", std::string("Lin\0er", 6),
       "title \"Lin\\x00er\" holds a control character"},
      {"escape in a title", "HB-AAA", "Lin\x1B[2Jer", "holds a control character"},
      {"bell in a registration",
       "HB-\x07"
       "AA",
       "Liner", "registration \"HB-\\x07AA\" holds a control"},
      {"registration of 9 bytes", "HB-AAAAAA", "Liner", "must have 1 to 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<world::Diagnostic> diagnostics;
    const world::WorldSource world = test::importTimetableText(
        "registration,title,cruise_knots,from,to,departure\n" + c.registration + "," + c.title +
            ",300,LSZH,LSZR,07:00\nHB-BBB,Kept,300,LSZH,LSZR,08:00\nHB-BBB,Kept,300,LSZR,LSZH,10:00\n",
        &diagnostics);
    const world::Diagnostic* found = test::findingAt(diagnostics, "line 2");
    ASSERT_NE(found, nullptr) << messagesOf(diagnostics);
    EXPECT_NE(found->message.find(c.messagePart), std::string::npos) << found->message;
    EXPECT_NE(found->message.find("left out"), std::string::npos) << found->message;
    ASSERT_EQ(world.aircraft.size(), 1u) << messagesOf(diagnostics);
    EXPECT_EQ(world.aircraft[0].title, "Kept");
  }
}

// An airport row whose elevation no int of metres holds, and runway rows
// with an end where the airport is not: left out by line, so that neither a
// wrapped elevation nor stands hundreds of miles away reach the world.
TEST(HostileTables, AirportAndRunwayRowsOutOfPlaceAreLeftOutByLine) {
  const std::string airports =
      "ident,latitude_deg,longitude_deg,elevation_ft\n"
      "LSZH,47.458056,8.548056,1416\n"
      "HIGH,47.0,8.0,1e12\n"
      "HUGE,47.0,8.0,1e300\n"
      "WORD,47.0,8.0,high\n"
      "DEEP,47.0,8.0,-4000\n";
  const std::string runways =
      "airport_ident,length_ft,closed,le_ident,le_latitude_deg,le_longitude_deg,he_ident,he_latitude_deg,"
      "he_longitude_deg\n"
      "LSZH,12139,0,16,47.472953,8.545210,34,47.443046,8.566784\n"
      "LSZH,40000,0,10,0,0,28,47.460102,8.553548\n"
      "LSZH,40000,0,14,47.48,8.53,32,-47.48,-171.47\n"
      "LSZH,8202,0,09,47.462296,-8.520452,27,47.460102,-8.553548\n";
  CsvTable airportTable;
  CsvTable runwayTable;
  std::string error;
  ASSERT_TRUE(airportTable.parse(airports, "airports.csv", &error)) << error;
  ASSERT_TRUE(runwayTable.parse(runways, "runways.csv", &error)) << error;
  AirportTable table;
  std::vector<world::Diagnostic> diagnostics;
  ASSERT_TRUE(table.addAirports(airportTable, &error, &diagnostics)) << error;
  ASSERT_TRUE(table.addRunways(runwayTable, &error, &diagnostics)) << error;

  EXPECT_EQ(table.size(), 1u) << messagesOf(diagnostics);
  for (const char* line :
       {"airports.csv: line 3", "airports.csv: line 4", "airports.csv: line 5", "airports.csv: line 6"}) {
    const world::Diagnostic* found = test::findingAt(diagnostics, line);
    ASSERT_NE(found, nullptr) << line << "\n" << messagesOf(diagnostics);
    EXPECT_NE(found->message.find("is not a number of feet from -3281 to 32808; the airport is left out"),
              std::string::npos)
        << found->message;
  }
  const struct {
    const char* line;
    const char* messagePart;
  } runwayCases[] = {
      {"runways.csv: line 3", "runway 10/28 of LSZH: its le end (0.000000, 0.000000) lies 2882.37 nm"},
      {"runways.csv: line 4", "runway 14/32 of LSZH: its he end"},
      {"runways.csv: line 5", "runway 09/27 of LSZH: its le end"},
  };
  for (const auto& c : runwayCases) {
    const world::Diagnostic* found = test::findingAt(diagnostics, c.line);
    ASSERT_NE(found, nullptr) << c.line << "\n" << messagesOf(diagnostics);
    EXPECT_NE(found->message.find(c.messagePart), std::string::npos) << found->message;
    EXPECT_NE(found->message.find("the runway is left out"), std::string::npos) << found->message;
  }
  // The runway in use is the one runway in place, not the longest.
  ASSERT_NE(table.find("LSZH"), nullptr);
  EXPECT_EQ(table.runwayCount(), 1u);
  std::vector<airport::RunwaySurface> surfaces;
  for (const Runway& r : table.find("LSZH")->runways) {
    surfaces.push_back(
        {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
         {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
  }
  const std::optional<airport::RunwayConfiguration> inUse = airport::configureRunways(surfaces, std::nullopt);
  ASSERT_TRUE(inUse.has_value());
  ASSERT_EQ(inUse->runways.size(), 1u);
  EXPECT_EQ(inUse->runways.front().direction.name, "16/34");
}

// Past 65,535 title and speed pairs the traffic file has no aircraft id
// left: the aircraft beyond are left out, named, instead of flying the
// first aircraft's model.
TEST(HostileTables, AircraftBeyondTheLastIdAreLeftOutNotGivenAnotherModel) {
  constexpr std::size_t kAircraft = 65537;
  Timetable timetable;
  timetable.files.push_back("t.csv");
  for (std::size_t i = 0; i < kAircraft; ++i) {
    const std::string key = "R" + std::to_string(i);
    ScheduledAircraft aircraft;
    aircraft.where = "t.csv: line " + std::to_string(i + 2);
    aircraft.chainKey = key;
    aircraft.registration = key;
    aircraft.title = "Model " + std::to_string(i);
    aircraft.cruiseKnots = 300;
    timetable.aircraft.push_back(aircraft);
    for (const auto& [from, to, departure] :
         {std::tuple{"LSZH", "LSZR", 7 * 3600}, {"LSZR", "LSZH", 10 * 3600}}) {
      ScheduledFlight flight;
      flight.file = 0;
      flight.line = static_cast<std::uint32_t>(i + 2);
      flight.chainKey = key;
      flight.from = from;
      flight.to = to;
      flight.departureSeconds = static_cast<std::uint32_t>(departure);
      timetable.flights.push_back(flight);
    }
  }
  ImportOptions options;
  options.taxiPaths = false;
  ImportSummary summary;
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world =
      buildImportedWorld(timetable, test::fixtureAirports(), options, &summary, &diagnostics);
  ASSERT_EQ(world.aircraft.size(), 65535u);
  EXPECT_EQ(world.flightPlans.size(), 65535u);
  for (const world::FlightPlanDef& plan : world.flightPlans) {
    ASSERT_EQ(world.aircraft[plan.aircraftId].title, "Model " + plan.registration.substr(1));
  }
  const world::Diagnostic* found = test::findingAt(diagnostics, "t.csv: line 65537");
  ASSERT_NE(found, nullptr) << messagesOf(diagnostics);
  EXPECT_NE(found->message.find("2 aircraft (the first named here)"), std::string::npos) << found->message;
  EXPECT_EQ(summary.flightsLeftOut, 4u);
}

}  // namespace
}  // namespace velmor::import
