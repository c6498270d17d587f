// placeholder until the scheduler lands
#include "scheduler/traffic_manager.h"

namespace velmor {

TrafficManager::TrafficManager() = default;
TrafficManager::TrafficManager(const char* trafficPath, const char* taxiPathPath)
    : TrafficDatabase(trafficPath, taxiPathPath) {}
TrafficManager::~TrafficManager() = default;
void TrafficManager::checkForRebuild() {}
void TrafficManager::updateFlights() {}

}  // namespace velmor
