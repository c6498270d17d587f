#pragma once
// Small worlds written with our writer, the lists read back by the readers,
// and a flat description of those lists for comparing whole reads.
#include <string>
#include <type_traits>
#include <vector>

#include "data/record_arena.h"
#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "writer/bgl_writer.h"

namespace velmor::test {

// Three airports, three aircraft types, two plans of two legs, two tiles.
writer::TrafficFileSource smallTraffic();
// Two paths of two nodes and one of none.
writer::TaxiPathFileSource smallTaxiPaths();

// The four traffic lists read from one file, released at the end of scope.
// The reader's messages are shown through the host, as the database shows
// them.
struct TrafficLists {
  explicit TrafficLists(const std::string& path);
  ~TrafficLists() = default;
  TrafficLists(const TrafficLists&) = delete;
  TrafficLists& operator=(const TrafficLists&) = delete;

  int status;
  RecordArena storage;
  ReadReport report;
  AirportRecord* airports = nullptr;
  AircraftTypeRecord* aircraftTypes = nullptr;
  FlightPlanRecord* flightPlans = nullptr;
  TileSchedule* tileSchedules = nullptr;
};

struct TaxiPathList {
  // Progress lines go to `progressPath` (a file in the test's folder).
  TaxiPathList(const std::string& path, const std::string& progressPath);
  ~TaxiPathList() = default;
  TaxiPathList(const TaxiPathList&) = delete;
  TaxiPathList& operator=(const TaxiPathList&) = delete;

  int status;
  RecordArena storage;
  ReadReport report;
  TaxiPath* paths = nullptr;
};

// One line per record read (a plan and each of its legs are separate lines),
// in list order, so a partial read can be checked to be a prefix of a whole one.
std::vector<std::string> describe(const TrafficLists& lists);
std::vector<std::string> describe(const TaxiPath* paths);

template <typename Record>
int listLength(const Record* head) {
  if constexpr (std::is_same_v<Record, TileScheduleEntry>) {
    static_assert(!std::is_same_v<Record, TileScheduleEntry>, "entries are an array: use entriesRead");
  }
  int length = 0;
  for (; head != nullptr; head = head->next) ++length;
  return length;
}

}  // namespace velmor::test
