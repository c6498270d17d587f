#pragma once
// The traffic database: every list read from the two data files, the airport
// index and the lookup indices, owned from construction to destruction. The
// records live in one RecordArena, released with the database.
#include <cstdint>
#include <cstdio>

#include "data/airport_index.h"
#include "data/read_report.h"
#include "data/record_arena.h"
#include "data/schedule_lookup.h"
#include "data/taxi_path_lookup.h"
#include "data/taxi_path_records.h"
#include "data/traffic_file.h"
#include "data/traffic_records.h"

namespace velmor {

class TrafficDatabase {
 public:
  // Reads the host's data files ("database\traffic.bgl", "database\taxipark.bgl").
  TrafficDatabase();
  // Reads the given files instead; for tests and tools.
  TrafficDatabase(const char* trafficPath, const char* taxiPathPath);
  // Reads two streams open at their start instead (the fuzz targets read from
  // memory); they stay open.
  TrafficDatabase(std::FILE* trafficFile, std::FILE* taxiPathFile);
  ~TrafficDatabase();
  TrafficDatabase(const TrafficDatabase&) = delete;
  TrafficDatabase& operator=(const TrafficDatabase&) = delete;

  AirportRecord* airports = nullptr;
  AircraftTypeRecord* aircraftTypes = nullptr;
  FlightPlanRecord* flightPlans = nullptr;
  TileSchedule* tileSchedules = nullptr;
  TaxiPath* taxiPaths = nullptr;
  AirportIndex airportIndex{nullptr, 0};
  // First record of each key in file order, so lookups cost a search, not a
  // walk of the whole list.
  ScheduleLookup lookup;
  // The first taxi path of each airport code, number and kind, likewise;
  // built once the taxi paths are read.
  TaxiPathLookup taxiPathLookup;

  // How the file's flights fly, as its header's mark says.
  FlightProfile flightProfile = FlightProfile::kWritten;

  // Statuses of the two reads, kept for the tools (the plug-in ignores them).
  int trafficStatus = kReadOk;
  int taxiPathStatus = kReadOk;

  // The construction steps: each reads its file and shows the reader's
  // messages through the host; the status goes to the fields above and the
  // result is always 0.
  int loadTrafficFile(const char* path);
  int loadTaxiPathFile(const char* path);

  // Where the records live; what is built over them after load (the legs'
  // time index) lives there too.
  RecordArena& storage() { return storage_; }

 private:
  void load(const char* trafficPath, const char* taxiPathPath);
  void buildIndices();
  // What the traffic read gives the plans' index; set `refused` (walk the
  // list) unless the read started from an empty list.
  TrafficLists trafficLists();
  RecordArena storage_;
  PlanOrder planOrder_;
};

// Shows every message of `report` through the host, in order.
void showReadMessages(const ReadReport& report);

}  // namespace velmor
