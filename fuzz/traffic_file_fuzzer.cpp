// The traffic file reader on any bytes, read from memory: the database is
// built from them (the reader, the airport index, the lookups), every lookup
// the scheduler makes is asked, and everything is released. A bad file may
// give fewer records, never a crash, a hang or a leak.
#include <cstdint>

#include "data/airport_index.h"
#include "data/traffic_database.h"
#include "fuzz_support.h"

namespace {

// Asks every question the rebuild asks, so the lookups run on what was read.
// Each plan's legs are walked once: tile entries only ask for their plan, as
// a file of many entries of one long plan would otherwise cost entries × legs.
std::uint64_t askLookups(const velmor::TrafficDatabase& database) {
  std::uint64_t found = 0;
  for (const velmor::FlightPlanRecord* plan = database.flightPlans; plan != nullptr; plan = plan->next) {
    const velmor::FlightPlanRecord* first = database.lookup.firstPlan(plan->flightPlanId);
    if (first == nullptr || first->flightPlanId != plan->flightPlanId) {
      velmor::fuzz::fail("a plan read is not found by its identifier");
    }
    found += database.lookup.firstAircraftType(plan->aircraftTypeId) != nullptr;
    for (const velmor::FlightLeg* leg = plan->legs; leg != nullptr; leg = leg->next) {
      const velmor::AirportLookup airport = velmor::findAirport(
          leg->destinationIcao, database.airportIndex.records, database.airportIndex.count);
      found += airport.status == velmor::kAirportFound;
    }
  }
  for (const velmor::TileSchedule* t = database.tileSchedules; t != nullptr; t = t->next) {
    const velmor::TileSchedule* first = database.lookup.firstTile(t->key);
    if (first == nullptr || first->key.column != t->key.column || first->key.row != t->key.row) {
      velmor::fuzz::fail("a tile read is not found by its key");
    }
    for (std::uint32_t i = 0; i < t->entriesRead; ++i) {
      found += database.lookup.firstPlan(t->entries[i].flightPlanId) != nullptr;
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velmor::fuzz::installMessageOnlyHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velmor::fuzz::MemoryFile traffic(data, size);
  const velmor::fuzz::MemoryFile taxiPaths(nullptr, 0);  // an empty taxi path file
  velmor::TrafficDatabase database(traffic.get(), taxiPaths.get());
  volatile std::uint64_t found = askLookups(database);
  (void)found;
  return 0;
}
