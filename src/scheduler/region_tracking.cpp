// Region tracking and rebuild: the table holds the flights of the 3 x 3 tiles
// around the user and is rebuilt when the user changes tile or every 900
// seconds of simulator clock. The new table is computed as if from nothing;
// a flight plan it places that the old table showed keeps its host object, so
// the host sees no flight vanish and reappear.
#include <cstdlib>
#include <cstring>

#include "behaviour/active_phase.h"
#include "behaviour/flight_route.h"
#include "flight_model/tile_key.h"
#include "flights/carried_flight.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_services.h"
#include "os/heap.h"
#include "scheduler/rebuild_buffers.h"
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
  std::uint16_t previousLegNumber;
};

RememberedLeg rememberLeg(const ActiveFlight& flight) {
  RememberedLeg leg;
  std::memcpy(leg.departureIcao, flight.departureIcao, sizeof(leg.departureIcao));
  std::memcpy(leg.arrivalIcao, flight.arrivalIcao, sizeof(leg.arrivalIcao));
  leg.legDeparture = flight.legDeparture;
  leg.legArrival = flight.legArrival;
  leg.legNumber = flight.legNumber;
  leg.legAltitude = flight.legAltitude;
  leg.previousLegNumber = flight.previousLegNumber;
  return leg;
}

void restoreLeg(ActiveFlight& flight, const RememberedLeg& leg) {
  std::memcpy(flight.departureIcao, leg.departureIcao, sizeof(leg.departureIcao));
  std::memcpy(flight.arrivalIcao, leg.arrivalIcao, sizeof(leg.arrivalIcao));
  flight.legDeparture = leg.legDeparture;
  flight.legArrival = leg.legArrival;
  flight.legNumber = leg.legNumber;
  flight.legAltitude = leg.legAltitude;
  flight.previousLegNumber = leg.previousLegNumber;
}

// Shows a flight whose current leg has ended as its following leg has it.
void advanceTemporarily(ActiveFlight& flight, std::uint32_t windowStart, std::uint32_t period) {
  std::memcpy(flight.departureIcao, flight.arrivalIcao, sizeof(flight.departureIcao));
  std::memcpy(flight.arrivalIcao, flight.nextArrivalIcao, sizeof(flight.arrivalIcao));
  flight.previousLegNumber = flight.legNumber;
  flight.legNumber = static_cast<std::uint16_t>(flight.nextLegNumber & 0xFFFFu);
  flight.legDeparture = flight.nextDeparture;
  flight.legArrival = flight.nextArrival;
  flight.legAltitude = flight.nextAltitude;
  if (flight.legArrival < windowStart) flight.legArrival += period;
  if (flight.legDeparture < windowStart) flight.legDeparture += period;
}

// Places nothing; computes what placement gives the flight: model, speed,
// route and en-route position. False when the flight is not placed (outside
// its window, no leg, or an airport missing from the index).
bool computePlacement(ActiveFlight& flight, const ScheduleLookup& lookup, const AirportIndex& airportIndex,
                      PlacementCaches& caches, const TaxiPathLookup* taxiPaths,
                      const ActiveFlight* shown = nullptr) {
  // No leg to fly, or no period to time it in (period codes 8 to 15).
  if (!flight.hasCurrentLeg || flight.periodHours == 0) return false;

  std::uint32_t t = timeInPeriod(flight);
  const std::uint32_t windowStart = flight.windowStart;
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  if (!insideWindow(t, windowStart, flight.windowEnd)) return false;

  const RememberedLeg remembered = rememberLeg(flight);
  if (flight.legArrival < flight.legDeparture) flight.legArrival += period;
  if (t < flight.legDeparture) t += period;
  const bool advanced = t > flight.legArrival;
  if (advanced) advanceTemporarily(flight, windowStart, period);

  // One lookup of the type for both.
  const AircraftTypeRecord* type = caches.types.find(flight.aircraftTypeId, lookup);
  loadModelTitle(flight, type);
  loadCruiseSpeed(flight, type);
  // An airport missing from the index leaves the flight without a host
  // object until the next rebuild.
  const bool routed = computeRoute(flight, airportIndex, caches.airports);
  if (routed) computeEnRoutePosition(flight, taxiPaths, shown);

  if (advanced) restoreLeg(flight, remembered);
  if (routed && advanced) placeInArrivalPattern(flight, taxiPaths);
  return routed;
}

// Whether the clock was set rather than run between two checks: backwards,
// or forwards by more than a frame explains. Midnight is a step forward.
bool clockJumped(std::int32_t before, std::int32_t now) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t forward = ((static_cast<std::int64_t>(now) - before) % kDay + kDay) % kDay;
  return forward > kClockJumpSeconds;
}

// What a flight shown by the old table hands to its plan's new record: always
// its host object; its progress too when the new record flies the same leg:
// the sequence of an arrival or departure, or the leg advance already done
// (which the fresh record would otherwise do, and push, again).
CarriedFlight handOver(const ActiveFlight& shown, const GroundSequenceState* state,
                       const ActiveFlight& next) {
  if (state == nullptr || !sameLeg(shown, next)) return carryHostObject(shown);
  const ActivePhase phase = activePhase(shown, *state);
  if (inGroundSequence(phase)) return carrySequence(shown, *state);
  if (phase == ActivePhase::kNextLeg) return carryLegAdvance(shown);
  return carryHostObject(shown);
}

void destroyAll(ActiveFlightTable& table) {
  for (std::int32_t i = 0; i < table.count; ++i) destroyHostObject(table[i]);
}

// The table and sequence states shown until a rebuild.
struct ShownTable {
  ActiveFlightTable flights;
  GroundSequenceState* sequences;  // one per flight while sequenceCount says so
  std::int32_t sequenceCount;
};

// Computes every new record's placement and finds, for each one placed, the
// first shown flight of its plan (each shown flight once).
void placeAndMatch(ActiveFlightTable& flights, const ActiveFlightTable& shownFlights, RebuildSlot* slots,
                   RebuildBuffers& buffers, const ScheduleLookup& lookup, const AirportIndex& airportIndex,
                   PlacementCaches& caches, const TaxiPathLookup* taxiPaths) {
  for (std::int32_t i = 0; i < flights.count; ++i) {
    ActiveFlight& flight = flights[i];
    // The slots hold what the last rebuild left there.
    slots[i].progress = CarriedProgress::kNone;
    // The flight shown before, whose flown route the placement may take over.
    const std::int32_t before = buffers.peekShown(flight.flightPlanId);
    const ActiveFlight* shown = before >= 0 ? &shownFlights[before] : nullptr;
    slots[i].placed = computePlacement(flight, lookup, airportIndex, caches, taxiPaths, shown);
    slots[i].from = slots[i].placed ? buffers.takeShown(flight.flightPlanId) : -1;
  }
}

void destroyNotTaken(ActiveFlightTable& table, const RebuildBuffers& buffers) {
  for (std::int32_t i = 0; i < table.count; ++i) {
    if (!buffers.taken(i)) destroyHostObject(table[i]);
  }
}

// Gives the host the new table, in table order: a flight new to the region
// gets its object; one handed on takes the object it had, placed again from
// the clock unless its sequence goes on.
void showPlacedFlights(ActiveFlightTable& flights, RebuildSlot* slots, ShownTable& shown) {
  for (std::int32_t i = 0; i < flights.count; ++i) {
    if (!slots[i].placed) continue;
    ActiveFlight& flight = flights[i];
    const std::int32_t j = slots[i].from;
    if (j < 0) {
      createHostObject(flight);
      continue;
    }
    ActiveFlight& before = shown.flights[j];
    const GroundSequenceState* state = j < shown.sequenceCount ? &shown.sequences[j] : nullptr;
    const CarriedFlight carried = handOver(before, state, flight);
    before.hostHandle = nullptr;
    before.hostRef = nullptr;
    slots[i].progress = carried.progress;
    takeCarriedFlight(flight, carried);
    if (carried.progress != CarriedProgress::kSequence) repositionHostObject(flight);
  }
}

}  // namespace

void TrafficManager::checkForRebuild() {
  readUserState();
  tileOfPosition();
  const std::int32_t now = clockSeconds();
  if (frameClockKnown && clockJumped(lastFrameClock, now)) clockJumpedSinceRebuild = true;
  lastFrameClock = now;
  frameClockKnown = true;
  rebuildIfDue(now);
}

void TrafficManager::rebuildIfDue(std::int32_t now) {
  // 64 bits: the clock has no enforced range and lastRebuildTime is moved
  // back by every ended window.
  const std::int64_t sinceRebuild = static_cast<std::int64_t>(now) - lastRebuildTime;
  if (userTileColumn == lastTileColumn && userTileRow == lastTileRow &&
      std::llabs(sinceRebuild) < kRebuildIntervalSeconds) {
    return;
  }
  rebuildActiveFlights();
  lastTileColumn = userTileColumn;
  lastTileRow = userTileRow;
  lastRebuildTime = now;
  clockJumpedSinceRebuild = false;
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
  // The table shown until now is taken aside; its objects are handed on or
  // destroyed once the new table is computed.
  ShownTable shown{activeFlights, sequences, sequenceCount};
  // The new table fills the storage of the one before the shown one.
  activeFlights = rebuildBuffers.takeTableStorage();
  sequences = nullptr;
  sequenceCount = 0;
  // After a clock jump nothing is handed on: every object goes first and
  // every flight is placed afresh, as at a fresh start.
  if (clockJumpedSinceRebuild) destroyAll(shown.flights);

  activateRegion(TileKey{userTileColumn, userTileRow});
  const std::int32_t count = activeFlights.count;
  RebuildSlot* slots = count > 0 ? rebuildBuffers.slots(count) : nullptr;
  if (slots != nullptr && !rebuildBuffers.indexShown(shown.flights)) slots = nullptr;
  if (slots == nullptr) {
    // Without room to match the tables (or nothing to place): placed afresh.
    destroyAll(shown.flights);
    placeActiveFlights();
  } else {
    placeAndMatch(activeFlights, shown.flights, slots, rebuildBuffers, database.lookup, database.airportIndex,
                  placementCaches, &database.taxiPathLookup);
    // Flights no longer shown go before any is created.
    destroyNotTaken(shown.flights, rebuildBuffers);
    showPlacedFlights(activeFlights, slots, shown);
  }

  // The shown states are read until the new ones have what is handed on;
  // the new ones come from the block of the table before.
  resetSequenceStates();
  if (slots != nullptr) {
    for (std::int32_t i = 0; i < sequenceCount && i < count; ++i) {
      if (slots[i].progress == CarriedProgress::kSequence) sequences[i] = shown.sequences[slots[i].from];
    }
  }
  shown.flights.count = 0;
  rebuildBuffers.keepTableStorage(shown.flights);
  rebuildBuffers.keepSequenceStorage(shown.sequences, shown.sequenceCount);
}

void TrafficManager::placeActiveFlights() {
  for (std::int32_t i = 0; i < activeFlights.count; ++i) {
    ActiveFlight& flight = activeFlights[i];
    if (computePlacement(flight, database.lookup, database.airportIndex, placementCaches,
                         &database.taxiPathLookup))
      createHostObject(flight);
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
  // The states' block goes to the rebuild's buffers, and comes back when it
  // is large enough for the new table: every state is reset anyway.
  rebuildBuffers.keepSequenceStorage(sequences, sequenceCount);
  sequences = nullptr;
  sequenceCount = 0;
  if (activeFlights.count <= 0) return;

  GroundSequenceState* block = rebuildBuffers.takeSequenceStorage(activeFlights.count);
  if (block == nullptr) {
    const std::size_t count = static_cast<std::size_t>(activeFlights.count);
    block = static_cast<GroundSequenceState*>(tryAllocateZeroed(count * sizeof(GroundSequenceState)));
    if (block == nullptr) {
      // Every flight needs its sequence state: without them keep no flights.
      clearActiveFlights();
      return;
    }
    rebuildBuffers.noteSequenceStorage(block, activeFlights.count);
  }
  sequences = block;
  sequenceCount = activeFlights.count;
  const GroundSequenceState fresh = freshSequenceState();
  for (std::int32_t i = 0; i < sequenceCount; ++i) sequences[i] = fresh;
}

}  // namespace velmor
