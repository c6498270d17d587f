// The importers on any text: as a timetable CSV, an airport or runway table
// (by its header) or a FlightGear schedule file (text that starts with '<'),
// with small fixed tables for the other inputs; then the daily loops, the
// generated taxi paths and, for small results, the compiler. Bad input may be
// refused with a message or rows reported, never crash or hang the importer.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "import/csv_table.h"
#include "import/flightgear_schedule.h"
#include "import/imported_world.h"
#include "import/timetable_csv.h"
#include "output/safe_text.h"
#include "world/world_compiler.h"
#include "world/world_json.h"

namespace {

using velmor::import::AirportTable;
using velmor::import::CsvTable;

constexpr const char* kAirports =
    "ident,latitude_deg,longitude_deg,elevation_ft,iata_code\n"
    "AAAA,47.46,8.55,1416,AAA\n"
    "BBBB,47.49,9.56,1306,\n"
    "CCCC,47.09,8.31,1400,CCC\n";
constexpr const char* kRunways =
    "airport_ident,length_ft,closed,le_ident,le_latitude_deg,le_longitude_deg,le_displaced_threshold_ft,"
    "he_ident,he_latitude_deg,he_longitude_deg,he_displaced_threshold_ft\n"
    "AAAA,12139,0,16,47.472953,8.545210,,34,47.443046,8.566784,\n"
    "BBBB,4921,0,10,47.486055,9.550942,,28,47.483944,9.570658,656\n"
    "CCCC,8202,0,04,47.083422,8.295265,,22,47.101377,8.315139,\n";
constexpr const char* kTimetable =
    "registration,title,cruise_knots,from,to,departure,arrival,days,altitude\n"
    "HB-AAA,Liner,430,AAAA,BBBB,07:00,,,FL150\n"
    "HB-AAA,Liner,430,BBBB,AAAA,08:00,,,\n"
    "HB-BBB,Light,110,CCCC,AAAA,09:00,10:00,12345,4500\n"
    "HB-BBB,Light,110,AAAA,CCCC,12:00,,12345,\n";
// The compiler follows each plan second by second through its day.
constexpr std::size_t kMostPlansCompiled = 3;

bool table(const std::string& text, const char* name, CsvTable* out) {
  std::string error;
  const bool ok = out->parse(text, name, &error);
  if (!ok && error.empty()) velmor::fuzz::fail("a table was refused without a message");
  return ok;
}

bool airportTable(const std::string& airports, const std::string& runways, AirportTable* out,
                  std::vector<velmor::world::Diagnostic>* diagnostics) {
  CsvTable a;
  CsvTable r;
  std::string error;
  if (!table(airports, "airports.csv", &a) || !table(runways, "runways.csv", &r)) return false;
  if (!out->addAirports(a, &error, diagnostics) || !out->addRunways(r, &error, diagnostics)) {
    if (error.empty()) velmor::fuzz::fail("a table was refused without a message");
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<velmor::world::Diagnostic> diagnostics;
  const std::string header = text.substr(0, text.find('\n'));
  const bool schedule = !text.empty() && text[0] == '<';
  const bool runways = !schedule && header.find("airport_ident") != std::string::npos;
  const bool airports = !schedule && !runways && header.find("latitude_deg") != std::string::npos;

  AirportTable tables;
  if (!airportTable(airports ? text : kAirports, runways ? text : kRunways, &tables, &diagnostics)) return 0;
  velmor::import::Timetable timetable;
  const velmor::import::AircraftTypeTable types;
  std::string error;
  if (schedule) {
    velmor::import::readFlightGearSchedule("schedule.xml", text, types, &timetable, &diagnostics);
  } else {
    CsvTable flights;
    if (!table(airports || runways ? kTimetable : text, "timetable.csv", &flights)) return 0;
    if (!velmor::import::readTimetable(flights, types, &timetable, &error, &diagnostics)) {
      if (error.empty()) velmor::fuzz::fail("a timetable was refused without a message");
      return 0;
    }
  }
  velmor::import::ImportSummary summary;
  const velmor::world::WorldSource world =
      velmor::import::buildImportedWorld(timetable, tables, {}, &summary, &diagnostics);
  // Whatever bytes the tables held, the source written is UTF-8 (the
  // compiler's reader takes nothing else).
  if (!velmor::output::isUtf8(velmor::world::worldToJson(world)))
    velmor::fuzz::fail("the source is not UTF-8");
  if (world.flightPlans.size() > kMostPlansCompiled) return 0;
  velmor::world::CompiledWorld compiled;
  const bool ok = velmor::world::compileWorld(world, &compiled, &diagnostics);
  if (!ok && !velmor::world::hasErrors(diagnostics)) velmor::fuzz::fail("compile failed without an error");
  return 0;
}
