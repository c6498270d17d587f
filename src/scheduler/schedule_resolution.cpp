// Schedule resolution: one active flight per tile index entry, with the leg
// of its plan that is in flight at the entry's start and the leg after it.
#include <cstring>

#include "flight_model/schedule_line.h"
#include "scheduler/traffic_manager.h"

namespace velmor {
namespace {

constexpr std::size_t kIcaoBytes = 5;
constexpr std::size_t kRegistrationCharacters = 8;

// A new flight: no host object, every armed-or-push flag and gearUp set.
ActiveFlight newFlight(const TileScheduleEntry& entry) {
  ActiveFlight flight{};
  flight.needsPush = 1;
  flight.arrivalArmed = 1;
  flight.advanceArmed = 1;
  flight.departureArmed = 1;
  flight.gearUp = 1;
  flight.windowStart = entry.startTime + 1u;
  flight.windowEnd = entry.endTime;
  return flight;
}

// Entries in the tile's list, never more than it announces.
std::uint32_t listedEntries(const TileSchedule& tile) {
  std::uint32_t listed = 0;
  for (const TileScheduleEntry* entry = tile.entries; entry != nullptr && listed < tile.entryCount;
       entry = entry->next) {
    ++listed;
  }
  return listed;
}

}  // namespace

int TrafficManager::activateTile(TileKey key) {
  const TileSchedule* tile = lookup.firstTile(key);
  if (tile == nullptr) return 1;

  // One growth per tile. The table grows by the entries the tile really holds
  // (its entryCount in a complete file), so a count announced by a truncated
  // file cannot make it reserve memory for entries that are not there. When
  // the heap refuses, the tile adds nothing and the table stays as it was.
  const std::uint32_t listed = listedEntries(*tile);
  if (listed == 0) return 0;
  if (listed > static_cast<std::uint32_t>(INT32_MAX - activeFlights.count)) return 0;
  if (!growActiveFlightTable(activeFlights, static_cast<std::int32_t>(listed))) return 0;

  const TileScheduleEntry* entry = tile->entries;
  for (std::uint32_t i = 0; i < listed; ++i, entry = entry->next) {
    ActiveFlight& flight = activeFlights[activeFlights.count];
    flight = newFlight(*entry);
    flight.flightPlanId = entry->flightPlanId;
    resolveCurrentLeg(flight, entry->flightPlanId, entry->startTime);
    activeFlights.count += 1;
  }
  return 0;
}

int TrafficManager::resolveCurrentLeg(ActiveFlight& flight, std::uint32_t flightPlanId,
                                      std::uint32_t startTime) {
  const FlightPlanRecord* plan = lookup.firstPlan(flightPlanId);
  if (plan == nullptr) return 1;

  // Period codes 8 to 15 have no period: periodHours 0, never placed.
  const std::uint32_t period = periodSecondsOfCode(plan->periodCode);
  const std::uint32_t hours = period / 3600u;
  flight.aircraftTypeId = plan->aircraftTypeId;
  std::memcpy(flight.registration, plan->registration, kRegistrationCharacters);
  flight.registration[kRegistrationCharacters] = '\0';
  flight.periodHours = static_cast<std::uint8_t>(hours);

  // The legs laid on one forward time line: a departure before the previous
  // arrival, or an arrival before its own departure, is one period later.
  const std::uint32_t s = startTime;
  std::int64_t previousArrival = 0;
  char previousDestination[kIcaoBytes] = {};
  bool fromLastLeg = false;
  for (const FlightLeg* leg = plan->legs; leg != nullptr; leg = leg->next) {
    const LegOnLine onLine = layLegOnLine(leg->departureTime, leg->arrivalTime, previousArrival, period);
    previousArrival = onLine.arrival;

    // Strict bounds; s + P finds a leg the plan reaches after wrapping. The
    // scan runs on, so a later match overwrites an earlier one.
    if (legInFlightAt(onLine, s, period)) {
      if (previousDestination[0] == '\0') fromLastLeg = true;
      flight.legDeparture = leg->departureTime;
      flight.legArrival = leg->arrivalTime;
      flight.legAltitude = leg->altitude;
      flight.legNumber = leg->number;
      std::memcpy(flight.departureIcao, previousDestination, kIcaoBytes);
      std::memcpy(flight.arrivalIcao, leg->destinationIcao, kIcaoBytes);
      const FlightLeg& following = leg->next != nullptr ? *leg->next : *plan->legs;
      std::memcpy(flight.nextArrivalIcao, following.destinationIcao, kIcaoBytes);
      flight.nextDeparture = following.departureTime;
      flight.nextArrival = following.arrivalTime;
      flight.nextAltitude = following.altitude;
      flight.nextLegNumber = following.number;
      flight.hasCurrentLeg = 1;
    }
    std::memcpy(previousDestination, leg->destinationIcao, kIcaoBytes);
    // A plan is a closed loop: a first-leg match departs from where the last
    // leg arrives.
    if (fromLastLeg) std::memcpy(flight.departureIcao, previousDestination, kIcaoBytes);
  }
  return 0;
}

}  // namespace velmor
