// Region tracking and rebuild: the table holds the flights of the 3 x 3 tiles
// around the user and is rebuilt when the user changes tile or every 900
// seconds of simulator clock. The new table is computed as if from nothing;
// a flight plan it places that the old table showed keeps its host object, so
// the host sees no flight vanish and reappear.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "behaviour/active_phase.h"
#include "behaviour/flight_route.h"
#include "flight_model/tile_key.h"
#include "flights/carried_flight.h"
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

// Places nothing; computes what placement gives the flight: model, speed,
// route and en-route position. False when the flight is not placed (outside
// its window, no leg, or an airport missing from the index).
bool computePlacement(ActiveFlight& flight, const ScheduleLookup& lookup, const AirportIndex& airportIndex) {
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

  loadModelTitle(flight, lookup);
  loadCruiseSpeed(flight, lookup);
  // An airport missing from the index leaves the flight without a host
  // object until the next rebuild.
  const bool routed = computeRoute(flight, airportIndex);
  if (routed) computeEnRoutePosition(flight);

  if (advanced) restoreLeg(flight, remembered);
  return routed;
}

// Whether the clock was set rather than run between two checks: backwards,
// or forwards by more than a frame explains. Midnight is a step forward.
bool clockJumped(std::int32_t before, std::int32_t now) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t forward = ((static_cast<std::int64_t>(now) - before) % kDay + kDay) % kDay;
  return forward > kClockJumpSeconds;
}

// One record of the new table during a rebuild.
struct RebuildSlot {
  CarriedFlight carried;  // hostHandle null: nothing handed over
  bool placed;
};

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

// The flights of a table that have a host object, ordered by flight plan
// (table order within a plan), so that each new record finds its plan's
// shown flight without walking the whole old table: a busy region holds
// thousands of records, a few hundred of them shown.
class ShownIndex {
 public:
  ShownIndex() = default;
  ShownIndex(const ShownIndex&) = delete;
  ShownIndex& operator=(const ShownIndex&) = delete;
  ~ShownIndex() { releaseBlock(entries_); }

  // False when the heap cannot hold the index.
  bool build(const ActiveFlightTable& table) {
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < table.count; ++i) shown += table[i].hostHandle != nullptr ? 1 : 0;
    if (shown == 0) return true;
    entries_ = static_cast<Entry*>(tryAllocateZeroed(static_cast<std::size_t>(shown) * sizeof(Entry)));
    if (entries_ == nullptr) return false;
    for (std::int32_t i = 0; i < table.count; ++i) {
      if (table[i].hostHandle != nullptr) entries_[count_++] = Entry{table[i].flightPlanId, i};
    }
    std::sort(entries_, entries_ + count_, [](const Entry& a, const Entry& b) {
      return a.planId != b.planId ? a.planId < b.planId : a.index < b.index;
    });
    return true;
  }

  // The table index of the first shown flight of the plan not yet taken, and
  // takes it; -1 when there is none.
  std::int32_t takeFirst(std::uint32_t planId) {
    const Entry* found = std::lower_bound(entries_, entries_ + count_, planId,
                                          [](const Entry& e, std::uint32_t id) { return e.planId < id; });
    for (Entry* e = entries_ + (found - entries_); e != entries_ + count_ && e->planId == planId; ++e) {
      if (e->index < 0) continue;
      const std::int32_t index = e->index;
      e->index = -1;
      return index;
    }
    return -1;
  }

 private:
  struct Entry {
    std::uint32_t planId;
    std::int32_t index;  // -1 once taken
  };
  Entry* entries_ = nullptr;
  std::int32_t count_ = 0;
};

void destroyAll(ActiveFlightTable& table) {
  for (std::int32_t i = 0; i < table.count; ++i) destroyHostObject(table[i]);
}

// The table and sequence states shown until a rebuild.
struct ShownTable {
  ActiveFlightTable flights;
  GroundSequenceState* sequences;  // one per flight while sequenceCount says so
  std::int32_t sequenceCount;
};

// Computes every new record's placement and takes over, for each one placed,
// what the first shown flight of its plan hands on (each shown flight once).
void placeAndHandOver(ActiveFlightTable& flights, RebuildSlot* slots, ShownTable& shown,
                      ShownIndex& shownIndex, const ScheduleLookup& lookup,
                      const AirportIndex& airportIndex) {
  for (std::int32_t i = 0; i < flights.count; ++i) {
    ActiveFlight& flight = flights[i];
    slots[i].placed = computePlacement(flight, lookup, airportIndex);
    if (!slots[i].placed) continue;
    const std::int32_t j = shownIndex.takeFirst(flight.flightPlanId);
    if (j < 0) continue;
    ActiveFlight& before = shown.flights[j];
    const GroundSequenceState* state = j < shown.sequenceCount ? &shown.sequences[j] : nullptr;
    slots[i].carried = handOver(before, state, flight);
    before.hostHandle = nullptr;
    before.hostRef = nullptr;
  }
}

// Gives the host the new table, in table order: a flight new to the region
// gets its object; one handed on takes the object it had, placed again from
// the clock unless its sequence goes on.
void showPlacedFlights(ActiveFlightTable& flights, const RebuildSlot* slots) {
  for (std::int32_t i = 0; i < flights.count; ++i) {
    if (!slots[i].placed) continue;
    ActiveFlight& flight = flights[i];
    if (slots[i].carried.hostHandle == nullptr) {
      createHostObject(flight);
      continue;
    }
    takeCarriedFlight(flight, slots[i].carried);
    if (slots[i].carried.progress != CarriedProgress::kSequence) repositionHostObject(flight);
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
  activeFlights = ActiveFlightTable{};
  sequences = nullptr;
  sequenceCount = 0;
  // After a clock jump nothing is handed on: every object goes first and
  // every flight is placed afresh, as at a fresh start.
  if (clockJumpedSinceRebuild) destroyAll(shown.flights);

  loadSurroundingTiles(TileKey{userTileColumn, userTileRow});
  const std::int32_t count = activeFlights.count;
  RebuildSlot* slots = count > 0 ? static_cast<RebuildSlot*>(tryAllocateZeroed(
                                       static_cast<std::size_t>(count) * sizeof(RebuildSlot)))
                                 : nullptr;
  ShownIndex shownIndex;
  if (slots != nullptr && !shownIndex.build(shown.flights)) {
    releaseBlock(slots);
    slots = nullptr;
  }
  if (slots == nullptr) {
    // Without room to match the tables (or nothing to place): placed afresh.
    destroyAll(shown.flights);
    placeActiveFlights();
  } else {
    placeAndHandOver(activeFlights, slots, shown, shownIndex, database.lookup, database.airportIndex);
    // Flights no longer shown go before any is created.
    destroyAll(shown.flights);
    showPlacedFlights(activeFlights, slots);
  }
  releaseActiveFlightTable(shown.flights);
  releaseBlock(shown.sequences);

  resetSequenceStates();
  if (slots != nullptr) {
    for (std::int32_t i = 0; i < sequenceCount && i < count; ++i) {
      if (slots[i].carried.progress == CarriedProgress::kSequence) sequences[i] = slots[i].carried.sequence;
    }
    releaseBlock(slots);
  }
}

void TrafficManager::placeActiveFlights() {
  for (std::int32_t i = 0; i < activeFlights.count; ++i) {
    ActiveFlight& flight = activeFlights[i];
    if (computePlacement(flight, database.lookup, database.airportIndex)) createHostObject(flight);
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
