// The traffic file reader on any bytes, read from memory: the database is
// built from them (the reader, the airport index, the lookups), every lookup
// the scheduler makes is asked, and everything is released. A bad file may
// give fewer records, never a crash, a hang or a leak; every airport kept
// lies on the globe with an elevation in range.
#include <cmath>
#include <cstdint>

#include "data/airport_index.h"
#include "data/traffic_database.h"
#include "data/value_ranges.h"
#include "fuzz_support.h"

namespace {

void checkAirports(const velmor::TrafficDatabase& database) {
  for (const velmor::AirportRecord* a = database.airports; a != nullptr; a = a->next) {
    // From the fields the host's positions are made of; the minutes are
    // floats, so a pole may come out a rounding beyond 90 degrees.
    const double latitude = a->latitudeDegrees + a->latitudeMinutes / 60.0;
    if (!(std::fabs(latitude) <= 90.0 + 1e-4)) velmor::fuzz::fail("an airport beyond a pole was kept");
    if (a->elevation < velmor::kMinElevationMetres || a->elevation > velmor::kMaxElevationMetres) {
      velmor::fuzz::fail("an airport with an elevation out of range was kept");
    }
  }
}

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
    for (const velmor::FlightLeg* leg = plan->legs; leg != plan->legs + plan->legCount; ++leg) {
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
  checkAirports(database);
  volatile std::uint64_t found = askLookups(database);
  (void)found;
  return 0;
}
