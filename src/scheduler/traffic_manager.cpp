#include "scheduler/traffic_manager.h"

#include <cstdio>

#include "behaviour/flight_route.h"
#include "behaviour/flight_update.h"
#include "flight_model/leg_time_index.h"
#include "host_interface/host_services.h"
#include "os/heap.h"

namespace velmor {

namespace {

// Each plan's legs indexed by time, in the database's storage, so that
// resolution costs a search instead of a walk of the legs.
void indexLegs(TrafficDatabase& database) {
  LegTimeIndexer indexer;
  for (FlightPlanRecord* plan = database.flightPlans; plan != nullptr; plan = plan->next) {
    if (!indexer.build(*plan, database.storage())) {
      char message[192];
      std::snprintf(message, sizeof message,
                    "traffic.bgl: memory ran out while indexing the legs of the flight plans; flight plan %u "
                    "(%.8s) and the plans after it show no traffic",
                    static_cast<unsigned>(plan->flightPlanId), plan->registration);
      HostShowMessage(message, kMessageKind);
      return;
    }
  }
}

}  // namespace

TrafficManager::TrafficManager() { indexLegs(database); }

TrafficManager::TrafficManager(const char* trafficPath, const char* taxiPathPath)
    : database(trafficPath, taxiPathPath) {
  indexLegs(database);
}

TrafficManager::TrafficManager(std::FILE* trafficFile, std::FILE* taxiPathFile)
    : database(trafficFile, taxiPathFile) {
  indexLegs(database);
}

TrafficManager::~TrafficManager() {
  // The sequence states first, then the host objects, then the table.
  releaseBlock(sequences);
  sequences = nullptr;
  sequenceCount = 0;
  if (activeFlights.storage != nullptr) {
    for (std::int32_t i = 0; i < activeFlights.count; ++i) destroyHostObject(activeFlights[i]);
  }
  releaseActiveFlightTable(activeFlights);
}

void TrafficManager::runFrame() {
  checkForRebuild();
  // The clock and the user's tile are this frame's, read by the check.
  if (updateFlights() > 0) rebuildIfDue(lastFrameClock);
}

std::int32_t TrafficManager::updateFlights() {
  const FlightUpdateContext context{activeFlights, sequences, database};
  // Each ended window moves the rebuild clock back a whole interval, so that
  // the next check rebuilds.
  const std::int32_t ended = velmor::updateFlights(context);
  lastRebuildTime -= ended * kRebuildIntervalSeconds;
  return ended;
}

}  // namespace velmor
