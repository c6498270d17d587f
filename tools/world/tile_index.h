#pragma once
// The time-and-tile index: for every tile a flight plan's aircraft is in, the
// windows in which the plug-in activates it there. A window (packed start s,
// packed end e) holds the seconds s + 1 <= t < e, or, when e is below s (it
// wraps the period's end), t >= s + 1 or t <= e. Windows follow these rules:
// - the start lies strictly inside a leg (else the flight has no current leg);
// - it holds at most one arrival (the plug-in runs only its current leg's);
// - its end differs from its start and it holds at least one second;
// - windows of one plan never hold the same second, in one tile or in two
//   (a rebuild places every window holding the clock in the user's 3 x 3
//   tiles: one aircraft, one object); where the aircraft passes into another
//   tile, both windows meet on one packed value, whose second neither holds;
// - the plan is in a window of every tile it is in, at every second, except
//   within one packed step of a crossing, and where a crossing falls where no
//   window can start (in a pattern, on the ground): there the tile entered
//   takes the aircraft over from the last start before the arrival.
// A window that wraps the period's end may hold an arrival after the wrap:
// the plug-in reads it as one time line across the end and lands the flight
// at its time, whether or not its next leg returns.
#include <cstdint>
#include <functional>
#include <vector>

#include "data/traffic_records.h"
#include "flight_track.h"
#include "resolved_world.h"
#include "world_source.h"

namespace velmor::world {

struct TileWindow {
  TileKey key;
  std::uint32_t flightPlanId = 0;
  std::uint16_t packedStart = 0;
  std::uint16_t packedEnd = 0;
};

// What a window means to the plug-in, on the plan's forward time line.
struct WindowFacts {
  std::int64_t start = 0;  // the entry's decoded start, seconds in the period
  std::int64_t end = 0;    // the decoded end, one period later when the window wraps
  bool wraps = false;
  bool empty = false;    // end equals start, or the window holds no second
  int currentLeg = -1;   // leg in flight at the start, -1 when none
  int arrivalsHeld = 0;  // arrivals strictly inside (start + 1, end)
  // A departure phase or a pattern the window holds the start of but ends
  // inside of: the aircraft jumps where the next window takes it over. The
  // leg departing or arriving, -1 when none.
  int cutLeg = -1;
  bool cutInDeparture = false;  // else in the pattern
};

WindowFacts analyseWindow(const PlanTrack& track, std::uint16_t packedStart, std::uint16_t packedEnd);
// Whether the window holds second `t` (0 <= t <= period) as placement tests it.
bool windowHolds(std::uint32_t packedSeconds, std::uint32_t packedEndSeconds, std::uint32_t t);

// Reports progress as plans done out of plans.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// How a plan's track is followed through its period: from tile crossing
// to tile crossing, or second by second (the reference the other must equal).
enum class TrackFollowing { kCrossings, kEverySecond };

// The runs of seconds the plan's aircraft spends in one tile over one cycle,
// the last joined to the first when it is in the same tile across the
// cycle's start.
std::vector<TileRun> cycleRuns(const PlanTrack& track, TrackFollowing following);

// Builds the windows of every plan of `world`, the plans in parallel (on as
// many threads as the caller allows), the result the same whatever their
// number. Plans that cannot be followed or laid out give diagnostics (named
// "flight plan ID") and no windows. `tileRuns`, when given, receives each
// plan's runs as followed, not joined across the cycle's start (by index
// into world.plans; none for a plan that cannot be followed).
std::vector<TileWindow> buildTileIndex(const ResolvedWorld& world, std::vector<Diagnostic>* diagnostics,
                                       const ProgressCallback& progress = {},
                                       TrackFollowing following = TrackFollowing::kCrossings,
                                       std::vector<std::vector<TileRun>>* tileRuns = nullptr);

}  // namespace velmor::world
