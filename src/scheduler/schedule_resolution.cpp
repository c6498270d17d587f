// Schedule resolution: one active flight per tile index entry whose window
// holds the clock, with the leg of its plan that is in flight at the entry's
// start and the leg after it.
#include <cstring>

#include "flight_model/leg_time_index.h"
#include "flight_model/tile_key.h"
#include "flights/schedule_clock.h"
#include "scheduler/traffic_manager.h"

namespace velmor {
namespace {

constexpr std::size_t kRegistrationCharacters = 8;

// A leg's destination (4 characters at most, no terminator when 4) as a
// flight's terminated code.
void copyDestination(char (&code)[5], const FlightLeg& leg) {
  std::memcpy(code, leg.destinationIcao, sizeof leg.destinationIcao);
  code[4] = '\0';
}

// A new flight, written in place in the table: no host object, every
// armed-or-push flag and gearUp set.
void startFlight(ActiveFlight& flight, const TileScheduleEntry& entry) {
  std::memset(&flight, 0, sizeof(flight));
  flight.needsPush = 1;
  flight.arrivalArmed = 1;
  flight.advanceArmed = 1;
  flight.departureArmed = 1;
  flight.gearUp = 1;
  flight.windowStart = entry.startTime() + 1u;
  flight.windowEnd = entry.endTime();
}

constexpr std::uint32_t kResolveBatch = 32;

// A hint that `record` will be read soon; nothing when the compiler has none.
inline void prefetch(const void* record) {
#if defined(__GNUC__)
  __builtin_prefetch(record);
#else
  (void)record;
#endif
}

// The tiles of a region nearest the user first: the user's own, the four
// beside it, the four at its corners. Offsets in column, row.
constexpr int kNearestFirst[9][2] = {{0, 0},   {0, -1}, {-1, 0}, {1, 0}, {0, 1},
                                     {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace

void TrafficManager::activateRegion(TileKey centre) {
  tileWindows.beginRebuild();
  const ClockInPeriods clock(clockDaySeconds());
  TileWindowArrays arrays[3][3] = {};
  std::uint32_t entries[3][3] = {};
  std::uint64_t allEntries = 0;
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      TileKey key;
      if (!tileBeside(centre, dc, dr, &key)) continue;
      const TileSchedule* tile = database.lookup.firstTile(key);
      if (tile == nullptr) continue;
      arrays[dc + 1][dr + 1] = tileWindows.windowsOf(*tile, database.lookup);
      if (arrays[dc + 1][dr + 1].windows == nullptr) continue;
      entries[dc + 1][dr + 1] = tile->entriesRead;
      allEntries += tile->entriesRead;
    }
  }
  // The entries whose windows hold the clock, tile after tile, found in one
  // pass over the windows; without room for the list each tile tests its
  // windows again when it adds its flights.
  std::uint32_t* heldList = rebuildBuffers.entryList(allEntries);
  // The flights each tile would add, and how many of them it may add.
  std::uint32_t shown[3][3] = {};
  const std::uint32_t* held[3][3] = {};
  std::uint64_t total = 0;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      const EntryWindow* windows = arrays[c][r].windows;
      if (windows == nullptr) continue;
      std::uint32_t count = 0;
      if (heldList != nullptr) {
        std::uint32_t* out = heldList + total;
        for (std::uint32_t i = 0; i < entries[c][r]; ++i) {
          out[count] = i;
          count += windowHoldsClock(windows[i], clock) ? 1u : 0u;
        }
        held[c][r] = out;
      } else {
        for (std::uint32_t i = 0; i < entries[c][r]; ++i)
          count += windowHoldsClock(windows[i], clock) ? 1u : 0u;
      }
      shown[c][r] = count;
      total += count;
    }
  }
  std::uint32_t allowed[3][3];
  std::uint64_t left = kMaxFlightsShown;
  for (const auto& offset : kNearestFirst) {
    const std::uint32_t wanted = shown[offset[0] + 1][offset[1] + 1];
    const std::uint32_t given =
        total <= kMaxFlightsShown ? wanted : static_cast<std::uint32_t>(wanted < left ? wanted : left);
    allowed[offset[0] + 1][offset[1] + 1] = given;
    left -= given;
  }
  // Room for all of them at once: the tiles then add without moving the
  // table. When the heap refuses, each tile tries its own growth.
  growActiveFlightTable(activeFlights, static_cast<std::int32_t>(kMaxFlightsShown - left));
  // Column by column, west to east; beside column 383 lies column 0, so the
  // traffic across 180 degrees is there too. Nothing lies beyond a pole.
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      TileKey key;
      if (!tileBeside(centre, dc, dr, &key)) continue;
      activateTile(key, clock, allowed[dc + 1][dr + 1], held[dc + 1][dr + 1]);
    }
  }
}

int TrafficManager::activateTile(TileKey key) {
  const TileSchedule* tile = database.lookup.firstTile(key);
  if (tile == nullptr) return 1;
  const EntryWindow* windows = tileWindows.windowsOf(*tile, database.lookup).windows;
  if (windows == nullptr) return 0;
  const ClockInPeriods clock(clockDaySeconds());
  std::uint32_t shown = 0;
  for (std::uint32_t i = 0; i < tile->entriesRead; ++i)
    shown += windowHoldsClock(windows[i], clock) ? 1u : 0u;
  return activateTile(key, clock, shown < kMaxFlightsShown ? shown : kMaxFlightsShown, nullptr);
}

int TrafficManager::activateTile(TileKey key, const ClockInPeriods& clock, std::uint32_t wanted,
                                 const std::uint32_t* held) {
  const TileSchedule* tile = database.lookup.firstTile(key);
  if (tile == nullptr) return 1;
  const TileWindowArrays arrays = tileWindows.windowsOf(*tile, database.lookup);
  // When the heap refuses, the tile adds nothing and the table stays as it was.
  if (arrays.windows == nullptr || wanted == 0) return 0;

  // One growth per tile, by the flights it will add (`wanted`, at most its
  // entries whose windows hold the clock): never more than the entries it
  // really holds, so a count announced by a truncated file cannot make the
  // table reserve memory for entries that are not there.
  if (wanted > static_cast<std::uint32_t>(INT32_MAX - activeFlights.count)) return 0;
  if (!growActiveFlightTable(activeFlights, static_cast<std::int32_t>(wanted))) return 0;

  // In batches: the plans of a batch are asked for from memory together,
  // then their legs, then resolved, so the fetches overlap instead of
  // following one another.
  std::uint32_t batch[kResolveBatch];
  std::uint32_t added = 0;
  std::uint32_t next = 0;  // into `held`, or the tile's entries
  const std::uint32_t scanned = held != nullptr ? wanted : tile->entriesRead;
  while (added < wanted && next < scanned) {
    std::uint32_t batched = 0;
    for (; next < scanned && batched < kResolveBatch && added + batched < wanted; ++next) {
      const std::uint32_t entry = held != nullptr ? held[next] : next;
      if (held == nullptr && !windowHoldsClock(arrays.windows[entry], clock)) continue;
      batch[batched++] = entry;
      prefetch(arrays.plans[entry].plan);
    }
    for (std::uint32_t b = 0; b < batched; ++b) {
      const EntryPlan& known = arrays.plans[batch[b]];
      if (known.legKnown == 0) {
        if (known.plan->legsInOrder != 0) {
          prefetch(known.plan->legs);
        } else {
          prefetch(known.plan->legTimes);
        }
      } else if (known.leg != kNoLegInFlight) {
        // The leg and the ones before and after it (in the array: the
        // first and last legs' neighbours across the loop are rarely read).
        const FlightLeg* leg = known.plan->legs + known.leg;
        if (known.leg > 0) prefetch(leg - 1);
        prefetch(leg);
        prefetch(leg + 1);
      }
    }
    for (std::uint32_t b = 0; b < batched; ++b) {
      const TileScheduleEntry& entry = tile->entries[batch[b]];
      EntryPlan& known = arrays.plans[batch[b]];
      if (known.legKnown == 0) {
        const LegInFlight found = legInFlight(*known.plan, entry.startTime());
        known.leg = found.leg;
        known.departsFromLast = found.departsFromLast ? 1u : 0u;
        known.legKnown = 1;
      }
      ActiveFlight& flight = activeFlights[activeFlights.count];
      startFlight(flight, entry);
      flight.flightPlanId = entry.flightPlanId;
      resolveLeg(flight, *known.plan, LegInFlight{known.leg, known.departsFromLast != 0});
      // A flight without a current leg is never placed: it is not kept.
      if (flight.hasCurrentLeg) activeFlights.count += 1;
    }
    added += batched;
  }
  return 0;
}

int TrafficManager::resolveCurrentLeg(ActiveFlight& flight, std::uint32_t flightPlanId,
                                      std::uint32_t startTime) {
  const FlightPlanRecord* plan = database.lookup.firstPlan(flightPlanId);
  if (plan == nullptr) return 1;
  resolveCurrentLeg(flight, *plan, startTime);
  return 0;
}

void TrafficManager::resolveCurrentLeg(ActiveFlight& flight, const FlightPlanRecord& plan,
                                       std::uint32_t startTime) {
  // The leg in flight at the start, or one period later (strict bounds);
  // of two, the later in the plan.
  resolveLeg(flight, plan, legInFlight(plan, startTime));
}

void TrafficManager::resolveLeg(ActiveFlight& flight, const FlightPlanRecord& plan,
                                const LegInFlight& found) {
  // Period codes 8 to 15 have no period: periodHours 0, never placed.
  const std::uint32_t hours = plan.periodCode < 8 ? RepeatPeriodHours[plan.periodCode] : 0u;
  flight.aircraftTypeId = plan.aircraftTypeId;
  std::memcpy(flight.registration, plan.registration, kRegistrationCharacters);
  flight.registration[kRegistrationCharacters] = '\0';
  flight.periodHours = static_cast<std::uint8_t>(hours);

  if (found.leg == kNoLegInFlight) return;
  const FlightLeg& leg = plan.legs[found.leg];
  flight.legDeparture = leg.departureTime;
  flight.legArrival = leg.arrivalTime;
  flight.legAltitude = leg.altitude;
  flight.legNumber = leg.number;
  copyDestination(flight.arrivalIcao, leg);
  // A plan is a closed loop: a first-leg match departs from where the last
  // leg arrives.
  const FlightLeg& before = found.departsFromLast ? plan.legs[plan.legCount - 1] : plan.legs[found.leg - 1];
  copyDestination(flight.departureIcao, before);
  flight.previousLegNumber = before.number;
  flight.profile = database.flightProfile;
  const FlightLeg& following = found.leg + 1 < plan.legCount ? plan.legs[found.leg + 1] : plan.legs[0];
  copyDestination(flight.nextArrivalIcao, following);
  flight.nextDeparture = following.departureTime;
  flight.nextArrival = following.arrivalTime;
  flight.nextAltitude = following.altitude;
  flight.nextLegNumber = following.number;
  flight.hasCurrentLeg = 1;
}

}  // namespace velmor
