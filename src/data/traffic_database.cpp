// placeholder until the readers land
#include "data/traffic_database.h"

#include "platform/data_paths.h"

namespace velmor {

TrafficDatabase::TrafficDatabase() { load(trafficFilePath(), taxiPathFilePath()); }
TrafficDatabase::TrafficDatabase(const char* trafficPath, const char* taxiPathPath) {
  load(trafficPath, taxiPathPath);
}
TrafficDatabase::~TrafficDatabase() = default;
void TrafficDatabase::load(const char*, const char*) {}
int TrafficDatabase::loadTrafficFile(const char*) { return 0; }
int TrafficDatabase::loadTaxiPathFile(const char*) { return 0; }

}  // namespace velmor
