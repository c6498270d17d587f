#pragma once
// The traffic database: every list read from the two data files, the airport
// index and the lookup indices, owned from construction to destruction.
#include <cstdint>
#include <cstdio>

#include "data/airport_index.h"
#include "data/schedule_lookup.h"
#include "data/taxi_path_records.h"
#include "data/traffic_records.h"
#include "host_interface/host_types.h"

namespace velmor {

// Holds the user's position; zero at construction, used only by the manager.
class TrafficDatabaseBase {
 public:
  virtual ~TrafficDatabaseBase() = default;
  HostPosition userPosition{0.0, 0.0, 0.0};
};

class TrafficDatabase : public TrafficDatabaseBase {
 public:
  // Reads the host's data files ("database\traffic.bgl", "database\taxipark.bgl").
  TrafficDatabase();
  // Reads the given files instead; for tests and tools.
  TrafficDatabase(const char* trafficPath, const char* taxiPathPath);
  // Reads two streams open at their start instead (the fuzz targets read from
  // memory); they stay open.
  TrafficDatabase(std::FILE* trafficFile, std::FILE* taxiPathFile);
  ~TrafficDatabase() override;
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

  // Statuses of the two reads, kept for the tools (the plug-in ignores them).
  int trafficStatus = kReadOkStatus;
  int taxiPathStatus = kReadOkStatus;

  // The construction steps; the status goes to the fields above and the
  // result is always 0.
  int loadTrafficFile(const char* path);
  int loadTaxiPathFile(const char* path);

 private:
  static constexpr int kReadOkStatus = 0;
  void load(const char* trafficPath, const char* taxiPathPath);
  void buildIndices();
};

}  // namespace velmor
