/*
 * Supplies the small worlds that tests encode into files, reads such files back and turns the
 * resulting lists into text. A source structure goes through the writer to a path, and a list
 * structure's constructor runs the reader on that path and then shows the messages collected in
 * its report. The records belong to the storage inside the list structure, so they must not be
 * used after it is gone. The description functions copy values into strings, which can be compared
 * line by line with those of another read.
 */
#include "traffic_fixtures.h"

#include <cstdio>
#include <sstream>

#include "data/traffic_database.h"

namespace velmor::test {

using namespace velmor::writer;

// Tests rely on the positions and counts here, as well as on the edge values: airports out of
// sorted order, a type identifier that wraps, a negative elevation and a registration of exactly 8
// characters.
TrafficFileSource smallTraffic() {
  TrafficFileSource source;
  source.airports = {{"KSEA", packLatitude(47.449), packLongitude(-122.309), 132},
                     {"EDDF", packLatitude(50.033), packLongitude(8.570), 111},
                     {"K12", packLatitude(45.0), packLongitude(-100.0), -3}};
  source.aircraft = {{0, 450, "Airliner 737-800 House", std::nullopt},
                     {7, 140, "Piston Single", std::nullopt},
                     {65535, 300, "Wrapped Id", std::nullopt}};
  source.flightPlans = {{100,
                         0,
                         "N737VT",
                         static_cast<std::uint16_t>((6 << 8) | 100),
                         {{packTime(7 * 3600, 6), packTime(10 * 3600, 6), "EDDF", 350, 12, 0},
                          {packTime(12 * 3600, 6), packTime(15 * 3600, 6), "KSEA", 370, 16383, 3}},
                         std::nullopt},
                        {200,
                         7,
                         "ABCDEFGH",
                         static_cast<std::uint16_t>((7 << 8) | 50),
                         {{packTime(3600, 7), packTime(7200, 7), "K12", 45, 3, 0},
                          {packTime(9000, 7), packTime(9500, 7), "KSEA", 1023, 0, 1}},
                         std::nullopt}};
  // Entries name plans by the identifiers 100 and 200 above. The tile with a single entry has to
  // stay last, because the test of a tile cut short relies on the file ending after it.
  source.tiles = {
      {62,
       90,
       {{100, packTime(6 * 3600, 6), packTime(8 * 3600, 6)}, {200, packTime(100, 7), packTime(99, 7)}},
       std::nullopt},
      {201, 56, {{100, packTime(9 * 3600, 6), packTime(11 * 3600, 6)}}, std::nullopt}};
  return source;
}

// The paths have two nodes, one node and none. The first two share code and number and differ in
// their letter, one upper case and one lower case.
TaxiPathFileSource smallTaxiPaths() {
  TaxiPathFileSource source;
  source.paths = {
      {"KSEA",
       'A',
       12,
       170820.5,
       -440312.25,
       {{1, 0, 3.14159, 5200.0, 170900.0, -440312.0}, {22, 9, 1.5707963, 800.5, 170900.0, -440300.0}},
       std::nullopt},
      {"KSEA", 'd', 12, 170850.0, -440310.0, {{30, 0, 0.25, 1200.0, 170860.0, -440305.0}}, std::nullopt},
      {"EDDF", 'D', 4, 180118.8, 30852.0, {}, std::nullopt}};
  return source;
}

TrafficLists::TrafficLists(const std::string& path) {
  // The list heads are already null here from their member initialisers. The reader's argument
  // type needs its namespace spelled out, since inside this constructor the plain name means the
  // structure being built.
  status =
      readTrafficFile(path.c_str(), storage,
                      velmor::TrafficLists{&airports, &aircraftTypes, &flightPlans, &tileSchedules}, &report);
  showReadMessages(report);
}

TaxiPathList::TaxiPathList(const std::string& path, const std::string& progressPath) {
  std::FILE* progress = std::fopen(progressPath.c_str(), "wb");
  status = readTaxiPathFile(path.c_str(), storage, &paths, &report, progress);
  // Closing flushes the progress lines, so a test can read them once the constructor returns. The
  // check is needed because fclose must not be given null, which fopen returns on failure.
  if (progress != nullptr) std::fclose(progress);
  showReadMessages(report);
}

std::vector<std::string> describe(const TrafficLists& lists) {
  std::vector<std::string> lines;
  auto line = [&](auto&&... parts) {
    std::ostringstream out;
    // 17 significant digits tell any two different finite doubles apart, so equal lines mean equal
    // values.
    out.precision(17);
    ((out << parts << ' '), ...);
    lines.push_back(out.str());
  };
  for (const AirportRecord* a = lists.airports; a != nullptr; a = a->next) {
    line("airport", a->icao, a->latitudeDegrees, a->latitudeMinutes, a->longitudeDegrees, a->longitudeMinutes,
         a->elevation);
  }
  for (const AircraftTypeRecord* t = lists.aircraftTypes; t != nullptr; t = t->next) {
    line("type", t->typeId, t->cruiseKnots, t->title);
  }
  for (const FlightPlanRecord* p = lists.flightPlans; p != nullptr; p = p->next) {
    // The conversion to int prints a number even where the field is a character type. The
    // registration is copied as 8 bytes and then cut at the first NUL, so ABCDEFGH stays whole
    // without a terminator and N737VT ends after six.
    line("plan", p->flightPlanId, p->aircraftTypeId, int{p->periodCode},
         std::string(p->registration, 8).c_str());
    for (const FlightLeg* l = p->legs; l != p->legs + p->legCount; ++l) {
      line("leg", l->departureTime, l->arrivalTime, l->altitude, l->number,
           std::string(l->destinationIcao, strnlen(l->destinationIcao, 4)).c_str());
    }
  }
  for (const TileSchedule* t = lists.tileSchedules; t != nullptr; t = t->next) {
    // Prints the announced count, so a tile cut within its entries still gives the same line as in
    // a whole read; the loop below covers only the entries that were read.
    line("tile", t->key.column, t->key.row, t->entryCount);
    for (std::uint32_t i = 0; i < t->entriesRead; ++i) {
      const TileScheduleEntry& e = t->entries[i];
      line("entry", e.flightPlanId, e.startTime(), e.endTime());
    }
  }
  return lines;
}

std::vector<std::string> describe(const TaxiPath* paths) {
  std::vector<std::string> lines;
  for (const TaxiPath* p = paths; p != nullptr; p = p->next) {
    std::ostringstream out;
    out.precision(17);
    out << "path " << p->icao << ' ' << p->letter << ' ' << p->number << ' ' << p->originLatitude << ' '
        << p->originLongitude;
    lines.push_back(out.str());
    // Nodes are linked, unlike a plan's legs, so a path with none gives only its own line.
    for (const TaxiPathNode* n = p->nodes; n != nullptr; n = n->next) {
      std::ostringstream node;
      node.precision(17);
      node << "node " << n->kind << ' ' << n->heading << ' ' << n->length << ' ' << n->endLatitude << ' '
           << n->endLongitude;
      lines.push_back(node.str());
    }
  }
  return lines;
}

}  // namespace velmor::test
