#pragma once
// The single object the host drives every frame: the database, the active
// flights of the 3 x 3 tiles around the user and their sequence states.
#include <cstdint>
#include <cstdio>

#include "data/traffic_database.h"
#include "flights/active_flight_table.h"
#include "flights/ground_sequence_state.h"

namespace velmor {

// Seconds between periodic rebuilds; moving lastRebuildTime back by as much
// makes the next frame rebuild.
constexpr std::int32_t kRebuildIntervalSeconds = 900;
// A clock that moved backwards, or forwards by more than this between two
// frames, was set, not run: the next rebuild places every flight afresh
// instead of handing shown flights on. A host at its highest time rate runs
// well under this per frame.
constexpr std::int32_t kClockJumpSeconds = 60;

// Whether `t` (seconds in the period) lies in the presence window from
// `windowStart` to `windowEnd`. A plain window holds its start but not its
// end; a window that wraps past the end of the period (end below start)
// holds both.
inline bool insideWindow(std::uint32_t t, std::uint32_t windowStart, std::uint32_t windowEnd) {
  if (windowStart <= t && t < windowEnd) return true;
  return windowEnd < windowStart && (t >= windowStart || t <= windowEnd);
}

class TrafficManager : public TrafficDatabase {
 public:
  TrafficManager();
  TrafficManager(const char* trafficPath, const char* taxiPathPath);
  TrafficManager(std::FILE* trafficFile, std::FILE* taxiPathFile);
  ~TrafficManager() override;

  // Part of every frame, in this order.
  void checkForRebuild();
  void updateFlights();

  void readUserState();
  void tileOfPosition();
  // Builds the new table from the nine tiles and hands each flight shown before to
  // its plan's new record, unless the clock jumped since the last rebuild;
  // then resets the sequence states, keeping those handed on.
  void rebuildActiveFlights();
  void placeActiveFlights();
  void loadSurroundingTiles(TileKey key);
  void clearActiveFlights();
  void resetSequenceStates();

  // 0 when the tile has a TileSchedule, 1 when not.
  int activateTile(TileKey key);
  // 0 when the plan exists, 1 when not.
  int resolveCurrentLeg(ActiveFlight& flight, std::uint32_t flightPlanId, std::uint32_t startTime);

  // A member rather than a library-wide table: only one manager exists, and
  // tests can then run several in one process.
  ActiveFlightTable activeFlights;
  GroundSequenceState* sequences = nullptr;  // one per active flight, same index
  std::int32_t sequenceCount = 0;            // always activeFlights.count after a rebuild
  std::uint16_t userTileColumn = 0;
  std::uint16_t userTileRow = 0;
  std::uint16_t lastTileColumn = 65535;
  std::uint16_t lastTileRow = 65535;
  std::int32_t lastRebuildTime = 0;  // seconds of the day
  std::int32_t lastFrameClock = 0;   // clockSeconds at the last rebuild check
  bool frameClockKnown = false;      // false before the first check
  bool clockJumpedSinceRebuild = false;
};

}  // namespace velmor
