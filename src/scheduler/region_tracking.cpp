// Region tracking and rebuild: the table holds the flights of the 3 x 3 tiles
// around the user and is rebuilt wholesale when the user changes tile or
// every 900 seconds of simulator clock.
#include <cstdlib>
#include <cstring>

#include "behaviour/flight_route.h"
#include "flight_model/tile_key.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_services.h"
#include "os/heap.h"
#include "scheduler/traffic_manager.h"

namespace velmor {
namespace {

// The current-leg fields the temporary advance of a placement overwrites.
struct RememberedLeg {
  char departureIcao[5];
  char arrivalIcao[5];
  std::uint32_t legDeparture;
  std::uint32_t legArrival;
  std::uint16_t legNumber;
  std::uint16_t legAltitude;
};

RememberedLeg rememberLeg(const ActiveFlight& flight) {
  RememberedLeg leg;
  std::memcpy(leg.departureIcao, flight.departureIcao, sizeof(leg.departureIcao));
  std::memcpy(leg.arrivalIcao, flight.arrivalIcao, sizeof(leg.arrivalIcao));
  leg.legDeparture = flight.legDeparture;
  leg.legArrival = flight.legArrival;
  leg.legNumber = flight.legNumber;
  leg.legAltitude = flight.legAltitude;
  return leg;
}

void restoreLeg(ActiveFlight& flight, const RememberedLeg& leg) {
  std::memcpy(flight.departureIcao, leg.departureIcao, sizeof(leg.departureIcao));
  std::memcpy(flight.arrivalIcao, leg.arrivalIcao, sizeof(leg.arrivalIcao));
  flight.legDeparture = leg.legDeparture;
  flight.legArrival = leg.legArrival;
  flight.legNumber = leg.legNumber;
  flight.legAltitude = leg.legAltitude;
}

// Shows a flight whose current leg has ended as its following leg has it.
void advanceTemporarily(ActiveFlight& flight, std::uint32_t windowStart, std::uint32_t period) {
  std::memcpy(flight.departureIcao, flight.arrivalIcao, sizeof(flight.departureIcao));
  std::memcpy(flight.arrivalIcao, flight.nextArrivalIcao, sizeof(flight.arrivalIcao));
  flight.legNumber = static_cast<std::uint16_t>(flight.nextLegNumber & 0xFFFFu);
  flight.legDeparture = flight.nextDeparture;
  flight.legArrival = flight.nextArrival;
  flight.legAltitude = flight.nextAltitude;
  if (flight.legArrival < windowStart) flight.legArrival += period;
  if (flight.legDeparture < windowStart) flight.legDeparture += period;
}

}  // namespace

void TrafficManager::checkForRebuild() {
  readUserState();
  tileOfPosition();
  const std::int32_t now = clockSeconds();
  // 64 bits: the clock has no enforced range and lastRebuildTime is moved
  // back by every ended window.
  const std::int64_t sinceRebuild = static_cast<std::int64_t>(now) - lastRebuildTime;
  if (userTileColumn == lastTileColumn && userTileRow == lastTileRow &&
      std::llabs(sinceRebuild) < kRebuildIntervalSeconds) {
    return;
  }
  rebuildActiveFlights();
  resetSequenceStates();
  lastTileColumn = userTileColumn;
  lastTileRow = userTileRow;
  lastRebuildTime = now;
}

void TrafficManager::readUserState() {
  HostObjectRef user{};
  HostGetUserObject(&user);
  HostGetPosition(&user, &userPosition);
}

void TrafficManager::tileOfPosition() {
  const TileKey key = tileOfHostPosition(userPosition);
  userTileColumn = key.column;
  userTileRow = key.row;
}

void TrafficManager::rebuildActiveFlights() {
  loadSurroundingTiles(TileKey{userTileColumn, userTileRow});
  placeActiveFlights();
}

void TrafficManager::placeActiveFlights() {
  for (std::int32_t i = 0; i < activeFlights.count; ++i) {
    ActiveFlight& flight = activeFlights[i];
    // No leg to fly, or no period to time it in (period codes 8 to 15).
    if (!flight.hasCurrentLeg || flight.periodHours == 0) continue;

    std::uint32_t t = timeInPeriod(flight);
    const std::uint32_t windowStart = flight.windowStart;
    const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
    if (!insideWindow(t, windowStart, flight.windowEnd)) continue;

    const RememberedLeg remembered = rememberLeg(flight);
    if (flight.legArrival < flight.legDeparture) flight.legArrival += period;
    if (t < flight.legDeparture) t += period;
    const bool advanced = t > flight.legArrival;
    if (advanced) advanceTemporarily(flight, windowStart, period);

    loadModelTitle(flight, database.lookup);
    loadCruiseSpeed(flight, database.lookup);
    // An airport missing from the index leaves the flight without a host
    // object until the next rebuild.
    if (computeRoute(flight, database.airportIndex)) {
      computeEnRoutePosition(flight);
      createHostObject(flight);
    }

    if (advanced) restoreLeg(flight, remembered);
  }
}

void TrafficManager::loadSurroundingTiles(TileKey key) {
  clearActiveFlights();
  activateRegion(key);
}

void TrafficManager::clearActiveFlights() {
  if (activeFlights.storage != nullptr) {
    for (std::int32_t i = 0; i < activeFlights.count; ++i) destroyHostObject(activeFlights[i]);
  }
  releaseActiveFlightTable(activeFlights);
}

void TrafficManager::resetSequenceStates() {
  releaseBlock(sequences);
  sequences = nullptr;
  sequenceCount = 0;
  if (activeFlights.count <= 0) return;

  const std::size_t count = static_cast<std::size_t>(activeFlights.count);
  void* block = tryAllocateZeroed(count * sizeof(GroundSequenceState));
  if (block == nullptr) {
    // Every flight needs its sequence state: without them keep no flights.
    clearActiveFlights();
    return;
  }
  sequences = static_cast<GroundSequenceState*>(block);
  sequenceCount = activeFlights.count;
  const GroundSequenceState fresh = freshSequenceState();
  for (std::int32_t i = 0; i < sequenceCount; ++i) sequences[i] = fresh;
}

}  // namespace velmor
