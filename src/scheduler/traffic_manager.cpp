#include "scheduler/traffic_manager.h"

#include "behaviour/flight_route.h"
#include "behaviour/flight_update.h"
#include "os/heap.h"

namespace velmor {

TrafficManager::TrafficManager() = default;

TrafficManager::TrafficManager(const char* trafficPath, const char* taxiPathPath)
    : TrafficDatabase(trafficPath, taxiPathPath) {}

TrafficManager::TrafficManager(std::FILE* trafficFile, std::FILE* taxiPathFile)
    : TrafficDatabase(trafficFile, taxiPathFile) {}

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

void TrafficManager::updateFlights() {
  const FlightUpdateContext context{activeFlights, sequences, *this};
  // Each ended window moves the rebuild clock back a whole interval, so that
  // the next frame's check rebuilds.
  lastRebuildTime -= velmor::updateFlights(context) * kRebuildIntervalSeconds;
}

}  // namespace velmor
