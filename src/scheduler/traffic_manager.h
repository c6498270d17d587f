#pragma once
// The single object the host drives every frame: the database, the active
// flights of the 3 x 3 tiles around the user and their sequence states.
//
// The host loads the plug-in once per process and drives one manager; the
// library keeps one host function table, so a second host in the same
// process would take over the first one's table.
#include <cstdint>
#include <cstdio>

#include "data/aircraft_type_cache.h"
#include "data/airport_code_cache.h"
#include "data/traffic_database.h"
#include "flight_model/leg_time_index.h"
#include "flights/active_flight_table.h"
#include "flights/ground_sequence_state.h"
#include "flights/presence_window.h"
#include "host_interface/host_types.h"
#include "scheduler/rebuild_buffers.h"
#include "scheduler/tile_windows.h"

namespace velmor {

// Seconds between periodic rebuilds; moving lastRebuildTime back by as much
// makes the next frame rebuild.
constexpr std::int32_t kRebuildIntervalSeconds = 900;
// A clock that moved backwards, or forwards by more than this between two
// frames, was set, not run: the next rebuild places every flight afresh
// instead of handing shown flights on. A host at its highest time rate runs
// well under this per frame.
constexpr std::int32_t kClockJumpSeconds = 60;

// The most flights the table holds at once, far above any real region (the
// busiest region of a world of 100,000 plans shows about 3,200). Beyond it a
// rebuild keeps the flights of the tiles nearest the user: the user's own
// tile, then the four beside it, then the four at its corners; a tile only
// partly kept keeps its first entries.
constexpr std::uint32_t kMaxFlightsShown = 10000;

// The airport index's and the aircraft lookup's answers, remembered for the
// rebuild's many placements.
struct PlacementCaches {
  AirportCodeCache airports;
  AircraftTypeCache types;
};

class TrafficManager {
 public:
  TrafficManager();
  TrafficManager(const char* trafficPath, const char* taxiPathPath);
  // Reads two streams open at their start instead (the fuzz targets read from
  // memory); they stay open.
  TrafficManager(std::FILE* trafficFile, std::FILE* taxiPathFile);
  ~TrafficManager();
  TrafficManager(const TrafficManager&) = delete;
  TrafficManager& operator=(const TrafficManager&) = delete;

  // One frame: checkForRebuild, updateFlights and, when the update ended a
  // window, the rebuild that window asks for, in the same frame. A flight
  // whose window ends at a tile line is then handed on to the next tile's
  // record before the host carries it, stopped, through a frame.
  void runFrame();
  // The parts of a frame, in this order.
  void checkForRebuild();
  // The number of windows that ended in this frame; each moves the rebuild
  // clock back a whole interval.
  std::int32_t updateFlights();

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

  // The nine tiles around `centre`, column by column, each tile's flights in
  // the order of its entries; at most kMaxFlightsShown of them.
  void activateRegion(TileKey centre);
  // Appends one flight for each entry of the tile whose window holds the
  // clock and whose plan has a leg in flight at the entry's start; 0 when the
  // tile has a TileSchedule, 1 when not.
  int activateTile(TileKey key);
  // 0 when the plan exists, 1 when not.
  int resolveCurrentLeg(ActiveFlight& flight, std::uint32_t flightPlanId, std::uint32_t startTime);
  // Fills the plan's fields and, when one of its legs is in flight at
  // `startTime` (or one period later), the leg fields and hasCurrentLeg.
  void resolveCurrentLeg(ActiveFlight& flight, const FlightPlanRecord& plan, std::uint32_t startTime);

  // Everything read from the two data files.
  TrafficDatabase database;
  HostPosition userPosition{0.0, 0.0, 0.0};
  // The windows of the tiles around the user, kept from rebuild to rebuild.
  TileWindows tileWindows;
  // The rebuild's working storage, kept from rebuild to rebuild.
  RebuildBuffers rebuildBuffers;
  // The lookups' answers for what placement asks for.
  PlacementCaches placementCaches;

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

 private:
  // Rebuilds when the user changed tile since the last rebuild or the
  // rebuild clock is a whole interval from `now`.
  void rebuildIfDue(std::int32_t now);
  // Appends the first `wanted` flights of the tile whose windows hold the
  // clock (`wanted` at most their number); `held`, when not null, lists
  // those entries, in order.
  int activateTile(TileKey key, const ClockInPeriods& clock, std::uint32_t wanted, const std::uint32_t* held);
  // resolveCurrentLeg with the leg in flight at the entry's start found.
  void resolveLeg(ActiveFlight& flight, const FlightPlanRecord& plan, const LegInFlight& found);
};

}  // namespace velmor
