// The traffic file reader on any bytes: the database is built from them (the
// reader, the airport index, the lookups), every lookup the scheduler makes
// is asked, and everything is released. A bad file may give fewer records,
// never a crash, a hang or a leak.
#include <cstdint>

#include "data/airport_index.h"
#include "data/traffic_database.h"
#include "fuzz_support.h"

namespace {

std::string gTaxiPaths;  // an empty but valid taxi path file

// Asks every question the rebuild asks, so the lookups run on what was read.
std::uint64_t askLookups(const velmor::TrafficDatabase& database) {
  std::uint64_t found = 0;
  for (const velmor::TileSchedule* t = database.tileSchedules; t != nullptr; t = t->next) {
    found += database.lookup.firstTile(t->key) != nullptr;
    for (std::uint32_t i = 0; i < t->entriesRead; ++i) {
      const velmor::FlightPlanRecord* plan = database.lookup.firstPlan(t->entries[i].flightPlanId);
      if (plan == nullptr) continue;
      found += database.lookup.firstAircraftType(plan->aircraftTypeId) != nullptr;
      for (const velmor::FlightLeg* leg = plan->legs; leg != nullptr; leg = leg->next) {
        const velmor::AirportLookup airport = velmor::findAirport(
            leg->destinationIcao, database.airportIndex.records, database.airportIndex.count);
        found += airport.status == velmor::kAirportFound;
      }
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::uint8_t kEmpty[1] = {0};
  gTaxiPaths = velmor::fuzz::writeScratch("database/taxipark.bgl", kEmpty, 0);
  velmor::fuzz::installMessageOnlyHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string traffic = velmor::fuzz::writeScratch("database/traffic.bgl", data, size);
  velmor::TrafficDatabase database(traffic.c_str(), gTaxiPaths.c_str());
  volatile std::uint64_t found = askLookups(database);
  (void)found;
  return 0;
}
