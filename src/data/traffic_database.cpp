#include "data/traffic_database.h"

#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "os/data_paths.h"

namespace velmor {

TrafficDatabase::TrafficDatabase() { load(trafficFilePath(), taxiPathFilePath()); }

TrafficDatabase::TrafficDatabase(const char* trafficPath, const char* taxiPathPath) {
  load(trafficPath, taxiPathPath);
}

TrafficDatabase::TrafficDatabase(std::FILE* trafficFile, std::FILE* taxiPathFile) {
  trafficStatus = readTrafficStream(trafficFile, &airports, &aircraftTypes, &flightPlans, &tileSchedules);
  buildIndices();
  taxiPathStatus = readTaxiPathStream(taxiPathFile, &taxiPaths);
}

TrafficDatabase::~TrafficDatabase() {
  // Nothing refers to the records once the database is gone.
  lookup.release();
  releaseAirportIndex(&airportIndex);
  releaseTaxiPaths(taxiPaths);
  releaseTrafficLists(airports, aircraftTypes, flightPlans, tileSchedules);
}

void TrafficDatabase::load(const char* trafficPath, const char* taxiPathPath) {
  // The lists start empty and the index unbuilt (member initialisers); the
  // index is built whatever the traffic read gave, then the taxi paths are read.
  loadTrafficFile(trafficPath);
  buildIndices();
  loadTaxiPathFile(taxiPathPath);
}

void TrafficDatabase::buildIndices() {
  airportIndex = buildAirportIndex(airports);
  lookup.build(tileSchedules, flightPlans, aircraftTypes);
}

int TrafficDatabase::loadTrafficFile(const char* path) {
  trafficStatus = readTrafficFile(path, &airports, &aircraftTypes, &flightPlans, &tileSchedules);
  return 0;
}

int TrafficDatabase::loadTaxiPathFile(const char* path) {
  taxiPathStatus = readTaxiPathFile(path, &taxiPaths);
  return 0;
}

}  // namespace velmor
