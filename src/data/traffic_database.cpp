#include "data/traffic_database.h"

#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "host_interface/host_services.h"
#include "os/data_paths.h"

namespace velmor {

void showReadMessages(const ReadReport& report) {
  for (int i = 0; i < report.messageCount; ++i) HostShowMessage(report.messages[i], kMessageKind);
}

TrafficDatabase::TrafficDatabase() { load(trafficFilePath(), taxiPathFilePath()); }

TrafficDatabase::TrafficDatabase(const char* trafficPath, const char* taxiPathPath) {
  load(trafficPath, taxiPathPath);
}

TrafficDatabase::~TrafficDatabase() {
  // Nothing refers to the records once the database is gone.
  lookup.release();
  taxiPathLookup.release();
  releaseAirportIndex(&airportIndex);
  releasePlanOrder(&planOrder_);
}

TrafficLists TrafficDatabase::trafficLists() {
  // The order must hold every plan of the list.
  releasePlanOrder(&planOrder_);
  planOrder_.refused = flightPlans != nullptr;
  return TrafficLists{&airports, &aircraftTypes, &flightPlans, &tileSchedules, &planOrder_, &flightProfile};
}

TrafficDatabase::TrafficDatabase(std::FILE* trafficFile, std::FILE* taxiPathFile) {
  ReadReport traffic;
  trafficStatus = readTrafficStream(trafficFile, storage_, trafficLists(), &traffic);
  showReadMessages(traffic);
  buildIndices();
  ReadReport taxi;
  taxiPathStatus = readTaxiPathStream(taxiPathFile, storage_, &taxiPaths, &taxi);
  showReadMessages(taxi);
  taxiPathLookup.build(taxiPaths);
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
  // The plans as the read noted them when it could, else from a walk.
  const bool looked = planOrder_.refused ? lookup.build(tileSchedules, flightPlans, aircraftTypes)
                                         : lookup.build(tileSchedules, planOrder_, aircraftTypes);
  releasePlanOrder(&planOrder_);
  planOrder_.refused = true;
  if (airportIndex.records == nullptr || !looked) {
    HostShowMessage("traffic.bgl: memory ran out while indexing the records read; no traffic is shown",
                    kMessageKind);
    releaseAirportIndex(&airportIndex);
    lookup.release();
  }
}

int TrafficDatabase::loadTrafficFile(const char* path) {
  ReadReport report;
  trafficStatus = readTrafficFile(path, storage_, trafficLists(), &report);
  showReadMessages(report);
  return 0;
}

int TrafficDatabase::loadTaxiPathFile(const char* path) {
  ReadReport report;
  taxiPathStatus = readTaxiPathFile(path, storage_, &taxiPaths, &report);
  showReadMessages(report);
  // Without room for the index the sequences walk the list: the same answers.
  taxiPathLookup.build(taxiPaths);
  return 0;
}

}  // namespace velmor
